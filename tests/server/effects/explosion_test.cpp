// env_explosion and spark_shower: the fireball's scale, radius and flags, the
// blast point, radius damage, removal after the smoke, sparks only
// under water, and the showers' bounce and death.
#include <gtest/gtest.h>

#include <cstring>

#include "../mapents/triggers/triggertest.h"
#include "engine/contents.h"
#include "explosiontest.h"
#include "recordingtempents.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entitylist.h"
#include "vstdlib/random.h"

namespace
{
// Sets off explosions through placed entities and through both forms of CreateExplosion, and
// compares the temp entity sent, the health lost and the spark showers thrown. Traces and point
// contents are faked, so a test decides whether a blast is near a floor, in the air or under
// water. Recorded explosions pile up until a test clears them. The random stream is replaced by a
// seeded one, which makes the number of showers and their speeds repeatable.
class ExplosionTest : public TriggerTest
{
protected:
	void SetUp() override
	{
		TriggerTest::SetUp();
		m_Engine.SetClientsHearing({1, 2});
		m_Engine.SetClientsSeeing({1, 2});
		m_pSavedRandom = random_stream;
		m_Random.SetSeed(5);
		random_stream = &m_Random;
	}
	void TearDown() override
	{
		// The global pointer must be put back before the fixture goes, or it would point at the
		// destroyed member stream.
		random_stream = m_pSavedRandom;
		m_Engine.SetPointContents(0);
		TakeExplosions();
		// Showers thrown by a blast are never handed to the test, so they are looked up by class
		// name. Removing one only marks it, so the walk can go on from it.
		for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
		{
			if (!strcmp(entity->GetClassname(), "spark_shower"))
				UTIL_RemoveEntity(entity);
		}
		TriggerTest::TearDown();
	}
	CEnvExplosion *Placed(int magnitude, int spawnflags)
	{
		return Spawn<CEnvExplosion>("env_explosion", "boom",
			{{"iMagnitude", std::to_string(magnitude)}, {"spawnflags", std::to_string(spawnflags)}});
	}
	int Showers()
	{
		int count = 0;
		for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
		{
			// Marked showers stay in the list until it is cleaned up, so they are left out of the
			// count.
			if (!entity->IsMarkedForDeletion() && !strcmp(entity->GetClassname(), "spark_shower"))
				++count;
		}
		return count;
	}
	CRecordingTempEnts m_TempEnts;
	CUniformRandomStream m_Random;
	IUniformRandomStream *m_pSavedRandom = nullptr;
};
} // namespace

TEST_F(ExplosionTest, TheFireballScalesWithTheMagnitudeWithinItsClamps)
{
	struct Case
	{
		int magnitude, spawnflags;
		float scale;
		int radius;
	};
	// The radius is 2.5 times the magnitude: 100 gives 250, 500 gives 1250. The scale normally
	// stays between 1 and 5; the no-clamp flags widen those limits to 0.1 and 20. Without a
	// fireball the scale is 0 but the radius remains. In the last case 2.5 times the magnitude
	// would not fit an int, so the radius becomes 2147483520, the largest float below 2^31.
	const Case cases[] = {
		{100, 0, 3.0f, 250},
		{40, 0, 1.0f, 100},
		{40, SF_ENVEXPLOSION_NOCLAMPMIN, 0.1f, 100},
		{500, 0, 5.0f, 1250},
		{500, SF_ENVEXPLOSION_NOCLAMPMAX, 20.0f, 1250},
		{100, SF_ENVEXPLOSION_NOFIREBALL, 0.0f, 250},
		// Near the int limit the radius is clamped to it, not overflowed.
		{2147483520, 0, 5.0f, 2147483520},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.magnitude);
		m_TempEnts.m_Explosions.clear();
		// The 0 after the magnitude gives no radius, so it is worked out from the magnitude.
		CreateExplosion(Vector(0, 0, 0), QAngle(0, 0, 0), nullptr, c.magnitude, 0,
			c.spawnflags | SF_ENVEXPLOSION_NODAMAGE, 0.0f, nullptr);
		ASSERT_EQ(m_TempEnts.m_Explosions.size(), 1u);
		const CRecordingTempEnts::SentExplosion &sent = m_TempEnts.m_Explosions[0];
		EXPECT_FLOAT_EQ(sent.scale, c.scale);
		EXPECT_EQ(sent.radius, c.radius);
		EXPECT_EQ(sent.magnitude, c.magnitude);
		EXPECT_EQ(sent.frameRate, 15);
		EXPECT_EQ(sent.material, 'C');
		EXPECT_EQ(sent.flags, (c.spawnflags & SF_ENVEXPLOSION_NOFIREBALL) ? 0x40 : 0)
			<< "render mode 5 sets no flag of its own";
	}
}

