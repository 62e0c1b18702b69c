#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/core/gamestringpool.h"
#include "levelregistries.h"
#include "scripttest.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_pathfinder.h"
#include "server/scenes/scriptedsequence.h"
#include "spewcapture.h"
#include "testmodels.h"
#include "testworld.h"

namespace
{
class ScriptedSequenceTest : public ScriptTest
{
protected:
	CAI_ScriptedSequence *MakeScript(const char *name, Keys keys, int spawnflags = 0)
	{
		return MakeKeyed<CAI_ScriptedSequence>("scripted_sequence", name, std::move(keys), spawnflags);
	}
	static Keys Outputs(Keys keys)
	{
		return ScriptTest::Outputs(std::move(keys), {"OnBeginSequence", "OnEndSequence", "OnPostIdleEndSequence",
														 "OnCancelSequence", "OnCancelFailedSequence"});
	}
};

// The scripted move to the mark on a floor, so that the navigator can build
// the NPC's route to the script (traces meet the world and the NPCs made).
class ScriptMoveTest : public ScriptedSequenceTest
{
protected:
	ScriptMoveTest() : m_World("box -2048 -2048 -64 2048 2048 0\n") {}
	void SetUp() override
	{
		ScriptedSequenceTest::SetUp();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		ASSERT_TRUE(g_DirtySpatialPartitionEntityList.InitSystem());
	}
	void TearDown() override
	{
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		ScriptedSequenceTest::TearDown();
	}

	CTestWorld m_World;
	CAI_Network m_Network;
};

TEST_F(ScriptedSequenceTest, BeginSequenceTakesTheNamedNpcAndTheScriptedScheduleBeginsIt)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f, "walker");
	CAI_ScriptedSequence *script = MakeScript("seq1", Outputs({{"m_iszEntity", "walker"}, {"m_iszPlay", "walk"},
													  {"m_fMoveTo", "4"}}));
	script->SetAbsoluteOrigin(Vector(100, 50, 0));
	script->SetAbsoluteAngles(QAngle(0, 90, 0));
	Input(script, "BeginSequence");

	// Teleported onto the mark with its yaw, no interpolation, waiting.
	EXPECT_EQ(npc->m_hCine.Get(), script);
	EXPECT_EQ(npc->m_IdealNPCState, NPC_STATE_SCRIPT);
	EXPECT_EQ(npc->m_scriptState, SCRIPT_WAIT);
	EXPECT_EQ(npc->CurrentAbsOrigin(), Vector(100, 50, 0));
	EXPECT_FLOAT_EQ(npc->GetLocalAngles().y, 90.0f);
	EXPECT_TRUE(npc->m_fEffects & EF_NOINTERP);

	// The script state picks the wait schedule, which enables the script and
	// begins the action at once: nobody else is in the group.
	for (int tick = 0; tick < 4 && !npc->IsCurrentSchedule(SCHED_SCRIPTED_WAIT); ++tick)
		Step(npc);
	ASSERT_TRUE(npc->IsCurrentSchedule(SCHED_SCRIPTED_WAIT));
	for (int tick = 0; tick < 4 && npc->CurrentTaskId() != TASK_PLAY_SCRIPT; ++tick)
	{
		NextTick();
		Step(npc);
	}
	EXPECT_EQ(npc->CurrentTaskId(), TASK_PLAY_SCRIPT);
	EXPECT_EQ(npc->m_scriptState, SCRIPT_PLAYING);
	EXPECT_EQ(Fired(), (Lines{"OnBeginSequence"}));

	// The action ends: the script releases its NPC and removes itself.
	ASSERT_TRUE(script->IsActionFinished(npc));
	script->OnActionDone(npc);
	EXPECT_EQ(Fired(), (Lines{"OnPostIdleEndSequence", "OnEndSequence"}));
	EXPECT_EQ(npc->m_hCine.Get(), nullptr);
	EXPECT_EQ(npc->m_IdealNPCState, NPC_STATE_IDLE);
	EXPECT_TRUE(script->m_bInitiatedSelfDelete);
	Input(script, "CancelSequence");
	UTIL_RemoveEntity(script);
	EXPECT_EQ(Fired(), Lines{});
}

