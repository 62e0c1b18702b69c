// Impact damage from collisions: table lookups, the named tables and the
// rules that decide whether the other object may do damage at all.
#include <gtest/gtest.h>

#include "entitytest.h"
#include "host/physics/physicscollision.h"
#include "server/core/engineinterfaces.h"
#include "listcontactsnapshot.h"
#include "nullphysicsobject.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physicsimpactdamage.h"
#include "server/physics/physicshook.h"
#include "server/physics/propvariants.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "standinphysics.h"
#include "testgamerules.h"

#include <utility>
#include <vector>

namespace
{
class CImpactObject final : public CNullPhysicsObject
{
public:
	bool IsStatic() const override { return m_bStatic; }
	bool IsMoveable() const override { return !m_bStatic; }
	float GetMass() const override { return m_flMass; }
	uint16 GetGameFlags() const override { return m_nFlags; }
	void SetVelocity(const Vector *velocity, const Vector *angular) override
	{
		m_bVelocitySet = true;
		m_vecVelocity = *velocity;
	}
	Vector GetInertia() const override { return m_vecInertia; }

	float m_flMass = 10.0f;
	uint16 m_nFlags = 0;
	bool m_bStatic = false;
	bool m_bVelocitySet = false;
	Vector m_vecVelocity;
	Vector m_vecInertia = Vector(1.0f, 1.0f, 1.0f);
};

class ImpactDamageTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_pVictim = Make<CBaseEntity>("info_target");
		m_pHitter = Make<CBaseEntity>("info_target");
		m_Event = CGameCollisionEvent{};
		m_Event.pObjects[0] = &m_Victim;
		m_Event.pObjects[1] = &m_Hitter;
		m_Event.pEntities[0] = m_pVictim;
		m_Event.pEntities[1] = m_pHitter;
	}
	// The hitter of the given mass comes in at speed and stops dead; the
	// victim does not move.
	float Hit(float speed, float hitterMass, const char *table = nullptr, float scale = 1.0f)
	{
		m_Hitter.m_flMass = hitterMass;
		m_Event.preVelocity[1] = Vector(speed, 0.0f, 0.0f);
		m_Event.postVelocity[1] = Vector(0.0f, 0.0f, 0.0f);
		return CalculateDefaultPhysicsDamage(0, &m_Event, scale, false, m_nType, table);
	}

	CImpactObject m_Victim;
	CImpactObject m_Hitter;
	CBaseEntity *m_pVictim = nullptr;
	CBaseEntity *m_pHitter = nullptr;
	CGameCollisionEvent m_Event;
	int m_nType = 0;
};
} // namespace

TEST(ImpactDamageTableTest, LookupTakesTheLastThresholdReachedInTableOrder)
{
	const ImpactDamageTable &table = gDefaultNPCImpactDamageTable;
	struct Case
	{
		float energy;
		float damage;
	};
	for (const Case &c : {Case{0.0f, 0.0f}, Case{22499.0f, 0.0f}, Case{22500.0f, 5.0f}, Case{62500.0f, 10.0f},
			 Case{999999.0f, 100.0f}, Case{2000000.0f, 500.0f}})
		EXPECT_EQ(ReadImpactDamageTable(table.linearTable, table.linearCount, c.energy), c.damage) << c.energy;
	EXPECT_EQ(ReadImpactDamageTable(nullptr, 5, 1e9f), 0.0f);

	// The glass table is out of order at its end: 100 is never the answer.
	const ImpactDamageTable &glass = gGlassImpactDamageTable;
	for (float energy = 0.0f; energy < 1e6f; energy += 125.0f)
		EXPECT_NE(ReadImpactDamageTable(glass.linearTable, glass.linearCount, energy), 100.0f) << energy;
	EXPECT_EQ(ReadImpactDamageTable(glass.linearTable, glass.linearCount, 100000.0f), 75.0f);
	EXPECT_EQ(ReadImpactDamageTable(glass.linearTable, glass.linearCount, 250000.0f), 500.0f);
}

