// The client's water effects: the splash of a bullet (or anything fast)
// hitting water (FX_GunshotSplash: a crown of streaks, droplets that fall
// back and vanish into the surface, and "Physics.WaterSplash"), the same for
// slime (FX_GunshotSlimeSplash: slime-coloured), a ripple ring on the water
// below a point (FX_WaterRipple), and the tint and brightness water effects
// are drawn with (SampleSplashLighting). Named effects "watersplash",
// "gunshotsplash" (flag 1: slime) and "waterripple". While
// "cl_show_splashes" is 0 the two splashes do nothing.
//
// Each splash, ripple and scrape is also recorded (the newest 256) for the
// code and tests that follow what was asked for (a water splash's own
// ripple is part of the splash, not recorded apart). The ripple's ring is a
// quad of the client-side effect list on the water or slime surface within
// 64 units below the point, nothing over dry ground; the scrape effect of
// one surface over another plays nothing yet. Engine thread only.
#pragma once

#include <vector>

#include "client/effects/simpleemitter.h"
#include "tier1/vector.h"

// Droplets that fall under strong gravity and, with a clip height, fade
// while their centre sinks half their size below it and are freed once
// their top is below it.
class CSplashParticle : public CSimpleEmitter
{
public:
	explicit CSplashParticle(const char *debugName) : CSimpleEmitter(debugName) {}
	// A new emitter (auto-delete) held by the returned holder; empty when it
	// cannot be made.
	static EffectRefPtr<CSplashParticle> Create(const char *debugName);

	// Stores the height and switches clipping on.
	void SetClipHeight(float height);

	void StepParticles(ParticleSimulateCursor *cursor) override;
	float ParticleAlpha(const SimpleEmitterParticle *particle) override;
	float StepRoll(SimpleEmitterParticle *particle, float frameTime) override;
	void StepVelocity(SimpleEmitterParticle *particle, float frameTime) override;

protected:
	~CSplashParticle() override = default;

	float m_flClipHeight = 0.0f;
	bool m_bUseClipHeight = false;
};

struct RecordedSplashEffect
{
	const char *m_pCall;   // "FX_GunshotSplash", "FX_GunshotSlimeSplash", "FX_WaterRipple" or "ScrapeImpactEffect"
	Vector m_vecOrigin;
	Vector m_vecNormal;    // splashes; the velocity of a scrape
	float m_flScale;       // the size; the energy of a scrape
	Vector m_vecColour;    // ripples
	float m_flLuminosity;  // ripples: the first further value
	float m_flAlpha;       // ripples: the second further value
};

void FX_GunshotSplash(const Vector &origin, const Vector &normal, float scale);
void FX_GunshotSlimeSplash(const Vector &origin, const Vector &normal, float scale);
// colour: none gives (0.8, 0.8, 0.75).
void FX_WaterRipple(const Vector &origin, float scale, const Vector *colour, float lifetime, float alpha);
// The world's light at the point as a tint (each channel 0.75..1) and a
// luminosity (0.25..1); either output may be null.
void SampleSplashLighting(const Vector &point, Vector *colour, float *luminosity);
// The luminosity of a colour (0.3, 0.59, 0.11 weights) and its tint (the
// colour over its largest component; black stays black).
void ColorTintAndLuminosity(const Vector &colour, Vector *tint, float *luminosity);
// Dust and sparks of one surface scraping over another.
void ScrapeImpactEffect(const Vector &point, const Vector &velocity, float energy, int surface, int hitSurface);

const std::vector<RecordedSplashEffect> &RecordedSplashEffects();
void ClearRecordedSplashEffects();
