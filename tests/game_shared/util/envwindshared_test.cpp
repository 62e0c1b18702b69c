// The shared wind model: direction wrapping, the speed's rise and fall, the
// same gusts whether stepped at once or in small steps, phases that last at
// least a tick, the bounded catch-up and the published wind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "game_shared/util/envwindshared.h"
#include "server/core/engineinterfaces.h"
#include "testglobals.h"

namespace
{
struct Gust
{
	float time;
	int direction;
	float target;
	bool inGust;
};

class WindModel : public ::testing::Test
{
protected:
	void SetUp() override { ResetWindVelocity(); }
	void TearDown() override { ResetWindVelocity(); }

	// Limits of a small test wind: calm 0..5, gusts 20..40, calm 1..3 s,
	// gusts of 1 s, direction changes of up to 30 degrees.
	static void Limits(CEnvWindShared &wind, float minDelay = 1.0f, float maxDelay = 2.0f, float duration = 1.0f)
	{
		wind.m_iMinWind = 0;
		wind.m_iMaxWind = 5;
		wind.m_iMinGust = 20;
		wind.m_iMaxGust = 40;
		wind.m_flMinGustDelay = minDelay;
		wind.m_flMaxGustDelay = maxDelay;
		wind.m_flGustDuration = duration;
		wind.m_iGustDirChange = 30;
	}

