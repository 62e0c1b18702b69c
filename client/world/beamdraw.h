// The beam drawing routines the beam manager hands each beam kind to:
// straight, tesla and spline segments through a camera-facing strip
// (CBeamSegDraw), and discs, cylinders, rings, follow trails and halo quads
// written straight into the material system's dynamic mesh. Each routine
// binds the beam's sprite material first (BindBeamMaterial) and sets its
// "$hdrcolorscale" when it has one; a sprite without a material draws
// nothing.
//
// Flags read here: 0x10 sine noise, 0x40 shade in (brightness rises from 0 at
// the start), 0x80 shade out (falls to 0 at the end), 0x200 the texture
// spans the whole beam once (straight beams only).
//
// Noise is read from the renderer's table (noise count entries, at most 1024
// read); a point count never exceeds the table's size, and a ring's 8 times
// it. Bad input draws nothing: fewer than 2 segments, a null noise table, a
// length, width, amplitude or point that is NaN or infinite, or a straight
// or tesla beam of zero length or no width. A tesla beam's branches recurse
// at most kMaxTeslaBranchDepth levels deep, so its vertex count stays
// bounded whatever the widths.
#pragma once

#include "tier1/vector.h"

struct EngineModel;
struct BeamTrailPoint;
class IMaterial;

constexpr int kMaxTeslaBranchDepth = 8;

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

// The displacement direction of table noise: across the beam, facing the
// viewer (the view forward crossed with the beam's direction).
void ComputeBeamPerpendicular(const Vector &delta, Vector &out);
// Point `index` of a tesla beam at `fraction` along it, displaced by the
// noise entry of that point (entry 0 with sine noise) across the beam, or
// along the main view's up and right axes with sine noise.
void ComputeTeslaSegmentPoint(Vector &out, int index, int noiseCount, const float *noise, const Vector &source,
	const Vector &delta, const Vector &perpendicular, int segments, float frequency, float amplitude,
	float fraction, int flags);

void DrawBeamDisc(int noiseCount, float *noise, const EngineModel *sprite, float frame, int renderMode,
	const Vector &source, const Vector &delta, float width, float amplitude, float frequency, float speed,
	int segments, const Vector &colour, float hdrColourScale);
void DrawBeamCylinder(int noiseCount, float *noise, const EngineModel *sprite, float frame, int renderMode,
	const Vector &source, const Vector &delta, float width, float amplitude, float frequency, float speed,
	int segments, const Vector &colour, float hdrColourScale);
void DrawBeamRing(int noiseCount, float *noise, BeamNoiseFillFn fill, const EngineModel *sprite, float frame,
	int renderMode, const Vector &source, const Vector &delta, float width, float amplitude, float frequency,
	float speed, int segments, const Vector &colour, float hdrColourScale);
// One quad per trail node, from the start's edge to the node's, fading with
// each node's remaining life and black at the oldest. startScreen ends as
// the last node's screen position.
void DrawBeamFollowTrail(const EngineModel *sprite, BeamTrailPoint *firstPoint, int frame, int renderMode,
	const Vector &start, Vector &nextScreen, Vector &startScreen, float dieTime, const Vector &source, int flags,
	float width, float life, float frequency, const Vector &colour, float hdrColourScale);
// One view-facing quad of half-size `scale` at `position` with the bound
// material (the caller binds it).
void DrawBeamHaloQuad(IMaterial *material, const Vector &position, float scale, const Vector &colour,
	float hdrColourScale);
void DrawBeamHalo(const EngineModel *sprite, float frame, int renderMode, const Vector &position, float scale,
	const Vector &colour, float hdrColourScale);
