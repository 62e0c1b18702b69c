#include "server/core/util/timedevent.h"

#include <cmath>

#include "engine/edict.h"
#include "game_shared/util/gametime.h"
#include "server/core/engineinterfaces.h"

TimedEventQueue g_NetworkPropertyEventQueue;

namespace
{
// Intervals at or below this do not repeat.
constexpr float kMinimumInterval = 0.000001f;

bool Repeats(const TimedEvent &event)
{
	return event.m_flInterval > kMinimumInterval && event.m_pQueue;
}

// The first whole-interval boundary after now, computed at once. When the
// interval is too small to move a time that large in float, the time just
// after now stands in for it.
void AdvancePast(TimedEvent &event, float now)
{
	if (event.m_flNextTime > now)
		return;
	const double behind = static_cast<double>(now) - static_cast<double>(event.m_flNextTime);
	const double steps = std::floor(behind / static_cast<double>(event.m_flInterval)) + 1.0;
	float next = static_cast<float>(static_cast<double>(event.m_flNextTime) + steps * event.m_flInterval);
	if (!(next > now))
		next = std::nextafter(now, INFINITY);
	event.m_flNextTime = next;
}

bool GoesAbove(const TimedEvent *a, const TimedEvent *b)
{
	return a->m_flNextTime < b->m_flNextTime;
}

void Insert(TimedEventQueue &queue, TimedEvent *event)
{
	CUtlVector<TimedEvent *> &heap = queue.m_Heap;
	int index = heap.AddToTail(event);
	while (index > 0)
	{
		const int parent = (index + 1) / 2 - 1;
		if (!GoesAbove(heap[index], heap[parent]))
			break;
		TimedEvent *swap = heap[parent];
		heap[parent] = heap[index];
		heap[index] = swap;
		index = parent;
	}
}

void RemoveAt(TimedEventQueue &queue, int index)
{
	CUtlVector<TimedEvent *> &heap = queue.m_Heap;
	const int last = heap.Count() - 1;
	heap[index] = heap[last];
	heap.Remove(last);
	const int count = heap.Count();
	while (index < count)
	{
		const int left = 2 * index + 1;
		const int right = left + 1;
		int above = index;
		if (left < count && GoesAbove(heap[left], heap[above]))
			above = left;
		if (right < count && GoesAbove(heap[right], heap[above]))
			above = right;
		if (above == index)
			break;
		TimedEvent *swap = heap[above];
		heap[above] = heap[index];
		heap[index] = swap;
		index = above;
	}
}

void Remove(TimedEventQueue &queue, TimedEvent *event)
{
	if (!event->m_bQueued)
		return;
	for (int i = 0; i < queue.m_Heap.Count(); i++)
	{
		if (queue.m_Heap[i] == event)
		{
			RemoveAt(queue, i);
			return;
		}
	}
}
} // namespace

void TimedEventInit(TimedEvent &event, TimedEventQueue *queue, IEventRegisterCallback *callback)
{
	if (event.m_bQueued && event.m_pQueue)
		Remove(*event.m_pQueue, &event);
	event.m_pQueue = queue;
	event.m_pCallback = callback;
}

void TimedEventReset(TimedEvent &event)
{
	event.m_bQueued = false;
	event.m_pQueue = nullptr;
}

void TimedEventStart(TimedEvent &event)
{
	if (!event.m_pQueue)
		return;
	if (Repeats(event))
		AdvancePast(event, Now());
	Remove(*event.m_pQueue, &event);
	Insert(*event.m_pQueue, &event);
	event.m_bQueued = true;
}

void TimedEventStop(TimedEvent &event)
{
	if (event.m_pQueue && event.m_bQueued)
		Remove(*event.m_pQueue, &event);
}

void TimedEventQueueFire(TimedEventQueue &queue)
{
	const float now = Now();
	while (queue.m_Heap.Count() > 0 && now >= queue.m_Heap[0]->m_flNextTime)
	{
		TimedEvent *event = queue.m_Heap[0];
		RemoveAt(queue, 0);
		event->m_bQueued = false;
		if (Repeats(*event))
		{
			AdvancePast(*event, now);
			Insert(*event->m_pQueue, event);
			event->m_bQueued = true;
		}
		if (event->m_pCallback)
			event->m_pCallback->FireEvent();
	}
}
