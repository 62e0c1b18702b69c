// The dispatch-table primitives on every routine family, over a million
// inputs each. Every benchmark also reports the largest error of its results
// against the C library computed in double precision (a relative error for
// the square roots, the largest component error for the normalisations).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "tier0/cpuinfo.h"
#include "tier1/mathlib.h"
#include "tier1/vector.h"

namespace
{
const int kCount = 1 << 20;

// The values double as benchmark arguments: DenseRange runs from PATH_X87 to PATH_SSE2 inclusive
// and state.range(0) is cast back, so they must stay consecutive with these two at the ends.
enum Path
{
	PATH_X87,
	PATH_SSE,
	PATH_SSE2,
};

void UsePath(Path path)
{
	// Static, so that the address handed over below stays valid after this function returns, until
	// the benchmark passes nullptr.
	static CPUInformation s_Fake;
	s_Fake = CPUInformation{};
	s_Fake.m_Size = sizeof(CPUInformation);
	// The features are cumulative: PATH_SSE2 sets both flags, PATH_SSE only its own and PATH_X87
	// none.
	s_Fake.m_nFeatures = path == PATH_X87 ? 0 : path == PATH_SSE ? CPU_FEATURE_SSE : CPU_FEATURE_SSE | CPU_FEATURE_SSE2;
	SetCPUInformationOverride(&s_Fake);
	// Runs after the override is set, so that the library's setup sees the faked features, not the
	// machine's.
	InitMathLibrary(2.2f, 2.2f, 0.0f, 2, true, true, true, true);
}

// Positive values spread over many orders of magnitude.
const std::vector<float> &Scalars()
{
	static const std::vector<float> s_Values = [] {
		std::mt19937 rng(1234);
		// Drawing the exponent evenly gives each power of two the same share, from 2^-20 (about
		// 1e-6) to 2^20 (about 1e6). No value is zero, which keeps the relative error and the
		// reciprocal root finite.
		std::uniform_real_distribution<float> exponent(-20.0f, 20.0f);
		std::vector<float> values(kCount);
		for (float &v : values)
			v = std::exp2(exponent(rng));
		return values;
	}();
	return s_Values;
}

const std::vector<Vector> &Vectors()
{
	// Built once from a fixed seed, so every path is timed on the same vectors.
	static const std::vector<Vector> s_Values = [] {
		std::mt19937 rng(5678);
		std::uniform_real_distribution<float> component(-1000.0f, 1000.0f);
		std::vector<Vector> values(kCount);
		for (Vector &v : values)
			v.Init(component(rng), component(rng), component(rng));
		return values;
	}();
	return s_Values;
}

template <typename Fn>
void ScalarBenchmark(benchmark::State &state, Fn fn, double (*exact)(double))
{
	UsePath(static_cast<Path>(state.range(0)));
	const std::vector<float> &in = Scalars();
	std::vector<float> out(kCount);
	for (auto _ : state)
	{
		for (int i = 0; i < kCount; ++i)
			out[i] = fn(in[i]);
		// Makes the stored results count as used, so the compiler cannot drop the loop.
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	// The error is measured in a second, untimed pass.
	double worst = 0.0;
	for (float x : in)
	{
		double reference = exact(x);
		worst = std::fmax(worst, std::fabs((fn(x) - reference) / reference));
	}
	state.counters["max_error"] = worst;
	state.SetItemsProcessed(state.iterations() * kCount);
	SetCPUInformationOverride(nullptr);
}

template <typename Fn>
void NormalizeBenchmark(benchmark::State &state, Fn fn)
{
	UsePath(static_cast<Path>(state.range(0)));
	const std::vector<Vector> &in = Vectors();
	std::vector<Vector> out(kCount);
	for (auto _ : state)
	{
		for (int i = 0; i < kCount; ++i)
		{
			// fn works in place, so each pass starts from a fresh copy; otherwise later passes
			// would normalise unit vectors. The copy is part of the measured time.
			out[i] = in[i];
			fn(out[i]);
		}
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	double worst = 0.0;
	for (const Vector &source : in)
	{
		Vector v = source;
		fn(v);
		// Widening one factor makes each product double. For (3, 4, 0) the length is 5 and the
		// expected components are 0.6, 0.8 and 0.
		double length = std::sqrt(double(source.x) * source.x + double(source.y) * source.y +
								  double(source.z) * source.z);
		for (int i = 0; i < 3; ++i)
			worst = std::fmax(worst, std::fabs(v[i] - source[i] / length));
	}
	state.counters["max_error"] = worst;
	state.SetItemsProcessed(state.iterations() * kCount);
	SetCPUInformationOverride(nullptr);
}

double ExactSqrt(double x)
{
	return std::sqrt(x);
}

double ExactRSqrt(double x)
{
	return 1.0 / std::sqrt(x);
}

void BM_MathSqrt(benchmark::State &state)
{
	ScalarBenchmark(state, [](float x) { return MathSqrt(x); }, ExactSqrt);
}

void BM_MathRSqrt(benchmark::State &state)
{
	ScalarBenchmark(state, [](float x) { return MathRSqrt(x); }, ExactRSqrt);
}

void BM_VectorNormalize(benchmark::State &state)
{
	NormalizeBenchmark(state, [](Vector &v) { VectorNormalize(v); });
}

void BM_VectorNormalizeFast(benchmark::State &state)
{
	NormalizeBenchmark(state, [](Vector &v) { VectorNormalizeFast(v); });
}
}  // namespace

// Argument: 0 = default (x87) routines, 1 = SSE, 2 = SSE2.
BENCHMARK(BM_MathSqrt)->DenseRange(PATH_X87, PATH_SSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MathRSqrt)->DenseRange(PATH_X87, PATH_SSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorNormalize)->DenseRange(PATH_X87, PATH_SSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorNormalizeFast)->DenseRange(PATH_X87, PATH_SSE2)->Unit(benchmark::kMillisecond);
