// Timed events: an object asks to be called back at a fixed rate of game
// time. Each event belongs to a queue (a binary heap, earliest next time on
// top) that the server fires once per frame: every due event is taken off,
// put back one whole number of intervals later (the first boundary after the
// current time, computed rather than stepped, so a long-overdue event with a
// tiny interval costs one step), then called back. An interval of 0.000001 s
// or less fires once. Events of equal time fire in no fixed order.
//
// The entities' network properties use one library-wide queue
// (g_NetworkPropertyEventQueue) to send their deferred full changes.
//
// Engine server thread only.
#pragma once

#include "tier1/utlvector.h"

// Called back when a timed event is due.
class IEventRegisterCallback
{
public:
	virtual void FireEvent() = 0;

protected:
	~IEventRegisterCallback() = default;
};

struct TimedEventQueue;

struct TimedEvent
{
	TimedEventQueue *m_pQueue = nullptr;      // none until initialised
	float m_flNextTime = 0.0f;                // game time of the next firing
	float m_flInterval = 0.0f;                // seconds; 0 or less: not repeating
	IEventRegisterCallback *m_pCallback = nullptr;
	bool m_bQueued = false;
};

struct TimedEventQueue
{
	// An event in the heap with the next time it was queued for, kept beside
	// it so that ordering the heap reads no event.
	struct Slot
	{
		float m_flTime;
		TimedEvent *m_pEvent;
	};
	// The events, as a heap: an event goes below another when its time is greater.
	CUtlVector<Slot> m_Heap;
};

// Leaves the current queue (when queued), then takes the queue and callback.
void TimedEventInit(TimedEvent &event, TimedEventQueue *queue, IEventRegisterCallback *callback);
// Clears the queued flag and the queue.
void TimedEventReset(TimedEvent &event);
// With a queue: (re)inserts the event, its next time first moved past the
// current game time by whole intervals when it is due and the interval is
// above 0.000001 (an event that does not repeat keeps its time).
void TimedEventStart(TimedEvent &event);
// Takes a queued event off its queue (the queued flag is left as it is).
void TimedEventStop(TimedEvent &event);
// Fires every due event of the queue (see above).
void TimedEventQueueFire(TimedEventQueue &queue);

// The queue of the network properties, fired by the server frame.
extern TimedEventQueue g_NetworkPropertyEventQueue;
