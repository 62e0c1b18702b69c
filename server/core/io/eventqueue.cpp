/*
 * Holds inputs that wait for their time and delivers them to entities in order of fire time and,
 * for equal times, in order of adding. Each queued event sits in two structures at once: a linked
 * list, walked for delivery, cancelling, saving and dumping, and a tree, which finds a new event's
 * place in that list without walking it. Insert and Unlink keep the two in step. DeliverDueEvents
 * takes events off the front, and events queued by the inputs it runs join the same queue. The
 * block handler and the proxy entity both save and restore through WriteToSave and ReadFromSave.
 */
#include "server/core/io/eventqueue.h"

#include <cfloat>
#include <cstring>
#include <new>

#include "game_shared/util/gametime.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "game_shared/save/saverestore.h"
#include "server/core/util/entityutils.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/mempool.h"
#include "tier1/strtools.h"

// The pool comes first in this file so that it outlives the queue when the
// library unloads.
namespace
{
CFixedBlockPool g_EventQueuePool(sizeof(EventQueuePrioritizedEvent_t), 128, CFixedBlockPool::GROW_SLOW,
	"EventQueuePrioritizedEvent_t pool");
} // namespace

CEventQueue g_EntityEventQueue;

// While paused, g_nEntityIOStepBudget is the number of events that may still be delivered; at 0
// nothing is delivered, but new events are still accepted.
bool g_bEntityIOPaused = false;
int32 g_nEntityIOStepBudget = 0;

namespace
{
const char *QueuedTextOrEmpty(const char *text)
{
	return text ? text : "";
}

// The position of an event in the queue: by fire time, then by the order of
// adding. A fire time that is not a number sorts after every other.
bool QueuedBefore(const EventQueuePrioritizedEvent_t *a, const EventQueuePrioritizedEvent_t *b)
{
	const float timeA = a->m_flFireTime;
	const float timeB = b->m_flFireTime;
	const bool notNumberA = timeA != timeA;
	const bool notNumberB = timeB != timeB;
	// Every ordering comparison with a value that is not a number is false, so without this case
	// such an event would count as equal to all times and break the tree's order. Example: against
	// 5.0 it comes second; two of them are ordered by sequence.
	if (notNumberA != notNumberB)
		return notNumberB;
	if (!notNumberA)
	{
		if (timeA < timeB)
			return true;
		if (timeB < timeA)
			return false;
	}
	return a->m_nSequence < b->m_nSequence;
}
} // namespace

int EventQueuePoolCount()
{
	return g_EventQueuePool.Count();
}

// ---------------------------------------------------------------------------
// Event records.

EventQueuePrioritizedEvent_t::EventQueuePrioritizedEvent_t()
	: m_flFireTime(0.0f),
	  m_iTarget(nullptr),
	  m_iTargetInput(nullptr),
	  m_iOutputID(0),
	  m_pNext(nullptr),
	  m_pPrev(nullptr),
	  m_pTreeParent(nullptr),
	  m_pTreeLeft(nullptr),
	  m_pTreeRight(nullptr),
	  m_nSequence(0),
	  m_nTreePriority(0)
{
}

void *EventQueuePrioritizedEvent_t::operator new(size_t size) noexcept
{
	return g_EventQueuePool.Alloc(size);
}

void EventQueuePrioritizedEvent_t::operator delete(void *memory)
{
	g_EventQueuePool.Free(memory);
}

// List links, tree links, sequence number and priority are not described: restoring adds the
// events again one by one, and Insert makes all of these anew.
BEGIN_SIMPLE_DATADESC(EventQueuePrioritizedEvent_t)
	DEFINE_FIELD(m_flFireTime, FIELD_TIME),
	DEFINE_FIELD(m_iTarget, FIELD_STRING),
	DEFINE_FIELD(m_iTargetInput, FIELD_STRING),
	DEFINE_FIELD(m_pActivator, FIELD_EHANDLE),
	DEFINE_FIELD(m_pCaller, FIELD_EHANDLE),
	DEFINE_FIELD(m_pEntTarget, FIELD_EHANDLE),
	DEFINE_FIELD(m_iOutputID, FIELD_INTEGER),
	DEFINE_CUSTOM_FIELD(m_VariantValue, GetVariantSaveDataOps()),
