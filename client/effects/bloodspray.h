// The blood effects: the blood spray (drops, gore chunks and mist along a
// surface normal; the named effect "bloodspray", flags 1 drops, 2 chunks, 4
// mist) and a bullet's blood impact (a dark core, four chunks and eight
// falling drops; "BloodImpact", fixed sizes, the multiplayer colour 96, 0,
// 10 unlit). Both draw nothing while violence is reduced. Chunks and mist
// are particles of CBloodSprayEmitter, a simple emitter whose particles
// slow to a tenth every 0.4 s, fall under its gravity and roll down.
// Sizes are bytes stored modulo 256. Main client thread only.
#pragma once

#include "client/effects/simpleemitter.h"

class CBloodSprayEmitter : public CSimpleEmitter
{
public:
	explicit CBloodSprayEmitter(const char *debugName) : CSimpleEmitter(debugName) {}
	// A new emitter (auto-delete), null when it cannot be made; it takes no
	// reference.
	static CBloodSprayEmitter *Create(const char *debugName);
	void SetGravity(float gravity) { m_flGravity = gravity; }

	// Roll += roll delta × dt; roll delta × (1 − 4 dt).
	float StepRoll(SimpleEmitterParticle *particle, float frameTime) override;
	// Unless the particle's flag 2 is set: velocity × 0.1^(dt / 0.4), then
	// falls by gravity × dt.
	void StepVelocity(SimpleEmitterParticle *particle, float frameTime) override;

protected:
	~CBloodSprayEmitter() override = default;

	float m_flGravity = 0.0f;
};

// The colour of a blood colour index: 247 (72, 0, 0), 195 (195, 195, 0),
// 20 (20, 20, 20), anything else magenta (255, 0, 255).
void GetBloodColor(int colorIndex, unsigned char &red, unsigned char &green, unsigned char &blue);

void FX_BloodSpray(const Vector &origin, const Vector &normal, float scale, unsigned char red, unsigned char green,
	unsigned char blue, int flags);
void FX_BloodImpact(const Vector &origin, const Vector &normal, float scale, unsigned char red,
	unsigned char green, unsigned char blue);
