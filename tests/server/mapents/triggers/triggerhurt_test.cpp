// trigger_hurt: its half-second steps, the damage on leaving, the doubling
// model with its cap and forgiveness, healing, and what does not count.
#include <gtest/gtest.h>

#include "server/mapents/triggers/triggerhurt.h"
#include "triggertest.h"

namespace
{
// Checks the hurt trigger by letting its own thinks run and comparing whole health values. A step
// takes half the damage per second, so a damage of 10 costs 5. Enter links the victim, StayFor
// renews the touch before each tick, and the health is read after the steps. The current damage
// belongs to the trigger and not to the victim, so what an earlier victim went through decides
// what a later one loses.
class TriggerHurtTest : public TriggerTest
{
protected:
	// A damageable stand-in character with 100 health.
	CBaseEntity *Victim()
	{
		CBaseEntity *victim = Character();
		// 2 lets the victim take damage; the statue test sets it back to 0 to get one that cannot.
		victim->m_takedamage = 2;
		victim->m_iHealth = 100;
		victim->m_iMaxHealth = 100;
		return victim;
	}
	// Stays inside for the seconds, tick by tick; the health after each step
	// that changed it.
	std::vector<int> StayFor(CBaseEntity *trigger, CBaseEntity *victim, float seconds)
	{
		std::vector<int> healths;
		int last = victim->m_iHealth;
		// One second is about 67 ticks of 0.015 seconds, enough for two half-second steps.
		for (int tick = 0; tick < TimeToTick(seconds); ++tick)
		{
			// The touch comes before the tick, so a step due in that tick finds the victim inside.
			Stay(trigger, victim);
			RunFor(0.015f);
			// Records changes only, so the list has one entry per step that hurt or healed, not
			// one per tick.
			if (victim->m_iHealth != last)
				healths.push_back(last = victim->m_iHealth);
		}
		return healths;
	}
};
} // namespace

TEST_F(TriggerHurtTest, ConstantDamageHurtsHalfPerStepAndHalfOnLeaving)
{
	CTriggerHurt *hurt = SpawnTrigger<CTriggerHurt>("trigger_hurt", SF_TRIGGER_ALLOW_NPCS, {{"damage", "10"}});
	CBaseEntity *victim = Victim();
	Enter(hurt, victim);
	RunFor(0.015f);
	EXPECT_EQ(victim->m_iHealth, 95) << "the first step runs at once";
	EXPECT_EQ(StayFor(hurt, victim, 1.0f), (std::vector<int>{90, 85}));

	// Hurt by the last step: leaving costs nothing more.
	Leave(hurt, victim);
	EXPECT_EQ(victim->m_iHealth, 85);

	// A newcomer that leaves before any step hurts it is hurt 5 on leaving.
	CBaseEntity *quick = Victim();
	// Longer than a half-second step, so the trigger steps with nobody inside before the newcomer
	// enters.
	RunFor(0.6f);
	Enter(hurt, quick);
	// No tick runs between entering and leaving, so the loss of 5 can only come from the leaving
	// itself.
	Leave(hurt, quick);
	EXPECT_EQ(quick->m_iHealth, 95);
}

TEST_F(TriggerHurtTest, DoublingModelClimbsToTheCapAndKeepsItWithoutASteppingForgiveness)
{
	CTriggerHurt *hurt = SpawnTrigger<CTriggerHurt>("trigger_hurt", SF_TRIGGER_ALLOW_NPCS,
		{{"damage", "10"}, {"damagecap", "20"}, {"damagemodel", "1"}});
	CBaseEntity *victim = Victim();
	Enter(hurt, victim);
	RunFor(0.015f);
	std::vector<int> healths = {victim->m_iHealth};
	for (int health : StayFor(hurt, victim, 1.0f))
		healths.push_back(health);
	// The rate starts at 10 a second and doubles to 20; the next doubling to 40 is held at 20.
	// Half of each is taken: 100 - 5 - 10 - 10 = 75.
	EXPECT_EQ(healths, (std::vector<int>{95, 85, 75})) << "5, then 10, then 10 (capped at 20 a second)";
	Leave(hurt, victim);
	RunFor(5.0f);
	CBaseEntity *late = Victim();
	Enter(hurt, late);
	RunFor(0.015f);
	// The rate is still 20, so the first step takes 10. A trigger back at its base rate would take
	// 5 and leave 95.
	EXPECT_EQ(late->m_iHealth, 90) << "no step ran, so nothing was forgiven";
}

TEST_F(TriggerHurtTest, RadiationKeepsSteppingAndForgives)
{
	CTriggerHurt *hurt = SpawnTrigger<CTriggerHurt>("trigger_hurt", SF_TRIGGER_ALLOW_NPCS,
		{{"damage", "10"}, {"damagemodel", "1"}, {"damagetype", "262144"}});
	CBaseEntity *victim = Victim();
	Enter(hurt, victim);
	RunFor(1.2f);
	EXPECT_GT(hurt->m_flDamage, 10.0f);
	Leave(hurt, victim);
	RunFor(4.0f);
	// Forgiveness brings the rate back to the base damage and stops there.
	EXPECT_FLOAT_EQ(hurt->m_flDamage, 10.0f);
	EXPECT_GT(hurt->NextThinkTimeOrNever(), Now()) << "a radiation trigger never stops thinking";
}

TEST_F(TriggerHurtTest, NegativeDamageHealsPlayersAndStillFiresOnHurtPlayer)
{
	CTriggerHurt *heal = SpawnTrigger<CTriggerHurt>("trigger_hurt", SF_TRIGGER_ALLOW_CLIENTS,
		{{"damage", "-10"}, {"OnHurtPlayer", To("player")}, {"OnHurt", To("other")}});
	CBasePlayer *player = Player(1);
	// Starts below the maximum of 100 so that healing has room to show: half of -10 is taken away,
	// which gives 50 + 5 = 55.
	player->m_iHealth = 50;
	Enter(heal, player);
	RunFor(0.015f);
	EXPECT_EQ(player->m_iHealth, 55);
	// A player fires OnHurtPlayer alone; OnHurt, also connected, stays silent.
	EXPECT_EQ(Received(), (std::vector<std::string>{"player"}));
}

TEST_F(TriggerHurtTest, UndamageableEntitiesNeitherCountNorFire)
{
	CTriggerHurt *hurt = SpawnTrigger<CTriggerHurt>("trigger_hurt", SF_TRIGGER_ALLOW_NPCS,
		{{"damage", "10"}, {"damagemodel", "1"}, {"OnHurt", To("hurt")}});
	CBaseEntity *statue = Victim();
	statue->m_takedamage = 0;
	Enter(hurt, statue);
	// Covers the immediate step and the one half a second later.
	RunFor(0.6f);
	EXPECT_TRUE(Received().empty());
	EXPECT_EQ(statue->m_iHealth, 100);
	// Had the statue counted as hurt, the doubling model would have raised this above 10.
	EXPECT_FLOAT_EQ(hurt->m_flDamage, 10.0f);
	EXPECT_EQ(hurt->NextThinkTimeOrNever(), -1.0f) << "an empty step ends the thinking";
}
