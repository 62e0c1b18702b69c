// Soft-surface and creature impacts: the dust cloud of dirt and sand
// (FX_DustImpact, its CDustParticle emitter fading as x² then x, spinning
// down and dragging its particles to a crawl of 32 units a second), the hit
// on a veduvud's shell (FX_VeduvudImpact: shards, dust, yellow blood and
// "FX_VeduvudImpact.ShellImpact"), the yellow bug blood (FX_BugBlood) and a
// small blood spray of a given colour (FX_Blood). Main client thread only.
#pragma once

#include "client/effects/simpleemitter.h"

struct CTraceResult;

class CDustParticle : public CSimpleEmitter
{
public:
	explicit CDustParticle(const char *debugName) : CSimpleEmitter(debugName) {}
	static EffectRefPtr<CDustParticle> Create(const char *debugName);

	// x = 1 − age / life: x² below 0.75, else x.
	float ParticleAlpha(const SimpleEmitterParticle *particle) override;
	// Roll speed × (1 − 8 dt), never below 0.5 in magnitude.
	float StepRoll(SimpleEmitterParticle *particle, float frameTime) override;
	// Velocity × 0.0001^(2 dt); below 32 units a second it keeps 32 along
	// its last direction.
	void StepVelocity(SimpleEmitterParticle *particle, float frameTime) override;

protected:
	~CDustParticle() override = default;
};

void FX_DustImpact(const Vector &origin, const CTraceResult &trace, float scale);
// Nothing (no particles, no sound) when the trace names no entity.
void FX_VeduvudImpact(const Vector &position, const CTraceResult &trace);
void FX_BugBlood(const Vector &position, const Vector &direction, const Vector &boxMins, const Vector &boxMaxs);
// Colour and alpha are 0..255 floats, truncated.
void FX_Blood(const Vector &position, const Vector &direction, float red, float green, float blue, float alpha);
