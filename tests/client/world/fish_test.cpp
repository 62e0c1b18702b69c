// The fish: its pool-relative targets, the spring that saturates at 20
// units, the tail flick a sudden pull starts, and dying: rising to the
// surface while rolling over, then bobbing there, still following the
// target's x and y. A fish plays its model's first sequence (none arrives),
// so its bones are set up for drawing.
#include "client/world/fish.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../animation/animationfixture.h"
#include "client/core/engineinterfaces.h"
#include "game/clientclass.h"
#include "game/receivetable.h"
#include "testglobals.h"
#include "tier1/convar.h"
#include "vstdlib/random.h"

extern ConVar fish_debug;

namespace
{
class FishTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_Globals->m_flFrameTime = 0.1f;
		m_Fish.SpawnEntity();
		m_Fish.m_z = -50.0f;
		m_Fish.m_waterLevel = 0.0f;
		m_Fish.OnDataChanged(DATA_UPDATE_CREATED);
	}
	void Frame()
	{
		m_Globals->m_flCurTime += m_Globals->m_flFrameTime;
		m_Fish.RunClientThink();
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f};
	C_Fish m_Fish;
};
} // namespace

TEST(FishTable, TargetsArriveRelativeToThePoolThatComesFirst)
{
	ReceivePropTable *table = C_Fish::GetReceiveTable();
	EXPECT_STREQ(table->GetName(), "DT_CFish");
	ASSERT_EQ(table->GetNumProps(), 8);
	EXPECT_STREQ(table->GetProp(0)->GetName(), "m_poolOrigin");
	C_Fish fish;
	EXPECT_STREQ(fish.GetNetworkClass()->GetName(), "CFish");
	fish.m_poolOrigin.Init(100, 200, 300);
	ReceiveProxyData data{};
	data.m_Value.m_Float = 5.0f;
	table->GetProp(1)->GetProxyFn()(&data, &fish, &fish.m_x);
	table->GetProp(2)->GetProxyFn()(&data, &fish, &fish.m_y);
	EXPECT_EQ(fish.m_x, 105.0f);
	EXPECT_EQ(fish.m_y, 205.0f);
}

// Created at its target and still; the spring's gain grows with the square
// of the error up to 20 units (s = 1) and no further.
TEST_F(FishTest, TheSpringPullsHarderUpTo20UnitsAway)
{
	EXPECT_EQ(m_Fish.m_vecDrawPos, Vector(0, 0, -50));
	const struct
	{
		float error;
		float velocity; // after one 0.1 s frame
	} cases[] = {{10.0f, 10.0f * 0.1f * 0.25f * 115.0f * (1.0f - 0.1f * 3.5f)},
		{20.0f, 20.0f * 0.1f * 115.0f * (1.0f - 0.1f * 8.0f)}, {40.0f, 40.0f * 0.1f * 115.0f * (1.0f - 0.1f * 8.0f)}};
	for (const auto &c : cases)
	{
		C_Fish fish;
		fish.SpawnEntity();
		fish.OnDataChanged(DATA_UPDATE_CREATED);
		fish.m_x = c.error;
		fish.RunClientThink();
		EXPECT_NEAR(fish.m_vecDrawVel.x, c.velocity, 1e-3f) << c.error;
		EXPECT_EQ(fish.m_vecDrawVel.y, 0.0f);
		EXPECT_NEAR(fish.m_vecDrawPos.x, c.velocity * 0.1f, 1e-4f);
		EXPECT_EQ(fish.GetAbsoluteOrigin(), fish.m_vecDrawPos);
		EXPECT_EQ(fish.m_vecNetworkOrigin, fish.m_vecDrawPos);
	}
}

