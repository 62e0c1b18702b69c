// CTrailParticles: the spark and drop emitter. Each particle is a streak
// drawn camera-facing along its velocity, shorter and thinner as it ages;
// it moves through the emitter's particle-collision object (gravity, the
// planes probed at set-up, bounces) and dies at its die time.
//
// Flags: TRAIL_DAMPEN scales each step's velocity by max(0, 1 − frame time ×
// dampening); TRAIL_COLLIDE keeps the planes found at set-up (without it
// they are cleared before every step, so streaks fall freely);
// TRAIL_FADE_OUT fades over the life; TRAIL_FADE_IN fades in over the first
// 0.3 s (the colour scale then is the age in seconds).
#pragma once

#include "client/effects/effectstorage.h"
#include "client/effects/particlecollision.h"
#include "client/effects/simpleemitter.h"

class MeshBuilder;

// The record of a CTrailParticles streak.
struct TrailEmitterParticle : ParticleHeader
{
	Vector m_vecVelocity;       // units per second
	unsigned char m_color[4];   // red, green, blue, alpha
	float m_flDieTime;          // seconds of life
	float m_flLifetime;         // seconds lived
	float m_flLength;           // seconds of travel the streak shows
	float m_flWidth;            // world units
};

enum
{
	TRAIL_DAMPEN = 0x1,
	TRAIL_COLLIDE = 0x2,
	TRAIL_FADE_OUT = 0x4,
	TRAIL_FADE_IN = 0x8,
};

class CTrailParticles : public CSimpleEmitter
{
public:
	explicit CTrailParticles(const char *debugName);
	DECLARE_EFFECT_STORAGE(CTrailParticles)

	// A new emitter (auto-delete) held by the returned holder; empty when it
	// cannot be made.
	static EffectRefPtr<CTrailParticles> Create(const char *debugName);

	// ORs the flags in, and TRAIL_COLLIDE unless notCollideable; then sets
	// the collision object up (probing the world from the origin).
	void SetupEmission(const Vector &origin, const Vector *direction, float angularSpread, float minSpeed,
		float maxSpeed, float gravity, float dampen, int flags, bool notCollideable = false);

	void SetFlags(int flags) { m_fFlags |= flags; }
	int GetFlags() const { return m_fFlags; }
	void SetVelocityDampen(float dampen) { m_flVelocityDampen = dampen; }
	void SetGravity(float gravity) { m_ParticleCollision.SetGravity(gravity); }
	void SetCollisionDamped(float damped) { m_ParticleCollision.SetDamping(damped); }
	CParticleCollision &GetCollision() { return m_ParticleCollision; }

	void StepParticles(ParticleSimulateCursor *cursor) override;
	void DrawParticles(ParticleRenderCursor *cursor) override;
	const char *GetDebugName() override { return "CTrailParticles"; }

protected:
	~CTrailParticles() override = default;

	CParticleCollision m_ParticleCollision;
	int m_fFlags = 0;
	float m_flVelocityDampen = 0.0f;
};
