// The per-hit-box and per-query geometric tests: lines and swept boxes
// against oriented boxes, and rays against triangles, over a fixed set of
// random cases of which a quarter to a half hit. Items per second are tests per
// second; the "hits" counter shows the share that hit.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "game_shared/physics/collisionutils.h"
#include "tier1/mathlib.h"

namespace
{
const int kCases = 4096;

struct OrientedCase
{
	CTraceRay ray;
	Matrix3x4 toWorld;
	Vector mins, maxs;
};

struct TriangleCase
{
	CTraceRay ray;
	Vector a, b, c;
};

CTraceRay MakeRay(const Vector &start, const Vector &delta, float extent)
{
	CTraceRay ray;
	ray.m_Start = start;
	ray.m_Delta = delta;
	ray.m_StartOffset.Init();
	ray.m_Extents.Init(extent, extent, extent);
	ray.m_IsRay = extent == 0.0f ? 1 : 0;
	ray.m_IsSwept = 1;
	ray.m_Pad[0] = ray.m_Pad[1] = 0;
	return ray;
}

// Hit boxes of a figure's size around the origin, shot at from 100 units away
// towards a point near the box.
std::vector<OrientedCase> OrientedCases(float extent)
{
	std::mt19937 rng(4321);
	std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
	std::vector<OrientedCase> cases(kCases);
	for (OrientedCase &c : cases)
	{
		AnglesOriginToMatrix3x4(QAngle(unit(rng) * 180, unit(rng) * 180, unit(rng) * 180),
								Vector(unit(rng), unit(rng), unit(rng)) * 4.0f, c.toWorld);
		c.mins.Init(-3 + unit(rng), -2 + unit(rng), -1);
		c.maxs.Init(3 + unit(rng), 2 + unit(rng), 8 + unit(rng));
		Vector from(unit(rng), unit(rng), unit(rng));
		VectorNormalize(from);
		const Vector start = from * 100.0f;
		const Vector target(unit(rng) * 7, unit(rng) * 7, 3 + unit(rng) * 7);
		c.ray = MakeRay(start, (target - start) * 1.5f, extent);
	}
	return cases;
}

std::vector<TriangleCase> TriangleCases(float extent)
{
	std::mt19937 rng(8765);
	std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
	std::vector<TriangleCase> cases(kCases);
	for (TriangleCase &c : cases)
	{
		c.a.Init(unit(rng) * 20, unit(rng) * 20, unit(rng) * 5);
		c.b = c.a + Vector(10 + unit(rng) * 5, unit(rng) * 5, unit(rng) * 5);
		c.c = c.a + Vector(unit(rng) * 5, 10 + unit(rng) * 5, unit(rng) * 5);
		// Aimed at a point of the triangle's plane around the triangle: inside
		// when both weights are positive and sum to at most 1.
		std::uniform_real_distribution<float> weight(-0.2f, 0.8f);
		const Vector target = c.a + (c.b - c.a) * weight(rng) + (c.c - c.a) * weight(rng);
		const Vector start = target + Vector(unit(rng) * 10, unit(rng) * 10, 50);
		c.ray = MakeRay(start, (target - start) * 1.2f, extent);
	}
	return cases;
}

void OrientedBox(benchmark::State &state, float extent)
{
	const std::vector<OrientedCase> cases = OrientedCases(extent);
	CTraceResult trace;
	int64_t hits = 0, tests = 0;
	size_t i = 0;
	for (auto _ : state)
	{
		const OrientedCase &c = cases[i];
		hits += IntersectRayWithOrientedBox(c.ray, c.toWorld, c.mins, c.maxs, 0.0f, trace) ? 1 : 0;
		benchmark::DoNotOptimize(trace.m_flFraction);
		++tests;
		i = (i + 1) & (kCases - 1);
	}
	state.SetItemsProcessed(tests);
	state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(tests > 0 ? tests : 1);
}

void Triangle(benchmark::State &state, float extent, bool oneSided)
{
	const std::vector<TriangleCase> cases = TriangleCases(extent);
	int64_t hits = 0, tests = 0;
	size_t i = 0;
	for (auto _ : state)
	{
		const TriangleCase &c = cases[i];
		const float fraction = RayTriangleFraction(c.ray, c.a, c.b, c.c, oneSided);
		benchmark::DoNotOptimize(fraction);
		hits += fraction >= 0.0f ? 1 : 0;
		++tests;
		i = (i + 1) & (kCases - 1);
	}
	state.SetItemsProcessed(tests);
	state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(tests > 0 ? tests : 1);
}

void Barycentric(benchmark::State &state)
{
	const std::vector<TriangleCase> cases = TriangleCases(0.0f);
	int64_t tests = 0;
	size_t i = 0;
	for (auto _ : state)
	{
		const TriangleCase &c = cases[i];
		float u, v, t;
		const bool hit = RayTriangleBarycentric(c.ray, c.a, c.b, c.c, u, v, &t);
		benchmark::DoNotOptimize(hit);
		benchmark::DoNotOptimize(u);
		++tests;
		i = (i + 1) & (kCases - 1);
	}
	state.SetItemsProcessed(tests);
}

void BM_IntersectRayWithOrientedBox_Line(benchmark::State &state)
{
	OrientedBox(state, 0.0f);
}
void BM_IntersectRayWithOrientedBox_SweptBox(benchmark::State &state)
{
	OrientedBox(state, 2.0f);
}
void BM_RayTriangleFraction_Line(benchmark::State &state)
{
	Triangle(state, 0.0f, false);
}
void BM_RayTriangleFraction_LineOneSided(benchmark::State &state)
{
	Triangle(state, 0.0f, true);
}
void BM_RayTriangleFraction_SweptBox(benchmark::State &state)
{
	Triangle(state, 2.0f, false);
}
void BM_RayTriangleBarycentric(benchmark::State &state)
{
	Barycentric(state);
}
}  // namespace

BENCHMARK(BM_IntersectRayWithOrientedBox_Line);
BENCHMARK(BM_IntersectRayWithOrientedBox_SweptBox);
BENCHMARK(BM_RayTriangleFraction_Line);
BENCHMARK(BM_RayTriangleFraction_LineOneSided);
BENCHMARK(BM_RayTriangleFraction_SweptBox);
BENCHMARK(BM_RayTriangleBarycentric);
