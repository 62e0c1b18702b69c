// The host's snapshot store over the server's own entities: packing once a
// tick (unchanged edicts keep their packed state), baselines, frames of the
// tick's shared state, each client's history and the shared encoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/checktransmitinfo.h"
#include "allocationcounter.h"
#include "entitytest.h"
#include "host/core/stringtables.h"
#include "host/net/snapshotreader.h"
#include "host/net/snapshotstore.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/serverclass.h"
#include "tier1/bitbuf.h"

namespace
{
class SnapshotStoreTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Tables.SetAllowCreation(true);
		m_pBaselines = m_Tables.CreateStringTable(SNAPSHOT_BASELINE_TABLE, CSnapshotStore::MAX_CLASSES);
		m_Tables.SetAllowCreation(false);
		m_Store.BeginLevel(g_pServerClassHead, m_pBaselines);
		m_All.ClearAll();
		for (uint32 &word : m_All.m_Words)
			word = ~0u;
	}
	void TearDown() override { m_Store.EndLevel(); }

	void Pack() { m_Store.PackTick(++m_nTick, m_Engine.PEntityOfEntIndex(0), MAX_EDICTS); }
	const SnapshotEntity &Slot(CBaseEntity *entity)
	{
		SnapshotFrame frame;
		m_Store.BuildFrame(m_All, frame);
		return frame.m_pState->m_Slots[entity->EntityIndex()];
	}
	// One client's update, read by its reader; answers the changes.
	SnapshotChanges Update(CSnapshotClientHistory &history, CSnapshotReader &reader)
	{
		std::vector<uint8> bytes(SNAPSHOT_MAX_BYTES);
		CBitWriter writer(bytes.data(), static_cast<int>(bytes.size()));
		EXPECT_TRUE(history.WriteUpdate(m_Store, m_All, writer));
		SnapshotChanges changes;
		std::string error;
		EXPECT_TRUE(reader.Read(bytes.data(), (writer.m_iCurBit + 7) / 8, changes, error)) << error;
		return changes;
	}
	int Kind(const SnapshotChanges &changes, CBaseEntity *entity)
	{
		for (const SnapshotChanges::Entity &change : changes.m_Entities)
		{
			if (change.m_nIndex == entity->EntityIndex())
				return change.m_nKind;
		}
		return -1;
	}

	CNetworkStringTableContainer m_Tables;
	INetworkStringTable *m_pBaselines = nullptr;
	CSnapshotStore m_Store;
	CEdictBitSet m_All;
	int m_nTick = 0;
};
} // namespace

TEST_F(SnapshotStoreTest, AnUnchangedEntityKeepsItsPackedStateAndChangeTick)
{
	CBaseEntity *still = m_Context.Make("info_target");
	CBaseEntity *moving = m_Context.Make("info_target");
	Pack();
	EXPECT_EQ(m_Store.GetPackedCount(), 2);
	const auto stillValues = Slot(still).m_Values.Shared();
	const int stillTick = Slot(still).m_nChangeTick;

	moving->AssignLocalOrigin(Vector(5, 0, 0));
	Pack();
	EXPECT_EQ(m_Store.GetPackedCount(), 1);
	EXPECT_EQ(Slot(still).m_Values.Shared(), stillValues);
	EXPECT_EQ(Slot(still).m_nChangeTick, stillTick);
	EXPECT_EQ(Slot(moving).m_nChangeTick, m_nTick);
	// The flags are the store's to clear.
	EXPECT_EQ(m_Engine.PEntityOfEntIndex(moving->EntityIndex())->m_fStateFlags & FL_EDICT_CHANGED, 0);

	// Flagged without a real change: packed, but the state and tick stay.
	const auto movingValues = Slot(moving).m_Values.Shared();
	m_Engine.PEntityOfEntIndex(moving->EntityIndex())->m_fStateFlags |= FL_EDICT_CHANGED;
	Pack();
	EXPECT_EQ(m_Store.GetPackedCount(), 1);
	EXPECT_EQ(Slot(moving).m_Values.Shared(), movingValues);
	EXPECT_EQ(Slot(moving).m_nChangeTick, m_nTick - 1);
}

