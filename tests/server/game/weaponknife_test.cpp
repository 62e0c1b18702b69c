// The knife: a backstab does eight times a hit from the front, a box hit
// counts only within the view's cone, a swing waits 0.5 s and not while
// sprinting.
#include <gtest/gtest.h>

#include <vector>

#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/player/weaponknife.h"
#include "zyrthrowntest.h"

namespace
{
// A player that records the blade hits it takes.
class CStabbedPlayer : public CZYRPlayer
{
public:
	// Keeps the damage only and passes nothing on to the base class, so a hit costs the victim no
	// health and the test reads the number just as the blade dealt it.
	void TakeTracedHit(const CTakeDamageInfo &info, const Vector &, CTraceResult *) override
	{
		m_Hits.push_back(info.GetDamage());
	}
	std::vector<float> m_Hits;
};

class KnifeTest : public ZyrThrownWeaponTest
{
protected:
	CStabbedPlayer *Victim(const Vector &origin, float yaw)
	{
		// Slot 1 belongs to the attacker, so the victim is made in slot 2.
		m_Context.ReserveEdict(2);
		CStabbedPlayer *victim = Make<CStabbedPlayer>("player");
		victim->m_lifeState = ZYR_LIFE_ALIVE;
		victim->StoreTakeDamageMode(2);
		// The swing can only find the victim as a solid box: the flags are cleared, then the kind
		// and the size are set.
		victim->CollisionProp()->SetSolidFlagBits(0);
		victim->CollisionProp()->SetSolidKind(SOLID_BBOX);
		UTIL_SetEntitySize(victim, Vector(-16, -16, 0), Vector(16, 16, 72));
		victim->SetAbsoluteOrigin(origin);
		victim->AssignViewOffset(Vector(0, 0, 64));
		victim->pl.v_angle = QAngle(0, yaw, 0);
		victim->AssignLocalAngles(victim->pl.v_angle);
		return victim;
	}
};

TEST_F(KnifeTest, ABackstabDoesEightTimesAFrontHit)
{
	CZYRPlayer *attacker = MakePlayer(1, Vector(0, 0, 0));
	CWeaponKnife *knife = Hold<CWeaponKnife>(attacker, "weapon_knife");
	ASSERT_NE(knife, nullptr);
	EXPECT_EQ(knife->m_iClip1, 999);
	attacker->pl.v_angle = QAngle(0, 0, 0);

	// The attacker looks along +x at a victim 40 units ahead. Yaw 0 turns the victim's back to
	// him: 8 * 20 = 160. Yaw 180 faces him and yaw 90 stands side-on, and both take the plain 20.
	const struct
	{
		float victimYaw;
		float damage;
	} cases[] = {{0.0f, 160.0f}, {180.0f, 20.0f}, {90.0f, 20.0f}};
	for (const auto &c : cases)
	{
		CStabbedPlayer *victim = Victim(Vector(40, 0, 0), c.victimYaw);
		knife->MeleeAttack();
		ASSERT_EQ(victim->m_Hits.size(), 1u) << "victim yaw " << c.victimYaw;
		EXPECT_FLOAT_EQ(victim->m_Hits[0], c.damage) << "victim yaw " << c.victimYaw;
		// Removed before the next case, so that each swing meets one victim.
		UTIL_DeleteEntityNow(victim);
	}
}

TEST_F(KnifeTest, ASwingWaitsHalfASecondAndNotWhileSprinting)
{
	CZYRPlayer *attacker = MakePlayer(1, Vector(0, 0, 0));
	CWeaponKnife *knife = Hold<CWeaponKnife>(attacker, "weapon_knife");
	ASSERT_NE(knife, nullptr);
	attacker->m_iSprint = 1;
	knife->FirePrimary();
	EXPECT_FALSE(knife->IsMeleePending());
	attacker->m_iSprint = 0;
	knife->FirePrimary();
	EXPECT_TRUE(knife->IsMeleePending());
	EXPECT_FLOAT_EQ(knife->m_flNextPrimaryAttack, Now() + 0.5f);
	// The blade lands 0.1 s after the press, well before the next swing is allowed.
	EXPECT_FLOAT_EQ(knife->m_flMeleeHitTime, Now() + 0.1f);
}
} // namespace
