// The beam drawing routines the beam manager hands each beam kind to:
// straight, tesla and spline segments, discs, cylinders, rings, follow
// trails and halo sprites.
//
// These are least forms until the routines build their meshes: each keeps a
// record of its call (the routine's name and the arguments that decide what
// would be drawn) in a bounded list that tests read, and draws nothing. The
// list keeps the last 1024 calls.
#pragma once

#include "tier1/vector.h"

struct EngineModel;
struct BeamTrailPoint;

struct BeamDrawCall
{
	const char *m_pszRoutine;       // "DrawBeamSegments", "DrawBeamHalo", ...
	const EngineModel *m_pSprite;
	float m_flFrame;
	int m_nRenderMode;
	Vector m_vecStart;              // the source, or the halo's position
	Vector m_vecDelta;
	float m_flWidth, m_flEndWidth;  // the halo's size in m_flWidth
	float m_flAmplitude;
	int m_nSegments;                // the point count of a spline
	int m_nFlags;
	Vector m_vecColour;             // 0..1
	float m_flHDRColourScale;
};

// The recorded calls, oldest first, and their reset.
int BeamDrawCallCount();
const BeamDrawCall &BeamDrawCallAt(int index);
void ClearBeamDrawCalls();

// The noise refill a ring is given (the beam manager's fractal noise).
typedef void (*BeamNoiseFillFn)(float *noise, int divisions, float scale);

void DrawBeamSegments(int noiseCount, float *noise, const EngineModel *sprite, float frame, int renderMode,
	const Vector &source, const Vector &delta, float startWidth, float endWidth, float amplitude, float frequency,
	float speed, int segments, int flags, const Vector &colour, float fadeLength, float hdrColourScale);
void DrawTeslaBeamSegments(int noiseCount, float *noise, const EngineModel *sprite, float frame, int renderMode,
	const Vector &source, const Vector &delta, float startWidth, float endWidth, float amplitude, float frequency,
	float speed, int segments, int flags, const Vector &colour, float fadeLength, float hdrColourScale);
void DrawSplineBeamSegments(int noiseCount, float *noise, const EngineModel *sprite, const EngineModel *haloSprite,
	float haloScale, float frame, int renderMode, int pointCount, const Vector *points, float startWidth,
	float endWidth, float amplitude, float frequency, float speed, int segments, int flags, const Vector &colour,
	float fadeLength, float hdrColourScale);
void DrawBeamDisc(int noiseCount, float *noise, const EngineModel *sprite, float frame, int renderMode,
	const Vector &source, const Vector &delta, float width, float amplitude, float frequency, float speed,
	int segments, const Vector &colour, float hdrColourScale);
void DrawBeamCylinder(int noiseCount, float *noise, const EngineModel *sprite, float frame, int renderMode,
	const Vector &source, const Vector &delta, float width, float amplitude, float frequency, float speed,
	int segments, const Vector &colour, float hdrColourScale);
void DrawBeamRing(int noiseCount, float *noise, BeamNoiseFillFn fill, const EngineModel *sprite, float frame,
	int renderMode, const Vector &source, const Vector &delta, float width, float amplitude, float frequency,
	float speed, int segments, const Vector &colour, float hdrColourScale);
void DrawBeamFollowTrail(const EngineModel *sprite, BeamTrailPoint *firstPoint, int frame, int renderMode,
	const Vector &start, const Vector &nextScreen, const Vector &startScreen, float dieTime, const Vector &source,
	int flags, float width, float life, float frequency, const Vector &colour, float hdrColourScale);
void DrawBeamHalo(const EngineModel *sprite, float frame, int renderMode, const Vector &position, float scale,
	const Vector &colour, float hdrColourScale);
