/*
 * Runs the follow behaviour inside a minimal host NPC and reads back the goal position, tolerances
 * and failure counters it keeps. Targets are given either straight to the behaviour or through a
 * goal entity that is set up with key values and switched by inputs. The fixture remembers the
 * followers made through its helper, because a followed leader holds a formation group in a global
 * manager that has to be empty again when a test ends. Tests move the game time by hand, since the
 * follow position is worked out once per time value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "server/ai/ai_behaviorhost.h"
#include "server/ai/ai_senses.h"
#include "server/ai_behaviors/ai_behavior_follow.h"
#include "server/core/level/entitylist.h"
#include "spewcapture.h"
#include "tests/server/ai/npctest.h"

namespace
{
class CFollowNpc : public CAI_BehaviorHost<CAI_BaseNPC>
{
public:
	bool BuildBehaviors() override
	{
		AddBehavior(&m_Follow);
		return true;
	}
	CAI_FollowBehavior m_Follow;
};

class FollowTest : public NpcTest
{
protected:
	void TearDown() override
	{
		// Dropping the target gives up the follower's formation slot, and with the last slot gone
		// the group goes too. This has to come before the group count is read and before the base
		// teardown.
		for (CFollowNpc *npc : m_Followers)
			npc->m_Follow.SetFollowTarget(nullptr);
		EXPECT_EQ(g_AIFormationManager.GroupCount(), 0);
		NpcTest::TearDown();
	}
	// Use this helper for anything that will follow a leader: a follower missing from m_Followers
	// keeps its slot, and the count in TearDown is then not 0.
	CFollowNpc *Follower(const Vector &origin)
	{
		CFollowNpc *npc = MakeNpc<CFollowNpc>(origin, 0.0f, "follower");
		m_Followers.push_back(npc);
		return npc;
	}
	std::vector<CFollowNpc *> m_Followers;
};

TEST_F(FollowTest, TheVerticalAllowanceGrowsWithTheHorizontalDistance)
{
	CFollowNpc *npc = Follower(Vector(0, 0, 0));
	CAI_FollowBehavior &follow = npc->m_Follow;
	// The NPC's centre is 36 units above its origin.
	const Vector centre = npc->GetWorldCentre();
	const float z = 10.0f;
	// The allowance 10 units out: 20.1 is the range of 20 plus 0.1, a quarter of its square is
	// about 101, and the squared distance is 100, so 10 grows to 10 * (1 + 100 / 101), about 19.9.
	const float widened = z * (1.0f + 100.0f / (20.1f * 20.1f / 4.0f));
	struct Case
	{
		Vector offset;
		bool inRange;
	} cases[] = {
		{Vector(10, 0, z - 0.01f), true},
		{Vector(0, 0, z + 0.01f), false},          // directly above: the z tolerance itself
		{Vector(10, 0, widened - 0.01f), true},
		{Vector(10, 0, widened + 0.01f), false},
		{Vector(20.09f, 0, 0), true},
		{Vector(20.2f, 0, 0), false},
	};
	for (const Case &c : cases)
	{
		// Writing the goal directly leaves leader and formation out of the calculation. Offsets
		// count from the centre because the range check does too; from the origin they would be 36
		// units off.
		follow.m_FollowNavGoal.position = centre + c.offset;
		EXPECT_EQ(follow.IsFollowGoalInRange(20.0f, z, 0), c.inRange) << c.offset.x << " " << c.offset.z;
	}
	// A Zrange of -1 stands for the hull height.
	follow.m_FollowNavGoal.position = centre + Vector(0, 0, 60);
	// With no horizontal offset nothing widens the allowance, so the height put in for -1 must lie
	// between the 60 that passes here and the 80 that fails below.
	EXPECT_TRUE(follow.IsFollowGoalInRange(20.0f, -1.0f, 0));
	follow.m_FollowNavGoal.position = centre + Vector(0, 0, 80);
	EXPECT_FALSE(follow.IsFollowGoalInRange(20.0f, -1.0f, 0));
}

TEST_F(FollowTest, FollowingTakesASlotAndTheGoalComesFromTheFormationOncePerGameTime)
{
	CAI_BaseNPC *leader = MakeNpc(Vector(500, 0, 0), 0.0f, "leader");
	CFollowNpc *npc = Follower(Vector(0, 0, 0));
	CAI_FollowBehavior &follow = npc->m_Follow;
	EXPECT_FALSE(follow.WantsControl());
	follow.SetFollowTarget(leader);
	ASSERT_EQ(follow.GetFollowTarget(), leader);
	EXPECT_TRUE(follow.GetFormationMembership().IsValid());
	EXPECT_TRUE(follow.m_bFirstFacing);
	EXPECT_TRUE(follow.ShouldFollow());

	ASSERT_TRUE(follow.UpdateFollowPosition());
	EXPECT_EQ(follow.m_FollowNavGoal.position, leader->GetWorldCentre());
	// No parameters were set, so this is the walk tolerance of the formation used by default.
	EXPECT_FLOAT_EQ(follow.m_FollowNavGoal.walkTolerance, 190.0f);
	// The leader moves within the same game time: the goal stays.
	leader->SetAbsoluteOrigin(Vector(600, 0, 0));
	ASSERT_TRUE(follow.UpdateFollowPosition());
	EXPECT_EQ(follow.m_FollowNavGoal.position.x, 500.0f);
	// A step of 0.1 s is enough for the next update to read the leader's position again, and x
	// goes from 500 to 600.
	SetTime(Now() + 0.1f);
	ASSERT_TRUE(follow.UpdateFollowPosition());
	EXPECT_EQ(follow.m_FollowNavGoal.position.x, 600.0f);

	// Setting the same leader again changes nothing.
	follow.m_flTimeUpdatedFollowPosition = 3.0f;
	// The 3.0 written above is a marker: it survives only if the repeated call leaves the follow
	// state alone.
	follow.SetFollowTarget(leader);
	EXPECT_FLOAT_EQ(follow.m_flTimeUpdatedFollowPosition, 3.0f);

	// A leader flagged no-target is not followed.
	leader->m_fFlags |= FL_NOTARGET;
	// The flag is looked at when the question is asked; the target itself stays set.
	EXPECT_FALSE(follow.ShouldFollow());
	leader->m_fFlags &= ~FL_NOTARGET;

	follow.SetFollowTarget(nullptr);
	EXPECT_EQ(follow.GetFollowTarget(), nullptr);
	EXPECT_FALSE(follow.GetFormationMembership().IsValid());
	// Fails only if the update reports success while its time stamp differs from the current time;
	// a plain false passes.
	EXPECT_FALSE(follow.UpdateFollowPosition() && follow.m_flTimeUpdatedFollowPosition != Now());
}

TEST_F(FollowTest, TheSidekickFormationNeedsTheLeaderSeenToCountAsInRange)
{
	CAI_BaseNPC *leader = MakeNpc(Vector(50, 0, 0), 0.0f, "leader");
	CFollowNpc *npc = Follower(Vector(0, 0, 0));
	AI_FollowParams_t params;
	params.formation = 6;
	// Parameters go in before the target, so the slot is taken in formation 6 from the start.
	npc->m_Follow.SetParameters(params);
	npc->m_Follow.SetFollowTarget(leader);
	ASSERT_TRUE(npc->m_Follow.UpdateFollowPosition());
	ASSERT_EQ(npc->m_Follow.m_FollowNavGoal.flags, AIFF_USE_FOLLOW_POINTS | AIFF_REQUIRE_LOS_OUTSIDE_COMBAT);
	// The leader is 50 units away, well inside 200, and the two calls differ only in their flags.
	// The line-of-sight flag alone therefore turns the answer.
	EXPECT_FALSE(npc->m_Follow.IsFollowGoalInRange(200.0f, 256.0f, npc->m_Follow.m_FollowNavGoal.flags));
	EXPECT_TRUE(npc->m_Follow.IsFollowGoalInRange(200.0f, 256.0f, 0));
}

TEST_F(FollowTest, FailuresAreCountedFromTheFirstAndASuccessResetsThem)
{
	CFollowNpc *npc = Follower(Vector(0, 0, 0));
	CAI_FollowBehavior &follow = npc->m_Follow;
	// The largest float stands for "no failure running", which lies later than any game time.
	EXPECT_EQ(follow.m_flTimeFailFollowStarted, 3.4028235e38f);
	SetTime(7.0f);
	follow.NoteFailedFollow();
	SetTime(8.0f);
	follow.NoteFailedFollow();
	EXPECT_EQ(follow.m_nFailedFollowAttempts, 2);
	// The second failure, at 8, raises the count but must not move the start from 7, or the length
	// of a run of failures could not be measured.
	EXPECT_FLOAT_EQ(follow.m_flTimeFailFollowStarted, 7.0f);
	follow.NoteSuccessfulFollow();
	EXPECT_EQ(follow.m_nFailedFollowAttempts, 0);
	EXPECT_EQ(follow.m_flTimeFailFollowStarted, 3.4028235e38f);
}

TEST_F(FollowTest, CoverAndShootingPositionsMustLieNearTheGoal)
{
	CFollowNpc *npc = Follower(Vector(0, 0, 0));
	CAI_FollowBehavior &follow = npc->m_Follow;
	follow.m_FollowNavGoal.position = Vector(0, 0, 0);
	follow.m_FollowNavGoal.coverTolerance = 300.0f;
	follow.m_FollowNavGoal.enemyLOSTolerance = 32.0f;
	// Each position lies 0.2 beyond its own tolerance: 300.2 against 300 for cover, 32.2 against
	// 32 for shooting.
	EXPECT_FALSE(follow.IsCoverPositionValid(Vector(300.2f, 0, 0), nullptr));
	EXPECT_FALSE(follow.IsShootPositionValid(Vector(0, 32.2f, 0), nullptr, nullptr));
}

TEST_F(FollowTest, TheFollowGoalWithoutAGoalEntityInAMultiplayerGameDoesNothing)
{
	m_Engine.Globals().m_nMaxClients = 4;
	CFollowNpc *npc = Follower(Vector(0, 0, 0));
	CAI_FollowGoal *goal = Make<CAI_FollowGoal>("ai_goal_follow", "goal");
	goal->ApplyKeyValue("Actor", "follower");
	goal->ApplyKeyValue("Formation", "4");
	goal->ReceiveInput("Activate", nullptr, nullptr, variant_t(), 0);
	// The actor was found, so the missing target below comes from the missing goal entity and not
	// from a name that matched nobody.
	EXPECT_EQ(goal->CountActors(), 1);
	EXPECT_EQ(npc->m_Follow.GetFollowTarget(), nullptr);
	goal->ReceiveInput("Deactivate", nullptr, nullptr, variant_t(), 0);
}

TEST_F(FollowTest, TheFollowGoalHandsItsActorsItsGoalAndFormationAndTakesThemBack)
{
	CAI_BaseNPC *leader = MakeNpc(Vector(300, 0, 0), 0.0f, "leader");
	CFollowNpc *npc = Follower(Vector(0, 0, 0));
	CAI_FollowGoal *goal = Make<CAI_FollowGoal>("ai_goal_follow", "goal");
	goal->ApplyKeyValue("Actor", "follower");
	goal->ApplyKeyValue("Goal", "leader");
	goal->ApplyKeyValue("Formation", "4");
	goal->ReceiveInput("Activate", nullptr, nullptr, variant_t(), 0);
	EXPECT_EQ(npc->m_Follow.GetFollowTarget(), leader);
	EXPECT_EQ(npc->m_Follow.GetParameters().formation, 4);
	EXPECT_STREQ(npc->m_Follow.GetFormationMembership().pGroup->pFormation->name, "Tight");
	goal->ReceiveInput("OutsideTransition", nullptr, nullptr, variant_t(), 0);
	EXPECT_EQ(npc->m_Follow.GetFollowTarget(), nullptr);
	// The follower was the group's only member, so releasing it must remove the group as well.
	EXPECT_EQ(g_AIFormationManager.GroupCount(), 0);
}
} // namespace
