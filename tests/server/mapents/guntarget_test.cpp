// func_guntarget: the route from corner to corner, damage only while
// running, "OnDeath" once, and "Start" refilling the health.
#include <gtest/gtest.h>

#include "game_shared/entity/takedamageinfo.h"
#include "movertest.h"
#include "server/mapents/guntarget.h"
#include "server/mapents/pathtrack.h"

namespace
{
// Runs a func_guntarget along a row of path corners and shoots at it. Corners() must come before
// Target(), which links the target to "c0" and activates it at once. Damage goes straight into
// TakeDamage, and "OnDeath" reaches the probe as the text "dead", which Received() returns after a
// short run.
class GunTargetTest : public MoverTest
{
protected:
	// Corners 100 apart along x, the last without a target.
	void Corners(int count, float wait)
	{
		for (int i = 0; i < count; ++i)
		{
			// Corner i targets c(i + 1), and the last gets no target: with a count of 3, c0 leads
			// to c1, c1 to c2, and c2 ends the route.
			const std::string name = "c" + std::to_string(i);
			CBaseEntity *corner = IoTest::Make<CPathCorner>("path_corner", name.c_str());
			corner->ApplyKeyValue("wait", std::to_string(wait).c_str());
			if (i + 1 < count)
				corner->ApplyKeyValue("target", ("c" + std::to_string(i + 1)).c_str());
			corner->AssignLocalOrigin(Vector(100.0f * static_cast<float>(i), 0.0f, 0.0f));
		}
	}
	CGunTarget *Target(std::vector<std::pair<std::string, std::string>> keys)
	{
		keys.push_back({"OnDeath", "probe,TakeString,dead,0,-1"});
		keys.push_back({"target", "c0"});
		CGunTarget *target = Spawn<CGunTarget>("func_guntarget", "gun", keys,
			BrushModel(Vector(-8.0f, -8.0f, -8.0f), Vector(8.0f, 8.0f, 8.0f)));
		target->ActivateOnLevelStart();
		return target;
	}
	void Hit(CGunTarget *target, float damage)
	{
		CTakeDamageInfo info(m_pProbe, m_pProbe, damage, DMG_BULLET);
		target->TakeDamage(info);
	}
};

TEST_F(GunTargetTest, TravelsTheRouteWithoutPausingAndStopsAtItsEnd)
{
	Corners(3, 0.0f);
	CGunTarget *target = Target({{"speed", "100"}, {"health", "10"}});
	EXPECT_EQ(target->GetLocalOrigin(), Vector(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(target->m_iMaxHealth, 10);
	Input(target, "Start");
	EXPECT_TRUE(target->m_on);
	// 200 units at speed 100 take 2 s; the rest is slack for the stop at the last corner.
	RunFor(2.2f);
	EXPECT_EQ(target->GetLocalOrigin(), Vector(200.0f, 0.0f, 0.0f));
	EXPECT_FALSE(target->m_on) << "a corner without a target ends the route";
	EXPECT_EQ(target->m_takedamage, 0);
}

TEST_F(GunTargetTest, DamageCountsOnlyWhileRunningAndOnDeathFiresOnceUntilStartRefills)
{
	Corners(2, 5.0f);
	CGunTarget *target = Target({{"health", "10"}});
	Hit(target, 20.0f);
	EXPECT_EQ(target->m_iHealth, 10) << "stopped targets take no damage";

	Input(target, "Start");
	// Health is a whole number: a hit of 4.5 takes 4 from 10 and leaves 6, which the next hit of 6
	// brings to exactly 0.
	Hit(target, 4.5f);
	EXPECT_EQ(target->m_iHealth, 6);
	Hit(target, 6.0f);
	EXPECT_EQ(target->m_iHealth, 0);
	EXPECT_FALSE(target->m_on);
	RunFor(0.1f);
	EXPECT_EQ(Received(), (std::vector<std::string>{"dead"}));
	// The target is already stopped, so this hit does not count and "OnDeath" can't fire again.
	Hit(target, 6.0f);
	RunFor(0.1f);
	EXPECT_TRUE(Received().empty());

	Input(target, "Start");
	EXPECT_EQ(target->m_iHealth, 10);
	Input(target, "Toggle");
	EXPECT_FALSE(target->m_on);
}
} // namespace