TEST_F(ExplosionTest, TempEntityFlagsFollowTheSpawnFlagsAndRenderMode)
{
	struct Case
	{
		int spawnflags, renderMode, flags;
	};
	// Modes 0 and 4 add 0x01 and 0x10, while 5 adds nothing. The spawn flag cases use mode 5 so
	// that only their own bits show: two flags give 0x04 + 0x20 = 0x24, three give 0x80 + 0x08 +
	// 0x02 = 0x8A.
	const Case cases[] = {
		{0, 0, 0x01},
		{0, 4, 0x10},
		{0, 5, 0x00},
		{SF_ENVEXPLOSION_NOSOUND | SF_ENVEXPLOSION_RND_ORIENT, 5, 0x24},
		{SF_ENVEXPLOSION_NOPARTICLES | SF_ENVEXPLOSION_NODLIGHTS | SF_ENVEXPLOSION_NOFIREBALLSMOKE, 5, 0x8A},
	};
	for (const Case &c : cases)
	{
		m_TempEnts.m_Explosions.clear();
		CEnvExplosion *explosion = Placed(100, c.spawnflags | SF_ENVEXPLOSION_NODAMAGE);
		// Stored after the spawn, so that the mode under test is the one in force when it
		// explodes.
		explosion->StoreRenderMode(static_cast<uint8>(c.renderMode));
		Input(explosion, "Explode");
		ASSERT_EQ(m_TempEnts.m_Explosions.size(), 1u);
		EXPECT_EQ(m_TempEnts.m_Explosions[0].flags, c.flags) << c.spawnflags << " " << c.renderMode;
	}
}

TEST_F(ExplosionTest, ABlastOnAFloorRisesOffIt)
{
	CBaseEntity *floor = Make("func_wall", "floor");
	UTIL_SetModel(floor, BrushModel(Vector(-64, -64, -8), Vector(64, 64, 0)).c_str());
	floor->CollisionProp()->SetSolidKind(SOLID_BSP);
	// The fake trace reports this hit wherever it is aimed: half of the way along, on the floor
	// entity, with the normal pointing up.
	m_Engine.SetTraceResult(0.5f, floor);
	m_Engine.SetTraceNormal(Vector(0, 0, 1));
	CEnvExplosion *explosion = Placed(100, SF_ENVEXPLOSION_NODAMAGE);
	// From an origin at 100 the probe runs from 108 down to 68, so a fraction of 0.5 lands at 88.
	// The blast is then moved 24 along the normal, to 112, clear of the surface.
	explosion->SetAbsoluteOrigin(Vector(0, 0, 100));
	Input(explosion, "Explode");
	ASSERT_EQ(m_TempEnts.m_Explosions.size(), 1u);
	// The probe runs from 8 above to 32 below: halfway is 12 below the origin.
	EXPECT_EQ(m_TempEnts.m_Explosions[0].position, Vector(0, 0, 88 + 24));

	// A fraction of 1 means nothing was hit, so the blast stays at the entity's own origin. Its
	// record is the second, as the list was not cleared.
	m_Engine.SetTraceResult(1.0f, nullptr);
	CEnvExplosion *inAir = Placed(100, SF_ENVEXPLOSION_NODAMAGE);
	inAir->SetAbsoluteOrigin(Vector(0, 0, 500));
	Input(inAir, "Explode");
	EXPECT_EQ(m_TempEnts.m_Explosions[1].position, Vector(0, 0, 500));
}

TEST_F(ExplosionTest, DamageFallsOffToTheRadiusUnlessTurnedOff)
{
	CBasePlayer *near = Player(1, Vector(100, 0, 0));
	CBasePlayer *far = Player(2, Vector(400, 0, 0));
	// The blast is measured from the player's centre, exactly 100 units away. The radius is 250,
	// so the damage is 100 x (1 - 100/250) = 60 and 40 health remain; the other player is well
	// beyond it.
	CreateExplosion(near->GetWorldCentre() - Vector(100, 0, 0), QAngle(0, 0, 0), nullptr, 100, 0, 0, 0.0f, nullptr);
	EXPECT_NEAR(near->m_iHealth, 40, 1) << "100 less 100 x 100/250";
	EXPECT_EQ(far->m_iHealth, 100);

	near->m_iHealth = 100;
	// The short form takes a bool for damage where the long one takes spawn flags.
	CreateExplosion(Vector(0, 0, 0), QAngle(0, 0, 0), nullptr, 100, 0, true, 0.0f, false, false);
	EXPECT_LT(near->m_iHealth, 100) << "the short form with damage";
	near->m_iHealth = 100;
	CreateExplosion(Vector(0, 0, 0), QAngle(0, 0, 0), nullptr, 100, 0, false, 0.0f, false, false);
	EXPECT_EQ(near->m_iHealth, 100);
}

