// Interpolated variables: finding the samples around a moment, blending,
// replacing near-simultaneous samples, extrapolation and the entity's delay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/core/entity/interpolatedvar.h"
#include "client/player/baseplayer.h"
#include "fakeengineclient.h"
#include "scopedglobal.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier1/convar.h"

namespace
{
class InterpolatedVarTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_History.BindValue(&m_Value, LATCH_SIMULATION_VAR);
		m_History.SetDelay(0.1f);
	}
	void Record(float time, const Vector &value)
	{
		m_Value = value;
		m_History.RecordSample(time);
	}

	CScopedTestGlobals m_Globals{gpGlobals};
	Vector m_Value{0, 0, 0};
	CInterpolatedVar<Vector> m_History{"test"};
};
} // namespace

TEST_F(InterpolatedVarTest, TheMomentBetweenTwoSamplesGivesTheirBlend)
{
	Record(1.0f, Vector(0, 0, 0));
	Record(1.1f, Vector(10, 20, 0));
	EXPECT_FALSE(m_History.InterpolateAt(1.15f));
	EXPECT_NEAR(m_Value.x, 5.0f, 1e-3f);
	EXPECT_NEAR(m_Value.y, 10.0f, 1e-3f);

	// Past the newest sample: the newest value, settled.
	EXPECT_TRUE(m_History.InterpolateAt(1.5f));
	EXPECT_EQ(m_Value, Vector(10, 20, 0));
}

TEST_F(InterpolatedVarTest, ASampleAlmostAtTheNewestReplacesIt)
{
	Record(1.0f, Vector(1, 0, 0));
	Record(1.00005f, Vector(2, 0, 0));
	EXPECT_EQ(m_History.GetSampleCount(), 1);
	EXPECT_EQ(m_History.GetSampleValue(0), Vector(2, 0, 0));
	// Recording answers whether the value changed.
	m_Value = Vector(2, 0, 0);
	EXPECT_FALSE(m_History.RecordSample(1.2f));
	EXPECT_EQ(m_History.GetLastNetworkedValue(), Vector(2, 0, 0));
}

TEST_F(InterpolatedVarTest, ExtrapolationRunsAlongTheLastTwoSamplesForABoundedTime)
{
	Record(1.0f, Vector(0, 0, 0));
	Record(1.1f, Vector(10, 0, 0));
	CInterpolationScope scope;
	scope.EnableExtrapolation(true);
	scope.SetTimeStamp(0.0f);
	// 0.05 s past the newest sample: half a step further.
	m_History.InterpolateAt(1.25f);
	EXPECT_NEAR(m_Value.x, 15.0f, 1e-3f);
	// Far past it the extension stops at 0.25 s.
	m_History.InterpolateAt(3.0f);
	EXPECT_NEAR(m_Value.x, 35.0f, 1e-3f);
}

TEST_F(InterpolatedVarTest, ThreeSamplesUseTheSplineUnlessLinearOnly)
{
	Record(1.0f, Vector(0, 0, 0));
	Record(1.1f, Vector(10, 0, 0));
	Record(1.2f, Vector(40, 0, 0));
	CInterpolatedVar<Vector>::SampleSearch search;
	ASSERT_TRUE(m_History.FindSamplesAround(1.25f, search, nullptr));
	EXPECT_TRUE(search.m_bSpline);
	EXPECT_NEAR(search.m_flFraction, 0.5f, 1e-4f);

	m_History.BindValue(&m_Value, LATCH_SIMULATION_VAR | INTERPOLATE_LINEAR_ONLY);
	ASSERT_TRUE(m_History.FindSamplesAround(1.25f, search, nullptr));
	EXPECT_FALSE(search.m_bSpline);
	m_History.InterpolateAt(1.25f);
	EXPECT_NEAR(m_Value.x, 25.0f, 1e-3f);
}

