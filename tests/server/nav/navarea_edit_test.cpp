// Area shape edits: splitting, merging, bridging, chopping into sniper spots
// and moving corners, with the links the replaced areas carried.
#include <gtest/gtest.h>

#include "navtest.h"
#include "vstdlib/random.h"

namespace
{
using NavEditTest = NavTest;

int AreaCount()
{
	// Counts the areas in the global list, so areas a test makes only as neighbours are included.
	return g_NavAreaList.Count();
}
} // namespace

TEST_F(NavEditTest, SplitNeedsMoreThanOneUnitFromEachEdge)
{
	CNavArea *area = AddFlatArea(0, 0, 100, 100);
	// With true the cut is at a y value and gives a north and a south part; with false it is at an
	// x value. Cuts at 1 and at 99 each leave a part exactly one unit deep, which is still
	// refused, and 150 lies outside the area.
	EXPECT_FALSE(area->SplitAt(true, 1.0f));
	EXPECT_FALSE(area->SplitAt(false, 99.0f));
	EXPECT_FALSE(area->SplitAt(true, 150.0f));
	EXPECT_EQ(AreaCount(), 1);
	CNavArea *north = nullptr;
	CNavArea *south = nullptr;
	// A cut at 1.5 is just far enough from the edge. The parts share that edge and are linked both
	// ways.
	ASSERT_TRUE(area->SplitAt(true, 1.5f, &north, &south));
	EXPECT_EQ(AreaCount(), 2);
	EXPECT_FLOAT_EQ(north->m_seCorner.y, 1.5f);
	EXPECT_FLOAT_EQ(south->m_nwCorner.y, 1.5f);
	EXPECT_TRUE(north->IsConnectedTo(south, SOUTH));
	EXPECT_TRUE(south->IsConnectedTo(north, NORTH));
}

TEST_F(NavEditTest, SplitPartsTakeOverTheLinksAlongTheirSidesAndTheLadders)
{
	CNavArea *area = AddFlatArea(0, 0, 200, 100);
	area->m_attributes = NAV_AVOID;
	area->m_place = 2;
	CNavArea *west = AddFlatArea(-100, 0, 0, 100);
	CNavArea *northEast = AddFlatArea(150, -100, 200, 0);
	area->ConnectTo(west, WEST);
	west->ConnectTo(area, EAST);
	area->ConnectTo(northEast, NORTH);
	CNavLadder *ladder = new CNavLadder;
	// Its top lies 50 above the second part and 90 east of the first.
	ladder->m_top = Vector(190, 50, 50);
	ladder->m_bottom = Vector(190, 50, 0);
	ladder->m_bottomArea = area;
	Mesh().GetLadders().AddToTail(ladder);
	area->AttachLadderUp(ladder);

	CNavArea *first = nullptr;
	CNavArea *second = nullptr;
	// The cut at x 100 gives parts over 0 .. 100 and 100 .. 200. The western neighbour touches
	// only the first, and the north-eastern one, over 150 .. 200, only the second, so each link
	// must move to one part and not be copied to both.
	ASSERT_TRUE(area->SplitAt(false, 100.0f, &first, &second));
	EXPECT_TRUE(first->IsConnectedTo(west, WEST));
	EXPECT_TRUE(west->IsConnectedTo(first, EAST));
	EXPECT_FALSE(west->IsConnectedTo(second, EAST));
	EXPECT_TRUE(second->IsConnectedTo(northEast, NORTH));
	EXPECT_FALSE(first->IsConnectedTo(northEast, NORTH));
	EXPECT_FALSE(northEast->IsConnectedTo(second, SOUTH)) << "it did not link back to the split area";
	EXPECT_EQ(ladder->m_bottomArea, second) << "the part nearer the ladder's top";
	EXPECT_TRUE(second->HasLadder(ladder, CNavArea::LADDER_UP));
	// Attributes and place are not divided by the cut; checking one on each part shows that they
	// are carried over.
	EXPECT_EQ(first->m_attributes, NAV_AVOID);
	EXPECT_EQ(second->m_place, 2u);
}

TEST_F(NavEditTest, AreasWithMatchingEdgesMergeAcrossAGap)
{
	CNavArea *a = AddFlatArea(0, 0, 100, 100);
	CNavArea *b = AddFlatArea(0, 300, 100, 400);
	CNavArea *c = AddFlatArea(200, 0, 300, 50);
	CNavArea *beyond = AddFlatArea(0, 400, 100, 500);
	b->ConnectTo(beyond, SOUTH);
	beyond->ConnectTo(b, NORTH);
	// Merging needs the same extent along x or along y. This one spans x 200 .. 300 and y 0 .. 50
	// against 0 .. 100 for both, while b shares the whole x extent.
	EXPECT_FALSE(a->MergeWith(c)) << "neither pair of edges matches";
	ASSERT_TRUE(a->MergeWith(b));
	EXPECT_EQ(AreaCount(), 3);
	// The merged area covers the gap from y 100 to 300 as well as b itself, and b is gone, which
	// takes the count from 4 to 3.
	EXPECT_FLOAT_EQ(a->m_seCorner.y, 400.0f);
	EXPECT_TRUE(a->IsConnectedTo(beyond, SOUTH));
	EXPECT_TRUE(beyond->IsConnectedTo(a, NORTH));
	EXPECT_EQ(Mesh().GetNavArea(Vector(50, 350, 0)), a) << "the grid finds the merged area where it grew";
}

