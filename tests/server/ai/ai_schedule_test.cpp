/*
 * Feeds schedule texts to the loader and checks the records it builds, the errors it prints and
 * the lookups by name and id. A schedule is a name, a Tasks list with one parameter for each task,
 * and an optional Interrupts list. Names are resolved through the ids that the level registers, so
 * the level has to exist before anything is loaded. An error ends the load with false, except for
 * an unknown interrupt condition, which is only reported.
 */
#include <gtest/gtest.h>

#include <string>

#include "ailevel.h"
#include "entitytest.h"
#include "server/ai/ai_default.h"
#include "server/ai/ai_schedule.h"
#include "spewcapture.h"

namespace
{
// The base NPC's names registered (the level), a schedule manager of the
// test's own.
class ScheduleLoaderTest : public EntityTest<>
{
protected:
	// The name CTest is what the error messages quote as the source of the text.
	bool Load(const char *text) { return m_Manager.LoadSchedulesFromBuffer("CTest", text, nullptr); }

	// Declared before the manager, so the names are registered first and outlive the schedules
	// that use them.
	CAILevel m_Level;
	CAI_ScheduleManager m_Manager;
};

TEST_F(ScheduleLoaderTest, TheExampleGivesOneTaskAndOneInterrupt)
{
	ASSERT_TRUE(Load("Schedule SCHED_IDLE_STAND Tasks TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE Interrupts COND_NEW_ENEMY"));
	CAI_Schedule *schedule = m_Manager.GetScheduleByName("sched_idle_stand");
	ASSERT_NE(schedule, nullptr);
	EXPECT_EQ(schedule->GetId(), 1000000001);
	ASSERT_EQ(schedule->NumTasks(), 1);
	EXPECT_EQ(schedule->GetTaskList()[0].iTask, TASK_SET_ACTIVITY);
	// Parameters are stored as floats whatever their kind, so an activity is compared after a
	// cast.
	EXPECT_EQ(schedule->GetTaskList()[0].flTaskData, static_cast<float>(ACT_IDLE));
	// Walks all 256 bits, so a stray interrupt would be noticed as well as a missing one; 26 is
	// the bit of COND_NEW_ENEMY.
	for (int bit = 0; bit < 256; ++bit)
		EXPECT_EQ(schedule->HasInterrupt(bit), bit == 26) << bit;
	EXPECT_EQ(m_Manager.GetScheduleByGlobalId(1000000001), schedule);
}

TEST_F(ScheduleLoaderTest, ParametersOfEveryKindAndEveryLetterCase)
{
	// Keywords, prefixes and values come in mixed case, and the first colon has spaces around it,
	// which the parser must accept.
	ASSERT_TRUE(Load("schedule SCHED_ALERT_FACE tasks TASK_REMEMBER memory : CUSTOM1 TASK_SUGGEST_STATE State:IDLE "
					 "TASK_SET_SCHEDULE SCHEDULE:SCHED_COMBAT_FACE TASK_WAIT 2.5 TASK_FIND_HINTNODE "
					 "HintFlags:Visible TASK_SET_FAIL_SCHEDULE Schedule:SCHED_FAIL TASK_WAIT_PVS Path:COVER "
					 "TASK_WAIT_RANDOM Goal:ENEMY_LKP TASK_SET_ACTIVITY Task:TASK_WAIT"));
	CAI_Schedule *schedule = m_Manager.GetScheduleByName("SCHED_ALERT_FACE");
	ASSERT_NE(schedule, nullptr);
	// The values stand in task order. CUSTOM1 becomes 2147483648, a power of two and so exact in a
	// float; the plain number 2.5 is taken as it is, and named schedules and tasks give their enum
	// values.
	const float expected[] = {2147483648.0f, 1.0f, static_cast<float>(SCHED_COMBAT_FACE), 2.5f, 1.0f,
		static_cast<float>(SCHED_FAIL), 2.0f, 2.0f, static_cast<float>(TASK_WAIT)};
	ASSERT_EQ(schedule->NumTasks(), 9);
	for (int i = 0; i < 9; ++i)
		EXPECT_EQ(schedule->GetTaskList()[i].flTaskData, expected[i]) << i;
	EXPECT_EQ(schedule->InterruptMask().IsAllClear(), true);
}

TEST_F(ScheduleLoaderTest, BadTextFailsWithItsMessageAndKeepsWhatWasMade)
{
	// Text without a Schedule keyword loads nothing and still succeeds. The task number in the
	// syntax message counts from 0: the first TASK_WAIT takes 1, and the second, #1, meets a task
	// name where its parameter should be.
	const struct
	{
		const char *text;
		bool result;
		const char *message;
	} cases[] = {
		{"", true, ""},
		{"Tasks", true, ""},
		{"Schedule SCHED_NO_SUCH Tasks", false, "ERROR: LoadSchd (CTest): Unknown schedule type (SCHED_NO_SUCH)\n"},
		{"Schedule SCHED_FAIL TASK_WAIT 1", false,
			"ERROR: LoadSchd (CTest): (SCHED_FAIL) Malformed AI Schedule.  Expecting 'Tasks' keyword.\n"},
		{"Schedule SCHED_FAIL Tasks TASK_NO_SUCH 1", false,
			"ERROR: LoadSchd (CTest): (SCHED_FAIL) Unknown task TASK_NO_SUCH!\n"},
		{"Schedule SCHED_FAIL Tasks TASK_WAIT 5 : 3", false,
			"ERROR: LoadSchd (CTest): Schedule (SCHED_FAIL),\n        Task (TASK_WAIT), has a malformed AI Task "
			"Argument = (5)\n"},
		{"Schedule SCHED_FAIL Tasks TASK_WAIT 1 TASK_WAIT TASK_WAIT", false,
			"ERROR: LoadSchd (CTest): (SCHED_FAIL) Bad syntax at task #1 (wasn't expecting TASK_WAIT)\n"},
		{"Schedule SCHED_FAIL Tasks TASK_SET_ACTIVITY ACTIVITY ACT_IDLE", false,
			"ERROR: LoadSchd (CTest): (SCHED_FAIL) Malformed AI Schedule.  Expecting ':' after type 'ACTIVITY.\n"},
		{"Schedule SCHED_FAIL Tasks TASK_SET_ACTIVITY ACTIVITY:ACT_NO_SUCH", false,
			"ERROR: LoadSchd (CTest): (SCHED_FAIL) Unknown activity ACT_NO_SUCH!\n"},
		{"Schedule SCHED_FAIL Tasks TASK_SET_SCHEDULE SCHEDULE:SCHED_NO_SUCH", false,
			"ERROR: LoadSchd 327 (CTest): (SCHED_FAIL) Unknown shedule SCHED_NO_SUCH!\n"},
		{"Schedule SCHED_FAIL Tasks TASK_SUGGEST_STATE STATE:ASLEEP", false,
			"ERROR: LoadSchd 348 (CTest): (SCHED_FAIL) Unknown shedule ASLEEP!\n"},
		{"Schedule SCHED_FAIL Tasks TASK_REMEMBER MEMORY:NOTHING", false,
			"ERROR: LoadSchd 370 (CTest): (SCHED_FAIL) Unknown shedule NOTHING!\n"},
		{"Schedule SCHED_FAIL Tasks TASK_WAIT Path COVER", false,
			"ERROR: LoadSchd (CTest): (SCHED_FAIL) Malformed AI Schedule.  Expecting ':' after type 'PATH.\n"},
		{"Schedule SCHED_FAIL Tasks TASK_WAIT Goal:NOWHERE", false,
			"ERROR: LoadSchd (CTest): (SCHED_FAIL) Unknown goal type  NOWHERE!\n"},
		{"Schedule SCHED_FAIL Tasks TASK_WAIT 1 Interrupts COND_NO_SUCH COND_NEW_ENEMY", true,
			"ERROR: LoadSchd (CTest): Schedule (SCHED_FAIL), Unknown condition COND_NO_SUCH!\n"},
	};
	for (const auto &c : cases)
	{
		// A manager for each case, because most cases define SCHED_FAIL and a shared manager would
		// stop them with the repeated-name error.
		CAI_ScheduleManager manager;
		CSpewCapture spew;
		EXPECT_EQ(manager.LoadSchedulesFromBuffer("CTest", c.text, nullptr), c.result) << c.text;
		// The whole output is compared, so an error followed by a second message would fail too.
		EXPECT_EQ(spew.Text(), c.message) << c.text;
	}
	// The record being defined stays, without tasks.
	CAI_ScheduleManager manager;
	CSpewCapture spew;
	EXPECT_FALSE(manager.LoadSchedulesFromBuffer("CTest", "Schedule SCHED_FAIL Tasks TASK_WAIT 1 TASK_NOPE 2", nullptr));
	ASSERT_NE(manager.GetScheduleByName("SCHED_FAIL"), nullptr);
	// TASK_WAIT 1 was read without error, yet the record has no tasks: they are stored only once
	// the whole schedule has been read. A failed load can therefore leave a named but empty
	// schedule.
	EXPECT_EQ(manager.GetScheduleByName("SCHED_FAIL")->NumTasks(), 0);
}

TEST_F(ScheduleLoaderTest, ARepeatedNameAbortsAndTheFirstDefinitionStays)
{
	ASSERT_TRUE(Load("Schedule SCHED_FAIL Tasks TASK_WAIT 1"));
	CSpewCapture spew;
	EXPECT_FALSE(Load("Schedule SCHED_FAIL Tasks TASK_WAIT 2 TASK_WAIT 3"));
	EXPECT_EQ(spew.Text(), "ERROR: file contains a schedule (SCHED_FAIL) that has already been defined!\n"
						   "       Aborting schedule load.\n");
	// The repeated text has two tasks, so a count of 1 proves that the first definition was
	// neither replaced nor extended.
	EXPECT_EQ(m_Manager.GetScheduleByName("SCHED_FAIL")->NumTasks(), 1);
}

TEST_F(ScheduleLoaderTest, TwoSchedulesInOneTextAndEmptyTaskLists)
{
	// The Schedule keyword ends the interrupt list before it, and a Tasks list may be empty. The
	// second schedule has no Interrupts part, so its mask must be clear and not carry over
	// COND_NEW_ENEMY from the first.
	ASSERT_TRUE(Load("Schedule SCHED_FAIL Tasks Interrupts COND_NEW_ENEMY Schedule SCHED_FAIL_NOSTOP Tasks TASK_WAIT 1"));
	EXPECT_EQ(m_Manager.GetScheduleByName("SCHED_FAIL")->NumTasks(), 0);
	EXPECT_EQ(m_Manager.GetScheduleByName("SCHED_FAIL_NOSTOP")->NumTasks(), 1);
	EXPECT_TRUE(m_Manager.GetScheduleByName("SCHED_FAIL_NOSTOP")->InterruptMask().IsAllClear());
}

TEST_F(ScheduleLoaderTest, MoreThanFiftyTasksFailInsteadOfOverrunning)
{
	std::string text = "Schedule SCHED_FAIL Tasks";
	// Exactly 50 tasks still fit; the next text asks for 51.
	for (int i = 0; i < 50; ++i)
		text += " TASK_WAIT 1";
	ASSERT_TRUE(Load(text.c_str()));
	EXPECT_EQ(m_Manager.GetScheduleByName("SCHED_FAIL")->NumTasks(), 50);

	// Another schedule name is needed, as SCHED_FAIL is now defined and would fail for that reason
	// instead.
	text = "Schedule SCHED_FAIL_NOSTOP Tasks";
	for (int i = 0; i < 51; ++i)
		text += " TASK_WAIT 1";
	CSpewCapture spew;
	EXPECT_FALSE(Load(text.c_str()));
	EXPECT_EQ(spew.Text(), "ERROR: LoadSchd (CTest): (SCHED_FAIL_NOSTOP) More than 50 tasks!\n");
}

TEST_F(ScheduleLoaderTest, DeletingAllRaisesTheGenerationAndLookupsReportMisses)
{
	ASSERT_TRUE(Load("Schedule SCHED_FAIL Tasks TASK_WAIT 1"));
	// Deleting raises this count by one, so code that saved it can tell that the schedule pointers
	// it holds are no longer valid.
	const int generation = m_Manager.Generation();
	m_Manager.DeleteAllSchedules();
	EXPECT_EQ(m_Manager.Generation(), generation + 1);
	EXPECT_FALSE(m_Manager.HasSchedules());
	CSpewCapture spew;
	EXPECT_EQ(m_Manager.GetScheduleByGlobalId(1000000080), nullptr);
	// The message names the schedule although none is loaded, because the name comes from the
	// registered ids and not from the manager.
	EXPECT_EQ(spew.Text(), "Couldn't find schedule (SCHED_FAIL)\n");
}

TEST_F(ScheduleLoaderTest, AnIdFindsItsNewestScheduleWhateverItsRange)
{
	CAI_Schedule *first = m_Manager.CreateSchedule("first", 1000000003);
	// The same id a second time makes another record, and the lookup by id must then prefer it to
	// the first.
	CAI_Schedule *newer = m_Manager.CreateSchedule("newer", 1000000003);
	CAI_Schedule *local = m_Manager.CreateSchedule("local", 7);
	// An id of 7 and one of 2000000000 lie well away from the ids around 1000000000, so the lookup
	// cannot count on one dense range.
	CAI_Schedule *far = m_Manager.CreateSchedule("far", 2000000000);
	EXPECT_NE(first, newer);
	EXPECT_EQ(m_Manager.GetScheduleByGlobalId(1000000003), newer);
	EXPECT_EQ(m_Manager.GetScheduleByGlobalId(7), local);
	EXPECT_EQ(m_Manager.GetScheduleByGlobalId(2000000000), far);
	CSpewCapture spew;
	EXPECT_EQ(m_Manager.GetScheduleByGlobalId(1000000002), nullptr);
	m_Manager.DeleteAllSchedules();
	// The id lookup has to be emptied with the schedules, or it would still return a deleted one.
	EXPECT_EQ(m_Manager.GetScheduleByGlobalId(1000000003), nullptr);
}
} // namespace
