// Throws and sight checks: the lob's and the straight throw's velocity and
// apex, their blocked paths, and seeing a random point of a box.
#include <gtest/gtest.h>

#include <cmath>

#include "entitytest.h"
#include "iotestentity.h"
#include "server/mapents/tossvelocity.h"
#include "testworld.h"
#include "engine/icvar.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "vstdlib/random.h"

namespace
{
class ThrowTest : public EntityTest<>
{
protected:
	float Gravity()
	{
		ConVar *gravity = g_pCVar ? g_pCVar->FindVar("sv_gravity") : nullptr;
		return gravity ? gravity->GetFloat() : 600.0f;
	}
};
} // namespace

TEST_F(ThrowTest, AThrowLandsOnItsTargetAfterDistanceOverSpeed)
{
	const float g = Gravity();
	const Vector start(0, 0, 0), target(400, 300, 0);   // 500 away
	const Vector velocity = ThrowVelocity(nullptr, start, target, 500.0f, 1.0f);
	const float time = 500.0f / 500.0f;
	const Vector landing = start + velocity * time + Vector(0, 0, -0.5f * g * time * time);
	EXPECT_NEAR(landing.x, 400.0f, 1e-3f);
	EXPECT_NEAR(landing.y, 300.0f, 1e-3f);
	EXPECT_NEAR(landing.z, 0.0f, 1e-3f);
	// Two lines to the apex (the midpoint raised by g/2 (t/2)^2), then the hull.
	ASSERT_EQ(m_Engine.TraceCalls().size(), 2u);
	const CTraceRay &up = m_Engine.TraceCalls()[0].ray;
	EXPECT_NEAR((up.m_Start + up.m_Delta).z, 0.5f * g * 0.25f, 1e-3f);
	EXPECT_EQ(m_Engine.TraceCalls()[0].mask, 0x0200400Bu);
	EXPECT_EQ(m_Engine.TraceCalls()[1].mask, 0x400Bu);

	const Vector mins(-2, -2, -2), maxs(2, 2, 2);
	ThrowVelocity(nullptr, start, target, 500.0f, 1.0f, &mins, &maxs);
	EXPECT_EQ(m_Engine.TraceCalls().size(), 5u);

	EXPECT_EQ(ThrowVelocity(nullptr, start, target, 0.0f, 1.0f), Vector(0, 0, 0)) << "no speed";
	EXPECT_EQ(ThrowVelocity(nullptr, start, start, 500.0f, 1.0f), Vector(0, 0, 0)) << "nowhere to go";
	m_Engine.SetTraceResult(0.5f, nullptr);
	EXPECT_EQ(ThrowVelocity(nullptr, start, target, 500.0f, 1.0f), Vector(0, 0, 0)) << "blocked";
}

TEST_F(ThrowTest, BoxVisibleFromTriesFivePointsAndRespectsTheWaterSurface)
{
	auto *looker = Make<CIoTestEntity>("info_target");
	auto *target = Make<CIoTestEntity>("info_target");
	target->SetCollisionBounds(Vector(-10, -10, 0), Vector(10, 10, 40));
	target->SetAbsoluteOrigin(Vector(200, 0, 0));
	RandomSeed(3);
	Vector seen;
	ASSERT_TRUE(BoxVisibleFrom(looker, target, &seen, 2.0f));
	EXPECT_GE(seen.x, 192.0f);
	EXPECT_LE(seen.x, 208.0f);
	EXPECT_GE(seen.z, 2.0f);
	EXPECT_LE(seen.z, 38.0f);
	EXPECT_EQ(m_Engine.TraceCalls().back().mask, 0x4081u);

	m_Engine.SetTraceResult(0.5f, nullptr);
	const size_t before = m_Engine.TraceCalls().size();
	EXPECT_FALSE(BoxVisibleFrom(looker, target, &seen, 2.0f));
	EXPECT_EQ(m_Engine.TraceCalls().size() - before, 5u);

	struct Case
	{
		uint8 looker, target;
	} blind[] = {{3, 0}, {0, 3}, {1, 3}};
	m_Engine.SetTraceResult(1.0f, nullptr);
	for (const Case &c : blind)
	{
		looker->m_nWaterLevel = c.looker;
		target->m_nWaterLevel = c.target;
		EXPECT_FALSE(BoxVisibleFrom(looker, target, &seen, 0.0f)) << int(c.looker) << " " << int(c.target);
	}
	looker->m_nWaterLevel = 3;
	target->m_nWaterLevel = 2;
	EXPECT_TRUE(BoxVisibleFrom(looker, target, &seen, 0.0f));
}

TEST_F(ThrowTest, ALobIsThrownOnlyAlongAClearPath)
{
	// From the origin to 400 units along x: the apex 300 units over the
	// midpoint, at (200, 0, 300). A wall, a ceiling over the way up, and a
	// small block beside the start's line that only a box meets.
	const struct
	{
		const char *map;
		bool hull;
		bool thrown;
	} cases[] = {
		{"box 1000 1000 1000 1010 1010 1010\n", false, true},
		{"box 95 -50 0 105 50 200\n", false, false},
		{"box 50 -50 100 150 50 110\n", false, false},
		{"box 98 4 148 102 8 152\n", false, true},
		{"box 98 4 148 102 8 152\n", true, false},
	};
	const Vector start(0, 0, 0), target(400, 0, 0);
	const Vector mins(-8, -8, -8), maxs(8, 8, 8);
	for (const auto &c : cases)
	{
		CTestWorld world(c.map);
		ASSERT_EQ(world.Problems(), 0);
		const Vector velocity =
			TossVelocity(nullptr, start, target, -1.0f, 1.0f, false, c.hull ? &mins : nullptr, c.hull ? &maxs : nullptr);
		EXPECT_EQ(velocity != Vector(0, 0, 0), c.thrown) << c.map << (c.hull ? " with a hull" : "");
	}

	// The ceiling over the midpoint lowers the apex to 15 units under it.
	CTestWorld ceiling("box 150 -50 100 250 50 110\n");
	const Vector low = TossVelocity(nullptr, start, target, -1.0f, 1.0f, false);
	const float g = Gravity();
	EXPECT_NEAR(low.z * low.z / (2.0f * g), 85.0f, 0.1f);
}

TEST_F(ThrowTest, ARandomisedLobLandsWithin24UnitsOfTheTargetEachWay)
{
	CTestWorld open("box 1000 1000 1000 1010 1010 1010\n");
	auto *thrower = Make<CIoTestEntity>("info_target");
	thrower->AssignLocalAngles(QAngle(0, 90, 0));   // facing +y, right is +x
	const float g = Gravity();
	const Vector start(0, 0, 0), target(0, 400, 0);
	bool moved = false;
	for (int seed = 1; seed <= 20; ++seed)
	{
		RandomSeed(seed);
		const Vector velocity = TossVelocity(thrower, start, target, -1.0f, 1.0f, true);
		ASSERT_NE(velocity, Vector(0, 0, 0));
		// Ends level: up to the apex and down again in the same time.
		const float flight = 2.0f * velocity.z / g;
		const Vector landing = start + Vector(velocity.x, velocity.y, 0) * flight;
		EXPECT_LE(std::fabs(landing.x - target.x), 24.0f + 0.01f) << seed;
		EXPECT_LE(std::fabs(landing.y - target.y), 24.0f + 0.01f) << seed;
		moved = moved || (landing - target).Length() > 1.0f;
	}
	EXPECT_TRUE(moved);
	EXPECT_EQ(TossVelocity(thrower, start, target, -1.0f, 1.0f, false).x, 0.0f) << "unrandomised: straight on";
}