TEST_F(ScriptedSequenceTest, TheActionEndsWhenItsSequenceEndsAndTheNpcIsLetGo)
{
	CTestModels models(m_Engine);
	ASSERT_NE(models.Add("models/anim.mdl", testmodels::AnimModel()), 0);
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f, "shooter");
	npc->AssignModel("models/anim.mdl");
	// "shoot" lasts 0.5 s and is not the NPC's ideal activity: the script
	// plays it directly.
	CAI_ScriptedSequence *script =
		MakeScript("s1", Outputs({{"m_iszEntity", "shooter"}, {"m_iszPlay", "shoot"}, {"m_fMoveTo", "0"}}));
	Input(script, "BeginSequence");
	for (int tick = 0; tick < 8 && npc->CurrentTaskId() != TASK_PLAY_SCRIPT; ++tick)
	{
		NextTick();
		Step(npc);
	}
	ASSERT_EQ(npc->CurrentTaskId(), TASK_PLAY_SCRIPT);
	EXPECT_EQ(Fired(), (Lines{"OnBeginSequence"}));
	Step(npc);
	EXPECT_EQ(npc->m_hCine.Get(), script);

	npc->AdvanceFrameBy(0.6f);
	Step(npc);
	EXPECT_EQ(Fired(), (Lines{"OnPostIdleEndSequence", "OnEndSequence"}));
	EXPECT_EQ(npc->m_hCine.Get(), nullptr);
	EXPECT_EQ(npc->m_IdealNPCState, NPC_STATE_IDLE);
}

TEST_F(ScriptMoveTest, AMoveToTheMarkGivesTheNavigatorAGoalAtTheScriptWhenTheNpcHasTheMovement)
{
	// The level's activity names, which the model's sequences resolve to.
	testlevel::CWorld world;
	world.Precache();
	CTestModels models(m_Engine);
	ASSERT_NE(models.Add("models/anim.mdl", testmodels::AnimModel()), 0);
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f, "mover");
	npc->AssignModel("models/anim.mdl");
	CAI_ScriptedSequence *script = MakeScript("s1", {{"m_iszEntity", "mover"}, {"m_iszPlay", "shoot"}, {"m_fMoveTo", "2"}});
	script->SetAbsoluteOrigin(Vector(200, 0, 0));
	Input(script, "BeginSequence");
	ASSERT_EQ(npc->m_scriptState, SCRIPT_RUN_TO_MARK);
	CAI_Navigator *navigator = npc->GetNavigator();
	ASSERT_NE(navigator, nullptr);
	npc->m_afCapability = bits_CAP_MOVE_GROUND;
	npc->m_fFlags |= FL_ONGROUND;
	navigator->Init(&m_Network);
	npc->GetPathfinder()->Init(&m_Network);

	// The model runs: the goal is the script, reached running.
	npc->m_ScriptArrivalActivity = ACT_IDLE;
	npc->StartScriptMoveToTarget(TASK_SCRIPT_RUN_TO_TARGET);
	EXPECT_EQ(navigator->NavTargetEntity(), script);
	EXPECT_EQ(navigator->GetMovementActivity(), ACT_RUN);
	EXPECT_FALSE(npc->HasConditionBit(COND_TASK_FAILED));
	EXPECT_EQ(npc->m_ScriptArrivalActivity, ACT_INVALID);

	// A model that neither walks nor runs: no goal, and the task is done all
	// the same.
	ASSERT_NE(models.Add("models/still.mdl", testmodels::OneBoneModel("still")), 0);
	npc->AssignModel("models/still.mdl");
	navigator->ClearGoal();
	npc->StartScriptMoveToTarget(TASK_SCRIPT_WALK_TO_TARGET);
	EXPECT_FALSE(navigator->IsGoalActive());
	EXPECT_FALSE(npc->HasConditionBit(COND_TASK_FAILED));

	// Without a target the task fails.
	npc->AssignModel("models/anim.mdl");
	npc->StoreTargetEntity(nullptr);
	npc->StartScriptMoveToTarget(TASK_SCRIPT_RUN_TO_TARGET);
	EXPECT_FALSE(navigator->IsGoalActive());
	EXPECT_TRUE(npc->HasConditionBit(COND_TASK_FAILED));
}

