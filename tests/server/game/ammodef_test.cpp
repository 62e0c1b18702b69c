// The ammunition table and the multi-damage record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/icvar.h"
#include "entitytest.h"
#include "server/core/entity/baseentity.h"
#include "server/core/entity/multidamage.h"
#include "server/core/entity/takedamageinfo.h"
#include "server/core/level/entitylist.h"
#include "server/game/ammodef.h"
#include "spewcapture.h"
#include "testcvar.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

namespace
{
TEST(AmmoDefTest, TypesAreFoundByNameIgnoringCase)
{
	CAmmoDef ammo;
	EXPECT_EQ(ammo.FindAmmoIndex("AMMO_PRI"), -1);
	ammo.AddAmmoTypeByValues("AMMO_PRI", 2, 1, 10, 8, 90, 500.0f, 0);
	ammo.AddAmmoTypeByValues("ammo_sec", 64, 0, 30, 30, 3, 0.0f, AMMO_FORCE_DROP_IF_CARRIED, 2, 3);
	EXPECT_EQ(ammo.FindAmmoIndex("ammo_pri"), 1);
	EXPECT_EQ(ammo.FindAmmoIndex("Ammo_Sec"), 2);
	EXPECT_EQ(ammo.FindAmmoIndex(nullptr), -1);
	EXPECT_EQ(ammo.FindAmmoIndex(""), -1);
	EXPECT_EQ(ammo.FindAmmoIndex("ammo_none"), -1);
	EXPECT_STREQ(ammo.RecordAt(1)->m_pName, "AMMO_PRI");
	EXPECT_EQ(ammo.RecordAt(3), nullptr);

	EXPECT_EQ(ammo.DamageTypeOf(1), 2);
	EXPECT_EQ(ammo.TracerKindOf(1), 1);
	EXPECT_EQ(ammo.PlayerDamageOf(1), 10);
	EXPECT_EQ(ammo.NPCDamageOf(1), 8);
	EXPECT_EQ(ammo.MaxCarryOf(1), 90);
	EXPECT_EQ(ammo.PhysicsForceOf(1), 500.0f);
	EXPECT_EQ(ammo.MinSplashSizeOf(1), 4);
	EXPECT_EQ(ammo.MaxSplashSizeOf(1), 8);
	EXPECT_EQ(ammo.FlagsOf(2), AMMO_FORCE_DROP_IF_CARRIED);
	EXPECT_EQ(ammo.MinSplashSizeOf(2), 2);
	EXPECT_EQ(ammo.MaxSplashSizeOf(2), 3);

	// Index 0, a negative index and the count itself are invalid.
	for (int index : {0, -1, 3})
	{
		EXPECT_EQ(ammo.DamageTypeOf(index), 0) << index;
		EXPECT_EQ(ammo.FlagsOf(index), 0);
		EXPECT_EQ(ammo.TracerKindOf(index), 0);
		EXPECT_EQ(ammo.PhysicsForceOf(index), 0.0f);
		EXPECT_EQ(ammo.PlayerDamageOf(index), 0);
		EXPECT_EQ(ammo.MaxCarryOf(index), 0);
		EXPECT_EQ(ammo.MinSplashSizeOf(index), 4);
		EXPECT_EQ(ammo.MaxSplashSizeOf(index), 8);
	}
}

TEST(AmmoDefTest, ValuesFromConsoleVariablesAreReadWhenAsked)
{
	ConVar maxCarry("zb_test_maxcarry", "30.9");
	ConVar playerDamage("zb_test_plrdmg", "12");
	CTestCvar cvars;
	cvars.Add(&maxCarry);
	cvars.Add(&playerDamage);
	CCvarScope scope(&cvars);

	CAmmoDef ammo;
	CSpewCapture spew;
	ammo.AddAmmoTypeByVariables("pistol", 2, 0, "zb_test_plrdmg", "zb_test_missing", "zb_test_maxcarry", 1.0f, 0);
	EXPECT_EQ(spew.Text(), "ERROR: Ammo (pistol) found no CVar named (zb_test_missing)\n");
	EXPECT_EQ(ammo.MaxCarryOf(1), 30);
	EXPECT_EQ(ammo.PlayerDamageOf(1), 12);
	EXPECT_EQ(ammo.NPCDamageOf(1), 0);
	playerDamage.SetStringValue("7");
	EXPECT_EQ(ammo.PlayerDamageOf(1), 7);

	// A variable name not given leaves its value 0.
	ammo.AddAmmoTypeByVariables("knife", 4, 0, nullptr, nullptr, nullptr, 0.0f, 0);
	EXPECT_EQ(ammo.PlayerDamageOf(2), 0);
	EXPECT_EQ(ammo.RecordAt(2)->m_nPlayerDamage, 0);
}

TEST(AmmoDefTest, TheTableHoldsThirtyOneTypes)
{
	CAmmoDef ammo;
	char name[16];
	for (int i = 0; i < 31; i++)
	{
		snprintf(name, sizeof(name), "type%d", i);
		ammo.AddAmmoTypeByValues(name, i, 0, 0, 0, 0, 0.0f, 0);
	}
	EXPECT_EQ(ammo.Count(), 32);
	ammo.AddAmmoTypeByValues("one_more", 1, 0, 0, 0, 0, 0.0f, 0);
	EXPECT_EQ(ammo.Count(), 32);
	EXPECT_EQ(ammo.FindAmmoIndex("one_more"), -1);
	EXPECT_EQ(ammo.DamageTypeOf(31), 30);
}

// ---------------------------------------------------------------------------
// Multi-damage.

class CDamageTaker : public CBaseEntity
{
public:
	int ApplyDamage(const CTakeDamageInfo &info) override
	{
		m_Taken.push_back(info);
		return 1;
	}
	std::vector<CTakeDamageInfo> m_Taken;
};

class MultiDamageTest : public EntityTest<>
{
protected:
	void SetUp() override { ResetMultiDamage(); }
	void TearDown() override
	{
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
	EXPECT_TRUE(target->m_Taken.empty());
	EXPECT_EQ(g_MultiDamage.TargetEntity(), target);

	ApplyPendingMultiDamage();
	ASSERT_EQ(target->m_Taken.size(), 1u);
	const CTakeDamageInfo &taken = target->m_Taken[0];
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
	ApplyPendingMultiDamage();
	EXPECT_EQ(target->m_Taken.size(), 1u);
}

TEST_F(MultiDamageTest, ASecondTargetAppliesTheFirstBeforeStarting)
{
	CDamageTaker *attacker = Make();
	CDamageTaker *first = Make();
	CDamageTaker *second = Make();
	AddMultiDamage(CTakeDamageInfo(attacker, nullptr, Vector(1, 0, 0), Vector(1, 1, 1), 10.0f, DMG_BULLET), first);
	AddMultiDamage(CTakeDamageInfo(attacker, nullptr, Vector(1, 0, 0), Vector(1, 1, 1), 4.0f, DMG_BULLET), second);
	ASSERT_EQ(first->m_Taken.size(), 1u);
	EXPECT_FLOAT_EQ(first->m_Taken[0].GetDamage(), 10.0f);
	EXPECT_EQ(g_MultiDamage.TargetEntity(), second);
	EXPECT_FLOAT_EQ(g_MultiDamage.GetDamage(), 4.0f);
	AddMultiDamage(CTakeDamageInfo(attacker, nullptr, 1.0f, DMG_BULLET), nullptr);
	EXPECT_FLOAT_EQ(g_MultiDamage.GetDamage(), 4.0f);
}

TEST_F(MultiDamageTest, PushlessPhysicalHitsAreReportedAtMostNineTimes)
{
	CDamageTaker *target = Make();
	CSpewCapture spew;
	// Enough hits to use up the reports, whatever earlier ones used.
	for (int i = 0; i < 12; i++)
		AddMultiDamage(CTakeDamageInfo(target, nullptr, 1.0f, DMG_BULLET), target);
	EXPECT_LE(spew.Entries().size(), 18u);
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
	if (ammo->FindAmmoIndex("zb_push") == -1)
		ammo->AddAmmoTypeByValues("zb_push", DMG_BULLET, 0, 0, 0, 0, 300.0f, 0);
	const int type = ammo->FindAmmoIndex("zb_push");

	CTakeDamageInfo info;
	ComputeAmmoDamageForce(&info, type, Vector(0, 0, -2), Vector(1, 2, 3), 2.0f);
	EXPECT_EQ(info.GetDamagePosition(), Vector(1, 2, 3));
	// 300 x phys_pushscale 0.1 x 2 along the normalised direction.
	EXPECT_NEAR(info.GetDamageForce().z, -60.0f, 1e-3f);
	EXPECT_EQ(info.GetDamageForce().x, 0.0f);
	ComputeAmmoDamageForce(&info, type, Vector(0, 0, 0), Vector(1, 2, 3), 2.0f);
	EXPECT_EQ(info.GetDamageForce(), Vector(0, 0, 0));
	ComputeAmmoDamageForce(&info, -1, Vector(1, 0, 0), Vector(1, 2, 3), 2.0f);
	EXPECT_EQ(info.GetDamageForce(), Vector(0, 0, 0));
}
} // namespace
