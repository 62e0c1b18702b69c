// Areas from sampled nodes: the largest rectangles, crouch corners, jump
// areas on steep ground, and the pruning of unused jump areas.
#include <gtest/gtest.h>

#include <vector>

#include "navtest.h"

namespace
{
using NavBuildTest = NavTest;

// A grid of nodes, columns x rows, 25 units apart from (0, 0), each at the
// height the function gives, linked both ways to its four neighbours.
template <class Height>
std::vector<std::vector<CNavNode *>> NodeGrid(int columns, int rows, Height height)
{
	// Rows come first: a node is found as grid[y][x].
	std::vector<std::vector<CNavNode *>> grid(static_cast<size_t>(rows), std::vector<CNavNode *>(static_cast<size_t>(columns)));
	for (int y = 0; y < rows; ++y)
	{
		for (int x = 0; x < columns; ++x)
		{
			const float px = 25.0f * static_cast<float>(x);
			const float py = 25.0f * static_cast<float>(y);
			grid[static_cast<size_t>(y)][static_cast<size_t>(x)] =
				new CNavNode(Vector(px, py, height(px, py)), Vector(0, 0, 1), nullptr);
		}
	}
	// Linking needs a second pass, since a node's east and south neighbours are created after it.
	for (int y = 0; y < rows; ++y)
	{
		for (int x = 0; x < columns; ++x)
		{
			CNavNode *node = grid[static_cast<size_t>(y)][static_cast<size_t>(x)];
			// Each node links only to the east and south, and adds the link back at the same time.
			// That covers every neighbouring pair once, and the bounds checks leave the outer
			// edges unlinked.
			if (x + 1 < columns)
			{
				node->ConnectTo(grid[static_cast<size_t>(y)][static_cast<size_t>(x + 1)], EAST);
				grid[static_cast<size_t>(y)][static_cast<size_t>(x + 1)]->ConnectTo(node, WEST);
			}
			if (y + 1 < rows)
			{
				node->ConnectTo(grid[static_cast<size_t>(y + 1)][static_cast<size_t>(x)], SOUTH);
				grid[static_cast<size_t>(y + 1)][static_cast<size_t>(x)]->ConnectTo(node, NORTH);
			}
		}
	}
	return grid;
}

std::string Build(CNavMesh &mesh)
{
	// The capture has to start before the areas are built, or their messages would be missed.
	CSpewCapture spew;
	mesh.CreateNavAreasFromNodes();
	return spew.Text();
}
} // namespace

TEST_F(NavBuildTest, AFlatFloorOfTenByTenCellsIsOneArea)
{
	// Eleven nodes a side make ten cells, and 10 x 25 gives the corner at 250 expected below.
	NodeGrid(11, 11, [](float, float) { return 0.0f; });
	// The whole text is compared, so any further message, such as a warning, fails the test.
	EXPECT_EQ(Build(Mesh()), "Connecting navigation areas...\nMerging navigation areas...\n");
	ASSERT_EQ(g_NavAreaList.Count(), 1);
	const CNavArea *area = g_NavAreaList[0];
	EXPECT_EQ(area->m_nwCorner, Vector(0, 0, 0));
	EXPECT_EQ(area->m_seCorner, Vector(250, 250, 0));
	EXPECT_EQ(area->m_attributes, 0);
	EXPECT_EQ(Mesh().GetNavArea(Vector(125, 125, 0)), area);
}

TEST_F(NavBuildTest, ALongStripIsSplitUntilRoughlySquare)
{
	// 13 x 3 nodes make 12 x 2 cells, a strip of 300 x 50 units, six times as long as it is wide.
	NodeGrid(13, 3, [](float, float) { return 0.0f; });
	Build(Mesh());
	ASSERT_GT(g_NavAreaList.Count(), 1);
	float covered = 0.0f;
	for (const CNavArea *area : g_NavAreaList)
	{
		EXPECT_TRUE(area->IsRoughlySquare()) << area->SizeX() << " x " << area->SizeY();
		covered += area->SizeX() * area->SizeY();
	}
	// The pieces must add up to the full strip, so a split that loses cells is noticed.
	EXPECT_FLOAT_EQ(covered, 300.0f * 50.0f);
}

