// The multi-damage record: hits summed per target and applied once, and the
// push a bullet's ammunition gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ienginerandom.h"
#include "entitytest.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/effects/tempentssystem.h"
#include "game_shared/player/ammodef.h"
#include "spewcapture.h"

namespace
{
// Stands in for a target and logs what it is hit with. It does not call the base class, so health
// stays at 1000 and a target survives any number of hits.
class CDamageTaker : public CBaseEntity
{
public:
	int ApplyDamage(const CTakeDamageInfo &info) override
	{
		// Stores a copy, so a test can still read the values after the shared record has been
		// emptied.
		m_Taken.push_back(info);
		// Runs while the damage is being applied, which lets a test look at global state at that
		// moment.
		if (m_OnDamage)
			m_OnDamage();
		return 1;
	}
	std::vector<CTakeDamageInfo> m_Taken;
	std::function<void()> m_OnDamage;
};

// The pending hit lives in the global g_MultiDamage, so it is emptied before and after each test.
// Otherwise a hit left by one test would be applied in the next.
class MultiDamageTest : public EntityTest<>
{
protected:
	void SetUp() override { ResetMultiDamage(); }
	void TearDown() override
	{
		// Comes before the base class's teardown so that the record no longer names a target by
		// then. A test may well end with a hit pending, as the one with two targets does.
		ResetMultiDamage();
		EntityTest::TearDown();
	}
	CDamageTaker *Make()
	{
		CDamageTaker *entity = m_Context.Make<CDamageTaker>("info_target");
		entity->StoreTakeDamageMode(2);
		entity->m_iHealth = 1000;
		return entity;
	}
};

TEST_F(MultiDamageTest, HitsOnOneTargetAreSummedAndAppliedOnce)
{
	CDamageTaker *attacker = Make();
	CDamageTaker *target = Make();
	AddMultiDamage(CTakeDamageInfo(attacker, nullptr, Vector(1, 0, 0), Vector(5, 5, 5), 10.0f, DMG_BULLET), target);
	AddMultiDamage(CTakeDamageInfo(attacker, nullptr, Vector(0, 2, 0), Vector(6, 6, 6), 15.0f, DMG_BULLET | 0x1000),
		target);
	// Adding only collects. Nothing reaches the target until the pending record is applied.
	EXPECT_TRUE(target->m_Taken.empty());
	EXPECT_EQ(g_MultiDamage.TargetEntity(), target);

	ApplyPendingMultiDamage();
	ASSERT_EQ(target->m_Taken.size(), 1u);
	const CTakeDamageInfo &taken = target->m_Taken[0];
	// Each part is combined in its own way. Damage adds up, 10 + 15 = 25, while the maximum keeps
	// the largest single hit, 15. Forces add up, the position is that of the latest hit, and the
	// type bits are joined.
	EXPECT_FLOAT_EQ(taken.GetDamage(), 25.0f);
	EXPECT_FLOAT_EQ(taken.GetMaxDamage(), 15.0f);
	EXPECT_EQ(taken.GetDamageForce(), Vector(1, 2, 0));
	EXPECT_EQ(taken.GetDamagePosition(), Vector(6, 6, 6));
	EXPECT_EQ(taken.GetDamageType(), DMG_BULLET | 0x1000);
	EXPECT_EQ(taken.AttackerEntity(), attacker);
	// Applied: the record is empty again and a second apply does nothing.
	EXPECT_EQ(g_MultiDamage.TargetEntity(), nullptr);
	EXPECT_EQ(g_MultiDamage.GetDamage(), 0.0f);
	EXPECT_EQ(g_MultiDamage.GetAmmoType(), -1);
	// With no target in the record there is nothing to deliver, so calling this twice in a row
	// does no harm.
	ApplyPendingMultiDamage();
	EXPECT_EQ(target->m_Taken.size(), 1u);
}

TEST_F(MultiDamageTest, ASecondTargetAppliesTheFirstBeforeStarting)
{
	CDamageTaker *attacker = Make();
	CDamageTaker *first = Make();
	CDamageTaker *second = Make();
	AddMultiDamage(CTakeDamageInfo(attacker, nullptr, Vector(1, 0, 0), Vector(1, 1, 1), 10.0f, DMG_BULLET), first);
	// The change of target delivers the 10 damage to the first one inside this call, before the 4
	// for the second is recorded. The second hit stays pending.
	AddMultiDamage(CTakeDamageInfo(attacker, nullptr, Vector(1, 0, 0), Vector(1, 1, 1), 4.0f, DMG_BULLET), second);
	ASSERT_EQ(first->m_Taken.size(), 1u);
	EXPECT_FLOAT_EQ(first->m_Taken[0].GetDamage(), 10.0f);
	EXPECT_EQ(g_MultiDamage.TargetEntity(), second);
	EXPECT_FLOAT_EQ(g_MultiDamage.GetDamage(), 4.0f);
	// A hit without a target is ignored entirely: it neither adds its 1 damage nor delivers what
	// is pending for the second target.
	AddMultiDamage(CTakeDamageInfo(attacker, nullptr, 1.0f, DMG_BULLET), nullptr);
	EXPECT_FLOAT_EQ(g_MultiDamage.GetDamage(), 4.0f);
}

TEST_F(MultiDamageTest, TheDamageReachesThePredictingPlayerAndLeavesItsHostInPlace)
{
	// Temp entities the damage sends go to everyone while it applies; the
	// host is back afterwards, also when the filtering was suspended then.
	CDamageTaker *attacker = Make();
	CDamageTaker *host = Make();
	CDamageTaker *target = Make();
	// Starts as the host, so a null in the first pass proves that the callback ran and saw the
	// host taken away.
	CBaseEntity *hostDuringDamage = host;
	target->m_OnDamage = [&]() { hostDuringDamage = g_TempEntsSystem.m_pPredictingPlayer; };
	for (const int suspended : {0, 1})
	{
		g_TempEntsSystem.m_pPredictingPlayer = host;
		g_TempEntsSystem.m_nFilteringSuspended = suspended;
		AddMultiDamage(CTakeDamageInfo(attacker, nullptr, Vector(1, 0, 0), Vector(1, 1, 1), 5.0f, DMG_BULLET), target);
		ApplyPendingMultiDamage();
		EXPECT_EQ(hostDuringDamage, nullptr) << suspended;
		EXPECT_EQ(g_TempEntsSystem.m_pPredictingPlayer, host) << suspended;
	}
	// These are globals that outlive the test, so they are put back by hand; otherwise later tests
	// would still find this host in them.
	g_TempEntsSystem.m_pPredictingPlayer = nullptr;
	g_TempEntsSystem.m_nFilteringSuspended = 0;
}

TEST_F(MultiDamageTest, PushlessPhysicalHitsAreReportedAtMostNineTimes)
{
	CDamageTaker *target = Make();
	// The count lives as long as the library: what earlier hits used up is
	// not reported again.
	const int before = MultiDamageZeroForceReports();
	CSpewCapture spew;
	// This constructor takes no force or position, so both stay at the origin and each reported
	// hit prints two lines.
	for (int i = 0; i < 12; i++)
		AddMultiDamage(CTakeDamageInfo(target, nullptr, 1.0f, DMG_BULLET), target);
	// With no earlier reports all 9 are left, giving 18 lines for the 12 hits. With 4 used up, 5
	// are left; from 9 on, none. The test therefore passes in any order with the others.
	const int left = before < 9 ? 9 - before : 0;
	std::string expected;
	for (int i = 0; i < left; i++)
		expected += "AddMultiDamage:  g_MultiDamage.GetDamageForce() == vec3_origin\n"
					"AddMultiDamage:  g_MultiDamage.GetDamagePosition() == vec3_origin\n";
	EXPECT_EQ(spew.Text(), expected);
	spew.Clear();
	AddMultiDamage(CTakeDamageInfo(target, nullptr, 1.0f, DMG_BULLET), target);
	EXPECT_TRUE(spew.Entries().empty());
	// A kind that never pushes is not reported at all.
	ResetMultiDamage();
	AddMultiDamage(CTakeDamageInfo(target, nullptr, 1.0f, 0x20), target);
	EXPECT_TRUE(spew.Entries().empty());
}

TEST_F(MultiDamageTest, BulletPushFollowsTheAmmunitionsForce)
{
	CAmmoDef *ammo = AmmoDefinitions();
	// The ammunition table is shared by all tests of the process, so the type is added only if it
	// is not there yet.
	if (ammo->FindAmmoIndex("zb_push") == -1)
		ammo->AddAmmoTypeByValues("zb_push", DMG_BULLET, 0, 0, 0, 0, 300.0f, 0);
	const int type = ammo->FindAmmoIndex("zb_push");

	CTakeDamageInfo info;
	ComputeAmmoDamageForce(&info, type, Vector(0, 0, -2), Vector(1, 2, 3), 2.0f);
	EXPECT_EQ(info.GetDamagePosition(), Vector(1, 2, 3));
	// 300 x phys_pushscale 0.1 x 2 along the normalised direction.
	EXPECT_NEAR(info.GetDamageForce().z, -60.0f, 1e-3f);
	EXPECT_EQ(info.GetDamageForce().x, 0.0f);
	// A zero direction cannot be normalised and has to give no push. The same info still holds the
	// -60 from before, so the zero shows that the force is overwritten, not added to.
	ComputeAmmoDamageForce(&info, type, Vector(0, 0, 0), Vector(1, 2, 3), 2.0f);
	EXPECT_EQ(info.GetDamageForce(), Vector(0, 0, 0));
	ComputeAmmoDamageForce(&info, -1, Vector(1, 0, 0), Vector(1, 2, 3), 2.0f);
	EXPECT_EQ(info.GetDamageForce(), Vector(0, 0, 0));
}
} // namespace

