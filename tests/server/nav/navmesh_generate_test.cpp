// Generation and analysis: starting without seeds, the machine's states and
// messages, the end with and without saving, and approach areas.
#include <gtest/gtest.h>

#include <string>

#include "navtest.h"
#include "tier0/platform.h"

namespace
{
// A floor 500 units square (x and y -250 .. 250) with a player start in its
// middle.
class NavGenerateTest : public NavTest
{
protected:
	const char *Map() const override { return "box -262.5 -262.5 -64 262.5 262.5 0\n"; }

	void SetUp() override
	{
		NavTest::SetUp();
		// The platform clock stands still: each slice has all the time.
		Plat_SetFixedTime(100.0);
	}
	void TearDown() override
	{
		Plat_SetClock(nullptr);
		NavTest::TearDown();
	}

	CBaseEntity *PlayerStart()
	{
		CBaseEntity *start = Make("info_player_start");
		start->SetAbsoluteOrigin(Vector(10, -10, 1));
		return start;
	}
	// Runs the machine to its end; what it printed.
	std::string RunGeneration(int limit = 1000)
	{
		CSpewCapture spew;
		for (int i = 0; i < limit && Mesh().IsGenerating(); ++i)
			Mesh().Update();
		EXPECT_FALSE(Mesh().IsGenerating());
		return spew.Text();
	}
};

// A floor with a wall along x 145 .. 155 (y -500 .. 500) broken by a doorway
// over y 25 .. 75.
class NavApproachTest : public NavTest
{
protected:
	const char *Map() const override
	{
		return "box -1024 -1024 -64 1024 1024 0\n"
			   "box 145 -500 0 155 25 200\n"
			   "box 145 75 0 155 500 200\n";
	}
};
} // namespace

TEST_F(NavGenerateTest, WithoutSeedsGenerationDoesNotStart)
{
	const std::string text = Nav({"nav_generate"});
	EXPECT_NE(text.find("No valid walkable seed positions.  Cannot generate Navigation Mesh.\n"), std::string::npos);
	EXPECT_FALSE(Mesh().IsGenerating());
	PlayerStart();
	EXPECT_NE(Nav({"nav_generate_incremental"}).find("No valid walkable seed positions."), std::string::npos)
		<< "incremental generation starts from the seeds only";
	EXPECT_EQ(nav_quicksave.GetInt(), 1) << "incremental generation sets quick saving";
	nav_quicksave.SetIntValue(0);
	EXPECT_EQ(m_Engine.ServerCommands(), (std::vector<std::string>{"bot_kick\n", "bot_kick\n"}));
}

TEST_F(NavGenerateTest, AreasKeptByAnIncrementalStartStayFindableById)
{
	CNavArea *a = AddFlatArea(0, 0, 100, 100);
	CNavArea *b = AddFlatArea(100, 0, 200, 100);
	const unsigned int bId = b->m_id;
	Nav({"nav_generate_incremental"});
	nav_quicksave.SetIntValue(0);
	EXPECT_EQ(Mesh().GetNavAreaByID(a->m_id), a);
	EXPECT_EQ(Mesh().GetNavAreaByID(bId), b);
	g_NavAreaList.FindAndRemove(a);
	delete a;
	EXPECT_EQ(Mesh().GetNavAreaByID(bId), b);
}

