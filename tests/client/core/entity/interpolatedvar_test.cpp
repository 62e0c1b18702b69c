// Interpolated variables: finding the samples around a moment, blending,
// replacing near-simultaneous samples, extrapolation and the entity's delay.
#include <gtest/gtest.h>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/core/entity/interpolatedvar.h"
#include "client/player/baseplayer.h"
#include "spewcapture.h"
#include "testglobals.h"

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
