// C_ZizivJet ("CZizivJet", table "DT_ZizivJet"): the client half of a map
// entity that blows a straight jet of ziziv (or, type 1, of heat shimmer).
// Particles leave the origin along the forward axis (the left one with
// m_bFaceLeft), spread sideways, fade in and out along half a sine over a
// life of m_JetLength / m_Speed seconds and grow with their age in seconds.
// Their colour comes from a five-step ramp of the world light along the jet
// and the render colour, rebuilt only when the entity moves or turns by more
// than 0.1. A jet emits only while it was drawn in the last frame; its spawn
// timer runs either way.
//
// A rate that is negative or not a number emits nothing (the timer would
// never consume the frame); a rate too high for the frame emits until the
// binding refuses a particle; a particle whose life is not a finite
// positive number is drawn with the ramp's first colour.
#pragma once

#include "client/effects/baseparticleentity.h"
#include "client/effects/effecthelpers.h"
#include "tier1/vector.h"

struct ParticleDrawContext;

struct ZizivJetParticle : ParticleHeader
{
	Vector m_vecVelocity;
	float m_flRoll;           // degrees
	float m_flRollDelta;      // degrees a second
	float m_flLifetime;       // seconds lived
	float m_flDieTime;        // seconds
	unsigned char m_uchStartSize;
	unsigned char m_uchEndSize;
};

class C_ZizivJet : public C_BaseParticleEntity, public IPrototypeAppEffect
{
public:
	typedef C_BaseParticleEntity BaseClass;

	static constexpr int kRampSteps = 5;

	C_ZizivJet();
	~C_ZizivJet() override;

	const char *GetDeclaredClassName() override { return "C_ZizivJet"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "C_ZizivJet"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	void OnDataChanged(int updateType) override;
	void UpdateEffect(float frameTime) override;
	void StepParticles(ParticleSimulateCursor *cursor) override;
	void DrawParticles(ParticleRenderCursor *cursor) override;
	void StartEffect(CParticleMgr *manager, void *unused) override;
	bool QueryEditInfo(void **receiveTable, void **object) override;

	// The ramp of the world light along the jet (when moved or turned).
	void RefreshLightingRamp();
	// The jet's forward, right and up axes.
	void GetJetAxes(Vector &forward, Vector &right, Vector &up);
	// The colour at the particle's age on the ramp, each channel at most 1.
	Vector RampColour(float age, float dieTime) const;
	// The drawing alpha (render alpha times half a sine over the life) and
	// half size (growing with the age in seconds) of a particle.
	float ParticleAlpha(const ZizivJetParticle *particle) const;
	float ParticleSize(const ZizivJetParticle *particle) const;

	float m_SpreadSpeed = 15.0f;
	float m_Speed = 120.0f;
	float m_StartSize = 10.0f;
	float m_EndSize = 25.0f;
	float m_Rate = 26.0f;
	float m_JetLength = 80.0f;
	int m_bEmit = 1;
	int m_nType = 0;              // 1 heat wave
	bool m_bFaceLeft = false;
	int m_spawnflags = 0;         // 0x1: the render colour adds to the light
	float m_flRollSpeed = 0.0f;

	Vector m_vecRampOrigin{1.0e24f, 1.0e24f, 1.0e24f};
	QAngle m_angRampAngles{1.0e24f, 1.0e24f, 1.0e24f};
	float m_flParticleLife = 0.0f;
	// Black until the ramp is lit (RefreshLightingRamp): a colour asked
	// for before then reads no garbage.
	Vector m_LightRamp[kRampSteps] = {};
	CParticleMgr *m_pParticleMgr = nullptr;
	ParticleMaterialHandle m_MaterialHandle = nullptr;
	float m_flSpawnInterval = -1.0f;
	float m_flTimeToNextSpawn = 0.0f;
};

// One unrotated heat-wave quad of half size `size` with a random normal
// (each component -1..1) for the refraction; colour 0..1, alpha 0..1.
// Nothing for alpha below 0.001 or without a mesh builder.
void DrawHeatWaveQuad(ParticleDrawContext *context, const Vector &viewPosition, const Vector &colour, float alpha,
	float size);
