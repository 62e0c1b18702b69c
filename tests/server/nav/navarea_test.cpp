// Navigation areas: heights and distances over the rectangle, sides, links,
// renumbering, the open list, danger and what destroying an area undoes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "navtest.h"
#include "server/player/baseplayer.h"

namespace
{
using NavAreaTest = NavTest;

// An area from (0, 0) to (100, 50) whose corners lie at nw 0, ne 10, se 30,
// sw 20.
CNavArea *SlopedArea()
{
	// The heights rise by 10 over the width and 20 over the depth, so inside the rectangle the
	// height is x / 10 + 0.4 y. The area does not go through the mesh helper; the caller owns it.
	return new CNavArea(Vector(0, 0, 0), Vector(100, 0, 10), Vector(100, 50, 30), Vector(0, 50, 20));
}
} // namespace

TEST_F(NavAreaTest, HeightIsTheBilinearPatchClampedToTheRectangle)
{
	std::unique_ptr<CNavArea> area(SlopedArea());
	struct Case
	{
		float x, y, height;
	} cases[] = {
		{0, 0, 0}, {100, 0, 10}, {100, 50, 30}, {0, 50, 20}, {50, 25, 15},
		{-40, -40, 0},  // beyond the north-west corner: that corner's height
		{150, 25, 20},  // beyond the east edge: the east edge's height there
	};
	// At (50, 25) that is 5 + 10 = 15. For (150, 25) x is held at 100 first, giving 10 + 10 = 20.
	for (const Case &c : cases)
		EXPECT_FLOAT_EQ(area->HeightAt(Vector(c.x, c.y, 0)), c.height) << c.x << ", " << c.y;

	// A zero-width or zero-depth area is its north-east height everywhere.
	CNavArea flat(Vector(0, 0, 5), Vector(0, 40, 9));
	// The corners given are 5 and 9 high, so a result of 7 can only come from the north-east
	// height set here.
	flat.m_neHeight = 7.0f;
	EXPECT_FLOAT_EQ(flat.HeightAt(Vector(0, 20, 0)), 7.0f);
}

TEST_F(NavAreaTest, SquaredDistanceIsHorizontalBesideAnEdgeAndThreeDimensionalBeyondACorner)
{
	std::unique_ptr<CNavArea> area(SlopedArea());
	// The point is 30 past the edge at x 100, and 30 squared is 900; its height of 500 must not
	// count.
	EXPECT_FLOAT_EQ(area->DistanceSquaredTo(Vector(130, 25, 500)), 900.0f) << "east, within the span";
	EXPECT_FLOAT_EQ(area->DistanceSquaredTo(Vector(50, -10, 500)), 100.0f) << "north, within the span";
	// The corner is at height 10, the same as the point, which leaves 10 squared twice.
	EXPECT_FLOAT_EQ(area->DistanceSquaredTo(Vector(110, -10, 10)), 200.0f) << "beyond the north-east corner";
	// The surface under the point is at 15, so the 10 units above it give 100.
	EXPECT_FLOAT_EQ(area->DistanceSquaredTo(Vector(50, 25, 25)), 100.0f) << "over the area: height only";
}

TEST_F(NavAreaTest, SideOfAPoint)
{
	CNavArea area(Vector(0, 0, 0), Vector(100, 100, 0));
	struct Case
	{
		Vector point;
		NavDirection side;
	} cases[] = {
		{Vector(50, -5, 0), NORTH}, {Vector(50, 105, 0), SOUTH}, {Vector(-5, 50, 0), WEST},
		{Vector(105, 50, 0), EAST}, {Vector(120, -10, 0), EAST}, {Vector(60, 20, 0), NORTH},
	};
	// The last two cases are off the centre, (50, 50), on both axes, and the larger offset names
	// the side: (120, -10) is 70 east and 60 north, (60, 20) is 10 east and 30 north.
	for (const Case &c : cases)
		EXPECT_EQ(area.SideOf(c.point), c.side) << c.point.x << ", " << c.point.y;
}

TEST_F(NavAreaTest, RoughlySquareBoundsAreInclusive)
{
	// The limit lies between 3.01 and 3.02 to one, and the third check shows that it holds for the
	// depth as well as the width.
	EXPECT_TRUE(CNavArea(Vector(0, 0, 0), Vector(301, 100, 0)).IsRoughlySquare());
	EXPECT_FALSE(CNavArea(Vector(0, 0, 0), Vector(302, 100, 0)).IsRoughlySquare());
	EXPECT_FALSE(CNavArea(Vector(0, 0, 0), Vector(100, 302, 0)).IsRoughlySquare());
	EXPECT_TRUE(CNavArea(Vector(0, 0, 0), Vector(100, 100, 0)).IsRoughlySquare());
}