TEST_F(ScriptedSequenceTest, RemovingAScriptThatStillHoldsItsNpcCancelsIt)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f, "walker");
	CAI_ScriptedSequence *script = MakeScript("seq1", Outputs({{"m_iszEntity", "walker"}}));
	Input(script, "BeginSequence");
	UTIL_RemoveEntity(script);
	// Its group never started (the NPC had not thought yet).
	EXPECT_EQ(Fired(), (Lines{"OnCancelSequence", "OnCancelFailedSequence"}));
	EXPECT_EQ(npc->m_hCine.Get(), nullptr);
}

TEST_F(ScriptedSequenceTest, AGroupBeginsInOneTickAndEachLateNpcCatchesUpAtMostAFewTicks)
{
	CAI_BaseNPC *first = MakeNpc(Vector(0, 0, 0), 0.0f, "a");
	CAI_BaseNPC *second = MakeNpc(Vector(200, 0, 0), 0.0f, "b");
	CAI_ScriptedSequence *one = MakeScript("grp", {{"m_iszEntity", "a"}, {"m_iszPlay", "x"}});
	CAI_ScriptedSequence *two = MakeScript("grp", {{"m_iszEntity", "b"}, {"m_iszPlay", "y"}});
	Input(one, "BeginSequence");
	Input(two, "BeginSequence");
	EXPECT_EQ(one->m_iDelay, 2);
	EXPECT_EQ(two->m_iDelay, 2);

	// The first NPC is ready; the group waits for the second.
	one->UpdateGroupDelay(false);
	EXPECT_FALSE(one->IsDelayOver());
	EXPECT_FALSE(two->IsDelayOver());
	EXPECT_FLOAT_EQ(one->m_startTime, 0.0f);

	SetTime(Now() + 1.0f);
	two->UpdateGroupDelay(false);
	EXPECT_TRUE(one->IsDelayOver());
	EXPECT_TRUE(two->IsDelayOver());
	EXPECT_FLOAT_EQ(one->m_startTime, Now());
	EXPECT_FLOAT_EQ(two->m_startTime, Now());

	// A catch-up long after the start is capped at 0.15 s of animation.
	SetTime(Now() + 0.5f);
	one->m_bForceSynch = true;
	one->CatchUpToStart(first);
	EXPECT_FALSE(one->m_bForceSynch);
	EXPECT_FLOAT_EQ(first->m_flCycle, 0.15f * first->SequenceCycleRate(first->m_nSequence));
	(void)second;
}

TEST_F(ScriptedSequenceTest, AQueuedScriptIsDisplacedUnlessItIsTheNextScriptOrAPriorityScript)
{
	developer.SetIntValue(2);
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f, "walker");
	CAI_ScriptedSequence *running = MakeScript("run", {{"m_iszEntity", "walker"}});
	Input(running, "BeginSequence");
	npc->SetState(NPC_STATE_SCRIPT);
	ASSERT_EQ(npc->m_hCine.Get(), running);

	// Only scripts that override the NPC's state take a scripted NPC.
	CAI_ScriptedSequence *queued = MakeScript("q1", {{"m_iszEntity", "walker"}}, SF_SCRIPT_OVERRIDESTATE);
	Input(queued, "BeginSequence");
	EXPECT_EQ(running->m_hNextCine.Get(), queued);
	EXPECT_EQ(queued->m_hTargetEnt.Get(), npc);

	// A third kicks the second out.
	CAI_ScriptedSequence *third = MakeScript("q2", {{"m_iszEntity", "walker"}}, SF_SCRIPT_OVERRIDESTATE);
	{
		CSpewCapture spew;
		Input(third, "BeginSequence");
		EXPECT_NE(spew.Text().find("script \"q2\" kicking script \"q1\" out of the queue\n"), std::string::npos);
	}
	EXPECT_EQ(running->m_hNextCine.Get(), third);
	EXPECT_EQ(queued->m_hTargetEnt.Get(), nullptr);

	// A priority script stays: the NPC refuses a fourth.
	third->m_spawnflags |= SF_SCRIPT_HIGH_PRIORITY;
	{
		CSpewCapture spew;
		EXPECT_EQ(npc->ScriptMoveAllowed(true, 1), 0);
		EXPECT_NE(spew.Text().find("q2 is a priority script and cannot be kicked out of the queue\n"),
			std::string::npos);
	}
	// So does the script named as the next one.
	third->m_spawnflags &= ~SF_SCRIPT_HIGH_PRIORITY;
	running->m_iszNextScript = MakePooledString("q2");
	{
		CSpewCapture spew;
		EXPECT_EQ(npc->ScriptMoveAllowed(true, 1), 0);
		EXPECT_NE(spew.Text().find("q2 is specified as the 'Next Script' and cannot be kicked out of the queue\n"),
			std::string::npos);
	}
}

