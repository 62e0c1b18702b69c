// Two particle entities that start themselves on the particle manager:
//
// C_MovieExplosion ("MovieExplosion", table "DT_MovieExplosion"): a fireball
// of 50 invisible emitters that fly out from the origin (slowing by a tenth
// every update) and leave glowing spheres, 15 a second each, that fade in
// and out over one second; after three seconds it emits no more.
//
// C_ParticleFire ("CParticleFire", table "DT_ParticleFire", no base
// fields): a fire lit where a line from m_vOrigin along m_vDirection (1000
// units) meets solid brushes, that then creeps over the geometry around it,
// one new point at most every 1/15 s and at most 128, each sending up a
// flame a second that rises 15 units over two seconds.
#pragma once

#include "client/effects/baseparticleentity.h"
#include "client/effects/effecthelpers.h"

struct MovieExplosionEmitter
{
	Vector m_Pos;
	Vector m_Velocity;
	float m_flSpare;              // not read
	float m_flSpawnInterval = -1.0f;
	float m_flTimeToNextSpawn = 0.0f;
};

struct MovieExplosionParticle : ParticleHeader
{
	Vector m_Velocity;
	float m_flAge;
};

class C_MovieExplosion : public C_BaseParticleEntity, public IPrototypeAppEffect
{
public:
	typedef C_BaseParticleEntity BaseClass;

	static constexpr int kEmitters = 50;
	static constexpr float kLifetime = 3.0f;     // seconds of emission
	static constexpr float kParticleLife = 1.0f;

	C_MovieExplosion() = default;
	~C_MovieExplosion() override;

	const char *GetDeclaredClassName() override { return "C_MovieExplosion"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "C_MovieExplosion"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	void OnDataChanged(int updateType) override;
	void StartEffect(CParticleMgr *manager, void *unused) override;
	void UpdateEffect(float frameTime) override;
	void StepParticles(ParticleSimulateCursor *cursor) override;
	void DrawParticles(ParticleRenderCursor *cursor) override;

	MovieExplosionEmitter m_Emitters[kEmitters] = {};
	CParticleMgr *m_pParticleMgr = nullptr;
	float m_flElapsed = 0.0f;
	ParticleMaterialHandle m_hMaterial = nullptr;
	float m_flFlareScale = 0.0f;
};

struct FirePoint
{
	Vector m_vPos;
	float m_flSpawnInterval = -1.0f;
	float m_flTimeToNextSpawn = 0.0f;
	float m_flSpare = 0.0f;
	unsigned char m_TriedDirections = 0; // bit d: direction d was tried from here
};

struct FireParticle : ParticleHeader
{
	Vector m_StartPos;
	Vector m_Direction;   // the whole rise
	float m_flAge;
	unsigned char m_iRamp;
};

class C_ParticleFire : public C_BaseParticleEntity, public IPrototypeAppEffect
{
public:
	typedef C_BaseParticleEntity BaseClass;

	static constexpr int kMaxFirePoints = 128;
	static constexpr int kSpreadAttempts = 50;
	static constexpr float kSpreadDistance = 15.0f;
	static constexpr float kFlameSize = 20.0f;
	static constexpr float kParticleLife = 2.0f;
	// The solid brushes a fire can be lit on.
	static constexpr unsigned int kFireTraceMask = 0x400B;

	C_ParticleFire() = default;
	~C_ParticleFire() override;

	const char *GetDeclaredClassName() override { return "C_ParticleFire"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "C_ParticleFire"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	void OnDataChanged(int updateType) override;
	void StartEffect(CParticleMgr *manager, void *unused) override;
	void UpdateEffect(float frameTime) override;
	void StepParticles(ParticleSimulateCursor *cursor) override;
	void DrawParticles(ParticleRenderCursor *cursor) override;

	// One spread step: the first point where the aimed line meets a
	// surface, or one new point on a surface boundary beside a lit one.
	void Spread();

	CParticleMgr *m_pParticleMgr = nullptr;
	ParticleMaterialHandle m_hMaterial = nullptr;
	Vector m_vOrigin{0, 0, 0};
	Vector m_vDirection{0, 0, 0};
	float m_flSpreadInterval = -1.0f;
	float m_flSpreadTimer = 0.0f;
	FirePoint m_FirePoints[kMaxFirePoints];
	int m_nFirePoints = 0;
};
