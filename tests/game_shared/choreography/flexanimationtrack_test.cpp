/*
 * Checks how CFlexAnimationTrack turns samples into flex values, and how the owning event creates,
 * finds, trims and removes tracks. MakeOwner gives an event its type and time range and returns
 * it, so that a track can be added in the same expression. Samples sit at times relative to the
 * event's start and hold fractions of the range from min to max. Value takes a scene time and maps
 * the result into that range, while EvaluateRelative takes a relative time and returns the bare
 * fraction.
 */
#include <gtest/gtest.h>

#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/flexanimationtrack.h"

namespace
{
CChoreoEvent *MakeOwner(CChoreoEvent &event, float start, float end)
{
	event.SetEventType(CChoreoEvent::FLEXANIMATION);
	event.SetStartTime(start);
	event.SetEndTime(end);
	return &event;
}
} // namespace

TEST(FlexAnimationTrack, WithoutSamplesTheZeroFractionHolds)
{
	CChoreoEvent event(nullptr);
	CFlexAnimationTrack *track = MakeOwner(event, 2.0f, 4.0f)->AddFlexAnimationTrack("jaw_drop");
	track->SetMin(-1.0f);
	track->SetMax(1.0f);
	// Zero lies at (0 - -1) / (1 - -1) = 0.5 of the range. Without samples that fraction holds
	// inside and outside the event, and maps back to -1 + 0.5 * 2 = 0.
	EXPECT_EQ(track->ZeroValueFraction(), 0.5f);
	for (float t : {0.0f, 2.0f, 3.0f, 4.0f, 9.0f})
		EXPECT_FLOAT_EQ(track->Value(t), 0.0f) << t;
	EXPECT_FLOAT_EQ(track->EvaluateRelative(1.0f), 0.5f);

	// min equal to max: zero fraction 0, values unmapped.
	CFlexAnimationTrack *flat = event.AddFlexAnimationTrack("flat");
	EXPECT_EQ(flat->ZeroValueFraction(), 0.0f);
	flat->AddSample(0.0f, 0.3f)->SetCurveType(0x0606);
	flat->AddSample(2.0f, 0.3f)->SetCurveType(0x0606);
	// Scene time 3 is relative time 1, between the two samples of 0.3. With no range to map into,
	// the fraction itself is the value.
	EXPECT_FLOAT_EQ(flat->Value(3.0f), 0.3f);
}

TEST(FlexAnimationTrack, EdgesOutsideTheEvent)
{
	CChoreoEvent event(nullptr);
	CFlexAnimationTrack *track = MakeOwner(event, 2.0f, 4.0f)->AddFlexAnimationTrack("lid");
	track->SetMin(0.0f);
	track->SetMax(10.0f);
	track->SetEdgeActive(true, true);
	track->SetEdgeInfo(true, 0, 0.3f);
	// The first argument true picks the left edge. Before the event its 0.3 applies, mapped to 0.3
	// * 10 = 3.
	EXPECT_FLOAT_EQ(track->Value(1.0f), 3.0f);
	EXPECT_FLOAT_EQ(track->Value(5.0f), 0.0f); // inactive right edge: the zero fraction (0) mapped
	EXPECT_EQ(track->EdgeZeroValue(false), 0.0f);
	EXPECT_FLOAT_EQ(track->EdgeZeroValue(true), 0.3f);
	// Balance has its own neutral value of 0.5, whatever the amount edge is set to.
	EXPECT_EQ(track->EdgeZeroValueFor(CFlexAnimationTrack::SAMPLE_BALANCE, true), 0.5f);
}

TEST(FlexAnimationTrack, AnExactHitIsEvaluatedOnTheSegmentThatStartsThere)
{
	CChoreoEvent event(nullptr);
	CFlexAnimationTrack *track = MakeOwner(event, 0.0f, 5.0f)->AddFlexAnimationTrack("jaw_drop");
	track->SetMax(1.0f);
	for (int i = 1; i <= 4; ++i)
	{
		track->AddSample(static_cast<float>(i), 0.1f * i);
		event.AddRampSample(static_cast<float>(i), 0.1f * i, false);
	}
	// Index 2 is the sample at time 3, so the hold covers the segment from 3 to 4.
	track->SampleAt(2)->SetCurveType(CURVE_KIND_HOLD);
	event.RampSampleAt(2)->SetCurveType(CURVE_KIND_HOLD);
	EXPECT_FLOAT_EQ(track->EvaluateRelative(4.0f), 0.4f);
	// The two evaluators differ on an exact hit. At 4 the track has moved on to the sample there
	// and gives 0.4, while EvaluateCurve still gives the 0.3 held since time 3.
	EXPECT_FLOAT_EQ(EvaluateCurve(&event, 4.0f), 0.3f);
	EXPECT_FLOAT_EQ(track->EvaluateRelative(3.5f), 0.3f); // the hold segment
}

