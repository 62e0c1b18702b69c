// Physics props: their physics object, motion held back until enough damage,
// the classname they report, use without the use flag, and the arguments
// "prop_physics_create" refuses.
#include "propfixture.h"

#include "game_shared/entity/takedamageinfo.h"
#include "server/effects/soundent.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/ragdollprop.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"

using proptest::PropTest;

namespace
{
// A contact whose surface normal the test sets.
class CContactWithNormal final : public IPhysicsCollisionData
{
public:
	// The point and speed getters below return zero, so the normal is the one thing about a
	// contact that can change a test's outcome.
	explicit CContactWithNormal(const Vector &normal) : m_vecNormal(normal) {}
	void GetSurfaceNormal(Vector &normal) override { normal = m_vecNormal; }
	void GetContactPoint(Vector &point) override { point = Vector(0, 0, 0); }
	void GetContactSpeed(Vector &speed) override { speed = Vector(0, 0, 0); }
	Vector m_vecNormal;
};

// A character the impaler can pin.
class CImpaleVictim : public CBaseAnimating
{
public:
	bool IsNonPlayerCharacter() override { return true; }
};

// Fixture for the impale tests. SetUp makes a world and a player, LaunchedSpike gives a prop in
// the just-launched state, and Strike feeds it a hand-built collision, so no simulation step is
// needed to produce a hit.
class ImpaleTest : public PropTest
{
protected:
	void SetUp() override
	{
		PropTest::SetUp();
		// Each slot is reserved just before its entity is made, the world's first and then the
		// player's, so keep the pairs in this order.
		m_Context.ReserveEdict(0);
		m_pWorld = Make("worldspawn");
		m_Context.ReserveEdict(1);
		m_pPlayer = Make<CBasePlayer>("player");
		// The box is 32 long on x and 2 thick on y and z, so x is the axis that has to lead in a
		// hit. The rotdamping of 0.5 matters too: the spin test checks that launching removes it.
		AddModel("models/spike.mdl",
			"prop_data { base Wooden.Small } physgun_interactions { onfirstimpact impale onlaunch spin_zaxis }",
			Vector(-16, -1, -1), Vector(16, 1, 1),
			"solid { \"index\" \"0\" \"mass\" \"20\" \"rotdamping\" \"0.5\" }");
	}
	void TearDown() override
	{
		// The impulses the hits queued name objects that go with the test.
		g_CollisionEvents.Reset();
		PropTest::TearDown();
	}
	// A spike launched by the player, facing +x.
	CPhysicsProp *LaunchedSpike()
	{
		// Impact damage is not what these tests look at (flag 0x2).
		CPhysicsProp *spike = SpawnProp("models/spike.mdl", "prop_physics", {{"spawnflags", "2"}});
		EXPECT_NE(spike, nullptr);
		// Launching is what arms the spike: the impale interaction is for the first impact after a
		// launch, so a spike that skipped this call would not stick.
		spike->NotifyDropped(m_pPlayer, LAUNCHED_BY_CANNON);
		return spike;
	}
	// Delivers one collision straight to the spike. Slot 0 of the event is the spike itself,
	// matching the index passed to PhysicsCollided, and slot 1 is what it hit. The speed is along
	// +x, the way the spike points. The contact may be null when a character is hit, as those
	// tests pass none.
	void Strike(CPhysicsProp *spike, CBaseEntity *other, float speed, CContactWithNormal *contact)
	{
		CGameCollisionEvent event{};
		event.pObjects[0] = spike->PhysicsObject();
		event.pEntities[0] = spike;
		event.pEntities[1] = other;
		event.preVelocity[0] = Vector(speed, 0, 0);
		event.pInternalData = contact;
		spike->PhysicsCollided(0, &event);
	}
	CBaseEntity *m_pWorld = nullptr;
	CBasePlayer *m_pPlayer = nullptr;
};
} // namespace

TEST_F(ImpaleTest, ALaunchedSpikeSticksInTheWorldOnlyFastAndHeadOn)
{
	// With the spike along +x, the x part of the unit normal tells how squarely it hits. At speed
	// 1200, 0.8 sticks and 0.5 is too slanted; at 900 even a perfect 1.0 fails. Each failing row
	// breaks just one condition.
	const struct
	{
		float speed;
		Vector normal;
		bool sticks;
	} cases[] = {
		{1200.0f, Vector(0.8f, 0.6f, 0.0f), true},
		{1200.0f, Vector(0.5f, 0.866f, 0.0f), false},
		{900.0f, Vector(1.0f, 0.0f, 0.0f), false},
	};
	for (const auto &c : cases)
	{
		// Every row needs a new spike, because one that stuck has its motion off and its collision
		// group changed.
		CPhysicsProp *spike = LaunchedSpike();
		CContactWithNormal contact(c.normal);
		Strike(spike, m_pWorld, c.speed, &contact);
		EXPECT_EQ(!spike->PhysicsObject()->IsMotionEnabled(), c.sticks) << c.speed << " " << c.normal.x;
		EXPECT_EQ(spike->m_CollisionGroup == COLLISION_GROUP_DEBRIS, c.sticks) << c.speed << " " << c.normal.x;
	}
}

