// Shadow controllers follow one set of rules (host/physics/shadowcontrol.h) in the
// host's physics and in the tests' stand-in physics: the same limits,
// targets and time offsets move a shadow the same way in both.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "host/physics/shadowcontrol.h"
#include "standinphysics.h"

namespace
{
// Sends the same moves through two implementations of IPhysicsEnvironment and compares where a
// shadow ends up. RunShadow is the common path: it makes one box in the environment it is given,
// turns it into a shadow, gives it a target, steps the simulation and reads back the position and
// the target. The first test compares the two results with each other, and the teleport distance
// test checks both against fixed numbers. The sanitising test drives ShadowControl directly
// without an environment, and the last two build their own bodies because they also call
// SetPosition.
const float kNaN = std::nanf("");
const float kInf = INFINITY;

// One run of RunShadow. Limits are per second, so with steps of 0.015 s a maxSpeed of 100 allows
// 1.5 units a step.
struct ShadowCase
{
	const char *name;
	float maxSpeed, maxAngularSpeed;
	Vector target;
	QAngle targetAngles;
	float timeOffset;
	int steps;
	float teleportDistance = 0.0f;  // 0: none given
};

// Where a free box made a shadow ends after the case's steps of 0.015 s,
// and the target its controller reports.
struct ShadowResult
{
	Vector origin;
	QAngle angles;
	Vector target;
	QAngle targetAngles;
};

// Leaves the environment without the body it made, so the caller can pass in either
// implementation. The results are copied out before the body is destroyed.
ShadowResult RunShadow(IPhysicsEnvironment &environment, const ShadowCase &c)
{
	// The collide is a local that the body is created from, so it is declared first and the body
	// is destroyed before the function returns.
	const CPhysCollide box(Vector(-1.0f, -1.0f, -1.0f), Vector(1.0f, 1.0f, 1.0f));
	PhysObjectParams params = {};
	params.mass = 10.0f;
	params.enableCollisions = true;
	// Both environments get the same pull, so a shadow that gave way to gravity in just one of
	// them would differ on the z axis.
	environment.SetGravity(Vector(0.0f, 0.0f, -800.0f));
	IPhysicsObject *shadow =
		environment.CreatePolyObject(&box, 0, Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), &params);
	shadow->SetShadow(c.maxSpeed, c.maxAngularSpeed, true, true);
	// Zero skips the call and leaves the controller's own default. NaN compares unequal to zero,
	// so a NaN distance does reach the setter, as does a negative one.
	if (c.teleportDistance != 0.0f)
		shadow->GetShadowController()->SetTeleportDistance(c.teleportDistance);
	// The target has to follow SetShadow: a ShadowControl that is not yet a shadow refuses its
	// update.
	shadow->UpdateShadow(c.target, c.targetAngles, false, c.timeOffset);
	for (int i = 0; i < c.steps; ++i)
		environment.Simulate(0.015f);
	ShadowResult result;
	shadow->GetPosition(&result.origin, &result.angles);
	shadow->GetShadowController()->GetTargetPosition(&result.target, &result.targetAngles);
	environment.DestroyObject(shadow);
	return result;
}
} // namespace

