// Generation and analysis: starting without seeds, the machine's states and
// messages, the end with and without saving, and approach areas.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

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

namespace
{
// Path searches over small meshes. Grids of equal areas have many paths of
// the same cost between two corners, so the path found depends on the order
// the open list hands out areas of equal cost: the table pins the paths.
class NavPathTest : public NavTest
{
protected:
	// A grid of areas over the given column widths and row depths from
	// (-500, -500), each linked both ways to its four neighbours; areas in
	// creation order, row by row.
	void Grid(const std::vector<float> &columns, const std::vector<float> &rows)
	{
		m_Columns = static_cast<int>(columns.size());
		float y = -500.0f;
		for (float depth : rows)
		{
			float x = -500.0f;
			for (float width : columns)
			{
				m_Areas.push_back(AddFlatArea(x, y, x + width, y + depth));
				x += width;
			}
			y += depth;
		}
		const int count = static_cast<int>(m_Areas.size());
		for (int i = 0; i < count; ++i)
		{
			const int x = i % m_Columns;
			if (i >= m_Columns)
				m_Areas[i]->ConnectTo(m_Areas[i - m_Columns], NORTH);
			if (x + 1 < m_Columns)
				m_Areas[i]->ConnectTo(m_Areas[i + 1], EAST);
			if (i + m_Columns < count)
				m_Areas[i]->ConnectTo(m_Areas[i + m_Columns], SOUTH);
			if (x > 0)
				m_Areas[i]->ConnectTo(m_Areas[i - 1], WEST);
		}
	}
	CNavArea *At(int x, int y) { return m_Areas[y * m_Columns + x]; }

	// The path the search left from the goal back to the start: the start's
	// index, then each step's traversal and area index ("0 E1 S5 ...").
	std::string Path(CNavArea *goal)
	{
		static const char kHow[] = "NESWUD";
		std::vector<std::string> steps;
		for (CNavArea *area = goal; area; area = area->m_parent)
		{
			const int index = static_cast<int>(std::find(m_Areas.begin(), m_Areas.end(), area) - m_Areas.begin());
			std::string step = std::to_string(index);
			if (area->m_parent)
				step = kHow[area->m_parentHow] + step;
			steps.push_back(step);
			if (steps.size() > m_Areas.size())
				return "a loop";
		}
		std::string path;
		for (auto step = steps.rbegin(); step != steps.rend(); ++step)
			path += (path.empty() ? "" : " ") + *step;
		return path;
	}

	std::vector<CNavArea *> m_Areas;
	int m_Columns = 0;
};
} // namespace

TEST_F(NavPathTest, TheSearchFindsThePinnedPathOnEachMesh)
{
	const std::vector<float> even(6, 25.0f);
	const std::vector<float> uneven = {25.0f, 33.3f, 17.9f, 60.0f, 25.0f, 41.7f};
	const std::vector<float> unevenRows = {30.1f, 25.0f, 12.5f, 47.3f, 25.0f};
	struct Case
	{
		const char *name;
		std::vector<float> columns, rows;
		int from, to;
		std::vector<int> blocked;
		const char *path;
	} cases[] = {
		{"corner to corner", even, even, 0, 35, {}, "0 E1 S7 E8 S14 E15 S21 E22 S28 E29 S35"},
		{"back again", even, even, 35, 0, {}, "35 N29 W28 N22 W21 N15 W14 N8 W7 N1 W0"},
		{"across the other diagonal", even, even, 5, 30, {}, "5 S11 W10 S16 W15 S21 W20 S26 W25 S31 W30"},
		{"middle to an edge", even, even, 14, 33, {}, "14 S20 S26 E27 S33"},
		{"round a blocked wall", even, even, 0, 5, {2, 8, 14, 20, 26}, "0 E1 S7 S13 S19 S25 S31 E32 E33 N27 N21 N15 N9 E10 N4 E5"},
		{"uneven columns and rows", uneven, unevenRows, 0, 29, {}, "0 E1 E2 S8 S14 E15 S21 E22 E23 S29"},
		{"uneven, the other way", uneven, unevenRows, 24, 5, {}, "24 E25 E26 N20 E21 N15 N9 E10 N4 E5"},
		{"uneven round a blocked block", uneven, unevenRows, 6, 23, {8, 9, 14, 15}, "6 E7 S13 S19 E20 E21 E22 E23"},
	};
	for (const Case &c : cases)
	{
		m_Areas.clear();
		Mesh().DestroyNavigationMesh(false);
		Grid(c.columns, c.rows);
		for (int index : c.blocked)
			m_Areas[index]->SetBlocked(true);
		CNavArea *closest = nullptr;
		EXPECT_TRUE(BuildAreaPath(m_Areas[c.from], m_Areas[c.to], nullptr, &closest)) << c.name;
		EXPECT_EQ(closest, m_Areas[c.to]) << c.name;
		EXPECT_EQ(Path(m_Areas[c.to]), c.path) << c.name;
	}
}

