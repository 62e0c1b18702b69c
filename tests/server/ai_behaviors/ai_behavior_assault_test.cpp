/*
 * Drives the assault behavior step by step, with no movement or thinking: tests place rally and
 * assault points, hand an NPC the assault, set its arrival flags by hand, then ask for a schedule
 * or start a single task. SetParameters picks and locks a rally point at once, so the points must
 * exist before it is called. From there CheckCue lets the NPC leave for the assault point, and
 * AdvanceAssaultPoint follows the chain by name. m_AssaultCue carries the state throughout:
 * CUE_NO_ASSAULT means that no assault is on. SwitchRunningBehavior comes before the schedules and
 * tasks are tried.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/server/ai/npctest.h"
#include "server/ai/ai_behaviorhost.h"
#include "server/ai_behaviors/ai_behavior_assault.h"
#include "server/ai_nav/ai_path.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "spewcapture.h"

namespace
{
class CAssaultNpc : public CAI_BehaviorHost<CAI_BaseNPC>
{
public:
	bool BuildBehaviors() override
	{
		// The behavior is a member of the NPC, so the registered pointer lives as long as its host
		// and tests can reach it directly.
		AddBehavior(&m_Assault);
		return true;
	}
	CAI_AssaultBehavior m_Assault;
};

class AssaultTest : public NpcTest
{
protected:
	void SetUp() override
	{
		NpcTest::SetUp();
		// NpcTest::TearDown reverts this variable, so the level does not carry over into other
		// tests.
		developer.SetIntValue(1);
	}
	// Settings go in as key value strings, the way a map supplies them. The default target is
	// "ap1", so most tests name their first assault point that.
	CRallyPoint *Rally(const char *name, const Vector &origin, int priority, const char *assault = "ap1")
	{
		CRallyPoint *rally = Make<CRallyPoint>("assault_rallypoint", name);
		rally->SetAbsoluteOrigin(origin);
		rally->ApplyKeyValue("priority", std::to_string(priority).c_str());
		rally->ApplyKeyValue("assaultpoint", assault);
		return rally;
	}
	// Without a next name the point is the end of its chain.
	CAssaultPoint *Point(const char *name, const Vector &origin, const char *next = nullptr)
	{
		CAssaultPoint *point = Make<CAssaultPoint>("assault_assaultpoint", name);
		point->SetAbsoluteOrigin(origin);
		if (next)
			point->ApplyKeyValue("nextassaultpoint", next);
		return point;
	}
	// The name "ally" matters: it appears in the expected error text, and the goal finds its
	// actors by it.
	CAssaultNpc *Npc(const Vector &origin) { return MakeNpc<CAssaultNpc>(origin, 0.0f, "ally"); }
	static variant_t Bool(bool value)
	{
		variant_t variant;
		variant.AssignBool(value);
		return variant;
	}
};

TEST_F(AssaultTest, ARallyPointHeldByALivingNpcRefusesOthersUntilItsHolderIsGone)
{
	CRallyPoint *rally = Rally("rp", Vector(0, 0, 0), 0);
	CAI_BaseNPC *first = MakeNpc(Vector(0, 0, 0), 0.0f);
	CAI_BaseNPC *second = MakeNpc(Vector(0, 0, 0), 0.0f);
	EXPECT_TRUE(rally->Lock(first));
	EXPECT_FALSE(rally->Lock(second));
	// Only the holder can release the point; a refused call leaves the lock as it was.
	EXPECT_FALSE(rally->Unlock(second));
	EXPECT_EQ(rally->m_hLockedBy.Get(), first);
	// The dead holder still exists and never unlocked, so it is its life state that frees the
	// point.
	first->m_lifeState = LIFE_DEAD;
	EXPECT_TRUE(rally->Lock(second));
	EXPECT_TRUE(rally->Unlock(second));
	EXPECT_FALSE(rally->IsLocked());
}

TEST_F(AssaultTest, ByPriorityTheNearerOfEqualRallyPointsWinsAndALockedOneNever)
{
	CAI_BaseNPC *other = MakeNpc(Vector(0, 0, 0), 0.0f);
	CRallyPoint *nearest = Rally("rp", Vector(50, 0, 0), 1);
	CRallyPoint *farther = Rally("rp", Vector(400, 0, 0), 1);
	// Priority 0 and the farthest of the three, so it should lose to both others.
	Rally("rp", Vector(900, 0, 0), 0);
	Point("ap1", Vector(1000, 0, 0));
	CAssaultNpc *npc = Npc(Vector(0, 0, 0));
	npc->m_Assault.SetParameters("rp", CUE_ENTITY_INPUT, 0);
	EXPECT_EQ(npc->m_Assault.RallyPoint(), nearest);
	EXPECT_EQ(nearest->m_hLockedBy.Get(), npc);

	CAssaultNpc *second = Npc(Vector(0, 0, 0));
	// The first NPC holds the point at 50, so the choice falls to the one at 400.
	second->m_Assault.SetParameters("rp", CUE_ENTITY_INPUT, 0);
	EXPECT_EQ(second->m_Assault.RallyPoint(), farther);

	ASSERT_TRUE(farther->Unlock(second));
	ASSERT_TRUE(farther->Lock(other));
	CAssaultNpc *third = Npc(Vector(0, 0, 0));
	CSpewCapture spew;
	// The point at 900 is still free, so the null result comes from the invalid method 7 and not
	// from a lack of points.
	third->m_Assault.SetParameters("rp", CUE_ENTITY_INPUT, 7);
	EXPECT_EQ(spew.Text(), "ERROR: INVALID RALLY POINT SELECTION METHOD. Assault will not function.\n"
						   "ally Didn't find a best rally point!\n");
	EXPECT_EQ(third->m_Assault.RallyPoint(), nullptr);
}

TEST_F(AssaultTest, HearingCombatEndsTheCueWaitWithoutStoringTheCue)
{
	// Kept as built: only "BeginAssault", cue 3 or a stored cue lead on to
	// the assault point; hearing combat only ends one wait.
	Rally("rp", Vector(0, 0, 0), 0);
	Point("ap1", Vector(500, 0, 0));
	CAssaultNpc *npc = Npc(Vector(0, 0, 0));
	npc->m_Assault.SetParameters("rp", CUE_PLAYER_GUNFIRE, 0);
	EXPECT_FALSE(npc->m_Assault.CheckCue());
	npc->SetConditionBit(COND_HEAR_COMBAT);
	EXPECT_TRUE(npc->m_Assault.CheckCue());
	EXPECT_EQ(npc->m_Assault.m_ReceivedAssaultCue, CUE_NO_ASSAULT);
	EXPECT_FALSE(npc->m_Assault.AssaultHasBegun());
}

TEST_F(AssaultTest, TheScheduleFollowsTheAssaultFromRallyPointToTheChainsEnd)
{
	CRallyPoint *rally = Rally("rp", Vector(0, 0, 0), 0);
	Point("ap1", Vector(500, 0, 0), "ap2");
	CAssaultPoint *last = Point("ap2", Vector(900, 0, 0));
	// The fields are target, input, parameter, delay and number of firings, where -1 means without
	// limit. No entity is called "nobody", so firing it reaches nothing.
	last->ApplyKeyValue("OnAssaultClear", "nobody,Use,,0,-1");
	CAssaultNpc *npc = Npc(Vector(10, 0, 0));
	CAI_AssaultBehavior &assault = npc->m_Assault;
	assault.SetParameters("rp", CUE_DONT_WAIT, 0);
	ASSERT_TRUE(assault.WantsControl());
	npc->SwitchRunningBehavior(&assault);
	EXPECT_EQ(assault.SelectSchedule(), CAI_AssaultBehavior::SCHED_MOVE_TO_RALLY_POINT);
	// Stands in for the walk to the rally point, which no code here performs.
	assault.m_bHitRallyPoint = true;
	EXPECT_TRUE(assault.CheckCue());
	EXPECT_EQ(assault.SelectSchedule(), CAI_AssaultBehavior::SCHED_MOVE_TO_ASSAULT_POINT);
	EXPECT_FALSE(rally->IsLocked()) << "the rally point is let go on leaving";

	npc->SetAbsoluteOrigin(Vector(500, 0, 0));
	assault.ArriveAtAssaultPoint();
	EXPECT_EQ(assault.SelectSchedule(), CAI_AssaultBehavior::SCHED_WAIT_AND_CLEAR);
	// Moves on from ap1 to ap2 and clears the arrival flag; otherwise the NPC would count as
	// having already reached the new point.
	assault.AdvanceAssaultPoint();
	EXPECT_EQ(assault.AssaultPoint(), last);
	EXPECT_FALSE(assault.m_bHitAssaultPoint);
	assault.ArriveAtAssaultPoint();
	// ap2 names no next point, so this advance finishes the assault.
	assault.AdvanceAssaultPoint();
	EXPECT_EQ(assault.m_AssaultCue, CUE_NO_ASSAULT) << "the chain's end ends the assault";
	EXPECT_FALSE(assault.WantsControl());
}

TEST_F(AssaultTest, AnAssaultWhosePointIsGoneEnds)
{
	Rally("rp", Vector(0, 0, 0), 0);
	CAssaultPoint *point = Point("ap1", Vector(500, 0, 0));
	CAssaultNpc *npc = Npc(Vector(0, 0, 0));
	CAI_AssaultBehavior &assault = npc->m_Assault;
	assault.SetParameters("rp", CUE_DONT_WAIT, 0);
	npc->SwitchRunningBehavior(&assault);
	assault.m_bHitRallyPoint = true;
	UTIL_RemoveEntity(point);
	// Removal only marks the entity; this deletes it now, so the behavior's handle to the point no
	// longer resolves.
	gEntList.CleanupDeleteList();
	// The schedule choice reads neither point; the assault ends.
	assault.SelectSchedule();
	EXPECT_EQ(assault.m_AssaultCue, CUE_NO_ASSAULT);
	const AI_TaskEntry advance = {CAI_AssaultBehavior::TASK_ANNOUNCE_CLEAR, 0.0f};
	// The schedule choice has already ended the assault, so the cue is put back to check that the
	// task ends it on its own as well.
	assault.m_AssaultCue = CUE_DONT_WAIT;
	assault.StartTask(&advance);
	EXPECT_EQ(assault.m_AssaultCue, CUE_NO_ASSAULT);
	EXPECT_FALSE(assault.WantsControl());
}

TEST_F(AssaultTest, TheWayToThePointEndsFacingThePointsOwnDirection)
{
	Rally("rp", Vector(0, 0, 0), 0);
	CAssaultPoint *point = Point("ap1", Vector(500, 0, 0));
	// Yaw 90 is the direction (0, 1). The straight way from the origin arrives along (1, 0), so
	// the two cannot be confused.
	point->SetAbsoluteAngles(QAngle(0.0f, 90.0f, 0.0f));
	CAssaultNpc *npc = Npc(Vector(0, 0, 0));
	CAI_AssaultBehavior &assault = npc->m_Assault;
	assault.SetParameters("rp", CUE_DONT_WAIT, 0);
	npc->SwitchRunningBehavior(&assault);
	assault.m_bHitRallyPoint = true;
	assault.CheckCue();
	const AI_TaskEntry path = {CAI_AssaultBehavior::TASK_GET_PATH_TO_ASSAULT_POINT, 0.0f};
	assault.StartTask(&path);
	const Vector direction = npc->GetNavigator()->GetPath()->m_goalDirection;
	EXPECT_NEAR(direction.x, 0.0f, 1e-5f);
	EXPECT_NEAR(direction.y, 1.0f, 1e-5f);
}

TEST_F(AssaultTest, ShootingPositionsStayWithinReachOfTheHeldPoint)
{
	Rally("rp", Vector(0, 0, 0), 0);
	Point("ap1", Vector(500, 0, 0));
	CAssaultNpc *npc = Npc(Vector(500, 0, 0));
	CAI_AssaultBehavior &assault = npc->m_Assault;
	assault.SetParameters("rp", CUE_ENTITY_INPUT, 0);
	EXPECT_TRUE(assault.IsShootPositionValid(Vector(2000, 0, 0), nullptr, nullptr)) << "no point held yet";
	assault.m_bHitAssaultPoint = true;
	// 36 units from the point at 500 is too far, while 35 is accepted. The accepted position is
	// also 90 units up, about 97 away in a straight line, so height does not count.
	EXPECT_FALSE(assault.IsShootPositionValid(Vector(536, 0, 0), nullptr, nullptr));
	EXPECT_TRUE(assault.IsShootPositionValid(Vector(535, 0, 90), nullptr, nullptr));
}

TEST_F(AssaultTest, APointThatNeverTimesOutAndEndsTheChainIsHeldAndSpawnFlagOneClearsOnArrival)
{
	Rally("rp", Vector(0, 0, 0), 0);
	CAssaultPoint *point = Point("ap1", Vector(0, 0, 0));
	point->ApplyKeyValue("nevertimeout", "1");
	CAssaultNpc *npc = Npc(Vector(0, 0, 0));
	CAI_AssaultBehavior &assault = npc->m_Assault;
	assault.SetParameters("rp", CUE_DONT_WAIT, 0);
	npc->SwitchRunningBehavior(&assault);
	assault.m_bHitRallyPoint = true;
	assault.CheckCue();
	assault.ArriveAtAssaultPoint();
	const AI_TaskEntry announce = {CAI_AssaultBehavior::TASK_ANNOUNCE_CLEAR, 0.0f};
	// Would normally advance or end the assault; a last point that never times out keeps the NPC
	// and its cue instead.
	assault.StartTask(&announce);
	EXPECT_EQ(assault.m_AssaultCue, CUE_DONT_WAIT);
	EXPECT_EQ(assault.AssaultPoint(), point);

	// Added to the other flags while the NPC is already at the point. It outweighs the endless
	// hold, so the same task now ends the assault.
	point->m_spawnflags |= SF_ASSAULTPOINT_CLEARONARRIVAL;
	EXPECT_EQ(assault.SelectSchedule(), CAI_AssaultBehavior::SCHED_CLEAR_ASSAULT_POINT);
	assault.StartTask(&announce);
	EXPECT_EQ(assault.m_AssaultCue, CUE_NO_ASSAULT);
}

TEST_F(AssaultTest, TheGoalHandsOutTheAssaultAndBeginsItAndPointInputsTakeOnlyBooleans)
{
	Rally("rp", Vector(0, 0, 0), 0);
	CAssaultPoint *point = Point("ap1", Vector(500, 0, 0));
	CAssaultNpc *npc = Npc(Vector(0, 0, 0));
	// Shares the name but has no assault behavior: the goal counts it among its two actors, yet
	// BeginAssault does not provoke it.
	CAI_BaseNPC *plain = MakeNpc(Vector(0, 0, 0), 0.0f, "ally");
	CAI_AssaultGoal *goal = Make<CAI_AssaultGoal>("ai_goal_assault", "goal");
	goal->ApplyKeyValue("Actor", "ally");
	goal->ApplyKeyValue("rallypoint", "rp");
	goal->ApplyKeyValue("AssaultCue", "1");
	// Activation gathers the actors and gives them their parameters, so it has to come before
	// BeginAssault.
	goal->ReceiveInput("Activate", nullptr, nullptr, variant_t(), 0);
	EXPECT_EQ(npc->m_Assault.m_AssaultCue, CUE_ENTITY_INPUT);
	EXPECT_EQ(goal->CountActors(), 2);
	goal->ReceiveInput("BeginAssault", nullptr, nullptr, variant_t(), 0);
	EXPECT_EQ(npc->m_Assault.m_ReceivedAssaultCue, CUE_ENTITY_INPUT);
	EXPECT_TRUE(npc->HasConditionBit(COND_PROVOKED));
	EXPECT_FALSE(plain->HasConditionBit(COND_PROVOKED));
	goal->ReceiveInput("Deactivate", nullptr, nullptr, variant_t(), 0);
	EXPECT_EQ(npc->m_Assault.m_AssaultCue, CUE_NO_ASSAULT);

	point->ReceiveInput("SetForceClear", nullptr, nullptr, Bool(true), 0);
	EXPECT_TRUE(point->m_bInputForcedClear);
	// A value of another type (the handler reached directly, as the input
	// system converts what it can) switches the flag off.
	inputdata_t data = {};
	// The flag is true from the input above, so reading false afterwards proves that the handler
	// wrote it, even though 1.0 is not zero.
	data.value.AssignFloat(1.0f);
	point->InputSetForceClear(data);
	EXPECT_FALSE(point->m_bInputForcedClear);
}
} // namespace