END_DATADESC()

BEGIN_SIMPLE_DATADESC(CEventQueue)
	DEFINE_FIELD(m_iListCount, FIELD_INTEGER),
END_DATADESC()

// ---------------------------------------------------------------------------
// The queue.

CEventQueue::CEventQueue() : m_iListCount(0), m_pTreeRoot(nullptr), m_nNextSequence(1), m_nPriorityState(0x9E3779B9u)
{
	// m_Events is a fixed head in front of the first event. It is never in the tree and never
	// delivered, and it spares Insert and Unlink a special case for the front of the list.
	m_Events.m_flFireTime = -FLT_MAX;
}

CEventQueue::~CEventQueue()
{
	Clear();
}

// The name is looked up at delivery, not here, so the entities that match at that time receive the
// input. Even a delay of 0 only queues. At time 10 a delay of 0.5 makes the event due at 10.5.
void CEventQueue::AddByName(const char *target, const char *input, variant_t value, float delay,
	CBaseEntity *activator, CBaseEntity *caller, int outputID)
{
	EventQueuePrioritizedEvent_t *event = new EventQueuePrioritizedEvent_t;
	if (!event)
	{
		Warning("Out of memory for a queued input (%s)\n", QueuedTextOrEmpty(input));
		return;
	}
	event->m_flFireTime = Now() + delay;
	// Empty text is stored as null because delivery tests the pointer to see whether there is a
	// name to look up.
	event->m_iTarget = target && target[0] ? target : nullptr;
	event->m_pEntTarget.Term();
	event->m_iTargetInput = input && input[0] ? input : nullptr;
	event->m_pActivator.Set(activator);
	event->m_pCaller.Set(caller);
	event->m_VariantValue = value;
	event->m_iOutputID = outputID;
	Insert(event);
}

void CEventQueue::AddForEntity(CBaseEntity *target, const char *input, variant_t value, float delay,
	CBaseEntity *activator, CBaseEntity *caller, int outputID)
{
	EventQueuePrioritizedEvent_t *event = new EventQueuePrioritizedEvent_t;
	if (!event)
	{
		Warning("Out of memory for a queued input (%s)\n", QueuedTextOrEmpty(input));
		return;
	}
	event->m_flFireTime = Now() + delay;
	event->m_iTarget = nullptr;
	event->m_pEntTarget.Set(target);
	event->m_iTargetInput = input && input[0] ? input : nullptr;
	event->m_pActivator.Set(activator);
	event->m_pCaller.Set(caller);
	event->m_VariantValue = value;
	event->m_iOutputID = outputID;
	Insert(event);
}

void CEventQueue::QueueInput(CBaseEntity *target, const char *input, float delay, CBaseEntity *activator,
	CBaseEntity *caller, int outputID)
{
	variant_t empty;
	AddForEntity(target, input, empty, delay, activator, caller, outputID);
}

void CEventQueue::Insert(EventQueuePrioritizedEvent_t *event)
{
	// The event goes after every event with an equal or earlier fire time:
	// its sequence number is above all others, so the tree's in-order
	// predecessor is exactly that last event.
	event->m_nSequence = m_nNextSequence++;
	EventQueuePrioritizedEvent_t *predecessor = nullptr;
	TreeInsert(event, &predecessor);

	EventQueuePrioritizedEvent_t *previous = predecessor ? predecessor : &m_Events;
	EventQueuePrioritizedEvent_t *next = previous->m_pNext;
	event->m_pPrev = previous;
	event->m_pNext = next;
	previous->m_pNext = event;
	if (next)
		next->m_pPrev = event;
}

