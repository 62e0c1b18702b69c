// Timed events: the order of firing, repeats by whole intervals, an interval
// too small to repeat, and a long-overdue event with a tiny interval.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "entitytest.h"
#include "server/core/util/timedevent.h"

namespace
{
class CCounter final : public IEventRegisterCallback
{
public:
	void FireEvent() override { ++m_nFired; }
	int m_nFired = 0;
};

class TimedEventTest : public EntityTest<>
{
protected:
	void At(float time) { m_Engine.Globals().m_flCurTime = time; }
	void Start(TimedEvent &event, CCounter &counter, float next, float interval)
	{
		TimedEventInit(event, &m_Queue, &counter);
		event.m_flNextTime = next;
		event.m_flInterval = interval;
		TimedEventStart(event);
	}
	TimedEventQueue m_Queue;
};
} // namespace

TEST_F(TimedEventTest, RepeatsByWholeIntervals)
{
	CCounter counter;
	TimedEvent event;
	At(0.0f);
	Start(event, counter, 1.0f, 0.5f);
	TimedEventQueueFire(m_Queue);
	EXPECT_EQ(counter.m_nFired, 0);
	At(1.2f);
	TimedEventQueueFire(m_Queue);
	EXPECT_EQ(counter.m_nFired, 1);
	EXPECT_FLOAT_EQ(event.m_flNextTime, 1.5f);
	// Three intervals late: one firing, the next boundary after now.
	At(3.1f);
	TimedEventQueueFire(m_Queue);
	EXPECT_EQ(counter.m_nFired, 2);
	EXPECT_FLOAT_EQ(event.m_flNextTime, 3.5f);
	TimedEventStop(event);
	At(10.0f);
	TimedEventQueueFire(m_Queue);
	EXPECT_EQ(counter.m_nFired, 2);
}

TEST_F(TimedEventTest, IntervalZeroFiresOnce)
{
	CCounter counter;
	TimedEvent event;
	At(0.0f);
	Start(event, counter, 0.5f, 0.0f);
	At(1.0f);
	TimedEventQueueFire(m_Queue);
	At(2.0f);
	TimedEventQueueFire(m_Queue);
	EXPECT_EQ(counter.m_nFired, 1);
	EXPECT_EQ(m_Queue.m_Heap.Count(), 0);
}

TEST_F(TimedEventTest, OverdueTinyIntervalIsComputedNotStepped)
{
	CCounter counter;
	TimedEvent event;
	At(0.0f);
	Start(event, counter, 0.0f, 0.00001f);
	// Ten million intervals overdue: one firing, the next time past now.
	At(100.0f);
	TimedEventQueueFire(m_Queue);
	EXPECT_EQ(counter.m_nFired, 1);
	EXPECT_GT(event.m_flNextTime, 100.0f);
	EXPECT_LT(event.m_flNextTime, 100.001f);
	TimedEventStop(event);
}

TEST_F(TimedEventTest, EarliestFiresFirst)
{
	std::vector<std::string> order;
	struct CNamed final : IEventRegisterCallback
	{
		CNamed(std::vector<std::string> &order, const char *name) : m_Order(order), m_Name(name) {}
		void FireEvent() override { m_Order.push_back(m_Name); }
		std::vector<std::string> &m_Order;
		std::string m_Name;
	};
	CNamed a(order, "a"), b(order, "b"), c(order, "c");
	TimedEvent ea, eb, ec;
	At(0.0f);
	for (auto [event, callback, time] : {std::tuple{&ea, &a, 3.0f}, std::tuple{&eb, &b, 1.0f}, std::tuple{&ec, &c, 2.0f}})
	{
		TimedEventInit(*event, &m_Queue, callback);
		event->m_flNextTime = time;
		TimedEventStart(*event);
	}
	At(5.0f);
	TimedEventQueueFire(m_Queue);
	EXPECT_EQ(order, (std::vector<std::string>{"b", "c", "a"}));
}

// Many events with shared times, some stopped and restarted between frames
// (taken out of the middle of the heap): each frame every due event fires
// once, in order of its due time, and a stopped one not at all.
TEST_F(TimedEventTest, ChurnKeepsDueOrder)
{
	constexpr int kEvents = 97;
	struct CRecorder final : IEventRegisterCallback
	{
		void FireEvent() override { m_pFired->push_back(m_nIndex); }
		std::vector<int> *m_pFired = nullptr;
		int m_nIndex = 0;
	};
	std::vector<int> fired;
	std::vector<CRecorder> callbacks(kEvents);
	std::vector<TimedEvent> events(kEvents);
	std::vector<float> due(kEvents);
	std::vector<bool> running(kEvents, true);
	At(0.0f);
	for (int i = 0; i < kEvents; ++i)
	{
		callbacks[i].m_pFired = &fired;
		callbacks[i].m_nIndex = i;
		// Few distinct intervals and starts: many events share a due time.
		TimedEventInit(events[i], &m_Queue, &callbacks[i]);
		events[i].m_flNextTime = 0.25f * static_cast<float>(i % 5 + 1);
		events[i].m_flInterval = 0.125f * static_cast<float>(i % 3 + 1);
		TimedEventStart(events[i]);
		due[i] = events[i].m_flNextTime;
	}
	for (int frame = 1; frame <= 80; ++frame)
	{
		const float now = 0.1f * static_cast<float>(frame);
		At(now);
		fired.clear();
		TimedEventQueueFire(m_Queue);
		std::vector<int> expected;
		for (int i = 0; i < kEvents; ++i)
		{
			if (running[i] && now >= due[i])
				expected.push_back(i);
		}
		std::vector<int> sorted = fired;
		std::sort(sorted.begin(), sorted.end());
		ASSERT_EQ(sorted, expected) << "frame " << frame;
		for (size_t k = 1; k < fired.size(); ++k)
			ASSERT_LE(due[static_cast<size_t>(fired[k - 1])], due[static_cast<size_t>(fired[k])]) << "frame " << frame;
		for (int i : fired)
		{
			EXPECT_GT(events[i].m_flNextTime, now);
			due[i] = events[i].m_flNextTime;
		}
		// Every seventh frame a run of events stops and another restarts.
		if (frame % 7 == 0)
		{
			for (int i = frame % 11; i < kEvents; i += 9)
			{
				if (running[i])
					TimedEventStop(events[i]);
				else
				{
					events[i].m_flNextTime = now + 0.3f;
					TimedEventStart(events[i]);
					due[i] = events[i].m_flNextTime;
				}
				running[i] = !running[i];
			}
		}
	}
	for (TimedEvent &event : events)
		TimedEventStop(event);
	EXPECT_EQ(m_Queue.m_Heap.Count(), 0);
}