TEST_F(NavAreaTest, LinksAreOneWayWithoutDuplicatesAndNeverToItself)
{
	CNavArea *a = AddFlatArea(0, 0, 100, 100);
	CNavArea *b = AddFlatArea(100, 0, 200, 100);
	a->ConnectTo(b, EAST);
	// Neither the repeated link nor the link to itself may add an entry, so the count stays at 1.
	a->ConnectTo(b, EAST);
	a->ConnectTo(a, EAST);
	EXPECT_EQ(a->AdjacentCount(EAST), 1);
	EXPECT_TRUE(a->IsConnectedTo(b, EAST));
	// NUM_DIRECTIONS asks about a link in any direction.
	EXPECT_TRUE(a->IsConnectedTo(b, NUM_DIRECTIONS));
	EXPECT_FALSE(b->IsConnectedTo(a, NUM_DIRECTIONS));
	EXPECT_TRUE(b->IsOpenSide(WEST));
	EXPECT_TRUE(a->IsOpenSide(EAST)) << "b does not link back";
	b->ConnectTo(a, WEST);
	// A side stops being open only when the link exists both ways.
	EXPECT_FALSE(a->IsOpenSide(EAST));
}

TEST_F(NavAreaTest, RenumberingGivesIdsOneToNInListOrderAndFindsEveryAreaAgain)
{
	CNavArea *areas[3] = {AddFlatArea(0, 0, 100, 100), AddFlatArea(300, 0, 400, 100), AddFlatArea(600, 0, 700, 100)};
	// Gaps in the identifiers, as deletions leave them.
	delete areas[1];
	g_NavAreaList.FindAndRemove(areas[1]);
	areas[1] = AddFlatArea(300, 0, 400, 100);
	// Identifiers are not reused: the replacement does not get the 2 that the deleted area had.
	EXPECT_NE(areas[1]->m_id, 2u);

	CNavArea::RenumberAll();
	for (unsigned int i = 0; i < 3; ++i)
	{
		// The replacement was appended, so the list order is no longer that of the array: areas[2]
		// becomes 2 and areas[1] becomes 3. The loop therefore reads the list.
		CNavArea *area = g_NavAreaList[static_cast<int>(i)];
		EXPECT_EQ(area->m_id, i + 1);
		EXPECT_EQ(Mesh().GetNavAreaByID(i + 1), area);
	}
	EXPECT_EQ(CNavArea::NextID(), 4u);
	// Lookup by position must still find the same areas after their identifiers changed.
	EXPECT_EQ(Mesh().GetNavArea(Vector(650, 50, 0)), areas[2]);
	EXPECT_EQ(Mesh().GetNavArea(Vector(350, 50, 0)), areas[1]);
}

TEST_F(NavAreaTest, OpenListKeepsCostOrderWithEqualCostsInInsertionOrder)
{
	CNavArea a, b, c, d;
	// The open list is shared by all areas, so each test empties it before inserting.
	CNavArea::ResetSearch();
	a.m_totalCost = 5.0f;
	b.m_totalCost = 1.0f;
	c.m_totalCost = 5.0f;
	d.m_totalCost = 9.0f;
	for (CNavArea *area : {&a, &b, &c, &d})
		area->OpenListInsert();
	// The cost is changed first and the area repositioned afterwards; the list is ordered by the
	// cost it finds at that moment.
	d.m_totalCost = 2.0f;
	d.OpenListReposition();

	std::vector<CNavArea *> order;
	while (!CNavArea::IsOpenListEmpty())
	{
		CNavArea *head = CNavArea::OpenListHead();
		EXPECT_TRUE(head->IsOnOpenList());
		head->OpenListRemove();
		EXPECT_FALSE(head->IsOnOpenList());
		order.push_back(head);
	}
	// The costs are now 1, 2, 5 and 5; a was inserted before c and so comes out first.
	EXPECT_EQ(order, (std::vector<CNavArea *>{&b, &d, &a, &c}));
}

