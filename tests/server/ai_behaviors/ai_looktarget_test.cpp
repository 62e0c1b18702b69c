/*
 * Checks when a look target may be chosen, how look targets are walked and what a save keeps.
 * IsEligible depends on the disabled state, the end of the last reservation and, when a looker is
 * given, its distance. Reservations are compared with the current time, so the tests set the clock
 * themselves before reserving.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recordingoverlay.h"
#include "savedlevelbuffer.h"
#include "server/ai_behaviors/ai_looktarget.h"
#include "server/core/engineinterfaces.h"
#include "tests/server/ai/npctest.h"

namespace
{
class LookTargetTest : public NpcTest
{
protected:
	CAI_LookTarget *MakeTarget(const Vector &origin, float maxDist, int spawnFlags = 0)
	{
		CAI_LookTarget *target = Make<CAI_LookTarget>("ai_looktarget", "look");
		target->SetAbsoluteOrigin(origin);
		target->m_flMaxDist = maxDist;
		target->m_spawnflags = spawnFlags;
		return target;
	}
	// Swaps the global debugoverlay for a recorder during one draw and puts it back before the
	// recorder goes out of scope, as the global would otherwise point at a dead object. The lines
	// come back in drawing order, so callers look at the end for the verdict.
	std::vector<std::string> OverlayLines(CAI_LookTarget *target)
	{
		CRecordingOverlay overlay;
		IDebugOverlay *saved = debugoverlay;
		debugoverlay = &overlay;
		target->m_debugOverlays |= OVERLAY_TEXT_BIT;
		target->DrawDebugText();
		debugoverlay = saved;
		std::vector<std::string> texts;
		for (const CRecordingOverlay::Text &text : overlay.m_Texts)
			texts.push_back(text.text);
		return texts;
	}
};

TEST_F(LookTargetTest, ReservingBlocksForTheDurationAndOnlyOnceTargetsForGood)
{
	for (int flags : {0, SF_LOOKTARGET_ONLYONCE})
	{
		SCOPED_TRACE(flags);
		SetTime(10.0f);
		CAI_LookTarget *target = MakeTarget(Vector(0, 0, 0), 100.0f, flags);
		// Without a looker there is no distance to test, so only the time and the disabled state
		// count.
		EXPECT_TRUE(target->IsEligible(nullptr));
		EXPECT_TRUE(target->Reserve(5.0f));
		EXPECT_FALSE(target->IsEligible(nullptr));
		EXPECT_EQ(OverlayLines(target).back(), "NOT Eligible for selection");
		// Reserved at 10 for 5 seconds, the target is still blocked at exactly 15 and free only
		// after it.
		SetTime(15.0f);
		EXPECT_FALSE(target->IsEligible(nullptr)) << "not before the reservation ends";
		SetTime(15.5f);
		EXPECT_EQ(target->IsEligible(nullptr), flags == 0);
		EXPECT_EQ(target->IsEnabled(), flags == 0);
		const std::vector<std::string> lines = OverlayLines(target);
		if (flags)
		{
			// size() is unsigned, so with fewer than two lines the subtraction below would wrap
			// around; the ASSERT stops the test first.
			ASSERT_GE(lines.size(), 2u);
			EXPECT_EQ(lines[lines.size() - 2], "DISABLED");
			EXPECT_EQ(lines.back(), "NOT Eligible for selection");
		}
		else
		{
			EXPECT_EQ(lines.back(), "Eligible");
		}
	}
}

TEST_F(LookTargetTest, TheMaximumDistanceIsMeasuredToTheLookersCentre)
{
	SetTime(10.0f);
	// The NPC's box runs from z 0 to 72: its centre is 36 units up.
	CAI_BaseNPC *looker = MakeNpc(Vector(0, 0, 0), 0.0f);
	// A maximum of 0 demands the exact centre and does not mean unlimited. From the centre at z
	// 36, (30, 0, 76) is 30 across and 40 up, exactly 50 away and still accepted; at z 77 it is 30
	// and 41, about 50.8, and refused.
	struct Case
	{
		Vector origin;
		float maxDist;
		bool eligible;
	} cases[] = {
		{Vector(0, 0, 36), 0.0f, true},
		{Vector(0, 0, 37), 0.0f, false},
		{Vector(30, 0, 76), 50.0f, true},
		{Vector(30, 0, 77), 50.0f, false},
	};
	for (const Case &c : cases)
	{
		CAI_LookTarget *target = MakeTarget(c.origin, c.maxDist);
		EXPECT_EQ(target->IsEligible(looker), c.eligible) << c.origin.z << " " << c.maxDist;
		// Being disabled outweighs the distance, also for the cases that were in range.
		target->Disable();
		EXPECT_FALSE(target->IsEligible(looker));
	}
}

TEST_F(LookTargetTest, TheWalkVisitsEveryLookTargetInListOrderAndNothingElse)
{
	Make<CBaseEntity>("info_target", "other");
	EXPECT_EQ(CAI_LookTarget::GetFirstLookTarget(), nullptr);
	CAI_LookTarget *first = MakeTarget(Vector(0, 0, 0), 0.0f);
	Make<CBaseEntity>("info_target", "between");
	CAI_LookTarget *second = MakeTarget(Vector(10, 0, 0), 0.0f);
	EXPECT_EQ(CAI_LookTarget::GetFirstLookTarget(), first);
	// The entity made between the two targets is skipped, since the walk goes on from the given
	// target to the next look target.
	EXPECT_EQ(CAI_LookTarget::GetNextLookTarget(first), second);
	EXPECT_EQ(CAI_LookTarget::GetNextLookTarget(second), nullptr);
}

TEST_F(LookTargetTest, KeysAndTheReservationSurviveASave)
{
	SetTime(10.0f);
	CAI_LookTarget *target = MakeTarget(Vector(0, 0, 0), 0.0f);
	for (auto [key, value] : {std::pair{"context", "3"}, {"priority", "-2"}, {"StartDisabled", "1"}, {"maxdist", "96"}})
		target->ApplyKeyValue(key, value);
	target->Reserve(4.0f);
	CAI_LookTarget *restored = Make<CAI_LookTarget>("ai_looktarget", "copy");
	ASSERT_TRUE(SaveAndRestoreEntity(target, restored));
	EXPECT_EQ(restored->m_iContext, 3);
	EXPECT_EQ(restored->m_iPriority, -2);
	EXPECT_TRUE(restored->m_bDisabled);
	EXPECT_FLOAT_EQ(restored->m_flMaxDist, 96.0f);
	// The reservation is kept as a point in time: 10 + 4 = 14, with the clock still at 10 on
	// restore.
	EXPECT_FLOAT_EQ(restored->m_flTimeNextAvailable, 14.0f);
}
} // namespace
