// The combat character's damage by life state, fractional damage, death,
// relationships and the visibility cache.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "entitytest.h"
#include "nullphysicsobject.h"
#include "server/physics/physcollisionevents.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entitylist.h"
#include "server/physics/ragdollboogie.h"
#include "server/core/util/entityutils.h"
#include "server/player/basecombatcharacter.h"
#include "server/player/baseplayer.h"
#include "game_shared/physics/ragdoll.h"
#include "testcvar.h"
#include "testgamerules.h"
#include "testservervehicle.h"
#include "testworld.h"

namespace
{
// A character of a chosen relationship class.
class CVisibilityCharacter : public CBaseCombatCharacter
{
public:
	// Puts combat characters through hits, deaths, relationships, view cones, hull attacks and
	// physics impacts, and reads the outcome from their fields. The fixture makes the characters
	// and the damage, while small physics objects, players and vehicles defined beside the tests
	// record the calls they receive. Several tests work on state shared by the whole program, such
	// as the entity list, the collision event queue and a console variable, so they pick out their
	// own entities or put the state back. Physics objects are locals of a test and are detached
	// from their entities before they go out of scope.
	int GetRelationshipClass() override { return m_iClass; }
	int m_iClass = 0;
};

class CombatDamageTest : public EntityTest<>
{
protected:
	void SetUp() override { m_Engine.Globals().m_flCurTime = 10.0f; }

	// Mode 2 is the one in which hits take health. Tests switch to 1, where a hit is counted but
	// health is kept, or to 0, where it is ignored.
	CVisibilityCharacter *MakeLiving(int health = 100)
	{
		CVisibilityCharacter *character = Make<CVisibilityCharacter>("info_target");
		character->StoreHealth(health);
		character->StoreTakeDamageMode(2);
		return character;
	}

	// A standing box in the world's partition, where hull sweeps find it.
	static void PlaceSolid(CBaseEntity *entity, const Vector &origin, const Vector &mins = Vector(-16, -16, 0),
		const Vector &maxs = Vector(16, 16, 72))
	{
		// The partition entry is updated last, when the solid kind, bounds and origin are all in
		// place, so that sweeps find the box where it now stands. The default box is 32 wide and
		// 72 high with the origin at its feet.
		entity->CollisionProp()->SetSolidKind(SOLID_BBOX);
		entity->SetCollisionBounds(mins, maxs);
		entity->SetAbsoluteOrigin(origin);
		entity->CollisionProp()->UpdatePartitionEntry();
	}

	// Sets neither attacker nor inflictor; a test that needs a direction adds the inflictor
	// itself.
	static CTakeDamageInfo Hit(float damage, int type = 0)
	{
		CTakeDamageInfo info;
		info.SetDamage(damage);
		info.SetDamageType(type);
		return info;
	}

