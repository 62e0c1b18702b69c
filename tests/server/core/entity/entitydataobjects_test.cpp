/*
 * Checks the extra records that entities carry on the side, one per type at most, and the position
 * watcher lists built on them. Two states work together: a bit per type in the entity's
 * m_fDataObjectTypes, and the stores in the global g_DataObjectAccessSystem, which hold the
 * records. An entity looks at its bit first and asks the store only when it is set, so the tests
 * compare both views. The watcher tests move an entity with Move and read what CWatcher logged,
 * including when a watcher changes the list in the middle of a report.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "allocationcounter.h"
#include "entitytest.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/entity/entitydataobjects.h"
#include "server/core/entity/positionwatcher.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"

namespace
{
// A watcher that records whose position changed; a test may hang an action
// on the report.
class CWatcher : public CBaseEntity, public IPositionWatcher
{
public:
	// The report is logged before the action runs, so a watcher whose action drops itself or
	// destroys the whole list has still counted that report.
	void PositionChanged(CBaseEntity *entity) override
	{
		m_Reports.push_back(entity);
		if (m_OnReport)
			m_OnReport(entity);
	}

	// Kept in the order of arrival with repeats, so the size is the number of reports.
	std::vector<CBaseEntity *> m_Reports;
	// Empty unless a test sets it. The tests' lambdas capture local variables by reference, so
	// they may run only while the test body is active.
	std::function<void(CBaseEntity *)> m_OnReport;
};

// Compares each byte, padding included, so the caller must pass the record's full size. A size of
// 0 gives true.
bool IsAllZero(const void *record, size_t size)
{
	const unsigned char *bytes = static_cast<const unsigned char *>(record);
	for (size_t i = 0; i < size; i++)
	{
		if (bytes[i] != 0)
			return false;
	}
	return true;
}

class DataObjectsTest : public EntityTest<>
{
protected:
	// Starting up again keeps the stores already there, so this can run before each test. It also
	// brings them back if an earlier test shut the system down.
	void SetUp() override { g_DataObjectAccessSystem.InitSystem(); }

	template <class T = CBaseEntity>
	T *Make()
	{
		return m_Context.Make<T>("test_entity");
	}

	// Rebuilds the entity's absolute transform (which reports to watchers).
	static void Move(CBaseEntity *entity, const Vector &origin)
	{
		entity->AssignLocalOrigin(origin);
		// The result is dropped because the read itself is what matters: it brings the stale
		// transform up to date. One Move gives one report.
		entity->CurrentAbsOrigin();
	}
};

// ---------------------------------------------------------------------------
// Data objects

TEST_F(DataObjectsTest, CreateFindAndDestroyByType)
{
	// The sizes let the zero check cover whole records. DATAOBJECT_POSITIONWATCHER is not in this
	// table because its fresh record holds 0xFFFF as its list handle and would fail that check; it
	// has its own tests below.
	const struct
	{
		int type;
		size_t size;
	} types[] = {
		{DATAOBJECT_GROUNDLINK, sizeof(groundlink_t)},
		{DATAOBJECT_TOUCHLINK, sizeof(touchlink_t)},
		{DATAOBJECT_STEPSIMULATION, sizeof(StepSimulationData)},
		{DATAOBJECT_MODELWIDTHSCALE, sizeof(ModelWidthScale)},
		{DATAOBJECT_PHYSICSPUSHLIST, sizeof(physicspushlist_t)},
	};
	std::vector<CBaseEntity *> entities;
	// Forty records of one type exist at the same time, so a lookup has to tell the entities
	// apart.
	for (int i = 0; i < 40; i++)
		entities.push_back(Make());

	for (const auto &t : types)
	{
		// Adds the type number to failure messages, which would otherwise look alike for each row
		// of the table.
		SCOPED_TRACE(t.type);
		EXPECT_TRUE(g_DataObjectAccessSystem.HasStore(t.type));
		std::vector<void *> records;
		for (CBaseEntity *entity : entities)
		{
			EXPECT_FALSE(entity->HasAttachedDataObject(t.type));
			void *record = entity->CreateAttachedDataObject(t.type);
			ASSERT_NE(record, nullptr);
			EXPECT_TRUE(IsAllZero(record, t.size));
			EXPECT_TRUE(entity->HasAttachedDataObject(t.type));
			// Leaves a mark in the record. It shows below that a second create does not clear a
			// live record, and that a record made anew does not inherit old contents.
			std::memset(record, 0x5A, 4);
			records.push_back(record);
		}
		// Each entity finds its own record; creating again gives it back
		// unchanged.
		for (size_t i = 0; i < entities.size(); i++)
		{
			EXPECT_EQ(entities[i]->FindAttachedDataObject(t.type), records[i]);
			EXPECT_EQ(entities[i]->CreateAttachedDataObject(t.type), records[i]);
			EXPECT_EQ(static_cast<unsigned char *>(records[i])[0], 0x5A);
		}
		for (CBaseEntity *entity : entities)
		{
			entity->DestroyAttachedDataObject(t.type);
			EXPECT_FALSE(entity->HasAttachedDataObject(t.type));
			EXPECT_EQ(entity->FindAttachedDataObject(t.type), nullptr);
			// Asks the store without going through the entity's bit. The two checks above would
			// also pass if only the bit had been cleared and the record left behind.
			EXPECT_EQ(g_DataObjectAccessSystem.GetObject(t.type, entity), nullptr);
		}
		// Records made again take the destroyed ones' room (no allocation)
		// and start all zero, whatever the old ones held.
		{
			CAllocationCounter allocations;
			for (CBaseEntity *entity : entities)
			{
				void *record = entity->CreateAttachedDataObject(t.type);
				ASSERT_NE(record, nullptr);
				EXPECT_TRUE(IsAllZero(record, t.size));
				// Counting starts here, so the first create and the zero check are left out. Only
				// one destroy and the create after it must do without allocation.
				allocations.Reset();
				entity->DestroyAttachedDataObject(t.type);
				EXPECT_EQ(entity->CreateAttachedDataObject(t.type), record);
				EXPECT_EQ(allocations.Count(), 0);
				// Gives the room back so that the next entity starts from the same state.
				entity->DestroyAttachedDataObject(t.type);
			}
		}
	}
}

// The system's calls do not touch the entity's bit, and marking or clearing the bit does not touch
// the store. Code that uses the system directly has to keep the two in step itself.
TEST_F(DataObjectsTest, TheBitAloneDecidesWhetherTheStoreIsAsked)
{
	CBaseEntity *entity = Make();
	// Made through the system: the entity's bit is still clear.
	void *record = g_DataObjectAccessSystem.CreateObject(DATAOBJECT_MODELWIDTHSCALE, entity);
	ASSERT_NE(record, nullptr);
	EXPECT_EQ(entity->FindAttachedDataObject(DATAOBJECT_MODELWIDTHSCALE), nullptr);
	entity->DestroyAttachedDataObject(DATAOBJECT_MODELWIDTHSCALE);  // bit clear: nothing
	EXPECT_EQ(g_DataObjectAccessSystem.GetObject(DATAOBJECT_MODELWIDTHSCALE, entity), record);

	entity->MarkDataObjectType(DATAOBJECT_MODELWIDTHSCALE);
	EXPECT_EQ(entity->FindAttachedDataObject(DATAOBJECT_MODELWIDTHSCALE), record);
	entity->ClearDataObjectType(DATAOBJECT_MODELWIDTHSCALE);
	EXPECT_EQ(entity->FindAttachedDataObject(DATAOBJECT_MODELWIDTHSCALE), nullptr);
	// The bit is clear again, so the entity's own destroy call would do nothing. The record can
	// only be removed through the system.
	g_DataObjectAccessSystem.DestroyObject(DATAOBJECT_MODELWIDTHSCALE, entity);
	EXPECT_EQ(g_DataObjectAccessSystem.GetObject(DATAOBJECT_MODELWIDTHSCALE, entity), nullptr);
}

TEST_F(DataObjectsTest, ATypeWithoutAStoreKeepsOnlyItsBit)
{
	CBaseEntity *entity = Make();
	EXPECT_FALSE(g_DataObjectAccessSystem.HasStore(6));
	EXPECT_FALSE(g_DataObjectAccessSystem.HasStore(31));
	EXPECT_FALSE(g_DataObjectAccessSystem.HasStore(32));
	EXPECT_FALSE(g_DataObjectAccessSystem.HasStore(-1));
	// The result is null and yet the bit is set, so a set bit does not prove that there is a
	// record. Callers have to test the pointer.
	EXPECT_EQ(entity->CreateAttachedDataObject(31), nullptr);
	EXPECT_TRUE(entity->HasAttachedDataObject(31));
	EXPECT_EQ(entity->FindAttachedDataObject(31), nullptr);
	entity->DestroyAttachedDataObject(31);
	EXPECT_FALSE(entity->HasAttachedDataObject(31));
	EXPECT_EQ(entity->m_fDataObjectTypes, 0u);
	// Types outside 0 to 31 address nothing.
	EXPECT_EQ(g_DataObjectAccessSystem.CreateObject(40, entity), nullptr);
	EXPECT_FALSE(entity->HasAttachedDataObject(40));
}

TEST_F(DataObjectsTest, AnEntityTakesItsDataObjectsWithIt)
{
	CBaseEntity *plain = Make();
	plain->DestroyAllAttachedDataObjects();  // none: nothing
	EXPECT_EQ(plain->m_fDataObjectTypes, 0u);

	// The link lists through their own code, the other records directly.
	CBaseEntity *entity = Make();
	CBaseEntity *other = Make();
	ASSERT_NE(LinkGround(entity, other), nullptr);
	ASSERT_NE(entity->LinkTouch(other), nullptr);
	// Starts after the ground and touch links made above, so it relies on those two types being
	// numbered lower. It also makes a bare position watcher record, which the AddPositionWatcher
	// call below then gives a list.
	for (int type = DATAOBJECT_STEPSIMULATION; type < NUM_DATAOBJECT_TYPES; type++)
		ASSERT_NE(entity->CreateAttachedDataObject(type), nullptr);
	AddPositionWatcher(Make<CWatcher>(), entity);
	for (int type = 0; type < NUM_DATAOBJECT_TYPES; type++)
		ASSERT_TRUE(entity->HasAttachedDataObject(type)) << type;
	UTIL_RemoveEntity(entity);
	// Removal only queues the entity; this call carries it out. From here on the loop asks the
	// system, since the entity itself can no longer be asked.
	gEntList.CleanupDeleteList();
	for (int type = 0; type < NUM_DATAOBJECT_TYPES; type++)
		EXPECT_EQ(g_DataObjectAccessSystem.GetObject(type, entity), nullptr) << type;
}

TEST_F(DataObjectsTest, TheSystemMakesItsStoresAtStartUpAndDropsThemAtShutdown)
{
	CBaseEntity *entity = Make();
	void *record = entity->CreateAttachedDataObject(DATAOBJECT_PHYSICSPUSHLIST);
	// A second start-up keeps the stores it finds.
	EXPECT_TRUE(g_DataObjectAccessSystem.InitSystem());
	EXPECT_EQ(entity->FindAttachedDataObject(DATAOBJECT_PHYSICSPUSHLIST), record);

	// Drops the stores while the entity is alive with its bit still set, so a lookup has to cope
	// with a set bit and no store.
	g_DataObjectAccessSystem.ShutdownSystem();
	for (int type = 0; type < MAX_DATAOBJECT_TYPES; type++)
		EXPECT_FALSE(g_DataObjectAccessSystem.HasStore(type)) << type;
	EXPECT_EQ(entity->FindAttachedDataObject(DATAOBJECT_PHYSICSPUSHLIST), nullptr);

	EXPECT_TRUE(g_DataObjectAccessSystem.InitSystem());
	for (int type = 0; type < MAX_DATAOBJECT_TYPES; type++)
		EXPECT_EQ(g_DataObjectAccessSystem.HasStore(type), type < NUM_DATAOBJECT_TYPES) << type;
	// The new store has no record for the entity, whose bit is still set.
	EXPECT_EQ(entity->FindAttachedDataObject(DATAOBJECT_PHYSICSPUSHLIST), nullptr);
	// Here the bit is set but the new store holds no record. Destroying must still clear the bit.
	entity->DestroyAttachedDataObject(DATAOBJECT_PHYSICSPUSHLIST);
	EXPECT_FALSE(entity->HasAttachedDataObject(DATAOBJECT_PHYSICSPUSHLIST));
}

// ---------------------------------------------------------------------------
// Position watchers

TEST_F(DataObjectsTest, WatchersAreToldEachTimeTheTransformIsRebuilt)
{
	CBaseEntity *watched = Make();
	CWatcher *rope = Make<CWatcher>();
	CWatcher *other = Make<CWatcher>();
	AddPositionWatcher(rope, watched);
	AddPositionWatcher(rope, watched);  // once only
	AddPositionWatcher(other, watched);
	// Three adds, two entries: the repeated add of the same watcher is ignored.
	EXPECT_EQ(PositionWatcherCount(watched), 2);

	Move(watched, Vector(10.0f, 0.0f, 0.0f));
	Move(watched, Vector(20.0f, 0.0f, 0.0f));
	watched->CurrentAbsOrigin();  // up to date: no rebuild, no report
	EXPECT_EQ(rope->m_Reports, (std::vector<CBaseEntity *>{watched, watched}));
	EXPECT_EQ(other->m_Reports.size(), 2u);

	DropPositionWatcher(other, watched);
	DropPositionWatcher(other, watched);  // no longer listed: nothing
	Move(watched, Vector(30.0f, 0.0f, 0.0f));
	EXPECT_EQ(rope->m_Reports.size(), 3u);
	EXPECT_EQ(other->m_Reports.size(), 2u);

	// A child's transform is rebuilt with its parent's: its watchers hear.
	CBaseEntity *child = Make();
	child->AttachToParent(watched, -1);
	CWatcher *childWatcher = Make<CWatcher>();
	AddPositionWatcher(childWatcher, child);
	// Moving the parent leaves the child's transform stale. The child's watchers hear when the
	// child's own origin is read, and the report names the child, not the parent that moved.
	Move(watched, Vector(40.0f, 0.0f, 0.0f));
	child->CurrentAbsOrigin();
	EXPECT_EQ(childWatcher->m_Reports, std::vector<CBaseEntity *>{child});
}

TEST_F(DataObjectsTest, OnlyWatchersCanWatchButTheWatchedKeepsItsList)
{
	CBaseEntity *watched = Make();
	CBaseEntity *notAWatcher = Make();
	AddPositionWatcher(notAWatcher, watched);
	EXPECT_TRUE(watched->HasAttachedDataObject(DATAOBJECT_POSITIONWATCHER));
	// An empty list counts 0, while an entity without a list counts -1. The record is attached
	// even though the candidate was refused.
	EXPECT_EQ(PositionWatcherCount(watched), 0);
	Move(watched, Vector(1.0f, 2.0f, 3.0f));
	AddPositionWatcher(nullptr, watched);
	EXPECT_EQ(PositionWatcherCount(watched), 0);
}

TEST_F(DataObjectsTest, AWatcherThatWentAwayIsDroppedAtTheNextReport)
{
	CBaseEntity *watched = Make();
	CWatcher *rope = Make<CWatcher>();
	CWatcher *stays = Make<CWatcher>();
	AddPositionWatcher(rope, watched);
	AddPositionWatcher(stays, watched);
	UTIL_RemoveEntity(rope);
	gEntList.CleanupDeleteList();
	// Removing a watcher does not search the lists it is on, so the dead entry still counts. The
	// next report finds that it no longer leads to an entity and takes it out, which brings 2 down
	// to 1.
	EXPECT_EQ(PositionWatcherCount(watched), 2);
	Move(watched, Vector(5.0f, 0.0f, 0.0f));
	EXPECT_EQ(PositionWatcherCount(watched), 1);
	EXPECT_EQ(stays->m_Reports.size(), 1u);
}

TEST_F(DataObjectsTest, WatchersMayBeDroppedOrAddedWhileBeingTold)
{
	CBaseEntity *watched = Make();
	CWatcher *first = Make<CWatcher>();
	CWatcher *second = Make<CWatcher>();
	CWatcher *third = Make<CWatcher>();
	AddPositionWatcher(first, watched);
	AddPositionWatcher(second, watched);
	AddPositionWatcher(third, watched);

	// The first drops the next one and itself, and adds it back at the end.
	first->m_OnReport = [&](CBaseEntity *entity) {
		// Dropping the very next entry is the hard case: a walk that had already saved its next
		// place would step onto a removed entry.
		DropPositionWatcher(second, entity);
		DropPositionWatcher(first, entity);
		AddPositionWatcher(second, entity);
	};
	// The list starts as first, second, third. The first one's action turns it into third, second,
	// and the walk goes on from there, so each watcher is told once and two remain.
	Move(watched, Vector(1.0f, 0.0f, 0.0f));
	EXPECT_EQ(first->m_Reports.size(), 1u);
	EXPECT_EQ(third->m_Reports.size(), 1u);
	EXPECT_EQ(second->m_Reports.size(), 1u);  // told once, at its new place
	EXPECT_EQ(PositionWatcherCount(watched), 2);

	// A watcher that moves another watched entity: a report inside a report.
	CBaseEntity *other = Make();
	CWatcher *otherWatcher = Make<CWatcher>();
	AddPositionWatcher(otherWatcher, other);
	third->m_OnReport = [&](CBaseEntity *) {
		// The list is now third, second. The second watcher is dropped before its turn and stays
		// at one report, while the nested Move walks the other entity's list without disturbing
		// the outer walk.
		DropPositionWatcher(second, watched);
		Move(other, Vector(9.0f, 0.0f, 0.0f));
	};
	Move(watched, Vector(2.0f, 0.0f, 0.0f));
	EXPECT_EQ(third->m_Reports.size(), 2u);
	EXPECT_EQ(second->m_Reports.size(), 1u);
	EXPECT_EQ(otherWatcher->m_Reports, std::vector<CBaseEntity *>{other});

	// A watcher that takes the whole list away ends the report.
	third->m_OnReport = [&](CBaseEntity *entity) {
		entity->DestroyAttachedDataObject(DATAOBJECT_POSITIONWATCHER);
	};
	// Puts first behind third, the only one left. When third destroys the list, first has not had
	// its turn, so it stays at one report.
	AddPositionWatcher(first, watched);
	Move(watched, Vector(3.0f, 0.0f, 0.0f));
	EXPECT_EQ(first->m_Reports.size(), 1u);
	EXPECT_EQ(third->m_Reports.size(), 3u);
	EXPECT_FALSE(watched->HasAttachedDataObject(DATAOBJECT_POSITIONWATCHER));
	EXPECT_EQ(PositionWatcherCount(watched), -1);
}

TEST_F(DataObjectsTest, APositionWatcherRecordMadeDirectlyNamesNoList)
{
	CBaseEntity *watched = Make();
	CWatcher *rope = Make<CWatcher>();
	AddPositionWatcher(rope, watched);

	// A record made without AddPositionWatcher owns no list, so destroying
	// it leaves every other entity's list alone.
	CBaseEntity *bare = Make();
	auto *record = static_cast<CPositionWatcherList *>(bare->CreateAttachedDataObject(DATAOBJECT_POSITIONWATCHER));
	ASSERT_NE(record, nullptr);
	// 0xFFFF means that the record has no list. Any code that uses the handle must test for it
	// first.
	EXPECT_EQ(record->m_hWatcherList, 0xFFFF);
	EXPECT_EQ(PositionWatcherCount(bare), -1);
	Move(bare, Vector(1.0f, 0.0f, 0.0f));
	bare->DestroyAttachedDataObject(DATAOBJECT_POSITIONWATCHER);
	EXPECT_EQ(PositionWatcherCount(watched), 1);

	// Watching it later gives it a list of its own.
	AddPositionWatcher(rope, bare);
	EXPECT_EQ(PositionWatcherCount(bare), 1);
	Move(bare, Vector(2.0f, 0.0f, 0.0f));
	Move(watched, Vector(2.0f, 0.0f, 0.0f));
	// The exact match also shows that the earlier move of the bare entity, when its record had no
	// list, reached nobody.
	EXPECT_EQ(rope->m_Reports, (std::vector<CBaseEntity *>{bare, watched}));
}
} // namespace