TEST_F(SnapshotStoreTest, AClassesFirstPackedStateIsItsBaselineInTheTable)
{
	CBaseEntity *first = m_Context.Make("info_target");
	first->AssignLocalOrigin(Vector(1.03f, 2, 3));
	Pack();
	const int classIndex = Slot(first).m_nClass;
	ASSERT_GE(classIndex, 0);
	char name[16];
	snprintf(name, sizeof(name), "%d", classIndex);
	const int entry = m_pBaselines->FindStringIndex(name);
	ASSERT_NE(entry, INVALID_STRING_INDEX);
	int length = 0;
	EXPECT_NE(m_pBaselines->GetStringUserData(entry, &length), nullptr);
	EXPECT_GT(length, 0);
	// Kept as the client decodes it (the origin to 1/32 unit).
	const std::vector<NetPropValue> &baseline = m_Store.GetClasses()[static_cast<size_t>(classIndex)].m_Baseline;
	bool found = false;
	for (const NetPropValue &value : baseline)
	{
		const float x = value.m_Float[0];
		found = found || (x != 1.03f && std::fabs(x - 1.03f) < 1.0f / 32 && x * 32 == std::floor(x * 32));
	}
	EXPECT_TRUE(found);

	// A later entity of the class changes no baseline.
	CBaseEntity *second = m_Context.Make("info_target");
	second->AssignLocalOrigin(Vector(9, 9, 9));
	Pack();
	EXPECT_EQ(m_pBaselines->GetNumStrings(), 1);
}

// A level whose class list is the last level's takes that level's flattened
// classes again (the same serial); a different list, or any list after
// ForgetClasses (the server library unloaded), is flattened anew. Either
// way the classes are numbered in list order and start without baselines.
TEST_F(SnapshotStoreTest, ANewLevelTakesTheLastLevelsClassesWhileItsListIsTheSame)
{
	CBaseEntity *entity = m_Context.Make("info_target");
	entity->AssignLocalOrigin(Vector(5, 0, 0));
	Pack();
	const int classIndex = Slot(entity).m_nClass;
	ASSERT_GE(classIndex, 0);
	const std::vector<SnapshotClass> flattened = m_Store.GetClasses();
	ASSERT_GT(flattened.size(), 2u);
	uint64_t serial = m_Store.GetClassesSerial();
	ASSERT_NE(serial, 0u);

	CServerClassRecord *shorter = g_pServerClassHead->m_pNext;
	const struct
	{
		const char *what;
		CServerClassRecord *list;
		bool forget;
		bool taken;
	} steps[] = {
		{"the same list", g_pServerClassHead, false, true},
		{"the same list again", g_pServerClassHead, false, true},
		{"a list without its first record", shorter, false, false},
		{"the whole list after the shorter one", g_pServerClassHead, false, false},
		{"the same list after the library went", g_pServerClassHead, true, false},
	};
	for (const auto &step : steps)
	{
		m_Store.EndLevel();
		if (step.forget)
			m_Store.ForgetClasses();
		m_Store.BeginLevel(step.list, m_pBaselines);
		EXPECT_EQ(m_Store.GetClassesSerial() == serial, step.taken) << step.what;
		EXPECT_NE(m_Store.GetClassesSerial(), 0u) << step.what;
		serial = m_Store.GetClassesSerial();
		const size_t skipped = step.list == shorter ? 1 : 0;
		const std::vector<SnapshotClass> &classes = m_Store.GetClasses();
		ASSERT_EQ(classes.size() + skipped, flattened.size()) << step.what;
		for (size_t i = 0; i < classes.size(); i++)
		{
			EXPECT_EQ(classes[i].m_Name, flattened[i + skipped].m_Name) << step.what;
			EXPECT_EQ(classes[i].m_Props.size(), flattened[i + skipped].m_Props.size()) << classes[i].m_Name;
			EXPECT_EQ(m_Store.GetClassRecord(static_cast<int>(i))->m_ClassID, static_cast<int32>(i));
			EXPECT_EQ(classes[i].m_Baseline, std::vector<NetPropValue>(classes[i].m_Props.size())) << classes[i].m_Name;
		}
	}
	// The entity's class takes this level's first packed state as its
	// baseline, not the first level's.
	entity->AssignLocalOrigin(Vector(7, 0, 0));
	Pack();
	const std::vector<NetPropValue> &baseline = m_Store.GetClasses()[static_cast<size_t>(classIndex)].m_Baseline;
	EXPECT_TRUE(
		std::any_of(baseline.begin(), baseline.end(), [](const NetPropValue &v) { return v.m_Float[0] == 7.0f; }));
}

