// CFleckParticles: small chips of debris thrown off a hit surface. Each
// fleck moves through the emitter's particle-collision object (gravity,
// bounces with random damping, coming to rest on floors), rolls, and is
// drawn as a rotated quad of its size fading from opaque to clear over its
// life, at every distance (no fade near the eye). A fleck whose move starts
// and ends inside solid stops dead.
#pragma once

#include "client/effects/effectstorage.h"
#include "client/effects/particlecollision.h"
#include "client/effects/simpleemitter.h"

// The record of a fleck.
struct FleckParticle : ParticleHeader
{
	Vector m_vecVelocity;         // units per second
	float m_flRoll;               // the quad's angle, handed unchanged to the quad writer
	float m_flRollDelta;          // roll change per second
	float m_flDieTime;            // seconds of life
	float m_flLifetime;           // seconds lived
	unsigned char m_uchColor[3];  // red, green, blue
	unsigned char m_uchSize;      // half-width of the quad, units
};

class CFleckParticles : public CSimpleEmitter
{
public:
	explicit CFleckParticles(const char *debugName);
	DECLARE_EFFECT_STORAGE(CFleckParticles)

	// A new emitter (auto-delete) at the position, its bounds fixed to 5
	// units around it, held by the returned holder; empty when it cannot be
	// made.
	static EffectRefPtr<CFleckParticles> Create(const char *debugName, const Vector &position);

	// Sets the collision object up (probing the world from the origin).
	void SetupCollision(const Vector &origin, const Vector *direction, float angularSpread, float minSpeed,
		float maxSpeed, float gravity, float dampen);

	void StepParticles(ParticleSimulateCursor *cursor) override;
	void DrawParticles(ParticleRenderCursor *cursor) override;

	CParticleCollision m_ParticleCollision;

protected:
	~CFleckParticles() override = default;
};