// The curve through three samples: exact on a straight line, behind the
// straight line between the newer two when the oldest shows a slower
// speed, and with the oldest moved along its segment when it lies further
// back than the newest lies ahead.
TEST_F(InterpolatedVarTest, TheSplineFollowsTheHermiteCurveThroughRealignedSamples)
{
	struct Case
	{
		float t0, x0, t1, x1, t2, x2, expected;
	};
	const Case cases[] = {
		{1.0f, 0.0f, 1.1f, 10.0f, 1.2f, 20.0f, 15.0f},	// constant speed
		{1.0f, 0.0f, 1.1f, 10.0f, 1.2f, 40.0f, 22.5f},	// speeding up: linear would give 25
		{0.9f, 0.0f, 1.1f, 10.0f, 1.2f, 40.0f, 21.875f}, // oldest realigned to 1.0 at 5
	};
	for (const Case &c : cases)
	{
		CInterpolatedVar<Vector> history("spline");
		history.BindValue(&m_Value, LATCH_SIMULATION_VAR);
		history.SetDelay(0.1f);
		for (const auto &[time, x] : {std::pair{c.t0, c.x0}, std::pair{c.t1, c.x1}, std::pair{c.t2, c.x2}})
		{
			m_Value = Vector(x, -x, 0);
			history.RecordSample(time);
		}
		history.InterpolateAt(1.25f);
		EXPECT_NEAR(m_Value.x, c.expected, 1e-3f) << "oldest at " << c.t0 << ", newest " << c.x2;
		EXPECT_NEAR(m_Value.y, -c.expected, 1e-3f);
	}
}

TEST_F(InterpolatedVarTest, AnglesBlendAlongTheShortArc)
{
	QAngle angles(0, 170, 0);
	CInterpolatedVar<QAngle> history("angles");
	history.BindValue(&angles, LATCH_SIMULATION_VAR | INTERPOLATE_LINEAR_ONLY);
	history.SetDelay(0.1f);
	history.RecordSample(1.0f);
	angles = QAngle(0, -170, 0);
	history.RecordSample(1.1f);
	history.InterpolateAt(1.15f);
	EXPECT_NEAR(std::abs(angles.y), 180.0f, 0.01f);
}

TEST_F(InterpolatedVarTest, TheEntityDelayIsWholeTicksOfClInterp)
{
	C_BaseEntity entity;
	// cl_interp 0.1 at 0.015 s: (1 + 7) ticks.
	EXPECT_NEAR(entity.ComputeInterpolationDelay(LATCH_SIMULATION_VAR), 8 * 0.015f, 1e-6f);
	// A single-player game shows entities simulated every tick one tick late.
	m_Globals->m_nMaxClients = 1;
	entity.m_bSimulatedEveryTick = true;
	EXPECT_NEAR(entity.ComputeInterpolationDelay(LATCH_SIMULATION_VAR), 0.015f, 1e-6f);
	EXPECT_NEAR(entity.ComputeInterpolationDelay(LATCH_ANIMATION_VAR), 8 * 0.015f, 1e-6f);
	// Without a tick interval (no level yet) there are no ticks to round to.
	m_Globals->m_nMaxClients = 2;
	const float interval = m_Globals->m_flIntervalPerTick;
	m_Globals->m_flIntervalPerTick = 0.0f;
	EXPECT_EQ(entity.ComputeInterpolationDelay(LATCH_SIMULATION_VAR), 0.0f);
	m_Globals->m_flIntervalPerTick = interval;
}

extern ConVar sv_alternateticks;

