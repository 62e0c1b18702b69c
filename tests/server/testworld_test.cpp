// The test world answers the server's traces from map text.
#include <gtest/gtest.h>

#include "engine/contents.h"
#include "fakeengine.h"
#include "server/core/engineinterfaces.h"
#include "testworld.h"

TEST(TestWorldTest, ServerTracesHitTheMapsFloorAndTheOldServicesComeBack)
{
	CFakeEngine fake;
	IEngineTrace *before = enginetrace;
	{
		CTestWorld world("box -512 -512 -64 512 512 0\n");
		ASSERT_EQ(world.Problems(), 0);
		CTraceRay ray;
		// The box's top lies at z 0, so a ray from z 100 to z -100 meets it after 100 of its 200
		// units: fraction 0.5.
		ray.InitLine(Vector(0.0f, 0.0f, 100.0f), Vector(0.0f, 0.0f, -100.0f));
		CTraceResult tr;
		enginetrace->TraceRay(ray, MASK_SOLID_BASE, nullptr, &tr);
		EXPECT_NEAR(tr.m_flFraction, 0.5f, 0.01f);
		EXPECT_FLOAT_EQ(tr.m_Plane.normal.z, 1.0f);
	}
	// Leaving the inner scope destroyed the world.
	EXPECT_EQ(enginetrace, before);
}