void CEventQueue::Unlink(EventQueuePrioritizedEvent_t *event)
{
	EventQueuePrioritizedEvent_t *previous = event->m_pPrev;
	EventQueuePrioritizedEvent_t *next = event->m_pNext;
	if (previous)
		previous->m_pNext = next;
	if (next)
		next->m_pPrev = previous;
	event->m_pPrev = nullptr;
	event->m_pNext = nullptr;
	TreeRemove(event);
}

void CEventQueue::UnlinkAndFree(EventQueuePrioritizedEvent_t *event)
{
	Unlink(event);
	delete event;
}

// The tree is a treap: a binary search tree by queue position whose nodes
// also form a heap by a pseudo-random priority, which keeps it balanced on
// average whatever order the fire times arrive in.

EventQueuePrioritizedEvent_t **CEventQueue::TreeLink(EventQueuePrioritizedEvent_t *node)
{
	EventQueuePrioritizedEvent_t *parent = node->m_pTreeParent;
	if (!parent)
		return &m_pTreeRoot;
	return parent->m_pTreeLeft == node ? &parent->m_pTreeLeft : &parent->m_pTreeRight;
}

// Lifts a node above its parent; the node must have one. The subtree between them changes sides,
// so the in-order sequence, and with it the match with the list, stays the same.
void CEventQueue::RotateUp(EventQueuePrioritizedEvent_t *node)
{
	EventQueuePrioritizedEvent_t *parent = node->m_pTreeParent;
	// Has to be fetched before any link changes, as TreeLink works from the parent's present
	// place.
	EventQueuePrioritizedEvent_t **parentLink = TreeLink(parent);
	if (parent->m_pTreeLeft == node)
	{
		parent->m_pTreeLeft = node->m_pTreeRight;
		if (node->m_pTreeRight)
			node->m_pTreeRight->m_pTreeParent = parent;
		node->m_pTreeRight = parent;
	}
	else
	{
		parent->m_pTreeRight = node->m_pTreeLeft;
		if (node->m_pTreeLeft)
			node->m_pTreeLeft->m_pTreeParent = parent;
		node->m_pTreeLeft = parent;
	}
	node->m_pTreeParent = parent->m_pTreeParent;
	parent->m_pTreeParent = node;
	*parentLink = node;
}

void CEventQueue::TreeInsert(EventQueuePrioritizedEvent_t *event, EventQueuePrioritizedEvent_t **predecessor)
{
	EventQueuePrioritizedEvent_t *parent = nullptr;
	EventQueuePrioritizedEvent_t **link = &m_pTreeRoot;
	*predecessor = nullptr;
	while (*link)
	{
		parent = *link;
		if (QueuedBefore(event, parent))
		{
			link = &parent->m_pTreeLeft;
		}
		else
		{
			*predecessor = parent;
			// The last node passed to the right is the nearest one in front. With 5 at the root
			// and 9 to its right, a second 5 goes right of 5, then left of 9, and its predecessor
			// is the first 5.
			link = &parent->m_pTreeRight;
		}
	}
	*link = event;
	event->m_pTreeParent = parent;
	event->m_pTreeLeft = nullptr;
	event->m_pTreeRight = nullptr;

	// xorshift32: deterministic, and independent of the game's random numbers.
	uint32 state = m_nPriorityState;
	// The state must not be 0: the shifts would keep it 0, all priorities would be equal, and with
	// no rotations rising fire times would grow the tree into a chain.
	state ^= state << 13;
	state ^= state >> 17;
	state ^= state << 5;
	m_nPriorityState = state;
	event->m_nTreePriority = state;

	while (event->m_pTreeParent && event->m_nTreePriority > event->m_pTreeParent->m_nTreePriority)
		RotateUp(event);
}

void CEventQueue::TreeRemove(EventQueuePrioritizedEvent_t *event)
{
	// Rotate the node down to a leaf, always lifting the child of higher
	// priority, then cut it off.
	while (event->m_pTreeLeft || event->m_pTreeRight)
	{
		EventQueuePrioritizedEvent_t *child;
		if (!event->m_pTreeLeft)
			child = event->m_pTreeRight;
		else if (!event->m_pTreeRight)
			child = event->m_pTreeLeft;
		else
			child = event->m_pTreeLeft->m_nTreePriority > event->m_pTreeRight->m_nTreePriority ? event->m_pTreeLeft
																								: event->m_pTreeRight;
		RotateUp(child);
	}
	*TreeLink(event) = nullptr;
	// Cleared last, because TreeLink finds the link to cut through the parent.
	event->m_pTreeParent = nullptr;
}

