// The grenade base: where an explosion happens and what it sends, what an
// exploded grenade becomes, the bounce's damage, warning and playback rate,
// the tumble fuse, and the fields kept only for saved games.
#include <gtest/gtest.h>

#include <string>

#include "entitytest.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/player/basegrenade.h"
#include "server/player/baseplayer.h"
#include "testgamerules.h"
#include "testworld.h"

namespace
{
// Places a grenade in a world whose one solid is a box with its top at z = 0, so a test picks
// mid-air or near-floor by height alone: 200 is far from any surface, 10 is close to one. The
// clock starts at 10.0, and the expected times below are counted from there.
class BaseGrenadeTest : public EntityTest<>
{
protected:
	BaseGrenadeTest() : m_World("box -512 -512 -64 512 512 0\n") {}

	// Edict 0 is reserved just before the world is made and edict 1 just before the player, so
	// that each gets its own slot; keep these pairs in order.
	void SetUp() override
	{
		// A fatal failure here makes gtest skip the test body, so no test runs against a world
		// that failed to parse.
		ASSERT_EQ(m_World.Problems(), 0);
		m_Engine.Globals().m_flCurTime = 10.0f;
		m_Engine.Globals().m_nMaxClients = 2;
		m_Context.ReserveEdict(0);
		CBaseEntity *world = m_Context.Make("worldspawn");
		world->CollisionProp()->SetSolidKind(SOLID_BSP);
		m_Context.ReserveEdict(1);
		m_pPlayer = Make<CBasePlayer>("player");
		m_pGrenade = Make<CBaseGrenade>("grenade");
		m_pGrenade->SetDamageAmount(135.0f);
		m_pGrenade->SetDamageRadius(270.0f);
	}
	// Finds the first explosion among the temporary entities sent. Null means none was sent, which
	// the fuse test uses as proof that nothing has gone off yet.
	const CFakeEngine::TempEntitySent *Explosion()
	{
		for (const CFakeEngine::TempEntitySent &sent : m_Engine.TempEntities())
		{
			if (sent.table == "DT_TEExplosion")
				return &sent;
		}
		return nullptr;
	}