TEST_F(ScriptedSequenceTest, CancellingFiresCancelFailedOnlyForAScriptThatNeverRan)
{
	MakeNpc(Vector(0, 0, 0), 0.0f, "walker");
	CAI_ScriptedSequence *never = MakeScript("s1", Outputs({{"m_iszEntity", "nobody"}}));
	Input(never, "CancelSequence");
	EXPECT_EQ(Fired(), (Lines{"OnCancelSequence", "OnCancelFailedSequence"}));

	CAI_ScriptedSequence *ran = MakeScript("", Outputs({{"m_iszEntity", "walker"}}));
	Input(ran, "BeginSequence");
	ASSERT_NE(ran->m_startTime, 0.0f);
	Input(ran, "CancelSequence");
	EXPECT_EQ(Fired(), (Lines{"OnCancelSequence"}));
	EXPECT_EQ(ToNPC(gEntList.FindEntityNamed(nullptr, "walker"))->m_hCine.Get(), nullptr);
}

TEST_F(ScriptedSequenceTest, AnNpcTeleportedFromOutsideEndsItsScriptAsCompleted)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f, "walker");
	CAI_ScriptedSequence *script = MakeScript("s1", Outputs({{"m_iszEntity", "walker"}}));
	Input(script, "BeginSequence");
	npc->SetState(NPC_STATE_SCRIPT);
	Fired();
	const Vector elsewhere(500, 0, 0);
	npc->TeleportTo(&elsewhere, nullptr, nullptr);
	EXPECT_EQ(Fired(), (Lines{"OnEndSequence", "OnPostIdleEndSequence"}));
	EXPECT_EQ(npc->m_hCine.Get(), nullptr);
}

TEST_F(ScriptedSequenceTest, ScriptEventsAndInterruptionFollowTheAnimationEvents)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f, "walker");
	CAI_ScriptedSequence *script = MakeScript(
		"s1", {{"m_iszEntity", "walker"}, {"OnScriptEvent03", Probe("three")}, {"OnScriptEvent08", Probe("eight")}});
	Input(script, "BeginSequence");
	for (const auto &[options, expected] : std::vector<std::pair<const char *, Lines>>{
			 {"3", {"three"}}, {"8", {"eight"}}, {"9", {}}, {"0", {}}, {"x", {}}})
	{
		AnimEvent event = {1003, options, 0.0f, 0.0f, 0, nullptr};
		npc->OnAnimEvent(&event);
		EXPECT_EQ(Fired(), expected) << options;
	}
	AnimEvent forbid = {1001, "", 0.0f, 0.0f, 0, nullptr};
	npc->OnAnimEvent(&forbid);
	EXPECT_FALSE(script->IsInterruptAllowed());
	npc->SetState(NPC_STATE_SCRIPT);
	EXPECT_FALSE(npc->IsInterruptible());
	AnimEvent allow = {1002, "", 0.0f, 0.0f, 0, nullptr};
	npc->OnAnimEvent(&allow);
	EXPECT_TRUE(npc->IsInterruptible());
	// Lifted off the ground by its action, the NPC stays with a script that
	// is not itself flying.
	npc->AddEntityFlags(FL_FLY);
	EXPECT_FALSE(npc->IsInterruptible());
	script->AddEntityFlags(FL_FLY);
	EXPECT_TRUE(npc->IsInterruptible());
}

