// The relay, the automatic entity and the timer driven through the event
// queue tick by tick: the relay's wait for its pending actions, the automatic
// entity's outputs by load type and global state, the timer's interval rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logictest.h"
#include "server/mapents/logicrelay.h"

// Runs relays, automatic entities and timers against simulated time. Inputs are sent by hand,
// RunFor advances the clock and delivers the queued events, and the probe's record is then
// compared. In an output text such as "probe,TakeString,b,1.5,-1" the fourth field is the delay in
// seconds. The checks near a deadline rely on a tick of 0.015 s.
TEST_F(LogicTest, RelayWaitsForItsLongestPendingActionBeforeRefiring)
{
	CLogicRelay *relay = MakeLogic<CLogicRelay>("logic_relay", 0,
		{{"OnTrigger", "probe,TakeString,a,0,-1"}, {"OnTrigger", "probe,TakeString,b,1.5,-1"},
			{"OnTrigger", "probe,TakeString,c,3,-1"}});
	Input(relay, "Trigger");
	RunFor(1.0f);
	// At 1 s the relay still waits for c, due at 3 s, so this trigger is lost and not kept for
	// later.
	Input(relay, "Trigger");
	RunFor(2.0f);
	EXPECT_EQ(Received(), (std::vector<std::string>{"a", "b", "c"})) << "the second trigger is dropped";
	EXPECT_TRUE(relay->m_bWaitForRefire);

	// The wait outlasts the longest delay slightly, so the relay is still waiting at 3 s and ready
	// one tick later.
	RunFor(0.015f);
	EXPECT_FALSE(relay->m_bWaitForRefire) << "ready 3.001 s after the first trigger";
	Input(relay, "Trigger");
	RunFor(0.1f);
	// Three from the first trigger and one more: only "a" has no delay, and b and c are still on
	// their way.
	EXPECT_EQ(Received().size(), 4u);
}

TEST_F(LogicTest, RelaySpawnFlagsAndCancelPending)
{
	CLogicRelay *fast = MakeLogic<CLogicRelay>("logic_relay", SF_ALLOW_FAST_RETRIGGER, {{"OnTrigger", "probe,TakeString,f,1,-1"}});
	Input(fast, "Trigger");
	Input(fast, "Trigger");
	RunFor(1.05f);
	EXPECT_EQ(Received(), (std::vector<std::string>{"f", "f"}));
	// With this flag the relay does not wait at all, so both triggers went through.
	EXPECT_FALSE(fast->m_bWaitForRefire);

	CLogicRelay *once = MakeLogic<CLogicRelay>("logic_relay", SF_REMOVE_ON_FIRE, {{"OnTrigger", "probe,TakeString,o,0,-1"}});
	Input(once, "Trigger");
	// Marked as soon as it fires, without waiting for the delivery.
	EXPECT_TRUE(once->IsMarkedForDeletion());
	RunFor(0.015f);
	m_pProbe->m_Received.clear();
	CLogicRelay *relay = MakeLogic<CLogicRelay>("logic_relay", 0, {{"OnTrigger", "probe,TakeString,r,2,-1"}});
	Input(relay, "Trigger");
	// Drops the pending "r" and also ends the wait; otherwise the trigger after it would be lost.
	Input(relay, "CancelPending");
	Input(relay, "Trigger");
	RunFor(1.5f);
	// The remaining "r" is due 2 s after its trigger: nothing at 1.5 s, one at 2.05 s.
	EXPECT_TRUE(Received().empty());
	RunFor(0.55f);
	EXPECT_EQ(Received(), (std::vector<std::string>{"r"})) << "only the trigger after the cancel is delivered";

	Input(relay, "Disable");
	// Ends the wait left by the last trigger, so that only the disabled state can stop the next
	// one.
	Input(relay, "EnableRefire");
	Input(relay, "Trigger");
	Input(relay, "Toggle");
	EXPECT_FALSE(relay->m_bDisabled);
	// Longer than the 2 s delay, so an accepted trigger would have shown by now.
	RunFor(4.1f);
	EXPECT_EQ(Received().size(), 1u) << "a disabled relay drops the trigger";
}