// A client's deltas: from its newest acknowledged frame, a full update until
// it acknowledges one; a freed entity is deleted, one replaced in its slot
// enters again with the new serial.
TEST_F(SnapshotStoreTest, UpdatesAreDeltasFromTheAcknowledgedFrame)
{
	CBaseEntity *a = m_Context.Make("info_target");
	CBaseEntity *b = m_Context.Make("info_target");
	CSnapshotClientHistory history;
	CSnapshotReader reader(&m_Store.GetClasses());
	Pack();
	SnapshotChanges changes = Update(history, reader);
	EXPECT_EQ(changes.m_nDeltaFromTick, -1);
	EXPECT_EQ(Kind(changes, a), SNAPSHOT_ENTER);

	// No acknowledgement yet: a full update again.
	a->AssignLocalOrigin(Vector(3, 0, 0));
	Pack();
	changes = Update(history, reader);
	EXPECT_EQ(changes.m_nDeltaFromTick, -1);

	history.Acknowledge(m_nTick);
	history.Acknowledge(m_nTick - 1); // an older one changes nothing
	a->AssignLocalOrigin(Vector(4, 0, 0));
	Pack();
	changes = Update(history, reader);
	EXPECT_EQ(changes.m_nDeltaFromTick, m_nTick - 1);
	ASSERT_EQ(changes.m_Entities.size(), 1u);
	EXPECT_EQ(Kind(changes, a), SNAPSHOT_DELTA);

	history.Acknowledge(m_nTick);
	const int index = b->EntityIndex();
	b->RemoveMe();
	gEntList.CleanupDeleteList();
	Pack();
	changes = Update(history, reader);
	ASSERT_EQ(changes.m_Entities.size(), 1u);
	EXPECT_EQ(changes.m_Entities[0].m_nIndex, index);
	EXPECT_EQ(changes.m_Entities[0].m_nKind, SNAPSHOT_DELETE);

	// Leaving the transmit set is no deletion.
	history.Acknowledge(m_nTick);
	m_All.Clear(a->EntityIndex());
	Pack();
	changes = Update(history, reader);
	EXPECT_EQ(Kind(changes, a), SNAPSHOT_LEAVE);
}

