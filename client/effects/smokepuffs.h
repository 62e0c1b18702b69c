// Smoke puffs and spurts: FX_SmokePuffs fills an emitter "FX_Smoke" with
// grey puffs drifting from a point; CSmokeEmitter keeps spitting smoke spurts
// from a point or an entity's attachment until its death time, one spurt
// every interval while it still has particles; the named client effect
// "Smoke" starts one for 100 seconds. Engine main client thread only.
#pragma once

#include "client/effects/simpleemitter.h"
#include "tier1/vector.h"

class CEffectParams;

class CSmokeEmitter : public CSimpleEmitter
{
public:
	// The handle -1 and attachment 0: spurts from the sort position.
	CSmokeEmitter(int entityHandle, int attachment, const char *debugName);
	static EffectRefPtr<CSmokeEmitter> Create(const char *debugName, int entityHandle, int attachment);

	// One spurt of 1 or 2 puffs along the spurt direction; a refused particle
	// ends it. The next spurt is one interval from now.
	void EmitSpurt();
	// A spurt when one is due (before the death time), then the simple
	// emitter's steps.
	void StepParticles(ParticleSimulateCursor *cursor) override;

	float m_flDeathTime = 0.0f;
	float m_flNextSpurtTime = 0.0f;
	float m_flSpurtInterval = 0.0f;
	Vector m_vSpurtDirection{0.0f, 0.0f, 0.0f};
	float m_SpurtColour[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // 0..255
	int m_hEntity = -1;
	int m_nAttachment = 0;

protected:
	~CSmokeEmitter() override = default;
};

// count puffs of the material at the origin: velocity, size (start; the end
// is twice it), die time, colour bytes, start alpha (ending at 0), roll and
// roll delta as given. The emitter with a reference for the caller, or none
// when a puff was refused.
EffectRefPtr<CSimpleEmitter> FX_SmokePuffs(const Vector &origin, const Vector &velocity, float size, int count,
	float dieTime, const unsigned char *colour, int alpha, const char *material, float roll, float rollDelta);
// Puffs drifting away from a point along the angles' forward vector, each
// its own emitter "FX_Smoke" (colour none: grey of a random shade; alpha -1:
// each puff's own, 10 to 25).
void FX_Smoke(const Vector &origin, const QAngle &angles, float scale, int count, const unsigned char *colour,
	int alpha);
// A smoke emitter at the origin spurting along the angles' forward vector in
// the colour (r, g, b, a in 0..255) for duration seconds, from the entity's
// attachment when it has one.
void FX_SmokeSpurts(const Vector &origin, const QAngle &angles, int entityHandle, int attachment, float duration,
	const float *colour);
// "Smoke": spurts from the record's origin (or entity attachment) for 100 s,
// grey 50 at full alpha.
void SmokeCallback(const CEffectParams &data);
