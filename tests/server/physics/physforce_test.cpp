// Thrusters, torques, motors and keep-upright over the host's physics.
#include <gtest/gtest.h>

#include <cmath>

#include "hostphysicsentitytest.h"
#include "nullphysicsobject.h"
#include "server/physics/physforce.h"

namespace
{
class ForceTest : public HostPhysicsEntityTest
{
protected:
	void SetUp() override
	{
		HostPhysicsEntityTest::SetUp();
		// Without gravity, the velocities read back come from the force under test alone.
		m_Environment.SetGravity(Vector(0, 0, 0));
	}

	void SetTime(float time) { m_Engine.Globals().m_flCurTime = time; }

	void Input(CBaseEntity *entity, const char *name, float value = 0.0f)
	{
		variant_t argument;
		argument.AssignFloat(value);
		entity->ReceiveInput(name, nullptr, nullptr, argument, 0);
	}

	void Simulate(float seconds)
	{
		// The 0.001 keeps rounding in t from adding a step: 0.06 seconds gives exactly four. Spans
		// that are not a multiple of 0.015 round up, so 1.0 runs 67 steps, or 1.005 seconds.
		for (float t = 0.0f; t < seconds - 0.001f; t += 0.015f)
			m_Environment.Simulate(0.015f);
	}
};
} // namespace

TEST_F(ForceTest, AThrusterRunsForItsForceTimeThenWakesItsObject)
{
	CBaseEntity *box = MakeBox("box", Vector(0, 0, 100));
	// Flag 1 is absent from spawnflags 2, so the thruster waits for its input. The tests that
	// expect a running force at level start include it, as in 1, 3 and 5.
	auto *thruster = MakeConstraint<CPhysThruster>("phys_thruster", "box", "", Vector(0, 0, 100),
		{{"force", "100"}, {"forcetime", "2"}, {"spawnflags", "2"}});
	EXPECT_EQ(thruster->m_pController, nullptr);
	Input(thruster, "Activate");
	ASSERT_NE(thruster->m_pController, nullptr);
	// The clock stands at 10 when the input arrives and the force time is 2, so the think that
	// turns it off is due at 12, give or take a tick.
	EXPECT_NEAR(thruster->NextThinkTimeOrNever(), 12.0f, 0.02f);
	// Pushed along its forward direction (+x) at 100 units/s^2.
	Simulate(1.0f);
	Vector velocity;
	box->PhysicsObject()->GetVelocity(&velocity, nullptr);
	// The speed is compared with the time really simulated, 1.005 seconds, because whole steps
	// overshoot the second asked for.
	EXPECT_NEAR(velocity.x, 100.0f * static_cast<float>(m_Environment.GetSimulatedTime()), 0.5f);
	EXPECT_NEAR(velocity.y, 0.0f, 0.01f);

	// Put to sleep by hand, so that finding it awake afterwards can be credited to the thruster
	// switching off.
	box->PhysicsObject()->Sleep();
	SetTime(12.0f);
	thruster->RunThink();
	EXPECT_EQ(thruster->m_pController, nullptr);
	EXPECT_FALSE(box->PhysicsObject()->IsAsleep());
	// A negative time means that no further think is scheduled.
	EXPECT_LT(thruster->NextThinkTimeOrNever(), 0.0f);
}

TEST_F(ForceTest, ScaleHalvesBothPartsAndOneRestoresThem)
{
	MakeBox("box", Vector(0, 0, 100));
	// Off the box's centre and turning it: both parts.
	auto *thruster = MakeConstraint<CPhysThruster>("phys_thruster", "box", "", Vector(0, 4, 100),
		{{"force", "50"}, {"spawnflags", "6"}});
	// No Activate was sent and flag 1 is not set, so scaling by itself has to bring up the
	// controller.
	Input(thruster, "scale", 0.5f);
	ASSERT_NE(thruster->m_pController, nullptr);
	const CConstantForceController &integrator = thruster->m_integrator;
	EXPECT_GT(integrator.m_linearSave.Length(), 0.0f);
	EXPECT_GT(integrator.m_angularSave.Length(), 0.0f);
	// The scale is taken from the saved parts, not from the current ones. That is why 1.0 after
	// 0.5 gives back the full force instead of leaving it at half.
	EXPECT_EQ(integrator.m_linear, integrator.m_linearSave * 0.5f);
	EXPECT_EQ(integrator.m_angular, integrator.m_angularSave * 0.5f);
	Input(thruster, "scale", 1.0f);
	EXPECT_EQ(integrator.m_linear, integrator.m_linearSave);
	EXPECT_EQ(integrator.m_angular, integrator.m_angularSave);
}

