// env_laser: its own keys (width cap, whole-number noise), its first 0.1 s
// without damage, the end that follows the target, and the end sprite by
// handle.
#include <gtest/gtest.h>

#include "effectentitytest.h"
#include "server/effects/envlaser.h"

namespace
{
// The lasers aim at an entity named "t", which a test makes only if it needs the end point.
class EnvLaserTest : public EffectEntityTest
{
protected:
	void SetUp() override
	{
		EffectEntityTest::SetUp();
		m_Engine.AddModel("sprites/laserbeam.vmt", MODEL_TYPE_SPRITE);
		m_Engine.AddModel("sprites/glow01.vmt", MODEL_TYPE_SPRITE);
	}
	CEnvLaser *Laser(const std::vector<std::pair<std::string, std::string>> &extra, const char *name = nullptr)
	{
		std::vector<std::pair<std::string, std::string>> keys = {{"texture", "sprites/laserbeam.vmt"},
			{"LaserTarget", "t"}, {"damage", "100"}};
		// Added after the defaults, so a repeated key takes the extra value.
		keys.insert(keys.end(), extra.begin(), extra.end());
		return Spawn<CEnvLaser>("env_laser", name, keys);
	}
};
} // namespace

TEST_F(EnvLaserTest, KeysOfItsOwn)
{
	CEnvLaser *laser = Laser({{"width", "300"}, {"NoiseAmplitude", "2.7"}, {"TextureScroll", "35"}});
	// The width of 300 is cut to 102.3 and the end width follows it. The noise of 2.7 loses its
	// fraction and becomes 2, not 3.
	EXPECT_FLOAT_EQ(laser->m_fWidth, 102.3f);
	EXPECT_FLOAT_EQ(laser->m_fEndWidth, 102.3f);
	EXPECT_EQ(laser->m_fAmplitude, 2.0f);
	EXPECT_EQ(laser->m_fSpeed, 35.0f);
	EXPECT_EQ(laser->m_nModelIndex, m_Engine.GetModelIndex("sprites/laserbeam.vmt"));
	EXPECT_TRUE(laser->ApplyKeyValue("no_such_key", "1")) << "every key is reported known";
}

TEST_F(EnvLaserTest, NoDamageInTheFirstTenthOfASecond)
{
	CBasePlayer *player = Player(1, Vector(128, 0, 0));
	Target("t", Vector(256, 0, 0));
	// The trace stops half-way to the target at x = 256, on the player at 128; that point is the
	// end checked below.
	m_Engine.SetTraceResult(0.5f, player);
	CEnvLaser *laser = Laser({});
	ASSERT_TRUE(laser->IsOn()) << "an unnamed laser starts on";
	// Stops just short of 0.1 s; the next run goes on to about 0.12 s, so the first damage must
	// fall between the two checks.
	RunFor(0.09f);
	EXPECT_EQ(player->m_iHealth, 100);
	RunFor(0.03f);
	EXPECT_LT(player->m_iHealth, 100) << "damage from 0.1 s on";
	EXPECT_EQ(laser->GetEndPos(), Vector(128, 0, 0)) << "the end where the trace stopped";
}

TEST_F(EnvLaserTest, TheEndFollowsTheTargetAndItsSprite)
{
	CBaseEntity *target = Target("t", Vector(256, 0, 0));
	CEnvLaser *laser = Laser({{"EndSprite", "sprites/glow01.vmt"}});
	CSprite *sprite = laser->m_pSprite.Get();
	ASSERT_NE(sprite, nullptr);
	EXPECT_EQ(sprite->m_nRenderMode, 3);
	target->SetAbsoluteOrigin(Vector(0, 200, 0));
	// One tick is enough for both the end and its sprite to catch up with the moved target.
	RunFor(0.015f);
	EXPECT_EQ(laser->GetEndPos(), Vector(0, 200, 0));
	EXPECT_EQ(sprite->CurrentAbsOrigin(), Vector(0, 200, 0));

	// A map may remove the sprite: the laser goes on without it.
	UTIL_RemoveEntity(sprite);
	// Removal only marks the sprite; this deletes it, and the laser's handle turns null.
	gEntList.CleanupDeleteList();
	EXPECT_EQ(laser->m_pSprite.Get(), nullptr);
	// The laser thinks several times and is then turned off, so both paths run with the sprite
	// gone.
	RunFor(0.05f);
	Input(laser, "Toggle");
	EXPECT_FALSE(laser->IsOn());
}

TEST_F(EnvLaserTest, ANamedLaserWaitsToBeTurnedOn)
{
	CEnvLaser *laser = Laser({}, "laser");
	EXPECT_FALSE(laser->IsOn());
	// Turning off a laser that is already off must change nothing.
	Input(laser, "TurnOff");
	EXPECT_FALSE(laser->IsOn());
	Input(laser, "TurnOn");
	EXPECT_TRUE(laser->IsOn());
	// A named laser starts off, unless spawn flag 1 asks for it to start on.
	CEnvLaser *lit = Laser({{"spawnflags", "1"}}, "lit");
	EXPECT_TRUE(lit->IsOn());
}
