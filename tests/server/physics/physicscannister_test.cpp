// The gas cannister: venting (thrust, jet, fuel), damage while venting,
// explosion and the kept fired mode.
#include <gtest/gtest.h>

#include "hostphysicsentitytest.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/effects/zizivjet.h"
#include "server/physics/physicscannister.h"

namespace
{
// Fixture for a cannister whose physics object is made by hand in a gravity-free environment.
// Tests build one with MakeCannister, start it through the Activate input, and move the engine
// clock themselves, since fuel and damage depend on time.
class CannisterTest : public HostPhysicsEntityTest
{
protected:
	void SetUp() override
	{
		HostPhysicsEntityTest::SetUp();
		// With no gravity, thrust is the one steady push, so the downward speed checked in the
		// venting test cannot come from falling.
		m_Environment.SetGravity(Vector(0, 0, 0));
	}
	void TearDown() override
	{
		// The jets and explosions the cannisters made go too.
		m_Context.RemoveListedEntities();
		HostPhysicsEntityTest::TearDown();
	}

	// A cannister over a 10 kg box object (no model: it vents from its
	// own place along its up axis).
	CPhysicsCannister *MakeCannister(const char *thrust, const char *fuel = "5")
	{
		auto *can = Make<CPhysicsCannister>("physics_cannister", "can");
		can->ApplyKeyValue("thrust", thrust);
		can->ApplyKeyValue("fuel", fuel);
		PhysObjectParams params = {};
		params.mass = 10.0f;
		params.pGameData = can;
		// Object and entity are joined by hand and must agree: pGameData points back at the
		// cannister, and both get the origin (0, 0, 100).
		can->m_pPhysicsObject =
			m_Environment.CreatePolyObject(&m_Box, 0, Vector(0, 0, 100), QAngle(0, 0, 0), &params);
		can->SetMoveKind(MOVETYPE_VPHYSICS);
		can->SetAbsoluteOrigin(Vector(0, 0, 100));
		can->m_takedamage = 2;
		can->m_iHealth = 25;
		return can;
	}

	void Activate(CPhysicsCannister *can)
	{
		variant_t empty;
		can->ReceiveInput("Activate", nullptr, nullptr, empty, 0);
	}

	void SetTime(float time) { m_Engine.Globals().m_flCurTime = time; }
};
} // namespace

TEST_F(CannisterTest, TheJetRateReaches72OnlyFromAThrustOf5000)
{
	struct Case
	{
		// The rate is a step, not a ramp: 4999 still gives 52, while 5000 and 10000 both give 72.
		const char *thrust;
		float rate;
	} cases[] = {{"5000", 72.0f}, {"4999", 52.0f}, {"10000", 72.0f}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.thrust);
		CPhysicsCannister *can = MakeCannister(c.thrust);
		Activate(can);
		ASSERT_TRUE(can->m_active);
		ASSERT_NE(can->m_pJet, nullptr);
		EXPECT_EQ(can->m_pJet->m_Rate, c.rate);
		EXPECT_EQ(can->m_pJet->m_JetLength, 64.0f);
		can->StopVenting();
	}
}

TEST_F(CannisterTest, VentingDrivesItUntilTheFuelIsSpentAndOnlyOnce)
{
	CPhysicsCannister *can = MakeCannister("100", "2");
	Activate(can);
	ASSERT_NE(can->m_pController, nullptr);
	IPhysicsMotionController *controller = can->m_pController;
	// A second Activate while venting must keep the same controller, otherwise the thrust would be
	// applied twice.
	Activate(can);
	EXPECT_EQ(can->m_pController, controller);
	// Fuel is venting time in seconds: the clock stands at 10, so 2 units of fuel put the next
	// think at 12.
	EXPECT_NEAR(can->NextThinkTimeOrNever(), 12.0f, 0.02f);
	// Pushed away from its nozzle (its up axis): downwards.
	for (int i = 0; i < 20; ++i)
		m_Environment.Simulate(0.015f);
	Vector velocity;
	can->PhysicsObject()->GetVelocity(&velocity, nullptr);
	EXPECT_LT(velocity.z, -10.0f);

	SetTime(12.0f);
	can->RunThink();
	EXPECT_FALSE(can->m_active);
	EXPECT_EQ(can->m_pController, nullptr);
	EXPECT_EQ(can->m_thrustTime, 0.0f);
	// Burning out left the thrust time at 0, so a further Activate finds nothing to vent.
	Activate(can);
	EXPECT_FALSE(can->m_active);
}

TEST_F(CannisterTest, ShockDamageExplodesItOnlyAfterItsFirstTenthOfVenting)
{
	struct Case
	{
		float after;
		bool explodes;
	} cases[] = {{0.05f, false}, {0.2f, true}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.after);
		// The clock goes back to 10 because the previous case moved it on.
		SetTime(10.0f);
		CPhysicsCannister *can = MakeCannister("100");
		Activate(can);
		SetTime(10.0f + c.after);
		CTakeDamageInfo shock(nullptr, nullptr, 1.0f, 0x2);
		// The return value is 0 in both cases, so the deletion mark and m_takedamage have to tell
		// whether it exploded.
		EXPECT_EQ(can->ApplyDamage(shock), 0);
		EXPECT_EQ(can->IsMarkedForDeletion(), c.explodes);
		EXPECT_EQ(can->m_takedamage, c.explodes ? 0 : 2);
	}
}

TEST_F(CannisterTest, DamageBeyondItsHealthExplodesItAndBlastVentsIt)
{
	CPhysicsCannister *blasted = MakeCannister("100");
	// 5 damage out of 25 health leaves 20: it survives and starts to vent. The 26 dealt below
	// exceeds the full 25.
	CTakeDamageInfo blast(nullptr, nullptr, 5.0f, 0x40);
	EXPECT_EQ(blasted->ApplyDamage(blast), 1);
	EXPECT_EQ(blasted->m_iHealth, 20);
	EXPECT_TRUE(blasted->m_active);

	CPhysicsCannister *shot = MakeCannister("100");
	CTakeDamageInfo bullet(nullptr, nullptr, 26.0f, 0x2);
	shot->ApplyDamage(bullet);
	EXPECT_TRUE(shot->IsMarkedForDeletion());
}

TEST_F(CannisterTest, TheFiredModeIsKeptButNothingStartsIt)
{
	CPhysicsCannister *can = MakeCannister("100", "1");
	Activate(can);
	EXPECT_FALSE(can->m_bFired);
	can->StopVenting();

	CPhysicsCannister *fired = MakeCannister("100", "1");
	fired->FireCannister(nullptr);
	EXPECT_TRUE(fired->m_bFired);
	EXPECT_TRUE(fired->m_active);
	// Firing replaces the key values: a thrust of 100 becomes 400 and a fuel of 1 becomes 10.
	EXPECT_EQ(fired->m_thruster.m_thrust, 400.0f);
	EXPECT_EQ(fired->m_thrustTime, 10.0f);
}
