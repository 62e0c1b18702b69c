// point_hurt's defaults, inputs and targets; point_teleport's remembered
// position, missing targets and parented targets.
#include <gtest/gtest.h>

#include "server/mapents/pointhurt.h"
#include "triggers/triggertest.h"

namespace
{
// Fixture for point_hurt and point_teleport, with victims whose health shows each hit.
class PointHurtTest : public TriggerTest
{
protected:
	CBaseEntity *Victim(const char *name, const Vector &origin)
	{
		CBaseEntity *victim = Make<CIoTestEntity>("info_target", name);
		// Damage and health are set by hand. A full 100 makes the losses easy to read: 95 is one
		// hit of 5.
		victim->m_takedamage = 2;
		victim->m_iHealth = 100;
		victim->m_iMaxHealth = 100;
		victim->SetAbsoluteOrigin(origin);
		return victim;
	}
};
} // namespace

TEST_F(PointHurtTest, KeylessHurtsTwoEveryTenthOnceOn)
{
	CPointHurt *hurt = Spawn<CPointHurt>("point_hurt", "hurt", {});
	EXPECT_FLOAT_EQ(hurt->m_flRadius, 128.0f);
	EXPECT_EQ(hurt->m_nDamage, 2);
	EXPECT_FLOAT_EQ(hurt->m_flDelay, 0.1f);
	CBaseEntity *near = Victim("near", Vector(0, 0, 0));
	CBaseEntity *far = Victim("far", Vector(300, 0, 0));
	RunFor(0.5f);
	EXPECT_EQ(near->m_iHealth, 100) << "off until turned on";
	Input(hurt, "TurnOn");
	// One volley at 0.1, 0.2 and 0.3 s.
	int volleys = 0;
	// The 21 ticks of 0.015 s make 0.315 s, just past the third volley. Each tick in which the
	// health falls counts as one volley, so the count does not depend on how much a volley takes.
	for (int tick = 0, last = near->m_iHealth; tick < 21; ++tick, last = near->m_iHealth)
	{
		RunFor(0.015f);
		if (near->m_iHealth < last)
			++volleys;
	}
	EXPECT_EQ(volleys, 3);
	EXPECT_EQ(far->m_iHealth, 100) << "outside the 128 units";
	Input(hurt, "TurnOff");
	// Taken after TurnOff, so the loss below can only come from the single Hurt input.
	const int before = near->m_iHealth;
	Input(hurt, "Hurt");
	const int after = near->m_iHealth;
	EXPECT_LT(after, before);
	RunFor(0.5f);
	EXPECT_EQ(near->m_iHealth, after) << "Hurt deals one volley and the entity stays off";
}

TEST_F(PointHurtTest, TargetedDamageHitsEveryNamedEntityAndKeepsThinkingWithoutOne)
{
	CPointHurt *hurt = Spawn<CPointHurt>("point_hurt", "hurt", {{"DamageTarget", "victim"}, {"Damage", "5"},
		{"DamageDelay", "1"}, {"spawnflags", "1"}});
	// Both stand 1000 units away, far beyond the default radius of 128: damage by name does not
	// look at the distance.
	CBaseEntity *a = Victim("victim", Vector(1000, 0, 0));
	CBaseEntity *b = Victim("victim", Vector(-1000, 0, 0));
	// The first volley comes at about 0.1 s although the delay is 1 s. The second is not due yet,
	// so each victim has lost exactly one hit of 5.
	RunFor(0.11f);
	EXPECT_EQ(a->m_iHealth, 95);
	EXPECT_EQ(b->m_iHealth, 95);
	CPointHurt *idle = Spawn<CPointHurt>("point_hurt", "idle", {{"DamageTarget", "nobody"}, {"spawnflags", "1"}});
	RunFor(0.5f);
	// A next think in the future shows that the entity keeps trying, so a target that appears
	// later can still be hit.
	EXPECT_GT(idle->NextThinkTimeOrNever(), Now());
	(void)hurt;
}

TEST_F(PointHurtTest, TeleportMovesItsTargetToTheRememberedPlace)
{
	CBaseEntity *crate = Make<CIoTestEntity>("info_target", "crate");
	crate->SetAbsoluteOrigin(Vector(5, 5, 5));
	CPointTeleport *teleport = Spawn<CPointTeleport>("point_teleport", "tp", {{"target", "crate"}});
	teleport->SetAbsoluteOrigin(Vector(100, 0, 0));
	teleport->SetAbsoluteAngles(QAngle(0, 45, 0));
	// The place is remembered at activation, so the origin and the angles must be set before this
	// call.
	teleport->ActivateOnLevelStart();
	Input(teleport, "Teleport");
	EXPECT_FLOAT_EQ(crate->CurrentAbsOrigin().x, 100.0f);
	EXPECT_FLOAT_EQ(crate->CurrentAbsAngles().y, 45.0f);

	CBaseEntity *parent = Make<CIoTestEntity>("info_target", "parent");
	// From here on the crate has a parent, and the same input reports an error that names both
	// instead of moving it.
	crate->SetParentByName("parent");
	CSpewCapture spew;
	Input(teleport, "Teleport");
	EXPECT_NE(spew.Text().find("ERROR: (tp) can't teleport object (crate) as it has a parent (parent)!\n"), std::string::npos);
	(void)parent;
}

TEST_F(PointHurtTest, TeleportToTheTargetsPlaceWithoutATargetRemovesItself)
{
	// With flag 1 the place to remember is the target's own, so the target must exist at
	// activation; without it there is nothing to remember.
	CPointTeleport *teleport = Spawn<CPointTeleport>("point_teleport", "tp", {{"target", "gone"}, {"spawnflags", "1"}});
	CSpewCapture spew;
	teleport->ActivateOnLevelStart();
	EXPECT_NE(spew.Text().find("ERROR: (tp) target 'gone' not found. Deleting.\n"), std::string::npos);
	EXPECT_TRUE(teleport->IsMarkedForDeletion());
	// Without the flag the teleporter's own place is used, so a target that is missing at
	// activation is no reason to remove it.
	CPointTeleport *waiting = Spawn<CPointTeleport>("point_teleport", "tp2", {{"target", "gone"}});
	waiting->ActivateOnLevelStart();
	EXPECT_FALSE(waiting->IsMarkedForDeletion());
}