TEST_F(ImpactDamageTest, LinearEnergyOfBothSidesPicksTheDamage)
{
	// The hitter's energy 50² * 10 = 25000 over the victim's mass 10 is 2500:
	// nothing; over mass 1 it reaches the first entry.
	EXPECT_EQ(Hit(50.0f, 10.0f), 0.0f);
	EXPECT_EQ(m_nType, 0x1);
	m_Victim.m_flMass = 1.0f;
	EXPECT_EQ(Hit(50.0f, 10.0f), 5.0f);     // 25000
	EXPECT_EQ(Hit(80.0f, 10.0f), 10.0f);    // 64000
	// The energy scale multiplies; zero scale does nothing.
	EXPECT_EQ(Hit(50.0f, 10.0f, nullptr, 3.0f), 10.0f);
	EXPECT_EQ(Hit(50.0f, 10.0f, nullptr, 0.0f), 0.0f);
	// Light hitters are capped at the small-mass cap (5), too slow ones do
	// nothing, and objects below the minimum mass do nothing.
	EXPECT_EQ(Hit(1000.0f, 4.0f), 5.0f);
	EXPECT_EQ(Hit(30.0f, 4.0f), 0.0f);
	EXPECT_EQ(Hit(1000.0f, 1.0f), 0.0f);
	// Large objects (500 kg on) count four times: 100² * 500 * 4 / 100 is
	// 200000, against 49900 for 499 kg.
	m_Victim.m_flMass = 100.0f;
	EXPECT_EQ(Hit(100.0f, 500.0f), 50.0f);
	EXPECT_EQ(Hit(100.0f, 499.0f), 5.0f);
	// Falling onto the victim counts more still (falling scale 5): the same
	// speed straight down, 200000 * (1 + 1 * 4) = 1e6.
	m_Hitter.m_flMass = 500.0f;
	m_Event.preVelocity[1] = Vector(0.0f, 0.0f, -100.0f);
	m_Event.postVelocity[1] = Vector(0.0f, 0.0f, 0.0f);
	EXPECT_EQ(CalculateDefaultPhysicsDamage(0, &m_Event, 1.0f, false, m_nType), 500.0f);
}

TEST_F(ImpactDamageTest, NamedTablesAreCaseSensitive)
{
	m_Victim.m_flMass = 1.0f;
	// 25000 is 5 in "player" too, but 210000 is 20 there and 50 by default.
	CSpewCapture spew;
	const float byDefault = Hit(145.0f, 10.0f);
	EXPECT_EQ(byDefault, 50.0f);
	EXPECT_EQ(Hit(145.0f, 10.0f, "player"), 20.0f);
	EXPECT_EQ(spew.Text(), "");
	EXPECT_EQ(Hit(145.0f, 10.0f, "Player"), byDefault);
	EXPECT_EQ(spew.Text(), "Failed to find custom physics damage table name: Player\n");
}

TEST_F(ImpactDamageTest, FlagsOfTheOtherObjectDecide)
{
	m_Victim.m_flMass = 1.0f;
	struct Case
	{
		uint16 flags;
		float damage;
	};
	for (const Case &c : {Case{0x0002, 0.0f}, Case{0x0400, 0.0f}, Case{0x0004, 0.0f}, Case{0x0800, 5.0f}})
	{
		m_Hitter.m_nFlags = c.flags;
		EXPECT_EQ(Hit(50.0f, 10.0f), c.damage) << c.flags;
	}
	// Dissolving objects answer 1000 with the dissolve bit, unless the
	// entity cannot dissolve.
	m_Hitter.m_nFlags = 0x0200;
	EXPECT_EQ(Hit(0.0f, 10.0f), 1000.0f);
	EXPECT_EQ(m_nType, 0x1 | 0x04000000);
	m_pVictim->AddEngineFlags(EFL_NO_DISSOLVE);
	EXPECT_EQ(Hit(0.0f, 10.0f), 0.0f);
	// The same entity on both sides never hurts itself.
	m_Hitter.m_nFlags = 0;
	m_Event.pEntities[1] = m_pVictim;
	EXPECT_EQ(Hit(1000.0f, 10.0f), 0.0f);
}

TEST_F(ImpactDamageTest, PlayersAndRagdollParts)
{
	CBasePlayer *player = Make<CBasePlayer>("player");
	m_Event.pEntities[0] = player;
	m_Victim.m_flMass = 1.0f;
	// Objects marked as harmless to characters do nothing to players.
	m_Hitter.m_nFlags = 0x0800;
	EXPECT_EQ(Hit(1000.0f, 10.0f), 0.0f);
	// A ragdoll part goes on at its speed from before the hit.
	m_Hitter.m_nFlags = 0x0008;
	m_Event.preAngularVelocity[1] = Vector(0.0f, 0.0f, 0.0f);
	Hit(300.0f, 10.0f);
	EXPECT_TRUE(m_Hitter.m_bVelocitySet);
	EXPECT_EQ(m_Hitter.m_vecVelocity, Vector(300.0f, 0.0f, 0.0f));
}

