/*
 * Runs CAI_FreePass for an owner and a target, writing the remaining time directly to start from a
 * known state. While time is left, FilterVisibility hides a target in plain view; Update refills
 * the time while the target is unseen.
 */
#include <gtest/gtest.h>

#include "tests/server/ai/npctest.h"
#include "server/ai_behaviors/ai_freepass.h"

namespace
{
class FreePassTest : public NpcTest
{
};

TEST_F(FreePassTest, ARunningPassHidesTheTargetAndARunOutOneWithoutPeekingHidesNothing)
{
	CAI_BaseNPC *owner = MakeNpc(Vector(0, 0, 0), 0.0f);
	CAI_BaseNPC *target = MakeNpc(Vector(200, 0, 0), 180.0f);
	CAI_FreePass pass(owner);
	AI_FreePassParams_t params;
	params.duration = 3.0f;
	params.peekTime = 0.1f;
	pass.SetParams(params);
	pass.SetPassTarget(target);
	// No time is left on the pass yet, so the given visibility comes back unchanged.
	EXPECT_TRUE(pass.FilterVisibility(true));
	EXPECT_FALSE(pass.FilterVisibility(false));

	pass.m_FreePassTimeRemaining = 1.0f;
	EXPECT_TRUE(pass.HasPass());
	EXPECT_FALSE(pass.FilterVisibility(true)) << "hidden even in plain view";

	pass.Revoke(false);
	EXPECT_FALSE(pass.HasPass());
	EXPECT_TRUE(pass.FilterVisibility(true));
}

TEST_F(FreePassTest, AnUnseenTargetRefillsThePassUpToItsDurationAndMovesTheMark)
{
	// Behind the owner, outside its view cone: unseen.
	CAI_BaseNPC *owner = MakeNpc(Vector(0, 0, 0), 0.0f);
	CAI_BaseNPC *target = MakeNpc(Vector(-200, 0, 0), 0.0f);
	CAI_FreePass pass(owner);
	AI_FreePassParams_t params;
	params.duration = 2.05f;
	params.moveTolerance = 10.0f;
	params.refillRate = 0.5f;
	pass.SetParams(params);
	pass.SetPassTarget(target);
	// Only 0.05 short of the duration, so one Update fills the gap.
	pass.m_FreePassTimeRemaining = 2.0f;
	pass.Update();
	EXPECT_NEAR(pass.m_FreePassTimeRemaining, 2.05f, 1e-5f);
	EXPECT_EQ(pass.m_FreePassMoveMonitor.m_vMark, Vector(-200, 0, 0));
	target->SetAbsoluteOrigin(Vector(-200, 40, 0));
	pass.Update();
	EXPECT_NEAR(pass.m_FreePassTimeRemaining, 2.05f, 1e-5f) << "capped at the duration";
	EXPECT_EQ(pass.m_FreePassMoveMonitor.m_vMark, Vector(-200, 40, 0));
	// The target went 40 units, beyond the tolerance of 10, but the mark followed it.
	EXPECT_FALSE(pass.m_FreePassMoveMonitor.TargetMoved(target));
}

TEST_F(FreePassTest, AShortDurationOrNoTargetDoesNothing)
{
	CAI_BaseNPC *owner = MakeNpc(Vector(0, 0, 0), 0.0f);
	CAI_FreePass pass(owner);
	pass.m_FreePassTimeRemaining = 1.0f;
	AI_FreePassParams_t params;
	params.duration = 0.05f;
	pass.SetParams(params);
	pass.Update();
	// The time stays at 1.0 although the duration is 0.05, so it is not even capped.
	EXPECT_EQ(pass.m_FreePassTimeRemaining, 1.0f);
}
} // namespace
