/*
 * Covers three parts that work together: the standoff behaviour, the goal entity that switches it
 * on and hands it a parameter record, and the battle lines that limit where an NPC may stand. The
 * host NPC writes down the event numbers it is told, so tests can compare what happened and in
 * which order. Several tests cut the behaviour off from the host's own condition gathering and
 * write the enemy memory themselves, which makes the abandon timers exact. Squads live in a global
 * manager and are removed after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/server/ai/npctest.h"
#include "server/core/gameinterface.h"
#include "server/ai/ai_behaviorhost.h"
#include "server/ai_behaviors/ai_behavior_standoff.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/player/basecombatweapon.h"
#include "spewcapture.h"

namespace
{
class CStandoffNpc : public CAI_BehaviorHost<CAI_BaseNPC>
{
public:
	bool BuildBehaviors() override
	{
		AddBehavior(&m_Standoff);
		return true;
	}
	// Numbers are appended with a trailing space, so switching on and then off reads "1000 1001 "
	// and one comparison covers both the events and their order.
	void NoteStandoffEvent(int event) override { m_Events += std::to_string(event) + " "; }
	CAI_StandoffBehavior m_Standoff;
	std::string m_Events;
};

class StandoffTest : public NpcTest
{
protected:
	void SetUp() override
	{
		NpcTest::SetUp();
		developer.SetIntValue(1);
	}
	void TearDown() override
	{
		// The manager is global and would carry squads and their members into the next test, so it
		// is emptied before the base teardown.
		g_AI_SquadManager.DeleteAllSquads();
		NpcTest::TearDown();
	}
	CStandoffNpc *Npc(const Vector &origin, const char *name = "ally")
	{
		CStandoffNpc *npc = MakeNpc<CStandoffNpc>(origin, 0.0f, name);
		// Attached at once, because tests use m_Standoff as soon as this returns.
		npc->BuildBehaviors();
		return npc;
	}
	// Keeps the host's own condition gathering (senses, enemy choice) out of
	// the behaviour's, so the enemy memory is what the test sets.
	static CStandoffNpc *WithoutHostGathering(CStandoffNpc *npc)
	{
		npc->m_Standoff.SetBackBridge(nullptr);
		return npc;
	}
	// A line at the place whose facing (toward the enemy side) is the yaw.
	CAI_BattleLine *Line(const Vector &origin, float yaw, const char *actor, bool active = true)
	{
		CAI_BattleLine *line = Make<CAI_BattleLine>("ai_battle_line", "line");
		line->SetAbsoluteOrigin(origin);
		line->SetAbsoluteAngles(QAngle(0.0f, yaw, 0.0f));
		line->ApplyKeyValue("Actor", actor);
		// The state is set as a key value, not by the Activate input, so creating an active line
		// sends no notice to the NPCs it applies to.
		line->ApplyKeyValue("Active", active ? "1" : "0");
		return line;
	}
	CAI_StandoffGoal *Goal(const char *actor, const char *aggressiveness)
	{
		CAI_StandoffGoal *goal = Make<CAI_StandoffGoal>("ai_goal_standoff", "standoff");
		goal->ApplyKeyValue("Actor", actor);
		goal->ApplyKeyValue("Aggressiveness", aggressiveness);
		return goal;
	}
	static void Fire(CBaseEntity *entity, const char *input, variant_t value = variant_t())
	{
		entity->ReceiveInput(input, nullptr, nullptr, value, 0);
	}
};

TEST_F(StandoffTest, AggressivenessOutsideTheLevelsIsReportedAndClamped)
{
	// Levels 0 to 5 are accepted. A value above them falls to 4 and not to 5, so a mistyped 7
	// never selects the custom level, and a value below them becomes 0.
	const struct
	{
		const char *key;
		int level;
		const char *message;
	} cases[] = {
		{"7", 4, "Invalid aggressiveness value 7\n"},
		{"-2", 0, "Invalid aggressiveness value -2\n"},
		{"5", 5, ""},
		{"0", 0, ""},
	};
	for (const auto &c : cases)
	{
		CAI_StandoffGoal *goal = Goal("nobody", c.key);
		inputdata_t data = {};
		CSpewCapture spew;
		// The handler is called directly, which keeps the input's trace line out of the captured
		// text and allows an exact comparison.
		goal->InputActivate(data);
		EXPECT_EQ(spew.Text(), c.message) << c.key;
		EXPECT_EQ(goal->m_aggressiveness, c.level) << c.key;
	}
}

TEST_F(StandoffTest, TheGoalSwitchesItsActorsOnAndHandsThemTheRecordOfItsLevel)
{
	CStandoffNpc *npc = Npc(Vector(0, 0, 0));
	CAI_StandoffGoal *goal = Goal("ally", "3");
	goal->ApplyKeyValue("AbandonIfEnemyHides", "1");
	goal->ApplyKeyValue("HintGroupChangeReaction", "2");
	goal->ApplyKeyValue("StayAtCover", "1");
	Fire(goal, "Activate");
	EXPECT_TRUE(npc->m_Standoff.IsActive());
	EXPECT_EQ(npc->m_Events, "1000 ");
	const AI_StandoffParams_t &params = npc->m_Standoff.GetParameters();
	// The shot counts and the time limit come from the table entry for level 3, while the keys
	// applied above replace or add to single fields of it.
	EXPECT_EQ(params.minShots, 5);
	EXPECT_EQ(params.maxShots, 8);
	EXPECT_FLOAT_EQ(params.flAbandonTimeLimit, 10.0f);
	EXPECT_EQ(params.hintChangeReaction, 2);  // the goal's own, not the table's 1
	EXPECT_TRUE(params.fStayAtCover);
	EXPECT_TRUE(npc->m_Standoff.m_fTakeCover) << "reaction 2 takes cover at once";
	int16 minShots = 0, maxShots = 0;
	// The burst range must also reach the NPC's shot regulator; the record kept in the behaviour
	// would not change the shooting by itself.
	npc->m_ShotRegulator.BurstShotRange(&minShots, &maxShots);
	EXPECT_EQ(minShots, 5);
	EXPECT_EQ(maxShots, 8);
	EXPECT_EQ(npc->m_Standoff.m_hStandoffGoal.Get(), goal);

	// The custom level never abandons: its limit is no key.
	variant_t five;
	// The value has to be an integer: the handler counts other types as 0, which would select
	// level 0 here.
	five.AssignInt(5);
	Fire(goal, "SetAggressiveness", five);
	// With the goal already active the new level takes effect at once, without another Activate. A
	// limit of 0 means that there is no time limit.
	EXPECT_FLOAT_EQ(npc->m_Standoff.GetParameters().flAbandonTimeLimit, 0.0f);
	EXPECT_EQ(npc->m_Standoff.GetParameters().maxShots, 25);

	// Deactivating switches off but leaves the goal's record with the NPC.
	Fire(goal, "Deactivate");
	EXPECT_FALSE(npc->m_Standoff.IsActive());
	EXPECT_EQ(npc->m_Events, "1000 1001 ");
	EXPECT_EQ(npc->m_Standoff.m_hStandoffGoal.Get(), goal);
}

TEST_F(StandoffTest, SettingTheLevelOfAnInactiveGoalSwitchesNobodyOn)
{
	CStandoffNpc *npc = Npc(Vector(0, 0, 0));
	CAI_StandoffGoal *goal = Goal("ally", "2");
	// A value that reaches the handler as another type counts as 0.
	inputdata_t data = {};
	data.value.AssignFloat(3.0f);
	goal->InputSetAggressiveness(data);
	EXPECT_EQ(goal->m_aggressiveness, 0);
	EXPECT_FALSE(npc->m_Standoff.IsActive());
	// The level 0 record is still handed to the actor, with its maximum of 4 shots; only the
	// switching on is left out.
	EXPECT_EQ(npc->m_Standoff.GetParameters().maxShots, 4);
	EXPECT_EQ(npc->m_Events, "");
}

TEST_F(StandoffTest, ALineBindsOnlyFromBehindAndStrictnessDecidesAgainstAnOwnGoalPosition)
{
	CStandoffNpc *npc = Npc(Vector(-200, 0, 0));
	// Facing +x: the enemy side is x > 100.
	CAI_BattleLine *line = Line(Vector(100, 0, 0), 0.0f, "ally");
	CAI_StandoffBehavior &standoff = npc->m_Standoff;
	// The line stands at x = 100, so x decides alone: 50 and 100 are behind, 101 is not, and the
	// sideways offset of 300 changes nothing.
	EXPECT_TRUE(standoff.IsBehindBattleLines(Vector(50, 40, 0)));
	EXPECT_TRUE(standoff.IsBehindBattleLines(Vector(100, 0, 0))) << "on the line counts as behind";
	EXPECT_TRUE(standoff.IsBehindBattleLines(Vector(100, 300, 20))) << "along the line counts as behind";
	EXPECT_FALSE(standoff.IsBehindBattleLines(Vector(101, 0, 0)));

	// An own goal position (no enemy: no own line) lets only strict lines bind.
	SetTick(101);
	standoff.SetStandoffGoalPosition(Vector(0, 0, 0));
	// 200 units past the line and still accepted, because this line is not strict. Below, the same
	// point is refused once only strictness has changed.
	EXPECT_TRUE(standoff.IsBehindBattleLines(Vector(300, 0, 0)));
	line->m_fStrict = true;
	SetTick(102);
	EXPECT_FALSE(standoff.IsBehindBattleLines(Vector(300, 0, 0)));
	// Inactive lines bind nobody.
	Fire(line, "Deactivate");
	SetTick(103);
	EXPECT_TRUE(standoff.IsBehindBattleLines(Vector(300, 0, 0)));
}

TEST_F(StandoffTest, ALineAppliesByNameClassOrSquadIgnoringTheSquadNamesCase)
{
	CStandoffNpc *npc = Npc(Vector(0, 0, 0), "ally");
	CAI_Squad *squad = g_AI_SquadManager.CreateSquad("alpha");
	squad->AddMember(npc);
	// The NPC can be reached by its name, by a wildcard on it, by its class npc_test and by its
	// squad alpha, here written with a capital; "bravo" fits none of these.
	const struct
	{
		const char *actor;
		bool applies;
	} cases[] = {{"ally", true}, {"al*", true}, {"npc_test", true}, {"Alpha", true}, {"bravo", false}, {"", false}};
	for (const auto &c : cases)
		EXPECT_EQ(Line(Vector(0, 0, 0), 0.0f, c.actor)->AppliesTo(npc), c.applies) << c.actor;
}

TEST_F(StandoffTest, ALineCarriedMoreThanSixtyUnitsTellsItsNpcsAtItsNextThink)
{
	CStandoffNpc *npc = Npc(Vector(0, 0, 0));
	CStandoffNpc *other = Npc(Vector(0, 0, 0), "other");
	AI_StandoffParams_t params = AI_DEFAULT_STANDOFF_PARAMS;
	// With reaction 2 a notice shows up as m_fTakeCover, which is how this test detects it. Both
	// NPCs get the same record, so only the line's Actor can make them differ.
	params.hintChangeReaction = 2;
	npc->m_Standoff.SetParameters(params, nullptr);
	other->m_Standoff.SetParameters(params, nullptr);
	CAI_BattleLine *line = Line(Vector(0, 0, 0), 0.0f, "ally", false);
	Fire(line, "Activate");
	EXPECT_TRUE(npc->m_Standoff.m_fTakeCover) << "activation notifies";
	EXPECT_FALSE(other->m_Standoff.m_fTakeCover) << "a line tells only the NPCs it applies to";
	// Cleared by hand, since a flag left over from the first notice would hide whether a second
	// one came.
	npc->m_Standoff.m_fTakeCover = false;
	Fire(line, "Activate");
	EXPECT_FALSE(npc->m_Standoff.m_fTakeCover) << "activating an active line notifies nobody";

	line->SetAbsoluteOrigin(Vector(59, 0, 0));
	line->MovementThink();
	EXPECT_FALSE(npc->m_Standoff.m_fTakeCover);
	line->SetAbsoluteOrigin(Vector(61, 0, 0));
	// The distance counts from the mark and not from the last think: the line moved just 2 units
	// since then, but 61 from the mark at 0. The notice then sets the mark to 61.
	line->MovementThink();
	EXPECT_TRUE(npc->m_Standoff.m_fTakeCover);
	EXPECT_EQ(line->m_SelfMoveMonitor.m_vMark, Vector(61, 0, 0));
}

TEST_F(StandoffTest, WithoutACrouchedCoverActivityTheBehaviourNeverRunsAndSaysSo)
{
	CStandoffNpc *npc = Npc(Vector(0, 0, 0));
	// Active and in combat, so that the missing activity is what keeps the behaviour from taking
	// control.
	npc->m_Standoff.SetActive(true);
	npc->m_NPCState = NPC_STATE_COMBAT;
	{
		CSpewCapture spew;
		npc->m_Standoff.UpdateActivityMap();
		EXPECT_EQ(spew.Text(), "") << "the note is for armed NPCs only";
	}
	EXPECT_FALSE(npc->m_Standoff.HasLowCover());
	EXPECT_FALSE(npc->m_Standoff.WantsControl());
	EXPECT_FALSE(npc->m_Standoff.IsActive());

	// The lookup gives the same result with a weapon as without; being armed only adds the note.
	npc->SetActiveWeapon(Make<CBaseCombatWeapon>("weapon_npc_test"));
	CSpewCapture armed;
	npc->m_Standoff.UpdateActivityMap();
	EXPECT_EQ(armed.Text(), "Note: NPC class npc_test lacks ACT_COVER_LOW, therefore cannot participate in standoff\n");
	EXPECT_FALSE(npc->m_Standoff.HasLowCover());
}

TEST_F(StandoffTest, ChasingBecomesEstablishingALineOfFireAndPeekingComesOnceFromCrouching)
{
	CStandoffNpc *npc = Npc(Vector(0, 0, 0));
	CAI_StandoffBehavior &standoff = npc->m_Standoff;
	EXPECT_EQ(standoff.AdaptScheduleType(SCHED_CHASE_ENEMY), SCHED_ESTABLISH_LINE_OF_FIRE);

	npc->SetConditionBit(COND_ENEMY_OCCLUDED);
	standoff.m_posture = AIP_CROUCHING;
	EXPECT_EQ(standoff.SelectScheduleToPeek(), SCHED_STANDOFF);
	// Peeking starts only from crouching. The first call changes the posture and sends event 1004,
	// so the second call finds an NPC that has already peeked and returns no schedule.
	EXPECT_EQ(standoff.GetPosture(), AIP_PEEKING);
	EXPECT_EQ(npc->m_Events, "1004 ");
	// Still hidden once the 3 s timer ran out: the enemy is dropped next.
	EXPECT_EQ(standoff.SelectScheduleToPeek(), SCHED_NONE);
	EXPECT_TRUE(standoff.m_fForceNewEnemy);
}

TEST_F(StandoffTest, AnEnemyNeverSeenFirstHandIsAbandonedAfterTwiceTheLimit)
{
	CStandoffNpc *npc = WithoutHostGathering(Npc(Vector(0, 0, 0)));
	CAI_BaseNPC *enemy = MakeNpc(Vector(500, 0, 0), 0.0f, "enemy");
	AI_StandoffParams_t params = AI_DEFAULT_STANDOFF_PARAMS;
	params.flAbandonTimeLimit = 10.0f;
	npc->m_Standoff.SetParameters(params, nullptr);
	npc->m_Standoff.SetActive(true);
	// Switching on has already recorded its own event; clearing leaves only what the time limit
	// causes.
	npc->m_Events.clear();
	SetTime(100.0f);
	npc->GetEnemyMemory()->NoteSighting(enemy, enemy->CurrentAbsOrigin(), 0.0f, false);
	npc->ChangeEnemy(enemy, false);
	AI_EnemyInfo_t *memory = npc->GetEnemyMemory()->Lookup(enemy);
	ASSERT_NE(memory, nullptr);
	// Without a first-hand time the wait counts from the first sighting at 100 and lasts twice the
	// limit of 10. At 119.9 the NPC has waited 19.9 s and stays, at 120.5 it has waited 20.5 s and
	// gives up.
	memory->timeAtFirstHand = AI_INVALID_TIME;
	memory->timeFirstSeen = 100.0f;
	memory->timeLastSeen = 100.0f;

	SetTime(119.9f);
	npc->m_Standoff.CollectConditions();
	EXPECT_TRUE(npc->m_Standoff.IsActive());
	SetTime(120.5f);
	npc->m_Standoff.CollectConditions();
	EXPECT_FALSE(npc->m_Standoff.IsActive());
	EXPECT_EQ(npc->m_Events, "1001 ");
}

TEST_F(StandoffTest, TwoSquadMembersOnOneGoalSwitchOffTogetherOnceBothTimedOut)
{
	CStandoffNpc *first = WithoutHostGathering(Npc(Vector(0, 0, 0), "a"));
	CStandoffNpc *second = WithoutHostGathering(Npc(Vector(50, 0, 0), "b"));
	CAI_BaseNPC *enemy = MakeNpc(Vector(500, 0, 0), 0.0f, "enemy");
	// Members that neither move nor collide count as silent to the squad.
	first->SetMoveKind(MOVETYPE_STEP);
	second->SetMoveKind(MOVETYPE_STEP);
	CAI_Squad *squad = g_AI_SquadManager.CreateSquad("pair");
	squad->AddMember(first);
	squad->AddMember(second);
	CAI_StandoffGoal *goal = Goal("a", "2");
	goal->ApplyKeyValue("AbandonIfEnemyHides", "1");
	SetTime(100.0f);
	for (CStandoffNpc *npc : {first, second})
	{
		// The goal's actor is only "a", so it is applied to each behaviour by hand. That gives
		// both members the same goal, which lets them switch off together.
		goal->ApplyToBehavior(&npc->m_Standoff);
		npc->m_Standoff.SetActive(true);
		npc->GetEnemyMemory()->NoteSighting(enemy, enemy->CurrentAbsOrigin(), 0.0f, true);
		npc->ChangeEnemy(enemy, false);
	}
	// The second still sees its enemy; the first has not for 11 s (limit 10).
	for (CStandoffNpc *npc : {first, second})
		npc->GetEnemyMemory()->Lookup(enemy)->timeAtFirstHand = 80.0f;
	first->GetEnemyMemory()->Lookup(enemy)->timeLastSeen = 89.0f;
	// The first is 11 s out of touch, past its limit, but the second saw the enemy at 100, the
	// current time, so neither may leave yet.
	first->m_Standoff.CollectConditions();
	EXPECT_TRUE(first->m_Standoff.IsActive()) << "a member still in touch keeps the squad standing off";
	second->GetEnemyMemory()->Lookup(enemy)->timeLastSeen = 89.0f;
	// Conditions are collected on the second member alone, yet both must end up inactive: the last
	// one to time out switches off the whole pair.
	second->m_Standoff.CollectConditions();
	EXPECT_FALSE(first->m_Standoff.IsActive());
	EXPECT_FALSE(second->m_Standoff.IsActive());
}
} // namespace
