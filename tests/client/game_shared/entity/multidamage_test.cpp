// The client's build of the damage record and multi-damage: hits are summed
// per target exactly as on the server, applying only clears, and pushless
// physical hits are reported nine times at most.
#include <gtest/gtest.h>

#include <string>

#include "client/core/entity/baseentity.h"
#include "game_shared/player/ammodef.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "spewcapture.h"

namespace
{
// The pending damage is a global record shared by all tests, so it is reset before and after each
// one.
class ClientMultiDamageTest : public testing::Test
{
protected:
	void SetUp() override { ResetMultiDamage(); }
	void TearDown() override
	{
		// The record refers to its target and attacker, so it is emptied before those entities are
		// released.
		ResetMultiDamage();
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		ProcessDataChangedEvents();
	}
	C_BaseEntity *Networked(int index)
	{
		C_BaseEntity *entity = new C_BaseEntity;
		entity->InitNetworkedEntity(index, 1);
		m_Entities.push_back(entity);
		return entity;
	}
	std::vector<C_BaseEntity *> m_Entities;
};
} // namespace

TEST_F(ClientMultiDamageTest, ARecordWithoutAnAttackerCreditsTheInflictor)
{
	C_BaseEntity *inflictor = Networked(3);
	const CTakeDamageInfo info(inflictor, nullptr, 12.0f, DMG_BULLET);
	EXPECT_EQ(info.InflictorEntity(), inflictor);
	// No attacker was passed, so the inflictor stands in for it.
	EXPECT_EQ(info.AttackerEntity(), inflictor);
	EXPECT_EQ(info.GetMaxDamage(), 12.0f);
	EXPECT_EQ(info.GetBaseDamage(), BASEDAMAGE_NOT_SPECIFIED);
	EXPECT_EQ(info.GetAmmoType(), -1);
	const CTakeDamageInfo empty;
	EXPECT_EQ(empty.AttackerEntity(), nullptr);
	// With neither entity given there is nothing to fall back on, and the handle stays unset.
	EXPECT_FALSE(empty.m_hAttacker.IsValid());
}

TEST_F(ClientMultiDamageTest, HitsOnOneTargetAddUpAndApplyingOnlyClears)
{
	C_BaseEntity *attacker = Networked(4);
	C_BaseEntity *target = Networked(5);
	C_BaseEntity *other = Networked(6);
	AddMultiDamage(CTakeDamageInfo(attacker, nullptr, Vector(1, 0, 0), Vector(5, 5, 5), 10.0f, DMG_BULLET), target);
	AddMultiDamage(CTakeDamageInfo(attacker, nullptr, Vector(0, 2, 0), Vector(6, 6, 6), 15.0f, DMG_BULLET), target);
	EXPECT_EQ(g_MultiDamage.TargetEntity(), target);
	// The damage is the sum 10 + 15 = 25, while the maximum keeps the larger single hit, 15. The
	// forces add up to (1, 2, 0), and the position is that of the last hit.
	EXPECT_EQ(g_MultiDamage.GetDamage(), 25.0f);
	EXPECT_EQ(g_MultiDamage.GetMaxDamage(), 15.0f);
	EXPECT_EQ(g_MultiDamage.GetDamageForce(), Vector(1, 2, 0));
	EXPECT_EQ(g_MultiDamage.GetDamagePosition(), Vector(6, 6, 6));

	// Another target starts over.
	AddMultiDamage(CTakeDamageInfo(attacker, nullptr, Vector(1, 0, 0), Vector(1, 1, 1), 4.0f, DMG_BULLET), other);
	EXPECT_EQ(g_MultiDamage.TargetEntity(), other);
	// The 25 points pending for the first target are not carried over; a total of 29 would mean
	// that they were.
	EXPECT_EQ(g_MultiDamage.GetDamage(), 4.0f);

	ApplyPendingMultiDamage();
	EXPECT_EQ(g_MultiDamage.TargetEntity(), nullptr);
	EXPECT_EQ(g_MultiDamage.GetDamage(), 0.0f);
	EXPECT_EQ(target->m_iHealth, 0) << "the client deals no damage";
}

TEST_F(ClientMultiDamageTest, TheTenthPushlessHitIsNoLongerReported)
{
	C_BaseEntity *target = Networked(7);
	// The count lives as long as the library.
	const int before = MultiDamageZeroForceReports();
	CSpewCapture spew;
	for (int i = 0; i < 10; i++)
		AddMultiDamage(CTakeDamageInfo(target, nullptr, 1.0f, DMG_BULLET), target);
	std::string expected;
	// From a count of 0 the loop adds nine pairs of lines for ten hits, and the tenth is silent.
	// From 9 or more it adds none.
	for (int i = before < 9 ? before : 9; i < 9; i++)
		expected += "AddMultiDamage:  g_MultiDamage.GetDamageForce() == vec3_origin\n"
					"AddMultiDamage:  g_MultiDamage.GetDamagePosition() == vec3_origin\n";
	EXPECT_EQ(spew.Text(), expected);
	EXPECT_EQ(MultiDamageZeroForceReports(), 10);
	// A kind that never pushes is never reported.
	spew.Clear();
	ResetMultiDamage();
	AddMultiDamage(CTakeDamageInfo(target, nullptr, 1.0f, 0x20), target);
	EXPECT_TRUE(spew.Entries().empty());
}

TEST_F(ClientMultiDamageTest, ABulletPushesByItsAmmunitionsForceAndThePushScale)
{
	CAmmoDef *ammo = AmmoDefinitions();
	// The ammunition table is shared and outlives the test, so the type is added only if it is not
	// there yet.
	if (ammo->FindAmmoIndex("zc_push") == -1)
		ammo->AddAmmoTypeByValues("zc_push", DMG_BULLET, 0, 0, 0, 0, 300.0f, 0);
	CTakeDamageInfo info;
	// The direction has a length of 2 on purpose: without normalising, the force would come out as
	// -120 instead of -60.
	ComputeAmmoDamageForce(&info, ammo->FindAmmoIndex("zc_push"), Vector(0, 0, -2), Vector(1, 2, 3), 2.0f);
	EXPECT_EQ(info.GetDamagePosition(), Vector(1, 2, 3));
	// 300 x "phys_pushscale" 0.1 x 2 along the normalised direction.
	EXPECT_NEAR(info.GetDamageForce().z, -60.0f, 1e-3f);
	ComputeAmmoDamageForce(&info, -1, Vector(1, 0, 0), Vector(1, 2, 3), 2.0f);
	// An index that names no ammunition gives no push, and the force of -60 from the call before
	// is overwritten.
	EXPECT_EQ(info.GetDamageForce(), Vector(0, 0, 0));
}