// A ladder's cost is its length, but the estimate is the straight line: the
// search takes a short climb that starts on its way, and walks when the
// ladder's foot lies too far off the straight line to be reached first.
TEST_F(NavPathTest, ALadderIsTakenOnlyWhenTheSearchReachesItsFootFirst)
{
	Grid(std::vector<float>(7, 25.0f), std::vector<float>(7, 25.0f));
	CNavLadder *ladder = new CNavLadder;
	ladder->m_length = 10.0f;
	ladder->m_bottomArea = At(0, 6);
	ladder->m_topForwardArea = At(6, 6);
	ladder->m_topLeftArea = At(5, 0);
	Mesh().GetLadders().AddToTail(ladder);
	At(0, 6)->AttachLadderUp(ladder);
	At(6, 6)->AttachLadderDown(ladder);
	EXPECT_TRUE(BuildAreaPath(At(0, 0), At(6, 5), nullptr, nullptr));
	EXPECT_EQ(Path(At(6, 5)), "0 E1 E2 S9 E10 S17 E18 S25 E26 S33 E34 S41");
	EXPECT_TRUE(BuildAreaPath(At(6, 6), At(0, 3), nullptr, nullptr));
	EXPECT_EQ(Path(At(0, 3)), "48 D42 N35 N28 N21");
}

// Without a goal area the search ends in the first area that holds the goal
// position; with an unreachable goal it keeps the area nearest to it.
TEST_F(NavPathTest, AGoalPositionEndsTheSearchAndTheNearestAreaIsKept)
{
	Grid(std::vector<float>(5, 25.0f), std::vector<float>(5, 25.0f));
	const Vector inside(-500.0f + 3 * 25.0f + 5.0f, -500.0f + 4 * 25.0f + 5.0f, 0.0f);
	CNavArea *closest = nullptr;
	EXPECT_FALSE(BuildAreaPath(At(0, 0), nullptr, &inside, &closest));
	EXPECT_EQ(closest, At(3, 4));
	EXPECT_EQ(Path(At(3, 4)), "0 S5 E6 S11 E12 S17 E18 S23");

	// An island beyond the grid.
	CNavArea *island = AddFlatArea(200, 200, 300, 300);
	m_Areas.push_back(island);
	const Vector beyond(150.0f, 150.0f, 0.0f);
	EXPECT_FALSE(BuildAreaPath(At(0, 0), island, &beyond, &closest));
	EXPECT_EQ(closest, At(4, 4));
}

namespace
{
// The search as it runs over the areas' own fields and open list, with its
// parents kept aside: what BuildAreaPath must answer alike.
struct ReferenceSearch
{
	std::map<CNavArea *, std::pair<CNavArea *, int>> parents;
	CNavArea *closest = nullptr;
	// Whether the search ran: without a goal it leaves every parent as it was.
	bool ran = false;

	bool Run(CNavArea *start, CNavArea *goal, const Vector *goalPos)
	{
		parents.clear();
		closest = start;
		ran = false;
		const bool aim = (!goal || goal->m_blocked) && goalPos;
		if (!aim && (!goal || goal->m_blocked))
			return false;
		ran = true;
		const Vector target = goalPos ? *goalPos : goal->m_center;
		parents[start] = {nullptr, NO_TRAVERSE};
		if (start == goal || (aim && start->ContainsPoint(target)))
			return !aim;
		CNavArea::ResetSearch();
		start->m_totalCost = (start->m_center - target).Length();
		start->m_costSoFar = 0.0f;
		start->OpenListInsert();
		float best = start->m_totalCost;
		while (!CNavArea::IsOpenListEmpty())
		{
			CNavArea *area = CNavArea::OpenListHead();
			area->OpenListRemove();
			if (area->m_blocked)
				continue;
			if ((!aim && area == goal) || (aim && area->ContainsPoint(target)))
			{
				closest = area;
				return !aim;
			}
			auto visit = [&](CNavArea *next, int how, const CNavLadder *ladder) {
				if (!next || next == area || next->m_blocked)
					return;
				const float cost = area->m_costSoFar + (ladder ? ladder->m_length : (next->m_center - area->m_center).Length());
				if ((next->IsOnOpenList() || next->IsVisited()) && next->m_costSoFar <= cost)
					return;
				parents[next] = {area, how};
				next->m_costSoFar = cost;
				const float toGoal = (next->m_center - target).Length();
				next->m_totalCost = cost + toGoal;
				if (toGoal < best)
				{
					best = toGoal;
					closest = next;
				}
				if (next->IsOnOpenList())
					next->OpenListReposition();
				else
					next->OpenListInsert();
			};
			for (int d = 0; d < NUM_DIRECTIONS; ++d)
			{
				for (CNavArea *next : area->m_connections[d])
					visit(next, d, nullptr);
			}
			for (CNavLadder *ladder : area->m_ladders[CNavArea::LADDER_UP])
			{
				visit(ladder->m_topForwardArea, GO_LADDER_UP, ladder);
				visit(ladder->m_topLeftArea, GO_LADDER_UP, ladder);
				visit(ladder->m_topRightArea, GO_LADDER_UP, ladder);
			}
			for (CNavLadder *ladder : area->m_ladders[CNavArea::LADDER_DOWN])
				visit(ladder->m_bottomArea, GO_LADDER_DOWN, ladder);
			area->MarkVisited();
		}
		return false;
	}
	// The way back from an area, as the test's paths write it.
	std::string Path(CNavArea *from, const std::vector<CNavArea *> &areas) const
	{
		static const char kHow[] = "NESWUD";
		std::string path;
		for (CNavArea *area = from; area && path.size() < 100000;)
		{
			const auto it = parents.find(area);
			const std::pair<CNavArea *, int> parent = it == parents.end() ? std::make_pair(nullptr, 0) : it->second;
			const std::string index = std::to_string(std::find(areas.begin(), areas.end(), area) - areas.begin());
			path = (parent.first ? std::string(1, kHow[parent.second]) : std::string()) + index + (path.empty() ? "" : " ") + path;
			area = parent.first;
		}
		return path;
	}
};
} // namespace