TEST(ShadowControl, TheHostAndTheStandInMoveAShadowAlike)
{
	// The step counts are chosen against the limits. "Arrives and stays" needs 3 units at 1.5 a
	// step, so it arrives in the second step and the other three would show an overshoot or a
	// drift. "Capped turn" asks for 30 degrees at 200 a second, 3 a step, so it is still turning
	// when it is read.
	const ShadowCase cases[] = {
		{"within its speed", 1000.0f, 10000.0f, Vector(3, 0, 0), QAngle(0, 10, 0), 0.0f, 1},
		{"capped at 100 a second", 100.0f, 10000.0f, Vector(3, 0, 0), QAngle(0, 0, 0), 0.0f, 1},
		{"capped turn", 1000.0f, 200.0f, Vector(0, 0, 0), QAngle(0, 30, 0), 0.0f, 2},
		{"in a tenth of a second", 1000.0f, 10000.0f, Vector(0, 7, 0), QAngle(0, 0, 0), 0.1f, 2},
		{"arrives and stays", 100.0f, 10000.0f, Vector(0, 0, 3), QAngle(0, 0, 0), 0.0f, 5},
		{"a negative limit holds it", -100.0f, -100.0f, Vector(3, 0, 0), QAngle(0, 10, 0), 0.0f, 2},
		{"a NaN limit holds it", kNaN, kNaN, Vector(3, 0, 0), QAngle(0, 10, 0), 0.0f, 2},
		{"a NaN time offset is at once", 1000.0f, 10000.0f, Vector(3, 0, 0), QAngle(0, 0, 0), kNaN, 1},
		{"a target not finite is refused", 1000.0f, 10000.0f, Vector(kInf, 0, 0), QAngle(0, 0, 0), 0.0f, 2},
	};
	for (const ShadowCase &c : cases)
	{
		// Fresh environments for each case keep one case's stepping out of the next.
		CPhysicsEnvironment host;
		CStandInPhysicsEnvironment standIn;
		const ShadowResult a = RunShadow(host, c);
		const ShadowResult b = RunShadow(standIn, c);
		for (int axis = 0; axis < 3; ++axis)
		{
			// Positions and angles come out of two separate integrations, so they are compared
			// with a tolerance; the targets below are stored values and must match exactly.
			EXPECT_NEAR(a.origin[axis], b.origin[axis], 1e-3f) << c.name << " axis " << axis;
			EXPECT_NEAR(a.angles[axis], b.angles[axis], 1e-2f) << c.name << " axis " << axis;
		}
		EXPECT_EQ(a.target, b.target) << c.name;
		EXPECT_EQ(a.targetAngles, b.targetAngles) << c.name;
	}
}

TEST(ShadowControl, LimitsTargetsAndTimeAreSanitised)
{
	// No environment here: the rules are checked on the bare state, and the order matters, since
	// each block relies on what the one before left in the control.
	ShadowControl control;
	EXPECT_FALSE(control.Update(Vector(1, 2, 3), QAngle(0, 0, 0), 1.0f)) << "not a shadow yet";
	// Pairs of the limit given and the limit kept. Negative, NaN and infinite limits all become 0,
	// which allows no movement, and an ordinary one such as 250 passes unchanged. A NaN that was
	// kept would fail the comparison, as NaN equals nothing.
	const float limits[][2] = {{-5.0f, 0.0f}, {kNaN, 0.0f}, {kInf, 0.0f}, {0.0f, 0.0f}, {250.0f, 250.0f}};
	for (const auto &limit : limits)
	{
		control.Set(limit[0], limit[0], true, false);
		EXPECT_EQ(control.m_flMaxSpeed, limit[1]) << limit[0];
		EXPECT_EQ(control.m_flMaxAngularSpeed, limit[1]) << limit[0];
	}
	Vector origin;
	QAngle angles;
	// Set has made it a shadow by now, but no target has been accepted yet, so the fallback
	// position passed in comes back.
	control.GetTarget(Vector(9, 9, 9), QAngle(1, 1, 1), &origin, &angles);
	EXPECT_EQ(origin, Vector(9, 9, 9)) << "without a target: the object's own";

	EXPECT_TRUE(control.Update(Vector(1, 2, 3), QAngle(0, 90, 0), 0.05f));
	// A refused update must change nothing. The checks below still find the target (1, 2, 3) at a
	// yaw of 90, and the 0.05 s of the accepted update instead of the 1.0 s of the refused ones.
	EXPECT_FALSE(control.Update(Vector(kNaN, 0, 0), QAngle(0, 0, 0), 1.0f));
	EXPECT_FALSE(control.Update(Vector(0, 0, 0), QAngle(0, kInf, 0), 1.0f));
	control.GetTarget(Vector(9, 9, 9), QAngle(1, 1, 1), &origin, &angles);
	EXPECT_EQ(origin, Vector(1, 2, 3));
	EXPECT_EQ(angles, QAngle(0, 90, 0));
	// More time is left than one step takes, so the move is spread over the whole 0.05 s.
	EXPECT_FLOAT_EQ(control.StepTime(0.015f), 0.05f);
	// Four steps make 0.06 s against the 0.05 s left: after three, 0.005 s remain, and the fourth
	// stops at exactly 0 instead of going to -0.01.
	control.Advance(0.015f);
	control.Advance(0.015f);
	control.Advance(0.015f);
	control.Advance(0.015f);
	EXPECT_EQ(control.m_flTimeLeft, 0.0f);
	EXPECT_FLOAT_EQ(control.StepTime(0.015f), 0.015f) << "overdue: reach it this step";
	// A time offset that is negative, NaN or infinite counts as none: the target is due at once.
	for (float offset : {-1.0f, kNaN, kInf})
	{
		control.Update(Vector(1, 2, 3), QAngle(0, 90, 0), offset);
		EXPECT_EQ(control.m_flTimeLeft, 0.0f) << offset;
	}
	control.Remove();
	EXPECT_FALSE(control.m_bShadow);
	EXPECT_FALSE(control.m_bHasTarget);
}

