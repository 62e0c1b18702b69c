// The gib shooters: the break material of "shootsounds", a burst of pieces
// one per delay after which the shooter goes, sprite gibs carrying a sprite
// that outlives them by a second, and a model of one body.
#include <gtest/gtest.h>

#include "effectentitytest.h"
#include "server/effects/gibshooter.h"
#include "server/mapents/sprite.h"
#include "server/physics/gib.h"
#include "spewcapture.h"

namespace
{
// Fires gib shooters and counts the gib entities that appear as time runs. Models are registered
// with the fake engine before a shooter spawns, since the number of bodies and the kind of model
// decide what is thrown. Gibs() walks the entity list anew at each call, so a result shows only
// the pieces that exist at that moment.
class GibShooterTest : public EffectEntityTest
{
protected:
	void SetUp() override
	{
		EffectEntityTest::SetUp();
		m_nHumanGibs = m_Engine.AddModel("models/gibs/hgibs.mdl", MODEL_TYPE_STUDIO);
		// Six bodies, numbered 0 to 5. The plain shooter leaves out 0, hence the range 1 to 5
		// checked below.
		m_Engine.SetModelFrameCount(m_nHumanGibs, 6);
		m_Engine.AddModel("sprites/glow01.vmt", MODEL_TYPE_SPRITE);
	}
	std::vector<CGib *> Gibs()
	{
		std::vector<CGib *> gibs;
		for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, "gib"); entity;
			 entity = gEntList.FindEntityOfClass(entity, "gib"))
			gibs.push_back(static_cast<CGib *>(entity));
		return gibs;
	}
	int m_nHumanGibs = 0;
};
} // namespace

TEST_F(GibShooterTest, ShootSoundsChooseTheBreakMaterial)
{
	const struct
	{
		const char *value;
		int material;
	} cases[] = {{"0", 0}, {"3", 3}, {"4", 8}, {"7", 10}, {"-1", 10}};
	for (const auto &c : cases)
	{
		CEnvShooter *shooter = Make<CEnvShooter>("env_shooter");
		// The mapping is done as the key is read, so no spawn is needed. Values outside the known
		// choices, such as 7 and -1, both end at 10.
		EXPECT_TRUE(shooter->ApplyKeyValue("shootsounds", c.value));
		EXPECT_EQ(shooter->m_iGibMaterial, c.material) << c.value;
	}
}

TEST_F(GibShooterTest, ABurstThrowsOnePiecePerDelayThenTheShooterGoes)
{
	CGibShooter *shooter = Spawn<CGibShooter>("gibshooter", "shooter",
		{{"m_iGibs", "3"}, {"delay", "0.5"}, {"m_flVelocity", "200"}, {"m_flGibLife", "10"}});
	// The shooter is deleted during the test. A handle then reads null, where the plain pointer
	// would dangle.
	const CHandle<CBaseEntity> handle(shooter);
	Input(shooter, "Shoot");
	// The first piece comes at once and the next two at 0.5 and 1.0 seconds, so the checks at 0.1,
	// 0.6 and 1.1 see 1, 2 and 3.
	RunAll(0.1f);
	EXPECT_EQ(Gibs().size(), 1u);
	RunAll(0.5f);
	EXPECT_EQ(Gibs().size(), 2u);
	RunAll(0.5f);
	EXPECT_EQ(Gibs().size(), 3u);
	// Time for a fourth piece, which must not come, and for the shooter to be removed.
	RunAll(0.5f);
	EXPECT_EQ(Gibs().size(), 3u);
	EXPECT_EQ(handle.Get(), nullptr) << "removed after its burst";
	for (CGib *gib : Gibs())
	{
		EXPECT_GE(gib->m_nBody, 1) << "never the first body";
		EXPECT_LE(gib->m_nBody, 5);
	}
}

TEST_F(GibShooterTest, ARepeatableShooterWaitsToBeShotAgain)
{
	CGibShooter *shooter = Spawn<CGibShooter>("gibshooter", "shooter",
		{{"m_iGibs", "2"}, {"delay", "0.1"}, {"spawnflags", "1"}});
	Input(shooter, "Shoot");
	RunAll(1.0f);
	EXPECT_EQ(Gibs().size(), 2u);
	// The count runs down during a burst and is put back at its end; otherwise the second "Shoot"
	// would have nothing to throw.
	EXPECT_EQ(shooter->m_iGibs, 2) << "reloaded";
	Input(shooter, "Shoot");
	RunAll(1.0f);
	EXPECT_EQ(Gibs().size(), 4u);
}

TEST_F(GibShooterTest, SpriteGibsCarryASpriteThatOutlivesThemByASecond)
{
	CEnvShooter *shooter = Spawn<CEnvShooter>("env_shooter", "shooter",
		{{"shootmodel", "sprites/glow01.vmt"}, {"m_iGibs", "1"}, {"m_flGibLife", "2"}, {"rendermode", "5"}});
	EXPECT_TRUE(shooter->m_bIsSprite);
	Input(shooter, "Shoot");
	// One tick only, so the gib's remaining life can still be compared with its full 2 seconds.
	RunAll(0.015f);
	const std::vector<CGib *> gibs = Gibs();
	ASSERT_EQ(gibs.size(), 1u);
	EXPECT_EQ(gibs[0]->m_nModelIndex, 0) << "the gib itself has no model";
	CSprite *sprite = dynamic_cast<CSprite *>(gibs[0]->m_hSprite.Get());
	ASSERT_NE(sprite, nullptr);
	EXPECT_EQ(sprite->OwnerEntity(), gibs[0]);
	EXPECT_EQ(sprite->MoveParentEntity(), gibs[0]);
	EXPECT_EQ(sprite->m_nRenderMode, 5);
	// The gib's next think is the end of its life, so its time serves as the moment of death.
	const float gibEnd = gibs[0]->NextThinkTimeOrNever();
	// Five percent of 2 seconds is 0.1; the rest of the tolerance is slack.
	EXPECT_NEAR(gibEnd - Now(), 2.0f, 0.11f) << "the gib's life, varied by 5 percent";
	// The tolerance is about one tick, since think times are rounded to ticks.
	EXPECT_NEAR(sprite->m_flDieTime, gibEnd + 1.0f, 0.016f);
}

TEST_F(GibShooterTest, AModelOfOneBodyWarnsAndTakesTheFirst)
{
	// The gib shooter picks a body above the first; with one body there is
	// none above it, so it takes the first, still saying so.
	m_Engine.SetModelFrameCount(m_nHumanGibs, 1);
	CGibShooter *shooter = Spawn<CGibShooter>("gibshooter", nullptr, {{"m_iGibs", "2"}, {"delay", "0"}});
	CSpewCapture spew;
	Input(shooter, "Shoot");
	RunAll(0.05f);
	size_t warnings = 0;
	// The comparison adds 1 for an entry that matches in both text and level. Other output is
	// allowed and not counted.
	for (const CSpewCapture::Entry &entry : spew.Entries())
		warnings += entry.text == "GibShooter Body is <= 1!\n" && entry.level == 2;
	EXPECT_EQ(warnings, 2u);
	for (CGib *gib : Gibs())
		EXPECT_EQ(gib->m_nBody, 0);
}
