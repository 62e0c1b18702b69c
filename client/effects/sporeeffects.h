// Three particle entities of spores and fire.
//
// C_SporeExplosion ("SporeExplosion", table "DT_SporeExplosion"): while
// m_bEmit is set, pours bursts of four orange embers and one glowing puff
// along its forward direction, m_flSpawnRate bursts a second, half as many
// while the main view is at least "cl_sporeclipdistance" away. Its emitter
// (a SporeEffect, "C_SporeExplosion") stays in the particle manager when
// emptied while m_bDontRemove is set.
//
// C_SporeTrail ("SporeTrail", table "DT_SporeTrail"): a swarm of tiny
// sprites, 64 a second, living in the space of attachment 1 of the entity
// it follows (its move parent); when m_bEmit goes false they freeze and are
// no longer drawn.
//
// C_FireTrail ("CFireTrail", table "DT_FireTrail"): flames along the path
// its entity moved since the last frame (one per 4 units, 1 to 32) and one
// smoke puff a frame, until m_flLifetime (absolute; 0 never) has passed.
//
// A rate that is not a positive number emits nothing; a burst ends at the
// first particle its emitter refuses.
#pragma once

#include "client/effects/particletrail.h"
#include "client/effects/smoketrail.h"
#include "game_shared/util/matrix4x4.h"

// Embers that wander, slow by 64 units per second each second, and fade
// (alpha and colour) in and out along half a sine over their life.
class SporeEffect : public CSimpleEmitter
{
public:
	static EffectRefPtr<SporeEffect> Create(const char *debugName);

	float ParticleAlpha(const SimpleEmitterParticle *particle) override;
	void StepVelocity(SimpleEmitterParticle *particle, float frameTime) override;
	Vector ParticleColour(const SimpleEmitterParticle *particle) override;
	const char *GetClassLabel() override { return "SporeEffect"; }

private:
	explicit SporeEffect(const char *debugName) : CSimpleEmitter(debugName) {}
};

class C_SporeExplosion : public C_BaseParticleEntity, public IPrototypeAppEffect
{
public:
	typedef C_BaseParticleEntity BaseClass;

	C_SporeExplosion() = default;
	~C_SporeExplosion() override;

	const char *GetDeclaredClassName() override { return "C_SporeExplosion"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "C_SporeExplosion"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	void OnDataChanged(int updateType) override;
	void StartEffect(CParticleMgr *manager, void *unused) override;
	void UpdateEffect(float frameTime) override;

	// Four embers and a puff; false when the emitter refused one.
	bool AddBurst();
	// The rate in use, its interval, and the next burst at once.
	void SetSpawnRate(float rate);

	float m_flSpawnRate = 32.0f;
	float m_flParticleLifetime = 5.0f;
	float m_flStartSize = 32.0f;
	float m_flEndSize = 64.0f;
	float m_flSpawnRadius = 32.0f;
	bool m_bEmit = true;
	bool m_bDontRemove = false;

	CParticleMgr *m_pParticleMgr = nullptr;
	float m_flRateInUse = 32.0f;
	float m_flSpawnInterval = 1.0f / 32.0f;
	float m_flTimeToNextSpawn = 0.0f;
	ParticleMaterialHandle m_hMaterial = nullptr;
	ParticleMaterialHandle m_hPuffMaterial = nullptr;
	EffectRefPtr<SporeEffect> m_pSporeEffect;
};

class C_SporeTrail : public C_BaseParticleEntity
{
public:
	typedef C_BaseParticleEntity BaseClass;

	C_SporeTrail();
	~C_SporeTrail() override;

	const char *GetDeclaredClassName() override { return "C_SporeTrail"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "C_SporeTrail"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	void OnDataChanged(int updateType) override;
	virtual void StartEffect(CParticleMgr *manager);
	// Following an entity: at its attachment 1 (else at its placement);
	// the attachment matrix the particles are drawn in is that placement's.
	void GetFollowedEntityPlacement(C_BaseEntity *followed, Vector &origin, QAngle &angles) override;

	void UpdateEffect(float frameTime) override;
	void StepParticles(ParticleSimulateCursor *cursor) override;
	void DrawParticles(ParticleRenderCursor *cursor) override;

	float m_flSpawnRate = 10.0f;
	Vector m_vecEndColor{0, 0, 0};
	float m_flParticleLifetime = 5.0f;
	float m_flStartSize = 35.0f;
	float m_flEndSize = 55.0f;
	float m_flSpawnRadius = 2.0f;
	bool m_bEmit = true;

	CParticleMgr *m_pParticleMgr = nullptr;
	ParticleMaterialHandle m_hMaterial = nullptr;
	float m_flSpawnInterval = 0.2f;
	float m_flTimeToNextSpawn = 0.0f;
	Matrix4x4 m_AttachmentMatrix;
};

class C_FireTrail : public C_ParticleTrail
{
public:
	typedef C_ParticleTrail BaseClass;

	// At most this many flames fill one frame's move.
	static constexpr int kMaxFlamesPerFrame = 32;

	C_FireTrail() = default;
	~C_FireTrail() override;

	const char *GetDeclaredClassName() override { return "C_FireTrail"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "C_FireTrail"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	void StartEffect(CParticleMgr *manager, void *unused) override;
	void UpdateEffect(float frameTime) override;

	EffectRefPtr<CSimpleEmitter> m_pTrailEmitter;
	EffectRefPtr<CSmokeParticle> m_pSmokeEmitter;
	ParticleMaterialHandle m_hMaterial[10] = {};
	Vector m_vecLastPosition{0, 0, 0};
};
