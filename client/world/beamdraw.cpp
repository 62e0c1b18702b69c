#include "client/world/beamdraw.h"

#include <vector>

namespace
{
constexpr size_t kMaxRecordedCalls = 1024;

std::vector<BeamDrawCall> &Calls()
{
	static std::vector<BeamDrawCall> s_Calls;
	return s_Calls;
}

void Record(const char *routine, const EngineModel *sprite, float frame, int renderMode, const Vector &start,
	const Vector &delta, float width, float endWidth, float amplitude, int segments, int flags,
	const Vector &colour, float hdrColourScale)
{
	std::vector<BeamDrawCall> &calls = Calls();
	if (calls.size() >= kMaxRecordedCalls)
		calls.erase(calls.begin(), calls.begin() + kMaxRecordedCalls / 2);
	calls.push_back({routine, sprite, frame, renderMode, start, delta, width, endWidth, amplitude, segments, flags,
		colour, hdrColourScale});
}
} // namespace

int BeamDrawCallCount()
{
	return static_cast<int>(Calls().size());
}

const BeamDrawCall &BeamDrawCallAt(int index)
{
	return Calls()[static_cast<size_t>(index)];
}

void ClearBeamDrawCalls()
{
	Calls().clear();
}

void DrawBeamSegments(int, float *, const EngineModel *sprite, float frame, int renderMode, const Vector &source,
	const Vector &delta, float startWidth, float endWidth, float amplitude, float, float, int segments, int flags,
	const Vector &colour, float, float hdrColourScale)
{
	Record("DrawBeamSegments", sprite, frame, renderMode, source, delta, startWidth, endWidth, amplitude, segments,
		flags, colour, hdrColourScale);
}

void DrawTeslaBeamSegments(int, float *, const EngineModel *sprite, float frame, int renderMode,
	const Vector &source, const Vector &delta, float startWidth, float endWidth, float amplitude, float, float,
	int segments, int flags, const Vector &colour, float, float hdrColourScale)
{
	Record("DrawTeslaBeamSegments", sprite, frame, renderMode, source, delta, startWidth, endWidth, amplitude,
		segments, flags, colour, hdrColourScale);
}

void DrawSplineBeamSegments(int, float *, const EngineModel *sprite, const EngineModel *, float, float frame,
	int renderMode, int pointCount, const Vector *points, float startWidth, float endWidth, float amplitude, float,
	float, int, int flags, const Vector &colour, float, float hdrColourScale)
{
	const Vector first = pointCount > 0 && points ? points[0] : Vector(0.0f, 0.0f, 0.0f);
	Record("DrawSplineBeamSegments", sprite, frame, renderMode, first, Vector(0.0f, 0.0f, 0.0f), startWidth,
		endWidth, amplitude, pointCount, flags, colour, hdrColourScale);
}

void DrawBeamDisc(int, float *, const EngineModel *sprite, float frame, int renderMode, const Vector &source,
	const Vector &delta, float width, float amplitude, float, float, int segments, const Vector &colour,
	float hdrColourScale)
{
	Record("DrawBeamDisc", sprite, frame, renderMode, source, delta, width, width, amplitude, segments, 0, colour,
		hdrColourScale);
}

void DrawBeamCylinder(int, float *, const EngineModel *sprite, float frame, int renderMode, const Vector &source,
	const Vector &delta, float width, float amplitude, float, float, int segments, const Vector &colour,
	float hdrColourScale)
{
	Record("DrawBeamCylinder", sprite, frame, renderMode, source, delta, width, width, amplitude, segments, 0,
		colour, hdrColourScale);
}

void DrawBeamRing(int, float *, BeamNoiseFillFn, const EngineModel *sprite, float frame, int renderMode,
	const Vector &source, const Vector &delta, float width, float amplitude, float, float, int segments,
	const Vector &colour, float hdrColourScale)
{
	Record("DrawBeamRing", sprite, frame, renderMode, source, delta, width, width, amplitude, segments, 0, colour,
		hdrColourScale);
}

void DrawBeamFollowTrail(const EngineModel *sprite, BeamTrailPoint *, int frame, int renderMode,
	const Vector &start, const Vector &, const Vector &, float, const Vector &, int flags, float width, float life,
	float, const Vector &colour, float hdrColourScale)
{
	Record("DrawBeamFollowTrail", sprite, static_cast<float>(frame), renderMode, start, Vector(0.0f, 0.0f, 0.0f),
		width, width, life, 0, flags, colour, hdrColourScale);
}

void DrawBeamHalo(const EngineModel *sprite, float frame, int renderMode, const Vector &position, float scale,
	const Vector &colour, float hdrColourScale)
{
	Record("DrawBeamHalo", sprite, frame, renderMode, position, Vector(0.0f, 0.0f, 0.0f), scale, scale, 0.0f, 0, 0,
		colour, hdrColourScale);
}
