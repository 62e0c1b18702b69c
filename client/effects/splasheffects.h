// The water effects the client physics asks for when a ragdoll part falls
// into a fluid, and the dust and sparks of a scrape: splashes in water and
// slime, ripples on the surface, the lighting sample that tints them, and
// the scrape effect. The particle effects behind them are not built yet:
// each call is recorded (the newest 256) for the code and tests that follow
// what was asked for; the lighting sample answers white at full luminosity.
// Engine thread only.
#pragma once

#include <vector>

#include "tier1/vector.h"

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
void FX_WaterRipple(const Vector &origin, float scale, const Vector *colour, float luminosity, float alpha);
// The lighting of a splash at the point: colour components in 0.75 .. 1 and
// a luminosity in 0.25 .. 1.
void SampleSplashLighting(const Vector &point, Vector &colour, float &luminosity);
// Dust and sparks of one surface scraping over another.
void ScrapeImpactEffect(const Vector &point, const Vector &velocity, float energy, int surface, int hitSurface);

const std::vector<RecordedSplashEffect> &RecordedSplashEffects();
void ClearRecordedSplashEffects();