TEST_F(ImpaleTest, ASpikeLaunchedIntoACharacterPinsItAsARagdoll)
{
	AddModel("models/victim.mdl", "", Vector(-16, -16, 0), Vector(16, 16, 72),
		"solid { \"index\" \"0\" \"name\" \"root\" \"mass\" \"50\" }");
	CImpaleVictim *victim = Make<CImpaleVictim>("npc_victim");
	victim->AssignModel("models/victim.mdl");
	victim->SetAbsoluteOrigin(Vector(100, 0, 0));
	// Scripts the engine's trace to stop halfway and report the victim, since no real geometry
	// stands between spike and character.
	m_Engine.SetTraceResult(0.5f, victim);

	// Too slow along its axis: nothing, and the flag stays clear.
	CPhysicsProp *slow = LaunchedSpike();
	Strike(slow, victim, 900.0f, nullptr);
	EXPECT_FALSE(victim->IsMarkedForDeletion());
	EXPECT_EQ(slow->m_spawnflags & SF_PHYSPROP_HAS_ATTACHED_RAGDOLLS, 0);

	// The slow hit left the victim untouched, so the same one serves for the fast hit.
	CPhysicsProp *spike = LaunchedSpike();
	Strike(spike, victim, 1200.0f, nullptr);
	EXPECT_TRUE(victim->IsMarkedForDeletion());
	EXPECT_NE(spike->m_spawnflags & SF_PHYSPROP_HAS_ATTACHED_RAGDOLLS, 0);
	CBaseEntity *ragdoll = gEntList.FindEntityOfClass(nullptr, "prop_ragdoll_attached");
	ASSERT_NE(ragdoll, nullptr);
	EXPECT_EQ(ragdoll->MoveParentEntity(), spike);
	EXPECT_EQ(ragdoll->m_CollisionGroup, COLLISION_GROUP_INTERACTIVE_DEBRIS);

	// Enabling its motion lets the pinned ragdoll go.
	spike->EnableMotion();
	// The cast is unchecked and relies on the classname searched for above.
	EXPECT_TRUE(static_cast<CRagdollPropAttached *>(ragdoll)->ShouldDetach());
	EXPECT_EQ(spike->m_spawnflags & SF_PHYSPROP_HAS_ATTACHED_RAGDOLLS, 0);
}

TEST_F(ImpaleTest, ASpinLaunchTakesAwayTheSpinsDamping)
{
	CPhysicsProp *spike = LaunchedSpike();
	float speedDamping = -1.0f, spinDamping = -1.0f;
	// The outputs start at -1 so that a zero read back must have been written by the call.
	spike->PhysicsObject()->GetDamping(&speedDamping, &spinDamping);
	EXPECT_EQ(spinDamping, 0.0f);
	Vector velocity, spin;
	m_Physics.Simulate(1.0f);
	spike->PhysicsObject()->GetVelocity(&velocity, &spin);
	EXPECT_FLOAT_EQ(spin.z, 5000.0f) << "a second on, undamped";
}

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
	// 100 - 70 leaves exactly 30, which must not free the prop; one more point gives 29, which
	// does. The comparison is strict.
	crate->TakeDamage(CTakeDamageInfo(crate, crate, 70.0f, 0x80));
	EXPECT_EQ(crate->m_iHealth, 30);
	EXPECT_FALSE(crate->PhysicsObject()->IsMotionEnabled()) << "30 is not below 30";
	crate->TakeDamage(CTakeDamageInfo(crate, crate, 1.0f, 0x80));
	EXPECT_EQ(crate->m_iHealth, 29);
	EXPECT_TRUE(crate->PhysicsObject()->IsMotionEnabled());
	EXPECT_EQ(crate->m_damageToEnableMotion, 0) << "fires once";
}

