/*
 * Exercises entity thinks from scheduling through running to reporting. A probe entity logs its
 * thinks as they run and can carry an action per think, so a test can reschedule, remove or slow
 * the entity from inside its own think. The fixture drives two independent clocks: the engine's
 * tick and current time, which decide what is due, and a fake platform clock, which decides how
 * long a think appears to take. Tests usually store a function, schedule it, move the tick and
 * call PhysicsRunDueThinks, while the dispatch tests call PhysicsDispatchThink directly and need
 * no schedule. The log, the clock and the console variables are global, so the fixture resets them
 * around each test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "entitytest.h"
#include "server/ai/ai_basenpc.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/util/entityutils.h"
#include "spewcapture.h"
#include "tier0/platform.h"
#include "tier0/vprof.h"

namespace
{
// The clock behind the engine's time query; thinks advance it to take time.
double g_flTestClock = 0.0;
// Counts reads so that a test can prove the clock was left alone, which the time value by itself
// could not show.
int g_nClockReads = 0;

double TestClock()
{
	g_nClockReads++;
	return g_flTestClock;
}

// Every think appends its label to the shared log, then runs its action.
std::vector<std::string> g_ThinkLog;

class CThinkProbe : public CBaseEntity
{
public:
	void MainThink() { Ran("main", m_OnMain); }
	void ThinkA() { Ran("A", m_OnA); }
	void ThinkB() { Ran("B", m_OnB); }
	// Records which field is about to change and what m_nNextThinkTick holds at that moment. A
	// notice sent after the store would capture the new tick instead of the old one.
	void NextThinkTickChangedAt(const void *field) override
	{
		m_ChangeNotices.push_back(field);
		m_nTickAtNotice = m_nNextThinkTick;
	}
	bool IsNonPlayerCharacter() override { return m_bNpc; }

	std::function<void(CThinkProbe *)> m_OnMain;
	std::function<void(CThinkProbe *)> m_OnA;
	std::function<void(CThinkProbe *)> m_OnB;
	std::vector<const void *> m_ChangeNotices;
	int m_nTickAtNotice = 0;
	bool m_bNpc = false;

private:
	void Ran(const char *label, const std::function<void(CThinkProbe *)> &action)
	{
		// The label is logged before the action runs, so a think that schedules or removes
		// something still appears ahead of whatever follows from it.
		g_ThinkLog.push_back(label);
		// Calling an empty std::function throws, and most probes leave their actions unset.
		if (action)
			action(this);
	}
};

// The dictionary's spelling differs from the entities' classname on purpose.
REGISTER_ENTITY_FACTORY(Zyr_Think_Probe, CThinkProbe);

// The casts turn pointers to derived members into the base type that the scheduler stores. Calling
// through them is valid only on an object that really is a CThinkProbe. The constants are also
// compared with m_pfnThink to see which function was stored.
const BASEPTR MAIN = static_cast<BASEPTR>(&CThinkProbe::MainThink);
const BASEPTR THINK_A = static_cast<BASEPTR>(&CThinkProbe::ThinkA);
const BASEPTR THINK_B = static_cast<BASEPTR>(&CThinkProbe::ThinkB);

// An NPC whose think takes 12.5 ms and whose overlong report is recorded.
std::vector<float> g_NpcReports;
class CReportingNPC : public CAI_BaseNPC
{
public:
	void SlowThink() { g_flTestClock += 0.0125; }
	void ReportOverlongThink(float milliseconds) override { g_NpcReports.push_back(milliseconds); }
};

class ThinkTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		// The logs are globals and would otherwise carry entries over from the test before.
		g_ThinkLog.clear();
		g_NpcReports.clear();
		// Other tests (level activation) change the limit.
		think_limit.Revert();
		sv_thinktimecheck.Revert();
		vprof_scope_entity_thinks.Revert();
		g_flTestClock = 1000.0;
		Plat_SetClock(&TestClock);
		// Tests that never call SetTick therefore run at tick 100, which is 1.5 seconds at 0.015
		// seconds per tick. TickToTime(100) is due at once for them, and TickToTime(101) is not.
		SetTick(100);
	}

	void TearDown() override
	{
		// The base class tears down while the test clock is still installed; the clock is taken
		// out last.
		EntityTest::TearDown();
		think_limit.Revert();
		sv_thinktimecheck.Revert();
		vprof_scope_entity_thinks.Revert();
		Plat_SetClock(nullptr);
	}

	// Tick count and current time must move together: due thinks are compared by tick, while
	// thinks reschedule themselves relative to m_flCurTime. This does not touch g_flTestClock, so
	// moving the tick never makes a think look slow.
	void SetTick(int tick)
	{
		m_Engine.Globals().m_nTickCount = tick;
		m_Engine.Globals().m_flCurTime = TickToTime(tick);
	}

	CThinkProbe *Make(const char *classname = "zyr_think_probe")
	{
		return m_Context.Make<CThinkProbe>(classname);
	}
};

// Looks at a copy of the list limited to 4096 entries, so an entity beyond that limit would count
// as absent.
bool OnSimThinkList(CBaseEntity *entity)
{
	CBaseEntity *listed[4096];
	int count = SimThinkList_Copy(listed, 4096);
	for (int i = 0; i < count; i++)
	{
		if (listed[i] == entity)
			return true;
	}
	return false;
}
} // namespace

// ---------------------------------------------------------------------------
// Times and ticks

TEST_F(ThinkTest, TimesBecomeTicksRoundedAndNeverStaysNever)
{
	ASSERT_FLOAT_EQ(gpGlobals->m_flIntervalPerTick, 0.015f);
	// Half a tick is added and the result is cut toward zero. 0.007 / 0.015 is 0.47, plus 0.5 is
	// 0.97, giving 0; 0.008 gives 1.03 and so 1. For -0.5 the sum is -32.83, which gives -32 and
	// not -33. Exactly -1 is the "never" time and maps to tick -1 instead of being converted.
	// Values that no int can hold, and NaN, come out as INT_MIN.
	struct Case
	{
		float time;
		int tick;
	} cases[] = {
		{0.0f, 0},       {0.007f, 0},     {0.008f, 1},        {0.015f, 1},         {1.5f, 100},
		{1.505f, 100},   {1.51f, 101},    {-1.0f, -1},        {-0.5f, -32},        {1e30f, INT_MIN},
		{-1e30f, INT_MIN}, {NAN, INT_MIN},
	};
	for (const Case &c : cases)
		EXPECT_EQ(TimeToTick(c.time), c.tick) << c.time;
	EXPECT_FLOAT_EQ(TickToTime(100), 1.5f);
	EXPECT_FLOAT_EQ(TickToTime(-1), -0.015f);
	// Converting back must recover the same tick even where floats are coarse. Tick 1000000 is
	// 15000 seconds, where neighbouring floats lie about 0.001 apart, still well below the half
	// tick of 0.0075.
	for (int tick : {1, 7, 100, 12345, 1000000})
		EXPECT_EQ(TimeToTick(TickToTime(tick)), tick);
}

// ---------------------------------------------------------------------------
// Scheduling

TEST_F(ThinkTest, SchedulingTheMainThinkStoresTheTickAndReportsTheChangeFirst)
{
	CThinkProbe *entity = Make();
	entity->ScheduleThink(TickToTime(105));
	EXPECT_EQ(entity->m_nNextThinkTick, 105);
	ASSERT_EQ(entity->m_ChangeNotices.size(), 1u);
	// The notice carries the address of the changed field, so it must be the entity's own member
	// and not a copy of the value.
	EXPECT_EQ(entity->m_ChangeNotices[0], &entity->m_nNextThinkTick);
	EXPECT_EQ(entity->m_nTickAtNotice, 0);  // reported before it was stored
	EXPECT_FALSE(entity->GetEngineFlags() & EFL_NO_THINK_FUNCTION);
	EXPECT_TRUE(OnSimThinkList(entity));

	// The same tick again is no change.
	entity->ScheduleThink(TickToTime(105));
	EXPECT_EQ(entity->m_ChangeNotices.size(), 1u);

	EXPECT_EQ(entity->NextThinkTickOf(), 105);
	EXPECT_FLOAT_EQ(entity->NextThinkTimeOrNever(), TickToTime(105));
	entity->ScheduleThink(-1.0f);
	EXPECT_EQ(entity->m_nNextThinkTick, -1);
	EXPECT_EQ(entity->NextThinkTimeOrNever(), -1.0f);
	EXPECT_TRUE(entity->GetEngineFlags() & EFL_NO_THINK_FUNCTION);
	EXPECT_FALSE(OnSimThinkList(entity));  // neither thinks nor simulates
}

// EFL_NO_THINK_FUNCTION is a summary of the whole entity: it is set when neither the main think
// nor a context is pending. Each schedule or unschedule has to recompute it from all of them,
// because PhysicsRunDueThinks trusts the flag and skips the entity when it is set.
TEST_F(ThinkTest, TheNoThinkFlagFollowsEveryScheduleOfTheEntity)
{
	CThinkProbe *entity = Make();
	ASSERT_TRUE(entity->GetEngineFlags() & EFL_NO_THINK_FUNCTION);

	// Time 0 (a level's start) is due at once: it runs in the first frame.
	entity->ScheduleThink(0.0f);
	// Time 0 converts to tick 0, which is moved up to 1 when stored.
	EXPECT_EQ(entity->m_nNextThinkTick, 1);
	EXPECT_FALSE(entity->GetEngineFlags() & EFL_NO_THINK_FUNCTION);
	entity->ScheduleThink(-1.0f);
	EXPECT_TRUE(entity->GetEngineFlags() & EFL_NO_THINK_FUNCTION);

	// A context still pending keeps the flag clear when the main think stops.
	entity->ScheduleThink(TickToTime(120), "Later");
	entity->ScheduleThink(TickToTime(110));
	entity->ScheduleThink(-1.0f);
	EXPECT_FALSE(entity->GetEngineFlags() & EFL_NO_THINK_FUNCTION);
	EXPECT_TRUE(entity->HasPendingThink());
	entity->ScheduleThinkAt(entity->FindThinkContext("Later"), -1.0f);
	EXPECT_FALSE(entity->HasPendingThink());
	EXPECT_TRUE(entity->GetEngineFlags() & EFL_NO_THINK_FUNCTION);
}

TEST_F(ThinkTest, SetThinkContextWithoutAContextOnlyStoresTheFunction)
{
	CThinkProbe *entity = Make();
	// Without a context name the time is ignored: 0.5 seconds would be tick 33, yet the next tick
	// stays 0 and the flag stays set. This is why the other tests follow such a call with a
	// separate ScheduleThink.
	EXPECT_TRUE(entity->SetThinkContext(MAIN, 0.5f, nullptr) == MAIN);
	EXPECT_TRUE(entity->m_pfnThink == MAIN);
	EXPECT_EQ(entity->m_nNextThinkTick, 0);
	EXPECT_TRUE(entity->GetEngineFlags() & EFL_NO_THINK_FUNCTION);
	EXPECT_EQ(entity->m_aThinkFunctions.Count(), 0);

	// With a context: the function, and the schedule unless the time is 0.
	entity->SetThinkContext(THINK_A, TickToTime(130), "A");
	ASSERT_EQ(entity->m_aThinkFunctions.Count(), 1);
	EXPECT_TRUE(entity->m_aThinkFunctions[0].m_pfnThink == THINK_A);
	EXPECT_EQ(entity->NextThinkTickOf("A"), 130);
	EXPECT_FALSE(entity->GetEngineFlags() & EFL_NO_THINK_FUNCTION);
	// Here time 0 means "leave the schedule alone", unlike in ScheduleThink, where it means tick
	// 1. Only the function is swapped and tick 130 survives.
	entity->SetThinkContext(THINK_B, 0.0f, "A");
	EXPECT_TRUE(entity->m_aThinkFunctions[0].m_pfnThink == THINK_B);
	EXPECT_EQ(entity->NextThinkTickOf("A"), 130);
}

TEST_F(ThinkTest, ContextsAreFoundByTheirFirst32CharactersWithCase)
{
	CThinkProbe *entity = Make();
	// The string pool folds case, so "fire" would otherwise read back as "Fire".
	MakePooledString("Fire");
	entity->ScheduleThink(TickToTime(101), "Fire");
	entity->ScheduleThink(TickToTime(102), "fire");
	// A known name reuses its entry, so this replaces 102 with 103 and the count stays at two.
	entity->ScheduleThink(TickToTime(103), "fire");
	ASSERT_EQ(entity->m_aThinkFunctions.Count(), 2);
	EXPECT_STREQ(entity->m_aThinkFunctions[1].m_iszContext, "fire");
	EXPECT_EQ(entity->NextThinkTickOf("Fire"), 101);
	EXPECT_EQ(entity->NextThinkTickOf("fire"), 103);
	EXPECT_EQ(entity->FindThinkContext("FIRE"), -1);

	// The underscore is character 31, so the C that follows is the 32nd and last one compared. The
	// first two names agree up to there and share an entry; the third has an X in that place and
	// gets its own.
	const char *longName = "ContextNameLongerThanThirtyTwo_Characters";
	const char *sameStart = "ContextNameLongerThanThirtyTwo_Cxxxxxx";
	const char *otherAt32 = "ContextNameLongerThanThirtyTwo_X";
	int index = entity->AddThinkContext(longName);
	EXPECT_EQ(entity->AddThinkContext(sameStart), index);
	EXPECT_NE(entity->AddThinkContext(otherAt32), index);

	// A context without name is found by the empty text.
	int unnamed = entity->AddThinkContext("");
	EXPECT_EQ(entity->m_aThinkFunctions[unnamed].m_iszContext, nullptr);
	EXPECT_EQ(entity->FindThinkContext(""), unnamed);
	EXPECT_EQ(entity->m_aThinkFunctions[unnamed].m_nNextThinkTick, 0);
	EXPECT_EQ(entity->m_aThinkFunctions[unnamed].m_nLastThinkTick, 0);
	EXPECT_TRUE(entity->m_aThinkFunctions[unnamed].m_pfnThink == nullptr);
}

// A miss gives -1 from the tick queries and -1.0 from the time queries, the same values that an
// unscheduled think has. Callers cannot tell an unknown context from an idle one by these answers.
TEST_F(ThinkTest, UnknownContextsAnswerNever)
{
	CThinkProbe *entity = Make();
	entity->ScheduleThink(TickToTime(150), "Known");
	entity->StampLastThink(entity->FindThinkContext("Known"), TickToTime(90));
	// Index -1 selects the main think. FindThinkContext also returns -1 for an unknown name, so a
	// failed lookup must not be passed on as if it were a context.
	entity->StampLastThink(-1, TickToTime(80));
	EXPECT_EQ(entity->NextThinkTickOf("Unknown"), -1);
	EXPECT_EQ(entity->NextThinkTimeOrNever("Unknown"), -1.0f);
	EXPECT_EQ(entity->LastThinkTickOf("Unknown"), -1);
	EXPECT_EQ(entity->LastThinkSeconds("Unknown"), -1.0f);
	EXPECT_EQ(entity->LastThinkTickOf("Known"), 90);
	EXPECT_FLOAT_EQ(entity->LastThinkSeconds("Known"), TickToTime(90));
	EXPECT_EQ(entity->LastThinkTickOf(), 80);
	EXPECT_FLOAT_EQ(entity->LastThinkSeconds(), TickToTime(80));
	EXPECT_EQ(entity->NextThinkTickAt(entity->FindThinkContext("Known")), 150);
	entity->StampLastThink(-1, -1.0f);
	EXPECT_EQ(entity->m_nLastThinkTick, -1);
}

// ---------------------------------------------------------------------------
// Running

TEST_F(ThinkTest, ADueThinkRunsOnceAtItsTickAndIsThenUnscheduled)
{
	CThinkProbe *entity = Make();
	entity->SetThinkContext(MAIN, 0.0f, nullptr);
	entity->ScheduleThink(TickToTime(102));

	SetTick(101);
	// The return value says whether the entity is still there to be used, not whether a think ran:
	// it is true here although nothing was due.
	EXPECT_TRUE(PhysicsRunDueThinks(entity, THINK_RUN_ALL));
	EXPECT_TRUE(g_ThinkLog.empty());

	SetTick(102);
	EXPECT_TRUE(PhysicsRunDueThinks(entity, THINK_RUN_ALL));
	EXPECT_EQ(g_ThinkLog, std::vector<std::string>{"main"});
	// The schedule is cleared as part of running, so a think that does not ask for another run
	// stops by itself.
	EXPECT_EQ(entity->m_nNextThinkTick, -1);
	EXPECT_EQ(entity->m_nLastThinkTick, 102);
	EXPECT_TRUE(entity->GetEngineFlags() & EFL_NO_THINK_FUNCTION);

	SetTick(103);
	EXPECT_TRUE(PhysicsRunDueThinks(entity, THINK_RUN_ALL));
	EXPECT_EQ(g_ThinkLog.size(), 1u);
}

TEST_F(ThinkTest, AnOverdueThinkRunsAtTheNextStepAndAThinkCanRescheduleItself)
{
	CThinkProbe *entity = Make();
	entity->SetThinkContext(MAIN, 0.0f, nullptr);
	// The schedule must be cleared before the function is called. Clearing it afterwards would
	// wipe out the tick that the think has just set for itself.
	entity->m_OnMain = [](CThinkProbe *self) { self->ScheduleThink(gpGlobals->m_flCurTime + 0.15f); };
	entity->ScheduleThink(TickToTime(40));  // long past

	SetTick(100);
	EXPECT_TRUE(PhysicsRunDueThinks(entity, THINK_RUN_ALL));
	EXPECT_EQ(g_ThinkLog.size(), 1u);
	// The new time counts from the current time, not from the missed tick: 1.5 + 0.15 is 1.65
	// seconds, which is tick 110. The missed ticks 41 to 99 are not made up.
	EXPECT_EQ(entity->m_nNextThinkTick, 110);
	EXPECT_EQ(entity->m_nLastThinkTick, 100);
	EXPECT_FALSE(entity->GetEngineFlags() & EFL_NO_THINK_FUNCTION);
	for (int tick = 101; tick <= 110; tick++)
	{
		SetTick(tick);
		PhysicsRunDueThinks(entity, THINK_RUN_ALL);
	}
	EXPECT_EQ(g_ThinkLog.size(), 2u);
}

TEST_F(ThinkTest, ThinksScheduledForNowAtALevelsStartRunInItsFirstFrame)
{
	// A new game spawns its entities, and runs its first console commands,
	// at tick 0, before the first frame (tick 1).
	SetTick(0);
	CThinkProbe *entity = Make();
	entity->SetThinkContext(MAIN, 0.0f, nullptr);
	entity->ScheduleThink(gpGlobals->m_flCurTime);
	// 0.004 seconds rounds to tick 0 and is moved to 1 like an exact 0. An exact 0 passed to
	// SetThinkContext would schedule nothing, so context "B" is scheduled first and given its
	// function afterwards.
	entity->SetThinkContext(THINK_A, 0.004f, "A");
	entity->ScheduleThink(gpGlobals->m_flCurTime, "B");
	entity->SetThinkContext(THINK_B, 0.0f, "B");
	EXPECT_EQ(entity->NextThinkTickOf(), 1);
	EXPECT_EQ(entity->NextThinkTickOf("A"), 1);

	EXPECT_TRUE(PhysicsRunDueThinks(entity, THINK_RUN_ALL));
	EXPECT_TRUE(g_ThinkLog.empty()) << "nothing runs before the first frame";
	SetTick(1);
	EXPECT_TRUE(PhysicsRunDueThinks(entity, THINK_RUN_ALL));
	// The main think goes first, then the contexts in the order they were added.
	EXPECT_EQ(g_ThinkLog, (std::vector<std::string>{"main", "A", "B"}));
	EXPECT_EQ(entity->m_nLastThinkTick, 1);
}

TEST_F(ThinkTest, TheMethodChoosesTheMainThinkTheContextsOrBoth)
{
	struct Case
	{
		int method;
		std::vector<std::string> ran;
	} cases[] = {
		{THINK_RUN_ALL, {"main", "A", "B"}},
		{THINK_RUN_MAIN_ONLY, {"main"}},
		{THINK_RUN_CONTEXTS_ONLY, {"A", "B"}},
	};
	for (const Case &c : cases)
	{
		g_ThinkLog.clear();
		CThinkProbe *entity = Make();
		entity->SetThinkContext(MAIN, 0.0f, nullptr);
		entity->ScheduleThink(TickToTime(100));
		entity->SetThinkContext(THINK_A, TickToTime(99), "A");
		entity->SetThinkContext(THINK_B, TickToTime(100), "B");
		// Shares its function with "B", so if it ran too early the log would show a second "B".
		entity->SetThinkContext(THINK_B, TickToTime(101), "NotYet");
		// -5 seconds becomes tick -332. It lies below the current tick but still must not count as
		// overdue: due means a positive tick that has been reached.
		entity->ScheduleThink(-5.0f, "BelowZero");  // never runs
		EXPECT_TRUE(PhysicsRunDueThinks(entity, c.method));
		EXPECT_EQ(g_ThinkLog, c.ran) << c.method;
		EXPECT_EQ(entity->NextThinkTickOf("NotYet"), 101);
		if (c.method != THINK_RUN_MAIN_ONLY)
		{
			EXPECT_EQ(entity->NextThinkTickOf("A"), -1);
			// The stamp is the tick of the run, 100, and not the 99 it was scheduled for.
			EXPECT_EQ(entity->LastThinkTickOf("A"), 100);
		}
	}
}

TEST_F(ThinkTest, AContextAddedByAThinkForTheCurrentTickRunsInTheSamePass)
{
	CThinkProbe *entity = Make();
	entity->SetThinkContext(THINK_A, TickToTime(100), "A");
	// This grows the context list while the runner is walking it. The walk has to look at the
	// count again after each think; a count taken once at the start would miss "B" until a later
	// pass.
	entity->m_OnA = [](CThinkProbe *self) { self->SetThinkContext(THINK_B, gpGlobals->m_flCurTime, "B"); };
	EXPECT_TRUE(PhysicsRunDueThinks(entity, THINK_RUN_ALL));
	EXPECT_EQ(g_ThinkLog, (std::vector<std::string>{"A", "B"}));
}

TEST_F(ThinkTest, AThinkThatMarksItsEntityForRemovalEndsItsThinking)
{
	CThinkProbe *entity = Make();
	entity->SetThinkContext(MAIN, 0.0f, nullptr);
	entity->ScheduleThink(TickToTime(100));
	entity->SetThinkContext(THINK_A, TickToTime(100), "A");
	entity->m_OnMain = [](CThinkProbe *self) { UTIL_RemoveEntity(self); };
	// False tells the caller to stop working with this entity. Context "A" is due on the same tick
	// but is not run. The removal only marks the entity, so its fields can still be read below.
	EXPECT_FALSE(PhysicsRunDueThinks(entity, THINK_RUN_ALL));
	EXPECT_EQ(g_ThinkLog, std::vector<std::string>{"main"});
	EXPECT_EQ(entity->m_nLastThinkTick, 100);  // stamped before the answer
}

TEST_F(ThinkTest, AnEntityWithoutScheduledThinksIsNotLookedAt)
{
	CThinkProbe *entity = Make();
	entity->SetThinkContext(MAIN, 0.0f, nullptr);
	entity->m_nNextThinkTick = 100;  // set behind the scheduler's back
	ASSERT_TRUE(entity->GetEngineFlags() & EFL_NO_THINK_FUNCTION);
	// The field alone would make the think due at tick 100, but the flag is checked first. Code
	// that writes the tick directly, without the scheduling methods, gets no think.
	EXPECT_TRUE(PhysicsRunDueThinks(entity, THINK_RUN_ALL));
	EXPECT_TRUE(g_ThinkLog.empty());
}

// ---------------------------------------------------------------------------
// Dispatch: dormancy, the time limit, profiling

TEST_F(ThinkTest, ADormantEntityThinksWithAWarning)
{
	CThinkProbe *entity = Make();
	entity->m_iName = MakePooledString("sleeper");
	entity->AddEngineFlags(EFL_DORMANT);
	CSpewCapture spew;
	// Dispatch runs the function it is handed without consulting the schedule. Dormancy adds the
	// warning but does not hold the think back.
	PhysicsDispatchThink(entity, MAIN);
	EXPECT_EQ(spew.Text(SPEW_WARNING), "Dormant entity zyr_think_probe (sleeper) is thinking!!\n");
	EXPECT_EQ(g_ThinkLog, std::vector<std::string>{"main"});
}

TEST_F(ThinkTest, ThinksLongerThanTheLimitAreReported)
{
	CThinkProbe *entity = Make();
	// Advances the fake clock by 0.025 seconds during the think, so the measured time is exactly
	// 25 ms whatever the speed of the machine.
	entity->m_OnMain = [](CThinkProbe *) { g_flTestClock += 0.025; };

	{
		CSpewCapture spew;
		PhysicsDispatchThink(entity, MAIN);  // default limit 10 ms
		EXPECT_EQ(spew.Text(), "zyr_think_probe(CBaseEntity) thinking for 25.00 ms!!!\n");
	}
	{
		think_limit.SetStringValue("30");
		CSpewCapture spew;
		PhysicsDispatchThink(entity, MAIN);
		EXPECT_EQ(spew.Text(), "");
	}
	{
		// No limit: the clock is not read and nothing is reported.
		think_limit.SetStringValue("0");
		CSpewCapture spew;
		// The two dispatches above have read the clock, so the count starts again here.
		g_nClockReads = 0;
		PhysicsDispatchThink(entity, MAIN);
		EXPECT_EQ(g_nClockReads, 0);
		EXPECT_EQ(spew.Text(), "");
	}
	EXPECT_EQ(g_ThinkLog.size(), 3u);
}

TEST_F(ThinkTest, AnAICharacterRunningAScheduleReportsItsOwnOverlongThink)
{
	CReportingNPC *npc = m_Context.Make<CReportingNPC>("npc_probe");
	const BASEPTR slow = static_cast<BASEPTR>(&CReportingNPC::SlowThink);
	CAI_Schedule schedule("SCHED_PROBE", 1000000001, nullptr);
	// The schedule is a local object, so the NPC's pointer is cleared again further down, before
	// the object goes out of scope.
	npc->m_pSchedule = &schedule;
	{
		CSpewCapture spew;
		PhysicsDispatchThink(npc, slow);
		// With a schedule set, the virtual ReportOverlongThink takes the place of the console
		// line. The override only records the value, so the output stays empty although 12.5 ms
		// exceeds the limit of 10.
		EXPECT_EQ(spew.Text(), "");
		ASSERT_EQ(g_NpcReports.size(), 1u);
		EXPECT_NEAR(g_NpcReports[0], 12.5f, 0.01f);
	}
	// Without a schedule the think is reported as any entity's.
	npc->m_pSchedule = nullptr;
	{
		CSpewCapture spew;
		PhysicsDispatchThink(npc, slow);
		EXPECT_EQ(spew.Text(), "npc_probe(CBaseEntity) thinking for 12.50 ms!!!\n");
	}
	EXPECT_EQ(g_NpcReports.size(), 1u);
}

TEST_F(ThinkTest, EachThinkIsAProfilingScopeNamedByTheDispatchOrTheClass)
{
	CThinkProbe *entity = Make();
	CVProfNode *root = g_VProfCurrentProfile.GetRoot();
	// A node appears only once its scope has been recorded, so a missing one counts as zero calls.
	// The profile is global and may hold calls from elsewhere, hence the comparison with counts
	// taken beforehand.
	auto callsOf = [root](const char *name) {
		CVProfNode *node = root->FindChild(name);
		return node ? node->GetTotalCalls() : 0;
	};
	int dispatchBefore = callsOf("CBaseEntity::PhysicsDispatchThink");
	int classBefore = callsOf("Zyr_Think_Probe");

	PhysicsDispatchThink(entity, MAIN);  // profile stopped: nothing recorded
	EXPECT_EQ(callsOf("CBaseEntity::PhysicsDispatchThink"), dispatchBefore);

	g_VProfCurrentProfile.Start();
	PhysicsDispatchThink(entity, MAIN);
	vprof_scope_entity_thinks.SetStringValue("1");
	PhysicsDispatchThink(entity, MAIN);
	g_VProfCurrentProfile.Stop();

	EXPECT_EQ(callsOf("CBaseEntity::PhysicsDispatchThink"), dispatchBefore + 1);
	// The scope takes the spelling from the factory dictionary, not the entity's lower-case
	// classname; the two differ so that this can be seen.
	EXPECT_EQ(callsOf("Zyr_Think_Probe"), classBefore + 1);
	EXPECT_STREQ(root->FindChild("Zyr_Think_Probe")->GetBudgetGroupName(), "Unaccounted");
	EXPECT_EQ(root->FindChild("Zyr_Think_Probe")->GetDetailLevel(), 1);
	// Each scope must be left again after its think, or later scopes would end up nested under
	// this one.
	EXPECT_EQ(g_VProfCurrentProfile.GetCurrentNode(), root);
}

// ---------------------------------------------------------------------------
// The think-time checker

TEST_F(ThinkTest, TheThinkTimeCheckerReportsATickAtTheFirstThinkOfTheNext)
{
	sv_thinktimecheck.SetStringValue("1");
	std::vector<CThinkProbe *> entities;
	for (int i = 0; i < 4; i++)
	{
		CThinkProbe *entity = Make();
		entity->SetThinkContext(MAIN, 0.0f, nullptr);
		// All four run at tick 200 and are filed under the time they ran, 200 * 0.015 = 3.0, so
		// the overdue one shares the group with the others.
		entity->ScheduleThink(TickToTime(i < 3 ? 200 : 150));  // the fourth is overdue
		entities.push_back(entity);
	}

	CSpewCapture spew;
	SetTick(200);
	for (CThinkProbe *entity : entities)
		PhysicsRunDueThinks(entity, THINK_RUN_ALL);
	EXPECT_EQ(spew.Text(), "");  // still collecting

	// The third entity is gone by the time of the report.
	UTIL_RemoveEntity(entities[2]);
	// UTIL_RemoveEntity only marks the entity; this call deletes it. From here on entities[2] must
	// not be dereferenced.
	gEntList.CleanupDeleteList();
	SetTick(201);
	entities[0]->ScheduleThink(TickToTime(201));
	PhysicsRunDueThinks(entities[0], THINK_RUN_ALL);

	char line[128];
	// The frame is the tick that prints the report, 201, while the think time belongs to the tick
	// that was collected.
	std::string expected = "-----------------\nThink report frame 201\nthinktime 3.000000, 4 entities\n";
	for (int i = 0; i < 4; i++)
	{
		// The deleted entity still counts among the four, but its line shows a null pointer, the
		// name NULL and zeros. The lines are built with snprintf because the look of %p depends on
		// the platform.
		if (i == 2)
			snprintf(line, sizeof(line), "  %p : %30s (last %5i/next %5i)\n", static_cast<void *>(nullptr), "NULL", 0,
				0);
		else
			snprintf(line, sizeof(line), "  %p : %30s (last %5i/next %5i)\n", static_cast<void *>(entities[i]),
				"zyr_think_probe", 200, i == 0 ? 201 : -1);  // the first has just been scheduled again
		expected += line;
	}
	EXPECT_EQ(spew.Text(), expected);

	// Switched off, the collected tick is still reported once, then nothing.
	sv_thinktimecheck.SetStringValue("0");
	spew.Clear();
	SetTick(202);
	entities[1]->ScheduleThink(TickToTime(202));
	PhysicsRunDueThinks(entities[1], THINK_RUN_ALL);
	// This is the single think collected at tick 201: 201 * 0.015 = 3.015.
	EXPECT_NE(spew.Text().find("Think report frame 202\nthinktime 3.015000, 1 entities\n"), std::string::npos);
	spew.Clear();
	SetTick(203);
	entities[1]->ScheduleThink(TickToTime(203));
	PhysicsRunDueThinks(entities[1], THINK_RUN_ALL);
	SetTick(204);
	entities[1]->ScheduleThink(TickToTime(204));
	PhysicsRunDueThinks(entities[1], THINK_RUN_ALL);
	EXPECT_EQ(spew.Text(), "");
}

TEST_F(ThinkTest, TheCheckerSortsThinkTimesAndSkipsEmptyReports)
{
	sv_thinktimecheck.SetStringValue("1");
	ThinkTimeChecker::RecordThink(300, nullptr, 0.0f, 0);  // starts a tick: nothing is reported yet
	CSpewCapture spew;
	// Times arrive as 0, 2, 1, 2. The report must list them in ascending order and merge the two
	// equal ones into one group of two entities.
	ThinkTimeChecker::RecordThink(300, nullptr, 2.0f, 5);
	ThinkTimeChecker::RecordThink(300, nullptr, 1.0f, 6);
	ThinkTimeChecker::RecordThink(300, nullptr, 2.0f, 7);
	EXPECT_EQ(spew.Text(), "");
	ThinkTimeChecker::RecordThink(301, nullptr, 1.0f, 0);
	const std::string text = spew.Text();
	size_t zero = text.find("thinktime 0.000000, 1 entities\n");
	size_t one = text.find("thinktime 1.000000, 1 entities\n");
	size_t two = text.find("thinktime 2.000000, 2 entities\n");
	ASSERT_NE(zero, std::string::npos);
	ASSERT_NE(one, std::string::npos);
	ASSERT_NE(two, std::string::npos);
	EXPECT_LT(zero, one);
	EXPECT_LT(one, two);
	sv_thinktimecheck.SetStringValue("0");
	ThinkTimeChecker::RecordThink(302, nullptr, 1.0f, 0);  // the last collected tick goes out
	spew.Clear();
	ThinkTimeChecker::PrintReport();
	// Nothing is left to print and the variable is off, so not even the header line may appear.
	EXPECT_EQ(spew.Text(), "");
}

// ---------------------------------------------------------------------------
// Console variables

TEST(ThinkConsoleVariables, AreRegisteredWithTheirDefaultsFlagsAndHelp)
{
	struct Case
	{
		ConVar *var;
		const char *name;
		const char *value;
		int flags;
		const char *help;
	} cases[] = {
		{&think_limit, "think_limit", "10", FCVAR_REPLICATED,
			"Maximum think time in milliseconds, warning is printed if this is exceeded."},
		{&sv_thinktimecheck, "sv_thinktimecheck", "0", 0, "Check for thinktimes all on same timestamp."},
		{&vprof_scope_entity_thinks, "vprof_scope_entity_thinks", "0", 0, ""},
	};
	for (const Case &c : cases)
	{
		EXPECT_STREQ(c.var->GetCommandName(), c.name);
		EXPECT_STREQ(c.var->GetDefault(), c.value);
		// Only the replicated flag is compared; other flags on a variable would go unnoticed here.
		EXPECT_EQ(c.var->HasFlags(FCVAR_REPLICATED), (c.flags & FCVAR_REPLICATED) != 0) << c.name;
		const char *help = c.var->GetHelpText();
		// A variable without help may return null, which is treated like the empty text.
		EXPECT_STREQ(help ? help : "", c.help) << c.name;
	}
}
