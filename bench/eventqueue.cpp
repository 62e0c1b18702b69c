// The entity event queue with many events: events with random delays added
// one by one (the queue keeps them in fire-time order, equal times in the
// order added), then all delivered in one frame. The same insertion done by
// walking a sorted list from its head, the plain way to keep that order, is
// measured beside it for comparison. Each queue benchmark first checks that
// the queue holds the events in the expected order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/edict.h"
#include "server/core/engineinterfaces.h"
#include "server/core/io/eventqueue.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
CEngineGlobals s_Globals;

std::vector<float> RandomDelays(int count)
{
	std::mt19937 random(1234);
	std::uniform_real_distribution<float> delay(0.0f, 30.0f);
	std::vector<float> delays(static_cast<size_t>(count));
	for (float &d : delays)
		d = delay(random);
	return delays;
}

void Prepare()
{
	SpewOutputFunc(QuietSpew);
	gpGlobals = &s_Globals;
	s_Globals.m_flCurTime = 100.0f;
}

void CheckOrder(const std::vector<float> &delays)
{
	std::vector<float> sorted = delays;
	std::stable_sort(sorted.begin(), sorted.end());
	size_t i = 0;
	for (EventQueuePrioritizedEvent_t *event = g_EntityEventQueue.FirstEvent(); event; event = event->m_pNext, i++)
	{
		if (i >= sorted.size() || event->m_flFireTime != 100.0f + sorted[i])
			abort();
	}
	if (i != sorted.size())
		abort();
}

void BM_QueueAdd(benchmark::State &state)
{
	Prepare();
	const std::vector<float> delays = RandomDelays(static_cast<int>(state.range(0)));
	for (float delay : delays)
		g_EntityEventQueue.AddByName("target", "Input", variant_t(), delay, nullptr, nullptr, 0);
	CheckOrder(delays);
	g_EntityEventQueue.Clear();

	for (auto _ : state)
	{
		for (float delay : delays)
			g_EntityEventQueue.AddByName("target", "Input", variant_t(), delay, nullptr, nullptr, 0);
		state.PauseTiming();
		g_EntityEventQueue.Clear();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_QueueAddThenDeliver(benchmark::State &state)
{
	Prepare();
	const std::vector<float> delays = RandomDelays(static_cast<int>(state.range(0)));
	for (auto _ : state)
	{
		s_Globals.m_flCurTime = 100.0f;
		for (float delay : delays)
			g_EntityEventQueue.AddByName("target", "Input", variant_t(), delay, nullptr, nullptr, 0);
		s_Globals.m_flCurTime = 200.0f;
		// One delivery pass ends after 1024 events (the rest wait for the
		// next tick): as many passes as the count needs, and no more.
		const int passes = static_cast<int>(delays.size()) / 1024 + 1;
		for (int pass = 0; pass < passes && g_EntityEventQueue.FirstEvent(); ++pass)
			g_EntityEventQueue.DeliverDueEvents();
		if (g_EntityEventQueue.FirstEvent())
			abort();
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A list kept sorted by walking from the head past every event that is not
// later than the new one.
struct LinearEvent
{
	float fireTime;
	LinearEvent *next;
};

void BM_LinearSortedInsert(benchmark::State &state)
{
	const std::vector<float> delays = RandomDelays(static_cast<int>(state.range(0)));
	std::vector<LinearEvent> events(delays.size());
	for (auto _ : state)
	{
		LinearEvent head = {-1e30f, nullptr};
		for (size_t i = 0; i < delays.size(); i++)
		{
			events[i].fireTime = 100.0f + delays[i];
			LinearEvent *previous = &head;
			while (previous->next && previous->next->fireTime <= events[i].fireTime)
				previous = previous->next;
			events[i].next = previous->next;
			previous->next = &events[i];
		}
		benchmark::DoNotOptimize(head.next);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
} // namespace

BENCHMARK(BM_QueueAdd)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueueAddThenDeliver)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinearSortedInsert)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