TEST_F(ExplosionTest, ItExplodesEachTimeUntilTheSmokeRemovesIt)
{
	CEnvExplosion *once = Placed(50, SF_ENVEXPLOSION_NODAMAGE);
	CEnvExplosion *repeatable = Placed(50, SF_ENVEXPLOSION_NODAMAGE | SF_ENVEXPLOSION_REPEATABLE);
	Input(once, "Explode");
	// Exploding does not use the entity up at once: it waits for the smoke, and a second input in
	// that time sets it off again.
	Input(once, "Explode");
	Input(repeatable, "Explode");
	EXPECT_EQ(m_TempEnts.m_Explosions.size(), 3u);
	// The removal falls between 0.2 and 0.35 seconds after the blast. A repeatable explosion is
	// only hidden, so that it can be used again.
	RunFor(0.2f);
	EXPECT_FALSE(once->IsMarkedForDeletion());
	RunFor(0.15f);
	EXPECT_TRUE(once->IsMarkedForDeletion());
	EXPECT_FALSE(repeatable->IsMarkedForDeletion());
	EXPECT_NE(repeatable->m_fEffects & EF_NODRAW, 0);
}

TEST_F(ExplosionTest, SparkShowersFlyOnlyFromABlastUnderWater)
{
	for (int i = 0; i < 20; ++i)
		Input(Placed(50, SF_ENVEXPLOSION_NODAMAGE), "Explode");
	EXPECT_EQ(Showers(), 0) << "in air";

	// From here on any point counts as water, until the tear-down resets it.
	m_Engine.SetPointContents(CONTENTS_WATER);
	for (int i = 0; i < 20; ++i)
		CreateExplosion(Vector(0, 0, 0), QAngle(0, 0, 0), nullptr, 50, 0, false, 0.0f, false, false);
	EXPECT_EQ(Showers(), 0) << "the short form never throws sparks";

	// The number of showers is random, so twenty blasts are used to be sure of some. The upper
	// limit of 60 allows three for each. No frame runs in between, so none has died yet.
	for (int i = 0; i < 20; ++i)
		Input(Placed(50, SF_ENVEXPLOSION_NODAMAGE), "Explode");
	EXPECT_GT(Showers(), 0);
	EXPECT_LE(Showers(), 60);
}

TEST_F(ExplosionTest, AShowerShedsSparksAndDiesAtRest)
{
	auto *shower = static_cast<CShower *>(CBaseEntity::CreateSpawned("spark_shower", Vector(0, 0, 0),
		QAngle(0, 0, 0)));
	ASSERT_NE(shower, nullptr);
	m_Context.Track(shower);
	// The speed field acts as the shower's remaining life, not as its velocity: it starts at
	// random between 0.5 and 1.5, and the shower goes once it is 0.
	EXPECT_GE(shower->m_flSpeed, 0.5f);
	EXPECT_LE(shower->m_flSpeed, 1.5f);
	EXPECT_EQ(shower->CurrentAbsVelocity().z, 200.0f) << "a level shower is thrown upwards";
	EXPECT_EQ(shower->GetCapabilityFlags(), static_cast<int>(FCAP_DONT_SAVE));

	// A think sheds a single small burst and leaves the shower alive.
	shower->RunThink();
	ASSERT_EQ(m_TempEnts.m_Sparks.size(), 1u);
	EXPECT_EQ(m_TempEnts.m_Sparks[0].magnitude, 1);
	EXPECT_FALSE(m_TempEnts.m_Sparks[0].hasDirection);

	shower->m_fFlags |= FL_ONGROUND;
	// Touching the ground keeps a tenth of the velocity, so 20 becomes 2. As 2 x 2 = 4 is below
	// 10, the shower counts as at rest and its life is set to 0.
	shower->SetAbsoluteVelocity(Vector(20, 0, 0));
	shower->HandleTouch(nullptr);
	EXPECT_EQ(shower->CurrentAbsVelocity(), Vector(2, 0, 0));
	EXPECT_EQ(shower->m_flSpeed, 0.0f) << "slower than sqrt 10";
	// The touch itself does not remove the shower; the next think finds no life left and does so.
	shower->RunThink();
	EXPECT_TRUE(shower->IsMarkedForDeletion());
}