// A single-player server on alternate ticks sends updates two ticks apart:
// every delay counts two ticks where it counted one. A demo's entities keep
// the full delay even in a single-player game.
TEST_F(InterpolatedVarTest, TheDelayCountsAlternateTicksAndIgnoresTheShortcutInADemo)
{
	CFakeEngineClient fake;
	CScopedGlobal<IEngineClient> scopedEngine(engine, &fake);
	C_BaseEntity entity;
	entity.m_bSimulatedEveryTick = true;
	const struct
	{
		int maxClients;
		int alternate;
		bool demo;
		bool predicted;
		float ticks;
	} cases[] = {
		{1, 0, false, false, 1}, // single player: one tick late
		{1, 1, false, false, 2}, // alternate ticks: two
		{1, 1, false, true, 2},  // predicted: two as well
		{1, 1, true, false, 9},  // a demo: (2 + 7) ticks of cl_interp
		{1, 0, true, false, 8},  // a demo without alternate ticks: (1 + 7)
		{2, 1, false, false, 8}, // alternate ticks are single player only
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.maxClients << " clients, alternate " << c.alternate << ", demo "
										<< c.demo << ", predicted " << c.predicted);
		m_Globals->m_nMaxClients = c.maxClients;
		sv_alternateticks.SetIntValue(c.alternate);
		fake.m_bPlayingDemo = c.demo;
		entity.SetPredictionActive(c.predicted);
		EXPECT_NEAR(entity.ComputeInterpolationDelay(LATCH_SIMULATION_VAR), c.ticks * 0.015f, 1e-6f);
	}
	entity.SetPredictionActive(false);
	sv_alternateticks.SetIntValue(0);
}

// While prediction runs an entity, its samples are dated with the current
// (predicted) time, never its animation or simulation time, and it is drawn
// one tick late: a client-animated local player sets its own animation time
// each frame, which dated its predicted moves wrongly.
TEST_F(InterpolatedVarTest, APredictedEntityDatesItsSamplesNowAndIsOneTickLate)
{
	C_BaseEntity entity;
	m_Globals->m_flCurTime = 7.5f;
	entity.m_flAnimTime = 3.0f;
	entity.m_flSimulationTime = 4.0f;
	EXPECT_FLOAT_EQ(entity.GetLatchTime(LATCH_ANIMATION_VAR | LATCH_SIMULATION_VAR), 3.0f);
	EXPECT_FLOAT_EQ(entity.GetLatchTime(LATCH_SIMULATION_VAR), 4.0f);
	EXPECT_NEAR(entity.ComputeInterpolationDelay(LATCH_SIMULATION_VAR), 8 * 0.015f, 1e-6f);

	entity.SetPredictionActive(true);
	EXPECT_FLOAT_EQ(entity.GetLatchTime(LATCH_ANIMATION_VAR | LATCH_SIMULATION_VAR), 7.5f);
	EXPECT_FLOAT_EQ(entity.GetLatchTime(LATCH_SIMULATION_VAR), 7.5f);
	EXPECT_NEAR(entity.ComputeInterpolationDelay(LATCH_SIMULATION_VAR), 0.015f, 1e-6f);
	entity.SetPredictionActive(false);
}

// The rate a history shows: the linear rate between the samples around the
// moment, the spline's rates blended by the fraction, and while extrapolating
// the last span's rate, fading out over the second extrapolation limit.
TEST_F(InterpolatedVarTest, TheSmoothedRateFollowsTheSamplesAndFadesWhileExtrapolating)
{
	Record(1.0f, Vector(0, 0, 0));
	Record(1.1f, Vector(10, 0, 0));
	const struct
	{
		float now;
		bool extrapolate;
		float rate;
	} cases[] = {
		{1.15f, false, 100.0f}, // between the two samples
		{1.25f, false, 0.0f},   // past the newest, no extrapolation: standing
		{1.25f, true, 100.0f},  // extrapolating 0.05 s
		{1.6f, true, 40.0f},    // 0.4 s: 0.15 s into the fade of 0.25 s
		{3.0f, true, 0.0f},     // faded out
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.now);
		CInterpolationScope scope;
		scope.EnableExtrapolation(c.extrapolate);
		scope.SetTimeStamp(0.0f);
		Vector rate(-1, -1, -1);
		ASSERT_TRUE(m_History.GetSmoothedRate(&rate, c.now));
		EXPECT_NEAR(rate.x, c.rate, 1e-3f);
		EXPECT_EQ(rate.y, 0.0f);
	}

	// Speeding up from 100 to 300 units a second: halfway, 200.
	Record(1.2f, Vector(40, 0, 0));
	Vector rate;
	ASSERT_TRUE(m_History.GetSmoothedRate(&rate, 1.25f));
	EXPECT_NEAR(rate.x, 200.0f, 1e-2f);

	CInterpolatedVar<Vector> empty("empty");
	rate = Vector(7, 7, 7);
	EXPECT_FALSE(empty.GetSmoothedRate(&rate, 1.0f));
	EXPECT_EQ(rate, Vector(7, 7, 7));
}

