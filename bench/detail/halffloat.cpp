// FloatToHalf 10^7 times over a spread of sprite scales, beside the F16C
// instruction (when the processor has it) and Imath's half (when the build
// found Imath). Speed only: both of those round to nearest, FloatToHalf
// truncates, so their results differ in the last bit.
#include <benchmark/benchmark.h>

#include <cpuid.h>
#include <immintrin.h>

#include <cstdint>
#include <random>
#include <vector>

#include "tier1/halffloat.h"

#ifdef ZYR_HAVE_IMATH
#include <Imath/half.h>
#endif

namespace
{
constexpr int kValues = 10000000;

const std::vector<float> &Values()
{
	static const std::vector<float> values = [] {
		std::vector<float> out(kValues);
		std::mt19937 random(16);
		std::uniform_real_distribution<float> scale(0.001f, 70000.0f);
		for (float &v : out)
			v = scale(random) * (random() & 1 ? 1.0f : -1.0f);
		return out;
	}();
	return values;
}

void BM_FloatToHalf(benchmark::State &state)
{
	const std::vector<float> &values = Values();
	for (auto _ : state)
	{
		uint32_t sum = 0;
		for (float v : values)
			sum += FloatToHalf(v);
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_FloatToHalf)->Unit(benchmark::kMillisecond);

__attribute__((target("f16c"))) uint32_t SumF16C(const std::vector<float> &values)
{
	uint32_t sum = 0;
	for (float v : values)
		sum += _cvtss_sh(v, _MM_FROUND_TO_NEAREST_INT);
	return sum;
}

void BM_FloatToHalfF16C(benchmark::State &state)
{
	// CPUID leaf 1: ECX bit 29 is F16C.
	unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
	if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & (1u << 29)))
	{
		state.SkipWithError("no F16C on this processor");
		return;
	}
	const std::vector<float> &values = Values();
	for (auto _ : state)
		benchmark::DoNotOptimize(SumF16C(values));
	state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_FloatToHalfF16C)->Unit(benchmark::kMillisecond);

#ifdef ZYR_HAVE_IMATH
void BM_FloatToHalfImath(benchmark::State &state)
{
	const std::vector<float> &values = Values();
	for (auto _ : state)
	{
		uint32_t sum = 0;
		for (float v : values)
			sum += Imath::half(v).bits();
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_FloatToHalfImath)->Unit(benchmark::kMillisecond);
#endif
} // namespace
