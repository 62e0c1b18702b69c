// CSimpleEmitter: the workhorse particle effect. Its particles
// (SimpleEmitterParticle) move in a straight line, age, fade and scale
// linearly from start to end values, roll, may drift with the wind, and are
// drawn as camera-facing rotated quads in view space that are invisible
// nearer than the near fade distance (16) and reach full alpha at the far
// one (64). Kinds of it override the five per-particle rules and keep the
// step and draw loops.
#pragma once

#include "client/effects/particleeffect.h"

// The record every simple emitter allocates (fits the 96-byte block).
struct SimpleEmitterParticle : ParticleHeader
{
	Vector m_vecVelocity;      // units per second
	float m_flRoll;            // radians
	float m_flDieTime;         // seconds of life
	float m_flLifetime;        // seconds lived
	unsigned char m_uchColor[3];
	unsigned char m_uchStartAlpha;
	unsigned char m_uchEndAlpha;
	unsigned char m_uchStartSize; // half-width at birth, units
	unsigned char m_uchEndSize;   // half-width at death
	unsigned char m_iFlags;       // 1: drifts with the wind; other bits are the kinds'
	float m_flRollDelta;          // radians per second
};
static_assert(sizeof(SimpleEmitterParticle) <= kParticleBlockSize, "a simple particle fits one block");

// Particle flag: the particle drifts with the wind.
constexpr unsigned char SIMPLE_PARTICLE_FLAG_WINDBLOWN = 0x1;

class CSimpleEmitter : public CParticleEffect
{
public:
	explicit CSimpleEmitter(const char *debugName = "CSimpleEmitter");

	// A new emitter (auto-delete) held by the returned holder.
	static EffectRefPtr<CSimpleEmitter> Create(const char *debugName);

	void SetFadeDistances(float nearDistance, float farDistance);
	float GetNearFadeDistance() const { return m_flNearClipMin; }
	float GetFarFadeDistance() const { return m_flNearClipMax; }

	// A new particle of the size at the position (the rest the caller's to
	// fill); null when refused.
	ParticleHeader *AddParticleAt(int size, ParticleMaterialHandle material, const Vector &position);
	// A still, unrolled, black, opaque particle of the die time and size.
	SimpleEmitterParticle *AddDefaultParticle(ParticleMaterialHandle material, const Vector &position, float dieTime,
		unsigned char size);

	void StepParticles(ParticleSimulateCursor *cursor) override;
	void DrawParticles(ParticleRenderCursor *cursor) override;
	const char *GetClassLabel() override { return "CSimpleEmitter"; }

	// The per-particle rules (f = lifetime / die time).
	virtual float ParticleAlpha(const SimpleEmitterParticle *particle);
	virtual float ParticleSize(const SimpleEmitterParticle *particle);
	virtual float StepRoll(SimpleEmitterParticle *particle, float frameTime);
	virtual void StepVelocity(SimpleEmitterParticle *particle, float frameTime);
	virtual Vector ParticleColour(const SimpleEmitterParticle *particle);

	~CSimpleEmitter() override = default;

protected:
	// Writes one particle's quad (the simple emitter's draw of one particle
	// at a view position), and returns its sort key.
	float DrawParticleAt(ParticleRenderCursor *cursor, SimpleEmitterParticle *particle, const Vector &viewPosition);

	float m_flNearClipMin = 16.0f;
	float m_flNearClipMax = 64.0f;
};

// The water-debris emitter: flecks drifting in the water around a diver.
class WaterDebrisEffect : public CSimpleEmitter
{
public:
	// A new emitter (its creator takes a reference), null when it cannot be
	// made.
	static WaterDebrisEffect *Create(const char *name);
	// Fades in and out along half a sine over the life, peaking at the
	// start alpha at half life (the end alpha is not used).
	float ParticleAlpha(const SimpleEmitterParticle *particle) override;

private:
	explicit WaterDebrisEffect(const char *name) : CSimpleEmitter(name) {}
};

class KeyValues;
// Tool-recording writers: the particle's material (as a pointer value) and
// position ("material", "posx", "posy", "posz"); the simple particle's adds
// "velx", "vely", "velz", "roll", "rolldelta", "dietime", "lifetime", "color"
// and "startalpha", "endalpha", "startsize", "endsize", "flags".
void WriteParticleRecord(const ParticleHeader *particle, KeyValues *keys);
void WriteSimpleParticleRecord(const SimpleEmitterParticle *particle, KeyValues *keys);

