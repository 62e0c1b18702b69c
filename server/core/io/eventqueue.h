// The entity event queue: every input that one entity sends another (through
// an output, a developer command or game code) waits here until its fire
// time, then goes to each entity that its target selects.
//
// Events are kept in fire-time order; events with equal fire times stay in
// the order they were added. The frame delivers what is due once per tick
// (ServiceEntityEventQueue). Targets, activators and callers are resolved at
// delivery time: an entity that is gone by then is simply not there.
//
// The same unit holds the entity that carries the queue in older saves
// (CEventQueueSaveLoadProxy).
#pragma once

#include "server/core/entity/ehandle.h"
#include "server/core/entity/pointentity.h"
#include "server/core/io/variant.h"
#include "game_shared/core/gamestringpool.h"
#include "server/core/save/datadesc.h"
#include "game_shared/save/saverestoreblockset.h"
#include "tier0/platform.h"

class CBaseEntity;
class ISave;
class IRestore;

// One queued event. Records live in the library's event pool
// ("EventQueuePrioritizedEvent_t pool").
struct EventQueuePrioritizedEvent_t
{
	// No activator, caller or entity target; an empty value.
	EventQueuePrioritizedEvent_t();

	float m_flFireTime;                // server time at which the event is due
	string_t m_iTarget;                // target name; none for an event aimed at one entity
	string_t m_iTargetInput;           // input name
	CHandle<CBaseEntity> m_pActivator; // -1 none
	CHandle<CBaseEntity> m_pCaller;    // -1 none
	int32 m_iOutputID;                 // identity stamp of the connection that queued it; 0 none
	CHandle<CBaseEntity> m_pEntTarget; // the one target entity; -1 when the event goes by name
	variant_t m_VariantValue;
	EventQueuePrioritizedEvent_t *m_pNext; // later (or equal) event
	EventQueuePrioritizedEvent_t *m_pPrev; // earlier event; the queue's head record for the first

	// The search tree over the same events, ordered by (fire time, sequence
	// number), which finds an insertion point without walking the list.
	EventQueuePrioritizedEvent_t *m_pTreeParent;
	EventQueuePrioritizedEvent_t *m_pTreeLeft;
	EventQueuePrioritizedEvent_t *m_pTreeRight;
	uint64 m_nSequence;                // order of adding
	uint32 m_nTreePriority;            // heap priority of the tree node

	static void *operator new(size_t size) noexcept;
	static void operator delete(void *memory);

	DECLARE_DATADESC_MAP()
};

class CEventQueue
{
public:
	CEventQueue();
	~CEventQueue();
	CEventQueue(const CEventQueue &) = delete;
	CEventQueue &operator=(const CEventQueue &) = delete;

	// Queues an input for every entity the target name selects at delivery
	// time (by target name, or failing that by classname). Null or empty
	// texts mean none. The texts must outlive the event (pooled or static).
	void AddByName(const char *target, const char *input, variant_t value, float delay, CBaseEntity *activator,
		CBaseEntity *caller, int outputID);
	// Queues an input for one entity.
	void AddForEntity(CBaseEntity *target, const char *input, variant_t value, float delay, CBaseEntity *activator,
		CBaseEntity *caller, int outputID);
	// AddForEntity with an empty value.
	void QueueInput(CBaseEntity *target, const char *input, float delay, CBaseEntity *activator, CBaseEntity *caller,
		int outputID);

	// Delivers every event that is due (fire time at or before the current
	// time), including those that delivered inputs queue without delay, up
	// to kMaxEventsPerPass. While the I/O pause flag is set, delivers at most
	// the step budget.
	void DeliverDueEvents();

	// The most events one DeliverDueEvents pass delivers. Events that fall
	// due while the queue delivers are delivered in the same pass, so outputs
	// that feed each other without delay would otherwise never end the tick;
	// past this many the rest wait for the next pass.
	static constexpr int kMaxEventsPerPass = 1024;

	// Drops every event whose caller is this entity (nothing for none).
	void CancelEventsFrom(CBaseEntity *caller);
	// Drops every event aimed at this entity itself (not by name) whose input
	// name begins with the prefix, case counting (nothing for no entity).
	void CancelInputOn(CBaseEntity *target, const char *inputPrefix);
	// Drops every event.
	void Clear();

	// The block "EventQueue" with the event count, then one block "PEvent"
	// per event in order. 1 on success, 0 when a block could not be written.
	int WriteToSave(ISave *save);
	// Clears the queue and reads it back, re-queuing each event at its saved
	// fire time. 1 on success, 0 on a bad or missing block (the events read
	// so far stay queued).
	int ReadFromSave(IRestore *restore);

	// Prints the queue ("dumpeventqueue").
	void Dump();

	// Number of queued events and the first of them (null when empty).
	int Count() const;
	EventQueuePrioritizedEvent_t *FirstEvent() const { return m_Events.m_pNext; }

	DECLARE_DATADESC_MAP()

private:
	void Insert(EventQueuePrioritizedEvent_t *event);
	// Takes the event out of the list and the tree (it is not freed).
	void Unlink(EventQueuePrioritizedEvent_t *event);
	void UnlinkAndFree(EventQueuePrioritizedEvent_t *event);
	void TreeInsert(EventQueuePrioritizedEvent_t *event, EventQueuePrioritizedEvent_t **predecessor);
	void TreeRemove(EventQueuePrioritizedEvent_t *event);
	void RotateUp(EventQueuePrioritizedEvent_t *node);
	EventQueuePrioritizedEvent_t **TreeLink(EventQueuePrioritizedEvent_t *node);

	EventQueuePrioritizedEvent_t m_Events;   // head record; never delivered or freed
	int32 m_iListCount;                      // event count, set while saving and read while restoring
	EventQueuePrioritizedEvent_t *m_pTreeRoot;
	uint64 m_nNextSequence;
	uint32 m_nPriorityState;
};

// The library's queue.
extern CEventQueue g_EntityEventQueue;

// Delivers the due events of the library's queue; the server frame calls it.
void ServiceEntityEventQueue();

// I/O pause state, changed by the developer commands "ent_pause" (inverts the
// flag) and "ent_step" (sets the budget): while paused, each delivery call
// delivers at most the budget's worth of events.
extern bool g_bEntityIOPaused;
extern int32 g_nEntityIOStepBudget;

// The "EventQueue" block of saved games.
ISaveRestoreBlockHandler *GetEventQueueBlockHandler();

// Carries the queue in a saved game that holds one
// ("event_queue_saveload_proxy"): its save writes its own fields and the
// queue, its restore reads both and removes the entity again.
class CEventQueueSaveLoadProxy : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;

	const char *GetDeclaredClassName() override { return "CEventQueueSaveLoadProxy"; }
	int SaveState(ISave &save) override;
	int RestoreState(IRestore &restore) override;
};

// Events in use in the event pool, for inspection.
int EventQueuePoolCount();
