// C_SmokeStack ("CSmokeStack", table "DT_SmokeStack"): the client half of a
// map entity that emits a continuous column of lit smoke. Particles leave a
// ring of radius m_flBaseSpread around the origin, rise along the entity's
// up axis at m_Speed with up to m_SpreadSpeed sideways, accelerate with
// m_vWind, may twist about the origin (m_flTwist degrees a second), fade in
// and out over their life (m_JetLength / m_Speed seconds) and grow from the
// start to the end size. Each is lit by the entity's render colour, an
// ambient and a directional point light.
//
// A stack that was not drawn in the last frame neither emits nor moves,
// except for the first five seconds after it starts, so that a stack first
// seen later already stands as a full column.
//
// Received values that would make the spawn timer loop forever (a rate
// that is negative or not a number) emit nothing; a rate too high for the
// frame emits until the particle binding refuses one and stops there; a
// particle whose life fraction is not a finite number is removed, not
// drawn.
#pragma once

#include "client/effects/baseparticleentity.h"
#include "client/effects/effecthelpers.h"
#include "client/effects/litsmokeemitter.h"

// The record of one smoke-stack particle.
struct SmokeStackParticle : ParticleHeader
{
	Vector m_Velocity;     // units per second
	Vector m_vAccel;       // units per second squared (the wind)
	float m_Lifetime;      // seconds lived
	float m_flAngle;       // degrees
	float m_flRollDelta;   // degrees per second
	float m_flSortPos;     // depth in the last view
};

class C_SmokeStack : public C_BaseParticleEntity, public IPrototypeAppEffect
{
public:
	typedef C_BaseParticleEntity BaseClass;

	// Seconds after the start during which the stack runs unseen.
	static constexpr float kWarmUpTime = 5.0f;

	C_SmokeStack();
	~C_SmokeStack() override;

	const char *GetDeclaredClassName() override { return "C_SmokeStack"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "C_SmokeStack"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	void OnDataChanged(int updateType) override;
	// The warm-up is over: the stack runs only while drawn.
	void RunClientThink() override;

	void UpdateEffect(float frameTime) override;
	void BeginDraw(const Matrix4x4 &modelView) override { m_Renderer.Refresh(0.0f); }
	void StepParticles(ParticleSimulateCursor *cursor) override;
	void DrawParticles(ParticleRenderCursor *cursor) override;

	void StartEffect(CParticleMgr *manager, void *unused) override;
	bool QueryEditInfo(void **receiveTable, void **object) override;

	// The lighting from the render colour and the two lights.
	void RefreshLighting();
	// The alpha of a particle at the life fraction t: m_flAlpha times the
	// half cosine (1 - cos 2 pi t) / 2 read from the sine table, squared
	// past half life.
	float ParticleAlphaAt(float t) const;
	float ParticleSizeAt(float t) const { return m_StartSize + t * (m_EndSize - m_StartSize); }

	LitSmokeLightingState m_Renderer;

	float m_SpreadSpeed = 15.0f;
	float m_Speed = 30.0f;
	float m_StartSize = 10.0f;
	float m_EndSize = 15.0f;
	float m_Rate = 80.0f;           // particles a second
	float m_JetLength = 180.0f;
	int m_bEmit = 1;
	float m_flBaseSpread = 20.0f;
	ParticleLightInfo m_AmbientLight;
	ParticleLightInfo m_DirLight;
	Vector m_vWind{0, 0, 0};
	float m_flTwist = 0.0f;         // degrees a second
	int m_iMaterialModel = -1;      // the received index less one; -1 none

	float m_TwistRotation[4] = {1, 0, 0, 1}; // cos t, sin t, -sin t, cos t
	bool m_bTwisting = false;
	float m_flAlpha = 255.0f;       // the render alpha
	float m_flLifeRate = 0.0f;      // 1 / life: m_Speed / m_JetLength

	CParticleMgr *m_pParticleMgr = nullptr;
	ParticleMaterialHandle m_MaterialHandle = nullptr;
	float m_flSpawnInterval = -1.0f;
	float m_flTimeToNextSpawn = 0.0f;
	bool m_bWasDrawn = false;
	float m_flRollSpeed = 0.0f;     // degrees a second
};