TEST_F(ScriptedSequenceTest, ACancelledActionPutsItsNpcWhereTheActionEndsUnlessTheScriptSaysNot)
{
	CTestModels models(m_Engine);
	ASSERT_NE(models.Add("models/anim.mdl", testmodels::AnimModel()), 0);
	// A floor whose top is at height 0.
	CTestWorld world("box -500 -500 -10 500 500 0\n");
	ASSERT_EQ(world.Problems(), 0);
	// "run" moves 100 units forward over its cycle; the NPC faces +y.
	struct Case
	{
		int spawnflags;
		float cycle;
		bool finished;
		Vector start;
		Vector expected;
	};
	int index = 0;
	for (const Case &c : std::vector<Case>{{0, 0.5f, false, Vector(0, 0, 1), Vector(0, 50, 0)},
			 {0, 0.5f, false, Vector(0, 0, 40), Vector(0, 50, 0)},  // dropped to the floor
			 {SF_SCRIPT_NO_TELEPORT_AT_END, 0.5f, false, Vector(0, 0, 1), Vector(0, 0, 1)},
			 {0, 0.95f, false, Vector(0, 0, 1), Vector(0, 0, 1)},  // 5 units to go: close enough to stay
			 {0, 0.05f, true, Vector(0, 0, 1), Vector(0, 0, 1)}})  // a loop that just wrapped has ended there
	{
		const std::string name = "runner" + std::to_string(index++);
		CAI_BaseNPC *npc = MakeNpc(c.start, 90.0f, name.c_str());
		npc->AssignModel("models/anim.mdl");
		CAI_ScriptedSequence *script =
			MakeScript(("s" + name).c_str(), {{"m_iszEntity", name.c_str()}, {"m_iszPlay", "run"}}, c.spawnflags);
		Input(script, "BeginSequence");
		npc->SetState(NPC_STATE_SCRIPT);
		ASSERT_TRUE(script->PlayScriptSequence(npc, script->m_iszPlay, true));
		npc->m_flCycle = c.cycle;
		npc->m_bSequenceFinished = c.finished;
		Input(script, "CancelSequence");
		EXPECT_EQ(npc->m_hCine.Get(), nullptr);
		// A trace stops a hair (1/32 unit) short of what it hits.
		const Vector at = npc->CurrentAbsOrigin();
		EXPECT_NEAR(at.x, c.expected.x, 0.05f) << index;
		EXPECT_NEAR(at.y, c.expected.y, 0.05f) << index;
		EXPECT_NEAR(at.z, c.expected.z, 0.05f) << index;
	}
}

TEST_F(ScriptedSequenceTest, AnInteractionPullsTheAnimatedMoveTowardThePoseAsThePartnersSequenceGoesOn)
{
	CTestModels models(m_Engine);
	ASSERT_NE(models.Add("models/anim.mdl", testmodels::AnimModel()), 0);
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f, "puller");
	Matrix4x4 pose;
	SetIdentityMatrix4x4(pose);
	pose.SetTranslation(Vector(0, 50, 0));
	// The partners stand at (100, 0, 0) halfway through "run" (100 units
	// forward over the cycle), so their sequence began 50 units behind them
	// along the yaw they are measured by.
	CBaseAnimating *plain = Make<CBaseAnimating>("prop_dynamic", "plain");
	CAI_BaseNPC *aiming = MakeNpc(Vector(100, 0, 0), 0.0f, "aiming");
	aiming->m_flInteractionYaw = 90.0f;
	struct Case
	{
		CBaseAnimating *partner;
		const char *entry;
		bool playingEntry;
		Vector expected;
	};
	const Case cases[] = {
		{plain, nullptr, false, Vector(25, 25, 0)},  // desired (50, 50): half of the way
		{aiming, nullptr, false, Vector(25, -25, 0)},  // an NPC partner's aiming yaw 90: desired (50, -50)
		{plain, "enter", true, Vector(25, 25, 0)},  // the entry plays
		{plain, "enter", false, Vector(0, 0, 0)},  // the action after an entry: no pull
		{nullptr, nullptr, false, Vector(0, 0, 0)},  // no partner
	};
	int index = 0;
	for (const Case &c : cases)
	{
		CAI_ScriptedSequence *script = MakeScript(("s" + std::to_string(index++)).c_str(), {});
		script->ForceActor(npc, false);
		if (c.partner)
		{
			c.partner->AssignModel("models/anim.mdl");
			c.partner->SetAbsoluteOrigin(Vector(100, 0, 0));
			c.partner->SetAbsoluteAngles(QAngle(0, 0, 0));
			c.partner->AssignSequence(c.partner->FindSequenceByName("run"));
			c.partner->StoreCycle(0.5f);
			script->SetInteractionPose(c.partner, pose);
		}
		script->m_iszEntry = c.entry ? MakePooledString(c.entry) : nullptr;
		script->m_bIsPlayingEntry = c.playingEntry;
		Vector position(0, 0, 0);
		script->AdjustAutoMovement(position);
		EXPECT_NEAR(position.x, c.expected.x, 0.01f) << index;
		EXPECT_NEAR(position.y, c.expected.y, 0.01f) << index;
		EXPECT_NEAR(position.z, c.expected.z, 0.01f) << index;
	}
}

