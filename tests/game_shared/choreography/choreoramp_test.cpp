#include <gtest/gtest.h>

#include <limits>

#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoramp.h"
#include "game_shared/choreography/choreoscene.h"

namespace
{
const int kLinear = 0x0606;

// An event from 0 to 2 with samples (0.5, 0.2) and (1.5, 0.8).
void AddTwoSamples(CChoreoEvent &event, int curveType)
{
	event.SetEndTime(2.0f);
	event.AddRampSample(0.5f, 0.2f, false)->SetCurveType(curveType);
	event.AddRampSample(1.5f, 0.8f, false)->SetCurveType(curveType);
}
} // namespace

TEST(EvaluateCurve, LinearSamplesWithActiveEdgesReachZeroAtBothEnds)
{
	CChoreoEvent event(nullptr);
	AddTwoSamples(event, kLinear);
	event.SetRampEdgeActive(true, true);
	event.SetRampEdgeActive(false, true);
	event.SetRampEdge(true, kLinear, 0.0f);
	event.SetRampEdge(false, kLinear, 0.0f);
	const struct
	{
		float time, value;
	} cases[] = {{1.0f, 0.5f}, {0.25f, 0.1f}, {1.75f, 0.4f}, {0.5f, 0.2f}, {1.5f, 0.8f}, {0.0f, 0.0f}, {2.0f, 0.0f}};
	for (const auto &c : cases)
		EXPECT_NEAR(EvaluateCurve(&event, c.time), c.value, 1e-5f) << c.time;
}

TEST(EvaluateCurve, InactiveEdgesBlendTheDefaultKindIntoTheOuterSegments)
{
	CChoreoEvent event(nullptr);
	AddTwoSamples(event, kLinear);
	// Before the first sample the segment runs from the synthetic (0, 0) of
	// default type (kind 1 out) into a linear sample: neither pure kind.
	const float blended = EvaluateCurve(&event, 0.25f);
	EXPECT_GE(blended, 0.0f);
	EXPECT_LE(blended, 1.0f);
	EXPECT_NEAR(EvaluateCurve(&event, 1.0f), 0.5f, 1e-5f);

	// Curve type 0 everywhere evaluates kind 1 on both sides.
	CChoreoEvent plain(nullptr);
	AddTwoSamples(plain, 0);
	CChoreoEvent explicitKinds(nullptr);
	AddTwoSamples(explicitKinds, 0x0101);
	for (float t : {0.1f, 0.7f, 1.0f, 1.9f})
		EXPECT_FLOAT_EQ(EvaluateCurve(&plain, t), EvaluateCurve(&explicitKinds, t)) << t;
}

TEST(EvaluateCurve, HoldKindsKeepOneSampleValue)
{
	CChoreoEvent event(nullptr);
	event.SetEndTime(3.0f);
	event.AddRampSample(1.0f, 0.3f, false)->SetCurveType(0x060F); // out: hold
	event.AddRampSample(2.0f, 0.9f, false)->SetCurveType(0x0F06); // in: hold (after a hold out)
	event.AddRampSample(2.5f, 0.6f, false)->SetCurveType(0x0F06); // in: hold
	EXPECT_FLOAT_EQ(EvaluateCurve(&event, 1.5f), 0.3f);  // out kind 15 wins over the next sample's in kind
	EXPECT_FLOAT_EQ(EvaluateCurve(&event, 2.25f), 0.6f); // in kind 15: the segment takes the end's value
}

TEST(EvaluateCurve, NoEndNoSamplesAndClamping)
{
	CChoreoEvent event(nullptr);
	EXPECT_EQ(EvaluateCurve(&event, 0.5f), 0.0f); // no end time
	event.SetEndTime(1.0f);
	EXPECT_EQ(EvaluateCurve(&event, 0.5f), 1.0f); // no samples

	// A Catmull-Rom overshoot past 1 is clamped.
	CChoreoEvent peak(nullptr);
	peak.SetEndTime(4.0f);
	peak.AddRampSample(1.0f, 0.0f, false);
	peak.AddRampSample(2.0f, 1.0f, false);
	peak.AddRampSample(3.0f, 1.0f, false);
	peak.AddRampSample(3.2f, 0.0f, false);
	for (float t = 0.0f; t <= 4.0f; t += 0.05f)
	{
		const float value = EvaluateCurve(&peak, t);
		EXPECT_GE(value, 0.0f) << t;
		EXPECT_LE(value, 1.0f) << t;
	}
}

TEST(EvaluateCurve, UnsortedAndNonFiniteSamplesStillEnd)
{
	CChoreoEvent event(nullptr);
	event.SetEndTime(2.0f);
	const float times[] = {1.5f, 0.2f, std::numeric_limits<float>::quiet_NaN(), 1.0f, -3.0f,
		std::numeric_limits<float>::infinity()};
	for (float time : times)
		event.AddRampSample(time, 0.5f, false);
	for (float t : {-1.0f, 0.0f, 0.7f, 1.9f, 5.0f, std::numeric_limits<float>::quiet_NaN()})
		EvaluateCurve(&event, t); // ends, whatever the answer
}

TEST(IntensityAt, MultipliesTheEventRampByTheSceneRamp)
{
	CChoreoScene scene(nullptr);
	CChoreoEvent *event = scene.NewEvent();
	event->SetStartTime(1.0f);
	event->SetEndTime(3.0f);
	for (float t : {0.0f, 1.0f, 2.0f, 3.0f, 10.0f})
		EXPECT_EQ(event->IntensityAt(event, t), 1.0f) << t;

	event->SetEndTime(-1.0f);
	EXPECT_EQ(event->IntensityAt(event, 2.0f), 0.0f);

	// Scene ramp at 0.5 from 0 to the scene's end (3): the event's ramp is
	// measured from its start, the scene's from the scene's.
	event->SetEndTime(3.0f);
	scene.AddRampSample(0.0f, 0.5f, false)->SetCurveType(kLinear);
	scene.AddRampSample(3.0f, 0.5f, false)->SetCurveType(kLinear);
	event->AddRampSample(0.0f, 0.4f, false)->SetCurveType(kLinear);
	event->AddRampSample(2.0f, 0.4f, false)->SetCurveType(kLinear);
	EXPECT_NEAR(event->IntensityAt(event, 2.0f), 0.2f, 1e-6f);
	EXPECT_NEAR(event->RampValueAt(event, 2.0f), 0.4f, 1e-6f);
}

TEST(ResortRamp, SortsThenTrimsPastTheDurationWithATolerance)
{
	CChoreoEvent event(nullptr);
	event.SetEndTime(2.0f);
	for (float time : {1.5f, 2.01f, 0.5f, 2.02f, -0.1f})
		event.AddRampSample(time, 0.5f, false);
	event.ResortRamp();
	ASSERT_EQ(event.NumRampSamples(), 3);
	EXPECT_FLOAT_EQ(event.RampSampleAt(0)->Time(), 0.5f);
	EXPECT_FLOAT_EQ(event.RampSampleAt(1)->Time(), 1.5f);
	EXPECT_FLOAT_EQ(event.RampSampleAt(2)->Time(), 2.01f);
	EXPECT_EQ(event.RampSampleAt(3), nullptr);
	event.DeleteRampSample(7); // ignored
	EXPECT_EQ(event.NumRampSamples(), 3);
}
