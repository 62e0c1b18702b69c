/*
 * Checks how a hit travels from TakeDamage to health: filters and game rules may refuse it, a
 * running physics simulation queues it, damage modifiers scale it, and then ApplyDamage pushes the
 * victim and takes health. The probe overrides the hooks along that path to count or refuse, and
 * records the damage that reaches ApplyDamage. Victims start with the walking move type and full
 * damage mode, which a test changes to reach other branches. Globals such as the physics
 * environment are put back by the test or the fixture that changed them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <climits>
#include <cmath>
#include <vector>

#include "engine/icollideable.h"
#include "entitytest.h"
#include "testgamerules.h"
#include "nullphysicsenvironment.h"
#include "server/core/entity/baseentity.h"
#include "server/core/entity/damagemodifier.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physicshook.h"
#include "server/core/io/variant.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "spewcapture.h"

namespace
{
class CDamageProbe : public CBaseEntity
{
public:
	// Counts the push instead of making one, so tests can tell whether the physics path was taken
	// without a physics object.
	int PhysicsApplyDamage(const CTakeDamageInfo &info) override
	{
		m_nPhysicsPushes++;
		return 1;
	}
	// The victims are kept as raw pointers and only compared, so an entry is of no use once its
	// victim is freed.
	void HandleKilledOther(CBaseEntity *victim, const CTakeDamageInfo &info) override { m_Killed.push_back(victim); }
	bool DamageFilterAllows(const CTakeDamageInfo &info) override { return m_bFilterAllows; }
	void LifeStateChangedAt(const void *field) override { m_nLifeStateNotices++; }
	void TakeDamageModeChangedAt(const void *field) override { m_nModeNotices++; }
	// Notes the damage as it arrives, after scaling, and then does the real work. An empty list
	// means the hit was stopped or queued earlier.
	int ApplyDamage(const CTakeDamageInfo &info) override
	{
		m_AppliedDamage.push_back(info.GetDamage());
		return CBaseEntity::ApplyDamage(info);
	}

	int m_nPhysicsPushes = 0;
	std::vector<CBaseEntity *> m_Killed;
	bool m_bFilterAllows = true;
	int m_nLifeStateNotices = 0;
	int m_nModeNotices = 0;
	std::vector<float> m_AppliedDamage;
};

// Hooks the tests install.
bool g_bRulesAllow = true;
// Ignores its arguments and answers from the global, so a test can switch the rules between two
// hits.
bool RulesAllowDamage(CBaseEntity *, const CTakeDamageInfo &)
{
	return g_bRulesAllow;
}

class DamageTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		// A copy of the whole service table, so a test may replace entries freely.
		m_SavedServices = g_EntityCoreServices;
		g_bRulesAllow = true;
	}
	void TearDown() override
	{
		// The base teardown runs first, while the services the test used are still in place; only
		// then are the saved ones put back.
		EntityTest::TearDown();
		g_EntityCoreServices = m_SavedServices;
	}

	// A walking 32 x 32 x 72 entity standing at the origin, centre (0, 0, 36).
	CDamageProbe *MakeVictim(int health = 100, uint8 takeDamage = 2)
	{
		CDamageProbe *entity = Make();
		// Walking is one of the move types that get the knock-back, so a victim is pushed unless a
		// test changes this.
		entity->SetMoveKind(MOVETYPE_WALK);
		entity->SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 72));
		entity->StoreTakeDamageMode(takeDamage);
		entity->m_iHealth = health;
		// Storing the mode may itself send a notice, so the count restarts here and tests see only
		// later changes.
		entity->m_nModeNotices = 0;
		return entity;
	}
	CDamageProbe *Make(const Vector &origin = Vector(0, 0, 0))
	{
		// The context owns the entity and cleans it up. A test that deletes one itself must call
		// Forget first.
		CDamageProbe *entity = m_Context.Make<CDamageProbe>("info_target");
		entity->SetAbsoluteOrigin(origin);
		return entity;
	}

	EntityCoreServices m_SavedServices;
};

TEST_F(DamageTest, KnockBackPushesAwayFromTheInflictorByVolumeAndDamage)
{
	struct Case
	{
		float damage;
		Vector mins, maxs;
		float expectedSpeed;
	};
	// The speed is damage x 5 x (32 x 32 x 72 / box volume), limited to 1000. For the small box,
	// 73728 / 9216 = 8, so 1 damage gives 1 x 5 x 8 = 40. For 250 damage on the full box, 1250 is
	// cut to 1000.
	const Case cases[] = {
		{10.0f, Vector(-16, -16, 0), Vector(16, 16, 72), 50.0f},
		{250.0f, Vector(-16, -16, 0), Vector(16, 16, 72), 1000.0f},  // limited
		{1.0f, Vector(-8, -8, 0), Vector(8, 8, 36), 40.0f},
		// A box without volume takes the largest push, never a division by 0.
		{10.0f, Vector(0, 0, 0), Vector(0, 0, 0), 1000.0f},
		{0.0f, Vector(-16, -16, 0), Vector(0, 16, 0), 0.0f},
	};
	for (const Case &c : cases)
	{
		// Enough health to survive the 250 damage case; a killing blow would return 0.
		CDamageProbe *victim = MakeVictim(10000);
		victim->SetCollisionBounds(c.mins, c.maxs);
		// Placed after the bounds are set because they move the centre. Standing 100 units along
		// -x at the same height makes the push point purely along +x.
		CDamageProbe *inflictor = Make(victim->GetWorldCentre() - Vector(100, 0, 0));
		EXPECT_EQ(victim->TakeDamage(CTakeDamageInfo(inflictor, nullptr, c.damage, DMG_GENERIC)), 1);
		const Vector velocity = victim->CurrentAbsVelocity();
		// An empty box combined with zero damage could give 0 x infinity, which is not a number,
		// so finiteness is checked as well as the speed.
		EXPECT_TRUE(std::isfinite(velocity.x) && std::isfinite(velocity.y) && std::isfinite(velocity.z));
		EXPECT_FLOAT_EQ(velocity.x, c.expectedSpeed) << c.damage;
		EXPECT_EQ(velocity.y, 0.0f);
		EXPECT_EQ(velocity.z, 0.0f);
		// The global attack direction points from the victim back to the inflictor, opposite to
		// the push.
		EXPECT_NEAR(g_vecAttackDir.x, -1.0f, 1e-5f);
		EXPECT_EQ(g_vecAttackDir.y, 0.0f);
	}

	// Without an inflictor there is no push and the attack comes along +x.
	CDamageProbe *victim = MakeVictim();
	EXPECT_EQ(victim->TakeDamage(CTakeDamageInfo(nullptr, nullptr, 10.0f, DMG_GENERIC)), 1);
	EXPECT_EQ(victim->CurrentAbsVelocity(), Vector(0, 0, 0));
	EXPECT_NEAR(g_vecAttackDir.x, 1.0f, 1e-5f);
	EXPECT_EQ(g_vecAttackDir.y, 0.0f);
}

TEST_F(DamageTest, OnlyWalkingAndSteppingEntitiesHitByNonTriggersArePushed)
{
	CDamageProbe *inflictor = Make(Vector(-100, 0, 36));
	CDamageProbe *trigger = Make(Vector(-100, 0, 36));
	trigger->CollisionProp()->AddSolidFlags(FSOLID_TRIGGER);

	CDamageProbe *flying = MakeVictim();
	flying->SetMoveKind(MOVETYPE_FLY);
	flying->TakeDamage(CTakeDamageInfo(inflictor, nullptr, 10.0f, DMG_GENERIC));
	EXPECT_EQ(flying->CurrentAbsVelocity(), Vector(0, 0, 0));

	CDamageProbe *byTrigger = MakeVictim();
	// The inflictor is an ordinary entity; it is the attacker being a trigger that stops the push.
	byTrigger->TakeDamage(CTakeDamageInfo(inflictor, trigger, 10.0f, DMG_GENERIC));
	EXPECT_EQ(byTrigger->CurrentAbsVelocity(), Vector(0, 0, 0));

	// An attacker that is gone counts as no trigger.
	CDamageProbe *stepping = MakeVictim();
	stepping->SetMoveKind(MOVETYPE_STEP);
	CTakeDamageInfo info(inflictor, trigger, 10.0f, DMG_GENERIC);
	// Empties the handle after construction to stand for an attacker that no longer exists. The
	// push is the full 10 x 5 = 50.
	info.m_hAttacker.Term();
	stepping->TakeDamage(info);
	EXPECT_FLOAT_EQ(stepping->CurrentAbsVelocity().x, 50.0f);

	// Physics-moved entities get the physics push, unless damage forces are off.
	CDamageProbe *physics = MakeVictim();
	physics->SetMoveKind(MOVETYPE_VPHYSICS);
	physics->TakeDamage(CTakeDamageInfo(inflictor, nullptr, 10.0f, DMG_GENERIC));
	EXPECT_EQ(physics->m_nPhysicsPushes, 1);
	physics->ReceiveInput("DisableDamageForces", nullptr, nullptr, variant_t(), 0);
	EXPECT_EQ(physics->TakeDamage(CTakeDamageInfo(inflictor, nullptr, 10.0f, DMG_GENERIC)), 1);
	EXPECT_EQ(physics->m_nPhysicsPushes, 1);
	// Turning damage forces off stops only the push: both hits cost health, 100 - 10 - 10 = 80.
	EXPECT_EQ(physics->m_iHealth, 80);
	physics->ReceiveInput("EnableDamageForces", nullptr, nullptr, variant_t(), 0);
	physics->TakeDamage(CTakeDamageInfo(inflictor, nullptr, 10.0f, DMG_GENERIC));
	EXPECT_EQ(physics->m_nPhysicsPushes, 2);
}

TEST_F(DamageTest, HealthLossTruncatesAndDeathRemovesTheEntity)
{
	CDamageProbe *attacker = Make();
	CDamageProbe *victim = MakeVictim(10);
	EXPECT_EQ(victim->TakeDamage(CTakeDamageInfo(attacker, attacker, 9.9f, DMG_GENERIC)), 1);
	// The loss is cut to whole points before it is subtracted: 9.9 becomes 9, and 10 - 9 leaves 1.
	EXPECT_EQ(victim->m_iHealth, 1);
	EXPECT_EQ(victim->m_lifeState, 0);

	// The return value is 0 for the blow that kills, just as for a refused hit, so callers must
	// look at the life state to tell them apart.
	EXPECT_EQ(victim->TakeDamage(CTakeDamageInfo(attacker, attacker, 1.0f, DMG_GENERIC)), 0);
	EXPECT_EQ(victim->m_iHealth, 0);
	EXPECT_EQ(victim->m_lifeState, 2);
	EXPECT_EQ(victim->m_takedamage, 0);
	EXPECT_EQ(victim->m_nLifeStateNotices, 1);
	EXPECT_EQ(victim->m_nModeNotices, 1);
	// Death only marks the entity, so it can still be read and hit again below.
	EXPECT_TRUE(victim->IsMarkedForDeletion());
	EXPECT_EQ(attacker->m_Killed, (std::vector<CBaseEntity *>{victim}));

	// Dead: takes no more damage.
	EXPECT_EQ(victim->TakeDamage(CTakeDamageInfo(attacker, attacker, 5.0f, DMG_GENERIC)), 0);
	EXPECT_EQ(victim->m_iHealth, 0);
}

TEST_F(DamageTest, HealthChangesBeyondTheIntRangeAreHeldToIt)
{
	const struct
	{
		// Converting a float outside the int range is undefined in C++, so these results have to
		// be limited first. The limit applies to the new health and not to the loss: 100 - INT_MAX
		// would be 101 above INT_MIN, yet INT_MIN is expected.
		float damage;
		int health;
	} cases[] = {{1e10f, INT_MIN}, {HUGE_VALF, INT_MIN}, {-1e30f, INT_MAX}, {-HUGE_VALF, INT_MAX}, {2.9f, 98}};
	for (const auto &c : cases)
	{
		CDamageProbe *victim = MakeVictim(100);
		victim->SubtractHealth(c.damage);
		EXPECT_EQ(victim->m_iHealth, c.health) << c.damage;
	}

	CDamageProbe *healed = MakeVictim(10);
	healed->m_iMaxHealth = 100;
	// Healing stops at the maximum health, however large the amount, and returns 1 because health
	// was gained.
	EXPECT_EQ(healed->GainHealth(1e10f, 0), 1);
	EXPECT_EQ(healed->m_iHealth, 100);
	healed->StoreHealth(10);
	// A negative amount is no way to do damage: it is refused with 0 and the health stays.
	EXPECT_EQ(healed->GainHealth(-1e30f, 0), 0);
	EXPECT_EQ(healed->m_iHealth, 10);
}

TEST_F(DamageTest, TakeDamageModesAndMissingEdictsDecideWhatAHitDoes)
{
	CDamageProbe *inflictor = Make(Vector(-100, 0, 36));

	CDamageProbe *immune = MakeVictim(50, 0);
	EXPECT_EQ(immune->TakeDamage(CTakeDamageInfo(inflictor, nullptr, 10.0f, DMG_GENERIC)), 0);
	EXPECT_EQ(immune->m_iHealth, 50);
	EXPECT_EQ(immune->CurrentAbsVelocity(), Vector(0, 0, 0));

	// Mode 1: pushed, health kept, survives.
	CDamageProbe *eventsOnly = MakeVictim(50, 1);
	// Returns 1 although no health is lost, because the victim survives the hit. The push follows
	// the damage as usual: 100 x 5 = 500.
	EXPECT_EQ(eventsOnly->TakeDamage(CTakeDamageInfo(inflictor, nullptr, 100.0f, DMG_GENERIC)), 1);
	EXPECT_EQ(eventsOnly->m_iHealth, 50);
	EXPECT_FLOAT_EQ(eventsOnly->CurrentAbsVelocity().x, 500.0f);

	// A server-only entity has no edict: refused.
	CDamageProbe *serverOnly = new CDamageProbe();
	m_Context.Track(serverOnly);
	serverOnly->StoreTakeDamageMode(2);
	serverOnly->m_iHealth = 5;
	// Calls ApplyDamage directly to reach its own refusal, without the checks made on the way
	// through TakeDamage.
	EXPECT_EQ(serverOnly->ApplyDamage(CTakeDamageInfo(inflictor, nullptr, 10.0f, DMG_GENERIC)), 0);
	EXPECT_EQ(serverOnly->m_iHealth, 5);
	// Taken off the context first, because this test frees the entity itself and it must not be
	// cleaned up twice.
	m_Context.Forget(serverOnly);
	serverOnly->DestroyAndFree();
}

TEST_F(DamageTest, FiltersRulesAndPhysicsCallbacksComeBeforeTheHit)
{
	CDamageProbe *victim = MakeVictim(100);
	victim->m_bFilterAllows = false;
	EXPECT_EQ(victim->TakeDamage(CTakeDamageInfo(nullptr, nullptr, 10.0f, DMG_GENERIC)), 0);
	victim->m_bFilterAllows = true;

	CTestGameRules rules;
	rules.m_AllowsDamage = RulesAllowDamage;
	g_bRulesAllow = false;
	EXPECT_EQ(victim->TakeDamage(CTakeDamageInfo(nullptr, nullptr, 10.0f, DMG_GENERIC)), 0);
	// Allowed again, so that the next refusal can only come from the physics simulation.
	g_bRulesAllow = true;

	// Inside the physics simulation's callbacks.
	CNullPhysicsEnvironment environment;
	// The environment below is a local object, so the global pointer must be put back before this
	// function returns.
	IPhysicsEnvironment *savedEnvironment = g_pPhysicsEnvironment;
	g_pPhysicsEnvironment = &environment;
	EXPECT_EQ(victim->TakeDamage(CTakeDamageInfo(nullptr, nullptr, 10.0f, DMG_GENERIC)), 0);
	// Covers the two earlier refusals as well: neither the filtered hit nor the one the rules
	// forbade reached ApplyDamage.
	EXPECT_TRUE(victim->m_AppliedDamage.empty()) << "queued for the end of the step";
	EXPECT_EQ(victim->m_iHealth, 100);

	// Ends the simulated step before the queue is emptied, since a hit during a step is held back.
	// The queued 10 points arrive now and the next hit lands directly: 100, 90, 80.
	environment.m_bSimulating = false;
	g_CollisionEvents.ApplyQueuedDamage();
	EXPECT_EQ(victim->m_iHealth, 90);
	EXPECT_EQ(victim->TakeDamage(CTakeDamageInfo(nullptr, nullptr, 10.0f, DMG_GENERIC)), 1);
	EXPECT_EQ(victim->m_iHealth, 80);
	g_pPhysicsEnvironment = savedEnvironment;
}

TEST_F(DamageTest, DamageModifiersScaleWhatIsDealtAndReceived)
{
	// New records scale what their entity deals.
	DamageScaleEntry doubles;
	doubles.SetScale(2.0f);
	DamageScaleEntry halves;
	halves.SetScale(0.5f);
	DamageScaleEntry triples;
	triples.SetScale(3.0f);
	// Turns the record around: it now scales what its entity receives instead of what it deals.
	triples.SetIncoming(true);
	CDamageProbe *entity = MakeVictim(1000);
	halves.AttachTo(entity);
	triples.AttachTo(entity);
	// Each direction multiplies only its own records, so the incoming 3 does not show up here.
	EXPECT_EQ(entity->GetOutgoingDamageScale(nullptr), 0.5f);
	EXPECT_EQ(entity->GetIncomingDamageScale(nullptr), 3.0f);

	// The attacker's outgoing scale, then the victim's incoming scale, on a copy.
	CDamageProbe *attacker = Make();
	doubles.AttachTo(attacker);
	CTakeDamageInfo info(attacker, attacker, 10.0f, DMG_GENERIC);
	entity->TakeDamage(info);
	EXPECT_EQ(info.GetDamage(), 10.0f);
	// 10 x 2 from the attacker x 3 from the victim = 60. The victim's own 0.5 plays no part
	// because it scales only what the victim deals.
	EXPECT_EQ(entity->m_AppliedDamage, (std::vector<float>{60.0f}));
	EXPECT_EQ(entity->m_iHealth, 940);

	// Attaching elsewhere moves the record.
	doubles.AttachTo(entity);
	EXPECT_EQ(attacker->GetOutgoingDamageScale(nullptr), 1.0f);
	EXPECT_EQ(entity->GetOutgoingDamageScale(nullptr), 1.0f) << "0.5 x 2";
	EXPECT_EQ(doubles.GetEntity(), entity);
	// Attaching to null detaches the record, leaving the doubling and tripling ones on the entity.
	halves.AttachTo(nullptr);
	EXPECT_EQ(halves.GetEntity(), nullptr);
	EXPECT_EQ(entity->m_DamageModifiers.Count(), 2);
	doubles.Detach();
	triples.Detach();
	EXPECT_EQ(entity->m_DamageModifiers.Count(), 0);
}

TEST_F(DamageTest, DetachingFromARemovedEntityChangesNothing)
{
	DamageScaleEntry record;
	CDamageProbe *entity = Make();
	record.AttachTo(entity);
	// This test removes the entity itself, so the context must let go of it first.
	m_Context.Forget(entity);
	UTIL_RemoveEntity(entity);
	gEntList.CleanupDeleteList();
	// The record outlives its entity here: detaching has to notice that the entity is gone and not
	// touch its freed list.
	record.Detach();
	EXPECT_EQ(record.GetEntity(), nullptr);
}

TEST_F(DamageTest, PhysicalHitsWithoutForceAreReportedNineTimesAtMost)
{
	// The count is the process's: the hits run in a fresh copy of the test
	// program (which runs only this test), so other tests' hits never count.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The 12 bullet hits have a force but no position, so nine are reported and the limit is
	// reached. The three blast hits lack both but come too late to be reported. With the three
	// silent hits at the start, 18 hits of 1 point leave 100000 - 18 = 99982.
	EXPECT_EXIT(
		{
			CDamageProbe *victim = MakeVictim(100000);
			CSpewCapture spew;
			// Damage type 0 and the kinds without a push never count.
			victim->TakeDamage(CTakeDamageInfo(nullptr, nullptr, 1.0f, DMG_GENERIC));
			victim->TakeDamage(CTakeDamageInfo(nullptr, nullptr, 1.0f, DMG_BULLET | 0x8));
			// With a force and a position: nothing to report.
			victim->TakeDamage(CTakeDamageInfo(nullptr, nullptr, Vector(1, 0, 0), Vector(0, 0, 1), 1.0f, DMG_BULLET));
			bool ok = spew.Entries().empty();

			for (int i = 0; i < 12; i++)
				ok &= victim->TakeDamage(CTakeDamageInfo(nullptr, nullptr, Vector(1, 0, 0), Vector(0, 0, 0), 1.0f,
						  DMG_BULLET)) == 1;
			for (int i = 0; i < 3; i++)
				victim->TakeDamage(CTakeDamageInfo(nullptr, nullptr, 1.0f, DMG_BLAST));
			int forces = 0;
			int positions = 0;
			for (const CSpewCapture::Entry &entry : spew.Entries())
			{
				// Only the blast hits could produce this text, so a count of 0 shows that one
				// limit covers both kinds of report.
				forces += entry.text == "CBaseEntity::TakeDamage:  with inputInfo.GetDamageForce() == vec3_origin\n";
				positions +=
					entry.text == "CBaseEntity::TakeDamage:  with inputInfo.GetDamagePosition() == vec3_origin\n";
				// The reports must be developer messages, level 1 or higher, and not ordinary
				// output.
				ok &= entry.level >= 1;
			}
			// Nine hits reported (all missing a position), none after.
			ok &= positions == 9 && forces == 0 && victim->m_iHealth == 100000 - 18;
			fprintf(stderr, "positions %d forces %d health %d\n", positions, forces, victim->m_iHealth);
			exit(ok ? 0 : 1);
		},
		testing::ExitedWithCode(0), "positions 9 forces 0 health 99982");
}
} // namespace
