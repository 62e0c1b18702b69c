/*
 * Turns beam parameters into camera-facing geometry: straight, forking and spline beams go through
 * a strip builder, while discs, cylinders, rings, trails and halos write vertices to the dynamic
 * mesh themselves. The drawing routines share a pattern: reject input that cannot be drawn, bind
 * the sprite's material, then work out steps and emit points. The material must be bound before
 * the mesh is asked for or the strip begun. Displacement comes from a noise table owned by the
 * caller, walked in 16.16 fixed point so that any number of points spreads over it. Limits on
 * counts and finite tests come first because later divisions, casts and indices rely on them.
 */
#include "client/world/beamdraw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "client/core/engineinterfaces.h"
#include "client/effects/beams.h"
#include "client/effects/spritemodeldata.h"
#include "client/view/viewrender.h"
#include "client/world/beamsegdraw.h"
#include "client/world/meshbuilder.h"
#include "engine/iengineclient.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialvar.h"
#include "engine/imodelinfo.h"
#include "game_shared/util/gametime.h"
#include "tier1/appsystems.h"
#include "tier1/clamptoint.h"
#include "tier1/mathlib.h"
#include "tier1/splines.h"

namespace
{
constexpr float kPi = 3.14159265358979323846f;
// Noise entries read at most; the renderer's table has 128.
constexpr int kMaxNoiseEntries = 1024;
// A strip or mesh never holds more vertices than 16-bit indices reach.
constexpr int64_t kMaxMeshVertices = 32768;
// Trail quads drawn at most (four vertices each).
constexpr int kMaxTrailQuads = static_cast<int>(kMaxMeshVertices / 4);

// NaN makes every ordered comparison false and could slip through a range test, so the callers ask
// for finiteness explicitly.
bool Finite(float x)
{
	return std::isfinite(x);
}

bool Finite(const Vector &v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Limits from above only; zero and negative counts pass through for the callers to reject.
int NoiseEntries(int noiseCount)
{
	return std::min(noiseCount, kMaxNoiseEntries);
}

// The entry of a 16.16 walk, never past the table.
float NoiseAt(const float *noise, int noiseCount, int64_t index)
{
	// Needs at least one entry. Index 163840 is 2.5 in 16.16 and reads entry 2.
	const int64_t entry = index >> 16;
	return noise[std::clamp<int64_t>(entry, 0, noiseCount - 1)];
}

// The walk's step for `steps` points spread over the table.
int64_t NoiseStep(int noiseCount, float step)
{
	// With 128 entries and 5 points the step is 0.25, giving 31.75 entries or 2080768; four such
	// steps reach exactly entry 127. Double and 64-bit arithmetic keep the product from
	// overflowing.
	return static_cast<int64_t>(static_cast<double>(noiseCount - 1) * step * 65536.0);
}

// A texture coordinate start from the running phase; a phase beyond float
// range starts at 0.
float TextureStart(float frequency, float speed)
{
	// Keeps the fraction alone, so a long-running phase does not eat up the float's precision
	// along the beam: 12.75 starts at 0.75. fmod keeps the sign, so -12.75 starts at -0.75.
	const float start = std::fmod(frequency * speed, 1.0f);
	return Finite(start) ? start : 0.0f;
}

void SetHDRColourScale(IMaterial *material, float scale)
{
	if (!material)
		return;
	// The variable is optional, and a material without it is left as it is.
	bool found = false;
	if (IMaterialVar *var = material->FindVar("$hdrcolorscale", &found, false); var && found)
		var->SetFloatValue(scale);
}

// Binds the beam's sprite and sets its HDR colour scale; null when it has no
// material.
CSpriteModelData *BindBeam(const EngineModel *sprite, float frame, int renderMode, float hdrColourScale)
{
	// Converting a float outside int's range is undefined in C++, hence the clamp on the frame.
	CSpriteModelData *data = BindBeamMaterial(sprite, ClampToInt(frame), renderMode);
	if (data)
		SetHDRColourScale(data->GetMaterial(), hdrColourScale);
	return data;
}

// Brightness at fraction f along a beam with fade fraction q.
float ShadeBrightness(int flags, float f, float q)
{
	// With q = 1 and both flags, f = 0.25 gives 0.5, the middle gives 1 and f = 0.75 gives 0.5
	// again. With q = 0.5 and shading in alone, full brightness is reached at f = 0.5 and the
	// clamp holds it there.
	const bool in = (flags & FBEAM_SHADEIN) != 0;
	const bool out = (flags & FBEAM_SHADEOUT) != 0;
	float brightness = 1.0f;
	if (in && out)
		brightness = f < 0.5f ? 2.0f * f / q : 2.0f * (1.0f - f / q);
	else if (in)
		brightness = f / q;
	else if (out)
		brightness = 1.0f - f / q;
	return std::clamp(brightness, 0.0f, 1.0f);
}

float FadeFraction(float fadeLength, float length)
{
	// A fade of 25 on a beam of 100 gives 0.25. The result stays between one millionth and 1, so
	// ShadeBrightness can divide by it; NaN fails the comparison and gets the lower limit too.
	const float q = fadeLength / length;
	return q > 1.0e-6f ? std::min(q, 1.0f) : 1.0e-6f;
}

// The parameters a straight or tesla beam must have to draw anything.
bool StraightBeamDrawable(const float *noise, int noiseCount, int segments, const Vector &source,
	const Vector &delta, float startWidth, float endWidth, float amplitude)
{
	// The callers divide by segments - 1 and walk noiseCount - 1 entries, so both counts must be
	// at least 2.
	if (segments < 2 || !noise || noiseCount < 2)
		return false;
	if (!Finite(source) || !Finite(delta) || !Finite(startWidth) || !Finite(endWidth) || !Finite(amplitude))
		return false;
	const float length = delta.Length();
	// Length is tested again because finite components can still overflow when squared. A positive
	// width matters to DrawBeamSegments, which divides by a value made from it.
	return Finite(length) && length > 0.0f && std::max(startWidth, endWidth) > 0.0f;
}

// Rotates the screen direction by a quarter turn and expresses it in the view's axes: a line
// running right on the screen gives view up, a line running up gives minus view right.
Vector ScreenWidthAxis(const Vector &from, const Vector &to)
{
	Vector dir(to.x - from.x, to.y - from.y, 0.0f);
	VectorNormalize(dir);
	return ActiveViewUp() * dir.x - ActiveViewRight() * dir.y;
}

// The mesh belongs to the material bound at the time, so call this after binding. Null means there
// is no material system or no mesh.
IMesh *BoundMesh()
{
	return g_pActiveMaterialSystem ? g_pActiveMaterialSystem->GetDynamicMesh(true, nullptr, nullptr, nullptr)
								   : nullptr;
}

// Draws one bolt and then, if its midpoint is wide enough, calls itself for a fork from there. The
// depth argument bounds the recursion.
void DrawTeslaLevel(int noiseCount, float *noise, const EngineModel *sprite, float frame, int renderMode,
	const Vector &source, const Vector &delta, float startWidth, float endWidth, float amplitude, float frequency,
	float speed, int segments, int flags, const Vector &colour, float fadeLength, float hdrColourScale, int depth)
{
	noiseCount = NoiseEntries(noiseCount);
	if (!StraightBeamDrawable(noise, noiseCount, segments, source, delta, startWidth, endWidth, amplitude))
		return;
	if (!BindBeam(sprite, frame, renderMode, hdrColourScale))
		return;
	// No more points than noise entries, so neighbouring points do not share an entry.
	segments = std::min(segments, noiseCount);
	const float length = delta.Length();
	const float step = 1.0f / static_cast<float>(segments - 1);
	// The texture repeats once per 100 units: a beam of 300 units runs through three repeats.
	const float textureStep = step * length * 0.01f;
	float texture = TextureStart(frequency, speed);
	const float q = FadeFraction(fadeLength, length);
	Vector perpendicular;
	ComputeBeamPerpendicular(delta, perpendicular);

	bool branch = false;
	Vector branchStart, branchEnd;
	float branchWidth = 0.0f;
	CBeamSegDraw strip;
	strip.Begin(segments, nullptr);
	for (int i = 0; i < segments; ++i)
	{
		const float f = static_cast<float>(i) * step;
		BeamSegment segment;
		segment.m_vColor = colour * ShadeBrightness(flags, f, q);
		ComputeTeslaSegmentPoint(segment.m_vPos, i, noiseCount, noise, source, delta, perpendicular, segments,
			frequency, amplitude, f, flags);
		const float width = startWidth == endWidth ? startWidth : startWidth + (endWidth - startWidth) * f;
		// The width parameters are half of what the strip takes: 6 becomes 12.
		segment.m_flWidth = width * 2.0f;
		segment.m_flTexCoord = texture;
		segment.m_flAlpha = 1.0f;
		strip.AddSegment(segment);
		texture += textureStep;
		// The midpoint of an even count may fork.
		if (2 * i == segments)
		{
			// A quarter of the doubled width is half the parameter. A midpoint width of 6 gives 3
			// and forks; a width of 2 gives exactly 1 and does not.
			const float b = segment.m_flWidth * 0.25f;
			if (b > 1.0f)
			{
				branch = true;
				branchWidth = b;
				branchStart = segment.m_vPos;
				// The fork heads for a spot 32 units up and 32 right of the beam's own end, along
				// the primary view's axes.
				branchEnd = source + delta + PrimaryViewUp() * 32.0f + PrimaryViewRight() * 32.0f;
			}
		}
	}
	// This strip is finished before the fork is drawn, because the recursive call binds the
	// material and begins a strip of its own.
	strip.Finish();
	// Each level starts at half the midpoint's width and keeps the end width:
	// with a wide end the widths never fall low enough to stop by themselves.
	if (branch && depth < kMaxTeslaBranchDepth)
		DrawTeslaLevel(noiseCount, noise, sprite, frame, renderMode, branchStart, branchEnd - branchStart,
			branchWidth, endWidth, amplitude, frequency, speed, segments, flags, colour, fadeLength, hdrColourScale,
			depth + 1);
}
} // namespace

// The cross product of view direction and beam is at right angles to both, so noise along it
// shifts the beam sideways as seen on the screen. A beam running straight along the view direction
// has no such sideways direction.
void ComputeBeamPerpendicular(const Vector &delta, Vector &out)
{
	Vector direction = delta;
	VectorNormalize(direction);
	VectorCrossProduct(ActiveViewForward(), direction, out);
	VectorNormalize(out);
}

// Works from the point's index alone and keeps no running state, so points can be asked for in any
// order. The amplitude is used as given, without the scaling by length that DrawBeamSegments
// applies.
void ComputeTeslaSegmentPoint(Vector &out, int index, int noiseCount, const float *noise, const Vector &source,
	const Vector &delta, const Vector &perpendicular, int segments, float frequency, float amplitude,
	float fraction, int flags)
{
	out = source + delta * fraction;
	// Leaves the undisplaced point on the line, and also protects the division by segments - 1
	// below.
	if (amplitude == 0.0f || !noise || noiseCount < 1 || segments < 2)
		return;
	// With sine noise this stays 0: the points share the first entry as their radius, and the
	// angle alone varies.
	int64_t entry = 0;
	if (!(flags & FBEAM_SINENOISE))
	{
		// With 128 entries and 5 points the step is 31.75 entries, so point 2 lands on 63.5 and
		// reads entry 63.
		const int64_t step = static_cast<int64_t>(
			static_cast<double>(noiseCount - 1) / static_cast<double>(segments - 1) * 65536.0);
		entry = (static_cast<int64_t>(index) * step) >> 16;
	}
	const float d = amplitude * noise[std::clamp<int64_t>(entry, 0, noiseCount - 1)];
	if (flags & FBEAM_SINENOISE)
	{
		// Ten segments make half a turn from start to end; the frequency sets the angle at the
		// start.
		const float angle = static_cast<float>(segments) * 0.1f * fraction * kPi + frequency;
		out += PrimaryViewUp() * (std::sin(angle) * d) + PrimaryViewRight() * (std::cos(angle) * d);
	}
	else
	{
		out += perpendicular * d;
	}
}

// Draws a straight beam with optional noise. The order of the setup matters: the point count is
// settled first, then the step, then the noise walk that depends on both.
void DrawBeamSegments(int noiseCount, float *noise, const EngineModel *sprite, float frame, int renderMode,
	const Vector &source, const Vector &delta, float startWidth, float endWidth, float amplitude, float frequency,
	float speed, int segments, int flags, const Vector &colour, float fadeLength, float hdrColourScale)
{
	noiseCount = NoiseEntries(noiseCount);
	if (!StraightBeamDrawable(noise, noiseCount, segments, source, delta, startWidth, endWidth, amplitude))
		return;
	if (!BindBeam(sprite, frame, renderMode, hdrColourScale))
		return;
	const float length = delta.Length();
	// Pieces no shorter than about the beam's half-width. The quotient is
	// held below the noise table's size before it becomes a count.
	const float halfWidth = std::max(startWidth, endWidth) * 0.5f * 1.414f;
	// Points closer together than the beam is wide would make the strip fold over itself. With
	// length 100, 51 segments and width 10, the spacing of 2 is under 7.07, so 14.14 pieces give
	// 15 points.
	if (length / static_cast<float>(segments - 1) < halfWidth)
	{
		const double pieces = std::min(static_cast<double>(length) / halfWidth, static_cast<double>(noiseCount));
		segments = std::max(static_cast<int>(pieces) + 1, 2);
	}
	// Applies to counts that were not reduced above as well.
	segments = std::min(segments, noiseCount);

	float step = 1.0f / static_cast<float>(segments - 1);
	// Without tiling the texture is stretched once over the beam; otherwise it repeats per 100
	// units.
	const float textureStep = (flags & FBEAM_NOTILE) ? step : step * length * 0.01f;
	float texture = TextureStart(frequency, speed);
	float sineRate = 0.0f;
	if (flags & FBEAM_SINENOISE)
	{
		// A helix needs enough points to look round. The step has to change with the count, or the
		// points would run past the beam's end.
		if (segments < 16)
		{
			segments = 16;
			step = 1.0f / 15.0f;
		}
		// Sine noise gets a fixed factor of 100, while plain noise grows with the beam: amplitude
		// 2 on 300 units becomes 6.
		amplitude *= 100.0f;
		sineRate = static_cast<float>(segments) * 0.1f;
	}
	else
	{
		amplitude *= length * 0.01f;
	}
	// Computed here because the sine case may just have changed the step.
	const int64_t indexStep = NoiseStep(noiseCount, step);
	int64_t index = 0;
	const float q = FadeFraction(fadeLength, length);
	Vector perpendicular;
	ComputeBeamPerpendicular(delta, perpendicular);

	// A beam of up to a noise table's worth of points gets its strip frames
	// in one batch (the same floats as point by point, in far less time).
	constexpr int kBatchPoints = NOISE_DIVISIONS + 1;
	BeamSegment points[kBatchPoints];
	BeamSegFrame frames[kBatchPoints];
	// Longer beams fall back to adding points one by one and reuse points[0] as scratch space.
	const bool batch = segments <= kBatchPoints;
	CBeamSegDraw strip;
	strip.Begin(segments, nullptr);
	for (int i = 0; i < segments; ++i)
	{
		const float f = static_cast<float>(i) * step;
		BeamSegment &segment = batch ? points[i] : points[0];
		segment.m_vColor = colour * ShadeBrightness(flags, f, q);
		segment.m_vPos = source + delta * f;
		if (amplitude != 0.0f)
		{
			const float d = amplitude * NoiseAt(noise, noiseCount, index);
			if (flags & FBEAM_SINENOISE)
			{
				const float angle = f * sineRate * kPi + frequency;
				segment.m_vPos += ActiveViewUp() * (std::sin(angle) * d) + ActiveViewRight() * (std::cos(angle) * d);
			}
			else
			{
				segment.m_vPos += perpendicular * d;
			}
		}
		const float width = startWidth == endWidth ? startWidth : startWidth + (endWidth - startWidth) * f;
		segment.m_flWidth = width * 2.0f;
		segment.m_flTexCoord = texture;
		segment.m_flAlpha = 1.0f;
		if (!batch)
			strip.AddSegment(segment);
		texture += textureStep;
		index += indexStep;
	}
	if (batch)
	{
		// Needs the finished points, since a frame depends on a point's neighbours; the frames are
		// handed to the strip before the first point is added.
		CBeamSegDraw::ComputeFrames(points, segments, frames);
		strip.UseFrames(frames);
		for (int i = 0; i < segments; ++i)
			strip.AddSegment(points[i]);
	}
	strip.Finish();
}

// Starts the recursion at depth 0.
void DrawTeslaBeamSegments(int noiseCount, float *noise, const EngineModel *sprite, float frame, int renderMode,
	const Vector &source, const Vector &delta, float startWidth, float endWidth, float amplitude, float frequency,
	float speed, int segments, int flags, const Vector &colour, float fadeLength, float hdrColourScale)
{
	DrawTeslaLevel(noiseCount, noise, sprite, frame, renderMode, source, delta, startWidth, endWidth, amplitude,
		frequency, speed, segments, flags, colour, fadeLength, hdrColourScale, 0);
}

// Draws one strip through the control points, span by span, and then an optional halo at the last
// point. The noise, texture and amplitude restart with each span.
void DrawSplineBeamSegments(int noiseCount, float *noise, const EngineModel *sprite, const EngineModel *haloSprite,
	float haloScale, float frame, int renderMode, int pointCount, const Vector *points, float startWidth,
	float endWidth, float amplitude, float frequency, float speed, int segments, int flags,
	const Vector &colour, float /*fadeLength*/, float hdrColourScale)
{
	noiseCount = NoiseEntries(noiseCount);
	if (segments < 2 || !noise || noiseCount < 2 || !points || pointCount < 2)
		return;
	if (!Finite(startWidth) || !Finite(endWidth) || !Finite(amplitude))
		return;
	// One bad control point rejects the whole beam, because a curve span blends several of them.
	for (int i = 0; i < pointCount; ++i)
		if (!Finite(points[i]))
			return;
	CSpriteModelData *spriteData = BindBeam(sprite, frame, renderMode, hdrColourScale);
	if (!spriteData)
		return;
	segments = std::min(segments, noiseCount);
	const bool sine = (flags & FBEAM_SINENOISE) != 0;
	// May raise the count above the noise table's size again; NoiseAt clamps its reads, so this
	// does no harm.
	if (sine)
		segments = std::max(segments, 16);
	// Each span adds segments - 1 points: 4 control points and 16 segments make 45. A point
	// becomes two vertices, hence the doubling against the limit, and the 64-bit product cannot
	// overflow before it is tested.
	const int64_t total = static_cast<int64_t>(segments - 1) * (pointCount - 1);
	if (total < 2 || total * 2 > kMaxMeshVertices)
		return;

	CBeamSegDraw strip;
	strip.Begin(static_cast<int>(total), spriteData->GetMaterial());

	// Stays null when there is no halo sprite or no sprite data, and the halo step at the end is
	// then skipped.
	IMaterial *haloMaterial = nullptr;
	if (haloSprite && modelinfoclient)
	{
		if (auto *halo = static_cast<CSpriteModelData *>(modelinfoclient->GetModelExtraData(haloSprite)))
		{
			halo->ApplyRenderMode(3);
			haloMaterial = halo->GetMaterial();
		}
	}

	// The width moves one step per span: from 4 to 8 over 4 points the step is 1, and the three
	// spans run 4 to 5, 5 to 6 and 6 to 7.
	const float widthStep = startWidth != endWidth ? (endWidth - startWidth) / static_cast<float>(pointCount) : 0.0f;
	const float step = 1.0f / static_cast<float>(segments - 1);
	const float textureStart = TextureStart(frequency, speed);
	// Shading in holds the whole beam dark; there is no ramp along a spline.
	const Vector shaded = colour * ((flags & FBEAM_SHADEIN) ? 0.0f : 1.0f);
	const int64_t indexStep = NoiseStep(noiseCount, step);

	for (int s = 0; s + 1 < pointCount; ++s)
	{
		// The first span has no point before it, so its start serves as its own predecessor.
		const Vector &a = points[s > 0 ? s - 1 : 0];
		const Vector &b = points[s];
		const Vector &c = points[s + 1];
		const Vector &d = s + 2 < pointCount - 1 ? points[s + 2] : c;
		// Measured in hundreds of units and at least 0.5, so very short spans still scroll some
		// texture and keep some noise.
		const float spanLength = std::max((c - b).Length() * 0.01f, 0.5f);
		const float textureStep = step * spanLength;
		float texture = textureStart;
		const float spanAmplitude = sine ? amplitude * 100.0f : amplitude * spanLength;
		const float sineRate = static_cast<float>(segments) * 0.1f;
		// The inner loop starts at point 1, so the plain walk starts one step in to match.
		int64_t index = sine ? 0 : indexStep;
		const float w0 = startWidth + static_cast<float>(s) * widthStep;
		const float w1 = startWidth + static_cast<float>(s + 1) * widthStep;
		// Starts at 1 because t = 0 is the previous span's last point; adding it again would give
		// the strip a piece of zero length.
		for (int j = 1; j < segments; ++j)
		{
			const float t = static_cast<float>(j) * step;
			BeamSegment segment;
			// The curve passes through b at t = 0 and c at t = 1, so neighbouring spans meet at
			// the control point.
			CatmullRomSpline(a, b, c, d, t, segment.m_vPos);
			if (spanAmplitude != 0.0f)
			{
				const float v = NoiseAt(noise, noiseCount, index);
				const float displacement = spanAmplitude * v;
				if (sine)
				{
					const float angle = t * sineRate * kPi + frequency;
					segment.m_vPos += ActiveViewUp() * (std::sin(angle) * displacement)
						+ ActiveViewRight() * (std::cos(angle) * displacement);
				}
				else
				{
					// Plain noise moves the point along both view axes; the sideways part is also
					// swung through one and a half waves per span.
					segment.m_vPos += ActiveViewUp() * displacement
						+ ActiveViewRight() * (spanAmplitude * v * std::cos(t * 3.0f * kPi + frequency));
				}
			}
			const float width = startWidth == endWidth ? w0 : w0 + (w1 - w0) * t;
			segment.m_flWidth = width * 2.0f;
			segment.m_flTexCoord = texture;
			segment.m_vColor = shaded;
			segment.m_flAlpha = 1.0f;
			strip.AddSegment(segment);
			texture += textureStep;
			index += indexStep;
		}
	}
	// The strip has to be finished before another material is bound for the halo.
	strip.Finish();

	if (haloMaterial && Finite(haloScale))
	{
		// DrawBeamHaloQuad does not bind anything itself, so the halo's material is bound here.
		if (g_pActiveMaterialSystem)
			g_pActiveMaterialSystem->Bind(haloMaterial, nullptr);
		DrawBeamHaloQuad(haloMaterial, points[pointCount - 1], haloScale, shaded, hdrColourScale);
	}
}

// Builds a flat, horizontal disc as a strip that alternates between the centre and the rim. The
// noise count just limits the number of segments; the table itself is not read.
void DrawBeamDisc(int noiseCount, float *, const EngineModel *sprite, float frame, int renderMode,
	const Vector &source, const Vector &delta, float /*width*/, float /*amplitude*/, float frequency, float speed,
	int segments, const Vector &colour, float hdrColourScale)
{
	segments = std::min(segments, NoiseEntries(noiseCount));
	if (segments < 2 || !Finite(source) || !Finite(delta) || !Finite(frequency))
		return;
	if (!BindBeam(sprite, frame, renderMode, hdrColourScale))
		return;
	IMesh *mesh = BoundMesh();
	if (!mesh)
		return;
	const float step = 1.0f / static_cast<float>(segments - 1);
	const float textureStep = step * std::max(delta.Length() * 0.01f, 0.5f);
	// The disc grows with the frequency: delta.z of 200 at frequency 0.5 gives a radius of 100.
	const float radius = frequency * delta.z;
	float texture = TextureStart(frequency, speed);
	MeshBuilder builder;
	// A strip of 2 * segments vertices holds two triangles fewer than that, which is the count
	// given.
	builder.BeginMesh(mesh, MATERIAL_TRIANGLE_STRIP, 2 * segments - 2);
	for (int i = 0; i < segments; ++i)
	{
		// The last point is a full turn from the first and falls on it, which closes the disc.
		const float angle = static_cast<float>(i) * step * 2.0f * kPi;
		builder.SetPosition(source);
		builder.SetColor3f(colour.x, colour.y, colour.z);
		builder.SetTexCoord2f(0, 1.0f, texture);
		builder.NextVertex();
		builder.SetPosition(source + Vector(std::sin(angle) * radius, std::cos(angle) * radius, 0.0f));
		builder.SetColor3f(colour.x, colour.y, colour.z);
		builder.SetTexCoord2f(0, 0.0f, texture);
		builder.NextVertex();
		texture += textureStep;
	}
	builder.FinishMesh(true);
}

// Builds an open band around the source, alternating between its upper and lower edge. As in the
// disc, the frequency scales the radius and the noise table is not read.
void DrawBeamCylinder(int noiseCount, float *, const EngineModel *sprite, float frame, int renderMode,
	const Vector &source, const Vector &delta, float width, float /*amplitude*/, float frequency, float speed,
	int segments, const Vector &colour, float hdrColourScale)
{
	segments = std::min(segments, NoiseEntries(noiseCount));
	if (segments < 2 || !Finite(source) || !Finite(delta) || !Finite(frequency) || !Finite(width))
		return;
	if (!BindBeam(sprite, frame, renderMode, hdrColourScale))
		return;
	IMesh *mesh = BoundMesh();
	if (!mesh)
		return;
	const float step = 1.0f / static_cast<float>(segments - 1);
	const float textureStep = step * std::max(delta.Length() * 0.01f, 0.5f);
	// With delta.z 100, width 10 and frequency 0.5, the upper edge has radius 50 and the lower
	// edge 55, and they stand 20 units apart.
	const float r = delta.z;
	float texture = TextureStart(frequency, speed);
	MeshBuilder builder;
	builder.BeginMesh(mesh, MATERIAL_TRIANGLE_STRIP, 2 * segments - 2);
	for (int i = 0; i < segments; ++i)
	{
		const float angle = static_cast<float>(i) * step * 2.0f * kPi;
		const float s = std::sin(angle), c = std::cos(angle);
		// The top edge fades to black; the band widens going down.
		builder.SetPosition(source + Vector(s * r * frequency, c * r * frequency, width));
		builder.SetColor3f(0.0f, 0.0f, 0.0f);
		builder.SetTexCoord2f(0, 1.0f, texture);
		builder.NextVertex();
		builder.SetPosition(source + Vector(s * (r + width) * frequency, c * (r + width) * frequency, -width));
		builder.SetColor3f(colour.x, colour.y, colour.z);
		builder.SetTexCoord2f(0, 0.0f, texture);
		builder.NextVertex();
		texture += textureStep;
	}
	builder.FinishMesh(true);
}

// Draws a noisy circle that has delta as its diameter. It may rewrite the caller's noise table on
// the way, so the table's contents can differ afterwards.
void DrawBeamRing(int noiseCount, float *noise, BeamNoiseFillFn fill, const EngineModel *sprite, float frame,
	int renderMode, const Vector &source, const Vector &delta, float width, float amplitude, float frequency,
	float speed, int segments, const Vector &colour, float hdrColourScale)
{
	noiseCount = NoiseEntries(noiseCount);
	if (segments < 2 || !noise || noiseCount < 1)
		return;
	if (!Finite(source) || !Finite(delta) || !Finite(width) || !Finite(amplitude) || !Finite(frequency))
		return;
	if (!BindBeam(sprite, frame, renderMode, hdrColourScale))
		return;
	// About pi points per segment: 20 segments give 62. The cap of eight times the table matches
	// the eight passes made over it.
	const int64_t points = std::min<int64_t>(static_cast<int64_t>(static_cast<double>(segments) * kPi),
		8 * static_cast<int64_t>(noiseCount));
	if (points < 2)
		return;
	const int n = static_cast<int>(points);
	const float step = 1.0f / static_cast<float>(n - 1);
	// The circle's circumference in hundreds of units, and at least 0.5.
	const float length = std::max(delta.Length() * 0.031415926535897934f, 0.5f);
	const float textureStep = step * length * 0.125f;
	const float a = amplitude * length * 0.125f;
	// Eight times the usual step, so the walk crosses the table eight times in one turn.
	const int64_t indexStep = NoiseStep(noiseCount, step) * 8;

	const Vector halfDelta = delta * 0.5f;
	const Vector centre = source + halfDelta;
	const float radius = halfDelta.Length();
	// Culling comes before the mesh is requested, so a ring out of view costs no vertices. Without
	// an engine interface the test is skipped and the ring is drawn.
	const Vector extent(radius, radius, a);
	if (engine && (!engine->IsBoxInViewCluster(centre - extent, centre + extent)
					  || engine->CullBox(centre - extent, centre + extent)))
		return;
	IMesh *mesh = BoundMesh();
	if (!mesh)
		return;
	// A horizontal direction at right angles to delta, scaled to the radius; together with half of
	// delta it spans the ring's plane.
	Vector xAxis(halfDelta.y, -halfDelta.x, 0.0f);
	VectorNormalize(xAxis);
	xAxis = xAxis * radius;
	const Vector &yAxis = halfDelta;

	// Counts down the points of one pass over the table. With fewer than 8 points it starts at 0,
	// drops below it and so triggers no refill.
	int refill = n / 8;
	int64_t index = 0;
	float texture = TextureStart(frequency, speed);
	Vector previousScreen;
	MeshBuilder builder;
	builder.BeginMesh(mesh, MATERIAL_TRIANGLE_STRIP, 2 * n);
	// Runs one past n because point 0 emits nothing and just supplies the first screen position.
	// Point n lies one step beyond the full turn, on top of point 1, and closes the ring.
	for (int i = 0; i <= n; ++i)
	{
		const float f = static_cast<float>(i) * step;
		const float angle = f * 2.0f * kPi;
		Vector p = centre + xAxis * std::cos(angle) + yAxis * std::sin(angle);
		if (a != 0.0f)
		{
			// Wraps around where the other beams clamp, since the walk passes the table's end
			// repeatedly.
			const float v = noise[(index >> 16) % noiseCount];
			p += ActiveViewUp() * (v * a);
			// The factor is 24 pi, so the sideways part swings through twelve waves in one turn.
			p += ActiveViewRight() * (std::cos(frequency + f * 75.39822368615503f) * a * v);
		}
		Vector screen;
		WorldToScreenNormalized(p, screen);
		if (i > 0)
		{
			// Widened on the screen: the same apparent width at any tilt.
			const Vector w = ScreenWidthAxis(previousScreen, screen) * width;
			texture += textureStep;
			builder.SetPosition(p - w);
			builder.SetColor3f(colour.x, colour.y, colour.z);
			builder.SetTexCoord2f(0, 1.0f, texture);
			builder.NextVertex();
			builder.SetPosition(p + w);
			builder.SetColor3f(colour.x, colour.y, colour.z);
			builder.SetTexCoord2f(0, 0.0f, texture);
			builder.NextVertex();
		}
		index += indexStep;
		previousScreen = screen;
		// With 62 points the table is refilled after every 7, about once per pass, so the ring
		// does not repeat the same shape eight times.
		if (--refill == 0 && a != 0.0f)
		{
			refill = n / 8;
			if (fill)
				fill(noise, noiseCount, 1.0f);
		}
	}
	builder.FinishMesh(true);
}

namespace
{
// A trail edge's colour: the colour times the node's remaining share of the
// trail's life, each channel truncated to 0..255.
void SetTrailColour(MeshBuilder &builder, const Vector &colour, float fraction)
{
	// Half colour at half life gives 63.75 and is stored as 63. Testing v > 0 first sends NaN and
	// negative values to 0, because casting those to an unsigned byte is undefined.
	auto channel = [fraction](float c) -> uint8 {
		const double v = static_cast<double>(c) * fraction * 255.0;
		return v > 0.0 ? static_cast<uint8>(std::min(v, 255.0)) : 0;
	};
	builder.SetColor4ub(channel(colour.x), channel(colour.y), channel(colour.z), 255);
}
} // namespace

// Draws one quad per node from the start point down the linked list. Both screen positions are
// read and updated: the caller passes in the projections for the first edge and gets back those of
// the last node drawn.
void DrawBeamFollowTrail(const EngineModel *sprite, BeamTrailPoint *firstPoint, int frame, int renderMode,
	const Vector &start, Vector &nextScreen, Vector &startScreen, float dieTime, const Vector & /*source*/,
	int /*flags*/, float width, float life, float /*frequency*/, const Vector &colour, float hdrColourScale)
{
	if (!Finite(width) || !Finite(start))
		return;
	if (!BindBeam(sprite, static_cast<float>(frame), renderMode, hdrColourScale))
		return;
	IMesh *mesh = BoundMesh();
	if (!mesh)
		return;
	const float now = Now();
	Vector w = ScreenWidthAxis(startScreen, nextScreen) * width;
	Vector edgeA = start + w, edgeB = start - w;
	// The first edge fades by the beam's own end time, the later ones by their node's.
	float fraction = (dieTime - now) / life;

	// The mesh needs its quad count up front, so the list is walked twice; the cap also limits how
	// much of a long list is drawn.
	int quads = 0;
	for (const BeamTrailPoint *node = firstPoint; node && quads < kMaxTrailQuads; node = node->next)
		++quads;
	MeshBuilder builder;
	builder.BeginMesh(mesh, MATERIAL_QUADS, quads);
	int drawn = 0;
	for (const BeamTrailPoint *node = firstPoint; node && drawn < quads; node = node->next, ++drawn)
	{
		// The four corners go around the quad: A and B of the near edge, then B and A of the far
		// edge. Swapping the last two would cross its sides.
		builder.SetPosition(edgeA);
		SetTrailColour(builder, colour, fraction);
		builder.SetTexCoord2f(0, 0.0f, 0.0f);
		builder.NextVertex();
		builder.SetPosition(edgeB);
		SetTrailColour(builder, colour, fraction);
		builder.SetTexCoord2f(0, 1.0f, 0.0f);
		builder.NextVertex();

		// The node is projected first, because the width axis depends on the screen line from the
		// previous position to this one.
		WorldToScreenNormalized(node->org, nextScreen);
		w = ScreenWidthAxis(startScreen, nextScreen) * width;
		const Vector nodeA = node->org + w, nodeB = node->org - w;
		// The oldest node ends black.
		const bool last = !node->next || drawn + 1 == quads;
		// A node with 2 seconds left out of a life of 4 gets half the colour.
		const float nodeFraction = last ? 0.0f : (node->die - now) / life;
		builder.SetPosition(nodeB);
		SetTrailColour(builder, colour, nodeFraction);
		builder.SetTexCoord2f(0, 1.0f, 1.0f);
		builder.NextVertex();
		builder.SetPosition(nodeA);
		SetTrailColour(builder, colour, nodeFraction);
		builder.SetTexCoord2f(0, 0.0f, 1.0f);
		builder.NextVertex();

		// The far edge becomes the next quad's near edge, with the same colour, so the trail shows
		// no gaps or jumps.
		startScreen = nextScreen;
		edgeA = nodeA;
		edgeB = nodeB;
		fraction = nodeFraction;
	}
	builder.FinishMesh(true);
}

// Draws a square facing the view. The caller must already have bound the material; here it is just
// used to set the HDR scale.
void DrawBeamHaloQuad(IMaterial *material, const Vector &position, float scale, const Vector &colour,
	float hdrColourScale)
{
	if (!Finite(position) || !Finite(scale))
		return;
	SetHDRColourScale(material, hdrColourScale);
	IMesh *mesh = BoundMesh();
	if (!mesh)
		return;
	// Scale is half the side: 16 gives a square of 32 units centred on the position.
	const Vector up = ActiveViewUp() * scale;
	const Vector right = ActiveViewRight() * scale;
	const struct
	{
		Vector corner;
		float s, t;
	} corners[4] = {
		{position - up - right, 0.0f, 1.0f},
		{position + up - right, 0.0f, 0.0f},
		{position + up + right, 1.0f, 0.0f},
		{position - up + right, 1.0f, 1.0f},
	};
	MeshBuilder builder;
	builder.BeginMesh(mesh, MATERIAL_QUADS, 1);
	for (const auto &c : corners)
	{
		builder.SetPosition(c.corner);
		builder.SetColor3f(colour.x, colour.y, colour.z);
		builder.SetTexCoord2f(0, c.s, c.t);
		builder.NextVertex();
	}
	builder.FinishMesh(true);
}

// Binds the sprite itself before drawing the quad, for callers with no material bound yet; a
// sprite without sprite data draws nothing.
void DrawBeamHalo(const EngineModel *sprite, float frame, int renderMode, const Vector &position, float scale,
	const Vector &colour, float hdrColourScale)
{
	CSpriteModelData *data = BindBeam(sprite, frame, renderMode, hdrColourScale);
	if (data)
		DrawBeamHaloQuad(data->GetMaterial(), position, scale, colour, hdrColourScale);
}
