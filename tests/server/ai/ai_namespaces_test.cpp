/*
 * Checks how the local ids of a class translate to global ids and back, and how names are found in
 * the shared namespaces. Global ids start at 1000000000, and each class takes a block of them
 * beginning at its first registered local id. A lookup outside a class's own block goes on to its
 * parent, so the base must be bound and filled before the derived class. Bad registrations return
 * false and print an error.
 */
#include <gtest/gtest.h>

#include <string>

#include "server/ai/ai_namespaces.h"
#include "spewcapture.h"

namespace
{
// Fresh namespaces of the test's own, so the library's stay untouched.
class IdSpaceTest : public ::testing::Test
{
protected:
	CAI_GlobalNamespace m_Schedules, m_Tasks, m_Conditions;
};

TEST_F(IdSpaceTest, ARootBlockAndADerivedBlockTranslateBothWays)
{
	CAI_ClassIdSpaces base(true);
	ASSERT_TRUE(base.Init("CBase", &m_Schedules, &m_Tasks, &m_Conditions));
	// Local ids 0 to 86 fill 87 places, so the next free global id checked below is 1000000000 +
	// 87.
	for (int id = 0; id <= 86; ++id)
		ASSERT_TRUE(base.AddSchedule(id == 1 ? "SCHED_ONE" : ("S" + std::to_string(id)).c_str(), id, "CBase")) << id;
	EXPECT_EQ(base.m_ScheduleIds.ToGlobalId(1), 1000000001);
	EXPECT_EQ(base.m_ScheduleIds.ToLocalId(1000000001), 1);
	EXPECT_EQ(m_Schedules.SymbolToId("sched_one"), 1000000001);  // names ignore case
	EXPECT_EQ(m_Schedules.NextGlobalBase(), 1000000087);

	// A class bound after the base starts right after its block and
	// reaches the base's ids through its parent.
	CAI_ClassIdSpaces derived;
	ASSERT_TRUE(derived.Init("CDerived", &m_Schedules, &m_Tasks, &m_Conditions, &base));
	// Local 87 is this block's first id and takes the next free global id, 1000000087; local 1
	// lies outside the block and is answered by the base.
	ASSERT_TRUE(derived.AddSchedule("SCHED_DERIVED", 87, "CDerived"));
	EXPECT_EQ(derived.m_ScheduleIds.ToGlobalId(87), 1000000087);
	EXPECT_EQ(derived.m_ScheduleIds.ToGlobalId(1), 1000000001);
	EXPECT_EQ(derived.m_ScheduleIds.ToLocalId(1000000087), 87);
	// -1 is none in both forms; ids outside every block give -1.
	EXPECT_EQ(derived.m_ScheduleIds.ToGlobalId(-1), -1);
	EXPECT_EQ(derived.m_ScheduleIds.ToLocalId(-1), -1);
	EXPECT_EQ(derived.m_ScheduleIds.ToGlobalId(200), -1);
	EXPECT_STREQ(m_Schedules.IdToSymbol(-1), "<<null>>");
	// The text passed at registration was a temporary that ended with the call, so this lookup
	// relies on the namespace holding its own copy.
	EXPECT_STREQ(m_Schedules.IdToSymbol(1000000050), "S50");
	// An id without a name gives null, unlike -1, which has a printable name; callers must tell
	// the two apart before printing.
	EXPECT_EQ(m_Schedules.IdToSymbol(1000000099), nullptr);
}

TEST_F(IdSpaceTest, TaskAndScheduleShortcutsTranslateThroughTheBasesAndLeaveGlobalIdsAlone)
{
	CAI_ClassIdSpaces base(true);
	ASSERT_TRUE(base.Init("CBase", &m_Schedules, &m_Tasks, &m_Conditions));
	ASSERT_TRUE(base.AddTask("TASK_ZERO", 0, "CBase"));
	ASSERT_TRUE(base.AddSchedule("SCHED_ZERO", 0, "CBase"));
	CAI_ClassIdSpaces behavior;
	ASSERT_TRUE(behavior.Init("CBehavior", &m_Schedules, &m_Tasks, &m_Conditions, &base));
	// The local id may lie far above the base's: the global ids stay dense, and 100000 simply
	// becomes the start of this block.
	ASSERT_TRUE(behavior.AddTask("TASK_OWN", 100000, "CBehavior"));
	ASSERT_TRUE(behavior.AddSchedule("SCHED_OWN", 100000, "CBehavior"));
	const int ownTask = m_Tasks.SymbolToId("TASK_OWN");
	EXPECT_EQ(behavior.TaskToGlobalId(100000), ownTask);
	EXPECT_EQ(behavior.TaskToGlobalId(0), m_Tasks.SymbolToId("TASK_ZERO"));
	// A global id is not passed through: it is no local id of this class or its base, so the
	// answer is -1. Code that may hold either kind has to ask AI_IdIsGlobal first.
	EXPECT_EQ(behavior.TaskToGlobalId(ownTask), -1);  // global already
	EXPECT_EQ(behavior.TaskToGlobalId(-1), -1);
	EXPECT_EQ(behavior.TaskToGlobalId(100001), -1);
	EXPECT_EQ(behavior.ScheduleToLocal(m_Schedules.SymbolToId("SCHED_OWN")), 100000);
	EXPECT_EQ(behavior.ScheduleToLocal(m_Schedules.SymbolToId("SCHED_ZERO")), 0);
	EXPECT_EQ(behavior.ScheduleToLocal(1000000999), -1);

	const struct
	{
		int id;
		bool global;
	} cases[] = {{-1, true}, {1000000000, true}, {0, false}, {999999999, false}, {100000, false}};
	for (const auto &c : cases)
		EXPECT_EQ(AI_IdIsGlobal(c.id), c.global) << c.id;
}

TEST_F(IdSpaceTest, BadRegistrationsAreRefusedWithTheirMessages)
{
	CAI_ClassIdSpaces base(true);
	ASSERT_TRUE(base.Init("CBase", &m_Schedules, &m_Tasks, &m_Conditions));
	ASSERT_TRUE(base.AddSchedule("SCHED_A", 0, "CBase"));

	{
		// A derived class's first id must lie above the base's first id.
		CAI_ClassIdSpaces derived;
		derived.Init("CDerived", &m_Schedules, &m_Tasks, &m_Conditions, &base);
		CSpewCapture spew;
		// Local 0 equals the base's first id, which is not above it, so the registration fails.
		EXPECT_FALSE(derived.AddSchedule("SCHED_B", 0, "CDerived"));
		EXPECT_EQ(spew.Text(), "ERROR: Bad schedule LOCALID for CDerived\n");
	}

	CAI_ClassIdSpaces derived;
	derived.Init("CDerived", &m_Schedules, &m_Tasks, &m_Conditions, &base);
	ASSERT_TRUE(derived.AddTask("TASK_X", 150, "CDerived"));
	{
		CSpewCapture spew;
		// The first id added, 150, fixes where the block starts, so a later 149 would lie below it
		// and is refused.
		EXPECT_FALSE(derived.AddTask("TASK_Y", 149, "CDerived"));
		EXPECT_EQ(spew.Text(), "ERROR: task First added CDerived must be first LOCALID!\n");
	}
	{
		// No Init was called, so there is no namespace to take the name.
		CAI_IdSpace unbound;
		CSpewCapture spew;
		EXPECT_FALSE(unbound.AddSymbol("X", 5, "condition", "CNone"));
		EXPECT_EQ(spew.Text(), "ERROR: Adding symbol to uninitialized table CNone\n");
	}
}

TEST_F(IdSpaceTest, BindingAgainEmptiesTheBlockAndClearRestartsTheIds)
{
	CAI_IdSpace space(true);
	space.Init(&m_Tasks);
	ASSERT_TRUE(space.AddSymbol("TASK_A", 0, "task", "CBase"));
	// Only two names are added, but the block now spans 0 to 146.
	ASSERT_TRUE(space.AddSymbol("TASK_B", 146, "task", "CBase"));
	// Ids inside the block translate even without a name.
	EXPECT_EQ(space.ToGlobalId(145), 1000000145);
	EXPECT_EQ(m_Tasks.IdToSymbol(1000000145), nullptr);

	m_Tasks.Clear();
	EXPECT_EQ(m_Tasks.SymbolToId("TASK_A"), -1);
	// Clearing the namespace is followed by a new binding, which empties the block; that is why
	// 146 no longer translates.
	space.Init(&m_Tasks);
	EXPECT_EQ(space.ToGlobalId(146), -1);
	ASSERT_TRUE(space.AddSymbol("TASK_A", 0, "task", "CBase"));
	// The ids start over at 1000000000 instead of going on at 1000000147 after the old block.
	EXPECT_EQ(space.ToGlobalId(0), 1000000000);
	m_Tasks.AddSymbol("SQUAD", -1);  // -1 is ignored
	// Unknown names also give -1, so the ignored entry looks the same as one never added.
	EXPECT_EQ(m_Tasks.SymbolToId("SQUAD"), -1);
}
} // namespace