// Over uneven grids with ladders, changed between searches (areas blocked and
// freed, links cut and made, ladders lengthened and moved, corners raised),
// the search answers as the plain search over the areas' own open list: the
// same answer, the same closest area and the same path back.
TEST_F(NavPathTest, TheSearchAnswersAsThePlainSearchThroughChanges)
{
	std::mt19937 random(5);
	const float sizes[] = {25.0f, 25.0f, 25.0f, 33.3f, 17.9f, 50.0f};
	auto size = [&] { return sizes[random() % 6]; };
	std::vector<float> columns(9), rows(8);
	for (float &c : columns)
		c = size();
	for (float &r : rows)
		r = size();
	Grid(columns, rows);
	const int count = static_cast<int>(m_Areas.size());
	auto any = [&] { return m_Areas[static_cast<size_t>(random() % static_cast<unsigned>(count))]; };
	std::vector<CNavLadder *> ladders;
	for (int l = 0; l < 3; ++l)
	{
		CNavLadder *ladder = new CNavLadder;
		ladder->m_length = static_cast<float>(random() % 200);
		ladder->m_bottomArea = any();
		ladder->m_topForwardArea = any();
		ladder->m_topLeftArea = l == 0 ? nullptr : any();
		ladder->m_topRightArea = any();
		Mesh().GetLadders().AddToTail(ladder);
		ladder->m_bottomArea->AttachLadderUp(ladder);
		ladder->m_topForwardArea->AttachLadderDown(ladder);
		ladders.push_back(ladder);
	}

	ReferenceSearch reference;
	int found = 0;
	CNavArea *goal = nullptr;
	Vector position(0.0f, 0.0f, 0.0f);
	const Vector *goalPos = nullptr;
	for (int round = 0; round < 300; ++round)
	{
		CNavArea *area = any();
		switch (random() % 6)
		{
		case 0: area->SetBlocked(!area->m_blocked && random() % 3 == 0); break;
		case 1: area->DisconnectFrom(any()); break;
		case 2: area->ConnectTo(any(), static_cast<NavDirection>(random() % NUM_DIRECTIONS)); break;
		case 3: ladders[random() % ladders.size()]->m_length = static_cast<float>(random() % 200); break;
		case 4: ladders[random() % ladders.size()]->m_topRightArea = random() % 4 ? any() : nullptr; break;
		default: area->RaiseCorner(static_cast<int>(random() % NUM_CORNERS), 20, false); break;
		}
		// Half the searches aim where the one before did, as the approach
		// computation's do.
		CNavArea *start = any();
		if (random() % 2)
		{
			goal = random() % 5 ? any() : nullptr;
			position = Vector(-500.0f + static_cast<float>(random() % 300), -500.0f + static_cast<float>(random() % 260), 50.0f);
			goalPos = random() % 3 == 0 ? &position : nullptr;
		}
		const bool expected = reference.Run(start, goal, goalPos);
		CNavArea *closest = nullptr;
		ASSERT_EQ(BuildAreaPath(start, goal, goalPos, &closest), expected) << round;
		found += expected;
		ASSERT_EQ(closest, reference.closest) << round;
		if (reference.ran)
		{
			EXPECT_EQ(Path(closest), reference.Path(closest, m_Areas)) << round;
		}
	}
	EXPECT_GT(found, 100);
}
