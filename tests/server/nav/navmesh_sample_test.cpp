// Sampling the walkable space: which steps the flood fill takes (ledges,
// drops), where it stops, and the links between the nodes it makes.
#include <gtest/gtest.h>

#include "navtest.h"
#include "server/player/baseplayer.h"

namespace
{
// A floor (x and y -312.5 .. 312.5, top 0, solid to -300) with ledges of 58
// (x 112.5 .. 187.5) and 59 (x -187.5 .. -112.5) on its north side
// (y -187.5 .. -112.5), and pits 200 (x 104 .. 196) and 201 (x -196 ..
// -104) deep on its south side (y 104 .. 196). A step down looks along a
// line from 36 above the upper node to 36 above the ground below: the pits'
// rims lie 4 units from the last row of nodes, so that a drop of 200 clears
// the rim.
class NavSampleTest : public NavTest
{
protected:
	const char *Map() const override
	{
		return "box -312.5 -312.5 -300 312.5 104 0\n"
			   "box -312.5 196 -300 312.5 312.5 0\n"
			   "box -312.5 104 -300 -196 196 0\n"
			   "box -104 104 -300 104 196 0\n"
			   "box 196 104 -300 312.5 196 0\n"
			   "box 104 104 -300 196 196 -200\n"
			   "box -196 104 -300 -104 196 -201\n"
			   "box 112.5 -187.5 0 187.5 -112.5 58\n"
			   "box -187.5 -187.5 0 -112.5 -112.5 59\n";
	}

	// Samples from a seed at the centre until nothing is left.
	void Sample()
	{
		Mesh().AddWalkableSeed(Vector(0, 0, 0), Vector(0, 0, 1));
		int steps = 0;
		while (Mesh().SampleStep() && steps < 100000)
			++steps;
		ASSERT_LT(steps, 100000);
	}
	static CNavNode *NodeAt(float x, float y, float z) { return CNavNode::GetNode(Vector(x, y, z)); }
};
} // namespace

TEST_F(NavSampleTest, ALedgeOf58IsClimbedAndOneOf59IsNot)
{
	Sample();
	EXPECT_NE(NodeAt(150, -150, 58), nullptr);
	EXPECT_EQ(NodeAt(-150, -150, 59), nullptr);
	EXPECT_NE(NodeAt(-150, -75, 0), nullptr) << "the floor beside it";
}

TEST_F(NavSampleTest, ADropOf200IsTakenAndOneOf201IsNot)
{
	Sample();
	ASSERT_NE(NodeAt(150, 150, -200), nullptr);
	EXPECT_EQ(NodeAt(-150, 150, -201), nullptr);
	// The way down is one-way: from the rim (150, 100) south into the pit's
	// first row (150, 125).
	CNavNode *bottom = NodeAt(150, 125, -200);
	ASSERT_NE(bottom, nullptr);
	CNavNode *rim = NodeAt(150, 100, 0);
	ASSERT_NE(rim, nullptr);
	EXPECT_EQ(rim->GetConnectedNode(SOUTH), bottom);
	EXPECT_EQ(bottom->GetConnectedNode(NORTH), nullptr);
}

TEST_F(NavSampleTest, NodesLieOnTheGridAndLinkBothWaysOnTheFloor)
{
	Sample();
	CNavNode *node = NodeAt(25, 50, 0);
	ASSERT_NE(node, nullptr);
	EXPECT_FLOAT_EQ(node->m_pos.x, 25.0f);
	EXPECT_TRUE(node->IsBiLinked(EAST));
	EXPECT_TRUE(node->IsClosedCell());
	EXPECT_EQ(NodeAt(325, 0, 0), nullptr) << "no ground beyond the floor";
	EXPECT_GT(CNavNode::Count(), 500);
}

TEST_F(NavSampleTest, AStepOntoAnAreaMakesNoNode)
{
	AddFlatArea(-312.5f, -312.5f, -212.5f, 312.5f);
	Sample();
	EXPECT_EQ(NodeAt(-250, 0, 0), nullptr);
	EXPECT_NE(NodeAt(-200, 0, 0), nullptr);
}

TEST_F(NavSampleTest, WalkableSeedsAreMarkedOnTheGroundUnderTheHost)
{
	m_Context.ReserveEdict(1);
	CBasePlayer *host = Make<CBasePlayer>("player");
	host->SetAbsoluteOrigin(Vector(13, -12, 30));
	EXPECT_EQ(Nav({"nav_mark_walkable"}), "Walkable position marked.\n");
	ASSERT_EQ(Mesh().GetWalkableSeeds().Count(), 1);
	const Vector seed = Mesh().GetWalkableSeeds()[0].pos;
	EXPECT_EQ(seed.x, 25.0f);
	EXPECT_EQ(seed.y, 0.0f);
	EXPECT_NEAR(seed.z, 0.0f, 0.05f);
	host->SetAbsoluteOrigin(Vector(900, 0, 30));
	EXPECT_EQ(Nav({"nav_mark_walkable"}), "ERROR: Invalid ground position.\n");
	Nav({"nav_clear_walkable_marks"});
	EXPECT_EQ(Mesh().GetWalkableSeeds().Count(), 0);
}