	// The tests change m_bMultiplayer on it to choose the kind of game.
	CTestGameRules m_Rules;
};

TEST_F(CombatDamageTest, FractionalDamageIsCarriedBetweenHits)
{
	CVisibilityCharacter *character = MakeLiving();
	// Hits of 0.4 add up to 0.4, 0.8 and 1.2: only the third passes a whole point, which takes 1
	// health and leaves 0.2.
	const int expectedLoss[] = {0, 0, 1};
	int health = 100;
	for (int loss : expectedLoss)
	{
		character->ApplyDamage(Hit(0.4f));
		health -= loss;
		EXPECT_EQ(character->m_iHealth, health);
	}
	EXPECT_NEAR(character->DamageAccumulator(), 0.2f, 1e-5f);
	// Hits that took no health are counted as well.
	EXPECT_EQ(character->DamageCount(), 3);

	// Whole points and fractions together.
	character->ApplyDamage(Hit(2.9f));
	// The 0.2 carried and the 2.9 dealt make 3.1: 3 points are taken and 0.1 stays.
	EXPECT_EQ(character->m_iHealth, health - 3);
	EXPECT_NEAR(character->DamageAccumulator(), 0.1f, 1e-5f);

	// An infinite hit kills without spoiling the fraction carried.
	character->ApplyDamage(Hit(HUGE_VALF));
	// The loss is clamped to the integer range instead of being converted from infinity, which
	// would be undefined, and the 0.1 carried stays finite.
	EXPECT_EQ(character->m_iHealth, INT_MIN);
	EXPECT_NEAR(character->DamageAccumulator(), 0.1f, 1e-5f);
}

TEST_F(CombatDamageTest, EventsOnlyModeCountsAndRecordsDirectionButKeepsHealth)
{
	CVisibilityCharacter *character = MakeLiving();
	character->StoreTakeDamageMode(1);
	CBaseEntity *inflictor = Make("info_target");
	inflictor->SetAbsoluteOrigin(Vector(0, 0, 10));
	character->SetAbsoluteOrigin(Vector(0, 0, 0));
	CTakeDamageInfo info = Hit(50.0f);
	info.SetInflictor(inflictor);
	// The return value is 1 although no health was lost: it tells that the hit was taken, not that
	// it hurt.
	EXPECT_EQ(character->ApplyDamage(info), 1);
	EXPECT_EQ(character->m_iHealth, 100);
	EXPECT_EQ(character->DamageCount(), 1);
	// The inflictor's centre lowered by 10 is the character's own: no
	// direction. Move it sideways for a real one.
	inflictor->SetAbsoluteOrigin(Vector(30, 0, 10));
	character->ApplyDamage(info);
	// The direction is static, so it belongs to the last hit on whichever character took one. Here
	// the inflictor at (30, 0, 10), lowered by 10, lies straight along +x from the character at
	// the origin.
	EXPECT_NEAR(CBaseCombatCharacter::LastDamageDirection().x, 1.0f, 1e-5f);

	// A character that takes no damage does not count the event.
	character->StoreTakeDamageMode(0);
	EXPECT_EQ(character->ApplyDamage(info), 0);
	// Two hits in mode 1 were counted; the one in mode 0 was not.
	EXPECT_EQ(character->DamageCount(), 2);
	// Mode 0 bars healing too.
	EXPECT_EQ(character->GainHealth(10.0f, 0), 0);
}

TEST_F(CombatDamageTest, LethalDamageLeavesTheCharacterDying)
{
	CVisibilityCharacter *character = MakeLiving(5);
	character->ApplyDamage(Hit(10.0f));
	// 5 health less 10 is -5, and the life state goes to 1, dying, not straight to 2, dead.
	EXPECT_EQ(character->m_lifeState, 1);
	// Damage while dying reaches the dying step only.
	EXPECT_EQ(character->ApplyDamage(Hit(10.0f)), 1);
	// Still -5 and not -15: the second hit was accepted but took nothing.
	EXPECT_EQ(character->m_iHealth, -5);
}

TEST_F(CombatDamageTest, ADeadCharacterLosesHealthUnlessItsDamageIsEventsOnly)
{
	// A fresh character for each mode, set dead by hand so that no death handling runs first. With
	// 20 health and a hit of 15, mode 2 leaves 5 and mode 1 leaves 20.
	for (uint8 mode : {2, 1})
	{
		CVisibilityCharacter *character = MakeLiving(20);
		character->m_lifeState = 2;  // dead
		character->StoreTakeDamageMode(mode);
		EXPECT_EQ(character->ApplyDamage(Hit(15.0f)), 1);
		EXPECT_EQ(character->m_iHealth, mode == 1 ? 20 : 5) << int(mode);
	}
}

// A physics object that keeps whether it still collides.
class CCollisionSwitchObject final : public CNullPhysicsObject
{
public:
	// Only notes the last request, so the test can tell whether the death switched collisions off.
	void EnableCollisions(bool enable) override { m_bCollides = enable; }
	bool m_bCollides = true;
};

TEST_F(CombatDamageTest, OnlyTheDeadlyHitSwitchesOffTheBodysCollisions)
{
	CCollisionSwitchObject object;
	CVisibilityCharacter *character = MakeLiving(5);
	character->AssignPhysicsObject(&object);
	// 5 less 2 leaves 3, so the character lives and its body must keep colliding. The next hit of
	// 10 kills it.
	character->ApplyDamage(Hit(2.0f));
	EXPECT_TRUE(object.m_bCollides);
	character->ApplyDamage(Hit(10.0f));
	EXPECT_EQ(character->m_lifeState, 1);
	EXPECT_FALSE(object.m_bCollides);
	// The object is a local and the character outlives this scope, so the pointer is cleared
	// before it would dangle.
	character->AssignPhysicsObject(nullptr);
}

TEST_F(CombatDamageTest, OnlyVehicleHitsOutsideMultiplayerMakeAServerRagdoll)
{
	// The hit has to be of type 0x10 and the game not multiplayer. Each of the last two cases
	// breaks one of these conditions.
	struct Case
	{
		bool multiplayer;
		int type;
		bool server;
	} cases[] = {{false, 0x10, true}, {true, 0x10, false}, {false, 0x2, false}};
	for (const Case &c : cases)
	{
		m_Rules.m_bMultiplayer = c.multiplayer;
		CVisibilityCharacter *character = MakeLiving(5);
		character->ApplyDamage(Hit(10.0f, c.type));
		CBaseEntity *ragdoll = nullptr;
		for (CBaseEntity *e = gEntList.FindEntityOfClass(nullptr, "prop_ragdoll"); e;
			 e = gEntList.FindEntityOfClass(e, "prop_ragdoll"))
		{
			// Matched by owner, because the list may also hold the ragdoll of an earlier case.
			if (e->OwnerEntity() == character)
				ragdoll = e;
		}
		EXPECT_EQ(ragdoll != nullptr, c.server) << c.type;
		if (ragdoll)
		{
			EXPECT_EQ(ragdoll->m_CollisionGroup, 3) << "interactive debris";
			EXPECT_NE(ragdoll->m_spawnflags & 0x1000, 0) << "on the retirement list";
			// The code under test made this entity, not Make, so it is handed to the context here.
			m_Context.Track(ragdoll);
		}
		// The body's 0x20 effect bit is set exactly where a server ragdoll has taken its place.
		EXPECT_EQ((character->m_fEffects & 0x20) != 0, c.server) << c.type;
		// The character dies in all the cases; only what is left of it differs.
		EXPECT_EQ(character->m_lifeState, 1);
	}
}

TEST_F(CombatDamageTest, AShockRagdollTwitchesWhileTheBodyDiesWithoutAnotherRagdoll)
{
	CVisibilityCharacter *character = MakeLiving(5);
	CVisibilityCharacter *killer = MakeLiving(5);
	// The force, the length of 2 seconds and the flags are given here; the length and the flags
	// are looked for again on the boogie entity below.
	EXPECT_TRUE(character->TurnIntoShockRagdoll(killer, Vector(0.0f, 0.0f, 50.0f), 2.0f, 0x10000));
	EXPECT_EQ(character->m_lifeState, 1);
	int ragdolls = 0;
	for (CBaseEntity *e = gEntList.FindEntityOfClass(nullptr, "prop_ragdoll"); e;
		 e = gEntList.FindEntityOfClass(e, "prop_ragdoll"))
	{
		if (e->OwnerEntity() != character)
			continue;
		++ragdolls;
		m_Context.Track(e);
		EXPECT_EQ(e->m_CollisionGroup, 3);
		// The boogie hangs on the ragdoll as its move child. The missing peer checked below shows
		// that it is the only one.
		auto *boogie = dynamic_cast<CRagdollBoogie *>(e->FirstMoveChild());
		// An ASSERT and not an EXPECT, since the lines after it dereference the pointer.
		ASSERT_NE(boogie, nullptr);
		m_Context.Track(boogie);
		EXPECT_EQ(boogie->NextMovePeer(), nullptr);
		EXPECT_FLOAT_EQ(boogie->m_flMagnitude, 200.0f);
		EXPECT_FLOAT_EQ(boogie->m_flBoogieLength, 2.0f);
		EXPECT_EQ(boogie->m_spawnflags, 0x10000);
	}
	// Turning into a ragdoll also kills the character, and that death could make a ragdoll of its
	// own. The count covers those owned by this character.
	EXPECT_EQ(ragdolls, 1) << "the self-inflicted death leaves no second ragdoll";
}

TEST_F(CombatDamageTest, RelationshipsByEntityThenClassThenTheNeutralDefault)
{
	CVisibilityCharacter *character = MakeLiving();
	CVisibilityCharacter *other = MakeLiving();
	// The class is what the lookup falls back on when there is no record for the entity itself.
	other->m_iClass = 2;

	EXPECT_EQ(character->RelationTo(nullptr), D_NU);
	EXPECT_EQ(character->RelationPriorityTo(nullptr), 0);
	// With no record of either kind the default table answers.
	EXPECT_EQ(character->RelationTo(other), D_NU);

	// A record for class 2, so it applies to "other" without naming it.
	character->SetEntityRelationship(2, D_FR, 3);
	EXPECT_EQ(character->RelationTo(other), D_FR);
	EXPECT_EQ(character->RelationPriorityTo(other), 3);

	// A per-entity record wins; the unset priority keeps the earlier one and
	// gives a new record 0.
	character->AddEntityRelationship(other, D_HT, RELATIONSHIP_PRIORITY_UNSET);
	EXPECT_EQ(character->RelationTo(other), D_HT);
	// The new record gets 0, not the 3 of the class record that also fits.
	EXPECT_EQ(character->RelationPriorityTo(other), 0);
	character->AddEntityRelationship(other, D_HT, 7);
	// Changes the record made above: the relation becomes D_LI while the priority of 7 stays, as
	// none was given.
	character->AddEntityRelationship(other, D_LI, RELATIONSHIP_PRIORITY_UNSET);
	EXPECT_EQ(character->RelationTo(other), D_LI);
	EXPECT_EQ(character->RelationPriorityTo(other), 7);
	// One class record and one entity record; the repeated calls for the same entity added none.
	EXPECT_EQ(character->RelationshipCount(), 2);

	// The first drop finds the record and the second finds nothing. With it gone, the class record
	// answers again.
	EXPECT_TRUE(character->DropEntityRelationship(other));
	EXPECT_FALSE(character->DropEntityRelationship(other));
	EXPECT_EQ(character->RelationTo(other), D_FR);

	// Classes outside the default table answer neutral.
	other->m_iClass = 9;
	// The record for class 2 no longer fits either, so neither a record nor the table has an
	// answer.
	EXPECT_EQ(character->RelationTo(other), D_NU);
}

TEST_F(CombatDamageTest, RecordsOfRemovedEntitiesArePruned)
{
	CVisibilityCharacter *character = MakeLiving();
	CBaseEntity *gone = Make("info_target");
	CBaseEntity *kept = Make("info_target");
	character->AddEntityRelationship(gone, D_HT, 1);
	character->AddEntityRelationship(kept, D_HT, 1);
	// A class record names no entity, so pruning must leave it alone. Of three records, two
	// remain.
	character->SetEntityRelationship(1, D_LI, 1);
	// Removal takes effect when the delete list is cleaned up, so the cleanup has to come before
	// the pruning; until then the entity would still be found.
	UTIL_RemoveEntity(gone);
	gEntList.CleanupDeleteList();
	character->PruneLostRelationships();
	EXPECT_EQ(character->RelationshipCount(), 2);
	EXPECT_EQ(character->RelationTo(kept), D_HT);
}

TEST_F(CombatDamageTest, ViewAndAimCones)
{
	CVisibilityCharacter *character = MakeLiving();
	character->SetAbsoluteOrigin(Vector(0, 0, 0));
	character->SetAbsoluteAngles(QAngle(0, 0, 0)); // facing +x
	// A cosine, not an angle: 0.5 is 60 degrees to either side.
	character->SetFieldOfViewCosine(0.5f);
	// Cosines measured flat: (100, 50) gives about 0.89, inside the view but too far off for the
	// aim, and (100, 200) gives about 0.45, outside both. The last point would give about 0.2 with
	// its height counted, but flat it is almost straight ahead.
	struct Case
	{
		Vector point;
		bool inView, inAim;
	} cases[] = {
		{Vector(100, 0, 0), true, true},
		{Vector(100, 50, 0), true, false},
		{Vector(100, 200, 0), false, false},
		{Vector(-100, 0, 0), false, false},
		{Vector(100, 5, 500), true, true}, // height does not count
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(character->PointInViewCone(c.point), c.inView) << c.point.x << " " << c.point.y;
		EXPECT_EQ(character->PointInAimCone(c.point), c.inAim) << c.point.x << " " << c.point.y;
	}
}

TEST_F(CombatDamageTest, InteractionNumbersCountUp)
{
	// The counter is shared by the program, so the first number seen may be above 1; only the step
	// to the next is fixed.
	const int first = NewInteractionNumber();
	EXPECT_GE(first, 1);
	EXPECT_EQ(NewInteractionNumber(), first + 1);
}
TEST_F(CombatDamageTest, HullAttacksStrikeHatedCharactersAndHurtThingsOnTheWay)
{
	// The host's tracer over a floor, with the entities in its partition.
	CTestWorld world("box -512 -512 -64 512 512 -16\n");
	ASSERT_EQ(world.Problems(), 0);
	// The attacker faces +x, and the near side of the victim's box is at 60 - 16 = 44, well within
	// the reach of 80.
	CVisibilityCharacter *attacker = MakeLiving();
	PlaceSolid(attacker, Vector(0, 0, 0));
	attacker->SetAbsoluteAngles(QAngle(0, 0, 0));
	CVisibilityCharacter *victim = MakeLiving();
	PlaceSolid(victim, Vector(60, 0, 0));
	const Vector box(8, 8, 8);

	// Neutral: passed over.
	EXPECT_EQ(attacker->HullAttackForward(80.0f, -box, box, 10, 1.0f, false), nullptr);
	EXPECT_EQ(victim->m_iHealth, 100);
	// Hated, or any character when asked: struck.
	attacker->AddEntityRelationship(victim, D_HT, 0);
	EXPECT_EQ(attacker->HullAttackForward(80.0f, -box, box, 10, 1.0f, false), victim);
	EXPECT_EQ(victim->m_iHealth, 90);
	// Without the record the victim is neutral again, so the next blow can land only because of
	// the last argument.
	attacker->DropEntityRelationship(victim);
	EXPECT_EQ(attacker->HullAttackForward(80.0f, -box, box, 10, 1.0f, true), victim);
	EXPECT_EQ(victim->m_iHealth, 80);

	// A thing on the way takes the blow; the sweep goes on to the character.
	CBaseEntity *crate = Make("info_target");
	// Covers x from 26 to 34, between the attacker and the victim.
	PlaceSolid(crate, Vector(30, 0, 0), Vector(-4, -4, 0), Vector(4, 4, 72));
	crate->StoreHealth(50);
	crate->StoreTakeDamageMode(2);
	// Returns the character and not the first thing hit. Both take the full 10: the crate goes
	// from 50 to 40 and the victim from 80 to 70.
	EXPECT_EQ(attacker->HullAttackForward(80.0f, -box, box, 10, 1.0f, true), victim);
	EXPECT_EQ(crate->m_iHealth, 40);
	EXPECT_EQ(victim->m_iHealth, 70);
}

// A held object in the sweep is knocked from the player's grip as it takes
// the blow, and the sweep goes on to the character behind; an object not
// held only takes the blow.
TEST_F(CombatDamageTest, AHullAttackKnocksAHeldObjectFromThePlayersGrip)
{
	struct CGrippingPlayer final : public CBasePlayer
	{
		// Records each release in order, so the test sees both which objects were let go and how
		// often.
		void ReleaseHeldObject(CBaseEntity *entity) override { m_Released.push_back(entity); }
		std::vector<CBaseEntity *> m_Released;
	};
	struct CGameFlagsObject final : public CNullPhysicsObject
	{
		uint16 GetGameFlags() const override { return m_nFlags; }
		uint16 m_nFlags = 0;
	};
	// The client slot and its edict are set up before the player entity is made.
	m_Engine.Globals().m_nMaxClients = 1;
	m_Context.ReserveEdict(1);
	CGrippingPlayer *player = Make<CGrippingPlayer>("player");
	CTestWorld world("box -512 -512 -64 512 512 -16\n");
	ASSERT_EQ(world.Problems(), 0);
	CVisibilityCharacter *attacker = MakeLiving();
	PlaceSolid(attacker, Vector(0, 0, 0));
	attacker->SetAbsoluteAngles(QAngle(0, 0, 0));
	CGameFlagsObject held, loose;
	held.m_nFlags = FVPHYSICS_PLAYER_HELD;
	// The crates differ only in place and in their physics object's flags, so the held flag alone
	// explains a different outcome.
	auto crate = [&](float x, CGameFlagsObject &object) {
		CBaseEntity *entity = Make("info_target");
		PlaceSolid(entity, Vector(x, 0, 0), Vector(-4, -4, 0), Vector(4, 4, 72));
		entity->StoreHealth(50);
		entity->StoreTakeDamageMode(2);
		entity->AssignPhysicsObject(&object);
		return entity;
	};
	CBaseEntity *heldCrate = crate(30.0f, held);
	// The boxes cover x from 26 to 34 and from 41 to 49, and the victim's starts at 54, so the
	// sweep meets all three without overlap between them.
	CBaseEntity *looseCrate = crate(45.0f, loose);
	CVisibilityCharacter *victim = MakeLiving();
	PlaceSolid(victim, Vector(70, 0, 0));
	const Vector box(8, 8, 8);
	EXPECT_EQ(attacker->HullAttackForward(80.0f, -box, box, 10, 1.0f, true), victim);
	EXPECT_EQ(victim->m_iHealth, 90);
	EXPECT_EQ(heldCrate->m_iHealth, 40);
	EXPECT_EQ(looseCrate->m_iHealth, 40);
	// Compares the whole list: one release, of the held crate, and none of the loose one.
	EXPECT_EQ(player->m_Released, std::vector<CBaseEntity *>{heldCrate});
	// Both physics objects are locals, so the crates let go of them before they are destroyed.
	heldCrate->AssignPhysicsObject(nullptr);
	looseCrate->AssignPhysicsObject(nullptr);
}

// A vehicle in the sweep stands for its driver.
class CDrivenVehicle : public CBaseEntity
{
public:
	// The seat is part of the vehicle, so the pointer is good for as long as the vehicle is.
	IServerVehicle *GetVehicleInterface() override { return &m_Seat; }
	CTestServerVehicle m_Seat;
};

TEST_F(CombatDamageTest, AHullAttackOnAVehicleStrikesItsDriver)
{
	CTestWorld world("box -512 -512 -64 512 512 -16\n");
	ASSERT_EQ(world.Problems(), 0);
	CVisibilityCharacter *attacker = MakeLiving();
	PlaceSolid(attacker, Vector(0, 0, 0));
	attacker->SetAbsoluteAngles(QAngle(0, 0, 0));
	CDrivenVehicle *jeep = Make<CDrivenVehicle>("info_target");
	PlaceSolid(jeep, Vector(60, 0, 0));
	jeep->StoreHealth(500);
	jeep->StoreTakeDamageMode(2);
	// Never placed as a solid, so the sweep can reach the driver only by way of the vehicle's
	// seat.
	CVisibilityCharacter *driver = MakeLiving();
	const Vector box(8, 8, 8);

	// Without a driver the vehicle takes no blow.
	EXPECT_EQ(attacker->HullAttackForward(80.0f, -box, box, 10, 1.0f, true), nullptr);
	jeep->m_Seat.m_pDriver = driver;
	EXPECT_EQ(attacker->HullAttackForward(80.0f, -box, box, 10, 1.0f, true), driver);
	EXPECT_EQ(driver->m_iHealth, 90);
	// Covers both attacks: neither the empty vehicle nor the driven one lost health.
	EXPECT_EQ(jeep->m_iHealth, 500);
}
} // namespace