TEST_F(NavEditTest, BridgeFillsTheGapWithATwoWayLinkedArea)
{
	CNavArea *a = AddFlatArea(0, 0, 100, 100, 0.0f);
	CNavArea *b = AddFlatArea(200, 50, 300, 150, 20.0f);
	CNavArea *overlap = AddFlatArea(50, 50, 150, 150);
	// This area overlaps the first along both axes, so there is no gap to fill.
	EXPECT_FALSE(a->BridgeTo(overlap));
	ASSERT_TRUE(a->BridgeTo(b));
	// A new area is appended to the list, so the bridge is its last entry.
	CNavArea *bridge = g_NavAreaList.Tail();
	// The bridge spans the gap along x, 100 .. 200, and only the stretch of y that both areas
	// have, 50 .. 100. Each end takes the height of the area it meets, so it climbs from 0 to 20.
	EXPECT_FLOAT_EQ(bridge->m_nwCorner.x, 100.0f);
	EXPECT_FLOAT_EQ(bridge->m_nwCorner.y, 50.0f);
	EXPECT_FLOAT_EQ(bridge->m_seCorner.x, 200.0f);
	EXPECT_FLOAT_EQ(bridge->m_seCorner.y, 100.0f);
	EXPECT_FLOAT_EQ(bridge->m_nwCorner.z, 0.0f);
	EXPECT_FLOAT_EQ(bridge->m_seCorner.z, 20.0f);
	EXPECT_TRUE(a->IsConnectedTo(bridge, EAST) && bridge->IsConnectedTo(a, WEST));
	EXPECT_TRUE(b->IsConnectedTo(bridge, WEST) && bridge->IsConnectedTo(b, EAST));
}

TEST_F(NavEditTest, BridgeBetweenDifferentPlacesTakesOneOfThem)
{
	// A fixed seed makes the picks the same on every run.
	RandomSeed(7);
	for (int i = 0; i < 8; ++i)
	{
		// Each pair lies 200 further along y and is 100 deep, so the pairs never touch one
		// another.
		const float y = 200.0f * static_cast<float>(i);
		CNavArea *a = AddFlatArea(0, y, 100, y + 100);
		CNavArea *b = AddFlatArea(200, y, 300, y + 100);
		a->m_place = 1;
		b->m_place = 3;
		ASSERT_TRUE(a->BridgeTo(b));
		const unsigned int place = g_NavAreaList.Tail()->m_place;
		EXPECT_TRUE(place == 1u || place == 3u) << place;
	}
}

TEST_F(NavEditTest, ChoppingCutsIntoUnlinked25UnitSquares)
{
	CNavArea *square = AddFlatArea(200, 0, 250, 50);
	EXPECT_FALSE(square->ChopIntoSniperSpots()) << "equal sides are not chopped";
	CNavArea *strip = AddFlatArea(0, 0, 100, 25);
	ASSERT_TRUE(strip->ChopIntoSniperSpots());
	// The strip of 100 by 25 becomes four squares, and the refused square is still in the list.
	ASSERT_EQ(AreaCount(), 5);
	int squares = 0;
	for (CNavArea *area : g_NavAreaList)
	{
		if (area == square)
			continue;
		EXPECT_FLOAT_EQ(area->SizeX(), 25.0f);
		EXPECT_FLOAT_EQ(area->SizeY(), 25.0f);
		// A plain split links its two parts, so having no links at all is particular to chopping.
		EXPECT_EQ(area->TotalConnectionCount(), 0);
		++squares;
	}
	EXPECT_EQ(squares, 4);
}

TEST_F(NavEditTest, RaisingACornerMovesTheNeighbouringCornersThatSharedIt)
{
	ScopedNavVar radius(nav_corner_adjust_adjacent, "18");
	CNavArea *area = AddFlatArea(100, 100, 200, 200);
	CNavArea *near = AddFlatArea(0, 0, 90, 90);
	CNavArea *far = AddFlatArea(0, 200, 50, 300);
	// The true asks for neighbouring corners to follow. The near area's south-east corner is 10
	// away on both axes, about 14.1 and within the radius of 18, while its north-west corner is
	// about 141 away and stays.
	area->RaiseCorner(NORTH_WEST, 1, true);
	EXPECT_FLOAT_EQ(area->m_nwCorner.z, 1.0f);
	EXPECT_FLOAT_EQ(near->m_seCorner.z, 1.0f) << "14 units from the corner";
	EXPECT_FLOAT_EQ(near->m_nwCorner.z, 0.0f);
	EXPECT_FLOAT_EQ(far->m_neHeight, 0.0f) << "more than 18 units away";

	// NUM_CORNERS stands for all four corners. The north-west one was raised before and reaches 2,
	// the others 1.
	area->RaiseCorner(NUM_CORNERS, 1, false);
	EXPECT_FLOAT_EQ(area->m_nwCorner.z, 2.0f);
	EXPECT_FLOAT_EQ(area->m_neHeight, 1.0f);
	EXPECT_FLOAT_EQ(area->m_seCorner.z, 1.0f);
	EXPECT_FLOAT_EQ(area->m_swHeight, 1.0f);
}

TEST_F(NavEditTest, CornersGoToTheGroundInWholeUnits)
{
	CNavArea *area = AddArea(Vector(0, 0, 20.6f), Vector(100, 100, 20.6f));
	area->PlaceCornerOnGround(NUM_CORNERS, 0.0f);
	// The height 20.6 has no exact float value, and after taking off 20 the rounding error is
	// large beside 0.6, so the comparison has a tolerance.
	EXPECT_NEAR(area->m_nwCorner.z, 0.6f, 1e-4f) << "moved by -20, not -20.6";
	EXPECT_NEAR(area->m_swHeight, 0.6f, 1e-4f);
}