TEST_F(ImpactDamageTest, SlicingObjectsDoAngularDamage)
{
	m_Hitter.m_nFlags = 0x0001;
	m_Hitter.m_vecInertia = Vector(10.0f, 10.0f, 10.0f);
	m_Event.preAngularVelocity[1] = Vector(0.0f, 0.0f, 400.0f);   // 160000 > 129600; momentum 4000
	m_Victim.m_flMass = 1.0e6f;   // no linear damage worth a lookup
	EXPECT_EQ(Hit(0.0f, 10.0f, nullptr, 3.0f), 10.0f);             // 12000
	EXPECT_EQ(m_nType, 0x1 | 0x4);
}

namespace
{
class CStressObject final : public CNullPhysicsObject
{
public:
	bool IsStatic() const override { return m_bStatic; }
	bool IsMoveable() const override { return !m_bStatic && m_bMoveable; }
	float GetMass() const override { return m_flMass; }
	uint16 GetGameFlags() const override { return m_nFlags; }
	uint16 GetCallbackFlags() const override { return m_nCallbackFlags; }
	void *GetGameData() const override { return m_pEntity; }
	IPhysicsContactSnapshot *CreateContactSnapshot() override { return CListContactSnapshot::Create(m_Contacts); }
	void DestroyContactSnapshot(IPhysicsContactSnapshot *snapshot) override { CListContactSnapshot::Destroy(snapshot); }

	float m_flMass = 10.0f;
	uint16 m_nFlags = 0;
	uint16 m_nCallbackFlags = 0;
	bool m_bStatic = false;
	bool m_bMoveable = true;
	CBaseEntity *m_pEntity = nullptr;
	std::vector<ListedContact> m_Contacts;
};

class ObjectStressTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_flCurTime = 10.0f;
		m_pSavedEnvironment = g_pPhysicsEnvironment;
		m_Environment.SetGravity(Vector(0.0f, 0.0f, -10.0f));
		g_pPhysicsEnvironment = &m_Environment;
		m_pOwner = Make<CBaseEntity>("info_target");
		m_pOwner->m_MoveType = MOVETYPE_VPHYSICS;
		m_Object.m_pEntity = m_pOwner;
		m_Floor.m_bStatic = true;
		for (int i = 0; i < 2; ++i)
		{
			m_pCrateEntities[i] = Make<CBaseEntity>("info_target");
			m_pCrateEntities[i]->m_MoveType = MOVETYPE_VPHYSICS;
			m_Crates[i].m_pEntity = m_pCrateEntities[i];
		}
	}
	void TearDown() override { g_pPhysicsEnvironment = m_pSavedEnvironment; }

	IPhysicsEnvironment *m_pSavedEnvironment = nullptr;
	CStandInPhysicsEnvironment m_Environment;
	CBaseEntity *m_pOwner = nullptr;
	CStressObject m_Object;
	CStressObject m_Floor;
	CStressObject m_Crates[2];
	CBaseEntity *m_pCrateEntities[2] = {};
};
} // namespace

TEST_F(ObjectStressTest, AnObjectSqueezedBetweenTheFloorAndACrateReceivesTheLoad)
{
	// The floor pushes up with 300, a crate on top down with 200: 500 over g
	// 10 is 50 kg, above the 10 kg mass so half the excess counts (30).
	m_Object.m_Contacts = {{&m_Floor, Vector(0, 0, 0), Vector(0, 0, -1), 300.0f},
		{&m_Crates[0], Vector(0, 0, 0), Vector(0, 0, 1), 200.0f}};
	ObjectStressResult result{};
	EXPECT_FLOAT_EQ(CalculateObjectStress(&m_Object, m_pOwner, &result), 30.0f);
	EXPECT_FLOAT_EQ(result.exertedStress, 10.0f);   // |200 - 300| / 10
	EXPECT_FLOAT_EQ(result.receivedStress, 20.0f);  // min(200, 300) / 10
	EXPECT_TRUE(result.hasNonStaticStress);
	EXPECT_FALSE(result.hasLargeObjectContact);

	// Alone on the floor: only the static share, below its mass.
	m_Object.m_Contacts = {{&m_Floor, Vector(0, 0, 0), Vector(0, 0, -1), 60.0f},
		{&m_Floor, Vector(0, 0, 0), Vector(0, 0, -1), 0.0f}};
	EXPECT_FLOAT_EQ(CalculateObjectStress(&m_Object, m_pOwner, &result), 6.0f);
	EXPECT_FALSE(result.hasNonStaticStress);
	EXPECT_FLOAT_EQ(result.receivedStress, 0.0f);
	EXPECT_FLOAT_EQ(CalculateObjectStress(&m_Object, m_pOwner, nullptr), 6.0f);
}

