// The world's leaves for the client: the cells of a map are its leaves; the
// tree query visits the leaves a box, a sphere or a swept box touches, the
// area of a set of leaves is their common area, and a leaf sees what its
// cell sees.
#include "host/world/worldleaves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "worldtest.h"

namespace
{
// Three cells along x (0..100, 100..200, 200..300), the first two in area 1
// and seeing each other, the third in area 2.
const char kCells[] =
	"box 0 0 -16 300 100 0\n"
	"cell 0 0 0 0 100 100 100 area 1\n"
	"cell 1 100 0 0 200 100 100 area 1\n"
	"cell 2 200 0 0 300 100 100 area 2\n"
	"visible 0 1\n";

// Keeps leaves and contexts in call order, so comparing the vectors checks the order of the visits
// as well as the set, and a leaf visited twice would show.
struct Collect final : ISpatialLeafEnumerator
{
	std::vector<int> m_Leaves;
	std::vector<intptr_t> m_Contexts;
	// Negative means never stop.
	int m_nStopAfter = -1;
	bool VisitLeaf(int leaf, intptr_t context) override
	{
		m_Leaves.push_back(leaf);
		m_Contexts.push_back(context);
		// The size is compared after the push, so the leaf that ends the query is recorded too:
		// with m_nStopAfter 1 the first visit stores its leaf and answers 1 < 1, false.
		return m_nStopAfter < 0 || static_cast<int>(m_Leaves.size()) < m_nStopAfter;
	}
};

class WorldLeavesTest : public ::testing::Test
{
protected:
	// A failed ASSERT_EQ returns from Load alone: the calling test goes on, with m_Leaves not
	// given the world.
	void Load(const char *map)
	{
		ASSERT_EQ(LoadMapText(m_World, map), 0);
		m_Leaves.SetWorld(&m_World);
	}
	CHostWorld m_World;
	CHostWorldLeaves m_Leaves;
};
} // namespace

TEST_F(WorldLeavesTest, QueriesVisitTheTouchedLeavesInOrderWithTheirContext)
{
	Load(kCells);
	EXPECT_EQ(m_Leaves.LeafCount(), 3);
	const float nan = NAN;
	struct Case
	{
		const char *name;
		int kind; // 0 box, 1 sphere, 2 swept box
		Vector a, b;
		float radius;
		std::vector<int> leaves;
	};
	// Cell bounds count as touched: x = 200 belongs to both leaf 1 and leaf 2. The sphere at 90
	// with radius 15 reaches 105 and so enters leaf 1, while from 80 it ends at 95. Inverted, NaN
	// and negative shapes touch nothing.
	const Case cases[] = {
		{"box inside one", 0, {10, 10, 10}, {20, 20, 20}, 0, {0}},
		{"box across two", 0, {150, 10, 10}, {250, 20, 20}, 0, {1, 2}},
		{"box on a boundary", 0, {200, 10, 10}, {200, 20, 20}, 0, {1, 2}},
		{"box outside", 0, {400, 10, 10}, {500, 20, 20}, 0, {}},
		{"inverted box", 0, {20, 20, 20}, {10, 10, 10}, 0, {}},
		{"NaN box", 0, {nan, 10, 10}, {20, 20, 20}, 0, {}},
		{"sphere reaching the next", 1, {90, 50, 50}, {}, 15, {0, 1}},
		{"sphere short of the next", 1, {80, 50, 50}, {}, 15, {0}},
		{"negative radius", 1, {50, 50, 50}, {}, -1, {}},
		{"NaN radius", 1, {50, 50, 50}, {}, nan, {}},
		{"line across all", 2, {10, 50, 50}, {290, 50, 50}, 0, {0, 1, 2}},
		{"line above all", 2, {10, 50, 150}, {290, 50, 150}, 0, {}},
		{"box swept down into them", 2, {50, 50, 150}, {50, 50, 50}, 0, {0}},
		{"wide box swept", 2, {50, 50, 50}, {50, 50, 50}, 60, {0, 1}},
	};
	for (const Case &c : cases)
	{
		Collect collect;
		bool all = false;
		if (c.kind == 0)
			all = m_Leaves.EnumerateLeavesInBox(c.a, c.b, &collect, 77);
		else if (c.kind == 1)
			all = m_Leaves.EnumerateLeavesInSphere(c.a, c.radius, &collect, 77);
		else
		{
			// For kind 2 the radius is the half size of the box, and 0 selects a plain line. The
			// last case does not move at all: its box spans x from -10 to 110, which is why it
			// finds leaves 0 and 1.
			const Vector half(c.radius, c.radius, c.radius);
			const CTraceRay ray = c.radius > 0 ? BoxRay(c.a, c.b, -half, half) : LineRay(c.a, c.b);
			all = m_Leaves.EnumerateLeavesAlongRay(ray, &collect, 77);
		}
		// True means the enumerator never stopped the query, so it is expected even where no leaf
		// is touched.
		EXPECT_TRUE(all) << c.name;
		EXPECT_EQ(collect.m_Leaves, c.leaves) << c.name;
		for (intptr_t context : collect.m_Contexts)
			EXPECT_EQ(context, 77) << c.name;
	}
}

