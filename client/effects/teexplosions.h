// The heavier one-shot temp entities: explosions (fireball, a brief glow and
// a push on nearby ragdolls), break-model gibs, client physics props,
// dynamic lights, muzzle flashes, the removal of temp entities attached to a
// player, and the impact, which is received and plays nothing. They hand
// their fields to the temp-entity manager (g_pTempEntityManager), the
// client's effects and the engine's effects. Each that has a tool record
// writes it on every play.
//
// A predicted muzzle flash plays and records type 0 whatever type it is
// given (type 0 draws nothing). A replayed explosion pushes no ragdoll.
// Engine main client thread only.
#pragma once

#include <vector>

#include "client/effects/effectstorage.h"
#include "client/effects/teparticles.h"
#include "client/effects/warpoverlay.h"
#include "engine/ispatialpartition.h"
#include "tier0/platform.h"
#include "tier1/vector.h"

class C_BaseEntity;
class IRecipientFilter;
class KeyValues;
class ParticleRenderCursor;
struct ParticleSimulateCursor;

class C_TEExplosion : public C_TEParticleSystem
{
public:
	const char *GetDeclaredClassName() override { return "C_TEExplosion"; }
	const char *GetNetworkClassName() override { return "C_TEExplosion"; }
	CClientClassRecord *GetNetworkClass() override;
	void PostDataUpdate(int updateType) override;

	// In the manner of a particle effect; nothing calls them: drawing does
	// nothing, a step frees every particle it is given.
	virtual void DrawParticles(ParticleRenderCursor *cursor) {}
	virtual void StepParticles(ParticleSimulateCursor *cursor);

	// The origin is the particle system's.
	int32 m_nModelIndex = 0;
	float m_fScale = 0.0f;
	int32 m_nFrameRate = 0;
	int32 m_nFlags = 0;
	Vector m_vecNormal{0.0f, 0.0f, 0.0f};
	unsigned char m_chMaterialType = 'C';
	int32 m_nRadius = 0;
	int32 m_nMagnitude = 0;
	bool m_bShouldAffectRagdolls = true; // not networked
};

// Collects the client entities in the explosion's sphere (none made a
// ragdoll this frame) and pushes each that the blast reaches unblocked:
// force = magnitude - distance x magnitude / radius, when above 1.
class CRagdollExplosionEnumerator : public IPartitionEnumerator
{
public:
	CRagdollExplosionEnumerator(const Vector &origin, float radius, float magnitude)
		: m_vecOrigin(origin), m_flMagnitude(magnitude), m_flRadius(radius)
	{
	}
	IterationRetval_t EnumerateElement(IHandleEntity *entity) override;
	virtual const char *GetDeclaredClassName() const { return "CRagdollExplosionEnumerator"; }

	// Pushes every collected entity.
	void PushCollected();
	// The push of one entity; the force it got (0 when none).
	float Push(C_BaseEntity *entity);

	Vector m_vecOrigin;
	float m_flMagnitude;
	float m_flRadius;
	std::vector<C_BaseEntity *> m_Entities;
};

// The explosion's flash: lives 0.1 second, fading linearly from its base
// colour while its sprites grow 16 units a second. Every explosion makes
// one: they are built in pooled storage (effectstorage.h).
class CExplosionOverlay : public CWarpOverlay
{
public:
	DECLARE_EFFECT_STORAGE(CExplosionOverlay)
	bool KeepAlive() override;

	float m_flAge = 0.0f;
	Vector m_vBaseColors[MAX_SPRITES] = {};
};

class C_TEBreakModel : public C_BaseTempEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_TEBreakModel"; }
	const char *GetNetworkClassName() override { return "C_TEBreakModel"; }
	CClientClassRecord *GetNetworkClass() override;
	void PostDataUpdate(int updateType) override;

	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	QAngle m_angRotation{0.0f, 0.0f, 0.0f};
	Vector m_vecSize{0.0f, 0.0f, 0.0f};
	Vector m_vecVelocity{0.0f, 0.0f, 0.0f};
	int32 m_nModelIndex = 0;
	int32 m_nRandomization = 0;
	int32 m_nCount = 0;
	float m_fTime = 0.0f;
	int32 m_nFlags = 0;
};

class C_TEPhysicsProp : public C_BaseTempEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_TEPhysicsProp"; }
	const char *GetNetworkClassName() override { return "C_TEPhysicsProp"; }
	CClientClassRecord *GetNetworkClass() override;
	void PostDataUpdate(int updateType) override;

	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	QAngle m_angRotation{0.0f, 0.0f, 0.0f};
	Vector m_vecVelocity{0.0f, 0.0f, 0.0f};
	int32 m_nModelIndex = 0;
	int32 m_nFlags = 0;
	int32 m_nSkin = 0;
	int32 m_nEffects = 0;
};

class C_TEDynamicLight : public C_BaseTempEntity
{
public:
	// The engine's light key of every temp-entity light.
	static constexpr int LIGHT_KEY = 0x10000000;

	const char *GetDeclaredClassName() override { return "C_TEDynamicLight"; }
	const char *GetNetworkClassName() override { return "C_TEDynamicLight"; }
	CClientClassRecord *GetNetworkClass() override;
	void PostDataUpdate(int updateType) override;

	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	int32 r = 0, g = 0, b = 0;
	int32 exponent = 0;
	float m_fRadius = 0.0f;
	float m_fTime = 0.0f;
	float m_fDecay = 0.0f;
};

class C_TEMuzzleFlash : public C_BaseTempEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_TEMuzzleFlash"; }
	const char *GetNetworkClassName() override { return "C_TEMuzzleFlash"; }
	CClientClassRecord *GetNetworkClass() override;
	void PostDataUpdate(int updateType) override;

	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	QAngle m_vecAngles{0.0f, 0.0f, 0.0f};
	float m_flScale = 1.0f;
	int32 m_nType = 0;
};

class C_TEKillPlayerAttachments : public C_BaseTempEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_TEKillPlayerAttachments"; }
	const char *GetNetworkClassName() override { return "C_TEKillPlayerAttachments"; }
	CClientClassRecord *GetNetworkClass() override;
	void PostDataUpdate(int updateType) override;

	int32 m_nPlayer = 0;
};

class C_TEImpact : public C_BaseTempEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_TEImpact"; }
	const char *GetNetworkClassName() override { return "C_TEImpact"; }
	CClientClassRecord *GetNetworkClass() override;
	void PostDataUpdate(int) override {}
	virtual void DrawParticles(ParticleRenderCursor *) {}
	virtual void StepParticles(ParticleSimulateCursor *) {}

	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	Vector m_vecNormal{0.0f, 0.0f, 0.0f};
	int32 m_iType = -1;
	unsigned char m_ucFlags = 0;
};

extern C_TEExplosion g_TEExplosion;
extern C_TEBreakModel g_TEBreakModel;
extern C_TEPhysicsProp g_TEPhysicsProp;
extern C_TEDynamicLight g_TEDynamicLight;
extern C_TEMuzzleFlash g_TEMuzzleFlash;
extern C_TEKillPlayerAttachments g_TEKillPlayerAttachments;
extern C_TEImpact g_TEImpact;

// Replays of the "TempEntity" tool records: dynamic lights (kind 0), break
// models (9), physics props (11) and explosions (19).
void ReplayDynamicLight(KeyValues *record, IRecipientFilter &filter);
void ReplayBreakModel(KeyValues *record, IRecipientFilter &filter);
void ReplayPhysicsProp(KeyValues *record, IRecipientFilter &filter);
void ReplayExplosion(KeyValues *record, IRecipientFilter &filter);