// The open list against a plain sorted list (insert after the areas of equal
// or lower cost; a lowered cost moves the area up past every higher one):
// inserts, lowered and unchanged costs, pops and removals from the middle
// over few distinct costs, so that ties are everywhere.
TEST_F(NavAreaTest, OpenListHandsOutAreasAsASortedListWould)
{
	// The fixed seed makes a failing round repeatable.
	std::mt19937 random(7);
	for (int round = 0; round < 20; ++round)
	{
		std::vector<std::unique_ptr<CNavArea>> areas;
		for (int i = 0; i < 200; ++i)
			areas.push_back(std::make_unique<CNavArea>());
		std::vector<CNavArea *> model;
		const auto modelInsert = [&model](CNavArea *area) {
			auto at = model.begin();
			// Passing over equal costs as well puts a new area behind its ties, which is the
			// insertion order the open list has to keep.
			while (at != model.end() && (*at)->m_totalCost <= area->m_totalCost)
				++at;
			model.insert(at, area);
		};
		CNavArea::ResetSearch();
		std::vector<CNavArea *> got, expected;
		for (int step = 0; step < 600; ++step)
		{
			CNavArea *area = areas[random() % areas.size()].get();
			// Only matters for an area already on the list: 0 lowers its cost, 1 removes it, and 2
			// and 3 take the head instead. An area off the list is always inserted.
			const int what = static_cast<int>(random() % 4);
			if (!area->IsOnOpenList())
			{
				area->m_totalCost = static_cast<float>(random() % 8);
				area->OpenListInsert();
				modelInsert(area);
			}
			else if (what == 0)
			{
				// Lowered (or kept): moves up past every higher cost.
				area->m_totalCost -= static_cast<float>(random() % 3);
				area->OpenListReposition();
				auto at = std::find(model.begin(), model.end(), area);
				// The strict comparison stops the area behind those of equal cost, and a cost
				// lowered by 0 does not move it.
				while (at != model.begin() && (*(at - 1))->m_totalCost > area->m_totalCost)
				{
					std::iter_swap(at, at - 1);
					--at;
				}
			}
			else if (what == 1)
			{
				area->OpenListRemove();
				model.erase(std::find(model.begin(), model.end(), area));
			}
			else
			{
				// The chosen area is itself on the list at this point, so there has to be a head.
				ASSERT_FALSE(CNavArea::IsOpenListEmpty());
				CNavArea *head = CNavArea::OpenListHead();
				head->OpenListRemove();
				got.push_back(head);
				expected.push_back(model.front());
				model.erase(model.begin());
			}
		}
		while (!CNavArea::IsOpenListEmpty())
		{
			CNavArea *head = CNavArea::OpenListHead();
			head->OpenListRemove();
			got.push_back(head);
		}
		// What the model still holds is already in order, so it is appended to match the draining
		// above. The comparison then covers every area handed out in the round.
		expected.insert(expected.end(), model.begin(), model.end());
		ASSERT_EQ(got, expected) << "round " << round;
	}
}

// An area freed while on the list (or after leaving it, its old records
// still waiting in the heap) never comes out, and the others keep their
// order.
TEST_F(NavAreaTest, AFreedAreaLeavesTheOpenList)
{
	std::vector<std::unique_ptr<CNavArea>> areas;
	for (int i = 0; i < 12; ++i)
		areas.push_back(std::make_unique<CNavArea>());
	CNavArea::ResetSearch();
	for (int i = 0; i < 12; ++i)
	{
		// Costs repeat 0, 1, 2, 3, so three areas share each: 0, 4 and 8 cost 0, 1, 5 and 9 cost
		// 1, and so on.
		areas[static_cast<size_t>(i)]->m_totalCost = static_cast<float>(i % 4);
		areas[static_cast<size_t>(i)]->OpenListInsert();
	}
	// Lowered (a second record) and then freed; taken out and then freed.
	areas[7]->m_totalCost = 0.0f;
	areas[7]->OpenListReposition();
	areas[9]->OpenListRemove();
	// The addresses are taken before the areas are freed and serve only for comparison afterwards;
	// they are never followed. Area 2 is the plain case, still on the list with its cost
	// unchanged.
	CNavArea *const gone[] = {areas[7].get(), areas[9].get(), areas[2].get()};
	areas[7].reset();
	areas[9].reset();
	areas[2].reset();

	std::vector<CNavArea *> order;
	// The head is null once nothing is left, which ends the loop.
	while (CNavArea *head = CNavArea::OpenListHead())
	{
		head->OpenListRemove();
		order.push_back(head);
	}
	// By cost the survivors are 0, 4, 8, then 1, 5, then 6, 10, then 3, 11, each group in
	// insertion order.
	const std::vector<CNavArea *> expected = {areas[0].get(), areas[4].get(), areas[8].get(), areas[1].get(),
		areas[5].get(), areas[6].get(), areas[10].get(), areas[3].get(), areas[11].get()};
	EXPECT_EQ(order, expected);
	for (CNavArea *area : gone)
		EXPECT_EQ(std::find(order.begin(), order.end(), area), order.end());
}