TEST(ShadowControl, AShadowFartherFromItsTargetThanItsTeleportDistanceIsPutOnIt)
{
	// The body starts 100 units from its target with a limit of 100 a second. A teleport distance
	// of 50 is exceeded, so it lands on x = 100; with 200 it is driven for one step, 100 * 0.015 =
	// 1.5.
	struct Case
	{
		ShadowCase shadow;
		float x;  // where it is after one step
	} cases[] = {
		{{"far behind: put there", 100.0f, 100.0f, Vector(100, 0, 0), QAngle(0, 0, 0), 0.0f, 1, 50.0f}, 100.0f},
		{{"within reach: driven", 100.0f, 100.0f, Vector(100, 0, 0), QAngle(0, 0, 0), 0.0f, 1, 200.0f}, 1.5f},
		{{"a NaN distance never", 100.0f, 100.0f, Vector(100, 0, 0), QAngle(0, 0, 0), 0.0f, 1, kNaN}, 1.5f},
		{{"a negative one never", 100.0f, 100.0f, Vector(100, 0, 0), QAngle(0, 0, 0), 0.0f, 1, -5.0f}, 1.5f},
	};
	for (const Case &c : cases)
	{
		CPhysicsEnvironment host;
		CStandInPhysicsEnvironment standIn;
		for (IPhysicsEnvironment *environment : {static_cast<IPhysicsEnvironment *>(&host),
				 static_cast<IPhysicsEnvironment *>(&standIn)})
		{
			const ShadowResult result = RunShadow(*environment, c.shadow);
			EXPECT_NEAR(result.origin.x, c.x, 1e-3f) << c.shadow.name;
			EXPECT_NEAR(result.origin.y, 0.0f, 1e-3f) << c.shadow.name;
		}
	}
}