TEST_F(ObjectStressTest, FriendlyContactsCountForNothingAndHeavyOnesAreLarge)
{
	// A crate held by a player or ignored by navigation is friendly.
	m_Crates[0].m_nFlags = 0x0004;
	m_pCrateEntities[1]->m_flNavIgnoreUntilTime = 1e30f;
	m_Object.m_Contacts = {{&m_Crates[0], Vector(0, 0, 0), Vector(0, 0, 1), 400.0f},
		{&m_Crates[1], Vector(0, 0, 0), Vector(1, 0, 0), 400.0f}};
	ObjectStressResult result{};
	EXPECT_FLOAT_EQ(CalculateObjectStress(&m_Object, m_pOwner, &result), 0.0f);
	EXPECT_FALSE(result.hasNonStaticStress);

	// Two contacts of one heavy crate make one share; it is the owner's
	// ground, so it is not a large contact; another heavy one is.
	m_Crates[0].m_nFlags = 0;
	m_pCrateEntities[1]->m_flNavIgnoreUntilTime = 0.0f;
	m_Crates[0].m_flMass = 500.0f;
	m_pOwner->m_hGroundEntity = m_pCrateEntities[0];
	m_Object.m_Contacts = {{&m_Crates[0], Vector(0, 0, 0), Vector(0, 0, 1), 30.0f},
		{&m_Crates[0], Vector(0, 0, 0), Vector(0, 0, 1), 20.0f}};
	EXPECT_FLOAT_EQ(CalculateObjectStress(&m_Object, m_pOwner, &result), 5.0f);
	EXPECT_FALSE(result.hasLargeObjectContact);
	m_Crates[1].m_flMass = 600.0f;
	m_Object.m_Contacts.push_back({&m_Crates[1], Vector(0, 0, 0), Vector(0, 0, -1), 10.0f});
	CalculateObjectStress(&m_Object, m_pOwner, &result);
	EXPECT_TRUE(result.hasLargeObjectContact);
}

TEST_F(ObjectStressTest, ContactsBetweenObjectsMovedByCodeCarryNoForceAndFrozenObjectsCarryTheirMass)
{
	// Neither side moves by physics and the crate is not physically
	// controlled: its force is dropped; static contacts still count.
	m_pOwner->m_MoveType = MOVETYPE_NONE;
	m_pCrateEntities[0]->m_MoveType = MOVETYPE_PUSH;
	m_Object.m_Contacts = {{&m_Floor, Vector(0, 0, 0), Vector(0, 0, -1), 50.0f},
		{&m_Crates[0], Vector(0, 0, 0), Vector(0, 0, 1), 400.0f}};
	ObjectStressResult result{};
	EXPECT_FLOAT_EQ(CalculateObjectStress(&m_Object, m_pOwner, &result), 5.0f);

	// A frozen object: what it exerts is received, and its mass is added.
	m_pOwner->m_MoveType = MOVETYPE_VPHYSICS;
	m_Object.m_bMoveable = false;
	m_Object.m_Contacts = {{&m_Floor, Vector(0, 0, 0), Vector(0, 0, -1), 50.0f}};
	EXPECT_FLOAT_EQ(CalculateObjectStress(&m_Object, m_pOwner, &result), 15.0f);
	EXPECT_FLOAT_EQ(result.exertedStress, 0.0f);
	EXPECT_FLOAT_EQ(result.receivedStress, 5.0f);
}

namespace
{
// Records the damage that reaches it.
template <class Base>
class CCrushRecorder : public Base
{
public:
	int ApplyDamage(const CTakeDamageInfo &info) override
	{
		m_Taken.push_back(info);
		return 0;
	}
	std::vector<CTakeDamageInfo> m_Taken;
};
} // namespace

