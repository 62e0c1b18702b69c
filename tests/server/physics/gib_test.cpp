// Gibs: their speeds from the victim's health and the speed limit, the body
// groups of each spawner, bouncing and landing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entitytest.h"
#include "server/core/level/entitylist.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/util/entityutils.h"
#include "server/effects/entityflame.h"
#include "server/mapents/sprite.h"
#include "server/physics/gib.h"
#include "server/player/basecombatcharacter.h"
#include "spewcapture.h"
#include "testgamerules.h"
#include "testmodels.h"
#include "testpaths.h"

namespace
{
// Throws gibs from a victim and checks their speed, model, body group, touch behaviour and fading.
// The spawners read the victim's health, bounds, eye offset and blood kind together with the
// global attack direction. Tests then fetch the results through Gibs(), which walks the entity
// list. Gibs pile up within a test, so later checks index past the ones already thrown. Touch and
// think functions are called directly with the clock held still, which makes the expected think
// times plain sums.
class CVictim : public CBaseEntity
{
public:
	// Tests compare this value with m_bloodColor on the gibs, to prove that the colour is taken
	// from the victim.
	int GetBloodKind() override { return 247; }
};

// A body with the chosen kinds of gib models.
class CGibbedBody : public CBaseCombatCharacter
{
public:
	// The answers come from plain flags, so one class can serve every row of the corpse test,
	// including a body with neither kind.
	bool HasHumanGibModels() override { return m_bHuman; }
	bool HasAlienGibModels() override { return m_bAlien; }
	bool m_bHuman = false;
	bool m_bAlien = false;
};

class GibTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		// The clock stays at 10 during these tests, so an expected time such as 10.5, 16 or 20 is
		// this value plus a delay.
		m_Engine.Globals().m_flCurTime = 10.0f;
		// The game's gib models, with their body groups.
		for (const char *name : {"gibs/hgibs", "gibs/agibs", "zk/vip_gib01", "zk/vip_gib02", "zk/vip_gib03"})
		{
			MdlModel model;
			std::string error;
			const std::string source = std::string(ZYR_SOURCE_DIR) + "/game/models/" + name + ".tmdl";
			ASSERT_TRUE(testmodels::ModelFromTextFile(source, model, error)) << error;
			ASSERT_GT(m_Models.Add(("models/" + std::string(name) + ".mdl").c_str(), model, &error), 0) << error;
		}
		m_pVictim = Make<CVictim>("info_target");
		// The box and the eye offset below are what the position checks rest on: random gibs start
		// inside the box, the vip gibs at height 64.
		m_pVictim->SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 72));
		m_pVictim->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 0.0f));
		m_pVictim->AssignViewOffset(Vector(0.0f, 0.0f, 64.0f));
		// The attack direction is a global shared by the whole test program, so it is saved here
		// and put back in TearDown. Otherwise later tests would inherit it.
		m_SavedAttackDir = g_vecAttackDir;
		// The attack points along -x and gibs fly against it, which is why tests expect a positive
		// x velocity.
		g_vecAttackDir = Vector(-1.0f, 0.0f, 0.0f);
	}
	void TearDown() override
	{
		// Called for its side effect: it hands gibs that no test has collected yet to the context,
		// which removes them.
		Gibs();
		g_vecAttackDir = m_SavedAttackDir;
	}
	// The gibs thrown so far, in the order made; the fixture removes them
	// at the end.
	std::vector<CGib *> Gibs()
	{
		std::vector<CGib *> gibs;
		// The search resumes after the entity just found. Tests index the result, so they depend
		// on the list keeping the order of creation.
		for (CBaseEntity *e = gEntList.FindEntityOfClass(nullptr, "gib"); e; e = gEntList.FindEntityOfClass(e, "gib"))
		{
			gibs.push_back(static_cast<CGib *>(e));
			// A gib still alive is handed over again on each call, so Track has to put up with
			// duplicates.
			m_Context.Track(e);
		}
		return gibs;
	}

	CTestModels m_Models{m_Engine};
	CVictim *m_pVictim = nullptr;
	Vector m_SavedAttackDir;
};
} // namespace

