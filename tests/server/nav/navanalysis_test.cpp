// Area analysis: blocked areas and missing floors, the walkable entities,
// hiding spots and their cover, sniper ratings and encounter paths.
#include <gtest/gtest.h>

#include "navtest.h"
#include "server/nav/navanalysis.h"
#include "server/player/baseplayer.h"

namespace
{
// A floor with a player clip over x 300 .. 400 and a hole 80 deep over
// x 600 .. 700 (y 0 .. 100 for both); brush models for the entities: *1 a
// door and *2 a wall across y 0 .. 100, *3 a post, *4 a roof, *5 a wall.
class NavAnalysisTest : public NavTest
{
protected:
	const char *Map() const override
	{
		return "box -1024 -1024 -128 600 1024 0\n"
			   "box 700 -1024 -128 1024 1024 0\n"
			   "box 600 -1024 -128 700 0 0\n"
			   "box 600 100 -128 700 1024 0\n"
			   "box 600 0 -128 700 100 -80\n"
			   "box 300 0 0 400 100 128 contents playerclip\n"
			   "model *1\nbox 48 0 0 52 100 96\nworld\n"
			   "model *2\nbox -252 0 0 -248 100 96\nworld\n"
			   "model *3\nbox 58 45 36 62 55 50\nworld\n"
			   "model *4\nbox -100 300 50 0 400 60\nworld\n"
			   "model *5\nbox -260 -330 0 -160 -320 100\nworld\n";
	}
};
} // namespace

TEST_F(NavAnalysisTest, ADoorDoesNotBlockAnAreaAPlayerClipDoes)
{
	CNavArea *doorway = AddFlatArea(0, 0, 100, 100);
	CNavArea *clipped = AddFlatArea(300, 0, 400, 100);
	CNavArea *wall = AddFlatArea(-300, 0, -200, 100);
	MakeBrush("func_door", 1);
	MakeBrush("func_wall", 2);
	for (CNavArea *area : {doorway, clipped, wall})
		area->UpdateBlocked();
	EXPECT_FALSE(doorway->m_blocked);
	EXPECT_TRUE(clipped->m_blocked);
	EXPECT_TRUE(wall->m_blocked);
}

TEST_F(NavAnalysisTest, BlockedTestHalfSizesAreClampedToOneAndSixteen)
{
	// A post 4 units thick 10 units from the centre: inside the box of a wide
	// area (half size 16), outside that of a narrow one (half size 1).
	MakeBrush("func_wall", 3);
	CNavArea *wide = AddFlatArea(0, 0, 100, 100);
	wide->UpdateBlocked();
	EXPECT_TRUE(wide->m_blocked);
	CNavArea *narrow = AddFlatArea(45, 0, 55, 100);
	narrow->UpdateBlocked();
	EXPECT_FALSE(narrow->m_blocked);
}

TEST_F(NavAnalysisTest, CheckFloorBlocksOverAHoleUntilTheBlockedUpdate)
{
	CNavArea *overHole = AddFlatArea(600, 0, 700, 100);
	CNavArea *onFloor = AddFlatArea(0, 0, 100, 100);
	const std::string printed = Nav({"nav_check_floor"});
	EXPECT_TRUE(overHole->m_blocked);
	EXPECT_FALSE(onFloor->m_blocked);
	EXPECT_NE(printed.find("nav_check_floor took "), std::string::npos);
	EXPECT_NE(printed.find("Area #" + std::to_string(overHole->m_id) + " (650.000000, 50.000000, 36.000000) is blocked\n"),
		std::string::npos);

	Nav({"nav_check_floor"});
	EXPECT_TRUE(overHole->m_blocked) << "the floor check never unblocks";
	Nav({"nav_update_blocked"});
	EXPECT_FALSE(overHole->m_blocked);
}

TEST_F(NavAnalysisTest, BlockedCommandsDoNothingForAClientOtherThanTheHost)
{
	CNavArea *clipped = AddFlatArea(300, 0, 400, 100);
	EXPECT_EQ(Nav({"nav_update_blocked"}, 2), "");
	EXPECT_FALSE(clipped->m_blocked);
}

