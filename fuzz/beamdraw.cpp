// The beam drawing routines on fuzzed arguments. The input is read as: a
// routine selector byte, a flags word, a segment count, a point count, the
// source, the delta and six floats (widths, amplitude, frequency, speed, fade
// length), 129 noise values, 10 control points and a noise count (a
// selector with bit 0x80 uses the renderer's 128); missing bytes read 0.
// The noise table holds the count's entries and one more, as the
// renderer's does (128 and 129); past the 129 read, the values repeat. Each
// input draws through its routine into a counting mesh; every draw stays
// within what its routine may lock: a straight beam's points (one a noise
// entry, at least the renderer's 128 counted), a tesla beam's levels of
// them, a ring's 8 times them, a spline within the 16-bit index range.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/effects/beams.h"
#include "client/effects/spritemodeldata.h"
#include "client/view/viewrender.h"
#include "client/world/beamdraw.h"
#include "engine/edict.h"
#include "fakemodelinfoclient.h"
#include "particletest.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"

namespace
{
#define Check(condition)                                                                                               \
	do                                                                                                                 \
	{                                                                                                                  \
		if (!(condition))                                                                                              \
		{                                                                                                              \
			fprintf(stderr, "fuzz_beamdraw: %s\n", #condition);                                                       \
			abort();                                                                                                   \
		}                                                                                                              \
	} while (0)

CEngineGlobals s_Globals{};
CFakeModelInfoClient s_Models;
CParticleTestMaterials s_Materials;
CSpriteModelData s_SpriteData;

class Reader
{
public:
	Reader(const uint8_t *data, size_t size) : m_pData(data), m_nSize(size) {}
	uint32_t Word()
	{
		uint32_t value = 0;
		for (int i = 0; i < 4; ++i)
			value |= static_cast<uint32_t>(Byte()) << (8 * i);
		return value;
	}
	uint8_t Byte() { return m_nAt < m_nSize ? m_pData[m_nAt++] : 0; }
	float Float()
	{
		const uint32_t bits = Word();
		float f;
		memcpy(&f, &bits, sizeof(f));
		return f;
	}
	Vector Vec()
	{
		const float x = Float(), y = Float();
		return Vector(x, y, Float());
	}

private:
	const uint8_t *m_pData;
	size_t m_nSize;
	size_t m_nAt = 0;
};

void Refill(float *noise, int count, float scale)
{
	for (int i = 0; i < count; ++i)
		noise[i] = noise[i] * -scale;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static bool s_bSetUp = [] {
		SpewOutputFunc(QuietSpew);
		gpGlobals = &s_Globals;
		modelinfoclient = &s_Models;
		g_pActiveMaterialSystem = &s_Materials;
		s_Materials.m_Mesh.m_bKeepDrawn = false;
		s_Materials.Add("sprites/glow", 64, 32);
		if (s_SpriteData.LoadFromFile("sprites/glow"))
			s_Models.m_pSpriteData = &s_SpriteData;
		SetActiveView(Vector(0, 0, 0), QAngle(0, 0, 0), 0);
		return true;
	}();
	(void)s_bSetUp;
	const EngineModel *sprite = s_Models.GetModel(3);

	Reader in(data, size);
	const uint8_t routine = in.Byte();
	const int flags = static_cast<int>(in.Word());
	const int segments = static_cast<int>(in.Word());
	const int pointCount = static_cast<int>(in.Byte() % 12);
	const Vector source = in.Vec();
	const Vector delta = in.Vec();
	const float startWidth = in.Float(), endWidth = in.Float();
	const float amplitude = in.Float(), frequency = in.Float(), speed = in.Float(), fadeLength = in.Float();
	float read[NOISE_DIVISIONS + 1];
	for (float &value : read)
		value = in.Float();
	Vector points[10];
	for (Vector &point : points)
		point = in.Vec();
	const int noiseCount = (routine & 0x80) ? NOISE_DIVISIONS : static_cast<int>(in.Byte());
	std::vector<float> table(static_cast<size_t>(noiseCount) + 1);
	for (size_t i = 0; i < table.size(); ++i)
		table[i] = read[i % (NOISE_DIVISIONS + 1)];
	float *noise = table.data();

	const long long entries = noiseCount > NOISE_DIVISIONS ? noiseCount : NOISE_DIVISIONS;
	s_Materials.m_Mesh.m_nDrawnVertices = 0;
	s_Materials.m_Mesh.m_nDraws = 0;
	long long bound = 0;
	const Vector colour(1, 0.5f, 0.25f);
	switch (routine % 8)
	{
	case 0:
		DrawBeamSegments(noiseCount, noise, sprite, frequency, 5, source, delta, startWidth, endWidth, amplitude,
			frequency, speed, segments, flags, colour, fadeLength, 1.0f);
		bound = 2 * entries;
		break;
	case 1:
		DrawTeslaBeamSegments(noiseCount, noise, sprite, frequency, 5, source, delta, startWidth, endWidth,
			amplitude, frequency, speed, segments, flags, colour, fadeLength, 1.0f);
		bound = 2 * entries * (kMaxTeslaBranchDepth + 1);
		break;
	case 2:
		DrawSplineBeamSegments(noiseCount, noise, sprite, sprite, startWidth, frequency, 5,
			pointCount > 10 ? 10 : pointCount, points, startWidth, endWidth, amplitude, frequency, speed, segments,
			flags, colour, fadeLength, 1.0f);
		bound = 32768 + 4;
		break;
	case 3:
		DrawBeamDisc(noiseCount, noise, sprite, frequency, 5, source, delta, startWidth, amplitude, frequency,
			speed, segments, colour, 1.0f);
		bound = 2 * entries;
		break;
	case 4:
		DrawBeamCylinder(noiseCount, noise, sprite, frequency, 5, source, delta, startWidth, amplitude, frequency,
			speed, segments, colour, 1.0f);
		bound = 2 * entries;
		break;
	case 5:
		DrawBeamRing(noiseCount, noise, Refill, sprite, frequency, 5, source, delta, startWidth, amplitude,
			frequency, speed, segments, colour, 1.0f);
		bound = 2 * 8 * entries + 2;
		break;
	case 6:
	{
		// A trail through the control points, oldest last.
		BeamTrailPoint trail[10];
		const int count = pointCount > 10 ? 10 : pointCount;
		for (int i = 0; i < count; ++i)
			trail[i] = BeamTrailPoint{i + 1 < count ? &trail[i + 1] : nullptr, amplitude, points[i], Vector(0, 0, 0)};
		Vector next = delta, start = source;
		DrawBeamFollowTrail(sprite, count ? trail : nullptr, segments, 5, source, next, start, fadeLength, source,
			flags, startWidth, endWidth, frequency, colour, 1.0f);
		bound = 4 * 10;
		break;
	}
	default:
		DrawBeamHalo(sprite, frequency, 3, source, startWidth, colour, 1.0f);
		bound = 4;
		break;
	}
	Check(s_Materials.m_Mesh.m_nDrawnVertices <= bound);
	Check(s_Materials.m_Mesh.m_nUnlocked <= static_cast<int>(s_Materials.m_Mesh.m_Locked.size()));
	return 0;
}