TEST_F(GibTest, TheVictimsHealthScalesTheSpeedAndNothingFliesFasterThan1500)
{
	struct Case
	{
		int health;
		// The values on both sides of each edge are tested: -49 still gives 0.7 and -50 gives 2,
		// -199 still gives 2 and -200 gives 4.
		float scale;
	} cases[] = {{-30, 0.7f}, {-49, 0.7f}, {-50, 2.0f}, {-100, 2.0f}, {-199, 2.0f}, {-200, 4.0f}, {-250, 4.0f}};
	for (const Case &c : cases)
		EXPECT_FLOAT_EQ(CGib::HealthScale(c.health), c.scale) << c.health;

	// Thrown back along the attack at the drawn speed (each axis off by at
	// most a quarter), then scaled: 0.7 of 300 .. 400 stays below 1500, 4
	// times 1000 .. 1200 is held at 1500.
	m_pVictim->m_iHealth = -30;
	CGib::SpawnSpecificGibs(m_pVictim, 1, 300.0f, 400.0f, "models/gibs/hgibs.mdl", 5.0f);
	m_pVictim->m_iHealth = -250;
	CGib::SpawnSpecificGibs(m_pVictim, 1, 1000.0f, 1200.0f, "models/gibs/hgibs.mdl", 5.0f);
	std::vector<CGib *> gibs = Gibs();
	ASSERT_EQ(gibs.size(), 2u);
	const float slow = gibs[0]->CurrentAbsVelocity().Length();
	// The lower bound is 0.7 * 300 * 0.75 = 157.5. For the upper one, offsets of a quarter on each
	// axis can stretch a unit direction to sqrt(1.25² + 0.25² + 0.25²), about 1.30, and 1.35
	// leaves some room.
	EXPECT_GE(slow, 0.7f * 300.0f * 0.75f);
	EXPECT_LE(slow, 0.7f * 400.0f * 1.35f);
	EXPECT_GT(gibs[0]->CurrentAbsVelocity().x, 0.0f) << "away from the attacker";
	// Even the slowest draw, 4 * 1000 * 0.75 = 3000, is over the limit, so the result is 1500
	// whatever the random numbers are.
	EXPECT_NEAR(gibs[1]->CurrentAbsVelocity().Length(), 1500.0f, 0.5f);
	for (CGib *gib : gibs)
	{
		EXPECT_EQ(gib->m_bloodColor, 247);
		EXPECT_EQ(gib->OwnerEntity(), m_pVictim);
		EXPECT_FLOAT_EQ(gib->m_flLifeTime, 5.0f);
		EXPECT_EQ(gib->m_CollisionGroup, 3);
		const Vector &origin = gib->CurrentAbsOrigin();
		// The box reaches from 0 to 72 in height, but gibs start one unit higher, hence 1 to 73.
		EXPECT_TRUE(origin.x >= -16.0f && origin.x <= 16.0f && origin.z >= 1.0f && origin.z <= 73.0f);
	}
}