TEST_F(LogicTest, DisabledRelayStillFiresOnSpawn)
{
	CLogicRelay *relay = MakeLogic<CLogicRelay>("logic_relay", SF_REMOVE_ON_FIRE,
		{{"StartDisabled", "1"}, {"OnSpawn", "probe,TakeString,spawned,0,-1"}});
	CLogicRelay *silent = MakeLogic<CLogicRelay>("logic_relay", 0, {});
	relay->ActivateOnLevelStart();
	silent->ActivateOnLevelStart();
	EXPECT_LE(silent->NextThinkTickOf(), 0) << "a relay without OnSpawn actions never thinks";
	RunFor(0.1f);
	EXPECT_EQ(Received(), (std::vector<std::string>{"spawned"}));
	// The OnSpawn output counts as firing for the remove flag.
	EXPECT_TRUE(relay->IsMarkedForDeletion());
}

TEST_F(LogicTest, AutoFiresItsLoadTypeThenMapSpawn)
{
	// Must be set before the entity thinks, as it decides which output goes out beside OnMapSpawn.
	m_Engine.Globals().m_eLoadType = MapLoad_LoadGame;
	CLogicAuto *automatic = MakeLogic<CLogicAuto>("logic_auto", SF_AUTO_FIREONCE,
		{{"OnMapSpawn", "probe,TakeString,spawn,0,-1"}, {"OnLoadGame", "probe,TakeString,load,0,-1"},
			{"OnNewGame", "probe,TakeString,new,0,-1"}});
	automatic->ActivateOnLevelStart();
	EXPECT_EQ(automatic->GetCapabilityFlags() & FCAP_ACROSS_TRANSITION, 0);
	// Nothing at 0.18 s and both outputs by 0.21 s: the entity waits about 0.2 s after activation.
	RunFor(0.18f);
	EXPECT_TRUE(Received().empty());
	RunFor(0.03f);
	EXPECT_EQ(Received(), (std::vector<std::string>{"load", "spawn"}));
	EXPECT_EQ(m_pProbe->m_Received[0].activator, nullptr);
	// The outputs come from the entity's own think, so there is a caller but no activator.
	EXPECT_EQ(m_pProbe->m_Received[0].caller, automatic);
	EXPECT_TRUE(automatic->IsMarkedForDeletion());
}

TEST_F(LogicTest, AutoWithGlobalStateFiresOnlyWhenItIsOn)
{
	GlobalState_Add("gate_off", "zk_test", GLOBAL_OFF);
	GlobalState_Add("gate_on", "zk_test", GLOBAL_ON);
	// A state that was not added counts as not on, just like one that is off.
	for (const char *state : {"gate_off", "no_such_state", "gate_on"})
	{
		// The text built here lives until the end of this statement, so MakeLogic must be done
		// with the pointer before it returns.
		CLogicAuto *automatic = MakeLogic<CLogicAuto>("logic_auto", 0,
			{{"globalstate", state}, {"OnMapSpawn", (std::string("probe,TakeString,") + state + ",0,-1").c_str()}});
		automatic->ActivateOnLevelStart();
	}
	RunFor(1.0f);
	EXPECT_EQ(Received(), (std::vector<std::string>{"gate_on"}));
}