TEST_F(NavAreaTest, SearchMarkerSkipsZeroWhenItWraps)
{
	// One more than the largest 32-bit value wraps to 0, which is passed over, so the next marker
	// is 1.
	CNavArea::SetMasterMarker(0xFFFFFFFFu);
	CNavArea::NewSearchMarker();
	EXPECT_EQ(CNavArea::MasterMarker(), 1u);
}

TEST_F(NavAreaTest, DangerFadesByOneHundredTwentiethPerSecond)
{
	CNavArea *area = AddFlatArea(0, 0, 100, 100);
	area->AddDanger(3, 1.0f);
	// At one 120th a second, 60 seconds take 0.5 off the 1.0 that was added.
	m_Engine.Globals().m_flCurTime += 60.0f;
	EXPECT_NEAR(area->DangerFor(1), 0.5f, 1e-4f) << "team 3 counts as team index 1";
	EXPECT_FLOAT_EQ(area->DangerFor(0), 0.0f);
	// Another 600 seconds would take off 5 more, far past what is left, so the result must be held
	// at 0.
	m_Engine.Globals().m_flCurTime += 600.0f;
	EXPECT_FLOAT_EQ(area->DangerFor(1), 0.0f) << "never below 0";
}

TEST_F(NavAreaTest, DestroyingAnAreaTakesItOutOfNeighboursLaddersTheMeshAndPlayers)
{
	CNavArea *keep = AddFlatArea(0, 0, 100, 100);
	CNavArea *dead = AddFlatArea(100, 0, 200, 100);
	// The link is one way, so the destroyed area has no link of its own leading back to this
	// neighbour, yet the neighbour's entry still has to go.
	keep->ConnectTo(dead, EAST);
	keep->m_overlapping.AddToTail(dead);
	CNavLadder *ladder = new CNavLadder;
	ladder->m_bottomArea = dead;
	Mesh().GetLadders().AddToTail(ladder);
	m_Context.ReserveEdict(1);
	CBasePlayer *player = Make<CBasePlayer>("player");
	player->m_lastNavArea = dead;
	// Read now because the area cannot be asked once it is freed.
	const unsigned int id = dead->m_id;

	// The test takes the area off the global list itself; the other references checked below are
	// left for the destruction to clear.
	g_NavAreaList.FindAndRemove(dead);
	delete dead;

	EXPECT_EQ(keep->AdjacentCount(EAST), 0);
	EXPECT_EQ(keep->m_overlapping.Count(), 0);
	// The ladder itself stays and only loses its bottom area.
	EXPECT_EQ(ladder->m_bottomArea, nullptr);
	EXPECT_EQ(Mesh().GetNavAreaByID(id), nullptr);
	EXPECT_EQ(Mesh().GetNavArea(Vector(150, 50, 0)), nullptr);
	EXPECT_EQ(player->m_lastNavArea, nullptr) << "the player forgets an area that is freed";
}

TEST_F(NavAreaTest, ContainsPointIsFalseWhenAnOverlappingFloorLiesBetween)
{
	CNavArea *ground = AddFlatArea(0, 0, 100, 100, 0.0f);
	CNavArea *upper = AddFlatArea(0, 0, 100, 100, 100.0f);
	// Only the ground lists the other area as overlapping, so only its answers depend on the floor
	// above.
	ground->m_overlapping.AddToTail(upper);
	EXPECT_TRUE(ground->ContainsPoint(Vector(50, 50, 50)));
	// At 150 the upper floor, at 100, lies between the point and the ground. At 50 the point is
	// still beneath that floor, so the ground contains it.
	EXPECT_FALSE(ground->ContainsPoint(Vector(50, 50, 150)));
	EXPECT_FALSE(upper->ContainsPoint(Vector(50, 50, 50))) << "below the area's floor";
	EXPECT_FALSE(ground->ContainsPoint(Vector(150, 50, 50)));
}
