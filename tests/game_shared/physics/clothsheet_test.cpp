#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game_shared/physics/clothsheet.h"

namespace
{
// The hull trace: counts calls; hits a floor plane (normal up, distance
// s_flFloor) half way when s_bHit is set.
int s_nTraces = 0;
bool s_bHit = false;
float s_flFloor = -100.0f;

void Hull(const Vector &start, const Vector &end, const Vector &, const Vector &, int contents, int, CTraceResult &trace)
{
	s_nTraces++;
	EXPECT_EQ(contents, CClothSheet::COLLISION_CONTENTS);
	trace.m_flFraction = s_bHit ? 0.5f : 1.0f;
	trace.m_vecEnd = start + (end - start) * trace.m_flFraction;
	trace.m_Plane.normal = Vector(0, 0, 1);
	trace.m_Plane.dist = s_flFloor;
}

class ClothSheetTest : public ::testing::Test
{
protected:
	ClothSheetTest()
	{
		s_nTraces = 0;
		s_bHit = false;
	}
};

TEST_F(ClothSheetTest, MovingFartherThanTheSquareRootOfAThousandTeleportsThePoints)
{
	CClothSheet sheet(nullptr, Hull);
	sheet.Init(2, 1, 2);
	sheet.SetPosition(Vector(31, 0, 0), QAngle(0, 0, 0));  // 961: the points stay
	EXPECT_EQ(sheet.Point(0), Vector(0, 0, 0));
	sheet.SetPosition(Vector(63, 0, 0), QAngle(0, 0, 0));  // 32 further: 1024
	EXPECT_EQ(sheet.Point(1), Vector(63, 0, 0));
	EXPECT_EQ(sheet.PointRecord(1).m_vecVelocity, Vector(0, 0, 0));
	Vector mins, maxs;
	sheet.ComputeBounds(mins, maxs);
	EXPECT_EQ(mins, Vector(0, 0, 0));
	EXPECT_EQ(maxs, Vector(0, 0, 0));
}

TEST_F(ClothSheetTest, SpringsPullTheirEndsTogetherAndGravityNeverPassesTheSpeedLimit)
{
	CClothSheet sheet(nullptr, Hull);
	sheet.Init(2, 1, 2);
	sheet.SetPointSpringConstant(2.0f);
	sheet.AddSpring(0, 1, 10.0f);
	sheet.AddSpring(0, 7, 10.0f);  // no such point: not added
	sheet.Point(1) = Vector(10, 0, 0);
	sheet.Simulate(0.1f, 1);  // at rest length: no force
	EXPECT_EQ(sheet.PointRecord(0).m_vecVelocity, Vector(0, 0, 0));
	sheet.Point(1) = Vector(20, 0, 0);
	sheet.Simulate(0.1f, 1);  // stretched by 10: equal and opposite pulls
	EXPECT_NEAR(sheet.PointRecord(0).m_vecVelocity.x, 2.0f, 1e-5f);
	EXPECT_NEAR(sheet.PointRecord(1).m_vecVelocity.x, -2.0f, 1e-5f);

	// A fixed-point spring pulls its point alone towards its control point
	// (forward, 10 units).
	CClothSheet fixed(nullptr, Hull);
	fixed.Init(2, 1, 2);
	fixed.SetFixedSpringConstant(1.0f);
	fixed.ControlPointOffset(0) = Vector(0, 10, 0);
	fixed.AddFixedPointSpring(0, 0, 0.0f);
	fixed.Simulate(1.0f, 1);
	EXPECT_NEAR(fixed.PointRecord(0).m_vecVelocity.x, 10.0f, 1e-5f);
	EXPECT_EQ(fixed.PointRecord(1).m_vecVelocity, Vector(0, 0, 0));

	CClothSheet falling(nullptr, Hull);
	falling.Init(1, 1, 0);
	falling.SetGravityConstant(800.0f);
	falling.AddGravityPoint(0);
	for (int step = 0; step < 100; step++)
	{
		falling.Simulate(0.05f, 1);
		EXPECT_LE(falling.PointRecord(0).m_vecVelocity.Length(), 1000.0f + 1e-2f);
	}
	EXPECT_NEAR(falling.PointRecord(0).m_vecVelocity.z, -1000.0f, 1e-2f);
}

TEST_F(ClothSheetTest, TheIncrementalDriverTestsCollisionsBeforeEveryStep)
{
	CIncrementalClothSheet sheet(nullptr, Hull);
	sheet.Init(10, 1, 10);
	sheet.BeginSimulation(0.1f, 2, 1, 4);
	std::vector<bool> stepped;
	while (!sheet.IsDone())
		stepped.push_back(sheet.Think());
	// Three calls test the ten points (4, 4, 2), the fourth steps; twice.
	EXPECT_EQ(stepped, (std::vector<bool>{false, false, false, true, false, false, false, true}));
	EXPECT_EQ(s_nTraces, 20);
	EXPECT_FALSE(sheet.Think());  // done: nothing more
	EXPECT_EQ(s_nTraces, 20);
}

TEST_F(ClothSheetTest, LaterPassesPushThePlanesOutLessEachTime)
{
	s_bHit = true;
	CIncrementalClothSheet sheet(nullptr, Hull);
	sheet.Init(2, 1, 2);
	sheet.ControlPointOffset(0) = Vector(0, 0, -200);
	sheet.ControlPointOffset(1) = Vector(0, 0, -200);
	sheet.SetPosition(Vector(0, 0, 0), QAngle(0, 0, 0));  // the control points follow
	sheet.BeginSimulation(0.1f, 3, 1, 2);
	std::vector<float> distances;
	while (!sheet.IsDone())
	{
		if (sheet.Think())
			continue;
		distances.push_back(sheet.CollisionPlane(0).dist);
		// The placing pass puts each point where the pushed-out plane meets
		// the way down to its control point.
		if (distances.size() == 1)
		{
			EXPECT_EQ(sheet.Point(1), Vector(0, 0, -94));
		}
	}
	// The placing pass: 6 units; then 3 and 0.
	EXPECT_EQ(distances, (std::vector<float>{-94.0f, -97.0f, -100.0f}));
	EXPECT_TRUE(sheet.CollisionPlaneValid(0));
}

TEST_F(ClothSheetTest, SheetsOfMoreThan127PointsAreDrivenThrough)
{
	CIncrementalClothSheet sheet(nullptr, Hull);
	sheet.Init(20, 10, 200);
	sheet.BeginSimulation(0.1f, 2, 2, 50);
	int calls = 0;
	while (!sheet.IsDone() && calls < 100)
	{
		sheet.Think();
		calls++;
	}
	EXPECT_EQ(calls, 10);  // 4 testing calls and a step, twice
	EXPECT_EQ(s_nTraces, 400);
}
} // namespace
