#include <gtest/gtest.h>

#include <cmath>

#include "server/scenes/keyframeinterpolators.h"
#include "tests/tier1/mathtest.h"
#include "tier1/quaternion.h"

namespace
{
const float kNear = 1e-5f;

// The math tests' comparison with this file's tolerance.
::testing::AssertionResult VectorsNear(const Vector &a, const Vector &b)
{
	return ::VectorsNear(a, b, kNear);
}
}  // namespace

// ---------------------------------------------------------------------------
// Keyframe interpolators

TEST(PositionInterpolators, TableAndDetails)
{
	EXPECT_EQ(GetPositionInterpolatorCount(), 3);
	struct Case
	{
		int index;
		const char *name;
		int lowest, highest;
	} cases[] = {
		{-4, "Linear", 0, 1}, {0, "Linear", 0, 1}, {1, "Catmull-Rom Spline", -1, 2}, {2, "Rope", 0, 1}, {9, "Rope", 0, 1},
	};
	for (const Case &c : cases)
	{
		IPositionInterpolator *interpolator = GetPositionInterpolator(c.index);
		ASSERT_NE(interpolator, nullptr);
		const char *name = nullptr;
		int lowest = 99, highest = 99;
		interpolator->GetDetails(name, lowest, highest);
		EXPECT_STREQ(name, c.name) << c.index;
		EXPECT_EQ(lowest, c.lowest) << c.index;
		EXPECT_EQ(highest, c.highest) << c.index;
		interpolator->Release();
	}
	// The linear and Catmull-Rom interpolators are shared; ropes are new each time.
	EXPECT_EQ(GetPositionInterpolator(0), GetPositionInterpolator(0));
	EXPECT_EQ(GetPositionInterpolator(1), GetPositionInterpolator(1));
	IPositionInterpolator *rope1 = GetPositionInterpolator(2);
	IPositionInterpolator *rope2 = GetPositionInterpolator(2);
	EXPECT_NE(rope1, rope2);
	rope1->Release();
	rope2->Release();
}

TEST(PositionInterpolators, LinearAndCatmullRomShareTheKeyTable)
{
	IPositionInterpolator *linear = GetPositionInterpolator(0);
	IPositionInterpolator *catmull = GetPositionInterpolator(1);
	// Keys written through either interpolator land in the one table.
	linear->SetKeyPosition(-1, Vector(-10, 0, 0));
	catmull->SetKeyPosition(0, Vector(0, 0, 0));
	linear->SetKeyPosition(1, Vector(10, 20, 0));
	catmull->SetKeyPosition(2, Vector(20, 40, 0));
	// Indices outside the table are ignored.
	linear->SetKeyPosition(4, Vector(99, 99, 99));
	catmull->SetKeyPosition(-4, Vector(99, 99, 99));
	linear->SetKeyPosition(100000, Vector(99, 99, 99));

	Vector out;
	linear->InterpolatePosition(0.25f, out);
	EXPECT_TRUE(VectorsNear(out, Vector(2.5f, 5, 0)));
	catmull->InterpolatePosition(0.0f, out);
	EXPECT_TRUE(VectorsNear(out, Vector(0, 0, 0)));
	catmull->InterpolatePosition(1.0f, out);
	EXPECT_TRUE(VectorsNear(out, Vector(10, 20, 0)));
	// (-k(-1) + 9 k0 + 9 k1 - k2) / 16.
	catmull->InterpolatePosition(0.5f, out);
	EXPECT_TRUE(VectorsNear(out, Vector(5, 8.75f, 0)));

	EXPECT_FALSE(linear->ProcessKey("Slack", "150"));
	EXPECT_FALSE(catmull->ProcessKey("Type", "1"));
}

TEST(PositionInterpolators, RopeHangsBetweenItsOwnKeys)
{
	IPositionInterpolator *rope = GetPositionInterpolator(2);
	rope->SetKeyPosition(0, Vector(0, 0, 0));
	rope->SetKeyPosition(1, Vector(100, 0, 0));
	rope->SetKeyPosition(2, Vector(50, 50, 50));  // not one of the rope's keys
	// The rope keeps its own keys: the shared table is not read.
	GetPositionInterpolator(0)->SetKeyPosition(0, Vector(-500, -500, -500));

	// Taut (no slack): five nodes on the straight line, barely sagging.
	Vector out;
	rope->InterpolatePosition(0.0f, out);
	EXPECT_TRUE(VectorsNear(out, Vector(0, 0, 0), 1e-3f));
	rope->InterpolatePosition(1.0f, out);
	EXPECT_TRUE(VectorsNear(out, Vector(100, 0, 0), 1e-3f));
	rope->InterpolatePosition(0.5f, out);
	EXPECT_NEAR(out.x, 50.0f, 0.5f);
	EXPECT_LT(out.z, 0.0f);
	EXPECT_GT(out.z, -15.0f);

	// 150 units of rope over a span of 100: four links of 37.5 whose middle node
	// hangs about 52.4 below the ends (the statics of three equal weights).
	EXPECT_TRUE(rope->ProcessKey("slack", "150"));
	rope->InterpolatePosition(0.5f, out);
	EXPECT_NEAR(out.x, 50.0f, 0.5f);
	EXPECT_NEAR(out.z, -52.4f, 2.0f);
	Vector quarter, threeQuarters;
	rope->InterpolatePosition(0.25f, quarter);
	rope->InterpolatePosition(0.75f, threeQuarters);
	EXPECT_NEAR(quarter.z, threeQuarters.z, 0.5f);
	EXPECT_NEAR(quarter.z, -32.9f, 2.0f);
	EXPECT_GT(quarter.z, out.z);
	// Between nodes the position runs straight from one to the next.
	Vector between;
	rope->InterpolatePosition(0.375f, between);
	EXPECT_TRUE(VectorsNear(between, (quarter + out) * 0.5f, 1e-4f));
	// Outside [0, 1] the ends are held.
	rope->InterpolatePosition(2.0f, out);
	EXPECT_TRUE(VectorsNear(out, Vector(100, 0, 0), 1e-3f));
	rope->InterpolatePosition(-1.0f, out);
	EXPECT_TRUE(VectorsNear(out, Vector(0, 0, 0), 1e-3f));

	// Four nodes, links of 50: t = 0.5 lies halfway between the two middle
	// nodes, which hang level, 50 sin 60 = 43.3 below the ends.
	EXPECT_TRUE(rope->ProcessKey("TYPE", "1"));
	rope->InterpolatePosition(0.5f, out);
	EXPECT_NEAR(out.x, 50.0f, 0.5f);
	EXPECT_NEAR(out.z, -43.3f, 2.0f);

	// Moving a key settles the rope again between the new ends.
	rope->SetKeyPosition(1, Vector(0, 100, 0));
	rope->InterpolatePosition(1.0f, out);
	EXPECT_TRUE(VectorsNear(out, Vector(0, 100, 0), 1e-3f));

	EXPECT_FALSE(rope->ProcessKey("Length", "5"));
	rope->Release();
}

