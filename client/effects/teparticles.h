// The particle-system temp entities: C_TEParticleSystem, the base of every
// temp entity that starts at a point and sprays particles (network class
// "CTEParticleSystem", table "DT_TEParticleSystem": the origin, one float a
// component), and its receivers here: the blood stream, the large funnel,
// the particle line and sparks. CTEParticleRenderer draws the classic typed
// particles that several of them spray: each particle's motion type decides
// its gravity, its colour ramp and its death.
// Engine main client thread only.
#pragma once

#include "client/effects/basetempentity.h"
#include "client/effects/particleeffect.h"
#include "tier1/vector.h"

struct ReceivePropTable;

class C_TEParticleSystem : public C_BaseTempEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_TEParticleSystem"; }
	const char *GetNetworkClassName() override { return "C_TEParticleSystem"; }
	CClientClassRecord *GetNetworkClass() override;
	// "DT_TEParticleSystem": "m_vecOrigin[0]", "m_vecOrigin[1]", "m_vecOrigin[2]".
	static ReceivePropTable *GetReceiveTable();
	// The base class's create function: a new object of the class.
	static IClientNetworkable *CreateDynamic(int entityIndex, int serialNumber);

	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
};

// One classic particle of CTEParticleRenderer.
struct TEClassicParticle : ParticleHeader
{
	Vector m_vecVelocity;       // units per second
	float m_flLifetime;         // seconds left
	unsigned char m_nType;      // motion type
	unsigned short m_nRamp;     // ramp position, 1024 a step
	unsigned char m_uchColor[4]; // red, green, blue, alpha

	// Fractions 0..1 (held to that range) stored as bytes x 255.9.
	void SetColor(float r, float g, float b);
	void SetAlpha(float a);
};

// Classic particle motion types.
enum
{
	TE_PARTICLE_STATIC = 0,
	TE_PARTICLE_GRAVITY = 1,
	TE_PARTICLE_SLOWGRAVITY = 2,
	TE_PARTICLE_FIRE = 3,
	TE_PARTICLE_EXPLODE = 4,
	TE_PARTICLE_EXPLODE2 = 5,
	TE_PARTICLE_BLOB = 6,
	TE_PARTICLE_BLOB2 = 7,
	TE_PARTICLE_VOXEL = 8,
	TE_PARTICLE_RAIN = 9,
};

class CTEParticleRenderer : public CParticleEffect
{
public:
	explicit CTEParticleRenderer(const char *debugName) : CParticleEffect(debugName) {}

	// A new auto-deleting renderer sorted at the origin, with one reference
	// for the caller to release; null when it cannot be made.
	static CTEParticleRenderer *Create(const char *debugName, const Vector &origin);
	// A classic particle at the sort position with ramp 0; null when the
	// particle manager refuses.
	TEClassicParticle *AddParticle();

	void StepParticles(ParticleSimulateCursor *cursor) override;
	void DrawParticles(ParticleRenderCursor *cursor) override;
	const char *GetClassLabel() override { return "CTEParticleRenderer"; }

protected:
	~CTEParticleRenderer() override = default;

private:
	void StepParticle(TEClassicParticle *particle, float frameTime);

	float m_flParticleSize = 1.5f;
	ParticleMaterialHandle m_hMaterial = nullptr;
};

// The receivers (one static object each).
class C_TEBloodStream : public C_TEParticleSystem
{
public:
	const char *GetDeclaredClassName() override { return "C_TEBloodStream"; }
	const char *GetNetworkClassName() override { return "C_TEBloodStream"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	void PostDataUpdate(int updateType) override;

	Vector m_vecDirection{0.0f, 0.0f, 0.0f};
	int32 r = 0, g = 0, b = 0, a = 0;
	int32 m_nAmount = 0;
};

class C_TELargeFunnel : public C_TEParticleSystem
{
public:
	const char *GetDeclaredClassName() override { return "C_TELargeFunnel"; }
	const char *GetNetworkClassName() override { return "C_TELargeFunnel"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	void PostDataUpdate(int updateType) override;

	int32 m_nModelIndex = 0; // not used
	int32 m_nReversed = 0;
};

class C_TEShowLine : public C_TEParticleSystem
{
public:
	const char *GetDeclaredClassName() override { return "C_TEShowLine"; }
	const char *GetNetworkClassName() override { return "C_TEShowLine"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	void PostDataUpdate(int updateType) override;

	Vector m_vecEnd{0.0f, 0.0f, 0.0f};
};

class C_TESparks : public C_TEParticleSystem
{
public:
	const char *GetDeclaredClassName() override { return "C_TESparks"; }
	const char *GetNetworkClassName() override { return "C_TESparks"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	void PostDataUpdate(int updateType) override;

	int32 m_nMagnitude = 0;
	int32 m_nTrailLength = 0;
	Vector m_vecDir{0.0f, 0.0f, 0.0f};
};

extern C_TEBloodStream g_TEBloodStream;
extern C_TELargeFunnel g_TELargeFunnel;
extern C_TEShowLine g_TEShowLine;
extern C_TESparks g_TESparks;

// The effects, played unguarded (the receivers, the temp-entity system's
// operations and the replays share them). The blood stream and sparks post
// their tool records.
void TE_PlayBloodStream(const Vector &origin, const Vector &direction, int r, int g, int b, int a, int amount);
void TE_PlayLargeFunnel(const Vector &origin, bool reversed);
void TE_PlayShowLine(Vector &current, const Vector &end);
// A null direction sparks every way (and records zero).
void TE_PlaySparks(const Vector &origin, int magnitude, int trailLength, const Vector *direction);