TEST_F(GibTest, EachSpawnerThrowsItsModelsAndBodyGroups)
{
	// Null and an empty name are separate cases for the spawner, and both must leave the entity
	// list untouched.
	CGib::SpawnSpecificGibs(m_pVictim, 2, 10.0f, 20.0f, nullptr, 25.0f);
	CGib::SpawnSpecificGibs(m_pVictim, 2, 10.0f, 20.0f, "", 25.0f);
	EXPECT_TRUE(Gibs().empty()) << "no model, no gibs";

	CGib::SpawnSpecificGibs(m_pVictim, 3, 10.0f, 20.0f, "models/gibs/agibs.mdl", 25.0f);
	std::vector<CGib *> gibs = Gibs();
	ASSERT_EQ(gibs.size(), 3u);
	// Within one call the body group counts up from 0, so three gibs show three different pieces.
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(gibs[i]->m_nBody, i);

	CGib::SpawnVipGibs(m_pVictim);
	gibs = Gibs();
	// The three alien gibs are still there, so the new ones start at index 3.
	ASSERT_EQ(gibs.size(), 6u);
	for (int i = 0; i < 3; ++i)
	{
		const std::string expected = "models/zk/vip_gib0" + std::to_string(i + 1) + ".mdl";
		EXPECT_STREQ(gibs[3 + i]->m_ModelName, expected.c_str());
		EXPECT_EQ(gibs[3 + i]->CurrentAbsOrigin(), Vector(0.0f, 0.0f, 64.0f)) << "from the eyes";
		// The bound is 140: an upward speed of 200 times the smallest health scale, 0.7, less a
		// little for rounding.
		EXPECT_GE(gibs[3 + i]->CurrentAbsVelocity().z, 200.0f * 0.7f - 0.01f);
	}

	CGib::SpawnRandomGibs(m_pVictim, 4, 0);
	// A null victim is allowed and still yields gibs. The last argument picks the model: 0 in the
	// call above gives human gibs, 1 gives alien ones.
	CGib::SpawnRandomGibs(nullptr, 2, 1);
	CGib::SpawnHeadGib(m_pVictim);
	gibs = Gibs();
	// 6 gibs from before, 4 human, 2 alien and 1 head make 13. The index ranges below follow that
	// order.
	ASSERT_EQ(gibs.size(), 13u);
	for (size_t i = 6; i < 10; ++i)
	{
		EXPECT_STREQ(gibs[i]->m_ModelName, "models/gibs/hgibs.mdl");
		EXPECT_GE(gibs[i]->m_nBody, 1) << "body group 0 is the head";
		EXPECT_LE(gibs[i]->m_nBody, 5);
	}
	for (size_t i = 10; i < 12; ++i)
	{
		EXPECT_STREQ(gibs[i]->m_ModelName, "models/gibs/agibs.mdl");
		EXPECT_LE(gibs[i]->m_nBody, 3);
	}
	EXPECT_STREQ(gibs[12]->m_ModelName, "models/gibs/hgibs.mdl");
	EXPECT_EQ(gibs[12]->m_nBody, 0);
}

TEST_F(GibTest, ABouncingGibBleedsAtMostFiveTimesAndSlowsOnTheGround)
{
	CGib::SpawnSpecificGibs(m_pVictim, 1, 10.0f, 20.0f, "models/gibs/hgibs.mdl", 25.0f);
	CGib *gib = Gibs()[0];
	EXPECT_EQ(gib->m_nBloodDecals, 5);
	EXPECT_EQ(gib->m_nMaterial, CGib::MATERIAL_NONE);
	// Seven touches are two more than the supply of five, so the count must stop at 0 and not go
	// negative.
	for (int i = 0; i < 7; ++i)
		gib->BounceGibTouch(m_pVictim);
	EXPECT_EQ(gib->m_nBloodDecals, 0);

	gib->SetAbsoluteVelocity(Vector(100.0f, 0.0f, 0.0f));
	gib->AssignLocalAngles(QAngle(30.0f, 45.0f, 10.0f));
	// No movement code runs here, so the ground flag is set by hand. A touch on the ground keeps
	// nine tenths of the speed, 100 to 90, and levels pitch and roll while the yaw of 45 stays.
	gib->m_fFlags |= FL_ONGROUND;
	gib->BounceGibTouch(m_pVictim);
	EXPECT_NEAR(gib->CurrentAbsVelocity().x, 90.0f, 1e-3f);
	EXPECT_EQ(gib->GetLocalAngles(), QAngle(0.0f, 45.0f, 0.0f));
}

TEST_F(GibTest, ALandedGibFadesAfterItsLifeTime)
{
	CGib::SpawnSpecificGibs(m_pVictim, 1, 10.0f, 20.0f, "models/gibs/hgibs.mdl", 6.0f);
	CGib *gib = Gibs()[0];
	gib->SetAbsoluteVelocity(Vector(5.0f, 0.0f, 0.0f));
	gib->WaitTillLand();
	EXPECT_NEAR(gib->NextThinkTimeOrNever(), 10.5f, 0.02f) << "still moving: look again in 0.5 s";
	// Standing still counts as landed. The fade is then due after the life time given at the
	// spawn: 10 + 6 = 16.
	gib->SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
	gib->WaitTillLand();
	EXPECT_EQ(gib->m_nRenderMode, 2);
	EXPECT_NEAR(gib->NextThinkTimeOrNever(), 16.0f, 0.02f);
	EXPECT_NE(gib->CollisionProp()->SolidFlagBits() & FSOLID_NOT_SOLID, 0);
	EXPECT_EQ(gib->GetCapabilityFlags() & 0x2, 0) << "never crosses a level change";
	// The top bit does not fit a positive int, so the mask is cast from unsigned. The masked
	// result is negative, which is why it is compared with 0 for inequality and not for being
	// greater.
	EXPECT_NE(gib->GetCapabilityFlags() & static_cast<int>(0x80000000u), 0) << "never saved";
}

