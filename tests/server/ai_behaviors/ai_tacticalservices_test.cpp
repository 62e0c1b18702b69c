#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "tests/server/ai/npctest.h"
#include "server/ai_behaviors/ai_tacticalservices.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_pathfinder.h"
#include "server/ai_nav/ainetworkmanager.h"

namespace
{
// An NPC whose sight is blocked beyond a wall at x = wallX (a point past it
// is hidden from a threat before it), and that writes down where it was
// asked to shoot from.
class CTacticsNpc : public CAI_BaseNPC
{
public:
	bool SightBlockedBetween(const Vector &from, const Vector &to) override
	{
		return (from.x < m_flWallX) != (to.x < m_flWallX);
	}
	bool TestShootFrom(const Vector &position, const Vector &target) override
	{
		m_ShotsTried.push_back(position);
		return false;
	}
	float TacticalSearchLimit() override { return m_flSearchLimit; }

	float m_flWallX = 1.0e6f;
	float m_flSearchLimit = -1.0f;
	std::vector<Vector> m_ShotsTried;
};

// The capability bit that spares node positions the ground check.
const int kSkipNavGroundCheck = 0x80;

class TacticalServicesTest : public NpcTest
{
protected:
	CTacticsNpc *Npc(const Vector &origin)
	{
		CTacticsNpc *npc = MakeNpc<CTacticsNpc>(origin, 0.0f);
		// Walking, without the ground check of nodes (the graph has no world
		// under it).
		npc->m_afCapability = bits_CAP_MOVE_GROUND | kSkipNavGroundCheck;
		npc->GetPathfinder()->Init(&m_Network);
		npc->GetNavigator()->Init(&m_Network);
		npc->GetTacticalServices()->Init(&m_Network);
		return npc;
	}
	// A row of nodes along x, each linked to the next.
	void Row(std::initializer_list<float> xs)
	{
		int previous = -1;
		for (float x : xs)
		{
			const int id = m_Network.AddNode(Vector(x, 0, 0), 0.0f)->GetId();
			if (previous != -1)
				Link(previous, id);
			previous = id;
		}
	}
	void Link(int a, int b)
	{
		CAI_GraphLink *link = m_Network.CreateLink(a, b);
		for (int hull = 0; hull < NUM_HULLS; ++hull)
			link->m_iAcceptedMoveTypes[hull] = bits_CAP_MOVE_GROUND;
	}

	CAI_Network m_Network;
};

TEST_F(TacticalServicesTest, AMaximumOfZeroSearchesTo784AndTooLargeAMinimumBecomesHalfOfIt)
{
	// Nodes 0, 300, 400, 800 units from the NPC, away from a threat at
	// -1000 behind a wall at x = -10.
	Row({0.0f, 300.0f, 400.0f, 800.0f});
	CTacticsNpc *npc = Npc(Vector(0, 0, 0));
	npc->m_flWallX = -10.0f;
	const Vector threat(-1000, 0, 0);
	EXPECT_EQ(npc->GetTacticalServices()->FindCoverNode(threat, threat, 600.0f, 0.0f), 2);
	// The start node is itself a candidate at key 0.
	EXPECT_EQ(npc->GetTacticalServices()->FindCoverNode(threat, threat, 0.0f, 100.0f), 0);
}

TEST_F(TacticalServicesTest, AChosenCoverNodeIsLockedForASecond)
{
	// Both candidates hang off the start node (a locked node is not
	// expanded).
	Row({0.0f, 100.0f, 200.0f});
	Link(0, 2);
	CTacticsNpc *first = Npc(Vector(0, 0, 0));
	CTacticsNpc *second = Npc(Vector(0, 0, 0));
	first->m_flWallX = second->m_flWallX = -10.0f;
	const Vector threat(-1000, 0, 0);
	const int taken = first->GetTacticalServices()->FindCoverNode(threat, threat, 50.0f, 500.0f);
	ASSERT_EQ(taken, 1);
	EXPECT_EQ(second->GetTacticalServices()->FindCoverNode(threat, threat, 50.0f, 500.0f), 2);
	SetTime(Now() + 1.01f);
	EXPECT_EQ(second->GetTacticalServices()->FindCoverNode(threat, threat, 50.0f, 500.0f), 1);
	// No cover at all: -1.
	first->m_flWallX = 1.0e6f;
	EXPECT_EQ(first->GetTacticalServices()->FindCoverNode(threat, threat, 0.0f, 500.0f), -1);
}

TEST_F(TacticalServicesTest, TheLateralShootSearchStepsByTheSearchLimit)
{
	CTacticsNpc *npc = Npc(Vector(0, 0, 0));
	const Vector threat(500, 0, 64);
	Vector found;
	// Facing +x, right is -y: the left point (origin - step) comes first.
	npc->m_flSearchLimit = 20.0f;
	EXPECT_FALSE(npc->GetTacticalServices()->FindLateralShootPosition(threat, &found));
	ASSERT_EQ(npc->m_ShotsTried.size(), 3u) << "the spot itself, then one point each side";
	EXPECT_NEAR(npc->m_ShotsTried[1].y, 20.0f, 1e-3f);
	EXPECT_NEAR(npc->m_ShotsTried[2].y, -20.0f, 1e-3f);

	npc->m_ShotsTried.clear();
	npc->m_flSearchLimit = -1.0f;
	EXPECT_FALSE(npc->GetTacticalServices()->FindLateralShootPosition(threat, &found));
	ASSERT_EQ(npc->m_ShotsTried.size(), 11u);
	EXPECT_NEAR(npc->m_ShotsTried[10].y, -240.0f, 1e-3f);

	npc->m_ShotsTried.clear();
	npc->GetTacticalServices()->AllowFindLateralLos(false);
	EXPECT_FALSE(npc->GetTacticalServices()->FindLateralShootPosition(threat, &found));
	EXPECT_TRUE(npc->m_ShotsTried.empty());
}

TEST_F(TacticalServicesTest, TheShootSearchSkipsTheStartNodeAndHonoursTheDirection)
{
	// Shooting is refused everywhere, so the search visits every node but
	// the start; a direction toward +x from a threat at -1000 refuses all.
	Row({0.0f, 100.0f, 200.0f});
	CTacticsNpc *npc = Npc(Vector(0, 0, 0));
	const Vector threat(-1000, 0, 0);
	EXPECT_EQ(npc->GetTacticalServices()->FindShootNode(threat, threat, 0.0f, 5000.0f, 1.0f,
				  Vector(FLT_MAX, FLT_MAX, FLT_MAX)),
		-1);
	ASSERT_EQ(npc->m_ShotsTried.size(), 2u);
	EXPECT_EQ(npc->m_ShotsTried[0].x, 100.0f);
	npc->m_ShotsTried.clear();
	npc->GetTacticalServices()->FindShootNode(threat, threat, 0.0f, 5000.0f, 1.0f, Vector(1, 0, 0));
	EXPECT_TRUE(npc->m_ShotsTried.empty());
}
} // namespace
