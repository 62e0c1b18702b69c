// View-space line quads: segments clipped to the camera plane, and the quad
// across the line of sight.
#include <gtest/gtest.h>

#include "client/core/viewlinequad.h"

namespace
{
void ExpectVector(const Vector &actual, const Vector &expected)
{
	EXPECT_FLOAT_EQ(actual.x, expected.x);
	EXPECT_FLOAT_EQ(actual.y, expected.y);
	EXPECT_FLOAT_EQ(actual.z, expected.z);
}

TEST(ViewLineQuad, SegmentsAreClippedToThePartInFrontOfTheCamera)
{
	struct Case
	{
		const char *what;
		Vector start, delta;
		bool dropped;
		Vector clippedStart, clippedDelta;
	};
	const Case cases[] = {
		{"in front", Vector(1, 2, -3), Vector(0, 1, -1), false, Vector(1, 2, -3), Vector(0, 1, -1)},
		{"behind", Vector(0, 0, 5), Vector(1, 0, 1), true, Vector(), Vector()},
		// The start behind: it moves to z = 0 and the end stays put.
		{"start behind", Vector(1, 0, 2), Vector(4, 0, -4), false, Vector(3, 0, 0), Vector(2, 0, -2)},
		{"end behind", Vector(1, 0, -2), Vector(0, 0, 4), false, Vector(1, 0, -2), Vector(0, 0, 2)},
		{"ending on the plane", Vector(0, 0, 0), Vector(1, 0, 0), true, Vector(), Vector()},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		Vector start(9, 9, 9), delta(9, 9, 9);
		EXPECT_EQ(ClipSegmentToViewPlane(c.start, c.delta, start, delta), c.dropped);
		if (c.dropped)
			continue;
		ExpectVector(start, c.clippedStart);
		ExpectVector(delta, c.clippedDelta);
	}
}

TEST(ViewLineQuad, TheQuadLiesAcrossTheLineOfSightAtHalfTheWidth)
{
	Vector corners[4];
	ASSERT_TRUE(ComputeViewLineQuad(Vector(0, 0, -10), Vector(10, 0, 0), 2.0f, corners));
	ExpectVector(corners[0], Vector(0, -1, -10));
	ExpectVector(corners[1], Vector(0, 1, -10));
	ExpectVector(corners[2], Vector(10, -1, -10));
	ExpectVector(corners[3], Vector(10, 1, -10));

	// Crossing the camera plane: the quad covers only the front part.
	ASSERT_TRUE(ComputeViewLineQuad(Vector(0, 1, 4), Vector(0, 0, -8), 2.0f, corners));
	EXPECT_FLOAT_EQ(corners[0].z, 0.0f);
	EXPECT_FLOAT_EQ(corners[2].z, -4.0f);

	EXPECT_FALSE(ComputeViewLineQuad(Vector(0, 0, -10), Vector(0, 0, 5), 2.0f, corners)) << "straight at the camera";
	EXPECT_FALSE(ComputeViewLineQuad(Vector(0, 0, 10), Vector(1, 0, 0), 2.0f, corners)) << "behind the camera";
}
} // namespace