// A burning prop hit by the fire itself is heard where it heads: an AI
// sound of the "danger" kind (8) for 1 s, made by the prop; the flame's
// indirect burn, or burn damage to a prop not on fire, makes none.
TEST_F(PropTest, DirectBurnDamageToABurningPropIsHeardWhereItHeads)
{
	ASSERT_TRUE(CSoundEnt::CreateGlobalInstance());
	m_Context.Track(CSoundEnt::GlobalInstance());
	AddModel("models/crate.mdl", "prop_data { base Wooden.Small health 100 }", Vector(-16, -16, -16),
		Vector(16, 16, 16), "solid { \"index\" \"0\" }\n");
	CPhysicsProp *crate = SpawnProp("models/crate.mdl");
	ASSERT_NE(crate, nullptr);
	ASSERT_NE(crate->PhysicsObject(), nullptr);
	const Vector centre = crate->GetWorldCentre();
	// Searches again at each call, so the same check can be repeated after each hit.
	auto heard = [&] { return CSoundEnt::FindNearestSoundOfType(8, centre); };

	// The two silent cases must come before the one that makes a sound: it lasts a second, and a
	// lookup made after it would still find it.
	crate->TakeDamage(CTakeDamageInfo(crate, crate, 1.0f, DMG_BURN | DMG_DIRECT));
	EXPECT_EQ(heard(), nullptr) << "not on fire";
	crate->AddEntityFlags(FL_ONFIRE);
	crate->TakeDamage(CTakeDamageInfo(crate, crate, 1.0f, DMG_BURN));
	EXPECT_EQ(heard(), nullptr) << "the flame's own burn";
	crate->TakeDamage(CTakeDamageInfo(crate, crate, 1.0f, DMG_BURN | DMG_DIRECT));
	const CSound *sound = heard();
	ASSERT_NE(sound, nullptr);
	EXPECT_EQ(sound->m_vecOrigin, centre) << "a prop at rest heads nowhere";
	EXPECT_EQ(sound->m_iVolume, 256);
	// The one-second sound expires at 11 because the test's clock stands at 10.
	EXPECT_FLOAT_EQ(sound->m_flExpireTime, 11.0f);
	EXPECT_EQ(sound->m_hOwner.Get(), crate);
	crate->PutOutFire();
	CSoundEnt::ForgetGlobalInstance();
}

TEST_F(PropTest, APropWithoutAPhysicsModelStaysWithAWarning)
{
	const int model = AddModel("models/ghost.mdl", "prop_data { base Wooden.Small }", Vector(-4, -4, -4),
		Vector(4, 4, 4));
	// Without a collision set there is nothing to build a physics object from, which is the
	// failure wanted here.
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
	// These cover a leading "..", an absolute path, a single backslash (escaped here) and a ".."
	// in the middle.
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
	// Zero despite spin_zaxis in the model: that spin comes from NotifyDropped, as the spike's
	// spin test shows.
	EXPECT_EQ(bottle->LaunchAngularImpulse(), Vector(0, 0, 0));
	m_Engine.Globals().m_nTickCount++;

	// Motion disabled without spawn flag 0x40: a pickup does nothing more.
	CSpewCapture spew;
	bottle->NotifyPickedUp(nullptr, PICKED_UP_BY_CANNON);
	EXPECT_FALSE(bottle->PhysicsObject()->IsMotionEnabled());
	// The flag is set on the same prop, so it is the sole difference between the two pickups.
	bottle->m_spawnflags |= SF_PHYSPROP_ENABLE_ON_PHYSCANNON;
	bottle->NotifyPickedUp(nullptr, PICKED_UP_BY_CANNON);
	EXPECT_TRUE(bottle->PhysicsObject()->IsMotionEnabled());
	EXPECT_FLOAT_EQ(bottle->m_flFadeScale, 0.0f) << "the physics gun holds it unfaded";

	bottle->NotifyDropped(nullptr, LAUNCHED_BY_CANNON);
	EXPECT_TRUE(bottle->m_bFirstCollisionAfterLaunch);
	EXPECT_NE(bottle->PhysicsObject()->GetGameFlags() & 0x100, 0);

	// The second entity and the contact data stay null; breaking on first impact needs neither.
	CGameCollisionEvent event{};
	event.pObjects[0] = bottle->PhysicsObject();
	event.pEntities[0] = bottle;
	event.preVelocity[0] = Vector(0, 0, -300);
	bottle->PhysicsCollided(0, &event);
	EXPECT_TRUE(bottle->IsMarkedForDeletion()) << "it damaged itself with its full health";
	// The bottle, already marked for deletion, is not counted; the board it broke into is itself a
	// prop_physics.
	EXPECT_EQ(CountClass("prop_physics"), 1) << "its board";
}
