// C_ParticleSmokeGrenade ("ParticleSmokeGrenade", table
// "DT_ParticleSmokeGrenade"): the smoke of a smoke grenade.
//
// While the grenade flies (stage 0) the entity drives a smoke trail of its
// own, which takes half the light at the grenade as its colour. When the
// server moves the stage to 1 the entity fills a cube of 330 units around
// itself with a 6 x 6 x 6 grid of smoke sprites (none inside solid). A
// visible sphere grows to the cube's edge over 5.5 s: sprites outside it are
// not drawn, those past half its radius are drawn on that half sphere. The
// sprites keep trading places with neighbouring cells over 5 to 10 s each,
// the cloud fades between the server's two fade times, and it is lit by the
// world light at its cells and by the dynamic lights that touch it. While
// the local player's eye is inside the sphere the screen smoke fog grows.
//
// A stage of 1 received before the effect started is kept as 2 and filled at
// the start; any other received stage changes nothing. A refused particle
// leaves its cell empty: it is never traded into nor drawn.
#pragma once

#include "client/effects/baseparticleentity.h"
#include "client/effects/effecthelpers.h"
#include "client/effects/smoketrail.h"

// One smoke sprite of the grid; its position is relative to the centre.
struct SmokeGrenadeParticle : ParticleHeader
{
	float m_RollSpeed;            // radians a second, -0.6..0.6
	float m_Roll;                 // radians
	float m_Weight;               // alpha weight
	unsigned char m_ColourFactor; // 0..255 between the min and max tint
	unsigned char m_Light[3];
};

// A dynamic light that touches the volume.
struct SmokeGrenadeLight
{
	Vector m_Colour;          // linear, 0..1
	Vector m_Position;
	float m_flReachSquared;   // (radius + 55) squared
};

struct SmokeGrenadeCell
{
	SmokeGrenadeParticle *m_pParticle;
	int m_iLink;               // the cell it trades places with; -1 none
	float m_flMoveElapsed;
	float m_flMoveDuration;
	float m_flWeight;
	unsigned char m_Light[3];
};

class C_ParticleSmokeGrenade : public C_BaseParticleEntity, public IPrototypeAppEffect
{
public:
	typedef C_BaseParticleEntity BaseClass;

	static constexpr int kDimension = 6;
	static constexpr int kCells = kDimension * kDimension * kDimension;
	static constexpr int kMaxLights = 32;
	static constexpr float kExpandTime = 5.5f;
	static constexpr float kSpriteRadius = 55.0f;

	C_ParticleSmokeGrenade();
	// Detaches from the manager; the embedded trail goes with the entity.
	~C_ParticleSmokeGrenade() override;

	const char *GetDeclaredClassName() override { return "C_ParticleSmokeGrenade"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "C_ParticleSmokeGrenade"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	void OnDataChanged(int updateType) override;
	void StartEffect(CParticleMgr *manager, void *unused) override;
	void UpdateEffect(float frameTime) override;
	void StepParticles(ParticleSimulateCursor *cursor) override;
	void DrawParticles(ParticleRenderCursor *cursor) override;
	void OnDetached() override;
	// The smoke fog while the local eye is inside the sphere.
	void RunClientThink() override;
	// Describes the filled cloud once to the tools while they record.
	void ClearToolRecordingState(KeyValues *message) override;

	// A received stage: 1 over 0 fills now when started, else waits as 2.
	void ReceiveStage(int stage);
	void FillVolume();
	// The grid point of a cell relative to the centre.
	Vector CellPoint(int index) const;
	// The fade factor at an age: 1 before the fade start, 0 from its end,
	// a half cosine between.
	float FadeAt(float age) const;
	// How much the eye at the distance from the centre adds to the fog.
	float FogContribution(float distance) const;
	// The draw's fade by view depth: none nearer than 100, full past 200.
	static float NearFade(float depth);
	// The colour after the gathered lights at the point (held to 1).
	void ApplyDynamicLights(const Vector &point, Vector &colour) const;
	const SmokeGrenadeCell &GetCell(int index) const { return m_Cells[index]; }
	C_SmokeTrail &GetSmokeTrail() { return m_SmokeTrail; }

	// Received.
	unsigned char m_CurrentStage = 0;
	Vector m_SmokeCentre{0, 0, 0};
	float m_flSpawnTime = 0.0f;
	float m_FadeStartTime = 0.0f;   // seconds after the spawn time
	float m_FadeEndTime = 0.0f;
	float m_FadeAlpha = 0.0f;

	SmokeGrenadeLight m_Lights[kMaxLights] = {};
	int m_nLights = 0;
	bool m_bStarted = false;
	bool m_bToolPending = false;
	ParticleMaterialHandle m_hMaterial = nullptr;
	SmokeGrenadeCell m_Cells[kCells] = {};
	int m_xCount = 0, m_yCount = 0, m_zCount = 0;
	float m_SpacingRadius = 0.0f;
	Vector m_MinColor{0.5f, 0.5f, 0.5f};
	Vector m_MaxColor{0.6f, 0.6f, 0.6f};
	float m_ExpandTime = 0.0f;
	float m_ExpandRadius = 0.0f;
	C_SmokeTrail m_SmokeTrail;
	CParticleMgr *m_pParticleMgr = nullptr;

private:
	void UpdateSmokeTrail(float frameTime);
	void GatherDynamicLights(const Vector &mins, const Vector &maxs);
	void FindCellToMoveTo(int index);
	void StepCellMove(int index, float frameTime);
};
