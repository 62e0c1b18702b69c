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
	const double intervals = behind / static_cast<double>(event.m_flInterval);
	// Mostly less than one interval behind: floor is then 0 and needs no call.
	const double steps = (intervals < 1.0 ? 0.0 : std::floor(intervals)) + 1.0;
	float next = static_cast<float>(static_cast<double>(event.m_flNextTime) + steps * event.m_flInterval);
	if (!(next > now))
		next = std::nextafter(now, INFINITY);
	event.m_flNextTime = next;
}

using Slot = TimedEventQueue::Slot;

// Puts the slot in the hole at index (the bottom of a heap of index slots,
// or a place taken out of one) and moves it up past every parent whose time
// is greater. The parents move down into the hole it leaves rather than
// being swapped one by one: the heap ends as a swapping climb leaves it.
void SiftUp(Slot *slots, int index, const Slot &added)
{
	while (index > 0)
	{
		const int parent = (index + 1) / 2 - 1;
		if (!(added.m_flTime < slots[parent].m_flTime))
			break;
		slots[index] = slots[parent];
		index = parent;
	}
	slots[index] = added;
}

// Fills the hole at index of the first count slots with the slot, sinking
// it below every child whose time is smaller, the smaller child (the left
// one on a tie) first, as a swapping descent would. Which child is smaller
// is a coin toss, so it is chosen by arithmetic rather than a branch.
void SiftDown(Slot *slots, int count, int index, const Slot &moving)
{
	for (;;)
	{
		int child = 2 * index + 1;
		if (child >= count)
			break;
		if (child + 1 < count)
			child += static_cast<int>(slots[child + 1].m_flTime < slots[child].m_flTime);
		if (!(slots[child].m_flTime < moving.m_flTime))
			break;
		slots[index] = slots[child];
		index = child;
	}
	slots[index] = moving;
}

void Insert(TimedEventQueue &queue, TimedEvent *event)
{
	CUtlVector<Slot> &heap = queue.m_Heap;
	const Slot added{event->m_flNextTime, event};
	const int index = heap.AddToTail(added);
	if (index >= 0)
		SiftUp(heap.Base(), index, added);
}

// Takes out the slot at index: the last slot takes its place, and climbs
// from there when it is due before the parent of that place (only possible
// below the top), else sinks.
void RemoveAt(TimedEventQueue &queue, int index)
{
	CUtlVector<Slot> &heap = queue.m_Heap;
	const int count = heap.Count() - 1;
	Slot *slots = heap.Base();
	const Slot moving = slots[count];
	heap.Remove(count);
	if (index >= count)
		return;
	if (index > 0 && moving.m_flTime < slots[(index + 1) / 2 - 1].m_flTime)
		SiftUp(slots, index, moving);
	else
		SiftDown(slots, count, index, moving);
}

void Remove(TimedEventQueue &queue, TimedEvent *event)
{
	if (!event->m_bQueued)
		return;
	const Slot *slots = queue.m_Heap.Base();
	for (int i = 0; i < queue.m_Heap.Count(); i++)
	{
		if (slots[i].m_pEvent == event)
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
	while (queue.m_Heap.Count() > 0 && now >= queue.m_Heap.Base()[0].m_flTime)
	{
		Slot *slots = queue.m_Heap.Base();
		const int last = queue.m_Heap.Count() - 1;
		TimedEvent *event = slots[0].m_pEvent;
		event->m_bQueued = false;
		if (Repeats(*event) && event->m_pQueue == &queue)
		{
			// Taken off the top and put back in: the same moves as a removal
			// followed by an insertion, without shrinking and growing the
			// heap in between.
			AdvancePast(*event, now);
			if (last > 0)
			{
				const Slot moving = slots[last];
				SiftDown(slots, last, 0, moving);
			}
			SiftUp(slots, last, Slot{event->m_flNextTime, event});
			event->m_bQueued = true;
		}
		else
		{
			RemoveAt(queue, 0);
			if (Repeats(*event))
			{
				AdvancePast(*event, now);
				Insert(*event->m_pQueue, event);
				event->m_bQueued = true;
			}
		}
		if (event->m_pCallback)
			event->m_pCallback->FireEvent();
	}
}