TEST_F(NavBuildTest, GroundOfNormalZ069IsAJumpArea)
{
	// 26.22 units of rise over 25 make the triangles' normal z 0.690; 24.3
	// make it 0.717.
	NodeGrid(2, 2, [](float x, float) { return x * 26.2246f / 25.0f; });
	Build(Mesh());
	ASSERT_EQ(g_NavAreaList.Count(), 1);
	EXPECT_NEAR(g_NavAreaList[0]->SurfaceNormal(false).z, 0.69f, 0.001f);
	// The limit for a jump area therefore lies between a normal z of 0.690 and one of 0.717.
	EXPECT_TRUE(g_NavAreaList[0]->m_attributes & NAV_JUMP);

	// The first slope has to go before the second is built, since both use the same positions and
	// one area is expected again.
	Mesh().DestroyNavigationMesh();
	NodeGrid(2, 2, [](float x, float) { return x * 24.3f / 25.0f; });
	Build(Mesh());
	ASSERT_EQ(g_NavAreaList.Count(), 1);
	EXPECT_FALSE(g_NavAreaList[0]->m_attributes & NAV_JUMP);
}

TEST_F(NavBuildTest, ACrouchCornerOnlyInTheNorthWestQuarterLeavesTheAreaStanding)
{
	auto grid = NodeGrid(2, 2, [](float, float) { return 0.0f; });
	CNavNode *nw = grid[0][0];
	// The single cell lies south-east of this node. Its north-west quarter is outside the cell, so
	// crouching there must not mark the area.
	nw->m_crouch[NORTH_WEST] = true;
	nw->m_attributes = NAV_CROUCH;
	Build(Mesh());
	ASSERT_EQ(g_NavAreaList.Count(), 1);
	EXPECT_FALSE(g_NavAreaList[0]->m_attributes & NAV_CROUCH);

	Mesh().DestroyNavigationMesh();
	grid = NodeGrid(2, 2, [](float, float) { return 0.0f; });
	// This quarter does lie inside the cell, so the same node now makes the area a crouch area.
	grid[0][0]->m_crouch[SOUTH_EAST] = true;
	grid[0][0]->m_attributes = NAV_CROUCH;
	Build(Mesh());
	ASSERT_EQ(g_NavAreaList.Count(), 1);
	EXPECT_TRUE(g_NavAreaList[0]->m_attributes & NAV_CROUCH);
}

TEST_F(NavBuildTest, UnusedJumpAreasArePruned)
{
	CNavArea *floorA = AddFlatArea(0, 0, 100, 100);
	CNavArea *bridge = AddFlatArea(100, 0, 200, 100);
	CNavArea *floorB = AddFlatArea(200, 0, 300, 100);
	CNavArea *dangling = AddFlatArea(0, 100, 100, 200);
	bridge->m_attributes = NAV_JUMP;
	dangling->m_attributes = NAV_JUMP;
	// The bridge touches two different floors, while the dangling area below is linked both ways
	// with floorA alone. Two links to one area do not count as two neighbours.
	bridge->ConnectTo(floorA, WEST);
	bridge->ConnectTo(floorB, EAST);
	floorA->ConnectTo(bridge, EAST);
	dangling->ConnectTo(floorA, NORTH);
	floorA->ConnectTo(dangling, SOUTH);
	Nav({"nav_remove_unused_jump_areas"});
	ASSERT_EQ(g_NavAreaList.Count(), 3);
	EXPECT_TRUE(g_NavAreaList.HasElement(bridge)) << "two distinct floor areas keep it";
	// Removing the dangling area must also remove the link floorA had to it, or floorA would keep
	// a pointer to an area that is gone.
	EXPECT_EQ(floorA->AdjacentCount(SOUTH), 0);
}