TEST_F(InterpolatedVarTest, TheHistoryListingShowsEachSampleWithItsSpeed)
{
	Record(1.0f, Vector(0, 0, 0));
	Record(1.5f, Vector(30, 40, 0));
	CSpewCapture spew;
	m_History.PrintHistory();
	const std::string dashes(50, '-');
	EXPECT_EQ(spew.Text(), dashes + "\n" + "1.500000: (30.00 40.00 0.00), vel: 0.00\n" +
			"1.000000: (0.00 0.00 0.00), vel: -100.00\n" + dashes + "\n");
}

// The entity's previous placement is its second-newest sample; its estimated
// velocity the smoothed rate of its origin; clearing all histories seeds
// them from the current values.
TEST_F(InterpolatedVarTest, TheEntitysPreviousPlacementVelocityAndClearedHistories)
{
	C_BaseEntity entity;
	entity.SetupHistories();
	entity.m_vecOrigin = Vector(5, 0, 0);
	EXPECT_EQ(entity.GetPreviousLocalPosition(), Vector(5, 0, 0));
	entity.m_iv_vecOrigin.SetDelay(0.1f);
	entity.m_iv_vecOrigin.RecordSample(1.0f);
	entity.m_vecOrigin = Vector(25, 0, 0);
	entity.m_iv_vecOrigin.RecordSample(1.1f);
	EXPECT_EQ(entity.GetPreviousLocalPosition(), Vector(5, 0, 0));
	EXPECT_EQ(entity.GetPreviousLocalOrientation(), entity.m_angRotation);

	m_Globals->m_flCurTime = 1.15f;
	Vector velocity;
	entity.EstimateAbsoluteVelocity(velocity);
	EXPECT_NEAR(velocity.x, 200.0f, 1e-2f);

	entity.ClearAllHistories();
	EXPECT_EQ(entity.m_iv_vecOrigin.GetSampleCount(), 3);
	EXPECT_EQ(entity.GetPreviousLocalPosition(), Vector(25, 0, 0));
}

// A history far longer than its first room (a predicted entity records one
// sample per command), recorded over several seconds with replaced newest
// samples, the expiry of old ones, a clear and trims by interpolation: at
// every step it holds what a plain newest-first list under the same rules
// holds.
TEST_F(InterpolatedVarTest, ALongHistoryKeepsItsSamplesInOrderThroughGrowthExpiryAndTrims)
{
	struct Expected
	{
		float time;
		Vector value;
	};
	std::vector<Expected> expected; // newest first
	auto check = [&](int step) {
		ASSERT_EQ(m_History.GetSampleCount(), static_cast<int>(expected.size())) << step;
		for (size_t i = 0; i < expected.size(); ++i)
		{
			EXPECT_EQ(m_History.GetSampleTime(static_cast<int>(i)), expected[i].time) << step << " " << i;
			EXPECT_EQ(m_History.GetSampleValue(static_cast<int>(i)), expected[i].value) << step << " " << i;
		}
	};
	for (int step = 0; step < 400; ++step)
	{
		const float now = 1.0f + step * 0.015f;
		m_Globals->m_flCurTime = now;
		// Every seventh sample lands on the newest one and replaces it.
		const float time = step % 7 == 3 ? expected.front().time + 0.00005f : now;
		Record(time, Vector(static_cast<float>(step), 0, 0));
		while (!expected.empty() && time <= expected.front().time + 0.0001f)
			expected.erase(expected.begin());
		expected.insert(expected.begin(), Expected{time, Vector(static_cast<float>(step), 0, 0)});
		const float bound = now - 0.1f - 2.0f;
		for (size_t i = expected.size(); i-- > 3;)
		{
			if (expected[i].time <= bound)
				expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(i));
		}
		check(step);
		if (step == 250)
		{
			// Cleared: three samples of the current value at the current time.
			m_History.ClearHistory();
			expected.assign(3, Expected{now, m_Value});
			check(step);
		}
		if (step % 50 == 49)
		{
			// Reading 0.5 s back keeps the first sample older than 0.55 s
			// back and the two after it.
			const float at = now - 0.5f + 0.1f;
			m_History.InterpolateAt(at);
			const float dropBound = at - 0.1f - 0.05f;
			for (size_t i = 0; i < expected.size(); ++i)
			{
				if (expected[i].time < dropBound)
				{
					expected.resize(std::min(expected.size(), i + 3));
					break;
				}
			}
			check(step);
		}
	}
	// A copy holds the same samples.
	CInterpolatedVar<Vector> copy("copy");
	Vector copied;
	copy.BindValue(&copied, LATCH_SIMULATION_VAR);
	copy.CopyHistoryFrom(&m_History);
	ASSERT_EQ(copy.GetSampleCount(), m_History.GetSampleCount());
	for (int i = 0; i < copy.GetSampleCount(); ++i)
	{
		EXPECT_EQ(copy.GetSampleTime(i), m_History.GetSampleTime(i));
		EXPECT_EQ(copy.GetSampleValue(i), m_History.GetSampleValue(i));
	}
}