namespace
{
// A random stream that always answers the same factor.
class CFixedStream : public IUniformRandomStream
{
public:
	void SetSeed(int) override {}
	// Remembers the range it was asked for, so a test can check the limits as well as the result.
	float RandomFloat(float low, float high) override
	{
		m_Low = low;
		m_High = high;
		return 1.1f;
	}
	int RandomInt(int low, int) override { return low; }
	float RandomFloatExp(float low, float, float) override { return low; }
	float m_Low = 0.0f, m_High = 0.0f;
};
} // namespace

TEST_F(MultiDamageTest, BlastsAndOtherHitsPushByTheirDamage)
{
	CFixedStream stream;
	IUniformRandomStream *saved = random_stream;
	// Points the global at an object on this function's stack, so it must be restored before
	// returning. The checks in between are EXPECTs, which do not leave the function; a failing
	// ASSERT would skip the restore.
	random_stream = &stream;

	CTakeDamageInfo blast(nullptr, nullptr, 150.0f, DMG_BLAST);
	// The base damage is set apart from the damage. At 300 per point, 200 would give 60000 and is
	// cut to 30000; after the factors 1.1, 0.1 and 2 the push is 6600.
	blast.SetBaseDamage(200.0f);
	ComputeDamageForceByType(&blast, Vector(0, 3, 0), Vector(4, 5, 6), 2.0f);
	// Capped at 30000 from 100 damage on, times the factor, phys_pushscale and scale.
	EXPECT_NEAR(blast.GetDamageForce().y, 30000.0f * 1.1f * 0.1f * 2.0f, 0.05f);
	EXPECT_EQ(blast.GetDamagePosition(), Vector(4, 5, 6));
	EXPECT_EQ(stream.m_Low, 0.85f);
	EXPECT_EQ(stream.m_High, 1.15f);
	CTakeDamageInfo small(nullptr, nullptr, 50.0f, DMG_BLAST);  // base not set: the damage
	// 50 x 300 = 15000 stays under the cap, and the factors 1.1 and 0.1 make it 1650.
	ComputeBlastDamageForce(&small, Vector(1, 0, 0), Vector(0, 0, 0), 1.0f);
	EXPECT_NEAR(small.GetDamageForce().x, 15000.0f * 1.1f * 0.1f, 0.05f);

	CTakeDamageInfo crush(nullptr, nullptr, 200.0f, 0x1);
	// 200 x 300 = 60000 is neither capped nor varied by the random factor; only the push scale of
	// 0.1 applies, which leaves 6000.
	ComputeDamageForceByType(&crush, Vector(0, 0, 1), Vector(0, 0, 0), 1.0f);
	EXPECT_NEAR(crush.GetDamageForce().z, 60000.0f * 0.1f, 0.01f) << "no cap along the direction";
	random_stream = saved;
}

