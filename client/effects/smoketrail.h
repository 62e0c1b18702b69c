// The smoke left behind moving things.
//
// C_SmokeTrail ("SmokeTrail", table "DT_SmokeTrail") sheds puffs at a steady
// rate around its position: a fixed-rate timer consumes each frame's time
// puff by puff, so the rate does not depend on the frame rate, and each puff
// is placed where the entity was when the timer fired. It stops when
// m_bEmit goes false or m_StopEmitTime (absolute; 0 never) has passed.
//
// C_RocketTrail ("RocketTrail", table "DT_RocketTrail") fills the path its
// rocket travelled since the last frame with puffs (one per half start size
// of the move, at most 50), draws a flash at the rocket's tail every frame
// and, while damaged, sprays flames.
//
// The puffs of both live in one emitter each (debug name "smokeTrail"),
// which outlives the entity while it holds particles. A particle manager
// that refuses the entity leaves it without an emitter: it emits nothing.
//
// The named effect "RPGShotDown" plays "Missile.ShotDown" and a short glow
// where a missile was shot down.
#pragma once

#include "client/effects/baseparticleentity.h"
#include "client/effects/effecthelpers.h"
#include "client/effects/simpleemitter.h"

class CEffectParams;

// The roll both trails' puffs use: the roll moves by the old roll speed,
// which then decays by (1 - 8 dt) but never below 0.5 in magnitude (a
// speed of 0 becomes -0.5).
float SmokeTrailRollStep(SimpleEmitterParticle *particle, float frameTime);

// A smoke-trail puff fades in and out along half a sine over its life and
// darkens to black.
class CSmokeParticle : public CSimpleEmitter
{
public:
	explicit CSmokeParticle(const char *debugName) : CSimpleEmitter(debugName) {}
	static EffectRefPtr<CSmokeParticle> Create(const char *debugName);

	float ParticleAlpha(const SimpleEmitterParticle *particle) override;
	float StepRoll(SimpleEmitterParticle *particle, float frameTime) override;
	Vector ParticleColour(const SimpleEmitterParticle *particle) override;
};

// A rocket-trail puff: the smoke puff's alpha and roll, its colour kept.
class CRocketTrailParticle : public CSimpleEmitter
{
public:
	explicit CRocketTrailParticle(const char *debugName) : CSimpleEmitter(debugName) {}
	static EffectRefPtr<CRocketTrailParticle> Create(const char *debugName);

	float ParticleAlpha(const SimpleEmitterParticle *particle) override;
	float StepRoll(SimpleEmitterParticle *particle, float frameTime) override;
};

class C_SmokeTrail : public C_BaseParticleEntity, public IPrototypeAppEffect
{
public:
	typedef C_BaseParticleEntity BaseClass;

	C_SmokeTrail() = default;
	// While the tools record a started emitter, posts its deactivation;
	// then detaches from the manager and lets the emitter go.
	~C_SmokeTrail() override;

	const char *GetDeclaredClassName() override { return "C_SmokeTrail"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "C_SmokeTrail"; }
	CClientClassRecord *GetNetworkClass() override;
	// Following an entity: at its attachment m_nAttachment (above 0).
	void GetFollowedEntityPlacement(C_BaseEntity *followed, Vector &origin, QAngle &angles) override
	{
		FollowAttachmentPlacement(followed, m_nAttachment, origin, angles);
	}
	static ReceivePropTable *GetReceiveTable();

	// Starts the effect on the creating update.
	void OnDataChanged(int updateType) override;
	void StartEffect(CParticleMgr *manager, void *unused) override;
	// The emission of one frame (see the header's opening comment).
	void UpdateEffect(float frameTime) override;
	// The particle-system record of the trail while the tools record it.
	void ClearToolRecordingState(KeyValues *message) override;

	void SetEmit(bool emit) { m_bEmit = emit; }
	// The rate, its interval, and the next puff at once.
	void SetSpawnRate(float rate);
	CSmokeParticle *GetEmitter() const { return m_pSmokeEmitter.Get(); }

	float m_SpawnRate = 10.0f;             // puffs a second
	Vector m_StartColor{0.5f, 0.5f, 0.5f}; // channels 0..1
	Vector m_EndColor{0, 0, 0};            // received, not used
	float m_ParticleLifetime = 5.0f;       // seconds
	float m_StopEmitTime = 0.0f;           // absolute; 0 never
	float m_MinSpeed = 2.0f;               // random drift
	float m_MaxSpeed = 4.0f;
	float m_MinDirectedSpeed = 0.0f;       // along the entity's forward vector
	float m_MaxDirectedSpeed = 0.0f;
	float m_StartSize = 35.0f;
	float m_EndSize = 55.0f;
	float m_SpawnRadius = 2.0f;            // random offset per axis
	bool m_bEmit = true;
	int m_nAttachment = -1;                // -1 none
	float m_Opacity = 0.5f;                // 0..1

	CParticleMgr *m_pParticleMgr = nullptr;
	EffectRefPtr<CSmokeParticle> m_pSmokeEmitter;
	ParticleMaterialHandle m_MaterialHandle[2] = {};
	float m_flSpawnInterval = 0.1f;        // seconds between puffs
	float m_flTimeToNextSpawn = 0.0f;
};

class C_RocketTrail : public C_BaseParticleEntity, public IPrototypeAppEffect
{
public:
	typedef C_BaseParticleEntity BaseClass;

	// At most this many puffs fill one frame's move.
	static constexpr int kMaxPuffsPerFrame = 50;

	C_RocketTrail() = default;
	~C_RocketTrail() override;

	const char *GetDeclaredClassName() override { return "C_RocketTrail"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "C_RocketTrail"; }
	CClientClassRecord *GetNetworkClass() override;
	// Following an entity: at its attachment m_nAttachment (above 0).
	void GetFollowedEntityPlacement(C_BaseEntity *followed, Vector &origin, QAngle &angles) override
	{
		FollowAttachmentPlacement(followed, m_nAttachment, origin, angles);
	}
	static ReceivePropTable *GetReceiveTable();

	void OnDataChanged(int updateType) override;
	void StartEffect(CParticleMgr *manager, void *unused) override;
	void UpdateEffect(float frameTime) override;

	CRocketTrailParticle *GetEmitter() const { return m_pRocketEmitter.Get(); }

	float m_SpawnRate = 10.0f;
	Vector m_StartColor{0.5f, 0.5f, 0.5f};
	Vector m_EndColor{0, 0, 0};
	float m_ParticleLifetime = 5.0f;
	float m_StopEmitTime = 0.0f;
	float m_MinSpeed = 2.0f;
	float m_MaxSpeed = 4.0f;
	float m_StartSize = 35.0f;
	float m_EndSize = 55.0f;
	float m_SpawnRadius = 2.0f;
	bool m_bEmit = true;
	int m_nAttachment = -1;
	float m_Opacity = 0.5f;
	bool m_bDamaged = false;
	float m_flFlareScale = 0.0f;

	CParticleMgr *m_pParticleMgr = nullptr;
	EffectRefPtr<CRocketTrailParticle> m_pRocketEmitter;
	ParticleMaterialHandle m_MaterialHandle[2] = {};
	float m_flSpawnInterval = 0.1f;
	float m_flTimeToNextSpawn = 0.0f;
	Vector m_vecLastPosition{0, 0, 0};
};

void RPGShotDownCallback(const CEffectParams &params);