TEST_F(NavGenerateTest, AFullGenerationRunsEveryStateAndSavesWhenAsked)
{
	PlayerStart();
	ScopedNavVar restart(nav_restart_after_analysis, "0");
	EXPECT_EQ(Nav({"nav_generate"}), "Generating Navigation Mesh...\n");
	const std::string text = RunGeneration();
	const char *const lines[] = {"Creating navigation areas from sampled data...\n", "Connecting navigation areas...\n",
		"Merging navigation areas...\n", "Finding hiding spots...DONE\n", "Finding approach areas...DONE\n",
		"Finding encounter spots...DONE\n", "Finding sniper spots...DONE\n", "Finding earliest occupy times...DONE\n",
		"Generation complete!\n"};
	size_t at = 0;
	for (const char *line : lines)
	{
		const size_t found = text.find(line, at);
		ASSERT_NE(found, std::string::npos) << line << text;
		at = found;
	}
	EXPECT_GT(g_NavAreaList.Count(), 0);
	EXPECT_TRUE(Mesh().IsLoaded());
	EXPECT_FALSE(m_Files.HasFile("maps/nav_fixture.nav")) << "nothing is saved without the restart";
	EXPECT_TRUE(m_Engine.LevelChanges().empty());
	// The whole floor is covered.
	float covered = 0.0f;
	for (const CNavArea *area : g_NavAreaList)
		covered += area->SizeX() * area->SizeY();
	EXPECT_FLOAT_EQ(covered, 500.0f * 500.0f);
}

TEST_F(NavGenerateTest, TheEndSavesAndRestartsTheLevelButNotAfterAFailedSave)
{
	PlayerStart();
	Nav({"nav_generate"});
	std::string text = RunGeneration();
	EXPECT_NE(text.find("Navigation map '.\\maps\\nav_fixture.nav' saved.\n"), std::string::npos);
	EXPECT_TRUE(m_Files.HasFile("maps/nav_fixture.nav"));
	EXPECT_EQ(m_Engine.LevelChanges(), std::vector<std::string>{"nav_fixture"});

	m_Files.SetReadOnly(true);
	Nav({"nav_generate"});
	text = RunGeneration();
	EXPECT_NE(text.find("ERROR: Cannot save navigation map '.\\maps\\nav_fixture.nav'.\n"), std::string::npos);
	EXPECT_EQ(m_Engine.LevelChanges().size(), 1u) << "without a file a restart would lose the mesh";
	EXPECT_GT(g_NavAreaList.Count(), 0);
}

TEST_F(NavGenerateTest, AnalysisKeepsTheAreasAndRebuildsTheirData)
{
	PlayerStart();
	ScopedNavVar restart(nav_restart_after_analysis, "0");
	Nav({"nav_generate"});
	RunGeneration();
	const int areas = g_NavAreaList.Count();
	const unsigned int firstId = g_NavAreaList[0]->m_id;
	Nav({"nav_analyze"});
	EXPECT_EQ(Mesh().GetGenerationState(), FIND_HIDING_SPOTS);
	const std::string text = RunGeneration();
	EXPECT_EQ(text.find("Creating navigation areas"), std::string::npos);
	EXPECT_NE(text.find("Finding hiding spots...DONE\n"), std::string::npos);
	EXPECT_EQ(g_NavAreaList.Count(), areas);
	EXPECT_EQ(g_NavAreaList[0]->m_id, firstId);
}

TEST_F(NavApproachTest, AnAreaBehindADoorwayApproachesThroughIt)
{
	CNavArea *here = AddFlatArea(0, 0, 100, 100);
	CNavArea *door = AddFlatArea(100, 0, 200, 100);
	CNavArea *far = AddFlatArea(200, 200, 400, 400);
	here->ConnectTo(door, EAST);
	door->ConnectTo(here, WEST);
	door->ConnectTo(far, SOUTH);
	far->ConnectTo(door, NORTH);
	ASSERT_FALSE(far->IsVisible(Vector(50, 50, 64.8f)));

	here->ComputeApproachAreas();
	ASSERT_EQ(here->m_approachCount, 1);
	const ApproachRecord &record = here->m_approach[0];
	EXPECT_EQ(record.here, here);
	EXPECT_EQ(record.prev, nullptr);
	EXPECT_EQ(record.prevHow, NO_TRAVERSE);
	EXPECT_EQ(record.next, door);
	EXPECT_EQ(record.nextHow, EAST);

	// From the doorway the far area is in view: nothing to approach.
	door->ComputeApproachAreas();
	EXPECT_EQ(door->m_approachCount, 0);

	ScopedNavVar quick(nav_quicksave, "1");
	here->ComputeApproachAreas();
	EXPECT_EQ(here->m_approachCount, 0);
}
