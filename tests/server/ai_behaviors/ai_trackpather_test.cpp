/*
 * Puts a track-following NPC on straight chains of path_track nodes laid along x and checks which
 * node it picks, where it wants to fly and how far along the chain its target lies. The fixture
 * builds the chain and the pather, and the pather's overrides hand back whatever target and
 * blocker the test has stored. The tests mostly write the pather's fields directly to set up a
 * state, then call a single pathing step and compare the result with positions worked out from the
 * node spacing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/server/ai/npctest.h"
#include "server/core/gameinterface.h"
#include "server/ai_behaviors/ai_trackpather.h"
#include "server/mapents/pathtrack.h"
#include "spewcapture.h"

namespace
{
// A pather that tracks a position the test sets, with a sweep that the test
// can block by naming the blocker.
class CTestPather : public CAI_TrackPather
{
public:
	// The position is written even when there is no target, so only the return value tells the
	// caller whether to use it.
	bool TargetPosition(Vector *position) override
	{
		*position = m_vecTarget;
		return m_bHasTarget;
	}
	// The end points are ignored: once a blocker is set, it blocks the sweep to every node alike,
	// and null leaves every sweep clear.
	CBaseEntity *BlockerBetween(const Vector &from, const Vector &to) override { return m_pBlocker; }

	Vector m_vecTarget{0.0f, 0.0f, 0.0f};
	bool m_bHasTarget = false;
	CBaseEntity *m_pBlocker = nullptr;
};

class TrackPatherTest : public NpcTest
{
protected:
	void SetUp() override
	{
		NpcTest::SetUp();
		developer.SetIntValue(1);
	}
	// A chain n0 -> n1 -> ... along x at the positions given.
	std::vector<CPathTrack *> Chain(const std::vector<float> &xs, const char *prefix = "n")
	{
		std::vector<CPathTrack *> nodes;
		for (size_t i = 0; i < xs.size(); ++i)
		{
			const std::string name = prefix + std::to_string(i);
			CPathTrack *node = Make<CPathTrack>("path_track", name.c_str());
			// The link is made by name, and the node it names does not exist yet. The last node
			// gets no target, which is what ends the chain.
			if (i + 1 < xs.size())
				node->ApplyKeyValue("target", (prefix + std::to_string(i + 1)).c_str());
			node->SetAbsoluteOrigin(Vector(xs[i], 0, 0));
			node->AssignLocalOrigin(Vector(xs[i], 0, 0));
			nodes.push_back(node);
		}
		// Activation waits for a second loop because a node's target is created after the node
		// itself; by now every name in the chain can be found.
		for (CPathTrack *node : nodes)
			node->ActivateOnLevelStart();
		return nodes;
	}
	CTestPather *Pather(const Vector &origin)
	{
		CTestPather *pather = MakeNpc<CTestPather>(origin, 0.0f, "pather");
		pather->InitPathing(16.0f, 64.0f, 0.0f);
		return pather;
	}
};

TEST_F(TrackPatherTest, TheBestNodeIsTheNearestOrFarthestOutsideTheAvoidRadius)
{
	std::vector<CPathTrack *> nodes = Chain({0, 100, 200, 300, 400});
	CTestPather *pather = Pather(Vector(0, 0, 0));
	const Vector target(100, 0, 0);
	// The target stands on n1, so the nodes n0 to n4 are 100, 0, 100, 200 and 300 units from it:
	// the nearest is n1 and the farthest n4.
	EXPECT_EQ(pather->BestNodeForPosition(nodes[2], target, 0.0f, false, false), nodes[1]);
	EXPECT_EQ(pather->BestNodeForPosition(nodes[2], target, 0.0f, false, true), nodes[4]);
	// A node exactly at the avoid radius (horizontally) is excluded too.
	EXPECT_EQ(pather->BestNodeForPosition(nodes[2], target, 100.0f, false, false), nodes[3]);
	// Only n4, 300 units away, lies outside a radius of 299. At 300 it is excluded as well, no
	// node is left and the result is null.
	EXPECT_EQ(pather->BestNodeForPosition(nodes[2], target, 299.0f, false, true), nodes[4]);
	EXPECT_EQ(pather->BestNodeForPosition(nodes[2], target, 300.0f, false, true), nullptr);
	// With the view test, a node whose sweep something else blocks is passed
	// over; the target itself blocks only during a forced move.
	CBaseEntity *wall = MakeNpc(Vector(1000, 0, 0), 0.0f, "wall");
	// The wall is neither the pather nor its target, and it blocks the sweep to every node, so the
	// view test leaves nothing to choose.
	pather->m_pBlocker = wall;
	EXPECT_EQ(pather->BestNodeForPosition(nodes[2], target, 0.0f, true, false), nullptr);
}

TEST_F(TrackPatherTest, TheDestinationFollowsTheTargetOnlyAfterItMovedTheThresholdAndASecondPassed)
{
	std::vector<CPathTrack *> nodes = Chain({0, 100, 200, 300, 400});
	CTestPather *pather = Pather(Vector(0, 0, 0));
	pather->SetChooseFarthestPoint(false);
	pather->SetTrackTo(nodes[0]);
	ASSERT_EQ(pather->CurrentNode(), nodes[0]);
	pather->m_bForcedMove = false;
	pather->m_bHasTarget = true;
	pather->m_vecTarget = Vector(300, 0, 0);
	pather->ChooseDestination();
	EXPECT_EQ(pather->DestinationNode(), nodes[3]);

	// The target has moved 100 units, but the clock still stands at the time of the previous
	// choice.
	pather->m_vecTarget = Vector(400, 0, 0);
	pather->ChooseDestination();
	EXPECT_EQ(pather->DestinationNode(), nodes[3]) << "not before a second has passed";
	SetTime(Now() + 1.0f);
	pather->m_vecTarget = Vector(310, 0, 0);
	pather->ChooseDestination();
	EXPECT_EQ(pather->DestinationNode(), nodes[3]) << "a target 10 units from the last check does not count";
	// The clock is not advanced again. The choice now succeeds because neither the early call nor
	// the one at 310 restarted the wait or replaced 300 as the position to measure from.
	pather->m_vecTarget = Vector(400, 0, 0);
	pather->ChooseDestination();
	EXPECT_EQ(pather->DestinationNode(), nodes[4]);
}

TEST_F(TrackPatherTest, ReachingANodePassesItOnceAndMovesOnTowardTheDestination)
{
	std::vector<CPathTrack *> nodes = Chain({0, 100, 200});
	nodes[1]->m_flSpeed = 250.0f;
	CTestPather *pather = Pather(Vector(0, 0, 0));
	pather->FlyViaPathTo(nodes[2]);
	EXPECT_EQ(pather->DestinationNode(), nodes[2]);
	EXPECT_TRUE(pather->m_bForcedMove);
	EXPECT_TRUE(pather->m_bMovingForward);
	// Five units short of n1 is close enough to count as having reached it.
	pather->SetAbsoluteOrigin(Vector(95, 0, 0));
	pather->m_pCurrentPathTarget = nodes[1];
	pather->AdvanceAlongPath();
	EXPECT_EQ(pather->LastNode(), nodes[1]);
	EXPECT_EQ(pather->m_flPathMaxSpeed, 250.0f);
	EXPECT_EQ(pather->CurrentNode(), nodes[2]);
	EXPECT_EQ(pather->GetDesiredPosition(), Vector(200, 0, 0));
	// n1 is made the current node again with a new speed. It is still the last node passed, so
	// reaching it a second time must not take over the 50.
	nodes[1]->m_flSpeed = 50.0f;
	pather->m_pCurrentPathTarget = nodes[1];
	pather->AdvanceAlongPath();
	EXPECT_EQ(pather->m_flPathMaxSpeed, 250.0f) << "a node already passed is not passed again";
}

TEST_F(TrackPatherTest, ALeaderStaysTheLeadDistanceAlongTheChainFromTheTargetsNearestPoint)
{
	std::vector<CPathTrack *> nodes = Chain({0, 200, 400, 600, 800});
	CTestPather *pather = Pather(Vector(0, 0, 0));
	pather->SetTrackTo(nodes[0]);
	pather->m_bForcedMove = false;
	pather->m_bHasTarget = true;
	// The nearest point of the chain is (500, 0, 0), halfway between n2 and n3, with the target 50
	// units to its side.
	pather->m_vecTarget = Vector(500, 50, 0);
	// The input carries a string where a number is expected: leading still starts, with a distance
	// of zero.
	inputdata_t notAnInteger = {};
	notAnInteger.value.AssignString(MakePooledString("far"));
	pather->InputStartLeading(notAnInteger);
	EXPECT_TRUE(pather->m_bLeading);
	EXPECT_EQ(pather->GetLeadDistance(), 0.0f);
	pather->ChooseLeadPoint();
	EXPECT_EQ(pather->GetDesiredPosition(), Vector(500, 0, 0));
	EXPECT_EQ(pather->m_vecTargetPathDir, Vector(1, 0, 0));
	EXPECT_FLOAT_EQ(pather->m_flTargetDistFromPath, -50.0f) << "the target is on the left of the travel";

	// A negative distance trails the target: 500 - 300 = 200. A positive one runs ahead of it, 500
	// + 250 = 750, which lies between n3 and n4, so the lead point need not be a node.
	pather->SetLeadDistance(-300.0f);
	pather->ChooseLeadPoint();
	EXPECT_EQ(pather->GetDesiredPosition(), Vector(200, 0, 0));
	pather->SetLeadDistance(250.0f);
	pather->ChooseLeadPoint();
	EXPECT_EQ(pather->GetDesiredPosition(), Vector(750, 0, 0));
}

TEST_F(TrackPatherTest, APatrolTurnsAtTheChainsEndsAndStaysOnASingleNode)
{
	std::vector<CPathTrack *> nodes = Chain({0, 100, 200});
	CTestPather *pather = Pather(Vector(0, 0, 0));
	pather->m_bPatrolling = true;
	pather->m_pDestPathTarget = nodes[2];
	pather->TurnAround();
	EXPECT_FALSE(pather->m_bMovingForward);
	EXPECT_EQ(pather->DestinationNode(), nodes[0]);
	pather->TurnAround();
	EXPECT_TRUE(pather->m_bMovingForward);
	EXPECT_EQ(pather->DestinationNode(), nodes[2]);

	// The prefix keeps these names apart from the first chain, whose links go by name. With one
	// node both ends of the chain are the same, so turning around leaves the destination in place.
	std::vector<CPathTrack *> single = Chain({500}, "s");
	pather->m_pDestPathTarget = single[0];
	pather->TurnAround();
	EXPECT_EQ(pather->DestinationNode(), single[0]);
}

TEST_F(TrackPatherTest, BadTrackNamesChangeNothingAndSaySo)
{
	std::vector<CPathTrack *> nodes = Chain({0, 100});
	CTestPather *pather = Pather(Vector(0, 0, 0));
	// An entity that exists but is no path_track, to tell the wrong class apart from a name that
	// finds nothing.
	MakeNpc(Vector(0, 0, 0), 0.0f, "notatrack");
	CSpewCapture spew;
	pather->SetTrackByName("missing");
	pather->SetTrackByName("notatrack");
	pather->FlyViaPathByName("notatrack");
	EXPECT_EQ(spew.Text(), "npc_test: Could not find path_track 'missing'!\n"
						   "npc_test: Specified entity 'notatrack' must be a path_track!\n"
						   "npc_test: Specified entity 'notatrack' must be a path_track!\n");
	EXPECT_EQ(pather->CurrentNode(), nullptr);
	EXPECT_EQ(pather->DestinationNode(), nullptr);
}
TEST_F(TrackPatherTest, TheDistanceToTheTargetAlongTheChainIsSignedByTheShorterWay)
{
	std::vector<CPathTrack *> nodes = Chain({0, 100, 200, 300, 400});
	CTestPather *pather = Pather(Vector(50, 0, 0));
	EXPECT_EQ(pather->DistanceToTargetAlongPath(), 0.0f) << "no current node";
	struct Case
	{
		// The expected sign follows the chain's order and not the travel: in the third case the
		// NPC at 150 moves backward toward a target at 50, which is ahead of it, yet the distance
		// is -100.
		float npcX, segmentStartX;
		int current, nearest;
		bool forward;
		float targetX, expected;
	} cases[] = {
		{50, 0, 1, 3, true, 250, 200},     // target ahead
		{250, 200, 3, 1, true, 50, -200},  // target behind: both ends step back a link first
		{150, 200, 1, 1, false, 50, -100}, // moving backward into the target's segment
		{50, 0, 1, 1, true, 80, 30},       // target on the NPC's own segment
	};
	for (const Case &c : cases)
	{
		pather->SetAbsoluteOrigin(Vector(c.npcX, 0, 0));
		pather->m_vecSegmentStartPoint = Vector(c.segmentStartX, 0, 0);
		pather->m_pCurrentPathTarget = nodes[c.current];
		pather->m_pTargetNearestPath = nodes[c.nearest];
		pather->m_bMovingForward = c.forward;
		pather->m_vecTargetPathPoint = Vector(c.targetX, 0, 0);
		EXPECT_FLOAT_EQ(pather->DistanceToTargetAlongPath(), c.expected) << c.npcX << " to " << c.targetX;
	}
	// The current node of the last case is still set, so the zero comes from the missing nearest
	// node alone.
	pather->m_pTargetNearestPath = nullptr;
	EXPECT_EQ(pather->DistanceToTargetAlongPath(), 0.0f) << "no nearest node";
}

TEST_F(TrackPatherTest, ThePointAheadWalksTheChainInTheTravelDirectionAndStepsAside)
{
	std::vector<CPathTrack *> nodes = Chain({0, 100, 200, 300, 400});
	CTestPather *pather = Pather(Vector(50, 10, 0));
	Vector out;
	pather->PointAheadOnPath(100.0f, 20.0f, &out);
	EXPECT_EQ(out, Vector(50, 10, 0)) << "without a current node, the NPC's own origin";

	pather->m_pCurrentPathTarget = nodes[1];
	pather->m_vecSegmentStartPoint = Vector(0, 0, 0);
	pather->m_pDestPathTarget = nodes[4];
	// Short of n4 at 400 on purpose, so that the longest walk below shows the desired position and
	// not the node as its limit.
	pather->m_vecDesiredPosition = Vector(350, 0, 0);
	struct Case
	{
		float distance, sideways;
		Vector expected;
	} forward[] = {
		{0, 0, Vector(50, 0, 0)},     // the NPC's point on its segment
		{0, 20, Vector(50, -20, 0)},  // right of +x is -y
		{30, 0, Vector(80, 0, 0)},    // within the segment
		{130, 0, Vector(180, 0, 0)},  // past the current node
		{1000, 0, Vector(350, 0, 0)}, // not past the desired position at the destination
	};
	for (const Case &c : forward)
	{
		pather->PointAheadOnPath(c.distance, c.sideways, &out);
		EXPECT_EQ(out, c.expected) << c.distance << ", " << c.sideways;
	}
	// Without a destination the walk runs out at the chain's end and keeps
	// the last segment's direction.
	pather->m_pDestPathTarget = nullptr;
	// The walk ends on n4 at x = 400, and 10 units to the right of +x gives y = -10.
	pather->PointAheadOnPath(1000.0f, 10.0f, &out);
	EXPECT_EQ(out, Vector(400, -10, 0));

	// Moving backward the walk follows the previous links.
	pather->SetAbsoluteOrigin(Vector(150, 0, 0));
	// The segment now runs from n2 back to n1, which is still the current node. From 150 the walk
	// uses 50 units to reach n1 and the other 70 toward n0, ending at 30.
	pather->m_vecSegmentStartPoint = Vector(200, 0, 0);
	pather->m_bMovingForward = false;
	pather->PointAheadOnPath(120.0f, 0.0f, &out);
	EXPECT_EQ(out, Vector(30, 0, 0));
}

} // namespace