void CEventQueue::DeliverDueEvents()
{
	if (g_bEntityIOPaused && g_nEntityIOStepBudget < 1)
		return;

	for (int passCount = 0;; ++passCount)
	{
		EventQueuePrioritizedEvent_t *event = m_Events.m_pNext;
		if (!event || event->m_flFireTime > Now())
			return;
		// Checked only after a further event has proved to be due, so exactly kMaxEventsPerPass
		// deliveries with nothing left raise no warning.
		if (passCount == kMaxEventsPerPass)
		{
			Warning("Entity I/O: more than %d events fell due in one tick (outputs feeding each other without delay?); "
					"the rest wait for the next tick\n",
				kMaxEventsPerPass);
			return;
		}

		CModelCacheLock lock;

		// The event leaves the queue before its inputs run: an input that
		// cancels events of its caller or target, or clears the queue, can
		// no longer reach the record being delivered. Events the inputs queue
		// are already in the list when the next one is taken.
		Unlink(event);

		CBaseEntity *activator = event->m_pActivator.Get();
		CBaseEntity *caller = event->m_pCaller.Get();
		const char *input = QueuedTextOrEmpty(event->m_iTargetInput);
		bool delivered = false;

		if (event->m_iTarget)
		{
			CBaseEntity *target = nullptr;
			while ((target = gEntList.FindEntityNamed(target, event->m_iTarget, caller, activator, caller)) !=
				nullptr)
			{
				target->ReceiveInput(input, activator, caller, event->m_VariantValue, event->m_iOutputID);
				delivered = true;
			}
		}

		// AddByName leaves this handle empty and AddForEntity leaves the name null, so an event
		// takes one of the two ways.
		if (CBaseEntity *target = event->m_pEntTarget.Get())
		{
			target->ReceiveInput(input, activator, caller, event->m_VariantValue, event->m_iOutputID);
			delivered = true;
		}
		else if (!delivered && event->m_iTarget)
		{
			// No entity has that target name: try it as a classname.
			CBaseEntity *target = nullptr;
			while ((target = gEntList.FindEntityOfClass(target, event->m_iTarget)) != nullptr)
			{
				target->ReceiveInput(input, activator, caller, event->m_VariantValue, event->m_iOutputID);
				delivered = true;
			}
		}

		if (!delivered)
		{
			DevMsg(2, "unhandled input: (%s) -> (%s), from (%s,%s); target entity not found\n", input,
				QueuedTextOrEmpty(event->m_iTarget), caller ? caller->GetClassname() : "",
				caller ? caller->GetEntityName() : "");
		}

		delete event;

		// The budget is used up per event, whether or not a target was found: with 2, the first
		// delivery leaves 1 and goes on, the second leaves 0 and stops. The first test covers an
		// input that paused the queue itself while the budget was 0.
		if (g_bEntityIOPaused)
		{
			if (g_nEntityIOStepBudget < 1)
				return;
			const bool last = g_nEntityIOStepBudget == 1;
			g_nEntityIOStepBudget--;
			if (last)
				return;
		}
	}
}

void CEventQueue::CancelEventsFrom(CBaseEntity *caller)
{
	// Events without a caller also give null below, so a null argument would cancel all of those.
	if (!caller)
		return;
	EventQueuePrioritizedEvent_t *event = m_Events.m_pNext;
	while (event)
	{
		EventQueuePrioritizedEvent_t *next = event->m_pNext;
		if (event->m_pCaller.Get() == caller)
			UnlinkAndFree(event);
		event = next;
	}
}

