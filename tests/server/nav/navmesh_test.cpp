// The navigation mesh's registry and queries: the area under a point, the
// nearest area, the ground under doors and shelves, the transient list, the
// hiding spots' ids and the player's area and place.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "navtest.h"
#include "server/core/level/entitylist.h"
#include "server/player/baseplayer.h"

namespace
{
using NavMeshTest = NavTest;

// A floor at 0 with shelves whose tops lie 30 (over x 100 .. 150) and 40
// (over x 300 .. 350) above it, both beside the probed columns x 90 and 290
// (the shelves overhang them by 5 units, y -25 .. 25).
class NavGroundTest : public NavTest
{
protected:
	const char *Map() const override
	{
		return "box -1024 -1024 -64 1024 1024 0\n"
			   "box 85 -25 26 150 25 30\n"
			   "box 285 -25 36 350 25 40\n";
	}
};

// A floor at 0 with slabs 8 high lying on it (brush models *1 .. *3 over
// x 0 .. 100, 200 .. 300 and 400 .. 500, y 0 .. 100).
class NavSlabTest : public NavTest
{
protected:
	const char *Map() const override
	{
		return "box -1024 -1024 -64 1024 1024 0\n"
			   "model *1\nbox 0 0 0 100 100 8\nworld\n"
			   "model *2\nbox 200 0 0 300 100 8\nworld\n"
			   "model *3\nbox 400 0 0 500 100 8\nworld\n";
	}
};
} // namespace

TEST_F(NavMeshTest, AreaUnderAPointIsFoundFromFourUnitsBelowItsSurfaceButNotSix)
{
	CNavArea *area = AddFlatArea(0, 0, 100, 100, 50.0f);
	EXPECT_EQ(Mesh().GetNavArea(Vector(50, 50, 46)), area);
	EXPECT_EQ(Mesh().GetNavArea(Vector(50, 50, 44)), nullptr);
	EXPECT_EQ(Mesh().GetNavArea(Vector(50, 50, 170)), area) << "120 above";
	EXPECT_EQ(Mesh().GetNavArea(Vector(50, 50, 171)), nullptr) << "beyond the beneath limit";
	EXPECT_EQ(Mesh().GetNavArea(Vector(50, 50, 300), 300.0f), area);
}

TEST_F(NavMeshTest, OfStackedAreasTheHighestNotAboveThePointWins)
{
	CNavArea *low = AddFlatArea(0, 0, 100, 100, 0.0f);
	CNavArea *high = AddFlatArea(0, 0, 100, 100, 80.0f);
	EXPECT_EQ(Mesh().GetNavArea(Vector(50, 50, 100)), high);
	EXPECT_EQ(Mesh().GetNavArea(Vector(50, 50, 60)), low);
}

// One grid cell holding a row of ten areas whose sides touch, and a twin of
// the seventh filed last: a point on a shared side or over the twin goes to
// the area filed first, and areas leaving the cell from its middle leave the
// others findable in their order.
TEST_F(NavMeshTest, AreasOfOneCellAreFoundInFilingOrderAsOthersLeaveIt)
{
	std::vector<CNavArea *> row;
	for (int i = 0; i < 10; ++i)
		row.push_back(AddFlatArea(10.0f * i, 0, 10.0f * i + 10, 10));
	CNavArea *twin = AddFlatArea(60, 0, 70, 10);
	auto at = [this](float x) { return Mesh().GetNavArea(Vector(x, 5, 1)); };
	EXPECT_EQ(at(20), row[1]) << "the shared side of the second and third";
	EXPECT_EQ(at(65), row[6]) << "the twin was filed later";
	EXPECT_EQ(at(100), row[9]) << "the far side";
	EXPECT_EQ(at(100.5f), nullptr);

	for (int gone : {1, 4, 6})
	{
		g_NavAreaList.FindAndRemove(row[gone]);
		delete row[gone];
		row[gone] = nullptr;
	}
	EXPECT_EQ(at(20), row[2]);
	EXPECT_EQ(at(65), twin);
	for (int i : {0, 2, 3, 5, 7, 8, 9})
		EXPECT_EQ(at(10.0f * i + 5), row[i]) << i;
	EXPECT_EQ(at(15), nullptr);
	EXPECT_EQ(at(45), nullptr);
}

