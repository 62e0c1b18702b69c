/*
 * Checks CAI_AccelDecay, which moves a value toward a target at a speed that builds up and then
 * brakes. Configure takes the minimum speed, maximum speed, acceleration and decay, and derives
 * the braking time from them. Step returns the next value and leaves its new speed in m_velocity,
 * so a test resets the speed before it starts another run.
 */
#include <gtest/gtest.h>

#include "server/ai_behaviors/ai_acceldecay.h"

namespace
{
TEST(AccelDecayTest, AValueWithinAHundredthOfTheTargetSnapsToIt)
{
	CAI_AccelDecay smoother;
	smoother.Configure(10.0f, 100.0f, 0.5f, 0.2f);
	smoother.SetVelocity(50.0f);
	EXPECT_EQ(smoother.Step(9.995f, 10.0f, 0.1f), 10.0f);
	EXPECT_EQ(smoother.Step(10.005f, 10.0f, 0.1f), 10.0f);
	EXPECT_EQ(smoother.m_velocity, 50.0f) << "a snap leaves the velocity alone";
}

TEST(AccelDecayTest, TheDecayTimeSumsTenthSecondStepsUntilTheMinimumIsReached)
{
	CAI_AccelDecay smoother;
	smoother.Configure(10.0f, 100.0f, 0.5f, 0.5f);
	// 0.05 + 0.025 + 0.0125 + 0.00625: the fourth step brings 100 to 6.25.
	EXPECT_NEAR(smoother.m_decayTime, 0.09375f, 1e-6f);
	// The speed starts at the minimum, so no step is summed.
	smoother.Configure(10.0f, 10.0f, 0.5f, 0.5f);
	EXPECT_EQ(smoother.m_decayTime, 0.0f);
	// A decay of 0 never lowers the speed of 100 to the minimum of 0, so the sum stops at ten
	// steps of 0.1.
	smoother.Configure(0.0f, 100.0f, 0.5f, 0.0f);
	EXPECT_NEAR(smoother.m_decayTime, 1.0f, 1e-5f) << "at most ten steps";
}

TEST(AccelDecayTest, FarFromTheTargetItAcceleratesThenSettlesExactlyOnIt)
{
	CAI_AccelDecay smoother;
	smoother.Configure(10.0f, 100.0f, 0.5f, 0.5f);
	smoother.SetVelocity(0.0f);
	// From rest: the minimum speed, then half-way toward the maximum.
	const float first = smoother.Step(0.0f, 1000.0f, 0.1f);
	// 10 + (100 - 10) * 0.5 = 55; the value then moves by the mean of 0 and 55 over 0.1 s, which
	// is 2.75.
	EXPECT_NEAR(smoother.m_velocity, 55.0f, 1e-4f);
	EXPECT_NEAR(first, 0.1f * 55.0f / 2.0f, 1e-4f);
	// Downward the signs turn.
	smoother.SetVelocity(0.0f);
	EXPECT_LT(smoother.Step(0.0f, -1000.0f, 0.1f), 0.0f);
	// From afar it overshoots a little while braking, swings in and snaps
	// onto the target.
	float value = 0.0f;
	float highest = 0.0f;
	smoother.SetVelocity(0.0f);
	for (int i = 0; i < 60; ++i)
	{
		value = smoother.Step(value, 50.0f, 0.1f);
		highest = value > highest ? value : highest;
	}
	EXPECT_EQ(value, 50.0f);
	EXPECT_LT(highest, 55.0f);
}

TEST(AccelDecayTest, ChangingTheMaximumKeepsTheOtherSettings)
{
	CAI_AccelDecay smoother;
	smoother.Configure(10.0f, 100.0f, 0.25f, 0.5f);
	smoother.SetMaxVelocity(200.0f);
	EXPECT_EQ(smoother.m_maxVelocity, 200.0f);
	EXPECT_EQ(smoother.m_minVelocity, 10.0f);
	EXPECT_EQ(smoother.m_accel, 0.25f);
	EXPECT_EQ(smoother.m_invDecay, 0.5f);
}
} // namespace