TEST_F(LogicTest, TimerIntervalRules)
{
	CTimerEntity *timer = MakeLogic<CTimerEntity>("logic_timer", 0, {{"RefireTime", "0"}, {"OnTimer", "probe,TakeVoid,,0,-1"}});
	EXPECT_FLOAT_EQ(timer->m_flRefireTime, 0.01f) << "an interval below 0.01 s becomes 0.01 s";
	EXPECT_EQ(timer->m_iDisabled, 0);
	RunFor(0.15f);
	// 0.01 s is shorter than a tick, so the timer fires once a tick: 0.15 / 0.015 = 10.
	EXPECT_EQ(m_pProbe->m_Received.size(), 10u) << "fires on every tick";

	Input(timer, "RefireTime", FloatValue(0.005f));
	EXPECT_FLOAT_EQ(timer->m_flRefireTime, 0.01f);
	Input(timer, "RefireTime", FloatValue(1.0f));
	// Kept to show that sending the same interval half a second later does not move the next shot.
	const int restarted = timer->NextThinkTickOf();
	RunFor(0.5f);
	Input(timer, "RefireTime", FloatValue(1.0f));
	EXPECT_EQ(timer->NextThinkTickOf(), restarted) << "the same interval does not restart it";
	Input(timer, "RefireTime", FloatValue(2.0f));
	EXPECT_EQ(timer->NextThinkTickOf(), TimeToTick(m_Engine.Globals().m_flCurTime + 2.0f));

	Input(timer, "Disable");
	EXPECT_EQ(timer->NextThinkTickOf(), -1);
	const size_t before = m_pProbe->m_Received.size();
	Input(timer, "FireTimer");
	// Delivers without advancing the clock, so an ordinary shot of the timer cannot be mistaken
	// for one by the input.
	g_EntityEventQueue.DeliverDueEvents();
	EXPECT_EQ(m_pProbe->m_Received.size(), before) << "a stopped timer does not fire";
	Input(timer, "Toggle");
	EXPECT_EQ(timer->m_iDisabled, 0);
	Input(timer, "FireTimer");
	g_EntityEventQueue.DeliverDueEvents();
	EXPECT_EQ(m_pProbe->m_Received.size(), before + 1);
}

TEST_F(LogicTest, OscillatorStartsLowAndAlternates)
{
	MakeLogic<CTimerEntity>("logic_timer", SF_TIMER_UPDOWN,
		{{"RefireTime", "1"}, {"OnTimerHigh", "probe,TakeString,high,0,-1"}, {"OnTimerLow", "probe,TakeString,low,0,-1"},
			{"OnTimer", "probe,TakeString,plain,0,-1"}});
	RunFor(3.05f);
	// Shots at 1, 2 and 3 s. In this mode OnTimer stays silent, so "plain" is missing.
	EXPECT_EQ(Received(), (std::vector<std::string>{"low", "high", "low"}));
}

TEST_F(LogicTest, RandomTimerRedrawsEveryIntervalUnclamped)
{
	CTimerEntity *timer = MakeLogic<CTimerEntity>("logic_timer", 0,
		{{"UseRandomTime", "1"}, {"LowerRandomBound", "2"}, {"UpperRandomBound", "3"}, {"OnTimer", "probe,TakeVoid,,0,-1"}});
	// No RefireTime is given; the spawn has already drawn one between the bounds.
	EXPECT_GE(timer->m_flRefireTime, 2.0f);
	EXPECT_LE(timer->m_flRefireTime, 3.0f);
	// The new interval restarts the timer, which draws again at once.
	Input(timer, "RefireTime", FloatValue(50.0f));
	// 50 lies outside the bounds, so it would show if it had been kept.
	EXPECT_GE(timer->m_flRefireTime, 2.0f) << "the next draw overwrites the given interval";
	EXPECT_LE(timer->m_flRefireTime, 3.0f);

	// Bounds at or below zero are not clamped: the timer fires on every tick.
	Input(timer, "LowerRandomBound", FloatValue(-1.0f));
	Input(timer, "UpperRandomBound", FloatValue(0.0f));
	// Sent before the count is taken, so its own shot is not among the ten below.
	Input(timer, "FireTimer");
	g_EntityEventQueue.DeliverDueEvents();
	const size_t before = m_pProbe->m_Received.size();
	RunFor(0.15f);
	EXPECT_EQ(m_pProbe->m_Received.size(), before + 10);
}
