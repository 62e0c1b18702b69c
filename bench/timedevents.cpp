// 2,000 repeating timed events (intervals of 0.1 to 1 s) fired frame by
// frame for ten seconds of game time at the 0.015 s tick: the timed-event
// queue beside the same work done with std::priority_queue (pop the due
// event, push it back one interval later). Both first check that they fire
// the same number of events.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <queue>
#include <random>
#include <vector>

#include "engine/edict.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/timedevent.h"

namespace
{
constexpr int kEvents = 2000;
constexpr float kTick = 0.015f;
// 667 frames of 0.015 s reach 10.005 s, so the last frame lies just past the ten-second mark.
constexpr int kFrames = 667;   // ten seconds

CEngineGlobals s_Globals;

// The fixed seed gives every call the same intervals, so both benchmarks work on identical events
// and their counts can be compared.
std::vector<float> Intervals()
{
	std::mt19937 random(99);
	std::uniform_real_distribution<float> interval(0.1f, 1.0f);
	std::vector<float> intervals(kEvents);
	for (float &value : intervals)
		value = interval(random);
	return intervals;
}

class CCounter final : public IEventRegisterCallback
{
public:
	void FireEvent() override { ++m_nFired; }
	long long m_nFired = 0;
};

long long RunTimedEvents(const std::vector<float> &intervals)
{
	gpGlobals = &s_Globals;
	// The clock outlives a run, so it goes back to zero here; otherwise a repeated run would start
	// at the previous run's end time.
	s_Globals.m_flCurTime = 0.0f;
	TimedEventQueue queue;
	CCounter counter;
	std::vector<TimedEvent> events(intervals.size());
	for (size_t i = 0; i < events.size(); i++)
	{
		TimedEventInit(events[i], &queue, &counter);
		events[i].m_flInterval = intervals[i];
		// The first firing is due one interval in, matching the first entries that
		// RunPriorityQueue pushes.
		events[i].m_flNextTime = intervals[i];
		TimedEventStart(events[i]);
	}
	for (int frame = 1; frame <= kFrames; frame++)
	{
		s_Globals.m_flCurTime = frame * kTick;
		TimedEventQueueFire(queue);
	}
	for (TimedEvent &event : events)
		TimedEventStop(event);
	return counter.m_nFired;
}

long long RunPriorityQueue(const std::vector<float> &intervals)
{
	struct Due
	{
		float time;
		int index;
		// std::priority_queue keeps the largest element on top, so the comparison is reversed: an
		// event due at 0.2 ranks above one due at 0.5.
		bool operator<(const Due &other) const { return time > other.time; }
	};
	std::priority_queue<Due> queue;
	for (int i = 0; i < static_cast<int>(intervals.size()); i++)
		queue.push({intervals[static_cast<size_t>(i)], i});
	long long fired = 0;
	for (int frame = 1; frame <= kFrames; frame++)
	{
		const float now = frame * kTick;
		while (!queue.empty() && now >= queue.top().time)
		{
			// Copied because pop() destroys the element that top() refers to.
			Due due = queue.top();
			queue.pop();
			const float interval = intervals[static_cast<size_t>(due.index)];
			// Moving the due time past now limits an event to one firing per frame. With interval
			// 0.1, the event fires at frame 7 (0.105), moves to 0.2 and fires next at frame 14
			// (0.21). Intervals must be positive, or this loop would not end.
			while (due.time <= now)
				due.time += interval;
			queue.push(due);
			++fired;
		}
	}
	return fired;
}

void BM_TimedEventQueue(benchmark::State &state)
{
	const std::vector<float> intervals = Intervals();
	const long long expected = RunPriorityQueue(intervals);
	if (RunTimedEvents(intervals) != expected)
		abort();
	for (auto _ : state)
		benchmark::DoNotOptimize(RunTimedEvents(intervals));
	// Each iteration covers a whole run, setup included, and counts as that run's number of
	// firings.
	state.SetItemsProcessed(state.iterations() * expected);
}

void BM_StdPriorityQueue(benchmark::State &state)
{
	const std::vector<float> intervals = Intervals();
	const long long expected = RunPriorityQueue(intervals);
	for (auto _ : state)
		benchmark::DoNotOptimize(RunPriorityQueue(intervals));
	state.SetItemsProcessed(state.iterations() * expected);
}
} // namespace

BENCHMARK(BM_TimedEventQueue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdPriorityQueue)->Unit(benchmark::kMillisecond);
