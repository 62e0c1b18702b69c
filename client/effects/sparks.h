// Sparks: electric sparks (streaks, hot specks and a flash), metal sparks
// flying along a direction with their flash quad, energy splashes, and the
// named effect "VaziduvSparks". The flash is a CSimpleGlowEmitter: a simple
// emitter drawn only in views that see its origin (asked once per view, for
// up to 0.1 s after its start while hidden), emptied at its die time.
// Counts drawn from squared magnitudes are bounded, and every loop stops at
// the first particle the pool refuses. Main client thread only.
#pragma once

#include "client/effects/simpleemitter.h"
#include "client/view/pixelvisibility.h"

class CSimpleGlowEmitter : public CSimpleEmitter
{
public:
	// A new emitter (auto-delete) sorted at the position, emptied after the
	// die time (an absolute time); empty when it cannot be made.
	static EffectRefPtr<CSimpleGlowEmitter> Create(const char *debugName, const Vector &sortPosition, float dieTime);

	void StepParticles(ParticleSimulateCursor *cursor) override;
	void DrawParticles(ParticleRenderCursor *cursor) override;
	const char *GetDebugName() override { return "CSimpleGlowEmitter"; }

	// The bit of a view: 1 << the view's identifier held to 0..7.
	static unsigned char ViewMask(int viewId);

protected:
	CSimpleGlowEmitter(const char *debugName, const Vector &sortPosition, float dieTime);
	~CSimpleGlowEmitter() override = default;

	float m_flDieTime;
	float m_flStartTime;
	PixelVisHandle m_queryHandle = 0;
	unsigned char m_bQueriedViews = 0;
	unsigned char m_bVisibleViews = 0;
};

// Streaks (2..4 × magnitude² of them, bounded), hot specks (magnitude ×
// 16..32) and, when every speck was added, the flash.
void FX_ElectricSpark(const Vector &position, int magnitude, int trailLength, const Vector *direction);
// 8..16 × scale sparks along the direction from a point one unit off the
// surface, and a flash quad.
void FX_MetalSpark(const Vector &position, const Vector &direction, const Vector &surfaceNormal, int scale);
void FX_EnergySplash(const Vector &position, const Vector &normal, bool explosive);
void FX_VaziduvSparks(const Vector &origin, const Vector &direction);