TEST_F(SnapshotStoreTest, ClientsOfOneTickShareTheEncodedChanges)
{
	std::vector<CBaseEntity *> entities;
	for (int i = 0; i < 8; ++i)
		entities.push_back(m_Context.Make("info_target"));
	CSnapshotClientHistory first, second;
	CSnapshotReader firstReader(&m_Store.GetClasses()), secondReader(&m_Store.GetClasses());
	Pack();
	Update(first, firstReader);
	Update(second, secondReader);
	first.Acknowledge(m_nTick);
	second.Acknowledge(m_nTick);
	for (CBaseEntity *entity : entities)
		entity->AssignLocalOrigin(entity->GetLocalOrigin() + Vector(1, 2, 3));
	Pack();
	std::vector<uint8> a(SNAPSHOT_MAX_BYTES), b(SNAPSHOT_MAX_BYTES);
	CBitWriter writerA(a.data(), static_cast<int>(a.size())), writerB(b.data(), static_cast<int>(b.size()));
	ASSERT_TRUE(first.WriteUpdate(m_Store, m_All, writerA));
	const int misses = m_Store.GetEncodeCache().m_nMisses;
	ASSERT_TRUE(second.WriteUpdate(m_Store, m_All, writerB));
	EXPECT_EQ(misses, 8);
	EXPECT_EQ(m_Store.GetEncodeCache().m_nHits, 8);
	EXPECT_EQ(m_Store.GetEncodeCache().m_nMisses, 8);
	// The same bits but for the sequence number (the first 32).
	ASSERT_EQ(writerA.m_iCurBit, writerB.m_iCurBit);
	EXPECT_EQ(memcmp(a.data() + 4, b.data() + 4, static_cast<size_t>((writerA.m_iCurBit + 7) / 8 - 4)), 0);
	SnapshotChanges changes;
	std::string error;
	EXPECT_TRUE(secondReader.Read(b.data(), (writerB.m_iCurBit + 7) / 8, changes, error)) << error;
	EXPECT_EQ(changes.m_Entities.size(), 8u);
}

TEST_F(SnapshotStoreTest, AcknowledgingDropsTheOlderFramesAndPackedValuesOutliveTheStore)
{
	CBaseEntity *a = m_Context.Make("info_target");
	CSnapshotClientHistory history;
	CSnapshotReader reader(&m_Store.GetClasses());
	int ticks[3] = {};
	for (int &tick : ticks)
	{
		a->AssignLocalOrigin(a->GetLocalOrigin() + Vector(1, 0, 0));
		Pack();
		Update(history, reader);
		tick = m_nTick;
	}
	// An acknowledgement of a tick never sent keeps what is there.
	history.Acknowledge(ticks[0] - 1);
	EXPECT_NE(history.FindFrame(ticks[0]), nullptr);
	history.Acknowledge(ticks[1]);
	EXPECT_EQ(history.FindFrame(ticks[0]), nullptr);
	EXPECT_NE(history.FindFrame(ticks[1]), nullptr);
	EXPECT_NE(history.FindFrame(ticks[2]), nullptr);
	a->AssignLocalOrigin(a->GetLocalOrigin() + Vector(1, 0, 0));
	Pack();
	EXPECT_EQ(Kind(Update(history, reader), a), SNAPSHOT_DELTA);
	EXPECT_EQ(history.GetLastDeltaFromTick(), ticks[1]);

	// A frame kept after its store is gone still holds its values, and lets
	// them go without the store.
	SnapshotFrame kept;
	{
		CSnapshotStore store;
		store.BeginLevel(g_pServerClassHead, nullptr);
		for (int tick = 1; tick <= 3; ++tick)
		{
			a->AssignLocalOrigin(Vector(static_cast<float>(tick), 0, 0));
			store.PackTick(tick, m_Engine.PEntityOfEntIndex(0), MAX_EDICTS);
		}
		store.BuildFrame(m_All, kept);
	}
	const SnapshotEntity &slot = kept.m_pState->m_Slots[a->EntityIndex()];
	EXPECT_EQ(slot.m_nChangeTick, 3);
	EXPECT_FALSE(slot.m_Values.Get().empty());
	kept = SnapshotFrame();
}