void CEventQueue::CancelInputOn(CBaseEntity *target, const char *inputPrefix)
{
	// Events queued by name have no entity in the handle, so a null target would match them.
	if (!target)
		return;
	const char *prefix = QueuedTextOrEmpty(inputPrefix);
	const size_t prefixLength = strlen(prefix);
	EventQueuePrioritizedEvent_t *event = m_Events.m_pNext;
	while (event)
	{
		EventQueuePrioritizedEvent_t *next = event->m_pNext;
		// Compares just the length of the prefix, with case: "Open" also matches "OpenNow", and an
		// empty prefix matches any input of the target. Events queued by name are not found, even
		// if the name means this entity.
		if (event->m_pEntTarget.Get() == target &&
			strncmp(QueuedTextOrEmpty(event->m_iTargetInput), prefix, prefixLength) == 0)
		{
			UnlinkAndFree(event);
		}
		event = next;
	}
}

// Frees the records without unlinking each, since the list and the tree are both dropped at the
// end. An event being delivered is already out of the list and is not touched.
void CEventQueue::Clear()
{
	EventQueuePrioritizedEvent_t *event = m_Events.m_pNext;
	while (event)
	{
		EventQueuePrioritizedEvent_t *next = event->m_pNext;
		delete event;
		event = next;
	}
	m_Events.m_pNext = nullptr;
	m_pTreeRoot = nullptr;
}

// Walks the list; m_iListCount is not a running count, it is set from here when saving and read
// back when restoring.
int CEventQueue::Count() const
{
	int count = 0;
	for (const EventQueuePrioritizedEvent_t *event = m_Events.m_pNext; event; event = event->m_pNext)
		count++;
	return count;
}

int CEventQueue::WriteToSave(ISave *save)
{
	if (!save)
		return 0;
	// Must be set before the queue's block is written, as it is the field that block holds.
	m_iListCount = Count();

	const DataDescMap *queueMap = BuildDataDescMap();
	if (!save->WriteFields("EventQueue", this, nullptr, queueMap->fields, queueMap->fieldCount))
		return 0;

	const DataDescMap *eventMap = EventQueuePrioritizedEvent_t::BuildDataDescMap();
	// Goes front to back, so events with equal fire times keep their order when each is added
	// again.
	for (EventQueuePrioritizedEvent_t *event = m_Events.m_pNext; event; event = event->m_pNext)
	{
		if (!save->WriteFields("PEvent", event, nullptr, eventMap->fields, eventMap->fieldCount))
			return 0;
	}
	return 1;
}

int CEventQueue::ReadFromSave(IRestore *restore)
{
	// Comes before the test, so the queue ends up empty even without restore data.
	Clear();
	if (!restore)
		return 0;

	const DataDescMap *queueMap = BuildDataDescMap();
	if (!restore->ReadFields("EventQueue", this, nullptr, queueMap->fields, queueMap->fieldCount))
		return 0;

	// The count comes from the saved game. Events are read one block at a
	// time, so a count the data do not back ends at the first missing block;
	// a negative one marks the block as damaged.
	if (m_iListCount < 0)
	{
		Warning("Saved event queue has a bad event count (%d): no event is restored\n",
			static_cast<int>(m_iListCount));
		return 0;
	}

	const DataDescMap *eventMap = EventQueuePrioritizedEvent_t::BuildDataDescMap();
	for (int i = 0; i < m_iListCount; i++)
	{
		EventQueuePrioritizedEvent_t saved;
		if (!restore->ReadFields("PEvent", &saved, nullptr, eventMap->fields, eventMap->fieldCount))
			return 0;

		// The add methods take a delay, so the fire time is turned back into one: 12.5 at time 12
		// gives 0.5. An overdue event gets a negative delay and is due at once.
		const float delay = saved.m_flFireTime - Now();
		CBaseEntity *activator = saved.m_pActivator.Get();
		CBaseEntity *caller = saved.m_pCaller.Get();
		if (CBaseEntity *target = saved.m_pEntTarget.Get())
		{
			AddForEntity(target, QueuedTextOrEmpty(saved.m_iTargetInput), saved.m_VariantValue, delay, activator, caller,
				saved.m_iOutputID);
		}
		else
		{
			AddByName(QueuedTextOrEmpty(saved.m_iTarget), QueuedTextOrEmpty(saved.m_iTargetInput), saved.m_VariantValue, delay,
				activator, caller, saved.m_iOutputID);
		}
	}
	return 1;
}