TEST_F(GibTest, StickyGibsFlyFromThePointAndStickToTheWorldOnly)
{
	CGib::SpawnStickyGibs(m_pVictim, Vector(0, 0, 40), 0);
	EXPECT_TRUE(Gibs().empty()) << "no count, no gibs";

	m_pVictim->m_iHealth = -100;
	CGib::SpawnStickyGibs(m_pVictim, Vector(0.0f, 0.0f, 40.0f), 2);
	std::vector<CGib *> gibs = Gibs();
	ASSERT_EQ(gibs.size(), 2u);
	for (CGib *gib : gibs)
	{
		EXPECT_STREQ(gib->m_ModelName, "models/stickygib.mdl");
		EXPECT_LE(gib->m_nBody, 2);
		// Each axis may be off by up to 3 units, so the farthest start is sqrt(9 + 9 + 9) =
		// sqrt(27), about 5.2 units from the point.
		EXPECT_LE((gib->GetLocalOrigin() - Vector(0.0f, 0.0f, 40.0f)).Length(), sqrtf(27.0f) + 0.01f);
		// Away from the attack (which came along -x), twice as fast for
		// health -100, then slowed to the limit.
		EXPECT_GT(gib->CurrentAbsVelocity().x, 0.0f);
		EXPECT_NEAR(gib->CurrentAbsVelocity().Length(), 1500.0f, 0.5f);
		EXPECT_EQ(gib->m_MoveType, 5);
		EXPECT_EQ(gib->m_bloodColor, 247);
	}

	// Anything but the world: gone at the next think.
	gibs[0]->StickyGibTouch(m_pVictim);
	EXPECT_NEAR(gibs[0]->NextThinkTimeOrNever(), 10.0f, 0.02f);

	// The world: it stops there for ten seconds.
	CBaseEntity *world = Make<CBaseEntity>("info_target");
	// The touch code tells the world by its class name, so a renamed plain entity can stand in for
	// it.
	world->SetClassnameText("worldspawn");
	gibs[1]->SetAbsoluteVelocity(Vector(0.0f, 0.0f, -100.0f));
	gibs[1]->StickyGibTouch(world);
	EXPECT_NEAR(gibs[1]->NextThinkTimeOrNever(), 20.0f, 0.02f);
	EXPECT_EQ(gibs[1]->CurrentAbsVelocity(), Vector(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(gibs[1]->m_MoveType, 0);
}

TEST_F(GibTest, TheShootersDieThinkRemovesAtOnceOnlyInAMultiplayerGame)
{
	for (const bool multiplayer : {true, false})
	{
		// The rules object lives for one pass only, so each pass runs under its own multiplayer
		// setting.
		CTestGameRules rules;
		rules.m_bMultiplayer = multiplayer;
		CGib::SpawnSpecificGibs(m_pVictim, 1, 10.0f, 20.0f, "models/gibs/hgibs.mdl", 25.0f);
		CGib *gib = Gibs().back();
		gib->DieThink();
		// This has to be read before the delete list is cleaned, because the pointer may be dead
		// afterwards.
		EXPECT_EQ(gib->IsMarkedForDeletion(), multiplayer) << multiplayer;
		if (!multiplayer)
		{
			EXPECT_NEAR(gib->NextThinkTimeOrNever(), 10.0f, 0.02f) << "fades from now";
		}
		// Marking alone leaves the gib in the list. Cleaning up here keeps the removed one out of
		// the next pass.
		gEntList.CleanupDeleteList();
	}
}

TEST_F(GibTest, ARagdollGibBecomesAClientRagdollOrFadesAsAServerEntity)
{
	CBaseEntity *gib = CreateRagGib("models/gibs/agibs.mdl", Vector(10.0f, 0.0f, 5.0f), QAngle(0.0f, 90.0f, 0.0f),
		Vector(0.0f, 0.0f, 100.0f), 3.0f);
	ASSERT_NE(gib, nullptr);
	// Tracked by hand, since it comes straight from CreateRagGib and not through Gibs().
	m_Context.Track(gib);
	EXPECT_STREQ(gib->GetDeclaredClassName(), "CRagGib");
	EXPECT_EQ(gib->CurrentAbsOrigin(), Vector(10.0f, 0.0f, 5.0f));
	EXPECT_EQ(gib->GetLocalAngles(), QAngle(0.0f, 90.0f, 0.0f));
	EXPECT_NE(gib->CollisionProp()->SolidFlagBits() & FSOLID_NOT_SOLID, 0) << "not solid either way";
}

TEST_F(GibTest, ALandedOrDyingGibTakesItsSpriteAndFlameWithIt)
{
	// A life time of 0 makes the landing code draw a random one, so the checks below use the value
	// stored in the gib.
	CGib::SpawnSpecificGibs(m_pVictim, 2, 10.0f, 20.0f, "models/gibs/hgibs.mdl", 0.0f);
	std::vector<CGib *> gibs = Gibs();
	ASSERT_EQ(gibs.size(), 2u);
	CSprite *sprites[2];
	CEntityFlame *flames[2];
	for (int i = 0; i < 2; ++i)
	{
		sprites[i] = Make<CSprite>("env_sprite");
		flames[i] = Make<CEntityFlame>("entityflame");
		gibs[i]->m_hSprite = sprites[i];
		gibs[i]->m_hFlame = flames[i];
	}
	// Landed with no life time: the sprite fades over a random 1..3 s.
	gibs[0]->SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
	gibs[0]->WaitTillLand();
	EXPECT_GE(gibs[0]->m_flLifeTime, 1.0f);
	EXPECT_LE(gibs[0]->m_flLifeTime, 3.0f);
	EXPECT_NEAR(sprites[0]->m_flDieTime, 10.0f + gibs[0]->m_flLifeTime, 1e-3f);
	EXPECT_EQ(sprites[0]->m_nBrightness, 0);
	// The flame ends at 10 + 1 = 11 whatever life time was drawn. The dying gib below gives its
	// flame the same time.
	EXPECT_NEAR(flames[0]->m_flLifetime, 11.0f, 1e-3f) << "the flame burns one second more";

	// Dying: the sprite goes at once.
	gibs[1]->DieThink();
	EXPECT_NEAR(sprites[1]->m_flDieTime, 10.0f, 1e-3f);
	EXPECT_NEAR(flames[1]->m_flLifetime, 11.0f, 1e-3f);
}

TEST_F(GibTest, AGibbedBodyThrowsTheGibsOfItsKinds)
{
	struct Case
	{
		bool human, alien;
		size_t humanGibs, alienGibs;
		bool thrown;
	} cases[] = {
		{true, false, 5, 0, true},
		{false, true, 0, 4, true},
		{false, false, 0, 0, false},
	};
	// Gibs of earlier bodies stay in the list, so each row counts from here. The human body leaves
	// 5, and the alien row then looks at indices 5 to 8.
	size_t seen = 0;
	for (const Case &c : cases)
	{
		CGibbedBody *body = Make<CGibbedBody>("info_target");
		body->m_bHuman = c.human;
		body->m_bAlien = c.alien;
		EXPECT_EQ(body->GibCorpse(CTakeDamageInfo()), c.thrown);
		size_t human = 0, alien = 0;
		const std::vector<CGib *> gibs = Gibs();
		for (size_t i = seen; i < gibs.size(); ++i)
		{
			// A matching name adds 1, since the comparison converts to a number.
			human += std::string(gibs[i]->m_ModelName) == "models/gibs/hgibs.mdl";
			alien += std::string(gibs[i]->m_ModelName) == "models/gibs/agibs.mdl";
		}
		seen = gibs.size();
		EXPECT_EQ(human, c.humanGibs) << c.human << c.alien;
		EXPECT_EQ(alien, c.alienGibs) << c.human << c.alien;
	}
}
