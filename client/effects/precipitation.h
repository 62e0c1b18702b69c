// CClient_Precipitation ("CPrecipitation", table "DT_Precipitation"): the
// client half of a precipitation brush. The server sends its box, render
// colour and kind; the client spawns, moves and draws the weather itself.
//
// Kind 0 (rain): streaks fall at 425 units a second (the spawn column uses
// "r_rainspeed") and expire after the volume's height / 425 seconds; a drop
// that enters solid dies and, now and then, leaves a water ripple where it
// crossed water. Kind 1 (snow): slow flakes that swirl and live until they
// meet solid. Kind 2 (ash) and kind 3 (snow-fall volume) neither spawn nor
// draw drops here.
//
// Density is the render alpha / 255 x 0.001 drops per square unit per
// second, held to 0.01; the frame time to 0.075 s. New drops appear in the
// part of the box that lies within an "r_RainRadius" square centred on the
// player and moved upwind, at most 512 units above the player, and only
// under open sky. The count's fraction is carried to the next step. Drops
// are steered by their own wind, PrecipitationWind, from "cl_winddir" and
// "cl_windspeed" (re-randomised each frame), not by the map's wind entity.
//
// A density, box or wind that is not a finite number spawns nothing; the
// count is held before converting, and spawning stops at the list's
// capacity (65,534 drops per entity).
//
// DrawAllPrecipitation draws every entity's drops (one quad mesh each, in
// view space) after the world and entities of each main view.
#pragma once

#include "client/core/entity/baseentity.h"
#include "client/effects/simpleemitter.h"
#include "tier1/utllinkedlist.h"
#include "tier1/utlvector.h"

class IMaterial;

// The ash's flecks: they fade in and out along half a sine over their
// life, and the swaying ones (flag 4) drift back and forth along their
// horizontal velocity.
class AshDebrisEffect : public CSimpleEmitter
{
public:
	static constexpr unsigned char kFlagSway = 0x4;

	static EffectRefPtr<AshDebrisEffect> Create(const char *debugName);
	float ParticleAlpha(const SimpleEmitterParticle *particle) override;
	float StepRoll(SimpleEmitterParticle *particle, float frameTime) override;
	const char *GetClassLabel() override { return "AshDebrisEffect"; }

private:
	explicit AshDebrisEffect(const char *debugName) : CSimpleEmitter(debugName) {}
};

struct PrecipitationDrop
{
	Vector m_vecPosition;
	Vector m_vecVelocity;   // units per second
	float m_flBirthTime;    // world time
	float m_flMass;         // 0.5..1.5
	float m_flStreak;       // streak-length scale
};

class CClient_Precipitation : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;

	// Most live drops one entity keeps (the list's 16-bit indices).
	static constexpr int kMaxDrops = 65534;
	// Most water-splash points waiting for the next draw.
	static constexpr int kMaxPendingSplashes = 20;

	CClient_Precipitation();
	~CClient_Precipitation() override;

	const char *GetDeclaredClassName() override { return "CClient_Precipitation"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "CClient_Precipitation"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	void PrecacheAssets() override;
	void OnDataChanged(int updateType) override;
	void RunClientThink() override;

	void StepPrecipitation(float frameTime);
	void DrawDrops();

	// Where drops may spawn this frame: the corner at the spawn height and
	// the size on x and y; false when nothing can spawn.
	bool FindSpawnRectangle(Vector &origin, Vector &size);
	void SpawnDrops(float frameTime);
	// False when the list is full.
	bool AddDrop(const Vector &position, const Vector &velocity);
	// False when the drop dies.
	bool StepRainDrop(PrecipitationDrop &drop, float dt);
	bool StepSnowFlake(PrecipitationDrop &drop, float dt);
	void DrawDrop(PrecipitationDrop &drop, class MeshBuilder &mesh, const struct Matrix4x4 &view);
	void PlayPendingSplashes();
	// Kind 2's step: the view checks and the flecks of the frame.
	void StepAsh();
	// One fleck (or every 250th an ember) of the ash at the point.
	void AddAshParticle(const Vector &point, int height, const Vector &forward, const Vector &eye);

	int m_nPrecipType = 0;
	IMaterial *m_MatHandle = nullptr;
	float m_flSpeed = 0.0f;
	float m_flInitialStreak = 0.0f;
	float m_flLifetime = 0.0f;
	float m_flDensity = 0.0f;
	float m_flHalfScreenWidth = 1.0f;
	float m_flDropRemainder = 0.0f;
	CUtlLinkedList<PrecipitationDrop, unsigned short> m_Drops;
	CUtlVector<Vector> m_PendingSplashes;

	EffectRefPtr<AshDebrisEffect> m_pAshEmitter;
	float m_flAshParticleInterval = -1.0f;
	float m_flAshParticleTimer = 0.0f;
	float m_flAshViewCheckInterval = -1.0f;
	float m_flAshViewCheckTimer = 0.0f;
	bool m_bInAshVolume = false;
	Vector m_vecAshCentre{0, 0, 0};
	int m_nAshCount = 0;
};

// Every live precipitation entity in creation order.
extern CUtlVector<CClient_Precipitation *> PrecipitationList;
// The wind rain and snow drift with.
extern Vector PrecipitationWind;

// PrecipitationWind from "cl_winddir" (+-10 degrees) and "cl_windspeed"
// (+-20 %), drawn from the engine's random stream.
void UpdatePrecipitationWind();
// Draws every entity's drops, in list order.
void DrawAllPrecipitation();