TEST_F(SnapshotStoreTest, SteadyTicksReuseWhatFramesLetGoAndAHeldFrameKeepsItsTick)
{
	std::vector<CBaseEntity *> entities;
	for (int i = 0; i < 4; ++i)
		entities.push_back(m_Context.Make("info_target"));
	CSnapshotClientHistory history;
	std::vector<uint8> bytes(SNAPSHOT_MAX_BYTES);
	SnapshotFrame held;
	std::vector<NetPropValue> heldValues;
	int heldTick = -1;
	int allocations = 0;
	for (int tick = 0; tick < 40; ++tick)
	{
		for (CBaseEntity *entity : entities)
			entity->AssignLocalOrigin(Vector(static_cast<float>(tick), 0, 0));
		CAllocationCounter counter;
		Pack();
		CBitWriter writer(bytes.data(), static_cast<int>(bytes.size()));
		ASSERT_TRUE(history.WriteUpdate(m_Store, m_All, writer));
		history.Acknowledge(m_nTick);
		if (tick >= 20)
			allocations += counter.Count();
		if (tick == 5)
		{
			m_Store.BuildFrame(m_All, held);
			heldValues = held.m_pState->m_Slots[entities[0]->EntityIndex()].m_Values.Get();
			heldTick = m_nTick;
		}
	}
	EXPECT_EQ(allocations, 0);
	// The frame held since tick 5 still has that tick's state and values,
	// though the store has reused states and value sets since.
	EXPECT_EQ(held.m_pState->m_nTick, heldTick);
	const SnapshotEntity &slot = held.m_pState->m_Slots[entities[0]->EntityIndex()];
	EXPECT_EQ(slot.m_Values.Get(), heldValues);
	EXPECT_NE(slot.m_Values.Get(), Slot(entities[0]).m_Values.Get());
}

TEST_F(SnapshotStoreTest, TheHistoryKeepsTheNewestFramesInItsRingAndDeltasFromThemAfterItWraps)
{
	CBaseEntity *a = m_Context.Make("info_target");
	CBaseEntity *b = m_Context.Make("info_target");
	CSnapshotClientHistory history;
	CSnapshotReader reader(&m_Store.GetClasses());
	const int total = CSnapshotClientHistory::MAX_FRAMES + 6;
	const int firstTick = m_nTick + 1;
	for (int i = 0; i < total; ++i)
	{
		a->AssignLocalOrigin(Vector(static_cast<float>(i), 0, 0));
		Pack();
		Update(history, reader);
	}
	// Unacknowledged: the newest MAX_FRAMES are kept, the older ones dropped.
	EXPECT_EQ(history.GetFrameCount(), CSnapshotClientHistory::MAX_FRAMES);
	EXPECT_EQ(history.FindFrame(firstTick + 5), nullptr);
	for (int tick = firstTick + 6; tick <= m_nTick; ++tick)
		ASSERT_NE(history.FindFrame(tick), nullptr) << tick;
	// A second update of the same tick replaces its frame.
	Update(history, reader);
	EXPECT_EQ(history.GetFrameCount(), CSnapshotClientHistory::MAX_FRAMES);
	EXPECT_EQ(history.FindFrame(m_nTick)->m_nTick, m_nTick);

	// A delta from a frame in a reused slot carries that frame's tick alone:
	// only a changed since then.
	history.Acknowledge(m_nTick - 3);
	EXPECT_EQ(history.GetFrameCount(), 4);
	a->AssignLocalOrigin(Vector(-1, 0, 0));
	Pack();
	SnapshotChanges changes = Update(history, reader);
	EXPECT_EQ(changes.m_nDeltaFromTick, m_nTick - 4);
	ASSERT_EQ(changes.m_Entities.size(), 1u);
	EXPECT_EQ(Kind(changes, a), SNAPSHOT_DELTA);
	EXPECT_EQ(Kind(changes, b), -1);

	// An update that does not fit keeps nothing; the next one still deltas
	// from the acknowledged frame.
	const int kept = history.GetFrameCount();
	uint8 tiny[4];
	CBitWriter small(tiny, sizeof(tiny));
	Pack();
	EXPECT_FALSE(history.WriteUpdate(m_Store, m_All, small));
	EXPECT_EQ(history.GetFrameCount(), kept);
	EXPECT_EQ(history.FindFrame(m_nTick), nullptr);
	Pack();
	changes = Update(history, reader);
	EXPECT_EQ(changes.m_nDeltaFromTick, m_nTick - 6);

	history.Reset();
	EXPECT_EQ(history.GetFrameCount(), 0);
	EXPECT_EQ(history.GetDeltaBaseTick(m_nTick + 1), -1);
}
