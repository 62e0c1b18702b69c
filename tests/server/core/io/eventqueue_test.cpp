/*
 * Covers the global event queue from adding to delivery, cancelling, pausing, dumping and saving,
 * and at the end the entity handle lists. Events go in with a delay on top of a clock that starts
 * at 10, wait in one linked list sorted by fire time, and find their targets only when delivered.
 * The entities made by the fixture note each input in m_Received and can run m_OnInput, which lets
 * a test change the queue in the middle of a delivery. The queue is shared state, so some tests
 * clear it before they start a second scenario.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/imdlcache.h"
#include "iotest.h"
#include "server/core/engineinterfaces.h"
#include "server/core/io/eventqueue.h"
#include "server/core/level/entityfactory.h"
#include "game_shared/save/saverestore.h"
#include "server/core/util/entityutils.h"
#include "server/physics/entityhandlelist.h"
#include "spewcapture.h"
#include "tier1/convar.h"

namespace
{
class EventQueueTest : public IoTest
{
protected:
	// The input names of the queued events, in queue order.
	static std::vector<std::string> QueuedInputs()
	{
		std::vector<std::string> inputs;
		for (EventQueuePrioritizedEvent_t *event = g_EntityEventQueue.FirstEvent(); event; event = event->m_pNext)
			inputs.push_back(event->m_iTargetInput ? event->m_iTargetInput : "");
		return inputs;
	}

	static std::vector<std::string> ReceivedInputs(const CIoTestEntity *entity)
	{
		std::vector<std::string> inputs;
		for (const CIoTestEntity::Received &received : entity->m_Received)
			inputs.push_back(received.input);
		return inputs;
	}

	static void QueueByName(const char *target, const char *input, float delay, CBaseEntity *caller = nullptr)
	{
		g_EntityEventQueue.AddByName(target, input, variant_t(), delay, nullptr, caller, 0);
	}
};

// m_nDepth comes back to zero only when each lock was released, while m_nBegins never falls and so
// tells how many locks were taken.
class CCountingModelCache : public IModelCache
{
public:
	void BeginLock() override { ++m_nDepth, ++m_nBegins; }
	void EndLock() override { --m_nDepth; }
	int m_nDepth = 0;
	int m_nBegins = 0;
};
} // namespace

TEST_F(EventQueueTest, EventsKeepFireTimeOrderAndEqualTimesTheirAddingOrder)
{
	// The fire times become 12, 10, 11, 10, 12. An event goes behind those with an equal time, so
	// First0 stays ahead of Second0.
	QueueByName("t", "Late", 2.0f);
	QueueByName("t", "First0", 0.0f);
	QueueByName("t", "Mid", 1.0f);
	QueueByName("t", "Second0", 0.0f);
	QueueByName("t", "Late2", 2.0f);
	EXPECT_EQ(QueuedInputs(), (std::vector<std::string>{"First0", "Second0", "Mid", "Late", "Late2"}));

	// A delay that is not a number (a connection's "nan") goes after all
	// others and leaves the order of the rest intact.
	g_EntityEventQueue.Clear();
	// Queued first so that each later event has to be placed ahead of it. A less-than comparison
	// with NaN is false both ways, so a search by one plain comparison could stop at this event
	// and break the order.
	QueueByName("t", "NotANumber", std::numeric_limits<float>::quiet_NaN());
	QueueByName("t", "Two", 2.0f);
	QueueByName("t", "One", 1.0f);
	QueueByName("t", "Never", std::numeric_limits<float>::infinity());
	EXPECT_EQ(QueuedInputs(), (std::vector<std::string>{"One", "Two", "Never", "NotANumber"}));

	// Many random times, with many equal ones, interleaved with removals from
	// the middle: the queue always equals a stable sort of what is left.
	g_EntityEventQueue.Clear();
	std::mt19937 random(1234);
	std::vector<std::pair<float, int>> expected;
	CIoTestEntity *caller = Make("io_test", "caller");
	for (int i = 0; i < 2000; i++)
	{
		// Fifty delays from 0 to 12.25 are shared by 2000 events, so ties are common. Steps of
		// 0.25 are exact in a float, which keeps equal delays equal after the current time is
		// added.
		const float delay = static_cast<float>(random() % 50) * 0.25f;
		const std::string name = std::to_string(i);
		g_EntityEventQueue.AddByName("t", MakePooledString(name.c_str()), variant_t(), delay, nullptr,
			i % 7 == 0 ? caller : nullptr, 0);
		if (i % 7 != 0)
			expected.push_back({delay, i});
	}
	// Takes out each seventh event, 286 in all, and leaves 1714. If a removal left a link or
	// position wrong, the order below or the later insertion would show it.
	g_EntityEventQueue.CancelEventsFrom(caller);
	std::stable_sort(expected.begin(), expected.end(),
		[](const auto &a, const auto &b) { return a.first < b.first; });
	std::vector<std::string> expectedNames;
	for (const auto &entry : expected)
		expectedNames.push_back(std::to_string(entry.second));
	EXPECT_EQ(QueuedInputs(), expectedNames);

	// Later additions still find their places.
	QueueByName("t", "Again", 0.25f);
	std::vector<std::string> inputs = QueuedInputs();
	auto again = std::find(inputs.begin(), inputs.end(), "Again");
	ASSERT_NE(again, inputs.end());
	const size_t position = static_cast<size_t>(again - inputs.begin());
	// An event with an equal fire time goes behind those already there, so the new one belongs
	// after all events with a delay of 0.25 or less.
	size_t upToQuarter = 0;
	for (const auto &entry : expected)
		upToQuarter += entry.first <= 0.25f ? 1 : 0;
	EXPECT_EQ(position, upToQuarter);
}

TEST_F(EventQueueTest, DeliveryTakesWhatIsDueAtTheCurrentTime)
{
	CIoTestEntity *target = Make("io_test", "target");
	QueueByName("target", "TakeVoid", 0.0f);
	QueueByName("target", "TakeString", 0.001f);
	g_EntityEventQueue.DeliverDueEvents();
	EXPECT_EQ(ReceivedInputs(target), (std::vector<std::string>{"TakeVoid"}));
	EXPECT_EQ(g_EntityEventQueue.Count(), 1);

	// The second event was 0.001 seconds away and stayed in the queue; it is delivered once the
	// clock has reached its time.
	SetTime(10.001f);
	ServiceEntityEventQueue();
	EXPECT_EQ(ReceivedInputs(target), (std::vector<std::string>{"TakeVoid", "TakeString"}));
	EXPECT_EQ(g_EntityEventQueue.Count(), 0);
}

TEST_F(EventQueueTest, InputsQueuedWithoutDelayArriveInTheSameDelivery)
{
	CIoTestEntity *first = Make("io_test", "first");
	CIoTestEntity *second = Make("io_test", "second");
	// Runs while the first event is being delivered. The new event is due at the same time as
	// second's TakeVoid and so goes behind it, but still within the running pass.
	first->m_OnInput = [&](CIoTestEntity *self, const inputdata_t &) {
		g_EntityEventQueue.AddByName("second", "TakeString", variant_t(), 0.0f, nullptr, self, 0);
	};
	QueueByName("first", "TakeVoid", 0.0f);
	QueueByName("second", "TakeVoid", 0.0f);
	g_EntityEventQueue.DeliverDueEvents();
	EXPECT_EQ(ReceivedInputs(second), (std::vector<std::string>{"TakeVoid", "TakeString"}));
	EXPECT_EQ(second->m_Received[1].caller, first);
	EXPECT_EQ(g_EntityEventQueue.Count(), 0);
}

// Two entities whose inputs queue each other without delay: the pass ends
// after the most events one pass delivers, the loop goes on next pass, and
// other events wait their turn instead of the tick never ending.
TEST_F(EventQueueTest, InputsFeedingEachOtherWithoutDelayEndThePass)
{
	CIoTestEntity *ping = Make("io_test", "ping");
	CIoTestEntity *pong = Make("io_test", "pong");
	// Each delivered input queues exactly one more, so one event is waiting after each delivery.
	// Without the limit on a pass this delivery would never return.
	ping->m_OnInput = [](CIoTestEntity *self, const inputdata_t &) {
		g_EntityEventQueue.AddByName("pong", "TakeVoid", variant_t(), 0.0f, nullptr, self, 0);
	};
	pong->m_OnInput = [](CIoTestEntity *self, const inputdata_t &) {
		g_EntityEventQueue.AddByName("ping", "TakeVoid", variant_t(), 0.0f, nullptr, self, 0);
	};
	QueueByName("ping", "TakeVoid", 0.0f);
	CSpewCapture spew;
	g_EntityEventQueue.DeliverDueEvents();
	EXPECT_EQ(ping->m_Received.size() + pong->m_Received.size(), static_cast<size_t>(CEventQueue::kMaxEventsPerPass));
	EXPECT_EQ(g_EntityEventQueue.Count(), 1);
	EXPECT_TRUE(spew.Contains("events fell due in one tick"));

	g_EntityEventQueue.DeliverDueEvents();
	EXPECT_EQ(ping->m_Received.size() + pong->m_Received.size(),
		2 * static_cast<size_t>(CEventQueue::kMaxEventsPerPass));
	g_EntityEventQueue.Clear();
}

TEST_F(EventQueueTest, EachDeliveredEventHoldsTheModelCacheLock)
{
	CIoTestEntity *target = Make("io_test", "target");
	CCountingModelCache cache;
	IModelCache *previous = mdlcache;
	mdlcache = &cache;
	// Stays at -1 if the input never arrives, which a starting value of 0 could not tell from an
	// input run without the lock.
	int depthInside = -1;
	target->m_OnInput = [&](CIoTestEntity *, const inputdata_t &) { depthInside = cache.m_nDepth; };
	QueueByName("target", "TakeVoid", 0.0f);
	QueueByName("nobody", "TakeVoid", 0.0f);
	g_EntityEventQueue.DeliverDueEvents();
	// cache is a local, so the global pointer must be set back before the test ends.
	mdlcache = previous;
	EXPECT_EQ(depthInside, 1);
	// The event for "nobody" reaches no entity but takes the lock as well, hence two begins.
	EXPECT_EQ(cache.m_nBegins, 2);
	EXPECT_EQ(cache.m_nDepth, 0);
}

TEST_F(EventQueueTest, PausedDeliveryStepsThroughTheBudget)
{
	CIoTestEntity *target = Make("io_test", "target");
	for (int i = 0; i < 5; i++)
		QueueByName("target", "TakeVoid", 0.0f);
	g_bEntityIOPaused = true;
	g_nEntityIOStepBudget = 0;
	g_EntityEventQueue.DeliverDueEvents();
	EXPECT_EQ(target->m_Received.size(), 0u);

	// Each delivered event uses up one step, so three of the five arrive and the budget ends at 0.
	g_nEntityIOStepBudget = 3;
	g_EntityEventQueue.DeliverDueEvents();
	EXPECT_EQ(target->m_Received.size(), 3u);
	EXPECT_EQ(g_nEntityIOStepBudget, 0);

	// Once not paused, delivery ignores the budget: it is still 0, yet the last two events arrive.
	g_bEntityIOPaused = false;
	g_EntityEventQueue.DeliverDueEvents();
	EXPECT_EQ(target->m_Received.size(), 5u);
}

TEST_F(EventQueueTest, TargetsAreSelectedAtDelivery)
{
	CIoTestEntity *a = Make("io_test", "door_a");
	CIoTestEntity *b = Make("io_test", "door_b");
	CIoTestEntity *lamp = Make("io_lamp", "lamp");
	CIoTestEntity *other = Make("io_lamp", "other_lamp");
	CIoTestEntity *activator = Make("io_test", "player");

	// By name with a wildcard, resolving the activator at delivery.
	g_EntityEventQueue.AddByName("door_*", "TakeVoid", variant_t(), 0.0f, activator, nullptr, 5);
	// A name no entity has, taken as a classname.
	QueueByName("io_lamp", "TakeVoid", 0.0f);
	// One entity, even though it has a name.
	g_EntityEventQueue.AddForEntity(lamp, "TakeString", variant_t(), 0.0f, nullptr, nullptr, 0);
	// An entity gone before delivery.
	g_EntityEventQueue.QueueInput(other, "TakeString", 0.0f, nullptr, nullptr, 0);
	// Removal only marks the entities; the cleanup makes them go away, and the handles in the
	// queued events then resolve to null. Both steps have to come before the delivery for that.
	UTIL_RemoveEntity(activator);
	UTIL_RemoveEntity(other);
	gEntList.CleanupDeleteList();

	CSpewCapture spew;
	g_EntityEventQueue.DeliverDueEvents();
	ASSERT_EQ(a->m_Received.size(), 1u);
	ASSERT_EQ(b->m_Received.size(), 1u);
	EXPECT_EQ(a->m_Received[0].activator, nullptr);   // gone by then
	EXPECT_EQ(a->m_Received[0].outputID, 5);
	// No entity is named "io_lamp", so the name is tried as a classname. other_lamp has that class
	// too but is already gone.
	EXPECT_EQ(ReceivedInputs(lamp), (std::vector<std::string>{"TakeVoid", "TakeString"}));
	EXPECT_NE(spew.DevText().find("unhandled input: (TakeString) -> (), from (,); target entity not found\n"),
		std::string::npos);
}

TEST_F(EventQueueTest, UnhandledEventsNameTheirCaller)
{
	CIoTestEntity *caller = Make("io_test", "btn");
	CSpewCapture spew;
	QueueByName("nobody", "Open", 0.0f, caller);
	g_EntityEventQueue.DeliverDueEvents();
	// An event that finds no target is reported once and still leaves the queue, so it is not
	// tried again on the next pass.
	EXPECT_EQ(spew.DevText(), "unhandled input: (Open) -> (nobody), from (io_test,btn); target entity not found\n");
	EXPECT_EQ(g_EntityEventQueue.Count(), 0);
}

TEST_F(EventQueueTest, CancellingByCallerAndByInputPrefix)
{
	CIoTestEntity *gun = Make("io_test", "gun");
	CIoTestEntity *other = Make("io_test", "other");
	g_EntityEventQueue.QueueInput(gun, "HideWeapon", 1.0f, nullptr, nullptr, 0);
	g_EntityEventQueue.QueueInput(gun, "hideweapon", 1.0f, nullptr, nullptr, 0);   // case counts
	g_EntityEventQueue.QueueInput(gun, "ShowWeapon", 1.0f, nullptr, nullptr, 0);
	g_EntityEventQueue.QueueInput(other, "HideWeapon", 1.0f, nullptr, nullptr, 0);
	QueueByName("gun", "HideWeapon", 1.0f);   // by name: untouched
	// An event goes only if it was queued for this very entity and its input begins with the given
	// text, case included. That takes out one of the five.
	g_EntityEventQueue.CancelInputOn(gun, "Hide");
	EXPECT_EQ(QueuedInputs(), (std::vector<std::string>{"hideweapon", "ShowWeapon", "HideWeapon", "HideWeapon"}));
	// The event queued by name has no entity target, and the empty text matches any input, so a
	// null entity must cancel nothing or that event would be lost.
	g_EntityEventQueue.CancelInputOn(nullptr, "");
	EXPECT_EQ(g_EntityEventQueue.Count(), 4);

	g_EntityEventQueue.Clear();
	QueueByName("x", "FromGun", 1.0f, gun);
	QueueByName("x", "FromOther", 1.0f, other);
	QueueByName("x", "FromGun2", 2.0f, gun);
	g_EntityEventQueue.CancelEventsFrom(gun);
	g_EntityEventQueue.CancelEventsFrom(nullptr);
	EXPECT_EQ(QueuedInputs(), (std::vector<std::string>{"FromOther"}));
}

TEST_F(EventQueueTest, InputsMayCancelOrClearWhileTheQueueDelivers)
{
	CIoTestEntity *target = Make("io_test", "target");
	CIoTestEntity *caller = Make("io_test", "caller");
	int calls = 0;
	// The first call takes away the record that is being delivered, and the second one empties the
	// whole queue. The delivery loop can therefore not rely on a record or a next pointer it held
	// before the input ran.
	target->m_OnInput = [&](CIoTestEntity *self, const inputdata_t &data) {
		++calls;
		if (calls == 1)
		{
			// The caller of the event being delivered, and this entity's own
			// queued inputs: including the record being delivered.
			g_EntityEventQueue.CancelEventsFrom(data.pCaller);
			g_EntityEventQueue.CancelInputOn(self, "");
		}
		else
		{
			g_EntityEventQueue.Clear();
		}
	};
	g_EntityEventQueue.AddForEntity(target, "TakeVoid", variant_t(), 0.0f, nullptr, caller, 0);
	g_EntityEventQueue.AddForEntity(target, "TakeVoid", variant_t(), 0.0f, nullptr, caller, 0);
	QueueByName("target", "TakeString", 0.0f);
	QueueByName("target", "TakeAnything", 0.0f);
	QueueByName("target", "TakeVoid", 5.0f);
	g_EntityEventQueue.DeliverDueEvents();
	// The first call cancels the second TakeVoid, which has the same caller and target. The events
	// queued by name stay, so TakeString arrives next, and its call clears TakeAnything and the
	// TakeVoid due at 15.
	EXPECT_EQ(ReceivedInputs(target), (std::vector<std::string>{"TakeVoid", "TakeString"}));
	EXPECT_EQ(g_EntityEventQueue.Count(), 0);
}

TEST_F(EventQueueTest, DumpListsEveryEvent)
{
	CIoTestEntity *activator = Make("io_test", "player");
	CIoTestEntity *unnamed = Make("io_plain");
	variant_t value;
	value.AssignInt(3);
	g_EntityEventQueue.AddByName("door", "Open", value, 1.0f, activator, unnamed, 0);
	g_EntityEventQueue.AddForEntity(unnamed, "Close", variant_t(), 2.5f, nullptr, nullptr, 0);
	CSpewCapture spew;
	ConCommandBase *command = ConVar_FindCommandBase("dumpeventqueue");
	ASSERT_NE(command, nullptr);
	EXPECT_STREQ(command->GetHelpText(), "Dump the contents of the Entity I/O event queue to the console.");
	EXPECT_TRUE(command->HasFlags(FCVAR_CHEAT));
	static_cast<ConCommand *>(command)->Run();
	// An entity without a name is shown by its classname, an event queued for an entity has an
	// empty target name, and a missing activator or caller reads 'None'. The times are 10 + 1 and
	// 10 + 2.5.
	EXPECT_EQ(spew.Text(),
		"Dumping event queue. Current time is: 10.00\n"
		"   (11.00) Target: 'door', Input: 'Open', Parameter '3'. Activator: 'player', Caller 'io_plain'.  \n"
		"   (12.50) Target: '', Input: 'Close', Parameter ''. Activator: 'None', Caller 'None'.  \n"
		"Finished dump.\n");
}

// ---------------------------------------------------------------------------
// Saved games

namespace
{
class EventQueueSaveTest : public EventQueueTest
{
protected:
	// Buffers are freed here and not in the tests because an ASSERT_ macro returns from the test
	// body at once and would skip the freeing.
	void TearDown() override
	{
		for (CSaveRestoreBuffer *buffer : m_Buffers)
			FreeSaveRestoreBuffer(buffer);
		EventQueueTest::TearDown();
	}

	CSaveRestoreBuffer *NewBuffer(int size)
	{
		CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(size);
		m_Buffers.push_back(buffer);
		// Save and restore get the current time as their base, so that fire times come back
		// exactly as Snapshot compares them.
		buffer->m_GameInfo.time = gpGlobals->m_flCurTime;
		return buffer;
	}

	// An entity table over the entities, record i for entity i.
	void AttachTable(CSaveRestoreBuffer *buffer, const std::vector<CBaseEntity *> &entities)
	{
		m_Table.resize(entities.size());
		for (size_t i = 0; i < entities.size(); i++)
		{
			m_Table[i].Clear();
			m_Table[i].id = static_cast<int32>(i);
			m_Table[i].hEnt = entities[i]->GetEntityHandle();
		}
		// The buffer points into m_Table, so the table must not be resized while a buffer still
		// uses it.
		buffer->m_GameInfo.pTable = m_Table.data();
		buffer->m_GameInfo.tableCount = static_cast<int32>(m_Table.size());
	}

	// Copies what identifies an event, so that a list taken before Clear can be compared with the
	// restored one. The caller is not part of it and needs its own check.
	struct Snapshot
	{
		float fireTime;
		std::string target;
		std::string input;
		CBaseHandle entityTarget;
		CBaseHandle activator;
		std::string value;
		int outputID;

		bool operator==(const Snapshot &other) const
		{
			return fireTime == other.fireTime && target == other.target && input == other.input &&
				entityTarget == other.entityTarget && activator == other.activator && value == other.value &&
				outputID == other.outputID;
		}
	};

	static std::vector<Snapshot> Snap()
	{
		std::vector<Snapshot> events;
		for (EventQueuePrioritizedEvent_t *event = g_EntityEventQueue.FirstEvent(); event; event = event->m_pNext)
		{
			events.push_back({event->m_flFireTime, event->m_iTarget ? event->m_iTarget : "",
				event->m_iTargetInput ? event->m_iTargetInput : "", event->m_pEntTarget, event->m_pActivator,
				event->m_VariantValue.ToText(), event->m_iOutputID});
		}
		return events;
	}

	std::vector<CSaveRestoreBuffer *> m_Buffers;
	std::vector<entitytable_t> m_Table;
};
} // namespace

TEST_F(EventQueueSaveTest, SavingAndRestoringKeepsOrderAndFireTimes)
{
	CIoTestEntity *lamp = Make("io_test", "lamp");
	CIoTestEntity *player = Make("io_test", "player");
	variant_t text;
	text.AssignString(MakePooledString("param"));
	// The fire times are 11.5, 10.5, 11.5, 11.5. TurnOn comes first, and the other three share a
	// time, so a restore that lost the adding order among equals would be noticed.
	g_EntityEventQueue.AddByName("door", "Open", text, 1.5f, player, nullptr, 11);
	g_EntityEventQueue.AddForEntity(lamp, "TurnOn", variant_t(), 0.5f, nullptr, player, 12);
	g_EntityEventQueue.AddByName("door", "Close", variant_t(), 1.5f, nullptr, nullptr, 13);
	g_EntityEventQueue.AddByName("door", "Lock", variant_t(), 1.5f, nullptr, nullptr, 14);
	const std::vector<Snapshot> before = Snap();

	CSaveRestoreBuffer *buffer = NewBuffer(8192);
	AttachTable(buffer, {lamp, player});
	{
		CSave save(buffer);
		EXPECT_EQ(g_EntityEventQueue.WriteToSave(&save), 1);
	}
	g_EntityEventQueue.Clear();
	QueueByName("stale", "Gone", 0.0f);   // restoring clears first

	buffer->SetPosition(0);
	{
		CRestore restore(buffer);
		EXPECT_EQ(g_EntityEventQueue.ReadFromSave(&restore), 1);
	}
	EXPECT_EQ(Snap(), before);
	ASSERT_EQ(g_EntityEventQueue.Count(), 4);
	EXPECT_EQ(g_EntityEventQueue.FirstEvent()->m_pCaller.Get(), player);
}

TEST_F(EventQueueSaveTest, TheBlockHandlerReadsOnlyItsOwnVersion)
{
	ISaveRestoreBlockHandler *handler = GetEventQueueBlockHandler();
	EXPECT_STREQ(handler->GetBlockName(), "EventQueue");
	QueueByName("door", "Open", 1.0f);

	CSaveRestoreBuffer *buffer = NewBuffer(4096);
	{
		CSave save(buffer);
		handler->WriteSaveHeaders(&save);
		handler->Save(&save);
	}
	int16 version;
	memcpy(&version, buffer->m_pBaseData, 2);
	EXPECT_EQ(version, 1);

	g_EntityEventQueue.Clear();
	buffer->SetPosition(0);
	{
		CRestore restore(buffer);
		// The version is the first thing in the buffer, so the headers have to be read before
		// Restore gets to the events.
		handler->ReadRestoreHeaders(&restore);
		handler->Restore(&restore, false);
	}
	EXPECT_EQ(QueuedInputs(), (std::vector<std::string>{"Open"}));

	// Another version: the queue is left as it is.
	version = 2;
	memcpy(buffer->m_pBaseData, &version, 2);
	// A restore that went ahead would clear the queue and bring back only Open. On is still there
	// afterwards, so nothing was cleared.
	QueueByName("lamp", "On", 1.0f);
	buffer->SetPosition(0);
	{
		CRestore restore(buffer);
		handler->ReadRestoreHeaders(&restore);
		handler->Restore(&restore, false);
	}
	EXPECT_EQ(QueuedInputs(), (std::vector<std::string>{"Open", "On"}));
}

TEST_F(EventQueueSaveTest, BadCountsAndMissingBlocksFailTheRead)
{
	QueueByName("a", "One", 1.0f);
	QueueByName("b", "Two", 2.0f);
	CSaveRestoreBuffer *buffer = NewBuffer(4096);
	{
		CSave save(buffer);
		ASSERT_EQ(g_EntityEventQueue.WriteToSave(&save), 1);
	}
	const int written = buffer->GetPosition();

	// The count sits after the "EventQueue" set's header, count and the
	// field's header.
	struct Case
	{
		int32 count;
		int result;
		std::vector<std::string> inputs;
	};
	const Case cases[] = {
		{2, 1, {"One", "Two"}},
		{1, 1, {"One"}},
		{5, 0, {"One", "Two"}},    // the events read so far stay
		{-3, 0, {}},
	};
	for (const Case &test : cases)
	{
		memcpy(buffer->m_pBaseData + 12, &test.count, 4);
		// Made just as long as the saved data: with a count of 5 the third event finds no bytes
		// left.
		CSaveRestoreBuffer *copy = NewBuffer(written);
		memcpy(copy->m_pBaseData, buffer->m_pBaseData, static_cast<size_t>(written));
		memcpy(static_cast<void *>(copy->m_pSymbols), buffer->m_pSymbols, sizeof(char *) * SAVERESTORE_SYMBOL_COUNT);
		CSpewCapture spew;
		CRestore restore(copy);
		EXPECT_EQ(g_EntityEventQueue.ReadFromSave(&restore), test.result) << test.count;
		// No Clear is needed between cases, since a read starts by emptying the queue. With -3
		// this leaves nothing, though the case before left two events.
		EXPECT_EQ(QueuedInputs(), test.inputs) << test.count;
		if (test.count < 0)
		{
			EXPECT_EQ(spew.Text(), "Saved event queue has a bad event count (-3): no event is restored\n");
		}
	}
}

TEST_F(EventQueueSaveTest, TheProxyEntityCarriesTheQueueAndRemovesItself)
{
	IServerNetworkable *networkable = GetEntityFactoryDictionary()->CreateByClassname("event_queue_saveload_proxy");
	ASSERT_NE(networkable, nullptr);
	CBaseEntity *proxy = networkable->GetEntityObject();
	m_Context.Track(proxy);
	EXPECT_STREQ(proxy->GetDeclaredClassName(), "CEventQueueSaveLoadProxy");

	QueueByName("door", "Open", 1.0f);
	CSaveRestoreBuffer *buffer = NewBuffer(4096);
	{
		CSave save(buffer);
		EXPECT_EQ(proxy->SaveState(save), 1);
	}
	// With the queue emptied, Open can come back only from what the proxy wrote.
	g_EntityEventQueue.Clear();
	buffer->SetPosition(0);
	{
		CRestore restore(buffer);
		EXPECT_EQ(proxy->RestoreState(restore), 1);
	}
	EXPECT_EQ(QueuedInputs(), (std::vector<std::string>{"Open"}));
	EXPECT_TRUE(proxy->IsMarkedForDeletion());
}

// ---------------------------------------------------------------------------
// Entity handle lists

TEST_F(EventQueueTest, HandleListsHoldEachEntityOnce)
{
	CIoTestEntity *a = Make("io_test", "a");
	CIoTestEntity *b = Make("io_test", "b");
	CIoTestEntity *gone = Make("io_test", "gone");
	const int pooled = EntityHandleListPoolCount();
	{
		CEntityHandleList list;
		list.Add(a);
		list.Add(b);
		list.Add(a);
		list.Add(gone);
		EXPECT_EQ(list.Count(), 3);
		UTIL_RemoveEntity(gone);
		gEntList.CleanupDeleteList();
		list.Add(nullptr);   // an item whose entity is gone counts as a match
		EXPECT_EQ(list.Count(), 3);

		list.Remove(a);   // also drops the item whose entity is gone
		EXPECT_EQ(list.Count(), 1);
		ASSERT_NE(list.m_pHead, nullptr);
		EXPECT_EQ(list.m_pHead->m_hEntity.Get(), b);
		EXPECT_EQ(EntityHandleListPoolCount(), pooled + 1);
	}
	EXPECT_EQ(EntityHandleListPoolCount(), pooled);
}

TEST_F(EventQueueTest, AFullHandleListPoolRefusesWithAWarning)
{
	const int free = 256 - EntityHandleListPoolCount();
	// A list holds an entity once, so using up the pool takes one list for each free item. The
	// last list is one too many.
	std::vector<CEntityHandleList> lists(static_cast<size_t>(free) + 1);
	CIoTestEntity *entity = Make("io_test", "e");
	CSpewCapture spew;
	for (CEntityHandleList &list : lists)
		list.Add(entity);
	EXPECT_EQ(lists.back().Count(), 0);
	EXPECT_EQ(lists.front().Count(), 1);
	EXPECT_EQ(spew.Text(), "CEntityHandleList::Add: the pool \"g_EntListMemPool\" is full\n");
}