	// The phase changes met while stepping to the end in steps of the size.
	std::vector<Gust> Phases(CEnvWindShared &wind, float end, float step)
	{
		std::vector<Gust> phases;
		bool inGust = wind.m_bInGust;
		float lastEnd = wind.m_flPhaseEndTime;
		for (float t = wind.m_flSimulatedTime + step; t <= end + step * 0.5f; t += step)
		{
			m_Globals->m_flCurTime = t;
			wind.WindThink(t);
			if (wind.m_bInGust != inGust || wind.m_flPhaseEndTime != lastEnd)
				phases.push_back({wind.m_flPhaseEndTime, wind.m_iWindDir, wind.m_flTargetWindSpeed, wind.m_bInGust});
			inGust = wind.m_bInGust;
			lastEnd = wind.m_flPhaseEndTime;
		}
		return phases;
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f};
};

TEST_F(WindModel, DirectionsWrapThroughTheSixteenBitAngle)
{
	struct Case
	{
		int direction, change, expected;
	} const cases[] = {
		{90, 0, 90}, {10, 0, 9}, {9, 0, 8}, {350, 0, 349}, {350, 20, 9}, {5, -15, 350}, {0, -10, 350},
		{359, 0, 358}, {45, 0, 45}, {0, 0, 0}, {180, 180, 0},
		// Sums far outside a turn still give a direction, never undefined
		// arithmetic.
		{2147483647, 2147483647, CEnvWindShared::WrapDirection(2147483647, 2147483647)},
	};
	for (const Case &c : cases)
	{
		const int wrapped = CEnvWindShared::WrapDirection(c.direction, c.change);
		EXPECT_EQ(wrapped, c.expected) << c.direction << " + " << c.change;
		EXPECT_GE(wrapped, 0);
		EXPECT_LT(wrapped, 360);
	}
}

// Every sum near a turn (looked up, not worked out, by the model) wraps as
// the float steps give it: x 182.04444885253906f, truncated, masked to 16
// bits, x 0.0054931640625f, truncated.
TEST_F(WindModel, EverySumNearATurnWrapsAsTheFloatStepsGiveIt)
{
	for (int sum = -1100; sum <= 1100; ++sum)
	{
		const float units = static_cast<float>(sum) * 182.04444885253906f;
		const int expected = static_cast<int>(static_cast<float>(static_cast<int64_t>(units) & 0xFFFF) *
			0.0054931640625f);
		ASSERT_EQ(CEnvWindShared::WrapDirection(sum, 0), expected) << sum;
		ASSERT_EQ(CEnvWindShared::WrapDirection(0, sum), expected) << sum;
	}
}

TEST_F(WindModel, WithoutAChangeOfDirectionEveryGustLosesADegreeOffTheDiagonals)
{
	CEnvWindShared wind;
	Limits(wind);
	wind.m_iGustDirChange = 0;
	wind.Init(1, 7, 10.0f, 90, 0.0f);
	for (const Gust &gust : Phases(wind, 40.0f, 0.015f))
		EXPECT_EQ(gust.direction, 90);

	CEnvWindShared drifting;
	Limits(drifting);
	drifting.m_iGustDirChange = 0;
	drifting.Init(1, 7, 10.0f, 10, 0.0f);
	std::vector<int> directions;
	for (const Gust &gust : Phases(drifting, 40.0f, 0.015f))
	{
		if (gust.inGust)
			directions.push_back(gust.direction);
	}
	ASSERT_GE(directions.size(), 3u);
	for (size_t i = 0; i < directions.size(); ++i)
		EXPECT_EQ(directions[i], std::max(0, 9 - static_cast<int>(i))) << "gust " << i;
}

TEST_F(WindModel, SpeedRisesTenTimesFasterThanItFalls)
{
	CEnvWindShared rising;
	rising.Init(1, 1, 10.0f, 0, 0.0f);
	rising.m_bInGust = false;
	rising.m_flPhaseEndTime = 100.0f;
	rising.m_flTargetWindSpeed = 30.0f;
	rising.WindThink(10.1f);
	EXPECT_NEAR(rising.m_flWindSpeed, 15.0f, 1e-3f);
	rising.WindThink(10.2f);
	EXPECT_NEAR(rising.m_flWindSpeed, 30.0f, 1e-3f);

	CEnvWindShared falling;
	falling.Init(1, 1, 10.0f, 0, 30.0f);
	falling.m_bInGust = false;
	falling.m_flPhaseEndTime = 100.0f;
	falling.m_flTargetWindSpeed = 0.0f;
	falling.WindThink(11.0f);
	EXPECT_NEAR(falling.m_flWindSpeed, 15.0f, 1e-3f);
	falling.WindThink(11.999f);
	EXPECT_GT(falling.m_flWindSpeed, 0.0f);
	falling.WindThink(12.0f);
	EXPECT_NEAR(falling.m_flWindSpeed, 0.0f, 1e-3f);
}

TEST_F(WindModel, OneLargeStepGivesTheGustsOfManySmallOnes)
{
	CEnvWindShared stepped;
	Limits(stepped);
	stepped.Init(3, 12345, 10.0f, 200, 0.0f);
	const std::vector<Gust> phases = Phases(stepped, 70.0f, 0.015f);
	ASSERT_GT(phases.size(), 10u);

	CEnvWindShared once;
	Limits(once);
	once.Init(3, 12345, 10.0f, 200, 0.0f);
	m_Globals->m_flCurTime = stepped.m_flSimulatedTime;
	once.WindThink(stepped.m_flSimulatedTime);
	EXPECT_EQ(once.m_iWindDir, stepped.m_iWindDir);
	EXPECT_EQ(once.m_flTargetWindSpeed, stepped.m_flTargetWindSpeed);
	EXPECT_EQ(once.m_flPhaseEndTime, stepped.m_flPhaseEndTime);
	EXPECT_EQ(once.m_bInGust, stepped.m_bInGust);
	EXPECT_NEAR(once.m_flWindSpeed, stepped.m_flWindSpeed, 1e-2f);
	EXPECT_EQ(once.m_flDirVariation, stepped.m_flDirVariation) << "the variation follows the 0.1-s steps only";
	EXPECT_EQ(once.m_flSpeedVariation, stepped.m_flSpeedVariation);

	// The first switch, due at the start time, ends the gust Init set up.
	EXPECT_FALSE(phases.front().inGust);
	EXPECT_LE(phases.front().target, 5.0f);
}

TEST_F(WindModel, ACallAtThePhaseEndDoesNotEndThePhase)
{
	CEnvWindShared wind;
	Limits(wind);
	wind.Init(1, 5, 10.0f, 0, 0.0f);
	wind.WindThink(10.0f);
	EXPECT_TRUE(wind.m_bInGust) << "the switch due at the start time waits for a later call";
	wind.WindThink(10.001f);
	EXPECT_FALSE(wind.m_bInGust);
	const float end = wind.m_flPhaseEndTime;
	wind.WindThink(end);
	EXPECT_FALSE(wind.m_bInGust);
	EXPECT_GE(end - 10.0f, 1.0f) << "a calm spell lasts at least the minimum delay";
	EXPECT_LE(end - 10.0f, 3.0f);
}

TEST_F(WindModel, PhasesOfNoLengthLastATick)
{
	struct Case
	{
		float minDelay, maxDelay, duration;
	} const cases[] = {{0, 0, 0}, {-5, -5, -1}, {NAN, NAN, NAN}, {0, 0, 1}};
	for (const Case &c : cases)
	{
		CEnvWindShared wind;
		Limits(wind, c.minDelay, c.maxDelay, c.duration);
		wind.Init(1, 9, 10.0f, 0, 0.0f);
		m_Globals->m_flCurTime = 11.0f;
		EXPECT_NEAR(wind.WindThink(11.0f), 0.01f, 1e-4f);
		EXPECT_EQ(wind.m_flSimulatedTime, 11.0f) << "caught up in one call";
		EXPECT_GE(wind.m_flPhaseEndTime, 11.0f);
		EXPECT_LE(wind.m_flPhaseEndTime, 11.0f + (c.duration > 0 ? c.duration : 0.015f) + 0.016f);
	}
}

TEST_F(WindModel, AnyTimeCostsABoundedNumberOfSteps)
{
	CEnvWindShared wind;
	Limits(wind, 0, 0, 0);
	wind.Init(1, 9, 10.0f, 0, 0.0f);
	m_Globals->m_flCurTime = 10.0f;
	wind.WindThink(INFINITY);
	// A far time is reached step by step over later calls.
	EXPECT_TRUE(std::isfinite(wind.m_flPhaseEndTime));
	EXPECT_LT(wind.m_flPhaseEndTime, 1.0e5f);
	EXPECT_GT(wind.m_flNextVariationTime, 10.0f + 0.09f * CEnvWindShared::kMaxStepsPerCall);
	EXPECT_TRUE(std::isfinite(wind.m_flNextVariationTime));
	wind.WindThink(NAN);
}

// A catch-up longer than a call steps (gusts a tick long, three calls' worth
// and more) goes on with each later call and ends where tick steps end.
TEST_F(WindModel, ALongCatchUpGoesOnCallAfterCallAndEndsWhereTickStepsDo)
{
	const float end = 10.0f + 3.2f * CEnvWindShared::kMaxStepsPerCall * 0.015f;
	CEnvWindShared stepped;
	Limits(stepped, 0, 0, 0);
	stepped.Init(1, 77, 10.0f, 100, 0.0f);
	Phases(stepped, end, 0.015f);
	const float t = stepped.m_flSimulatedTime;

	CEnvWindShared once;
	Limits(once, 0, 0, 0);
	once.Init(1, 77, 10.0f, 100, 0.0f);
	int calls = 0;
	while (calls < 10 && !(once.m_flSimulatedTime == t && once.m_flNextVariationTime > t))
	{
		once.WindThink(t);
		++calls;
		if (calls == 1)
		{
			EXPECT_LT(once.m_flSimulatedTime, t) << "the first call steps only its share";
		}
	}
	EXPECT_EQ(calls, 4);
	EXPECT_EQ(once.m_iWindDir, stepped.m_iWindDir);
	EXPECT_EQ(once.m_flTargetWindSpeed, stepped.m_flTargetWindSpeed);
	EXPECT_EQ(once.m_flPhaseEndTime, stepped.m_flPhaseEndTime);
	EXPECT_EQ(once.m_bInGust, stepped.m_bInGust);
	EXPECT_EQ(once.m_flDirVariation, stepped.m_flDirVariation);
	EXPECT_NEAR(once.m_flWindSpeed, stepped.m_flWindSpeed, 1e-2f);
}

TEST_F(WindModel, PublishesTheWindOfItsLastStep)
{
	CEnvWindShared wind;
	wind.Init(1, 2, 10.0f, 90, 20.0f);
	wind.m_flTargetWindSpeed = 20.0f;
	wind.m_flPhaseEndTime = 100.0f;
	wind.m_bInGust = false;
	wind.WindThink(10.05f);
	Vector velocity;
	GetWindVelocity(0.0f, &velocity);
	const float length = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
	EXPECT_NEAR(length, 20.0f * wind.m_flSpeedVariation, 1e-3f);
	EXPECT_GE(length, 16.0f);
	EXPECT_LE(length, 24.0f);
	EXPECT_EQ(velocity.z, 0.0f);
	const float yaw = std::atan2(velocity.y, velocity.x) * 57.29578f;
	EXPECT_NEAR(yaw, 90.0f + wind.m_flDirVariation, 1e-3f);
	ResetWindVelocity();
	GetWindVelocity(0.0f, &velocity);
	EXPECT_EQ(velocity, Vector(0, 0, 0));
}
} // namespace