TEST(RotationInterpolator, KeysDetailsAndSlerp)
{
	EXPECT_EQ(GetRotationInterpolatorCount(), 1);
	const char *name = nullptr;
	int lowest = 9, highest = 9;
	EXPECT_TRUE(GetRotationInterpolatorDetails(0, &name, &lowest, &highest));
	EXPECT_STREQ(name, "Linear");
	EXPECT_EQ(lowest, 0);
	EXPECT_EQ(highest, 1);
	EXPECT_TRUE(GetRotationInterpolatorDetails(0, nullptr, nullptr, nullptr));
	EXPECT_FALSE(GetRotationInterpolatorDetails(1, &name, nullptr, nullptr));

	Quaternion identity(0, 0, 0, 1), quarterTurn;
	AxisAngleToQuaternion(Vector(0, 0, 1), 90.0f, quarterTurn);
	for (int key : {-3, 3, 0})
		EXPECT_TRUE(SetKeyRotation(key, identity)) << key;
	EXPECT_TRUE(SetKeyRotation(1, quarterTurn));
	for (int key : {4, -4})
		EXPECT_FALSE(SetKeyRotation(key, quarterTurn)) << key;

	Quaternion out;
	ASSERT_TRUE(InterpolateRotation(0.5f, 0, out));
	Vector axis;
	float degrees = 0;
	QuaternionToAxisAngle(out, axis, degrees);
	EXPECT_NEAR(degrees, 45.0f, 1e-3f);
	EXPECT_TRUE(VectorsNear(axis, Vector(0, 0, 1), 1e-4f));
	ASSERT_TRUE(InterpolateRotation(1.0f, 0, out));
	EXPECT_NEAR(QuaternionAngleDifference(out, quarterTurn), 0.0f, 1e-2f);

	const Quaternion untouched(1, 2, 3, 4);
	out = untouched;
	EXPECT_FALSE(InterpolateRotation(-0.01f, 0, out));
	EXPECT_FALSE(InterpolateRotation(1.01f, 0, out));
	EXPECT_FALSE(InterpolateRotation(0.5f, 1, out));
	EXPECT_FALSE(InterpolateRotation(0.5f, -1, out));
	EXPECT_EQ(out, untouched);
}

TEST(TimeModifiers, NamesAndCurves)
{
	EXPECT_EQ(GetTimeModifierCount(), 3);
	const char *names[] = {"Linear", "Accel/Deaccel (cosine)", "Accel (time*time)"};
	for (int i = 0; i < 3; ++i)
	{
		const char *name = nullptr;
		EXPECT_TRUE(GetTimeModifierDetails(i, &name));
		EXPECT_STREQ(name, names[i]);
		EXPECT_TRUE(GetTimeModifierDetails(i, nullptr));
	}
	const char *kept = "kept";
	for (int index : {3, -1})
	{
		EXPECT_FALSE(GetTimeModifierDetails(index, &kept));
		EXPECT_STREQ(kept, "kept");
	}

	struct Case
	{
		int index;
		float t, value;
	} cases[] = {
		{0, 0.5f, 0.5f}, {1, 0.5f, 0.5f}, {2, 0.5f, 0.25f}, {1, 0.0f, 0.0f}, {1, 1.0f, 1.0f},
		{1, 0.25f, 0.14644661f}, {2, 2.0f, 4.0f}, {0, 2.0f, 2.0f},
	};
	for (const Case &c : cases)
	{
		float value = -9;
		EXPECT_TRUE(CalculateTimeModifier(c.t, c.index, value));
		EXPECT_NEAR(value, c.value, 1e-6f) << c.index << " at " << c.t;
	}
	float value = -9;
	EXPECT_FALSE(CalculateTimeModifier(0.5f, 3, value));
	EXPECT_FALSE(CalculateTimeModifier(0.5f, -1, value));
	EXPECT_EQ(value, -9.0f);
}