TEST_F(WorldLeavesTest, AnEnumeratorThatAnswersFalseStopsTheQuery)
{
	Load(kCells);
	Collect collect;
	collect.m_nStopAfter = 1;
	// The box covers all three leaves, so only the false answer can keep leaves 1 and 2 out.
	EXPECT_FALSE(m_Leaves.EnumerateLeavesInBox(Vector(0, 0, 0), Vector(300, 100, 100), &collect, 0));
	EXPECT_EQ(collect.m_Leaves, std::vector<int>{0});
}

TEST_F(WorldLeavesTest, TheAreaOfLeavesIsTheirCommonAreaOrMinusOne)
{
	Load(kCells);
	struct Case
	{
		std::vector<int> leaves;
		int area;
	};
	// An empty set gives 0, distinct from the -1 for mixed areas or for any index outside 0..2,
	// even beside a good leaf.
	const Case cases[] = {
		{{}, 0},
		{{0}, 1},
		{{0, 1}, 1},
		{{2}, 2},
		{{1, 2}, -1},
		{{3}, -1},
		{{0, -1}, -1},
	};
	for (const Case &c : cases)
		EXPECT_EQ(m_Leaves.LeavesArea(c.leaves.data(), static_cast<int>(c.leaves.size())), c.area)
			<< c.leaves.size();
}

TEST_F(WorldLeavesTest, ALeafSeesWhatItsCellSeesAndBadLeavesAreIgnored)
{
	Load(kCells);
	std::vector<uint8> visible;
	const int fromFirst[] = {0};
	m_Leaves.VisibleFrom(fromFirst, 1, visible);
	EXPECT_EQ(visible, (std::vector<uint8>{1, 1, 0}));
	const int fromLastAndBad[] = {2, 9, -4};
	// The vector still holds the first answer here; the expected {0, 0, 1} shows that old marks
	// are cleared, not added to.
	m_Leaves.VisibleFrom(fromLastAndBad, 3, visible);
	EXPECT_EQ(visible, (std::vector<uint8>{0, 0, 1}));
	EXPECT_EQ(m_Leaves.LeafAtPoint(Vector(150, 50, 50)), 1);
	EXPECT_EQ(m_Leaves.LeafAtPoint(Vector(150, 50, 500)), -1);
}

TEST_F(WorldLeavesTest, AMapWithoutCellsIsOneLeafThatHoldsEverything)
{
	Load("box 0 0 -16 300 100 0\n");
	EXPECT_EQ(m_Leaves.LeafCount(), 1);
	Collect collect;
	// Far outside the map's only brush, yet still in leaf 0.
	EXPECT_TRUE(m_Leaves.EnumerateLeavesInBox(Vector(5000, 5000, 5000), Vector(5001, 5001, 5001), &collect, 0));
	EXPECT_EQ(collect.m_Leaves, std::vector<int>{0});
	const int leaf = 0;
	EXPECT_EQ(m_Leaves.LeavesArea(&leaf, 1), 1);
}

TEST(WorldLeaves, WithoutAFinishedWorldThereAreNoLeaves)
{
	CHostWorldLeaves leaves;
	EXPECT_EQ(leaves.LeafCount(), 0);
	Collect collect;
	// Nothing stopped the query, so it counts as complete.
	EXPECT_TRUE(leaves.EnumerateLeavesInBox(Vector(0, 0, 0), Vector(1, 1, 1), &collect, 0));
	EXPECT_TRUE(collect.m_Leaves.empty());
	const int leaf = 0;
	// With no leaves even index 0 is out of range.
	EXPECT_EQ(leaves.LeavesArea(&leaf, 1), -1);
}