TEST_F(ScriptedSequenceTest, ANamedScriptThatFindsNoNpcCancelsAndRetriesEverySecond)
{
	developer.SetIntValue(2);
	CAI_ScriptedSequence *script = MakeScript("s1", Outputs({{"m_iszEntity", "ghost"}}), SF_SCRIPT_START_ON_SPAWN);
	EXPECT_TRUE(script->m_bWaitForBeginSequence);
	CSpewCapture spew;
	script->ScriptThink();
	EXPECT_NE(spew.Text().find("scripted_sequence \"s1\" can't find NPC \"ghost\"\n"), std::string::npos);
	EXPECT_EQ(Fired(), (Lines{"OnCancelSequence", "OnCancelFailedSequence"}));
	EXPECT_EQ(script->m_nNextThinkTick, TimeToTick(Now() + 1.0f));
}

TEST_F(ScriptedSequenceTest, APostIdleThatLoopsFiresItsEndAtEveryRepeatUntilAScriptQueues)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f, "walker");
	CAI_ScriptedSequence *script =
		MakeScript("s1", Outputs({{"m_iszEntity", "walker"}, {"m_iszPostIdle", "rest"}}), SF_SCRIPT_LOOP_IN_POST_IDLE);
	Input(script, "BeginSequence");
	Fired();
	script->OnPostIdleDone(npc);
	script->OnPostIdleDone(npc);
	EXPECT_EQ(Fired(), (Lines{"OnPostIdleEndSequence", "OnPostIdleEndSequence"}));
	EXPECT_EQ(npc->m_hCine.Get(), script);
	EXPECT_EQ(npc->m_scriptState, SCRIPT_POST_IDLE);

	CAI_ScriptedSequence *next = MakeScript("s2", {{"m_iszEntity", "walker"}});
	script->m_hNextCine = next;
	script->OnPostIdleDone(npc);
	EXPECT_EQ(Fired(), (Lines{"OnPostIdleEndSequence"}));
	EXPECT_EQ(npc->m_hCine.Get(), next);
}

// A scene takes an NPC out of its scripted sequence before it switches the
// NPC to the scene schedule; a script that may not be interrupted keeps it.
TEST_F(ScriptedSequenceTest, ASceneLeavesAnInterruptibleScriptFirst)
{
	struct Case
	{
		const char *actor;
		int spawnflags;
		bool entered;
	};
	const Case cases[] = {{"free", 0, true}, {"held", SF_SCRIPT_NOINTERRUPT, false}};
	for (const Case &c : cases)
	{
		CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f, c.actor);
		EXPECT_FALSE(npc->LeaveScriptedSequence());
		CAI_ScriptedSequence *script = MakeScript("", Outputs({{"m_iszEntity", c.actor}}), c.spawnflags);
		Input(script, "BeginSequence");
		npc->SetState(NPC_STATE_SCRIPT);
		ASSERT_EQ(npc->m_hCine.Get(), script);
		Fired();

		EXPECT_EQ(npc->EnterSceneSchedule(), c.entered) << c.spawnflags;
		EXPECT_EQ(npc->IsCurrentSchedule(SCHED_SCENE_GENERIC), c.entered) << c.spawnflags;
		EXPECT_EQ(npc->m_hCine.Get() == nullptr, c.entered) << c.spawnflags;
	}
}
} // namespace