	CTestWorld m_World;
	CTestGameRules m_Rules;
	CBasePlayer *m_pPlayer = nullptr;
	CBaseGrenade *m_pGrenade = nullptr;
};

TEST_F(BaseGrenadeTest, AMidAirExplosionSendsNoSurfaceAndStaysWhereItIs)
{
	m_pGrenade->SetAbsoluteOrigin(Vector(0, 0, 200));
	m_pGrenade->Detonate();

	const CFakeEngine::TempEntitySent *explosion = Explosion();
	ASSERT_NE(explosion, nullptr);
	// "67" is the material sent when the trace hits nothing; the floor test checks for its
	// absence. Radius and magnitude are the 270 and 135 given in SetUp, read back as text.
	EXPECT_EQ(explosion->Field("m_chMaterialType"), "67");
	EXPECT_EQ(explosion->Field("m_nRadius"), "270");
	EXPECT_EQ(explosion->Field("m_nMagnitude"), "135");
	EXPECT_EQ(m_pGrenade->CurrentAbsOrigin(), Vector(0, 0, 200));

	// Exploded: hidden, not solid, still, taking no damage, removed next.
	EXPECT_TRUE(m_pGrenade->m_fEffects & EF_NODRAW);
	EXPECT_FALSE(m_pGrenade->CollisionProp()->IsSolid());
	EXPECT_EQ(m_pGrenade->m_takedamage, 0);
	EXPECT_EQ(m_pGrenade->CurrentAbsVelocity(), Vector(0, 0, 0));
	// The next think falls on the current time, 10.0, so the removal is not put off.
	EXPECT_EQ(m_pGrenade->NextThinkTickOf(), TimeToTick(10.0f));
}

TEST_F(BaseGrenadeTest, AnExplosionNearTheFloorMovesOffTheSurfaceHit)
{
	m_pGrenade->SetAbsoluteOrigin(Vector(0, 0, 10));
	m_pGrenade->Detonate();
	ASSERT_NE(Explosion(), nullptr);
	EXPECT_NE(Explosion()->Field("m_chMaterialType"), "67") << "the floor's material, not mid-air's";
	// 0.6 off the trace's end, which the tracer leaves a hair above the floor.
	EXPECT_NEAR(m_pGrenade->CurrentAbsOrigin().z, 0.6f, 0.05f);
}

TEST_F(BaseGrenadeTest, KillingAGrenadeDetonatesIt)
{
	m_pGrenade->SetAbsoluteOrigin(Vector(0, 0, 200));
	// The damage info is empty, so the detonation may not depend on an attacker or an amount.
	m_pGrenade->HandleKilled(CTakeDamageInfo());
	EXPECT_NE(Explosion(), nullptr);
}

TEST_F(BaseGrenadeTest, BouncePlaybackRateDropsBelowHalfAndCapsAtOne)
{
	const struct
	{
		// The cases fit speed / 200: 60 gives 0.3, which is under one half and becomes 0; 100
		// gives exactly 0.5 and is kept; 140 gives 0.7; 300 gives 1.5 and is held to 1.
		float speed, rate;
	} cases[] = {{60.0f, 0.0f}, {100.0f, 0.5f}, {140.0f, 0.7f}, {300.0f, 1.0f}};
	for (const auto &c : cases)
		EXPECT_FLOAT_EQ(GrenadeBouncePlaybackRate(c.speed), c.rate) << "speed " << c.speed;
}

TEST_F(BaseGrenadeTest, BouncesIgnoreTheThrowerAndHurtAtMostOnceASecond)
{
	m_pGrenade->SetThrower(m_pPlayer);
	m_pGrenade->SetAbsoluteOrigin(Vector(0, 0, 100));
	m_pGrenade->SetAbsoluteVelocity(Vector(300, 0, 0));
	m_pGrenade->BounceTouch(m_pPlayer);
	EXPECT_FLOAT_EQ(m_pGrenade->NextAttackTime(), 0.0f) << "the thrower is not bounced off";

	CBaseGrenade *other = Make<CBaseGrenade>("grenade");
	other->StoreTakeDamageMode(2);
	m_pGrenade->BounceTouch(other);
	// A bounce that hurts sets the next attack time to now + 1, here 10 + 1. Had the bounce at
	// 10.5 counted too, the value would have moved to 11.5.
	EXPECT_FLOAT_EQ(m_pGrenade->NextAttackTime(), 11.0f);
	m_Engine.Globals().m_flCurTime = 10.5f;
	m_pGrenade->BounceTouch(other);
	EXPECT_FLOAT_EQ(m_pGrenade->NextAttackTime(), 11.0f) << "a second bounce within 1 s does nothing";
	EXPECT_FLOAT_EQ(m_pGrenade->m_flPlaybackRate, 1.0f);
}

TEST_F(BaseGrenadeTest, ASlowBounceWarnsOnce)
{
	CBaseGrenade *other = Make<CBaseGrenade>("grenade");
	m_pGrenade->SetAbsoluteVelocity(Vector(300, 0, 0));
	m_pGrenade->BounceTouch(other);
	EXPECT_FALSE(m_pGrenade->m_bHasWarnedAI);
	// 50 / 200 is 0.25, below one half, so this bounce both raises the warning flag and stops the
	// playback.
	m_pGrenade->SetAbsoluteVelocity(Vector(50, 0, 0));
	m_pGrenade->BounceTouch(other);
	EXPECT_TRUE(m_pGrenade->m_bHasWarnedAI);
	EXPECT_FLOAT_EQ(m_pGrenade->m_flPlaybackRate, 0.0f);
}

TEST_F(BaseGrenadeTest, TheTumbleFuseDetonatesOnTheFirstThinkAtItsTime)
{
	m_pGrenade->SetAbsoluteOrigin(Vector(0, 0, 200));
	m_pGrenade->m_flDetonateTime = 10.25f;
	m_pGrenade->TumbleThink();
	EXPECT_EQ(Explosion(), nullptr);
	// 10.25 has an exact binary form, so this checks the boundary itself: a think at precisely the
	// fuse time counts as due.
	m_Engine.Globals().m_flCurTime = 10.25f;
	m_pGrenade->TumbleThink();
	// The think that finds the fuse due hands over to Detonate as the next think function. The
	// cast is needed to compare it with the stored base-class pointer type.
	EXPECT_EQ(m_pGrenade->m_pfnThink, static_cast<BASEPTR>(&CBaseGrenade::Detonate));
}

// Saved games carry the warning time and bounce sound, but a grenade never
// reads them: the bounce plays "ItemSoda.Bounce" whatever the field holds.
TEST_F(BaseGrenadeTest, WarnTimeAndBounceSoundAreSavedButUnused)
{
	int saved = 0;
	// Each map describes one class and links to its base, so the walk also finds fields that a
	// base class declares.
	for (const DataDescMap *map = m_pGrenade->GetDataDescription(); map; map = map->baseMap)
	{
		for (int i = 0; i < map->fieldCount; ++i)
		{
			// A field entry may have no name, and building a std::string from null is undefined,
			// hence the fallback.
			const std::string name = map->fields[i].fieldName ? map->fields[i].fieldName : "";
			if ((name == "m_flWarnAITime" || name == "m_iszBounceSound") && (map->fields[i].flags & FDESC_SAVE))
				++saved;
		}
	}
	EXPECT_EQ(saved, 2);

	// The script holds a single wave, so "soda.wav" in the log identifies the script that was
	// played, despite the other name set in the field.
	m_Engine.AddSoundScript("ItemSoda.Bounce", {"soda.wav"});
	m_pGrenade->m_iszBounceSound = "Other.Sound";
	m_pGrenade->SetAbsoluteVelocity(Vector(300, 0, 0));
	m_pGrenade->BounceTouch(Make<CBaseGrenade>("grenade"));
	ASSERT_FALSE(m_Engine.SoundsEmitted().empty());
	EXPECT_EQ(m_Engine.SoundsEmitted().back().wave, "soda.wav");
	EXPECT_FLOAT_EQ(m_pGrenade->m_flWarnAITime, 0.0f);
}
} // namespace
