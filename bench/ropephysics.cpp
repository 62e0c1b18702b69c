// FindHangSlack: 151 steps of a 10-node hang rope held in a 512-node store
// on the stack. The answer is checked first (equal heights, hang 0: slack
// -51), and so is that a call allocates nothing (operator new is counted).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "game_shared/physics/ropephysics.h"

namespace
{
std::atomic<long> g_nAllocations{0};
}  // namespace

void *operator new(std::size_t size)
{
	g_nAllocations.fetch_add(1, std::memory_order_relaxed);
	if (void *memory = std::malloc(size ? size : 1))
		return memory;
	std::abort();
}

// The replacement operator new above takes its memory from malloc; GCC's
// optimised build does not see that and reports the frees as mismatched.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void *memory) noexcept
{
	std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
	std::free(memory);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace
{
void BM_FindHangSlack(benchmark::State &state)
{
	float length = 0.0f;
	float slack = 0.0f;
	const long before = g_nAllocations.load();
	FindHangSlack(Vector(0, 0, 0), Vector(100, 0, 0), 10, 0.0f, length, slack);
	if (g_nAllocations.load() != before)
		state.SkipWithError("FindHangSlack allocated");
	if (length != 100.0f || slack != -51.0f)
		state.SkipWithError("wrong slack for equal heights and hang 0");

	for (auto _ : state)
	{
		FindHangSlack(Vector(0, 0, 0), Vector(200, 40, 50), 10, 30.0f, length, slack);
		benchmark::DoNotOptimize(slack);
	}
}
BENCHMARK(BM_FindHangSlack)->Unit(benchmark::kMicrosecond);
}  // namespace