TEST_F(NavAnalysisTest, WalkableEntitiesDependOnTheFlags)
{
	struct Case
	{
		const char *classname;
		int health;
		int takedamage;
		unsigned int flags;
		bool walkable;
	} cases[] = {
		{"worldspawn", 0, 0, WALKABLE_ALL, false},
		{"func_door_rotating", 0, 0, WALKABLE_DOORS, true},
		{"prop_door_rotating", 0, 0, WALKABLE_BREAKABLES, false},
		{"func_breakable", 10, 2, WALKABLE_BREAKABLES, true},
		{"func_breakable", 0, 2, WALKABLE_BREAKABLES, false},
		{"func_breakable", 10, 0, WALKABLE_ALL, false},
		{"func_breakable_surf", 0, 2, WALKABLE_BREAKABLES, true},
		{"func_wall", 10, 2, WALKABLE_ALL, false},
	};
	for (const Case &c : cases)
	{
		CBaseEntity *entity = Make(c.classname);
		entity->m_iHealth = c.health;
		entity->m_takedamage = static_cast<uint8>(c.takedamage);
		EXPECT_EQ(IsWalkableEntity(entity, c.flags), c.walkable) << c.classname << " " << c.health;
	}
	EXPECT_FALSE(IsWalkableEntity(nullptr, WALKABLE_ALL));
}

TEST_F(NavAnalysisTest, AnIsolatedAreaOf100GetsFourSpotsAndOneOf40OnlyTheNorthWestOne)
{
	CNavArea *big = AddFlatArea(-800, -800, -700, -700);
	CNavArea *small = AddFlatArea(-600, -800, -560, -760);
	CNavArea *thin = AddFlatArea(-400, -800, -390, -750);
	Mesh().DestroyHidingSpots();
	for (CNavArea *area : {big, small, thin})
		area->FindHidingSpots();

	ASSERT_EQ(big->m_hidingSpots.Count(), 4);
	const Vector expected[4] = {Vector(-787.5f, -787.5f, 0), Vector(-712.5f, -787.5f, 0), Vector(-712.5f, -712.5f, 0),
		Vector(-787.5f, -712.5f, 0)};
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_EQ(big->m_hidingSpots[i]->m_pos, expected[i]) << i;
		EXPECT_EQ(big->m_hidingSpots[i]->m_flags, HIDING_EXPOSED) << "nothing stands around it";
	}
	ASSERT_EQ(small->m_hidingSpots.Count(), 1);
	EXPECT_EQ(small->m_hidingSpots[0]->m_pos, Vector(-587.5f, -787.5f, 0));
	ASSERT_GE(thin->m_hidingSpots.Count(), 1);
	EXPECT_EQ(thin->m_hidingSpots[0]->m_pos, Vector(-395.0f, -787.5f, 0)) << "5 in from the west, 12.5 from the north";
	EXPECT_EQ(big->m_hidingSpots[0]->m_id, 0u) << "the first spot after the spots were destroyed";
}

TEST_F(NavAnalysisTest, LinkedSidesAndJumpAreasDecideTheCorners)
{
	CNavArea *area = AddFlatArea(0, -600, 100, -500);
	CNavArea *east = AddFlatArea(100, -600, 200, -500);
	area->ConnectTo(east, EAST);
	east->ConnectTo(area, WEST);
	Mesh().DestroyHidingSpots();
	area->FindHidingSpots();
	// The east side is covered whole: only the two western corners count twice.
	ASSERT_EQ(area->m_hidingSpots.Count(), 2);
	EXPECT_FLOAT_EQ(area->m_hidingSpots[0]->m_pos.x, 12.5f);
	EXPECT_FLOAT_EQ(area->m_hidingSpots[1]->m_pos.x, 12.5f);

	area->m_attributes = NAV_DONT_HIDE;
	area->FindHidingSpots();
	EXPECT_EQ(area->m_hidingSpots.Count(), 0);
	EXPECT_EQ(g_HidingSpotList.Count(), 0) << "spots freed here leave the mesh's list too";
}

TEST_F(NavAnalysisTest, ASpotUnderARoofOrAmongWallsIsInCover)
{
	MakeBrush("func_wall", 4);
	EXPECT_TRUE(IsSpotInCover(Vector(-50, 350, 0)));
	EXPECT_FALSE(IsSpotInCover(Vector(-500, 350, 0)));
}