TEST_F(ObjectStressTest, CharactersAreCrushedPastTheirStressPerMassAndPlayersOnlyByEightTimesMore)
{
	auto *npc = Make<CCrushRecorder<CBaseCombatCharacter>>("info_target");
	auto *player = Make<CCrushRecorder<CBasePlayer>>("player");
	struct Case
	{
		float load;     // pressed from both sides: received stress = load / 10 kg
		uint16 flags;   // of the character's physics object
		size_t npcHurt, playerHurt;
	} cases[] = {
		{400.0f, 0, 0, 0},      // 40 / 10 = 4: below 5
		{800.0f, 0, 1, 0},      // 8 for an NPC, 1 for a player
		{5000.0f, 0, 1, 1},     // 50, and 6.25 for a player
		{5000.0f, 0x40, 0, 0},  // an object that crushes nothing
	};
	for (const Case &c : cases)
	{
		m_Object.m_nFlags = c.flags;
		m_Object.m_Contacts = {{&m_Floor, Vector(0, 0, 0), Vector(0, 0, -1), c.load},
			{&m_Crates[0], Vector(0, 0, 0), Vector(0, 0, 1), c.load}};
		npc->m_Taken.clear();
		player->m_Taken.clear();
		m_Object.m_pEntity = npc;
		npc->SyncFromPhysics(&m_Object);
		m_Object.m_pEntity = player;
		player->SyncFromPhysics(&m_Object);
		ASSERT_EQ(npc->m_Taken.size(), c.npcHurt) << c.load;
		ASSERT_EQ(player->m_Taken.size(), c.playerHurt) << c.load;
		for (const CTakeDamageInfo &taken : npc->m_Taken)
		{
			EXPECT_EQ(taken.GetDamage(), 200.0f);
			EXPECT_EQ(taken.GetDamageType(), 0x1);
		}
	}
	EXPECT_EQ(player->ImpactEnergyScale(), 1.0f) << "the player's scale is given back";
	// Without mass there is no stress per unit of it.
	m_Object.m_flMass = 0.0f;
	npc->m_Taken.clear();
	m_Object.m_pEntity = npc;
	npc->SyncFromPhysics(&m_Object);
	EXPECT_TRUE(npc->m_Taken.empty());
}

namespace
{
// A player's movement controller that reports the impulse a test sets.
class CImpulseController final : public IPhysicsPlayerController
{
public:
	void Update(const Vector &, const Vector &, float, bool, IPhysicsObject *) override {}
	void SetEventHandler(IPhysicsPlayerControllerEvent *) override {}
	bool IsInContact() override { return false; }
	void SetObject(IPhysicsObject *) override {}
	IPhysicsObject *GetObject() override { return nullptr; }
	int GetShadowPosition(Vector *, QAngle *) override { return 0; }
	void StepUp(float) override {}
	void Jump() override {}
	void GetShadowVelocity(Vector *velocity) override { velocity->Init(); }
	void GetLastImpulse(Vector *impulse) override { *impulse = m_vecImpulse; }
	void SetPushMassLimit(float) override {}
	void SetPushSpeedLimit(float) override {}
	float GetPushMassLimit() override { return 0.0f; }
	float GetPushSpeedLimit() override { return 0.0f; }

	Vector m_vecImpulse{0.0f, 0.0f, 0.0f};
};
} // namespace

TEST_F(ObjectStressTest, APlayersShadowCountsWhatItsMovementControllerPushesWith)
{
	// A player (not moved by physics) pressed down by 400 onto the floor
	// that holds it with 50: what its controller pushes with (an impulse of
	// 1 a step, far above the internal 350) moves stress from received to
	// exerted.
	CTestGameRules rules;
	CPhysicsCollision collision;
	IPhysicsCollision *savedCollision = std::exchange(g_pCollisionModels, &collision);
	const int savedTurbo = sv_turbophysics.GetInt();
	sv_turbophysics.SetIntValue(0);
	auto *player = Make<CBasePlayer>("player");
	player->m_MoveType = MOVETYPE_WALK;
	CImpulseController controller;
	m_Environment.m_pPlayerController = &controller;
	player->SetupPhysicsShadow();
	g_pCollisionModels = savedCollision;
	sv_turbophysics.SetIntValue(savedTurbo);
	ASSERT_EQ(player->GetPhysicsController(), &controller);
	m_Object.m_pEntity = player;
	m_Object.m_Contacts = {{&m_Floor, Vector(0, 0, 0), Vector(0, 0, -1), 50.0f},
		{&m_Crates[0], Vector(0, 0, 0), Vector(0, 0, 1), 400.0f}};
	ObjectStressResult plain{}, driven{};
	const float withoutController = CalculateObjectStress(&m_Object, player, &plain);
	m_Object.m_nCallbackFlags = 0x2000;
	EXPECT_FLOAT_EQ(CalculateObjectStress(&m_Object, player, &driven), withoutController)
		<< "no impulse, nothing changes";
	controller.m_vecImpulse = Vector(0.0f, 0.0f, 1.0f);
	CalculateObjectStress(&m_Object, player, &driven);
	EXPECT_GT(driven.exertedStress, plain.exertedStress);
	EXPECT_LT(driven.receivedStress, plain.receivedStress);

	// Without the controller flag the player's controller is not asked.
	m_Object.m_nCallbackFlags = 0;
	CalculateObjectStress(&m_Object, player, &driven);
	EXPECT_FLOAT_EQ(driven.exertedStress, plain.exertedStress);
	player->ReleasePhysicsObject();
	m_Environment.m_pPlayerController = nullptr;
}