// A shadow teleported away from its target stays where it was put (its
// target goes with it), in the host's physics and the stand-in alike; one
// only moved there is driven back to its target.
TEST(ShadowControl, ATeleportedShadowHoldsItsNewPlaceAndAMovedOneGoesBack)
{
	// About 300 units away, while the limit set below allows 1e5 * 0.015 = 1500 a step, so a
	// shadow that still aims at the origin has ample time to get back in ten steps.
	const Vector placed(-300.0f, 0.0f, 8.0f);
	const QAngle placedAngles(0.0f, 90.0f, 0.0f);
	const CPhysCollide box(Vector(-1.0f, -1.0f, -1.0f), Vector(1.0f, 1.0f, 1.0f));
	PhysObjectParams params = {};
	params.mass = 10.0f;
	params.enableCollisions = true;
	for (const bool teleport : {true, false})
	{
		CPhysicsEnvironment host;
		CStandInPhysicsEnvironment standIn;
		for (IPhysicsEnvironment *environment : {static_cast<IPhysicsEnvironment *>(&host),
				 static_cast<IPhysicsEnvironment *>(&standIn)})
		{
			const char *name = environment == &host ? "host" : "stand-in";
			IPhysicsObject *shadow = environment->CreatePolyObject(
				&box, 0, Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), &params);
			shadow->SetShadow(1e5f, 1e5f, false, false);
			shadow->UpdateShadow(Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), false, 0.0f);
			// One step on the target first, so the move below acts on a controller that is already
			// running.
			environment->Simulate(0.015f);
			shadow->SetPosition(placed, placedAngles, teleport);
			for (int i = 0; i < 10; ++i)
				environment->Simulate(0.015f);

			Vector origin, target;
			QAngle angles, targetAngles;
			shadow->GetPosition(&origin, &angles);
			shadow->GetShadowController()->GetTargetPosition(&target, &targetAngles);
			const Vector expected = teleport ? placed : Vector(0.0f, 0.0f, 0.0f);
			const QAngle expectedAngles = teleport ? placedAngles : QAngle(0.0f, 0.0f, 0.0f);
			for (int axis = 0; axis < 3; ++axis)
			{
				EXPECT_NEAR(origin[axis], expected[axis], 1e-2f) << name << " teleport " << teleport;
				EXPECT_NEAR(angles[axis], expectedAngles[axis], 1e-2f) << name << " teleport " << teleport;
				// The target is compared exactly and apart from the position: it shows whether the
				// shadow rests because its target moved along or was merely slow to return.
				EXPECT_EQ(target[axis], expected[axis]) << name << " teleport " << teleport;
				EXPECT_EQ(targetAngles[axis], expectedAngles[axis]) << name << " teleport " << teleport;
			}
			environment->DestroyObject(shadow);
		}
	}
}

// A shadow resting on its target stays as it is, whether it was made there
// or put there: no rotation is not read as a small turn about some axis
// (once Bullet has stepped a body put at a yaw of 90, the rotation between
// it and its target rounds to a quaternion a hair off the identity).
TEST(ShadowControl, AShadowOnItsTargetDoesNotTurn)
{
	const CPhysCollide box(Vector(-1.0f, -1.0f, -1.0f), Vector(1.0f, 1.0f, 1.0f));
	PhysObjectParams params = {};
	params.mass = 10.0f;
	// Two plain yaws and one turn about all three axes, so the check does not rest on a
	// single-axis rotation.
	const QAngle targets[] = {{0.0f, 90.0f, 0.0f}, {0.0f, 30.0f, 0.0f}, {20.0f, 135.0f, 10.0f}};
	for (const QAngle &target : targets)
	{
		for (const bool putThere : {false, true})
		{
			CPhysicsEnvironment host;
			IPhysicsObject *shadow = host.CreatePolyObject(
				&box, 0, Vector(0.0f, 0.0f, 0.0f), putThere ? QAngle(0.0f, 0.0f, 0.0f) : target, &params);
			// With so high a limit a misread rotation is not hidden by the cap on the turn.
			shadow->SetShadow(1e5f, 1e5f, false, false);
			if (putThere)
				shadow->SetPosition(Vector(0.0f, 0.0f, 0.0f), target, false);
			shadow->UpdateShadow(Vector(0.0f, 0.0f, 0.0f), target, false, 0.0f);
			for (int i = 0; i < 20; ++i)
			{
				// Checked after each step, not just at the end, so a shadow that turns away and
				// comes back fails too.
				host.Simulate(0.015f);
				QAngle angles;
				shadow->GetPosition(nullptr, &angles);
				for (int axis = 0; axis < 3; ++axis)
				{
					EXPECT_NEAR(angles[axis], target[axis], 1e-3f)
						<< "yaw " << target.y << (putThere ? " put there" : " made there") << " step " << i
						<< " axis " << axis;
				}
			}
			host.DestroyObject(shadow);
		}
	}
}
