// env_spritetrail: the sky-box scale on its widths and texture resolution
// (and a scale of 0), its flag, the spawn with and without a model, and
// MakeSpriteTrail.
#include <gtest/gtest.h>

#include "effectentitytest.h"
#include "server/effects/spritetrail.h"

namespace
{
class SpriteTrailTest : public EffectEntityTest
{
protected:
	void SetUp() override
	{
		EffectEntityTest::SetUp();
		// Both sprites are registered with the fake engine before a trail is made, since the tests
		// spawn trails with these names.
		m_Engine.AddModel("sprites/bluelaser1.vmt", MODEL_TYPE_SPRITE);
		m_Engine.AddModel("sprites/glow01.vmt", MODEL_TYPE_SPRITE);
	}
	CSpriteTrail *Trail()
	{
		CSpriteTrail *trail = CSpriteTrail::MakeSpriteTrail("sprites/bluelaser1.vmt", Vector(0, 0, 0), true);
		// EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns
		// void.
		EXPECT_NE(trail, nullptr);
		return trail;
	}
};
} // namespace

TEST_F(SpriteTrailTest, TheSkyBoxScaleDividesWidthsAndMultipliesTheResolution)
{
	CSpriteTrail *trail = Trail();
	trail->SetSkyboxPlacement(Vector(100, 0, 0), 16.0f);
	// The setters apply the scale already in force: a width of 32 is stored as 32 / 16 = 2, and a
	// resolution of 0.05 as 0.05 * 16 = 0.8.
	trail->SetTrailStartWidth(32.0f);
	trail->SetTrailTextureResolution(0.05f);
	EXPECT_FLOAT_EQ(trail->m_flStartWidth, 2.0f);
	EXPECT_FLOAT_EQ(trail->m_flTextureRes, 0.8f);
	EXPECT_TRUE(trail->GetEngineFlags() & EFL_IN_SKYBOX);

	// A second division would give 2 / 16 = 0.125. Stored values change only by the step from the
	// old scale to the new one, so going back to 1 below restores 32 and 0.05.
	trail->SetSkyboxPlacement(Vector(100, 0, 0), 16.0f);
	EXPECT_FLOAT_EQ(trail->m_flStartWidth, 2.0f) << "the same scale twice changes nothing";
	trail->SetSkyboxPlacement(Vector(0, 0, 0), 1.0f);
	EXPECT_FLOAT_EQ(trail->m_flStartWidth, 32.0f);
	EXPECT_FLOAT_EQ(trail->m_flTextureRes, 0.05f);
	EXPECT_FALSE(trail->GetEngineFlags() & EFL_IN_SKYBOX);
}

TEST_F(SpriteTrailTest, AScaleOfNothingCountsAsOne)
{
	CSpriteTrail *trail = Trail();
	trail->SetTrailStartWidth(8.0f);
	// The scale divides the widths, so 0 has to be replaced; with 1 the widths stay as given.
	trail->SetSkyboxPlacement(Vector(5, 0, 0), 0.0f);
	EXPECT_EQ(trail->m_flSkyboxScale, 1.0f);
	EXPECT_EQ(trail->m_flStartWidth, 8.0f);
	trail->SetTrailEndWidth(4.0f);
	EXPECT_EQ(trail->m_flEndWidth, 4.0f);
	EXPECT_TRUE(trail->GetEngineFlags() & EFL_IN_SKYBOX) << "placed away from the origin";
}

TEST_F(SpriteTrailTest, ATrailWithAModelIsAPlainSpriteAtSpawn)
{
	// Both keys are given, and the model wins over the sprite name. Without a model, as in the
	// second trail, the sprite name becomes the model, and the trail moves and is on at once
	// although it too has a name.
	CSpriteTrail *modelled = Spawn<CSpriteTrail>("env_spritetrail", "named",
		{{"model", "sprites/glow01.vmt"}, {"spritename", "sprites/bluelaser1.vmt"}});
	EXPECT_STREQ(modelled->m_ModelName, "sprites/glow01.vmt");
	EXPECT_EQ(modelled->m_MoveType, MOVETYPE_NONE);
	EXPECT_FALSE(modelled->IsSpriteOn()) << "a named sprite waits to be shown";
	EXPECT_EQ(modelled->m_flEndWidth, -1.0f);

	CSpriteTrail *plain = Spawn<CSpriteTrail>("env_spritetrail", "plain", {{"spritename", "sprites/bluelaser1.vmt"}});
	EXPECT_STREQ(plain->m_ModelName, "sprites/bluelaser1.vmt");
	EXPECT_EQ(plain->m_MoveType, MOVETYPE_NOCLIP);
	EXPECT_TRUE(plain->IsSpriteOn());
}