TEST_F(ForceTest, StartOnForcesComeOnAtLevelStartAndBadNumbersAreZero)
{
	CBaseEntity *box = MakeBox("box", Vector(0, 0, 100));
	auto *torque = MakeConstraint<CPhysTorque>("phys_torque", "box", "", Vector(0, 0, 100),
		{{"force", "90"}, {"axis", "0 0 200"}, {"spawnflags", "1"}});
	ASSERT_NE(torque->m_pController, nullptr);
	// The 200 in the key does not survive as a length: the stored axis is a unit vector, so the
	// strength comes from the force key alone.
	EXPECT_EQ(torque->m_axis, Vector(0, 0, 1));
	Simulate(1.0f);
	Vector angular;
	box->PhysicsObject()->GetVelocity(nullptr, &angular);
	// A loose bound, since the exact spin depends on the box's inertia. It shows that the box
	// turns the right way about z.
	EXPECT_GT(angular.z, 10.0f);

	MakeBox("other", Vector(50, 0, 100));
	auto *broken = MakeConstraint<CPhysThruster>("phys_thruster", "other", "", Vector(50, 0, 100),
		{{"force", "nan"}, {"spawnflags", "3"}});
	// Flag 1 starts this thruster at once, so a nan kept here would go straight into the
	// simulation.
	EXPECT_EQ(broken->m_force, 0.0f);
	EXPECT_EQ(broken->m_integrator.m_linear, Vector(0, 0, 0));
}

TEST_F(ForceTest, AMotorWithoutSpinUpRampsAtItsSpeedPerSecond)
{
	CBaseEntity *wheel = MakeBox("wheel", Vector(0, 0, 100));
	auto *motor = MakeConstraint<CPhysMotor>("phys_motor", "wheel", "", Vector(0, 0, 100),
		{{"speed", "90"}, {"spinup", "0"}, {"axis", "0 0 200"}, {"inertiafactor", "1"}, {"spawnflags", "5"}});
	ASSERT_NE(motor->m_pController, nullptr);
	ASSERT_NE(motor->m_pHinge, nullptr);
	EXPECT_TRUE(wheel->PhysicsObject()->GetGameFlags() & 0x0080);
	// With a spin-up time of 0 there is nothing to divide the speed by, so the speed itself
	// becomes the gain per second.
	EXPECT_FLOAT_EQ(motor->m_angularAcceleration, 90.0f);
	// Turned on at 10 (from one tick before): half a second later 46.35.
	SetTime(10.5f);
	motor->RunThink();
	// The ramp counts from 9.985, one tick of 0.015 before 10, so 0.515 seconds have passed and 90
	// x 0.515 = 46.35.
	EXPECT_NEAR(motor->m_motor.m_speed, 90.0f * 0.515f, 1e-3f);
	SetTime(11.0f);
	motor->RunThink();
	// Another half second would bring the ramp to 90 x 1.015 = 91.35; it stops at the wanted
	// speed.
	EXPECT_FLOAT_EQ(motor->m_motor.m_speed, 90.0f);
	// The controller drives the wheel to the speed about the hinge.
	Simulate(1.0f);
	Vector angular;
	wheel->PhysicsObject()->GetVelocity(nullptr, &angular);
	EXPECT_NEAR(angular.z, 90.0f, 3.0f);

	Input(motor, "TurnOff");
	EXPECT_EQ(motor->m_motor.m_speed, 0.0f);
	Input(motor, "SetSpeed", 45.0f);
	EXPECT_EQ(motor->m_flSpeed, 45.0f);
	// The acceleration has to follow the new speed, or the ramp would still run at 90 per second.
	EXPECT_FLOAT_EQ(motor->m_angularAcceleration, 45.0f);
}

namespace
{
// An object at rest at the origin, without inertia.
class CWeightlessObject final : public CNullPhysicsObject
{
public:
	// Either pointer may be null, as callers often want just one of the two values.
	void GetPosition(Vector *origin, QAngle *angles) const override
	{
		if (origin)
			*origin = Vector(0, 0, 0);
		if (angles)
			*angles = m_Angles;
	}
	void GetVelocity(Vector *velocity, Vector *angularVelocity) const override
	{
		if (velocity)
			*velocity = Vector(0, 0, 0);
		if (angularVelocity)
			*angularVelocity = Vector(0, 0, 0);
	}
	// Zero inertia leaves the motor nothing to turn, the case where working out an acceleration
	// could break down.
	Vector GetInertia() const override { return Vector(0, 0, 0); }
	QAngle m_Angles = QAngle(0, 0, 0);
};
} // namespace