TEST(FlexAnimationTrack, ComboBalanceSharesTheAmountBetweenSides)
{
	CChoreoEvent event(nullptr);
	CFlexAnimationTrack *track = MakeOwner(event, 0.0f, 2.0f)->AddFlexAnimationTrack("lid_raiser");
	track->SetComboType(true);
	track->SetMax(1.0f);
	track->AddSample(0.0f, 0.8f)->SetCurveType(0x0606);
	track->AddSample(2.0f, 0.8f)->SetCurveType(0x0606);
	const struct
	{
		// Balance 0.5 gives both sides the full amount; away from it one side is scaled down. At
		// 0.75 side 0 gets 0.8 * (1 - 0.75) / 0.5 = 0.4, and at 0.25 side 1 gets 0.8 * 0.25 / 0.5
		// = 0.4.
		float balance, side0, side1;
	} cases[] = {{0.75f, 0.4f, 0.8f}, {0.25f, 0.8f, 0.4f}, {0.5f, 0.8f, 0.8f}};
	for (const auto &c : cases)
	{
		track->ClearSamples();
		track->AddSample(0.0f, 0.8f)->SetCurveType(0x0606);
		track->AddSample(2.0f, 0.8f)->SetCurveType(0x0606);
		track->AddSample(0.0f, c.balance, CFlexAnimationTrack::SAMPLE_BALANCE)->SetCurveType(0x0606);
		track->AddSample(2.0f, c.balance, CFlexAnimationTrack::SAMPLE_BALANCE)->SetCurveType(0x0606);
		EXPECT_NEAR(track->ValueForSide(1.0f, 0), c.side0, 1e-6f) << c.balance;
		EXPECT_NEAR(track->ValueForSide(1.0f, 1), c.side1, 1e-6f) << c.balance;
	}
	EXPECT_EQ(track->BalanceAt(3.0f), 0.5f);
	EXPECT_EQ(track->ValueAt(-1.0f, CFlexAnimationTrack::SAMPLE_BALANCE), 0.5f);

	track->SetComboType(false);
	EXPECT_EQ(track->BalanceAt(1.0f), 1.0f);
	track->SetFlexControllerIndex(0, 7);
	track->SetFlexControllerIndex(1, 9);
	// Slot 1 holds 9, but a track that is not a combo answers with slot 0 for either side. The
	// stored 9 shows again once the combo type is back.
	EXPECT_EQ(track->FlexControllerIndex(1), 7);
	track->SetComboType(true);
	EXPECT_EQ(track->FlexControllerIndex(1), 9);
}

TEST(FlexAnimationTrack, ShorteningTheEventTrimsBothCurvesWithoutTolerance)
{
	CChoreoEvent event(nullptr);
	CFlexAnimationTrack *track = MakeOwner(event, 0.0f, 2.0f)->AddFlexAnimationTrack("Jaw_Drop");
	track->AddSample(1.6f, 0.5f);
	track->AddSample(0.4f, 0.5f);
	track->AddSample(1.5f, 0.5f);
	track->AddSample(1.7f, 0.5f, CFlexAnimationTrack::SAMPLE_BALANCE);
	track->AddSample(1.0f, 0.5f, CFlexAnimationTrack::SAMPLE_BALANCE);
	// Setting the end time does the trimming: 1.6 and 1.7 lie past 1.5 and go, while the sample
	// exactly at 1.5 stays.
	event.SetEndTime(1.5f);
	ASSERT_EQ(track->NumSamples(), 2);
	EXPECT_EQ(track->SampleAt(0)->Time(), 0.4f); // the amount curve is sorted
	EXPECT_EQ(track->SampleAt(1)->Time(), 1.5f);
	ASSERT_EQ(track->NumSamples(CFlexAnimationTrack::SAMPLE_BALANCE), 1);
	EXPECT_EQ(track->SampleAt(0, CFlexAnimationTrack::SAMPLE_BALANCE)->Time(), 1.0f);

	EXPECT_EQ(event.FindFlexAnimationTrack("jaw_drop"), track);
	EXPECT_EQ(event.FindFlexAnimationTrack("lid"), nullptr);
	event.RemoveFlexAnimationTrack(5); // nothing
	event.RemoveFlexAnimationTrack(0);
	EXPECT_EQ(event.NumFlexAnimationTracks(), 0);
}

TEST(FlexAnimationTrack, CopyTakesEverythingButTheOwner)
{
	CChoreoEvent event(nullptr);
	CFlexAnimationTrack *track = MakeOwner(event, 0.0f, 2.0f)->AddFlexAnimationTrack("jaw_drop");
	track->SetTrackActive(true);
	track->SetComboType(true);
	track->SetMin(-2.0f);
	track->SetMax(3.0f);
	track->SetFlexControllerIndex(1, 4);
	track->SetEdgeActive(false, true);
	track->SetEdgeInfo(false, 0x0606, 0.25f);
	track->AddSample(1.0f, 0.5f)->SetCurveType(0x0203);
	const CFlexAnimationTrack copy(track);
	EXPECT_EQ(copy.Owner(), nullptr);
	EXPECT_STREQ(copy.FlexControllerName(), "jaw_drop");
	EXPECT_TRUE(copy.IsTrackActive() && copy.IsComboType());
	EXPECT_EQ(copy.Min(), -2.0f);
	EXPECT_EQ(copy.Max(), 3.0f);
	// Slot 1 is readable here only because the combo flag was copied as well.
	EXPECT_EQ(copy.FlexControllerIndex(1), 4);
	EXPECT_EQ(copy.EdgeCurveType(false), 0x0606);
	EXPECT_EQ(copy.NumSamples(), 1);

	// A track built from an event alone has an empty name, not a null one.
	const CFlexAnimationTrack unnamed(&event);
	EXPECT_STREQ(unnamed.FlexControllerName(), "");
}
