#include <gtest/gtest.h>

#include <cfloat>
#include <tuple>
#include <vector>

#include "npctest.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/core/usermessages.h"
#include "server/ai_nav/ai_hull.h"
#include "server/core/net/usermessages.h"
#include "server/mapents/commentarysystem.h"
#include "recordingoverlay.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/animation/bonecache.h"
#include "server/player/basecombatweapon.h"
#include "spewcapture.h"
#include "testcvar.h"
#include "testmodels.h"
#include "tier0/vprof.h"

namespace
{
class NpcThinkTest : public NpcTest
{
protected:
	CAI_BaseNPC *MakeThinker(const Vector &origin = Vector(0, 0, 0))
	{
		CAI_BaseNPC *npc = MakeNpc(origin, 0.0f);
		npc->OrSpawnFlags(SF_NPC_FALL_TO_GROUND);  // no floor search
		npc->SetThinkContext(static_cast<BASEPTR>(&CAI_BaseNPC::CallNPCThink), 0.0f, nullptr);
		return npc;
	}
	ConVar *Variable(const char *name) { return dynamic_cast<ConVar *>(ConVar_FindCommandBase(name)); }
};

TEST_F(NpcThinkTest, NpcsReadiedInOneFrameStaggerTheirFirstThinks)
{
	const float expected[21] = {0.0f, 0.15f, 0.075f, 0.225f, 0.03f, 0.18f, 0.12f, 0.27f, 0.045f, 0.21f, 0.105f,
		0.255f, 0.015f, 0.165f, 0.09f, 0.24f, 0.135f, 0.06f, 0.195f, 0.285f, 0.0f};
	for (int i = 0; i < 21; ++i)
	{
		CAI_BaseNPC *npc = MakeThinker();
		npc->ReadyNPC();
		EXPECT_EQ(npc->NextThinkTickOf(), TimeToTick(Now() + expected[i])) << i;
		EXPECT_EQ(npc->m_pfnThink, static_cast<BASEPTR>(&CAI_BaseNPC::CallNPCThink));
	}
	// Another frame starts the table again.
	SetTick(101);
	CAI_BaseNPC *late = MakeThinker();
	late->ReadyNPC();
	EXPECT_EQ(late->NextThinkTickOf(), 101);
}

TEST_F(NpcThinkTest, TheNextThinkFollowsBothEfficiencies)
{
	CAI_BaseNPC *npc = MakeThinker();
	// No player to view it: the NPC moves efficiently; forced to think
	// efficiently too, it thinks every 0.2 s.
	Variable("ai_efficiency_override")->SetIntValue(2);
	npc->RunNPCThink();
	EXPECT_EQ(npc->m_Efficiency, AIE_VERY_EFFICIENT);
	EXPECT_EQ(npc->m_MoveEfficiency, AIME_EFFICIENT);
	EXPECT_EQ(npc->NextThinkTickOf(), TimeToTick(Now() + 0.2f));
	EXPECT_EQ(npc->m_flNextDecisionTime, Now() + 0.4f);  // the AI step ran
	ASSERT_NE(npc->GetCurSchedule(), nullptr);
	EXPECT_STREQ(npc->GetCurSchedule()->GetName(), "SCHED_IDLE_STAND");

	Variable("ai_efficiency_override")->SetIntValue(0);
	Variable("ai_use_efficiency")->SetIntValue(0);
	npc->RunNPCThink();
	EXPECT_EQ(npc->m_Efficiency, AIE_NORMAL);
	EXPECT_EQ(npc->NextThinkTickOf(), TimeToTick(Now() + 0.1f));
	Variable("ai_use_efficiency")->Revert();

	// Dormant: thinking goes on, AI steps do not.
	Variable("ai_efficiency_override")->SetIntValue(4);
	npc->RunNPCThink();
	EXPECT_EQ(npc->m_Efficiency, AIE_DORMANT);
	npc->ClearScheduleState();
	SetTime(Now() + 1.0f);
	npc->RunNPCThink();
	EXPECT_EQ(npc->GetCurSchedule(), nullptr);
	EXPECT_NE(npc->NextThinkTickOf(), -1);
}

TEST_F(NpcThinkTest, AThinkThatScheduledItselfKeepsItsTime)
{
	class CSelfScheduling : public CAI_BaseNPC
	{
	public:
		void PrescheduleThink() override { ScheduleThink(gpGlobals->m_flCurTime + 1.0f); }
	};
	CAI_BaseNPC *npc = MakeNpc<CSelfScheduling>(Vector(0, 0, 0), 0.0f);
	npc->m_flNextDecisionTime = 0.0f;
	npc->RunNPCThink();
	EXPECT_FALSE(npc->m_bUsingStandardThinkTime);
	EXPECT_EQ(npc->NextThinkTickOf(), TimeToTick(Now() + 1.0f));
	EXPECT_EQ(npc->m_flNextDecisionTime, 0.0f);
}

TEST_F(NpcThinkTest, DisabledAIAndAMissingGraphRunNoAIStep)
{
	CAI_BaseNPC *npc = MakeThinker();
	CAI_BaseNPC::m_nDebugBits |= bits_debugDisableAI;
	npc->RunNPCThink();
	EXPECT_EQ(npc->GetCurSchedule(), nullptr);
	EXPECT_EQ(npc->m_flTimeLastMovement, FLT_MAX);
	EXPECT_EQ(npc->GetActivity(), ACT_IDLE);
	CAI_BaseNPC::m_nDebugBits = 0;

	CAI_NetworkManager::SetNetworksLoaded(false);
	npc->RunNPCThink();
	EXPECT_EQ(npc->GetCurSchedule(), nullptr);
	CAI_NetworkManager::SetNetworksLoaded(true);
	npc->RunNPCThink();
	EXPECT_NE(npc->GetCurSchedule(), nullptr);
}

TEST_F(NpcThinkTest, SingleSteppingLetsEachNpcFinishOneTaskPerStep)
{
	CAI_BaseNPC *npc = MakeThinker();
	CAI_BaseNPC::m_nDebugPauseIndex = 0;
	CAI_BaseNPC::m_nDebugBits |= bits_debugStepAI;
	npc->RunNPCThink();
	EXPECT_EQ(npc->GetCurSchedule(), nullptr);  // no step granted yet
	EXPECT_EQ(npc->m_flPlaybackRate, 0.0f);

	++CAI_BaseNPC::m_nDebugPauseIndex;  // "ai_step"
	npc->m_flNextDecisionTime = 0.0f;
	npc->RunNPCThink();
	// SCHED_IDLE_STAND: TASK_STOP_MOVING completes at its start; the next
	// pass advances and stops, one step used.
	ASSERT_NE(npc->GetCurSchedule(), nullptr);
	EXPECT_EQ(npc->m_iDebugPauseIndex, 1);
	EXPECT_EQ(npc->CurrentTaskId(), TASK_SET_ACTIVITY);
	npc->m_flNextDecisionTime = 0.0f;
	npc->RunNPCThink();
	EXPECT_EQ(npc->CurrentTaskId(), TASK_SET_ACTIVITY);
	CAI_BaseNPC::m_nDebugBits = 0;
}

TEST_F(NpcThinkTest, TheFrameBudgetPutsOffThinksOnceSpent)
{
	CAI_BaseNPC *first = MakeThinker();
	CAI_BaseNPC *second = MakeThinker();
	first->m_bInChoreo = second->m_bInChoreo = false;
	CEngineGlobals &globals = m_Engine.Globals();
	globals.m_nFrameCount = 7;
	globals.m_flRealTime = 100.0f;
	second->m_flLastRealThinkTime = Now() - 0.1f;

	ASSERT_TRUE(first->PreNPCThink());
	globals.m_flRealTime += 0.011f;  // 11 ms of AI time
	first->PostNPCThink();
	EXPECT_FALSE(second->PreNPCThink());
	EXPECT_EQ(second->m_nDeferredThinkFrame, 7);
	EXPECT_EQ(second->NextThinkTickOf(), TimeToTick(Now()));
	EXPECT_FALSE(second->PreNPCThink());  // again in the frame: put off at once
	// A starving NPC (more than 0.25 s since it last ran) still thinks.
	second->m_flLastRealThinkTime = Now() - 0.3f;
	second->m_nDeferredThinkFrame = -1;
	EXPECT_TRUE(second->PreNPCThink());
	second->PostNPCThink();
	// A new frame has a new budget.
	globals.m_nFrameCount = 8;
	second->m_flLastRealThinkTime = Now() - 0.1f;
	EXPECT_TRUE(second->PreNPCThink());
	second->PostNPCThink();
}

// The frame's budget is 10 ms of AI time times the engine's
// "host_timescale" (at least 1): after 11 ms a later NPC runs only when the
// scale lifts the budget over that.
TEST_F(NpcThinkTest, TheFrameBudgetGrowsWithTheEnginesTimescale)
{
	CAI_BaseNPC *first = MakeThinker();
	CAI_BaseNPC *second = MakeThinker();
	first->m_bInChoreo = second->m_bInChoreo = false;
	CEngineGlobals &globals = m_Engine.Globals();
	globals.m_flRealTime = 100.0f;
	const struct
	{
		const char *timescale;  // null: the engine's console has none
		bool secondRuns;
	} cases[] = {{"2", true}, {"0.5", false}, {nullptr, false}};
	int frame = 9000;
	for (const auto &c : cases)
	{
		CTestCvar engineConsole;
		ConVar timescale("host_timescale", c.timescale ? c.timescale : "1", FCVAR_UNLINKED);
		if (c.timescale)
			engineConsole.Add(&timescale);
		CCvarScope scope(&engineConsole);
		globals.m_nFrameCount = ++frame;
		second->m_flLastRealThinkTime = Now() - 0.1f;
		second->m_nDeferredThinkFrame = -1;
		ASSERT_TRUE(first->PreNPCThink());
		globals.m_flRealTime += 0.011f;
		first->PostNPCThink();
		const bool ran = second->PreNPCThink();
		EXPECT_EQ(ran, c.secondRuns) << (c.timescale ? c.timescale : "none");
		if (ran)
			second->PostNPCThink();
	}
}

TEST_F(NpcThinkTest, RebalancingNeverMovesAThinkEarlier)
{
	CAI_BaseNPC *later = MakeThinker();
	CAI_BaseNPC *behind = MakeThinker();
	for (CAI_BaseNPC *npc : {later, behind})
	{
		npc->m_bInChoreo = false;
		npc->m_bUsingStandardThinkTime = true;
	}
	later->ScheduleThink(TickToTime(102));
	behind->ScheduleThink(TickToTime(99));
	CAI_BaseNPC::m_nNextRebalanceTick = 0;
	CAI_BaseNPC::RebalanceThinks(nullptr);
	// Two NPCs in 7 ticks: one a tick. The one a tick behind goes to the
	// current tick, the later one keeps its tick.
	EXPECT_EQ(behind->NextThinkTickOf(), 100);
	EXPECT_EQ(later->NextThinkTickOf(), 102);
	EXPECT_GE(CAI_BaseNPC::m_nNextRebalanceTick, 100 + 200);
	EXPECT_LE(CAI_BaseNPC::m_nNextRebalanceTick, 100 + 334);
}

TEST_F(NpcThinkTest, ASleeperWakesOnItsFirstThinkWithSeveralClientSlots)
{
	m_Engine.Globals().m_nMaxClients = 4;
	CAI_BaseNPC *npc = MakeThinker();
	npc->m_SleepState = AISS_WAITING_FOR_PVS;
	npc->RunNPCThink();
	EXPECT_EQ(npc->m_SleepState, AISS_AWAKE);
	EXPECT_TRUE(npc->WokeThisTick());
}
TEST_F(NpcThinkTest, TheAIDisabledNoticeComesEveryHalfSecondButNotDuringCommentary)
{
	MakePlayer(Vector(-100, 0, 0));
	CAI_BaseNPC *npc = MakeThinker();
	auto notices = [this] {
		return m_Engine.SentUserMessagesOfType(g_pUserMessageRegistry->FindUserMessageIndex("HudMsg")).size();
	};
	CAI_BaseNPC::m_nDebugBits |= bits_debugDisableAI;
	npc->RunNPCThink();
	EXPECT_EQ(notices(), 1u);
	SetTime(Now() + 0.25f);
	npc->RunNPCThink();
	EXPECT_EQ(notices(), 1u) << "not again within half a second";
	SetTime(Now() + 0.5f);
	SetCommentaryMode(true);
	npc->RunNPCThink();
	SetCommentaryMode(false);
	EXPECT_EQ(notices(), 1u) << "commentary shows its own texts";
	npc->RunNPCThink();
	EXPECT_EQ(notices(), 2u);
	CAI_BaseNPC::m_nDebugBits = 0;
}

TEST_F(NpcThinkTest, AnAIStepWithAScheduleGivesASmallHullItsNormalBoxBackWhenItFits)
{
	CAI_BaseNPC *npc = MakeThinker();
	npc->SetHullSizeSmall(true);
	ASSERT_EQ(npc->CollisionProp()->BoxMaxs(), AI_HullSmallMaxs(HUMAN_HULL));
	npc->RunAIStep();  // no schedule yet while the hull is checked
	EXPECT_TRUE(npc->m_bUsingSmallHull);
	ASSERT_NE(npc->GetCurSchedule(), nullptr);
	npc->RunAIStep();
	EXPECT_FALSE(npc->m_bUsingSmallHull);
	EXPECT_EQ(npc->CollisionProp()->BoxMaxs(), AI_HullMaxs(HUMAN_HULL));
}

TEST_F(NpcThinkTest, WakingAWakeSquadNpcWakesTheRestOfItsSquadOnce)
{
	CAI_BaseNPC *red1 = MakeNpc(Vector(0, 0, 0), 0.0f, "red1");
	CAI_BaseNPC *red2 = MakeNpc(Vector(100, 0, 0), 0.0f, "red2");
	CAI_BaseNPC *red3 = MakeNpc(Vector(200, 0, 0), 0.0f, "red3");
	CAI_BaseNPC *dead = MakeNpc(Vector(300, 0, 0), 0.0f, "red4");
	CAI_Squad *squad = g_AI_SquadManager.CreateSquad("reds");
	for (CAI_BaseNPC *npc : {red1, red2, red3, dead})
	{
		squad->AddMember(npc);
		npc->m_SleepState = AISS_WAITING_FOR_INPUT;
		npc->m_bWakeSquad = true;
	}
	dead->m_lifeState = LIFE_DEAD;
	red1->WakeFromSleep(true);
	for (CAI_BaseNPC *npc : {red1, red2, red3})
		EXPECT_EQ(npc->m_SleepState, AISS_AWAKE) << npc->GetEntityName();
	EXPECT_EQ(dead->m_SleepState, AISS_WAITING_FOR_INPUT) << "only living members wake";
	EXPECT_TRUE(red1->m_bWakeSquad);
	EXPECT_FALSE(red2->m_bWakeSquad) << "woken, it wakes no one again";
	EXPECT_FALSE(red3->m_bWakeSquad);
	g_AI_SquadManager.DeleteAllSquads();
}

TEST_F(NpcThinkTest, TheWeaponInHandAnimatesWithItsHoldersThink)
{
	CTestModels models(m_Engine);
	ASSERT_NE(models.Add("models/held.mdl", testmodels::AnimModel()), 0);
	CAI_BaseNPC *npc = MakeThinker();  // no model of its own: it skips its own animation
	CBaseCombatWeapon *weapon = Make<CBaseCombatWeapon>("weapon_npc_test");
	weapon->AssignModel("models/held.mdl");
	weapon->ResetSequence(0);  // "idle", looping, 1 s
	weapon->StoreAnimTime(Now() - 0.1f);
	npc->SetActiveWeapon(weapon);
	npc->RunNPCThink();
	EXPECT_NEAR(weapon->m_flCycle, 0.1f, 1e-4f);
	EXPECT_EQ(weapon->m_flAnimTime, Now());

	// Not while the AI is off: the post-run step is skipped with it.
	CAI_BaseNPC::m_nDebugBits |= bits_debugDisableAI;
	SetTime(Now() + 0.1f);
	npc->RunNPCThink();
	CAI_BaseNPC::m_nDebugBits = 0;
	EXPECT_NEAR(weapon->m_flCycle, 0.1f, 1e-4f);
}

// The avoidance update and the AI gate are timed as "NPCs" whether or not the
// gate lets the AI run; the animation step inside it as "Server Animation".
TEST_F(NpcThinkTest, TheThinkIsTimedInTheNpcsBudgetAndItsAnimationStepInServerAnimation)
{
	CAI_BaseNPC *npc = MakeThinker();
	CVProfile &profile = g_VProfCurrentProfile;
	CVProfNode *root = profile.GetRoot();
	auto calls = [](const CVProfNode *node) { return node ? node->GetTotalCalls() : 0; };
	CVProfNode *npcs = root->FindChild("NPCs");
	const int npcsBefore = calls(npcs);
	const int animationBefore = calls(npcs ? npcs->FindChild("CAI_BaseNPC_RunAnimation") : nullptr);
	const bool wasEnabled = profile.IsEnabled();
	profile.Start();
	npc->RunNPCThink();
	CAI_BaseNPC::m_nDebugBits |= bits_debugDisableAI;
	SetTime(Now() + 0.1f);
	npc->RunNPCThink();  // the gate refuses: no animation step
	CAI_BaseNPC::m_nDebugBits = 0;
	if (!wasEnabled)
		profile.Stop();

	npcs = root->FindChild("NPCs");
	ASSERT_NE(npcs, nullptr);
	EXPECT_EQ(npcs->GetTotalCalls(), npcsBefore + 2);
	EXPECT_STREQ(npcs->GetBudgetGroupName(), "NPCs");
	CVProfNode *animation = npcs->FindChild("CAI_BaseNPC_RunAnimation");
	ASSERT_NE(animation, nullptr) << "timed inside the NPCs' scope";
	EXPECT_EQ(animation->GetTotalCalls(), animationBefore + 1);
	EXPECT_STREQ(animation->GetBudgetGroupName(), "Server Animation");
}

// The animation update sets the bones up for this think before the aim and
// the head read them, whether or not the NPC aims or turns its head.
TEST_F(NpcThinkTest, TheAnimationUpdateSetsUpTheBonesOfThisThink)
{
	CTestModels models(m_Engine);
	ASSERT_NE(models.Add("models/anim.mdl", testmodels::AnimModel()), 0);
	CAI_BaseNPC *npc = MakeThinker();
	npc->AssignModel("models/anim.mdl");
	npc->ResetSequence(0);
	npc->StoreAnimTime(Now() - 0.1f);
	npc->RunNPCThink();
	const CBoneCache *cache = BoneCacheLookup(static_cast<memhandle_t>(npc->m_nBoneCacheHandle));
	ASSERT_NE(cache, nullptr);
	EXPECT_EQ(cache->ValidTime(), Now());

	// The next think's frame moved on: set up again, at its time.
	SetTime(Now() + 0.05f);
	npc->RunNPCThink();
	cache = BoneCacheLookup(static_cast<memhandle_t>(npc->m_nBoneCacheHandle));
	ASSERT_NE(cache, nullptr);
	EXPECT_EQ(cache->ValidTime(), Now());
}

class NpcThinkDrawingTest : public NpcThinkTest
{
protected:
	void SetUp() override
	{
		NpcThinkTest::SetUp();
		m_pSavedOverlay = debugoverlay;
		debugoverlay = &m_Overlay;
		MakePlayer(Vector(-300, 0, 0));  // lines are drawn for the host's player, who looks on from the west
	}
	void TearDown() override
	{
		debugoverlay = m_pSavedOverlay;
		Variable("ai_debug_squads")->Revert();
		Variable("ai_debug_loners")->Revert();
		g_AI_SquadManager.DeleteAllSquads();
		NpcThinkTest::TearDown();
	}
	// The lines drawn by one AI step of the NPC.
	std::vector<CRecordingOverlay::Line> StepLines(CAI_BaseNPC *npc)
	{
		m_Overlay.Reset();
		npc->RunAIStep();
		return m_Overlay.m_Lines;
	}