TEST_F(ForceTest, AMotorOverNoInertiaAndAKeepUprightOverNoTimeDoNothing)
{
	CWeightlessObject object;
	CMotorController motor;
	motor.m_axis = Vector(0, 0, 1);
	motor.m_speed = 90.0f;
	motor.m_inertiaFactor = 1.0f;
	Vector linear, angular;
	EXPECT_EQ(motor.Simulate(nullptr, &object, 0.015f, linear, angular), IMotionEvent::SIM_NOTHING);
	EXPECT_EQ(angular, Vector(0, 0, 0));
	EXPECT_EQ(motor.m_lastAcceleration, 0.0f);

	CKeepUpright *upright = Make<CKeepUpright>("phys_keepupright");
	upright->SpawnEntity();
	object.m_Angles = QAngle(0, 0, 90);
	// The limit is applied as 15 / dt, so a step of no length must be caught first. The object is
	// 90 degrees off here, so a lack of error cannot explain the result.
	EXPECT_EQ(upright->Simulate(nullptr, &object, 0.0f, linear, angular), IMotionEvent::SIM_NOTHING);
	EXPECT_EQ(angular, Vector(0, 0, 0));
}

TEST_F(ForceTest, KeepUprightIsCappedAtItsLimitPerStep)
{
	CWeightlessObject object;
	CKeepUpright *upright = Make<CKeepUpright>("phys_keepupright");
	upright->SpawnEntity();
	EXPECT_EQ(upright->m_worldGoalAxis, Vector(0, 0, 1));
	EXPECT_EQ(upright->m_angularLimit, 15.0f);
	const float dt = 0.015f;
	Vector linear, angular;
	// Upright already: nothing to turn.
	EXPECT_EQ(upright->Simulate(nullptr, &object, dt, linear, angular), IMotionEvent::SIM_LOCAL_ACCELERATION);
	EXPECT_NEAR(angular.Length(), 0.0f, 1e-3f);
	// 90 degrees off: at most 15 / dt degrees per second squared, about x.
	object.m_Angles = QAngle(0, 0, 90);
	upright->Simulate(nullptr, &object, dt, linear, angular);
	// 15 / 0.015 = 1000 degrees per second squared, which changes the spin by no more than 15
	// degrees per second in one step.
	EXPECT_NEAR(angular.Length(), 15.0f / dt, 0.5f);
	EXPECT_NEAR(std::fabs(angular.x), 15.0f / dt, 0.5f);
	EXPECT_EQ(linear, Vector(0, 0, 0));
	upright->m_bActive = false;
	// The object is still 90 degrees off, so it is the inactive state that stops the turning.
	EXPECT_EQ(upright->Simulate(nullptr, &object, dt, linear, angular), IMotionEvent::SIM_NOTHING);

	// A small error is turned back within one step (angle / dt^2).
	const Vector turn = ComputeAlignmentRotation(Vector(0, 0, 1), Vector(0, std::sin(0.01f), std::cos(0.01f)),
		Vector(0, 0, 0), 1.0f, 1.0f / (dt * dt), 1e9f);
	// 0.01 radians is about 0.573 degrees; divided by 0.015 squared that is roughly -2546. The
	// limit of 1e9 is far above this, so it does not affect the value.
	EXPECT_NEAR(turn.x, -0.01f * 57.29578f / (dt * dt), 1.0f);
}

TEST_F(ForceTest, KeepUprightWithoutAnObjectRemovesItselfAndOneMadeAtRunTimeSteadiesItsEntity)
{
	// No entity is called "missing", so there is no physics object to attach to.
	auto *orphan = MakeConstraint<CKeepUpright>("phys_keepupright", "missing", "", Vector(0, 0, 0));
	EXPECT_TRUE(orphan->IsMarkedForDeletion());

	CBaseEntity *box = MakeBox("box", Vector(0, 0, 100));
	box->PhysicsObject()->SetPosition(Vector(0, 0, 100), QAngle(0, 0, 60), true);
	box->PhysicsObject()->Wake();
	CBaseEntity *made = CreateKeepUpright(Vector(0, 0, 100), QAngle(0, 0, 0), box, 30.0f, true);
	ASSERT_NE(made, nullptr);
	// The entity came from CreateKeepUpright and not from Make, so the context has to be told
	// about it.
	m_Context.Track(made);
	auto *upright = static_cast<CKeepUpright *>(made);
	ASSERT_NE(upright->m_pController, nullptr);
	EXPECT_TRUE(upright->m_bActive);
	// Four steps turn it back at most 30 degrees per second faster each.
	Simulate(0.06f);
	QAngle angles;
	box->PhysicsObject()->GetPosition(nullptr, &angles);
	// The spin builds up over the four steps, so only a few of the 60 degrees are undone by now;
	// the bound just asks for movement in the right direction.
	EXPECT_LT(angles.z, 59.0f);
	Vector angular;
	box->PhysicsObject()->GetVelocity(nullptr, &angular);
	// Four steps at the limit of 30 add up to 120, negative because the turn undoes a positive
	// roll.
	EXPECT_NEAR(angular.x, -120.0f, 1.0f);
}
