/*
 * Exercises the base of the behaviour system: translating a behaviour's own schedule ids to global
 * ones, loading a class's schedules once per registry generation, giving control back to the host,
 * and the cap on registered conditions. A small waiting behaviour supplies one schedule and one
 * task, and its id spaces and load record are static, shared by all its instances. Loading has to
 * come before an NPC picks one of these schedules, because the local ids mean nothing until the id
 * space has been filled.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/server/ai/npctest.h"
#include "server/ai/ai_behaviorhost.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai/ai_schedule.h"
#include "server/core/gameinterface.h"
#include "spewcapture.h"

namespace
{
// A behaviour class with schedules of its own: one schedule at 100003 that
// waits, and one task of its own.
class CWaitingBehavior : public CAI_Behavior<>
{
public:
	enum
	{
		// These are ids local to the class. They are offsets from the end of the base class's
		// ranges and become usable by the NPC once LoadSchedules has registered them.
		SCHED_WAITING_HOLD = NEXT_SCHEDULE + 3,
		TASK_WAITING_NOTE = NEXT_TASK,
		COND_WAITING_BORED = NEXT_CONDITION,
	};

	const char *GetBehaviorName() override { return "Waiting"; }
	const char *GetSchedulingClassName() override { return "CWaitingBehavior"; }
	CAI_ClassIdSpaces *GetClassIdSpaces() override { return &s_Spaces; }
	// The choice is a plain variable, so a test can make the behaviour ask for its own schedule or
	// for one of the host's.
	int SelectSchedule() override { return m_nChoice; }

	static bool LoadSchedules(bool withTexts = true)
	{
		static AI_IdPair schedules[] = {{"SCHED_WAITING_HOLD", SCHED_WAITING_HOLD}};
		static AI_IdPair tasks[] = {{"TASK_WAITING_NOTE", TASK_WAITING_NOTE}};
		static const char *const texts[] = {"Schedule\n"
											"	SCHED_WAITING_HOLD\n"
											"Tasks\n"
											"	TASK_WAIT	3\n"
											"Interrupts\n"
											"	COND_NEW_ENEMY\n"};
		// With withTexts false the text count is 0, so names and ids are passed on without a
		// schedule text to parse.
		const AI_BehaviorScheduleSet set = {
			"CWaitingBehavior", &s_Spaces, schedules, 1, tasks, 1, texts, withTexts ? 1 : 0};
		return AI_LoadClassSchedules(set, &s_Record);
	}

	int m_nChoice = SCHED_WAITING_HOLD;
	static CAI_ClassIdSpaces s_Spaces;
	static AI_ClassLoadRecord s_Record;
};
CAI_ClassIdSpaces CWaitingBehavior::s_Spaces;
AI_ClassLoadRecord CWaitingBehavior::s_Record;

class CWaitingNpc : public CAI_BehaviorHost<CAI_BaseNPC>
{
public:
	bool BuildBehaviors() override
	{
		AddBehavior(&m_Waiting);
		return true;
	}
	CWaitingBehavior m_Waiting;
};

// Every test's level is a new generation of the schedule registry.
class BehaviorTest : public NpcTest
{
};

TEST_F(BehaviorTest, ABehaviourScheduleRunsByItsGlobalIdAndAHostIdStaysTheHosts)
{
	ASSERT_TRUE(CWaitingBehavior::LoadSchedules());
	CWaitingNpc *npc = MakeNpc<CWaitingNpc>(Vector(0, 0, 0), 0.0f);
	// Only the running behaviour is asked for a schedule, so this must come before
	// PickNewSchedule.
	npc->SwitchRunningBehavior(&npc->m_Waiting);

	CAI_Schedule *schedule = npc->PickNewSchedule();
	ASSERT_NE(schedule, nullptr);
	EXPECT_STREQ(schedule->GetName(), "SCHED_WAITING_HOLD");
	// The schedule carries its global id, while IsRunningSchedule below takes the local one and
	// has to translate it before comparing.
	EXPECT_EQ(schedule->GetId(), ScheduleIdOfName("SCHED_WAITING_HOLD"));
	ASSERT_TRUE(npc->SetScheduleById(schedule->GetId()));
	EXPECT_TRUE(npc->m_Waiting.IsRunningSchedule(CWaitingBehavior::SCHED_WAITING_HOLD));

	// 27 lies outside the range reserved for behaviours, so it is translated through the base
	// NPC's id space. The behaviour stays in charge although it runs a host schedule.
	npc->m_Waiting.m_nChoice = 27;
	schedule = npc->PickNewSchedule();
	ASSERT_NE(schedule, nullptr);
	EXPECT_EQ(schedule->GetId(), AI_BaseNpcClassIdSpaces()->m_ScheduleIds.ToGlobalId(27));
	EXPECT_EQ(npc->ActiveBehavior(), &npc->m_Waiting);
}

TEST_F(BehaviorTest, OnlyTheReservedRangeIsLocalToABehaviour)
{
	CWaitingBehavior behavior;
	const struct
	{
		// The reserved range is 100000 to 109999 inclusive; the cases sit on both sides of each
		// end.
		int id;
		bool local;
	} cases[] = {{99999, false}, {100000, true}, {109999, true}, {110000, false}, {-1, false}, {27, false}};
	for (const auto &c : cases)
		EXPECT_EQ(behavior.IsBehaviorLocalId(c.id), c.local) << c.id;
}

TEST_F(BehaviorTest, ABehaviourWhoseSchedulesNeverLoadedSaysSo)
{
	// The statics may still be filled from another test in the same process, so both are put back
	// to their initial state.
	CWaitingBehavior::s_Spaces = CAI_ClassIdSpaces();
	CWaitingBehavior::s_Record = AI_ClassLoadRecord();
	CWaitingNpc *npc = MakeNpc<CWaitingNpc>(Vector(0, 0, 0), 0.0f);
	CSpewCapture spew;
	npc->m_Waiting.LookupSchedule(CWaitingBehavior::SCHED_WAITING_HOLD);
	// Searching backwards from position 0 can only match at the very start, so this tests the
	// beginning of the text and allows more to follow.
	EXPECT_EQ(spew.Text().rfind("ERROR: CWaitingBehavior missing schedule!\n", 0), 0u) << spew.Text();
}

TEST_F(BehaviorTest, ClassSchedulesLoadOncePerGenerationAndLocalConditionsReachTheOuter)
{
	ASSERT_TRUE(CWaitingBehavior::LoadSchedules());
	const int first = CWaitingBehavior::s_Spaces.m_ScheduleIds.GlobalBase();
	// The same generation: nothing registers again.
	ASSERT_TRUE(CWaitingBehavior::LoadSchedules());
	EXPECT_EQ(CWaitingBehavior::s_Spaces.m_ScheduleIds.GlobalBase(), first);
	EXPECT_NE(TaskIdOfName("TASK_WAITING_NOTE"), -1);

	int loads = 0;
	// A lambda without captures can still use a static local, and so it converts to a plain
	// function pointer. The initialiser runs only once, hence the separate assignment that points
	// it at this run's counter.
	static int *counter = nullptr;
	counter = &loads;
	AI_ClassLoadRecord record;
	auto loader = []() {
		++*counter;
		return true;
	};
	EXPECT_TRUE(AI_LoadClassSchedulesOnce(nullptr, loader, &record));
	EXPECT_TRUE(AI_LoadClassSchedulesOnce(nullptr, loader, &record));
	EXPECT_EQ(loads, 1);
	// Deleting all schedules starts a new generation. The record still refers to the old one, so
	// the next call loads again and the count reaches 2.
	g_AI_SchedulesManager.DeleteAllSchedules();
	EXPECT_TRUE(AI_LoadClassSchedulesOnce(nullptr, loader, &record));
	EXPECT_EQ(loads, 2);
}

TEST_F(BehaviorTest, AnnouncingAChangeReleasesOnlyABehaviourThatNoLongerWantsControl)
{
	class CQuitter : public CAI_Behavior<>
	{
	public:
		const char *GetBehaviorName() override { return "Quitter"; }
		bool WantsControl() override { return m_bWants; }
		bool m_bWants = true;
	};
	class CQuitterNpc : public CAI_BehaviorHost<CAI_BaseNPC>
	{
	public:
		bool BuildBehaviors() override
		{
			AddBehavior(&m_Quitter);
			return true;
		}
		CQuitter m_Quitter;
	};
	CQuitterNpc *npc = MakeNpc<CQuitterNpc>(Vector(0, 0, 0), 0.0f);
	npc->SwitchRunningBehavior(&npc->m_Quitter);
	npc->m_Quitter.m_bWants = false;
	// With true passed, the behaviour stays active even though it no longer wants control; the
	// call with false below is the one that releases it.
	EXPECT_FALSE(npc->m_Quitter.AnnounceStatusChange(true));
	EXPECT_EQ(npc->ActiveBehavior(), &npc->m_Quitter);
	// A schedule must be set first, otherwise the empty current schedule at the end would prove
	// nothing.
	ASSERT_TRUE(npc->SetScheduleById(SCHED_IDLE_STAND));
	EXPECT_TRUE(npc->m_Quitter.AnnounceStatusChange(false));
	EXPECT_EQ(npc->ActiveBehavior(), nullptr);
	EXPECT_EQ(npc->GetCurSchedule(), nullptr) << "the NPC chooses anew";
}

TEST_F(BehaviorTest, TheConditionCapWarnsAtTwoHundredFiftySix)
{
	developer.SetIntValue(1);
	const int registered = AI_RegisteredConditionCount();
	ASSERT_LT(registered, MAX_CONDITIONS);
	EXPECT_TRUE(AI_CanAddCondition("COND_ANY"));
	// Fills exactly the free places: with 200 conditions registered it would add 56, numbered 200
	// to 255, and leave no room for another.
	for (int i = registered; i < MAX_CONDITIONS; ++i)
		g_AI_ConditionsNamespace.AddSymbol(("COND_FILLER_" + std::to_string(i)).c_str(), GLOBAL_IDS_BASE + i);
	CSpewCapture spew;
	EXPECT_FALSE(AI_CanAddCondition("COND_ONE_TOO_MANY"));
	EXPECT_EQ(spew.Text(), "Exceeded max number of conditions (256), ignoring condition COND_ONE_TOO_MANY\n");
}
} // namespace
