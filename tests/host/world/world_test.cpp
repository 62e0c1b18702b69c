// The world in the host: brush bevels, model records through the model
// table, cells, areas and visibility through the engine server, and maps
// loaded by name (in process, and through zyrhost's "+map").
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/contents.h"
#include "host/core/enginehost.h"
#include "hosttest.h"
#include "spewcapture.h"
#include "testpaths.h"
#include "worldtest.h"

TEST(World, BrushEdgesGetBevelsForBoxes)
{
	// The corner x, y, z >= 0, x + y + z <= 30. A 4-unit box moving
	// diagonally at height 1 meets its bottom slanted edge with its own
	// vertical edge at x + y = 34; only the edge bevel (1, 1, 0) knows that
	// (the slanted face alone would stop it at x + y = 35).
	CHostWorld world;
	ASSERT_EQ(LoadMapText(world, "brush\n plane -1 0 0 0\n plane 0 -1 0 0\n plane 0 0 -1 0\n plane 1 1 1 30\nend\n"), 0);
	WorldClipRay ray;
	ray.m_vecStart.Init(30, 30, 1);
	ray.m_vecDelta.Init(-30, -30, 0);
	ray.m_vecExtents.Init(2, 2, 2);
	ray.m_bIsRay = false;
	WorldClipState state;
	world.ClipRay(0, ray, MASK_ALL, nullptr, state);
	ASSERT_TRUE(state.m_bHit);
	EXPECT_NEAR(30 - 30 * state.m_flFraction, 17 + CHostWorld::DIST_EPSILON / 1.41421356f, 1e-3f);
	EXPECT_NEAR(state.m_vecHitNormal.x, 0.70710678f, 1e-5f);
	EXPECT_NEAR(state.m_vecHitNormal.z, 0.0f, 1e-6f);

	// A line along the same path passes the bevel and meets the face itself.
	ray.m_vecExtents.Init();
	ray.m_bIsRay = true;
	WorldClipState line;
	world.ClipRay(0, ray, MASK_ALL, nullptr, line);
	ASSERT_TRUE(line.m_bHit);
	EXPECT_NEAR(line.m_vecHitNormal.z, 0.57735f, 1e-5f);
}

TEST(World, CellsAreasAndVisibility)
{
	CHostWorld world;
	ASSERT_EQ(LoadMapText(world, "cell 0 0 0 0 10 10 10 area 1\n"
								 "cell 1 10 0 0 20 10 10 area 2\n"
								 "cell 2 20 0 0 30 10 10 area 3\n"
								 "cell 3 100 0 0 110 10 10 area 4\n"
								 "visible 0 1\nvisible 2 0\n"
								 "portal 1 2\nportal 3 2\n"),
		0);
	EXPECT_EQ(world.GetCellCount(), 4);
	EXPECT_EQ(world.CellAtPoint(Vector(15, 5, 5)), 1);
	EXPECT_EQ(world.CellAtPoint(Vector(50, 5, 5)), -1);
	EXPECT_EQ(world.GetCellArea(2), 3);
	EXPECT_TRUE(world.CellSeesCell(1, 0));  // pairs work both ways
	EXPECT_TRUE(world.CellSeesCell(0, 2));
	EXPECT_TRUE(world.CellSeesCell(3, 3));
	EXPECT_FALSE(world.CellSeesCell(1, 2));
	EXPECT_FALSE(world.CellSeesCell(0, 3));
	EXPECT_TRUE(world.AreasConnected(1, 3));  // through 2
	EXPECT_FALSE(world.AreasConnected(1, 4));
	EXPECT_TRUE(world.AreasConnected(4, 4));
	int cells[2];
	EXPECT_EQ(world.CellsInBox(Vector(5, 5, 5), Vector(25, 6, 6), cells, 2), 3);
	EXPECT_EQ(cells[0], 0);
	EXPECT_EQ(cells[1], 1);

	// Without cells: one cell in area 1 that sees everything.
	CHostWorld open;
	ASSERT_EQ(LoadMapText(open, "box 0 0 0 1 1 1\n"), 0);
	EXPECT_EQ(open.CellAtPoint(Vector(1000, 0, 0)), 0);
	EXPECT_EQ(open.GetCellArea(0), 1);
	EXPECT_TRUE(open.CellSeesCell(0, 0));
	EXPECT_EQ(open.CellsInBox(Vector(-1e4f, 0, 0), Vector(1e4f, 1, 1), cells, 2), 1);
}

