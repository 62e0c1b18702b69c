// The collision models' debug drawing: each convex piece as its hull's
// edges, placed by the matrix, as one frame's lines of the debug overlay.
#include "host/physics/physicscollision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/core/debugoverlay.h"
#include "tier1/matrix3x4.h"

namespace
{
// The lines of an overlay.
std::vector<CHostDebugOverlay::Record> Lines(const CHostDebugOverlay &overlay)
{
	std::vector<CHostDebugOverlay::Record> lines;
	for (const CHostDebugOverlay::Record &record : overlay.Records())
	{
		if (record.m_Kind == CHostDebugOverlay::LINE)
			lines.push_back(record);
	}
	return lines;
}
} // namespace

TEST(HostPhysicsCollision, ACollisionModelIsDrawnAsTheEdgesOfItsPiecesWhereTheMatrixPutsIt)
{
	CPhysicsCollision collision;
	CHostDebugOverlay overlay;
	Matrix3x4 placement;
	AnglesOriginToMatrix3x4(QAngle(0.0f, 0.0f, 0.0f), Vector(100.0f, 0.0f, 0.0f), placement);
	CPhysCollide *box = collision.BBoxToCollide(Vector(-2.0f, -4.0f, -8.0f), Vector(2.0f, 4.0f, 8.0f));
	ASSERT_NE(box, nullptr);
	collision.DrawCollideDebug(box, placement, 0, 255, 255, 0);
	EXPECT_TRUE(overlay.Records().empty()) << "no overlay given: nothing drawn";

	collision.SetDebugOverlay(&overlay);
	collision.DrawCollideDebug(box, placement, 0, 255, 255, 0);
	const std::vector<CHostDebugOverlay::Record> edges = Lines(overlay);
	ASSERT_EQ(edges.size(), 12u);
	for (const CHostDebugOverlay::Record &edge : edges)
	{
		EXPECT_EQ((std::vector<int>{edge.m_nR, edge.m_nG, edge.m_nB}), (std::vector<int>{0, 255, 255}));
		EXPECT_LE(edge.m_flDuration, 0.0f) << "one frame";
		for (const Vector &end : {edge.m_Points[0], edge.m_Points[1]})
		{
			// Each end is a corner of the box moved 100 along x (the box's
			// shape keeps a margin of a quarter unit at most).
			EXPECT_NEAR(std::fabs(end.x - 100.0f), 2.0f, 0.3f);
			EXPECT_NEAR(std::fabs(end.y), 4.0f, 0.3f);
			EXPECT_NEAR(std::fabs(end.z), 8.0f, 0.3f);
		}
	}

	// Two cubes of one model, and a sphere's three circles of 16 segments.
	overlay.Clear();
	std::vector<Vector> first, second;
	for (int i = 0; i < 8; ++i)
	{
		const Vector corner((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
		first.push_back(corner);
		second.push_back(corner + Vector(10.0f, 0.0f, 0.0f));
	}
	const CPhysCollide pair(std::vector<std::vector<Vector>>{first, second});
	collision.DrawCollideDebug(&pair, placement, 255, 0, 0, 0);
	EXPECT_EQ(Lines(overlay).size(), 24u);
	overlay.Clear();
	const CPhysCollide sphere = CPhysCollide::Sphere(5.0f);
	collision.DrawCollideDebug(&sphere, placement, 255, 0, 0, 0);
	EXPECT_EQ(Lines(overlay).size(), 48u);
	collision.DestroyCollide(box);
}