	CRecordingOverlay m_Overlay;
	IDebugOverlay *m_pSavedOverlay = nullptr;
};

// An NPC that squad searches pass over.
class CSkippedNpc : public CAI_BaseNPC
{
public:
	bool SkippedBySquadSearch() override { return true; }
};

TEST_F(NpcThinkDrawingTest, TheSquadsHeadShowsItsMarkerAndALineToEveryOtherMember)
{
	CAI_BaseNPC *leader = MakeThinker(Vector(0, 0, 0));
	CAI_BaseNPC *second = MakeThinker(Vector(100, 0, 0));
	CAI_BaseNPC *skipped = MakeNpc<CSkippedNpc>(Vector(0, 100, 0), 0.0f);
	CAI_Squad *squad = g_AI_SquadManager.CreateSquad("reds");
	for (CAI_BaseNPC *npc : {leader, second, skipped})
	{
		npc->SetMoveKind(MOVETYPE_STEP);  // unmoving and not solid, a member is passed over too
		squad->AddMember(npc);
	}
	Variable("ai_debug_squads")->SetIntValue(1);

	const std::vector<CRecordingOverlay::Line> lines = StepLines(leader);
	ASSERT_EQ(lines.size(), 5u);
	// Facing +x, the NPC's right is -y.
	const Vector base = leader->GetEyePoint() + Vector(0, 0, 12);
	const Vector top = base + Vector(0, 0, 64);
	const struct
	{
		Vector from, to;
		int g;
	} expected[] = {
		{base, top, 255},
		{top, top + Vector(0, -32, 32), 255},
		{top, top + Vector(0, 32, 32), 255},
		{leader->GetEyePoint(), second->GetEyePoint(), 255},
		{leader->GetEyePoint(), skipped->GetEyePoint(), 127},
	};
	for (size_t i = 0; i < lines.size(); ++i)
	{
		EXPECT_LT((lines[i].from - expected[i].from).Length(), 1e-3f) << i;
		EXPECT_LT((lines[i].to - expected[i].to).Length(), 1e-3f) << i;
		EXPECT_EQ(lines[i].r, 0) << i;
		EXPECT_EQ(lines[i].g, expected[i].g) << i;
		EXPECT_EQ(lines[i].b, 0) << i;
		EXPECT_FLOAT_EQ(lines[i].duration, 0.1f) << i;
	}

	// Neither a follower nor a member that squad searches pass over draws.
	EXPECT_TRUE(StepLines(second).empty());
	EXPECT_TRUE(StepLines(skipped).empty());
	// The display off, the head draws nothing either.
	Variable("ai_debug_squads")->SetIntValue(0);
	EXPECT_TRUE(StepLines(leader).empty());
}

TEST_F(NpcThinkDrawingTest, ASquadOfOneShowsItsMarkerAndALonerItsRedOne)
{
	CAI_BaseNPC *alone = MakeThinker(Vector(0, 0, 0));
	alone->SetMoveKind(MOVETYPE_STEP);
	g_AI_SquadManager.CreateSquad("solo")->AddMember(alone);
	CAI_BaseNPC *loner = MakeThinker(Vector(200, 0, 0));
	Variable("ai_debug_squads")->SetIntValue(1);
	Variable("ai_debug_loners")->SetIntValue(1);

	const std::vector<CRecordingOverlay::Line> squad = StepLines(alone);
	ASSERT_EQ(squad.size(), 3u) << "the marker, no member to join";
	for (const CRecordingOverlay::Line &line : squad)
		EXPECT_EQ(std::make_tuple(line.r, line.g, line.b), std::make_tuple(0, 255, 0));
	const std::vector<CRecordingOverlay::Line> lone = StepLines(loner);
	ASSERT_EQ(lone.size(), 3u);
	for (const CRecordingOverlay::Line &line : lone)
		EXPECT_EQ(std::make_tuple(line.r, line.g, line.b), std::make_tuple(255, 0, 0));
}
} // namespace
