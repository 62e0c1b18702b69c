/*
 * Checks how g_AIFormationManager hands out slots, forms groups and works out follow positions,
 * both through handles passed to it directly and through CAI_FollowBehavior. The manager is a
 * global that outlives a test, so the fixture keeps the handles it joined, gives them back on
 * tear-down and expects no group to remain. Followers made as CFollowerNpc join through
 * SetFollowTarget instead, so a test that lets one join must also make it leave.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "server/ai/ai_behaviorhost.h"
#include "server/ai_behaviors/ai_behavior_follow.h"
#include "server/ai_behaviors/ai_formation.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "tests/server/ai/npctest.h"

namespace
{
// The behaviour is a plain member registered by address, so it lives exactly as long as the NPC
// and tests can reach it without a lookup.
class CFollowerNpc : public CAI_BehaviorHost<CAI_BaseNPC>
{
public:
	bool BuildBehaviors() override
	{
		AddBehavior(&m_Follow);
		return true;
	}
	CAI_FollowBehavior m_Follow;
};

class FormationTest : public NpcTest
{
protected:
	void TearDown() override
	{
		// Handles that were refused a slot or cleared by Leave() are still in the vector, so
		// RemoveFollower is also called with handles that are not valid.
		for (AI_FormationMemberHandle_t &handle : m_Handles)
			g_AIFormationManager.RemoveFollower(handle);
		EXPECT_EQ(g_AIFormationManager.GroupCount(), 0) << "every group goes with its last member";
		NpcTest::TearDown();
	}
	// The result refers into m_Handles. A later Join() may make the vector grow and move its
	// elements, so a test that keeps a reference across another Join() has to reserve room first.
	AI_FormationMemberHandle_t &Join(CBaseEntity *leader, CAI_BaseNPC *follower, int formation, bool *joined = nullptr)
	{
		m_Handles.emplace_back();
		const bool added = g_AIFormationManager.AddFollower(leader, follower, formation, &m_Handles.back());
		if (joined)
			*joined = added;
		return m_Handles.back();
	}
	void Leave(AI_FormationMemberHandle_t &handle)
	{
		g_AIFormationManager.RemoveFollower(handle);
		// Cleared so that TearDown() does not hand the same membership back a second time.
		handle.Clear();
	}
	std::vector<AI_FormationMemberHandle_t> m_Handles;
};

TEST_F(FormationTest, OutOfRangeFormationNumbersAreClamped)
{
	// 9 ends at the last formation and -1 at the first, while 3 is in range and is looked up as it
	// is.
	EXPECT_STREQ(AI_GetFormation(9)->name, "Sidekick");
	EXPECT_STREQ(AI_GetFormation(-1)->name, "Simple");
	EXPECT_STREQ(AI_GetFormation(3)->name, "Commander");
	EXPECT_EQ(AI_GetFormation(9)->flags, 0x3u);
}

TEST_F(FormationTest, ASeventeenthSimpleFollowerGetsNoSlot)
{
	m_Handles.reserve(17);
	CAI_BaseNPC *leader = MakeNpc(Vector(0, 0, 0), 0.0f, "leader");
	for (int i = 0; i < 16; i++)
	{
		bool joined = false;
		Join(leader, MakeNpc(Vector(50.0f * i, 100, 0), 0.0f), 0, &joined);
		ASSERT_TRUE(joined) << i;
	}
	// Starts as true, so the false expected below can only be AddFollower's answer.
	bool joined = true;
	AI_FormationMemberHandle_t &last = Join(leader, MakeNpc(Vector(0, 200, 0), 0.0f), 0, &joined);
	EXPECT_FALSE(joined);
	EXPECT_FALSE(last.IsValid());
	EXPECT_EQ(g_AIFormationManager.CountFollowersInGroup(m_Handles[0].pMember->hFollower.Get()), 16);

	// The follow behaviour of the seventeenth is left without a target.
	CFollowerNpc *extra = MakeNpc<CFollowerNpc>(Vector(0, 300, 0), 0.0f);
	extra->m_Follow.SetFollowTarget(leader);
	EXPECT_EQ(extra->m_Follow.GetFollowTarget(), nullptr);
	EXPECT_FALSE(extra->m_Follow.GetFormationMembership().IsValid());
}

TEST_F(FormationTest, WhenTheCommandersFirstFollowerLeavesTheOtherTakesItsSlotAtOnce)
{
	// Without the room for two, the second Join() could move the storage and leave the reference
	// first dangling.
	m_Handles.reserve(2);
	CAI_BaseNPC *leader = MakeNpc(Vector(0, 0, 0), 0.0f, "leader");
	AI_FormationMemberHandle_t &first = Join(leader, MakeNpc(Vector(40, 0, 0), 0.0f), 3);
	AI_FormationMemberHandle_t &second = Join(leader, MakeNpc(Vector(80, 0, 0), 0.0f), 3);
	ASSERT_TRUE(first.IsValid() && second.IsValid());
	EXPECT_EQ(first.pMember->slot, 0);
	EXPECT_EQ(second.pMember->slot, 1);
	AI_FormationMember_t *kept = second.pMember;
	Leave(first);
	EXPECT_EQ(kept->slot, 0);
	// One bit stands for each taken slot: slots 0 and 1 together gave 0x3, so 0x1 shows that the
	// old slot 1 was given up in the move.
	EXPECT_EQ(kept->pGroup->slotUsage, 0x1u);
}

TEST_F(FormationTest, WithZeroSlotPositionsTheGoalIsTheLeadersCentreWithTheSlotsRange)
{
	CAI_BaseNPC *leader = MakeNpc(Vector(100, 50, 0), 90.0f, "leader");
	m_Handles.reserve(1);
	AI_FormationMemberHandle_t &handle = Join(leader, MakeNpc(Vector(0, 0, 0), 0.0f), 1);
	AI_FollowNavInfo_t goal;
	ASSERT_TRUE(g_AIFormationManager.CalcFollowPosition(handle, &goal));
	// A zero slot offset makes the leader's yaw of 90 irrelevant, and the goal is the centre of
	// its box, not its origin. The range may fall anywhere between two limits, so only those are
	// checked.
	EXPECT_EQ(goal.position, leader->GetWorldCentre());
	EXPECT_GE(goal.range, 120.0f);
	EXPECT_LE(goal.range, 240.0f);
	EXPECT_FLOAT_EQ(goal.Zrange, -1.0f);
	EXPECT_FLOAT_EQ(goal.tolerance, 128.0f);
	EXPECT_EQ(goal.flags, 0x1);
	EXPECT_FLOAT_EQ(goal.targetMoveTolerance, 72.0f);
	EXPECT_FLOAT_EQ(goal.coverTolerance, 600.0f);
	EXPECT_FALSE(g_AIFormationManager.CalcFollowPosition(AI_FormationMemberHandle_t(), &goal));
}

TEST_F(FormationTest, ChangingFormationReslotsTheGroupAndTellsTheFollowersButNotToTheSameOne)
{
	CAI_BaseNPC *leader = MakeNpc(Vector(0, 0, 0), 0.0f, "leader");
	CFollowerNpc *near = MakeNpc<CFollowerNpc>(Vector(20, 0, 0), 0.0f);
	CFollowerNpc *far = MakeNpc<CFollowerNpc>(Vector(300, 0, 0), 0.0f);
	AI_FollowParams_t params;
	params.formation = 0;
	far->m_Follow.SetParameters(params);
	near->m_Follow.SetParameters(params);
	// The far follower joins first and so holds slot 0 before the change. Only then does the later
	// swap prove that distance, not the order of joining, decides.
	far->m_Follow.SetFollowTarget(leader);
	near->m_Follow.SetFollowTarget(leader);
	ASSERT_TRUE(far->m_Follow.GetFormationMembership().IsValid());
	EXPECT_EQ(far->m_Follow.GetFormationMembership().pMember->slot, 0);

	// The same formation: nothing changes, not even the marks.
	near->m_Follow.m_TargetMonitor.SetMark(leader, 10.0f);
	g_AIFormationManager.ChangeFormation(near->m_Follow.GetFormationMembership(), 0);
	EXPECT_TRUE(near->m_Follow.m_TargetMonitor.IsMarkSet());

	// "Commander": its priority-2 slot goes to the nearer follower.
	g_AIFormationManager.ChangeFormation(near->m_Follow.GetFormationMembership(), 3);
	EXPECT_EQ(near->m_Follow.GetFormationMembership().pMember->slot, 0);
	EXPECT_EQ(far->m_Follow.GetFormationMembership().pMember->slot, 1);
	// The mark set above serves as a probe: it is lost only when the follower is told of a new
	// formation.
	EXPECT_FALSE(near->m_Follow.m_TargetMonitor.IsMarkSet());
	// The change was asked for through near's membership, yet far's parameters follow, because the
	// formation belongs to the group.
	EXPECT_EQ(far->m_Follow.GetParameters().formation, 3);
	EXPECT_STREQ(near->m_Follow.GetFormationMembership().pGroup->pFormation->name, "Commander");

	near->m_Follow.SetFollowTarget(nullptr);
	far->m_Follow.SetFollowTarget(nullptr);
	EXPECT_EQ(g_AIFormationManager.GroupCount(), 0);
}

TEST_F(FormationTest, AFollowerRemovedWithoutDyingLeavesItsGroup)
{
	CAI_BaseNPC *leader = MakeNpc(Vector(0, 0, 0), 0.0f, "leader");
	CFollowerNpc *follower = MakeNpc<CFollowerNpc>(Vector(20, 0, 0), 0.0f);
	follower->m_Follow.SetFollowTarget(leader);
	ASSERT_EQ(g_AIFormationManager.GroupCount(), 1);
	// The follower is put on the delete list and then really deleted by the cleanup. It is never
	// killed, so leaving the group cannot depend on a death.
	UTIL_RemoveEntity(follower);
	gEntList.CleanupDeleteList();
	EXPECT_EQ(g_AIFormationManager.GroupCount(), 0);
}
} // namespace