// A sample time that is not a number breaks the order of the times: expiry
// then still looks at every old sample.
TEST_F(InterpolatedVarTest, ANotANumberTimeStillLetsEveryExpiredSampleGo)
{
	m_Globals->m_flCurTime = 1.0f;
	Record(10.0f, Vector(1, 0, 0));
	Record(std::nanf(""), Vector(2, 0, 0));
	Record(0.5f, Vector(3, 0, 0));
	Record(0.6f, Vector(4, 0, 0));
	Record(0.7f, Vector(5, 0, 0));
	Record(0.8f, Vector(6, 0, 0));
	// Newest first: 0.8 0.7 0.6 0.5 NaN 10. At time 3 the bound is 0.9:
	// 0.6 and 0.5 go, though 10 (older, yet newer than the bound) stays.
	m_Globals->m_flCurTime = 3.0f;
	Record(0.9f, Vector(7, 0, 0));
	ASSERT_EQ(m_History.GetSampleCount(), 5);
	EXPECT_FLOAT_EQ(m_History.GetSampleTime(2), 0.7f);
	EXPECT_TRUE(std::isnan(m_History.GetSampleTime(3)));
	EXPECT_FLOAT_EQ(m_History.GetSampleTime(4), 10.0f);
}

// Changing the element count of a history with samples keeps each sample's
// leading elements and reads the new ones as zero.
TEST(InterpolatedVarArray, ChangingTheElementCountKeepsTheSamplesLeadingElements)
{
	CScopedTestGlobals globals{gpGlobals};
	float values[4] = {1, 2, 3, 4};
	CInterpolatedVarArray<float, 2> history("pose");
	history.BindValue(values, LATCH_ANIMATION_VAR);
	history.RecordSample(1.0f);
	values[0] = 5;
	history.RecordSample(1.1f);
	history.SetElementCount(4);
	ASSERT_EQ(history.GetSampleCount(), 2);
	EXPECT_EQ(history.GetSampleValue(0, 0), 5.0f);
	EXPECT_EQ(history.GetSampleValue(0, 1), 2.0f);
	EXPECT_EQ(history.GetSampleValue(0, 2), 0.0f);
	EXPECT_EQ(history.GetSampleValue(1, 0), 1.0f);
	EXPECT_EQ(history.GetSampleValue(1, 3), 0.0f);
	history.RecordSample(1.2f);
	EXPECT_EQ(history.GetSampleValue(0, 3), 4.0f);
	history.SetElementCount(1);
	EXPECT_EQ(history.GetSampleValue(0, 0), 5.0f);
	EXPECT_EQ(history.GetSampleValue(2, 0), 1.0f);
}