// A far jump of the target: a 5 s flick at rate 2 x error (at most 30)
// whose swing fades linearly; alive, z and yaw are the target's.
TEST_F(FishTest, AFarJumpStartsATailFlickThatFadesOverFiveSeconds)
{
	m_Fish.m_angle = 90.0f;
	m_Fish.m_z = -40.0f;
	Frame();
	EXPECT_EQ(m_Fish.m_angDraw.y, 90.0f);
	EXPECT_EQ(m_Fish.m_vecDrawPos.z, -40.0f);
	EXPECT_EQ(m_Fish.m_tTailFlick.m_flEndTime, -1.0f);

	m_Fish.m_x = 100.0f;
	Frame();
	EXPECT_EQ(m_Fish.m_tTailFlick.m_flDuration, 5.0f);
	EXPECT_FLOAT_EQ(m_Fish.m_tTailFlick.m_flEndTime, m_Globals->m_flCurTime + 5.0f);
	EXPECT_EQ(m_Fish.m_flFlickSpeed, 30.0f);

	// 2.5 s into the flick the swing is half its strength.
	m_Fish.m_flFlickPhase = 3.14159265f / 2.0f;
	m_Fish.m_tTailFlick.m_flEndTime = m_Globals->m_flCurTime + 0.1f + 2.5f;
	Frame();
	EXPECT_NEAR(m_Fish.m_angDraw.y, 90.0f + 3.0f, 1e-4f);
}

// Dying: it rises, rolling over as it goes; 2 units below the surface it is
// dead and bobs there, while x and y still follow the target.
TEST_F(FishTest, ADeadFishFloatsUpRollsOverAndKeepsFollowingXAndY)
{
	RandomSeed(1);
	m_Fish.m_lifeState = 2;
	Frame();
	EXPECT_EQ(m_Fish.m_iDeathPhase, 1);
	EXPECT_EQ(m_Fish.m_flDeathZ, -50.0f);
	EXPECT_GE(std::fabs(m_Fish.m_flDeathRoll), 87.0f);
	EXPECT_LE(std::fabs(m_Fish.m_flDeathRoll), 93.0f);
	m_Fish.m_z = -200.0f; // no longer followed
	for (int i = 0; i < 2000 && m_Fish.m_iDeathPhase == 1; ++i)
		Frame();
	ASSERT_EQ(m_Fish.m_iDeathPhase, 2);
	EXPECT_GE(m_Fish.m_vecDrawPos.z, -2.0f);
	EXPECT_GT(std::fabs(m_Fish.m_angDraw.z), 80.0f);

	m_Fish.m_x = 60.0f;
	m_Fish.m_y = -30.0f;
	for (int i = 0; i < 300; ++i)
		Frame();
	EXPECT_EQ(m_Fish.m_iDeathPhase, 2);
	EXPECT_NEAR(m_Fish.m_vecDrawPos.x, 60.0f, 1.0f);
	EXPECT_NEAR(m_Fish.m_vecDrawPos.y, -30.0f, 1.0f);
	EXPECT_NEAR(m_Fish.m_vecDrawPos.z, -0.5f, 1.0f);
}

// Dying right at the surface leaves no depth to rise through: it is dead at
// once with the full roll, and nothing becomes NaN.
TEST_F(FishTest, DyingAtTheSurfaceRollsOverAtOnce)
{
	m_Fish.m_z = 0.0f;
	Frame();
	m_Fish.m_lifeState = 2;
	for (int i = 0; i < 3; ++i)
		Frame();
	EXPECT_EQ(m_Fish.m_iDeathPhase, 2);
	EXPECT_TRUE(std::isfinite(m_Fish.m_angDraw.z));
	EXPECT_GT(std::fabs(m_Fish.m_angDraw.z), 80.0f);
	EXPECT_TRUE(std::isfinite(m_Fish.m_vecDrawPos.z));
}

namespace
{
class FishBonesTest : public ClientAnimationTest
{
};

TEST_F(FishBonesTest, AFishSetsUpItsBonesWithoutAReceivedSequence)
{
	C_Fish *fish = Make<C_Fish>("models/fish.mdl");
	EXPECT_EQ(fish->GetSequence(), 0);
	Matrix3x4 bones[MAXSTUDIOBONES];
	EXPECT_TRUE(fish->SetupBones(bones, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));
}
} // namespace