TEST_F(NavMeshTest, NearestAreaIsTheAreaUnderThePointElseTheClosestWithinTheDistance)
{
	CNavArea *under = AddFlatArea(0, 0, 100, 100);
	CNavArea *far = AddFlatArea(800, 0, 900, 100);
	EXPECT_EQ(Mesh().GetNearestNavArea(Vector(50, 50, 10), 10000.0f, true), under);
	EXPECT_EQ(Mesh().GetNearestNavArea(Vector(700, 50, 10), 500.0f, false), far);
	EXPECT_EQ(Mesh().GetNearestNavArea(Vector(450, 50, 10), 10000.0f, false), under) << "100 to 350 away";
	EXPECT_EQ(Mesh().GetNearestNavArea(Vector(450, 50, 10), 300.0f, false), nullptr);
}

TEST_F(NavGroundTest, GroundUnderAShelfOf30IsTheShelfAndUnderOneOf40TheFloor)
{
	// Traces stop 1/32 unit in front of what they hit.
	float height = -1.0f;
	Vector normal;
	ASSERT_TRUE(Mesh().GetGroundHeight(Vector(90, 0, 10), &height, &normal));
	EXPECT_NEAR(height, 30.0f, 0.05f);
	EXPECT_FLOAT_EQ(normal.z, 1.0f);
	ASSERT_TRUE(Mesh().GetGroundHeight(Vector(290, 0, 10), &height));
	EXPECT_NEAR(height, 0.0f, 0.05f);
	ASSERT_TRUE(Mesh().GetGroundHeight(Vector(600, 0, 10), &height));
	EXPECT_NEAR(height, 0.0f, 0.05f);
	EXPECT_FALSE(Mesh().GetGroundHeight(Vector(2000, 0, 10), &height)) << "beyond the floor";
}

TEST_F(NavSlabTest, GroundUnderADoorOrBreakableLyingOnTheFloorIsTheFloor)
{
	const char *classes[] = {"prop_door_rotating", "func_breakable", "func_wall"};
	const float expected[] = {0.0f, 0.0f, 8.0f};
	for (int i = 0; i < 3; ++i)
	{
		const float x = 200.0f * static_cast<float>(i);
		MakeBrush(classes[i], i + 1);
		float height = -1.0f;
		ASSERT_TRUE(Mesh().GetGroundHeight(Vector(x + 50, 50, 10), &height)) << classes[i];
		EXPECT_NEAR(height, expected[i], 0.05f) << classes[i];
	}
}

TEST_F(NavMeshTest, TransientAreasAreListedOncePerEntryAndRebuiltWhenOneLeaves)
{
	CNavArea *a = new CNavArea(Vector(0, 0, 0), Vector(100, 100, 0));
	a->m_attributes = NAV_TRANSIENT;
	g_NavAreaList.AddToTail(a);
	Mesh().AllocateGrid(-1024, 1024, -1024, 1024);
	Mesh().AddNavArea(a);
	CNavArea *b = new CNavArea(Vector(200, 0, 0), Vector(300, 100, 0));
	b->m_attributes = NAV_TRANSIENT;
	g_NavAreaList.AddToTail(b);
	Mesh().AddNavArea(b);
	EXPECT_EQ(Mesh().GetTransientAreas().Count(), 2);
	g_NavAreaList.FindAndRemove(a);
	delete a;
	ASSERT_EQ(Mesh().GetTransientAreas().Count(), 1);
	EXPECT_EQ(Mesh().GetTransientAreas()[0], b);
}

