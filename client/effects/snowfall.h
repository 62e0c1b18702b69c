// Snow-fall volumes: a precipitation brush of kind 3 registers its box with
// the one client-only CSnowFallManager (SnowFallManager), which owns one
// emitter ("snowfall") for every flake. Six times a second it chooses the
// active volumes: those near the spawn centre ahead of the player, and
// those the view ray meets (at most 32; the 33rd prints "Max Active Snow
// Volume Count!" as a developer warning). Then, 500 attempts a second up to
// "r_SnowParticles" live flakes, it spawns flakes around the player when the
// eye is inside a volume (and along the view, while a volume was seen by the
// ray), or scattered through the active volumes within the radius when the
// player is outside. Zooming in (field of view below the default) spreads
// two of every three attempts over a wider radius. Flakes fall at
// "r_SnowFallSpeed", drift with the map's wind ("r_SnowWindScale") and die
// when their fall time is over or they enter solid.
//
// Destroying any precipitation entity destroys the manager; the next
// kind-3 registration makes a new one.
#pragma once

#include "client/core/entity/baseentity.h"
#include "client/effects/simpleemitter.h"
#include "tier1/utlvector.h"

class CClient_Precipitation;

class SnowFallEffect : public CSimpleEmitter
{
public:
	static EffectRefPtr<SnowFallEffect> Create(const char *debugName);

	// Each flake moves, ages and rolls; it dies at its lifetime or in solid.
	void StepParticles(ParticleSimulateCursor *cursor) override;
	// The flake slows by a unit per second each second, wobbles sideways and
	// drifts with the map's wind.
	void StepVelocity(SimpleEmitterParticle *particle, float frameTime) override;
	const char *GetClassLabel() override { return "SnowFallEffect"; }

private:
	explicit SnowFallEffect(const char *debugName) : CSimpleEmitter(debugName) {}
};

struct SnowFallVolume
{
	ParticleMaterialHandle m_hMaterial;
	CClient_Precipitation *m_pEntity;
	Vector m_vecMin;
	Vector m_vecMax;
};

class CSnowFallManager : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;

	static constexpr int kMaxActiveVolumes = 32;

	CSnowFallManager();
	~CSnowFallManager() override;

	const char *GetDeclaredClassName() override { return "CSnowFallManager"; }

	bool CreateEmitter();
	void AddVolume(CClient_Precipitation *entity);
	void GrowBounds(const Vector &mins, const Vector &maxs);

	void SpawnClientOnly() override;
	void RunClientThink() override;
	bool IsTranslucentModel() override { return false; }

	void StepSnowFall();
	// The index of the first volume holding the point, -1 for none.
	int FindVolumeContaining(const Vector &point);
	void FindActiveVolumes(const Vector &centre, float radius, const Vector &eye, const Vector &forward);
	void SpawnOutsideVolume(float dt, float radius, float zoom);
	void SpawnInsideVolume(float dt, float radius, const Vector &eye, const Vector &forward, float zoom);
	void SpawnNearCentre(float radius);
	void SpawnAlongView(float radius, const Vector &eye, const Vector &forward);
	// A flake at the point in the volume; nothing when the emitter refuses.
	void AddSnowFlake(const Vector &point, int volume);

	// The factor a zoomed view widens the spawn radius by: 1 unzoomed, else
	// default / current field of view x 0.5.
	static float ZoomOf(float currentFov, float defaultFov);

	float m_flSpawnInterval = 0.002f;
	float m_flSpawnTimer = 0.0f;
	float m_flVolumeUpdateInterval = 1.0f / 6.0f;
	float m_flVolumeUpdateTimer = 0.0f;
	int m_nSnowMode = 0;
	EffectRefPtr<SnowFallEffect> m_pSnowEmitter;
	Vector m_vecSpawnCentre{0, 0, 0};
	Vector m_vecBoundsMin;
	Vector m_vecBoundsMax;
	float m_flSpawnRadius = 0.0f;
	int m_ActiveVolumes[kMaxActiveVolumes] = {};
	int m_nActiveVolumes = 0;
	bool m_bVolumeSeenByRay = false;
	CUtlVector<SnowFallVolume> m_Volumes;

private:
	// One spawn clock tick; false when the budget is spent.
	template <class Attempt>
	void RunSpawnClock(float dt, Attempt attempt);
	int m_nZoomCycle = 0;
};

// The one manager; null until a snow-fall volume registers.
extern CSnowFallManager *SnowFallManager;

// Registers a kind-3 precipitation entity, making the manager first when
// there is none; false when it cannot be made.
bool RegisterSnowFallVolume(CClient_Precipitation *entity);
// Deletes the manager (any precipitation entity's destruction does).
void DestroySnowFallManager();