void CEventQueue::Dump()
{
	Msg("Dumping event queue. Current time is: %.2f\n", static_cast<double>(Now()));
	for (EventQueuePrioritizedEvent_t *event = m_Events.m_pNext; event; event = event->m_pNext)
	{
		const variant_t &value = event->m_VariantValue;
		const char *valueText =
			value.FieldType() == FIELD_STRING ? QueuedTextOrEmpty(value.String()) : value.ToText();
		CBaseEntity *activator = event->m_pActivator.Get();
		CBaseEntity *caller = event->m_pCaller.Get();
		Msg("   (%.2f) Target: '%s', Input: '%s', Parameter '%s'. Activator: '%s', Caller '%s'.  \n",
			static_cast<double>(event->m_flFireTime), QueuedTextOrEmpty(event->m_iTarget),
			QueuedTextOrEmpty(event->m_iTargetInput), valueText,
			activator ? CBaseEntity::GetDebugLabel(activator) : "None",
			caller ? CBaseEntity::GetDebugLabel(caller) : "None");
	}
	Msg("Finished dump.\n");
}

void ServiceEntityEventQueue()
{
	g_EntityEventQueue.DeliverDueEvents();
}

namespace
{
void DumpEventQueueCommand()
{
	g_EntityEventQueue.Dump();
}

ConCommand dumpeventqueue("dumpeventqueue", DumpEventQueueCommand,
	"Dump the contents of the Entity I/O event queue to the console.", FCVAR_CHEAT);
} // namespace

// ---------------------------------------------------------------------------
// The saved-game block.

namespace
{
// ReadRestoreHeaders has to run before Restore, as it decides whether the block is loaded. With a
// version other than 1 the queue is left as it is, not even cleared.
class CEventQueue_SaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char *GetBlockName() override { return "EventQueue"; }

	void Save(ISave *save) override { g_EntityEventQueue.WriteToSave(save); }

	void WriteSaveHeaders(ISave *save) override
	{
		const int16 version = 1;
		save->WriteShort(&version, 1);
	}

	void ReadRestoreHeaders(IRestore *restore) override
	{
		int16 version = 0;
		restore->ReadShort(&version, 1, 0);
		m_bDoLoad = version == 1;
	}

	void Restore(IRestore *restore, bool createPlayers) override
	{
		if (m_bDoLoad)
			g_EntityEventQueue.ReadFromSave(restore);
	}

private:
	bool m_bDoLoad = false;
};

CEventQueue_SaveRestoreBlockHandler g_EventQueueSaveRestoreBlockHandler;
} // namespace

ISaveRestoreBlockHandler *GetEventQueueBlockHandler()
{
	return &g_EventQueueSaveRestoreBlockHandler;
}

// ---------------------------------------------------------------------------
// The save proxy entity.

REGISTER_ENTITY_FACTORY(event_queue_saveload_proxy, CEventQueueSaveLoadProxy);

// The queue is written only if the base class succeeded, and its result becomes the status, so a
// failed queue write is reported as a failed save of this entity.
int CEventQueueSaveLoadProxy::SaveState(ISave &save)
{
	int status = BaseClass::SaveState(save);
	if (status)
		status = g_EntityEventQueue.WriteToSave(&save);
	return status;
}

int CEventQueueSaveLoadProxy::RestoreState(IRestore &restore)
{
	int status = BaseClass::RestoreState(restore);
	if (!status)
		return 0;
	g_EntityEventQueue.ReadFromSave(&restore);
	// The entity only carries the queue through the save; after the queue has been read it asks to
	// be removed.
	UTIL_RemoveEntity(this);
	return status;
}