// A new grid leaves no area filed: generation files every area again after
// allocating it (the kept ones of an incremental run too), and each must be
// entered once, so that deleting one and renumbering the rest stays sound.
TEST_F(NavMeshTest, FilingEveryAreaAgainInANewGridEntersEachOnce)
{
	CNavArea *areas[3];
	Mesh().AllocateGrid(-1024, 1024, -1024, 1024);
	for (int i = 0; i < 3; ++i)
	{
		areas[i] = new CNavArea(Vector(200.0f * i, 0, 0), Vector(200.0f * i + 100, 100, 0));
		areas[i]->m_attributes = i == 0 ? NAV_TRANSIENT : 0;
		g_NavAreaList.AddToTail(areas[i]);
		Mesh().AddNavArea(areas[i]);
	}
	Mesh().AllocateGrid(-2048, 2048, -2048, 2048);
	for (CNavArea *area : g_NavAreaList)
		Mesh().AddNavArea(area);
	EXPECT_EQ(Mesh().GetNavAreaCount(), 3);
	EXPECT_EQ(Mesh().GetTransientAreas().Count(), 1);

	g_NavAreaList.FindAndRemove(areas[1]);
	delete areas[1];
	CNavArea::RenumberAll();
	EXPECT_EQ(Mesh().GetNavAreaCount(), 2);
	EXPECT_EQ(Mesh().GetNavAreaByID(1), areas[0]);
	EXPECT_EQ(Mesh().GetNavAreaByID(2), areas[2]);
	EXPECT_EQ(Mesh().GetNavAreaByID(3), nullptr);
}

TEST_F(NavMeshTest, AfterDestroyingTheHidingSpotsTheNextSpotHasIdZero)
{
	HidingSpot *first = Mesh().CreateHidingSpot();
	HidingSpot *second = Mesh().CreateHidingSpot();
	EXPECT_EQ(second->m_id, first->m_id + 1);
	Mesh().DestroyHidingSpots();
	EXPECT_EQ(g_HidingSpotList.Count(), 0);
	HidingSpot *spot = Mesh().CreateHidingSpot();
	EXPECT_EQ(spot->m_id, 0u);
	EXPECT_EQ(GetHidingSpotByID(0), spot) << "id 0 is looked up like any other";
}

TEST_F(NavMeshTest, PlayersCountIntoTheirAreaAndTakeItsPlaceName)
{
	CNavArea *bridge = AddFlatArea(0, 0, 100, 100);
	bridge->m_place = Mesh().NameToPlace("Bridge");
	CNavArea *unnamed = AddFlatArea(100, 0, 200, 100);
	m_Context.ReserveEdict(1);
	CBasePlayer *player = Make<CBasePlayer>("player");
	player->StoreTeamNumber(3);

	player->SetAbsoluteOrigin(Vector(50, 50, 0));
	player->UpdateNavigationPlace();
	EXPECT_EQ(player->m_lastNavArea, bridge);
	EXPECT_EQ(bridge->PlayerCount(1), 1);
	EXPECT_STREQ(player->m_szLastPlaceName, "Bridge");

	player->SetAbsoluteOrigin(Vector(150, 50, 0));
	player->UpdateNavigationPlace();
	EXPECT_EQ(bridge->PlayerCount(1), 0);
	EXPECT_EQ(unnamed->PlayerCount(1), 1);
	EXPECT_STREQ(player->m_szLastPlaceName, "Bridge") << "an area without a place keeps the last name";

	Mesh().ClearPlayerCounts();
	EXPECT_EQ(unnamed->PlayerCount(1), 0);
}

TEST_F(NavMeshTest, DangerNearbyGrowsWithDistanceFromThePosition)
{
	CNavArea *start = AddFlatArea(0, 0, 100, 100);
	CNavArea *next = AddFlatArea(100, 0, 200, 100);
	CNavArea *beyond = AddFlatArea(200, 0, 300, 100);
	start->ConnectTo(next, EAST);
	next->ConnectTo(beyond, EAST);
	Mesh().IncreaseDangerNearby(0, 1.0f, start, Vector(50, 50, 0), 150.0f);
	EXPECT_FLOAT_EQ(start->DangerFor(0), 1.0f);
	EXPECT_NEAR(next->DangerFor(0), 100.0f / 150.0f, 1e-5f);
	EXPECT_FLOAT_EQ(beyond->DangerFor(0), 0.0f) << "200 units away, beyond the radius";
}
