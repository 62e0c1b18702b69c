// Camera-facing streaks written into a quad mesh: DrawViewLineQuad over
// 10,000 view-space segments, a third of them crossing the camera plane
// (clipped to the part in front), beside the unclipped writer the trail
// particles used before, kept here as the yardstick (aim: at most 1.2 times
// its time, no allocation). "per_streak" is seconds per segment;
// "allocations" counts the engine allocator's and operator new's calls in
// the timed loop. Checked before timing: every segment gives its four
// vertices and no clipped streak starts behind the camera.
#include <benchmark/benchmark.h>

#include <vector>

#include "allocationcounter.h"
#include "client/core/viewlinequad.h"
#include "client/world/meshbuilder.h"
#include "countingnew.h"
#include "particletest.h"
#include "vstdlib/random.h"

namespace
{
constexpr int kStreaks = 10000;

struct Streak
{
	Vector start, delta;
};

// Segments in front of the eye (z < 0), every third from 40 units behind the
// camera to 60 in front of it.
const std::vector<Streak> &Streaks()
{
	static const std::vector<Streak> s_Streaks = [] {
		std::vector<Streak> streaks(kStreaks);
		RandomSeed(5);
		for (int i = 0; i < kStreaks; ++i)
		{
			Streak &s = streaks[static_cast<size_t>(i)];
			s.start.Init(RandomFloat(-200, 200), RandomFloat(-200, 200), RandomFloat(-600, -70));
			s.delta.Init(RandomFloat(10, 40), RandomFloat(-40, 40), RandomFloat(-20, 20));
			if (i % 3 == 0)
			{
				s.start.z = 40.0f;
				s.delta.z = -100.0f;
			}
		}
		return streaks;
	}();
	return s_Streaks;
}

// The trail particles' former writer: the quad of the whole segment,
// unclipped, in the same corner order.
void UnclippedQuad(MeshBuilder &builder, const Vector &start, const Vector &delta, float width, const float *colour,
	float startV, float endV)
{
	Vector side;
	VectorCrossProduct(start, delta, side);
	VectorNormalize(side);
	side = side * (width * 0.5f);
	const Vector end = start + delta;
	const Vector corners[4] = {start - side, start + side, end + side, end - side};
	const float u[4] = {0.0f, 1.0f, 1.0f, 0.0f};
	const float v[4] = {startV, startV, endV, endV};
	for (int i = 0; i < 4; ++i)
	{
		builder.SetPosition(corners[i]);
		builder.SetColor4f(colour[0], colour[1], colour[2], colour[3]);
		builder.SetTexCoord2f(0, u[i], v[i]);
		builder.NextVertex();
	}
}

constexpr float kColour[4] = {1.0f, 0.8f, 0.4f, 1.0f};

template <bool Clipped>
int DrawAll(CParticleTestMesh &mesh)
{
	MeshBuilder builder;
	builder.BeginMesh(&mesh, MATERIAL_QUADS, kStreaks);
	for (const Streak &s : Streaks())
	{
		if constexpr (Clipped)
			DrawViewLineQuad(builder, s.start, s.delta, 2.0f, kColour, 0.0f, 1.0f);
		else
			UnclippedQuad(builder, s.start, s.delta, 2.0f, kColour, 0.0f, 1.0f);
	}
	const int written = builder.VertexCount();
	builder.FinishMesh(false);
	return written;
}

template <bool Clipped>
void BM_Streaks(benchmark::State &state)
{
	CParticleTestMesh mesh;
	mesh.m_bKeepDrawn = false;
	if (DrawAll<Clipped>(mesh) != 4 * kStreaks)
	{
		state.SkipWithError("a streak lost its quad");
		return;
	}
	if (Clipped)
	{
		// Corners 1 and 2 lie either side of the clipped start.
		for (int i = 0; i < 4 * kStreaks; i += 4)
		{
			const float startZ = 0.5f * (mesh.m_Locked[static_cast<size_t>(i)].m_Pos[2] +
				mesh.m_Locked[static_cast<size_t>(i) + 1].m_Pos[2]);
			if (startZ > 1e-3f)
			{
				state.SkipWithError("a clipped streak starts behind the camera");
				return;
			}
		}
	}
	long allocations = 0;
	for (auto _ : state)
	{
		CAllocationCounter engineAllocations;
		CCountedAllocations news;
		benchmark::DoNotOptimize(DrawAll<Clipped>(mesh));
		allocations += engineAllocations.Count() + news.Count();
	}
	state.counters["per_streak"] = benchmark::Counter(static_cast<double>(kStreaks),
		benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK_TEMPLATE(BM_Streaks, true)->Name("DrawViewLineQuad");
BENCHMARK_TEMPLATE(BM_Streaks, false)->Name("UnclippedQuad_yardstick");
} // namespace