extern ConVar phys_impactforcescale;

namespace
{
// A physics object of a fixed mass that takes part in the simulation.
class CMassObject final : public CNullPhysicsObject
{
public:
	explicit CMassObject(float mass) : m_flMass(mass) {}
	bool IsMoveable() const override { return true; }
	float GetMass() const override { return m_flMass; }
	float m_flMass;
};

// A character that keeps the last damage it took.
class CImpactCharacter : public CBaseCombatCharacter
{
public:
	// Keeps a copy and leaves health alone, so the test reads the damage as it was delivered,
	// before any rule of the character changes it.
	int ApplyDamage(const CTakeDamageInfo &info) override
	{
		m_Taken = info;
		++m_nHits;
		return 1;
	}
	CTakeDamageInfo m_Taken;
	int m_nHits = 0;
};
} // namespace

// A heavy crate falls on a character walking at 100 units/s: the damage is
// the table's, and the push is the character's own momentum scaled by
// "phys_impactforcescale"; a crate the character stands on does nothing.
TEST_F(CombatDamageTest, PhysicsImpactsPushByTheImpactForceScale)
{
	struct Case
	{
		float forceScale;
		bool standsOnCrate;
		float expectedForceX;
	};
	// The force is mass times walking speed times the scale: 80 * 100 * 1.0 = 8000, and 20000 at
	// 2.5. The scale of 0 must still deliver the damage, only without a push.
	const Case cases[] = {{1.0f, false, 8000.0f}, {2.5f, false, 20000.0f}, {0.0f, false, 0.0f}, {1.0f, true, 0.0f}};
	ConVar *forceScale = &phys_impactforcescale;
	for (const Case &c : cases)
	{
		CImpactCharacter *character = Make<CImpactCharacter>("info_target");
		character->StoreHealth(100);
		character->StoreTakeDamageMode(2);
		CBaseEntity *crate = Make<CBaseEntity>("info_target");
		crate->StoreMoveType(6);
		// What a character stands on touches it all the time, so it must not count as an impact.
		if (c.standsOnCrate)
			character->AssignGroundEntity(crate);
		CMassObject own(80.0f);
		CMassObject crateObject(200.0f);
		// Index 0 is the character and index 1 the crate throughout, and that 0 is the index
		// passed to ShadowPhysicsCollided below.
		CGameCollisionEvent event{};
		event.pObjects[0] = &own;
		event.pObjects[1] = &crateObject;
		event.pEntities[0] = character;
		event.pEntities[1] = crate;
		// The velocity before the impact gives the push. The -300 after it must not enter, which
		// is why the expected force has a z of 0.
		event.preVelocity[0] = Vector(100.0f, 0.0f, 0.0f);
		event.postVelocity[0] = Vector(100.0f, 0.0f, -300.0f);
		event.preVelocity[1] = Vector(0.0f, 0.0f, -600.0f);
		event.postVelocity[1] = Vector(0.0f, 0.0f, 0.0f);

		forceScale->SetFloatValue(c.forceScale);
		character->ShadowPhysicsCollided(0, &event);
		// The collision only queues its damage; the character receives it here, so the hit count
		// means nothing before this call.
		g_CollisionEvents.ApplyQueuedDamage();
		// The queue is shared, and the event's objects are locals of this pass of the loop, so it
		// is cleared before the next case.
		g_CollisionEvents.Reset();
		// Reverted before the checks, because a failing ASSERT below returns at once and would
		// leave the changed scale to later tests.
		forceScale->Revert();

		if (c.standsOnCrate)
		{
			EXPECT_EQ(character->m_nHits, 0);
			continue;
		}
		// Exactly one hit: the same impact must not be queued twice.
		ASSERT_EQ(character->m_nHits, 1) << c.forceScale;
		EXPECT_GT(character->m_Taken.GetDamage(), 0.0f);
		EXPECT_EQ(character->m_Taken.GetDamageForce(), Vector(c.expectedForceX, 0.0f, 0.0f)) << c.forceScale;
		EXPECT_EQ(character->m_Taken.InflictorEntity(), crate);
		EXPECT_EQ(character->m_Taken.GetDamageType() & 0x10, 0);
	}
}