TEST_F(NavAnalysisTest, EncountersListTheCoveredSpotsSeenAcrossThePath)
{
	// Walking through the middle area between its west and east neighbours; a
	// spot in cover lies north of the path, behind a wall that hides it from
	// the path's west end (seen there, it would be marked but never listed).
	CNavArea *west = AddFlatArea(-300, -300, -200, -200);
	CNavArea *middle = AddFlatArea(-200, -300, -100, -200);
	CNavArea *east = AddFlatArea(-100, -300, 0, -200);
	middle->ConnectTo(west, WEST);
	middle->ConnectTo(east, EAST);
	MakeBrush("func_wall", 5);
	Mesh().DestroyHidingSpots();
	HidingSpot *spot = Mesh().CreateHidingSpot();
	spot->m_pos = Vector(-150, -400, 0);
	spot->m_flags = HIDING_IN_COVER;
	HidingSpot *exposed = Mesh().CreateHidingSpot();
	exposed->m_pos = Vector(-140, -400, 0);
	exposed->m_flags = HIDING_EXPOSED;

	middle->BuildEncounters();
	ASSERT_EQ(middle->m_encounters.Count(), 2) << "east to west, west to east";
	const EncounterRecord *fromEast = middle->m_encounters[0];
	const EncounterRecord *fromWest = middle->m_encounters[1];
	ASSERT_EQ(fromWest->from, west);
	EXPECT_EQ(fromWest->to, east);
	EXPECT_EQ(fromWest->pathStart, Vector(-200, -250, 36));
	EXPECT_EQ(fromWest->pathEnd, Vector(-100, -250, 36));
	ASSERT_EQ(fromWest->spots.Count(), 1);
	EXPECT_EQ(fromWest->spots[0].spot, spot);
	EXPECT_FLOAT_EQ(fromWest->spots[0].fraction, 0.5f) << "hidden at 0 and 25 units along, first seen at 50";
	EXPECT_EQ(fromEast->spots.Count(), 0) << "seen from the path's start";

	ScopedNavVar quick(nav_quicksave, "1");
	middle->BuildEncounters();
	EXPECT_EQ(middle->m_encounters.Count(), 0);
}

namespace
{
// A floor at z 0 with a pool of water 40 deep over x -350 .. -250 (y 100 ..
// 200), a slab 10 above the water's surface over part of it, water far below
// the floor over x 200 .. 300 and a water brush entity (*1) over x 300 ..
// 400, y -100 .. 0, 30 deep.
class NavWaterTest : public NavTest
{
protected:
	const char *Map() const override
	{
		return "box -1024 -1024 -64 1024 1024 0\n"
			   "box -350 100 0 -250 200 40 contents water\n"
			   "box -340 110 50 -320 130 60\n"
			   "box 200 100 -4000 300 200 -3000 contents water\n"
			   "model *1\nbox 300 -100 0 400 0 30 contents water\nworld\n";
	}
};
} // namespace

// Whether an area is under water is whether the point one unit above the
// ground under its centre is in water, wherever the centre lies: on the
// water's edges, inside it, above the slab, over the deep water, over the
// entity's water and far from any of them.
TEST_F(NavWaterTest, AnAreaIsUnderwaterWhenTheGroundUnderItsCentreIs)
{
	MakeBrush("func_brush", 1);
	const float xs[] = {-400.0f, -351.0f, -350.5f, -350.0f, -349.0f, -330.0f, -300.0f, -251.0f, -250.0f, -249.5f,
		-100.0f, 250.0f, 299.0f, 300.0f, 300.5f, 350.0f, 400.0f, 401.0f};
	const float ys[] = {-150.0f, -100.0f, -50.0f, 0.0f, 0.5f, 99.0f, 100.0f, 120.0f, 150.0f, 200.0f, 201.0f};
	const float zs[] = {0.0f, 45.0f, 60.0f};
	int underwater = 0, dry = 0;
	for (float x : xs)
	{
		for (float y : ys)
		{
			for (float z : zs)
			{
				CNavArea area(Vector(x - 1.0f, y - 1.0f, z), Vector(x + 1.0f, y + 1.0f, z));
				area.UpdateUnderwater();
				float ground = 0.0f;
				bool expected = false;
				if (Mesh().GetGroundHeight(area.m_center, &ground))
					expected = (enginetrace->GetPointContents(Vector(x, y, ground + 1.0f)) & NAV_CONTENTS_WATER) != 0;
				EXPECT_EQ(area.m_underwater, expected) << x << " " << y << " " << z;
				(expected ? underwater : dry) += 1;
			}
		}
	}
	EXPECT_GT(underwater, 20);
	EXPECT_GT(dry, 100);
}
