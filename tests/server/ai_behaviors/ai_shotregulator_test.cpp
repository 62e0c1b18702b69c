#include <gtest/gtest.h>

#include "tests/server/ai/npctest.h"
#include "server/ai_behaviors/ai_shotregulator.h"

namespace
{
class ShotRegulatorTest : public NpcTest
{
};

TEST_F(ShotRegulatorTest, ABurstOfThreeFiresAGapApartThenRests)
{
	CAI_ShotRegulator regulator;
	regulator.SetBurstShotRange(3, 3);
	regulator.SetBurstInterval(0.1f, 0.1f);
	regulator.SetRestInterval(2.0f, 2.0f);
	SetTime(10.0f);
	regulator.StartNewBurst(true);
	for (int shot = 0; shot < 3; ++shot)
	{
		const float due = 10.0f + 0.1f * static_cast<float>(shot);
		SetTime(due - 0.01f);
		EXPECT_FALSE(regulator.MayShoot()) << shot;
		EXPECT_FALSE(regulator.MustHoldFire()) << "within a burst fire is never held";
		SetTime(due + 0.001f);
		ASSERT_TRUE(regulator.MayShoot()) << shot;
		regulator.NoteShotFired();
	}
	// The third shot ends the burst: a rest of 2 s from the last shot's time
	// and a new burst of three behind it.
	EXPECT_TRUE(regulator.IsInRestInterval());
	EXPECT_NEAR(regulator.NextShotTime(), Now() + 2.0f, 1e-3f);
	EXPECT_EQ(regulator.ShotsLeftInBurst(), 3);
	SetTime(Now() + 1.0f);
	EXPECT_TRUE(regulator.MustHoldFire());
	EXPECT_FALSE(regulator.MayShoot());
	SetTime(Now() + 1.01f);
	EXPECT_TRUE(regulator.MayShoot());
}
} // namespace
