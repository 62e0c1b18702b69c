// Generation nodes: the look-up of the node at a position, closed cells, and
// which quarters of a node need crouching under the game's player hulls.
#include <gtest/gtest.h>

#include "navtest.h"
#include "server/game/zyrgamerules.h"
#include "testgamerules.h"

namespace
{
// A floor with ceilings whose undersides lie 64 (over x 0 .. 95) and 71
// (over x 200 .. 300) above it (y 0 .. 100 for both).
class NavNodeTest : public NavTest
{
protected:
	const char *Map() const override
	{
		return "box -1024 -1024 -64 1024 1024 0\n"
			   "box 0 0 64 95 100 80\n"
			   "box 200 0 71 300 100 90\n";
	}
	static bool AllCrouch(const CNavNode &node)
	{
		return node.m_crouch[0] && node.m_crouch[1] && node.m_crouch[2] && node.m_crouch[3];
	}
};
} // namespace

TEST_F(NavNodeTest, TheNodeAtAPositionIsTheNewestWithinElevenUnits)
{
	CNavNode *old = new CNavNode(Vector(0, 0, 0), Vector(0, 0, 1), nullptr);
	CNavNode *newer = new CNavNode(Vector(0, 0, 5), Vector(0, 0, 1), nullptr);
	CNavNode *above = new CNavNode(Vector(0, 0, 60), Vector(0, 0, 1), nullptr);
	EXPECT_EQ(CNavNode::GetNode(Vector(0, 0, 2)), newer);
	EXPECT_EQ(CNavNode::GetNode(Vector(11, -11, -6)), newer) << "both lie within 11.25: the newer comes first";
	EXPECT_EQ(CNavNode::GetNode(Vector(11, -11, -7)), old);
	EXPECT_EQ(CNavNode::GetNode(Vector(11.25f, 0, 0)), nullptr);
	EXPECT_EQ(CNavNode::GetNode(Vector(0, 0, 55)), above);
	EXPECT_EQ(CNavNode::First(), above) << "the newest node comes first";
	EXPECT_EQ(CNavNode::Count(), 3);
}

TEST_F(NavNodeTest, AFloorUnderACeilingBetweenTheCrouchingAndStandingHullsIsCrouched)
{
	// No game rules run here: the game's own hulls, standing 70 and
	// crouching 59.
	// Nodes belong to the node list, which the mesh frees.
	CNavNode &low = *new CNavNode(Vector(50, 50, 0), Vector(0, 0, 1), nullptr);
	low.CheckCrouch();
	EXPECT_TRUE(AllCrouch(low));
	EXPECT_EQ(low.m_attributes, NAV_CROUCH);

	CNavNode &high = *new CNavNode(Vector(250, 50, 0), Vector(0, 0, 1), nullptr);
	high.CheckCrouch();
	EXPECT_FALSE(high.m_crouch[0] || high.m_crouch[1] || high.m_crouch[2] || high.m_crouch[3]);
	EXPECT_EQ(high.m_attributes, 0);

	CNavNode &edge = *new CNavNode(Vector(100, 50, 0), Vector(0, 0, 1), nullptr);
	edge.CheckCrouch();
	EXPECT_TRUE(edge.m_crouch[NORTH_WEST] && edge.m_crouch[SOUTH_WEST]);
	EXPECT_FALSE(edge.m_crouch[NORTH_EAST] || edge.m_crouch[SOUTH_EAST]);
}

TEST_F(NavNodeTest, TheHullsComeFromTheRulesPlayerViewVectors)
{
	EXPECT_FLOAT_EQ(NavStandingHullHeight(), 70.0f);
	EXPECT_FLOAT_EQ(NavCrouchingHullHeight(), 59.0f);
	{
		// The base rules' table: standing 72, crouching 36 (a 71 ceiling is
		// crouched under).
		CTestGameRules rules;
		EXPECT_FLOAT_EQ(NavStandingHullHeight(), 72.0f);
		EXPECT_FLOAT_EQ(NavCrouchingHullHeight(), 36.0f);
		CNavNode &node = *new CNavNode(Vector(250, 50, 0), Vector(0, 0, 1), nullptr);
		node.CheckCrouch();
		EXPECT_TRUE(AllCrouch(node));
	}
	// The game's rules answer the game's table.
	for (int slot = 1; slot <= 2; ++slot)
		m_Engine.CreateEdict(slot);
	CZYRGameRules *rules = new CZYRGameRules;
	for (int slot = 1; slot <= 2; ++slot)
		m_Engine.RemoveEdict(m_Engine.PEntityOfEntIndex(slot));
	EXPECT_FLOAT_EQ(NavStandingHullHeight(), 70.0f);
	EXPECT_FLOAT_EQ(NavCrouchingHullHeight(), 59.0f);
	delete rules;
	m_Context.RemoveListedEntities();
}