TEST_F(MultiDamageTest, BulletsPushAsSMG1WhichTheGamesTableLacks)
{
	// The bullet push of a hit by kind names the ammunition "SMG1"; the game's
	// table holds only "AMMO_..." names, so such a hit pushes nothing (kept:
	// weapons compute their own force from their ammunition).
	ASSERT_EQ(AmmoDefinitions()->FindAmmoIndex("SMG1"), -1);
	CTakeDamageInfo bullet(nullptr, nullptr, 40.0f, DMG_BULLET);
	// The name lookup gives -1, and the outcome is that of an unknown ammunition index: the
	// position is stored and the force is zero.
	ComputeDamageForceByType(&bullet, Vector(1, 0, 0), Vector(7, 7, 7), 1.0f);
	EXPECT_EQ(bullet.GetDamageForce(), Vector(0, 0, 0));
	EXPECT_EQ(bullet.GetDamagePosition(), Vector(7, 7, 7));
}

TEST_F(MultiDamageTest, RecordsNameTheirAttackerAndWhatDealtThem)
{
	CDamageTaker *gun = Make();
	// Without an attacker, the inflictor takes that role too.
	CTakeDamageInfo noAttacker(gun, nullptr, 5.0f, DMG_BULLET);
	EXPECT_EQ(noAttacker.AttackerEntity(), gun);
	CTakeDamageInfo nobody(nullptr, nullptr, 5.0f, DMG_BULLET);
	EXPECT_FALSE(nobody.m_hInflictor.IsValid());
	EXPECT_FALSE(nobody.m_hAttacker.IsValid());
	EXPECT_STREQ(nobody.WeaponOrInflictorName(), "Unknown");
	EXPECT_STREQ(noAttacker.WeaponOrInflictorName(), "info_target");
	CDamageTaker *prop = m_Context.Make<CDamageTaker>("prop_physics");
	prop->m_ModelName = MakePooledString("models/crate.mdl");
	// The model name is preferred to the class name, which is why this is not "prop_physics". The
	// gun above has no model set and falls back to its class name.
	EXPECT_STREQ(CTakeDamageInfo(prop, nullptr, 1.0f, 0).WeaponOrInflictorName(), "models/crate.mdl");
	CAmmoDef *ammo = AmmoDefinitions();
	if (ammo->FindAmmoIndex("zb_named") == -1)
		ammo->AddAmmoTypeByValues("zb_named", DMG_BULLET, 0, 0, 0, 0, 1.0f, 0);
	// A valid ammunition type comes before anything the inflictor is called: the same record gave
	// "info_target" a moment ago.
	noAttacker.SetAmmoType(ammo->FindAmmoIndex("zb_named"));
	EXPECT_STREQ(noAttacker.WeaponOrInflictorName(), "zb_named");

	// Assigning keeps the head-hit flags; the base damage follows the damage.
	noAttacker.m_bHeadHit = true;
	// The ammunition type set above goes back to -1 here, so a reused record does not carry the
	// name of its earlier ammunition.
	noAttacker.Assign(nullptr, gun, 12.0f, DMG_BLAST);
	EXPECT_TRUE(noAttacker.m_bHeadHit);
	EXPECT_EQ(noAttacker.GetAmmoType(), -1);
	noAttacker.CopyDamageToBase();
	EXPECT_EQ(noAttacker.GetBaseDamage(), 12.0f);

	// The saved fields, in order.
	const DataDescMap *map = CMultiDamage::BuildDataDescMap();
	// The derived record adds only its target; the other saved fields come from the base map,
	// checked by position below. A field added, renamed or moved there needs the same change in
	// this list.
	ASSERT_EQ(map->fieldCount, 1);
	EXPECT_STREQ(map->fields[0].fieldName, "m_hTarget");
	ASSERT_EQ(map->baseMap, &CTakeDamageInfo::m_DataMap);
	const char *names[] = {"m_vecDamageForce", "m_vecDamagePosition", "m_vecReportedPosition", "m_hInflictor",
		"m_hAttacker", "m_flDamage", "m_flMaxDamage", "m_flBaseDamage", "m_bitsDamageType", "m_iCustomKillType",
		"m_iAmmoType"};
	ASSERT_EQ(map->baseMap->fieldCount, 11);
	for (int i = 0; i < 11; i++)
		EXPECT_STREQ(map->baseMap->fields[i].fieldName, names[i]);
	EXPECT_EQ(map->baseMap->fields[1].fieldType, FIELD_POSITION_VECTOR);
}
