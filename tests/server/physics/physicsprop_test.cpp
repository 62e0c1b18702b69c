// Physics props: their physics object, motion held back until enough damage,
// the classname they report, use without the use flag, and the arguments
// "prop_physics_create" refuses.
#include "propfixture.h"

#include "game_shared/entity/takedamageinfo.h"
#include "server/physics/physcollisionevents.h"
#include "spewcapture.h"

using proptest::PropTest;

TEST_F(PropTest, DamageToEnableMotionMovesThePropOnlyBelowTheThreshold)
{
	AddModel("models/crate.mdl", "prop_data { base Wooden.Small health 100 }", Vector(-16, -16, -16),
		Vector(16, 16, 16), "solid { \"index\" \"0\" }\nbreak { \"model\" \"wood/board\" }\n");
	CPhysicsProp *crate = SpawnProp("models/crate.mdl", "physics_prop", {{"damagetoenablemotion", "30"}});
	ASSERT_NE(crate, nullptr);
	EXPECT_STREQ(crate->GetClassname(), "prop_physics");
	ASSERT_NE(crate->PhysicsObject(), nullptr);
	ASSERT_EQ(crate->m_iHealth, 100);
	EXPECT_FALSE(crate->PhysicsObject()->IsMotionEnabled());

	m_Engine.Globals().m_nTickCount++;
	crate->TakeDamage(CTakeDamageInfo(crate, crate, 70.0f, 0x80));
	EXPECT_EQ(crate->m_iHealth, 30);
	EXPECT_FALSE(crate->PhysicsObject()->IsMotionEnabled()) << "30 is not below 30";
	crate->TakeDamage(CTakeDamageInfo(crate, crate, 1.0f, 0x80));
	EXPECT_EQ(crate->m_iHealth, 29);
	EXPECT_TRUE(crate->PhysicsObject()->IsMotionEnabled());
	EXPECT_EQ(crate->m_damageToEnableMotion, 0) << "fires once";
}

TEST_F(PropTest, APropWithoutAPhysicsModelStaysWithAWarning)
{
	const int model = AddModel("models/ghost.mdl", "prop_data { base Wooden.Small }", Vector(-4, -4, -4),
		Vector(4, 4, 4));
	m_Engine.SetCollisionModelSet(model, nullptr);
	CSpewCapture spew;
	CPhysicsProp *ghost = SpawnProp("models/ghost.mdl");
	ASSERT_NE(ghost, nullptr);
	EXPECT_FALSE(ghost->IsMarkedForDeletion());
	EXPECT_EQ(ghost->PhysicsObject(), nullptr);
	EXPECT_EQ(ghost->m_MoveType, MOVETYPE_NONE);
	EXPECT_NE(spew.Text().find("ERROR!: Can't create physics object for models/ghost.mdl\n"), std::string::npos);
}

TEST_F(PropTest, PropPhysicsCreateRefusesPathsOutOfTheModelFolder)
{
	for (const char *argument : {"../cfg/server", "/etc/passwd", "props\\crate", "a/../../b"})
	{
		const std::string printed = RunCommand({"prop_physics_create", argument});
		EXPECT_EQ(printed, std::string("prop_physics_create: bad model name \"") + argument + "\"\n") << argument;
	}
	EXPECT_EQ(CountClass("prop_physics"), 0);
	// A good name without an issuing player makes nothing either.
	EXPECT_EQ(RunCommand({"prop_physics_create", "crate"}), "");
}

TEST_F(PropTest, APickupEnablesMotionOnlyWithItsFlagAndALaunchedPropBreaksOnImpact)
{
	AddModel("models/bottle.mdl",
		"prop_data { base Wooden.Small } physgun_interactions { onfirstimpact break onlaunch spin_zaxis }",
		Vector(-4, -4, -8), Vector(4, 4, 8), "solid { \"index\" \"0\" }\nbreak { \"model\" \"wood/board\" }\n");
	CPhysicsProp *bottle = SpawnProp("models/bottle.mdl", "prop_physics", {{"spawnflags", "8"}});
	ASSERT_NE(bottle, nullptr);
	ASSERT_TRUE(bottle->HasInteraction(PROPINTER_PHYSGUN_FIRST_BREAK));
	EXPECT_TRUE(bottle->HasCarryAngles(nullptr));
	EXPECT_EQ(bottle->LaunchAngularImpulse(), Vector(0, 0, 0));
	m_Engine.Globals().m_nTickCount++;

	// Motion disabled without spawn flag 0x40: a pickup does nothing more.
	CSpewCapture spew;
	bottle->NotifyPickedUp(nullptr, PICKED_UP_BY_CANNON);
	EXPECT_FALSE(bottle->PhysicsObject()->IsMotionEnabled());
	bottle->m_spawnflags |= SF_PHYSPROP_ENABLE_ON_PHYSCANNON;
	bottle->NotifyPickedUp(nullptr, PICKED_UP_BY_CANNON);
	EXPECT_TRUE(bottle->PhysicsObject()->IsMotionEnabled());
	EXPECT_FLOAT_EQ(bottle->m_flFadeScale, 0.0f) << "the physics gun holds it unfaded";

	bottle->NotifyDropped(nullptr, LAUNCHED_BY_CANNON);
	EXPECT_TRUE(bottle->m_bFirstCollisionAfterLaunch);
	EXPECT_NE(bottle->PhysicsObject()->GetGameFlags() & 0x100, 0);

	CGameCollisionEvent event{};
	event.pObjects[0] = bottle->PhysicsObject();
	event.pEntities[0] = bottle;
	event.preVelocity[0] = Vector(0, 0, -300);
	bottle->PhysicsCollided(0, &event);
	EXPECT_TRUE(bottle->IsMarkedForDeletion()) << "it damaged itself with its full health";
	EXPECT_EQ(CountClass("prop_physics"), 1) << "its board";
}