TEST(World, FindEntityOriginReadsTheEntityText)
{
	CHostWorld world;
	world.SetEntityText("{ \"classname\" \"worldspawn\" }\n"
						"// { \"classname\" \"info_landmark\" \"targetname\" \"mark\" \"origin\" \"9 9 9\" }\n"
						"{ \"classname\" \"info_landmark\" \"targetname\" \"other\" \"origin\" \"1 2 3\" }\n"
						"{ \"origin\" \"-5 6.5 7\" \"TargetName\" \"MARK\" \"ClassName\" \"Info_Landmark\" }\n"
						"{ \"classname\" \"info_player_start\" \"origin\" \"4 5\" }\n"
						"{ \"classname\" \"info_target\" }\n");
	struct Case
	{
		const char *classname;
		const char *targetname;
		bool found;
		Vector origin;
	};
	const Case cases[] = {
		{"info_landmark", "mark", true, Vector(-5, 6.5f, 7)},   // keys in any order and case; comments skipped
		{"info_landmark", nullptr, true, Vector(1, 2, 3)},      // no name: the first of the class
		{"info_player_start", nullptr, true, Vector(4, 5, 0)},  // missing numbers are 0
		{"info_target", nullptr, true, Vector(0, 0, 0)},        // no origin key
		{"info_landmark", "none", false, Vector(8, 8, 8)},      // the origin is left alone
		{"light", nullptr, false, Vector(8, 8, 8)},
	};
	for (const Case &test : cases)
	{
		Vector origin(8, 8, 8);
		EXPECT_EQ(world.FindEntityOrigin(test.classname, test.targetname, origin), test.found) << test.classname;
		EXPECT_EQ(origin, test.origin) << test.classname << " " << (test.targetname ? test.targetname : "-");
	}
}

class WorldHostTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		WriteTextFile(m_Dir / "maps/cells.tmap",
			"tmap 1\n"
			"entities\n{ \"classname\" \"worldspawn\" }\n{ \"classname\" \"func_door\" \"model\" \"*1\" }\nend_entities\n"
			"box -100 -100 -10 100 100 0\n"
			"model *1\nbox -4 -32 0 4 32 96\n"
			"world\n"
			"cell 0 -100 -100 0 0 100 100 area 1\n"
			"cell 1 0 -100 0 100 100 100 area 2\n"
			"cell 2 200 200 0 300 300 100 area 3\n"
			"portal 1 2\n");
	}

	CTempDir m_Dir;
};

