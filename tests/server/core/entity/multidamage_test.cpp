// The multi-damage record: hits summed per target and applied once, and the
// push a bullet's ammunition gives.
#include <gtest/gtest.h>

#include <vector>

#include "entitytest.h"
#include "server/core/entity/baseentity.h"
#include "server/core/entity/multidamage.h"
#include "server/core/entity/takedamageinfo.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/game/ammodef.h"
#include "spewcapture.h"

namespace
{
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