TEST_F(WorldHostTest, LoadMapFeedsTheModelTableAndTheTracer)
{
	CEngineHost host(m_Dir.Path().c_str());
	CHostModelInfo &models = host.GetModelInfo();
	EXPECT_EQ(models.GetModelIndex("*1"), -1);  // no map yet
	CTraceResult trace;
	host.GetEngineTrace().TraceRay(LineRay(Vector(0, 0, 50), Vector(0, 0, -50)), MASK_ALL, nullptr, &trace);
	EXPECT_EQ(trace.m_flFraction, 1.0f);

	ASSERT_TRUE(host.LoadMap("cells"));
	EXPECT_EQ(models.GetModelIndex("maps/cells.tmap"), 1);
	EXPECT_EQ(models.GetModelIndex("*1"), 2);
	EXPECT_EQ(models.GetModelIndex("*2"), -1);
	EXPECT_EQ(models.GetModelIndex("*"), -1);
	const EngineModel *door = models.GetModel(2);
	ASSERT_NE(door, nullptr);
	EXPECT_EQ(models.GetModelType(door), MODEL_TYPE_BRUSH);
	EXPECT_STREQ(models.GetModelName(door), "*1");
	float mins[3], maxs[3];
	models.GetModelRenderBounds(door, mins, maxs);
	EXPECT_EQ(Vector(mins[0], mins[1], mins[2]), Vector(-4, -32, 0));
	EXPECT_EQ(Vector(maxs[0], maxs[1], maxs[2]), Vector(4, 32, 96));
	// Indices from the network find nothing out of range, the smallest
	// int included.
	for (int index : {0, 3, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
		EXPECT_EQ(models.GetModel(index), nullptr) << index;
	EXPECT_STREQ(host.GetMapEntityText(), "{ \"classname\" \"worldspawn\" }\n{ \"classname\" \"func_door\" \"model\" \"*1\" }\n");

	host.GetEngineTrace().TraceRay(LineRay(Vector(0, 0, 50), Vector(0, 0, -50)), MASK_ALL, nullptr, &trace);
	EXPECT_NEAR(trace.m_vecEnd.z, CHostWorld::DIST_EPSILON, 1e-4f);
	EXPECT_EQ(host.GetEngineTrace().GetPointContents(Vector(0, 0, -5)), CONTENTS_SOLID);
}

TEST_F(WorldHostTest, EntitiesGetTheirClustersAndAreas)
{
	CEngineHost host(m_Dir.Path().c_str());
	CEngineServer &server = host.GetEngineServer();
	ServerEdict *edict = server.CreateEdict(-1);
	ASSERT_NE(edict, nullptr);
	CFakeEntity entity(SOLID_BBOX, Vector(-16, -16, 0), Vector(16, 16, 72));
	edict->m_pUnk = &entity;
	EntityVisibilityInfo info;

	// No world: no cluster.
	server.BuildEntityClusterList(edict, &info);
	EXPECT_EQ(info.m_nClusterCount, 0);
	EXPECT_EQ(info.m_nHeadNode, -1);
	EXPECT_FALSE(server.CheckAreasConnected(1, 2));

	ASSERT_TRUE(host.LoadMap("cells"));
	entity.Place(Vector(-50, 0, 0), QAngle(0, 0, 0));
	server.BuildEntityClusterList(edict, &info);
	EXPECT_EQ(info.m_nClusterCount, 1);
	EXPECT_EQ(info.m_Clusters[0], 0);
	EXPECT_EQ(info.m_nAreaNum, 1);
	EXPECT_EQ(info.m_nAreaNum2, 0);

	entity.Place(Vector(0, 0, 0), QAngle(0, 0, 0));  // across both cells
	server.BuildEntityClusterList(edict, &info);
	EXPECT_EQ(info.m_nClusterCount, 2);
	EXPECT_EQ(info.m_nAreaNum, 1);
	EXPECT_EQ(info.m_nAreaNum2, 2);

	entity.Place(Vector(500, 500, 0), QAngle(0, 0, 0));  // in no cell
	server.BuildEntityClusterList(edict, &info);
	EXPECT_EQ(info.m_nClusterCount, 0);
	EXPECT_EQ(info.m_nAreaNum, 0);

	EXPECT_TRUE(server.CheckAreasConnected(1, 2));
	EXPECT_FALSE(server.CheckAreasConnected(1, 3));
	const uint8 seesCell2[] = {0x04};
	const uint8 seesNothing[] = {0x00};
	EXPECT_TRUE(server.CheckHeadnodeVisible(0, seesCell2, 1));
	EXPECT_FALSE(server.CheckHeadnodeVisible(0, seesNothing, 1));
	EXPECT_FALSE(server.CheckHeadnodeVisible(5, seesCell2, 1));
	edict->m_pUnk = nullptr;
}

TEST_F(WorldHostTest, BadMapNamesAndMissingFilesAreRefused)
{
	CEngineHost host(m_Dir.Path().c_str());
	WriteTextFile(m_Dir / "secret.tmap", "tmap 1\n");
	for (const char *name : {"../secret", "maps/cells", "", "a b", "..", "c:cells"})
	{
		CSpewCapture spew;
		EXPECT_FALSE(host.LoadMap(name)) << name;
		EXPECT_NE(spew.Text().find(std::string("map: \"") + name + "\" is not a map name"), std::string::npos)
			<< spew.Text();
	}
	CSpewCapture spew;
	EXPECT_FALSE(host.LoadMap("nosuch"));
	EXPECT_NE(spew.Text().find("map: cannot read maps/nosuch.tmap"), std::string::npos) << spew.Text();

	// The console command needs a running game.
	host.GetConsole().ExecuteText("map cells");
	EXPECT_NE(spew.Text().find("map: no game is running"), std::string::npos) << spew.Text();
	host.GetConsole().ExecuteText("map");
	EXPECT_NE(spew.Text().find("Usage: map <name>"), std::string::npos) << spew.Text();
}

TEST(WorldZyrhost, MapCommandLoadsTheMapAndAsksTheServerForTheLevel)
{
	std::string output;
	EXPECT_EQ(RunProgram({ZYR_ZYRHOST, "-serverlib", ZYR_FAKE_SERVER_LIBRARY, "+map", "test_room"},
				  output),
		0)
		<< output;
	// The map loads from game/maps and its entity text goes to the server.
	EXPECT_NE(output.find("Loaded maps/test_room.tmap: 10 brushes, 0 problems"), std::string::npos) << output;
	EXPECT_NE(output.find("fakeserver: LoadLevel test_room old=[] landmark=[] loadGame=0"), std::string::npos) << output;
	EXPECT_NE(output.find("Level test_room started"), std::string::npos) << output;

	EXPECT_EQ(RunProgram({ZYR_ZYRHOST, "-serverlib", ZYR_FAKE_SERVER_LIBRARY, "+map", "nosuch"}, output), 0) << output;
	EXPECT_NE(output.find("map: there is no map \"nosuch\""), std::string::npos) << output;
}
