// Hinges, ball-sockets, welds, sliders, pulleys, lengths, breaking, motion
// controllers and hinged objects of the host's physics.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/physics/constraints.h"
#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "spewcapture.h"
#include "tier1/matrix3x4.h"

namespace
{
// Only strength, the two mass scales and the active flag are set. The rest stays zero, and a zero
// forceLimit means no limit rather than "breaks at once", as the last case of the break test
// checks.
ConstraintBreakParams Unbreakable()
{
	ConstraintBreakParams params = {};
	params.strength = 1.0f;
	params.bodyMassScale[0] = params.bodyMassScale[1] = 1.0f;
	params.isActive = true;
	return params;
}

// Keeps each report in a list, not a flag, so that a constraint reported twice shows up as a size
// of 2. The pointers are borrowed: the environment owns the constraints.
class CRecordingBreaks final : public IPhysicsConstraintEvent
{
public:
	void ConstraintBroken(IPhysicsConstraint *constraint) override { m_Broken.push_back(constraint); }
	std::vector<IPhysicsConstraint *> m_Broken;
};

// A static post at (0 0 100) and a 10 kg bar with its origin (and mass
// centre) there too, reaching along +x; gravity only where a test sets it.
class ConstraintTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		PhysObjectParams params = {};
		params.mass = 10.0f;
		// With collisions off for both bodies, what moves the bar is a joint, gravity or the
		// velocity a test gives it.
		params.enableCollisions = false;
		m_pPost = m_Environment.CreatePolyObjectStatic(&m_Post, 0, Vector(0, 0, 100), QAngle(0, 0, 0), &params);
		m_pBar = m_Environment.CreatePolyObject(&m_Bar, 0, Vector(0, 0, 100), QAngle(0, 0, 0), &params);
		m_pBar->Wake();
		m_Environment.SetConstraintEventHandler(&m_Breaks);
	}

	// Steps in fixed slices of 0.015 s and rounds up to whole slices: 0.3 runs 20 steps, 0.1 runs
	// 7 (0.105 s). The 0.001 taken off keeps float rounding in t from adding a 21st step to the
	// 0.3 case.
	void Run(float seconds)
	{
		for (float t = 0.0f; t < seconds - 0.001f; t += 0.015f)
			m_Environment.Simulate(0.015f);
	}

	// GetPosition fills only the outputs it is given, so the one not wanted is passed as null here
	// and in Angles.
	Vector Origin(IPhysicsObject *object)
	{
		Vector origin;
		object->GetPosition(&origin, nullptr);
		return origin;
	}

	QAngle Angles(IPhysicsObject *object)
	{
		QAngle angles;
		object->GetPosition(nullptr, &angles);
		return angles;
	}

	// The hinge sits at the point both bodies have as their origin, so it starts with no error to
	// correct. Torque and both rotation limits stay zero, which means no friction and a free turn,
	// not a turn locked at 0 degrees.
	HingeParams Hinge(const Vector &axis)
	{
		HingeParams hinge = {};
		hinge.worldPosition = Vector(0, 0, 100);
		hinge.worldAxisDirection = axis;
		hinge.constraint = Unbreakable();
		return hinge;
	}

	// The identity transform says the bar's frame coincides with the post's. That is true at the
	// placement SetUp gives them; for bodies placed apart it would ask for a jump.
	FixedParams Weld()
	{
		FixedParams weld = {};
		SetIdentityMatrix3x4(weld.attachedRefXform);
		weld.constraint = Unbreakable();
		return weld;
	}

	CPhysicsEnvironment m_Environment;
	CRecordingBreaks m_Breaks;
	// The post's solid sits well above its origin: nothing the bar does reaches it.
	const CPhysCollide m_Post{Vector(-2, -2, 60), Vector(2, 2, 64)};
	// The far corners lie about 40 units from the origin, so a bar turning about (0 0 100) stays
	// below z 141, short of the post's solid at z 160 to 164.
	const CPhysCollide m_Bar{Vector(-4, -1, -1), Vector(40, 1, 1)};
	IPhysicsObject *m_pPost = nullptr;
	IPhysicsObject *m_pBar = nullptr;
};
} // namespace

TEST_F(ConstraintTest, AHingeTurnsOnlyAboutItsAxisAndItsMotorDrivesIt)
{
	// The first object becomes the reference and the second the attached one; the next two checks
	// pin that order.
	IPhysicsConstraint *hinge = m_Environment.CreateHingeConstraint(m_pPost, m_pBar, nullptr, Hinge(Vector(0, 0, 1)));
	ASSERT_NE(hinge, nullptr);
	EXPECT_EQ(hinge->GetReferenceObject(), m_pPost);
	EXPECT_EQ(hinge->GetAttachedObject(), m_pBar);
	EXPECT_TRUE(m_pBar->IsAttachedToConstraint(false));
	// Spun about every axis: only the turn about z stays, and the bar keeps
	// its origin at the hinge.
	Vector spin(200, 200, 90);
	// The null leaves the linear velocity alone. Angular velocity is in degrees per second, so 90
	// about z for 0.3 s is about 27 degrees, and the check below asks for more than 10.
	m_pBar->SetVelocity(nullptr, &spin);
	Run(0.3f);
	EXPECT_NEAR(Angles(m_pBar).x, 0.0f, 1.0f);
	EXPECT_NEAR(Angles(m_pBar).z, 0.0f, 1.0f);
	EXPECT_GT(std::fabs(Angles(m_pBar).y), 10.0f);
	EXPECT_NEAR(Origin(m_pBar).DistanceTo(Vector(0, 0, 100)), 0.0f, 0.2f);

	// A motor at 90 degrees per second holds that speed against the spin.
	hinge->SetAngularMotor(90.0f, 1e6f);
	Run(0.5f);
	Vector angular;
	m_pBar->GetVelocity(nullptr, &angular);
	EXPECT_NEAR(angular.z, 90.0f, 2.0f);
}

TEST_F(ConstraintTest, HingeFrictionStopsTheTurnAndLimitsHoldIt)
{
	HingeParams params = Hinge(Vector(0, 0, 1));
	// A torque with no motor speed acts as friction: it works towards a speed of zero, and this
	// much of it takes the 90 degrees per second away within 0.3 s.
	params.torque = 1e5f;
	m_Environment.CreateHingeConstraint(m_pPost, m_pBar, nullptr, params);
	Vector spin(0, 0, 90);
	m_pBar->SetVelocity(nullptr, &spin);
	Run(0.3f);
	Vector angular;
	m_pBar->GetVelocity(nullptr, &angular);
	EXPECT_NEAR(angular.z, 0.0f, 1.0f);

	// The limits get an environment of their own, so that the friction hinge above does not also
	// hold this bar.
	CPhysicsEnvironment limited;
	PhysObjectParams objectParams = {};
	objectParams.mass = 10.0f;
	IPhysicsObject *post = limited.CreatePolyObjectStatic(&m_Post, 0, Vector(0, 0, 100), QAngle(0, 0, 0), &objectParams);
	IPhysicsObject *bar = limited.CreatePolyObject(&m_Bar, 0, Vector(0, 0, 100), QAngle(0, 0, 0), &objectParams);
	HingeParams limits = Hinge(Vector(0, 0, 1));
	// Limits are in degrees. Unhindered, 90 degrees per second over the 60 steps (0.9 s) would
	// reach 81 degrees, so the bar surely meets the stop at 20; the check allows one degree of
	// give.
	limits.minRotation = -20.0f;
	limits.maxRotation = 20.0f;
	limited.CreateHingeConstraint(post, bar, nullptr, limits);
	bar->SetVelocity(nullptr, &spin);
	for (int i = 0; i < 60; ++i)
		limited.Simulate(0.015f);
	QAngle angles;
	bar->GetPosition(nullptr, &angles);
	EXPECT_LE(std::fabs(angles.y), 21.0f);
}

TEST_F(ConstraintTest, BallSocketWeldAndSliderHoldWhatTheyShould)
{
	m_Environment.SetGravity(Vector(0, 0, -600));
	struct Case
	{
		const char *name;
		int kind;  // 0 ball-socket, 1 weld, 2 slider along z limited to -10 .. 10
		// The slider's 10 is its lower limit. A free fall of 0.9 s under 600 would cover about 243
		// units, so the bar has ample time to reach the stop, and a joint that does not hold fails
		// by a wide margin.
		float expectedDrop;  // of the bar's origin
		bool turns;          // the bar's pitch may change
	} cases[] = {{"ballsocket", 0, 0.0f, true}, {"fixed", 1, 0.0f, false}, {"sliding", 2, 10.0f, false}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		CPhysicsEnvironment environment;
		environment.SetGravity(Vector(0, 0, -600));
		PhysObjectParams params = {};
		params.mass = 10.0f;
		IPhysicsObject *post = environment.CreatePolyObjectStatic(&m_Post, 0, Vector(0, 0, 100), QAngle(0, 0, 0), &params);
		// The bar's mass centre 20 units out: gravity turns it about the joint.
		Vector centre(20, 0, 0);
		// Set after the post is made, so it applies to the bar alone. The params hold only a
		// pointer, so centre has to be alive when the bar is created.
		params.massCenterOverride = &centre;
		IPhysicsObject *bar = environment.CreatePolyObject(&m_Bar, 0, Vector(0, 0, 100), QAngle(0, 0, 0), &params);
		bar->Wake();
		IPhysicsConstraint *made = nullptr;
		if (c.kind == 0)
		{
			// The attachment points are left zero, which puts the joint at each body's own origin;
			// the two coincide at (0 0 100).
			BallSocketParams ball = {};
			ball.constraint = Unbreakable();
			made = environment.CreateBallsocketConstraint(post, bar, nullptr, ball);
		}
		else if (c.kind == 1)
			made = environment.CreateFixedConstraint(post, bar, nullptr, Weld());
		else
		{
			SlidingParams slide = {};
			SetIdentityMatrix3x4(slide.attachedRefXform);
			// The axis is given in the reference object's frame. The post is not turned, so this
			// is also the world's z, and the limits count from the bar's starting place: -10 is z
			// 90, +10 is z 110.
			slide.slideAxisRef = Vector(0, 0, 1);
			slide.limitMin = -10.0f;
			slide.limitMax = 10.0f;
			slide.constraint = Unbreakable();
			made = environment.CreateSlidingConstraint(post, bar, nullptr, slide);
		}
		ASSERT_NE(made, nullptr);
		for (int i = 0; i < 60; ++i)
			environment.Simulate(0.015f);
		Vector origin;
		QAngle angles;
		bar->GetPosition(&origin, &angles);
		EXPECT_NEAR(origin.x, 0.0f, 0.5f);
		EXPECT_NEAR(origin.y, 0.0f, 0.5f);
		// The drop is positive downwards: a slider resting on its lower stop has origin.z 90, and
		// 100 - 90 = 10.
		EXPECT_NEAR(100.0f - origin.z, c.expectedDrop, 0.6f);
		// angles.x is pitch, the turn that the pull on a mass centre 20 units along x causes. Only
		// the ball-socket leaves it free; the weld and the slider must resist that same torque.
		if (c.turns)
			EXPECT_GT(std::fabs(angles.x), 5.0f);
		else
			EXPECT_NEAR(angles.x, 0.0f, 1.0f);
	}
}

TEST_F(ConstraintTest, ALengthKeepsThePointsWithinItsRangeAndAPulleyTradesLength)
{
	// Length: the bar hangs on a 50-unit rope from the post; pushed up, a
	// minimum of 30 holds it off.
	m_Environment.SetGravity(Vector(0, 0, -600));
	// The bar starts 20 units under the post, nearer than the minimum of 30, so the constraint
	// begins outside its range and has to bring the bar into it.
	m_pBar->SetPosition(Vector(0, 0, 80), QAngle(0, 0, 0), true);
	LengthParams rope = {};
	rope.constraint = Unbreakable();
	rope.totalLength = 50.0f;
	rope.minLength = 30.0f;
	IPhysicsConstraint *length = m_Environment.CreateLengthConstraint(m_pPost, m_pBar, nullptr, rope);
	ASSERT_NE(length, nullptr);
	Run(1.0f);
	// The rope runs between the two origins, as its points are left zero: 100 - 50 = 50 is where
	// the bar hangs.
	EXPECT_NEAR(Origin(m_pBar).z, 50.0f, 1.0f);
	Vector up(0, 0, 2000);
	m_pBar->SetVelocity(&up, nullptr);
	Run(0.1f);
	// The minimum of 30 puts the ceiling at z 70, with one unit of give. At 2000 units per second
	// the 7 steps would otherwise carry the bar about 200 units up, past the post.
	EXPECT_LE(Origin(m_pBar).z, 71.0f);

	// Pulley: two bars over two pulley points with a gear ratio of 2: the
	// heavier one sinks and the lighter rises half as far.
	CPhysicsEnvironment environment;
	environment.SetGravity(Vector(0, 0, -600));
	PhysObjectParams params = {};
	params.mass = 30.0f;
	IPhysicsObject *heavy = environment.CreatePolyObject(&m_Bar, 0, Vector(0, 0, 0), QAngle(0, 0, 0), &params);
	params.mass = 2.0f;
	IPhysicsObject *light = environment.CreatePolyObject(&m_Bar, 0, Vector(100, 0, 0), QAngle(0, 0, 0), &params);
	PulleyParams pulley = {};
	pulley.constraint = Unbreakable();
	pulley.pulleyPosition[0] = Vector(0, 0, 100);
	pulley.pulleyPosition[1] = Vector(100, 0, 100);
	// The length kept is the first side plus the gear ratio times the second. Here 100 + 2 x 100 =
	// 300, so the rope is taut from the start. If the heavy bar sinks by 10, its side is 110 and
	// the other must shrink to 95: the light bar rises 5.
	pulley.totalLength = 100.0f + 2.0f * 100.0f;
	pulley.gearRatio = 2.0f;
	ASSERT_NE(environment.CreatePulleyConstraint(heavy, light, nullptr, pulley), nullptr);
	// Twenty steps are 0.3 s, in which even a free fall covers only about 28 units, so the light
	// bar stays far below its pulley.
	for (int i = 0; i < 20; ++i)
		environment.Simulate(0.015f);
	Vector heavyAt, lightAt;
	heavy->GetPosition(&heavyAt, nullptr);
	light->GetPosition(&lightAt, nullptr);
	// Shows that the bars moved at all; the ratio check alone would also pass with both still at
	// zero.
	EXPECT_LT(heavyAt.z, -1.0f);
	EXPECT_NEAR(lightAt.z, -heavyAt.z / 2.0f, 0.5f);
}

TEST_F(ConstraintTest, ALoadPastTheLimitBreaksTheConstraintOnce)
{
	// The bar weighs 10 kg x 15.24 m/s^2 = 152 N under 600 in/s^2: a weld
	// rated for 10 kg (98 N) lets go, one for 20 kg (196 N) holds.
	struct Case
	{
		// Given as a mass in kilograms whose weight is the limit, not in newtons. Zero stands for
		// no limit, which the third case covers.
		float forceLimit;
		bool breaks;
	} cases[] = {{10.0f, true}, {20.0f, false}, {0.0f, false}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.forceLimit);
		CPhysicsEnvironment environment;
		// A fresh recorder for each case, so the count starts at zero and an earlier break cannot
		// be mistaken for this one.
		CRecordingBreaks breaks;
		environment.SetConstraintEventHandler(&breaks);
		environment.SetGravity(Vector(0, 0, -600));
		PhysObjectParams params = {};
		params.mass = 10.0f;
		IPhysicsObject *post = environment.CreatePolyObjectStatic(&m_Post, 0, Vector(0, 0, 100), QAngle(0, 0, 0), &params);
		IPhysicsObject *bar = environment.CreatePolyObject(&m_Bar, 0, Vector(0, 0, 100), QAngle(0, 0, 0), &params);
		bar->Wake();
		FixedParams weld = Weld();
		weld.constraint.forceLimit = c.forceLimit;
		IPhysicsConstraint *made = environment.CreateFixedConstraint(post, bar, nullptr, weld);
		for (int i = 0; i < 40; ++i)
			environment.Simulate(0.015f);
		Vector origin;
		bar->GetPosition(&origin, nullptr);
		if (c.breaks)
		{
			// ASSERT, not EXPECT, because the next line reads element 0, which an empty list does
			// not have.
			ASSERT_EQ(breaks.m_Broken.size(), 1u);
			EXPECT_EQ(breaks.m_Broken[0], made);
			// Breaking switches the constraint off but does not destroy it, so the pointer can
			// still be asked about its state.
			EXPECT_FALSE(made->IsActive());
			// Forty steps are 0.6 s, about 108 units of free fall, so a drop of 10 tells a broken
			// weld from one that merely gives a little.
			EXPECT_LT(origin.z, 90.0f);
		}
		else
		{
			EXPECT_TRUE(breaks.m_Broken.empty());
			EXPECT_TRUE(made->IsActive());
			EXPECT_NEAR(origin.z, 100.0f, 0.5f);
		}
	}
}

TEST_F(ConstraintTest, OffLetsGoOnHoldsAgainAndBadRequestsAreRefused)
{
	m_Environment.SetGravity(Vector(0, 0, -600));
	FixedParams weld = Weld();
	// The constraint is made and returned as usual, but holds nothing until Activate is called.
	weld.constraint.isActive = false;
	IPhysicsConstraint *made = m_Environment.CreateFixedConstraint(m_pPost, m_pBar, nullptr, weld);
	ASSERT_NE(made, nullptr);
	EXPECT_FALSE(made->IsActive());
	Run(0.1f);
	// Seven steps of free fall take the bar between 3 and 4 units down. This height is the mark
	// the reactivated weld is measured against.
	const float fell = Origin(m_pBar).z;
	EXPECT_LT(fell, 99.0f);
	made->SetGameData(this);
	EXPECT_EQ(made->GetGameData(), this);
	made->Activate();
	Vector still(0, 0, 0);
	// Clears the speed gained in the fall, so that what follows shows the weld against gravity
	// alone.
	m_pBar->SetVelocity(&still, &still);
	Run(0.3f);
	// Only a lower bound: the weld may draw the bar back up towards the post, but must not let it
	// sink further.
	EXPECT_GT(Origin(m_pBar).z, fell - 0.5f);

	CSpewCapture spew;
	PhysObjectParams params = {};
	// A second static object: neither it nor the post can move, so a joint between them would have
	// nothing to act on and is refused.
	IPhysicsObject *ground = m_Environment.CreatePolyObjectStatic(&m_Post, 0, Vector(0, 0, 0), QAngle(0, 0, 0), &params);
	EXPECT_EQ(m_Environment.CreateFixedConstraint(m_pPost, ground, nullptr, weld), nullptr);
	// An object cannot be joined to itself.
	EXPECT_EQ(m_Environment.CreateFixedConstraint(m_pBar, m_pBar, nullptr, weld), nullptr);
	// A zero axis has no direction to turn about.
	EXPECT_EQ(m_Environment.CreateHingeConstraint(m_pPost, m_pBar, nullptr, Hinge(Vector(0, 0, 0))), nullptr);
	// NaN needs its own case: it compares false with every number, so a plain test for a too-short
	// axis would let it through.
	HingeParams bad = Hinge(Vector(NAN, 0, 0));
	EXPECT_EQ(m_Environment.CreateHingeConstraint(m_pPost, m_pBar, nullptr, bad), nullptr);

	// Destroying an object orphans its constraints.
	m_Environment.DestroyObject(m_pBar);
	// The constraint outlives the object and answers null for it. It still has to be destroyed
	// through the environment, and the pointer must not be used after that.
	EXPECT_EQ(made->GetAttachedObject(), nullptr);
	m_Environment.DestroyConstraint(made);
	Run(0.1f);
}

namespace
{
// Answers each call with the same result and vectors, whatever the object or time step, so the
// motion seen comes from how the environment applies them. m_Calls counts for one handler; m_pLog,
// borrowed and optional, can be shared by several to show the order between them.
class CFixedHandler final : public IMotionEvent
{
public:
	CFixedHandler(simresult_e result, const Vector &linear, const Vector &angular)
		: m_eResult(result), m_vecLinear(linear), m_vecAngular(angular)
	{
	}
	simresult_e Simulate(IPhysicsMotionController *controller, IPhysicsObject *object, float deltaTime, Vector &linear,
		Vector &angular) override
	{
		// linear and angular are outputs; the returned result tells the environment whether to
		// read them as accelerations or forces, and in which frame.
		linear = m_vecLinear;
		angular = m_vecAngular;
		m_Calls.push_back(m_nTag);
		if (m_pLog)
			m_pLog->push_back(m_nTag);
		return m_eResult;
	}
	simresult_e m_eResult;
	Vector m_vecLinear, m_vecAngular;
	int m_nTag = 0;
	std::vector<int> m_Calls;
	std::vector<int> *m_pLog = nullptr;
};
} // namespace

TEST_F(ConstraintTest, MotionControllersApplyTheirResultEachSubStep)
{
	// The bar turned 90 degrees of yaw: its x is the world's y (turning
	// about it keeps the direction of a local push).
	struct Case
	{
		IMotionEvent::simresult_e result;
		Vector linear;
		Vector angular;
		// With yaw 90, a local push of (100 0 0) becomes (0 100 0) in the world, while a global
		// one keeps its direction. A force is divided by the mass: 1000 / 10 kg gives 100.
		Vector expectedVelocity;  // after one second
		// Angular velocity is read in the bar's own frame, so the global (0 10 0), about the
		// world's y, comes out as (10 0 0) about the bar's x.
		Vector expectedAngular;   // local, after one second
	} cases[] = {
		{IMotionEvent::SIM_NOTHING, Vector(100, 0, 0), Vector(10, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0)},
		{IMotionEvent::SIM_LOCAL_ACCELERATION, Vector(100, 0, 0), Vector(10, 0, 0), Vector(0, 100, 0), Vector(10, 0, 0)},
		{IMotionEvent::SIM_GLOBAL_ACCELERATION, Vector(100, 0, 0), Vector(0, 10, 0), Vector(100, 0, 0), Vector(10, 0, 0)},
		{IMotionEvent::SIM_LOCAL_FORCE, Vector(1000, 0, 0), Vector(0, 0, 0), Vector(0, 100, 0), Vector(0, 0, 0)},
		{IMotionEvent::SIM_GLOBAL_FORCE, Vector(1000, 0, 0), Vector(0, 0, 0), Vector(100, 0, 0), Vector(0, 0, 0)},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.result);
		CPhysicsEnvironment environment;
		PhysObjectParams params = {};
		params.mass = 10.0f;
		IPhysicsObject *bar = environment.CreatePolyObject(&m_Bar, 0, Vector(0, 0, 0), QAngle(0, 90, 0), &params);
		bar->Wake();
		CFixedHandler handler(c.result, c.linear, c.angular);
		IPhysicsMotionController *controller = environment.CreateMotionController(&handler);
		ASSERT_NE(controller, nullptr);
		controller->AttachObject(bar, true);
		// Attaching again must change nothing. A second entry would call the handler twice per
		// sub-step and break both this count and the one after the run.
		controller->AttachObject(bar, true);
		EXPECT_EQ(controller->CountObjects(), 1);
		for (int i = 0; i < 10; ++i)
			environment.Simulate(0.1f);
		// The environment splits each 0.1 s step into sub-steps of its own choosing, so the
		// expected number of calls is read back from it.
		EXPECT_EQ(handler.m_Calls.size(), static_cast<size_t>(environment.GetSubStepCount()));
		Vector velocity, angular;
		bar->GetVelocity(&velocity, &angular);
		// Scales by the time really simulated, which sub-stepping may leave a little off the 1 s
		// asked for.
		const float seconds = static_cast<float>(environment.GetSimulatedTime());
		EXPECT_NEAR(velocity.DistanceTo(c.expectedVelocity * seconds), 0.0f, 0.1f);
		EXPECT_NEAR(angular.DistanceTo(c.expectedAngular * seconds), 0.0f, 0.1f);
		// Done while the handler still exists: handler is declared after environment, so it goes
		// away first at the end of the loop body.
		environment.DestroyMotionController(controller);
	}
}

TEST_F(ConstraintTest, ControllersRunByPriorityAndSkipSleepingAndDetachedObjects)
{
	std::vector<int> log;
	CFixedHandler low(IMotionEvent::SIM_NOTHING, Vector(0, 0, 0), Vector(0, 0, 0));
	CFixedHandler high(IMotionEvent::SIM_NOTHING, Vector(0, 0, 0), Vector(0, 0, 0));
	low.m_nTag = 1;
	high.m_nTag = 2;
	low.m_pLog = high.m_pLog = &log;
	IPhysicsMotionController *first = m_Environment.CreateMotionController(&low);
	IPhysicsMotionController *second = m_Environment.CreateMotionController(&high);
	// The low one is created and attached first, so going by order of creation would log 1, 2.
	// Only the priority can give 2, 1.
	first->SetPriority(IPhysicsMotionController::LOW_PRIORITY);
	second->SetPriority(IPhysicsMotionController::HIGH_PRIORITY);
	first->AttachObject(m_pBar, false);
	second->AttachObject(m_pBar, false);
	m_Environment.Simulate(0.015f);
	EXPECT_EQ(log, (std::vector<int>{2, 1}));

	m_pBar->Sleep();
	m_Environment.Simulate(0.015f);
	// The log still has the two entries of the first step: neither handler was asked about a
	// sleeping bar.
	EXPECT_EQ(log.size(), 2u);
	m_pBar->Wake();
	first->DetachObject(m_pBar);
	m_Environment.Simulate(0.015f);
	// Only one entry is added: the detached controller stays silent while the other goes on.
	EXPECT_EQ(log, (std::vector<int>{2, 1, 2}));
	// A destroyed object leaves its controllers.
	m_Environment.DestroyObject(m_pBar);
	EXPECT_EQ(second->CountObjects(), 0);
}

TEST_F(ConstraintTest, AForceAtAPointSplitsIntoCentreAndTurn)
{
	PhysObjectParams params = {};
	params.mass = 10.0f;
	// This environment is not stepped. The velocities are read straight after the impulses, and
	// the two bars can share one place without meeting.
	CPhysicsEnvironment environment;
	// The yaw of 30 makes the world's and the bar's axes differ, so a torque handed over in the
	// wrong frame would show up.
	IPhysicsObject *a = environment.CreatePolyObject(&m_Bar, 0, Vector(0, 0, 0), QAngle(0, 30, 0), &params);
	IPhysicsObject *b = environment.CreatePolyObject(&m_Bar, 0, Vector(0, 0, 0), QAngle(0, 30, 0), &params);
	const Vector impulse(0, 0, 500);
	const Vector point(20, 10, 3);
	a->ApplyForceOffset(impulse, point);
	Vector centre, torque;
	b->CalculateForceOffset(impulse, point, &centre, &torque);
	// The part at the centre is the whole impulse, wherever it is applied; the point affects only
	// the torque.
	EXPECT_EQ(centre, impulse);
	b->ApplyForceCenter(centre);
	b->ApplyTorqueCenter(torque);
	Vector va, wa, vb, wb;
	a->GetVelocity(&va, &wa);
	b->GetVelocity(&vb, &wb);
	EXPECT_NEAR(va.DistanceTo(vb), 0.0f, 1e-3f);
	EXPECT_NEAR(wa.DistanceTo(wb), 0.0f, 1e-2f);
	// Without this, two bars that both failed to turn would pass as equal.
	EXPECT_GT(wa.Length(), 1.0f);
}

TEST_F(ConstraintTest, AHingedObjectTurnsOnlyAboutItsAxis)
{
	// The argument is an axis index: 0, 1 and 2 are x, y and z. No other object is involved; the
	// bar just loses its spin about the other two axes.
	m_pBar->BecomeHinged(2);
	EXPECT_TRUE(m_pBar->IsHinged());
	Vector spin(100, 50, 30);
	m_pBar->SetVelocity(nullptr, &spin);
	Run(0.5f);
	Vector angular;
	m_pBar->GetVelocity(nullptr, &angular);
	EXPECT_NEAR(angular.x, 0.0f, 0.01f);
	EXPECT_NEAR(angular.y, 0.0f, 0.01f);
	EXPECT_NEAR(angular.z, 30.0f, 0.5f);
	m_pBar->RemoveHinged();
	EXPECT_FALSE(m_pBar->IsHinged());
	// 3 names no axis, so the call is refused and the bar stays unhinged.
	m_pBar->BecomeHinged(3);
	EXPECT_FALSE(m_pBar->IsHinged());
}

TEST(CollideExtentTest, TheFarthestPointAlongADirectionFollowsThePlacement)
{
	CPhysicsCollision collision;
	const CPhysCollide box(Vector(-2, -1, -1), Vector(6, 1, 1));
	struct Case
	{
		Vector origin;
		QAngle angles;
		// Need not be of unit length, since only its direction picks the point. The first case
		// takes the corner (6 1 1) and adds the origin: 10 + 6 = 16.
		Vector direction;
		Vector expected;
	} cases[] = {
		{Vector(10, 0, 0), QAngle(0, 0, 0), Vector(1, 1, 1), Vector(16, 1, 1)},
		{Vector(10, 0, 0), QAngle(0, 0, 0), Vector(-1, -1, -1), Vector(8, -1, -1)},
		// Turned 90 degrees of yaw: its +x is the world's +y.
		{Vector(0, 0, 0), QAngle(0, 90, 0), Vector(-0.1f, 1, 1), Vector(-1, 6, 1)},
	};
	for (const Case &c : cases)
	{
		const Vector extent = collision.CollideGetExtent(&box, c.origin, c.angles, c.direction);
		EXPECT_NEAR(extent.DistanceTo(c.expected), 0.0f, 1e-3f) << extent.x << " " << extent.y << " " << extent.z;
	}
	// With no solid there is no extent, so the answer is the origin itself.
	EXPECT_EQ(collision.CollideGetExtent(nullptr, Vector(1, 2, 3), QAngle(0, 0, 0), Vector(1, 0, 0)), Vector(1, 2, 3));
	const CPhysCollide sphere = CPhysCollide::Sphere(5.0f);
	EXPECT_NEAR(collision.CollideGetExtent(&sphere, Vector(0, 0, 0), QAngle(0, 0, 0), Vector(0, 0, 1)).z, 5.0f, 1e-3f);
}

TEST_F(ConstraintTest, ConstraintsAndControllersAreSavedAndMadeAgainAlike)
{
	// A spinning bar on a motor-driven hinge, off its start, and a
	// controller pushing it; every kind of constraint saved and restored
	// moves the copy as the original moves.
	m_Environment.SetGravity(Vector(0, 0, -600));
	m_pBar->SetPosition(Vector(0, 0, 100), QAngle(0, 30, 0), true);
	CFixedHandler push(IMotionEvent::SIM_GLOBAL_ACCELERATION, Vector(0, 0, 50), Vector(0, 0, 0));
	IPhysicsMotionController *controller = m_Environment.CreateMotionController(&push);
	controller->SetPriority(IPhysicsMotionController::HIGH_PRIORITY);
	controller->AttachObject(m_pBar, false);
	IPhysicsConstraint *hinge = m_Environment.CreateHingeConstraint(m_pPost, m_pBar, nullptr, Hinge(Vector(0, 0, 1)));
	hinge->SetAngularMotor(45.0f, 1e6f);
	Run(0.3f);

	std::vector<std::vector<unsigned char>> records;
	// The second number is the kind of record: 1 an object, 5 this hinge, 8 a motion controller.
	// Objects come first because the other records refer to them, and a restore must have made
	// them already.
	const std::pair<const void *, int> saved[] = {{m_pPost, 1}, {m_pBar, 1}, {hinge, 5}, {controller, 8}};
	for (const auto &[object, kind] : saved)
	{
		// A null buffer asks only for the length; the second call then writes exactly that many
		// bytes.
		const int length = m_Environment.SaveObject(object, kind, nullptr, 0);
		ASSERT_GT(length, 0) << kind;
		records.emplace_back(static_cast<size_t>(length));
		ASSERT_EQ(m_Environment.SaveObject(object, kind, records.back().data(), length), length);
	}
	EXPECT_EQ(records[2].size(), static_cast<size_t>(CPhysicsJointSet::JOINT_RECORD_SIZE));
	EXPECT_EQ(records[3].size(), 20u);

	CPhysicsEnvironment other;
	other.SetGravity(Vector(0, 0, -600));
	// The loader hands in the solid, the owner and the name along with the record.
	PhysRestoreObjectParams post = {&m_Post, nullptr, "post"};
	PhysRestoreObjectParams bar = {&m_Bar, nullptr, "bar"};
	auto *postCopy = static_cast<IPhysicsObject *>(
		other.RestoreObject(1, records[0].data(), static_cast<int>(records[0].size()), post));
	auto *barCopy = static_cast<IPhysicsObject *>(
		other.RestoreObject(1, records[1].data(), static_cast<int>(records[1].size()), bar));
	ASSERT_NE(barCopy, nullptr);
	auto *hingeCopy = static_cast<IPhysicsConstraint *>(
		other.RestoreObject(5, records[2].data(), static_cast<int>(records[2].size()), post));
	ASSERT_NE(hingeCopy, nullptr);
	EXPECT_EQ(hingeCopy->GetReferenceObject(), postCopy);
	EXPECT_EQ(hingeCopy->GetAttachedObject(), barCopy);
	auto *controllerCopy = static_cast<IPhysicsMotionController *>(
		other.RestoreObject(8, records[3].data(), static_cast<int>(records[3].size()), post));
	ASSERT_NE(controllerCopy, nullptr);
	EXPECT_EQ(controllerCopy->CountObjects(), 1);
	// The handler is a pointer of the running program, so it has to be set again before the first
	// step.
	controllerCopy->SetEventHandler(&push);
	// Ends the restore: after this a record can no longer find the objects it names, which the
	// refusals at the end rely on.
	other.PostRestore();

	// Both environments are stepped side by side by the same slices, so any difference comes from
	// what the records failed to carry.
	for (int i = 0; i < 20; ++i)
	{
		m_Environment.Simulate(0.015f);
		other.Simulate(0.015f);
	}
	Vector origin, copyOrigin, angular, copyAngular;
	m_pBar->GetPosition(&origin, nullptr);
	barCopy->GetPosition(&copyOrigin, nullptr);
	m_pBar->GetVelocity(nullptr, &angular);
	barCopy->GetVelocity(nullptr, &copyAngular);
	EXPECT_NEAR(origin.DistanceTo(copyOrigin), 0.0f, 0.05f);
	EXPECT_NEAR(angular.z, 45.0f, 2.0f);
	EXPECT_NEAR(copyAngular.z, angular.z, 0.5f);

	// A record naming objects this restore did not make, or cut short, makes nothing.
	CSpewCapture spew;
	// The same bytes made a hinge earlier; now that the restore is over they must make nothing.
	EXPECT_EQ(other.RestoreObject(5, records[2].data(), static_cast<int>(records[2].size()), post), nullptr);
	EXPECT_EQ(other.RestoreObject(5, records[2].data(), 100, post), nullptr);
	EXPECT_EQ(other.RestoreObject(8, records[3].data(), 12, post), nullptr);
}

TEST_F(ConstraintTest, AJointOnTheLevelsOwnObjectIsMadeAgainOnItWithItsOwner)
{
	// The post stands for the level's world: a load makes it again before
	// the restore begins, so it keeps its number, and the saved hinge is
	// made on it. An object made once the restore began is no saved one.
	IPhysicsConstraint *hinge = m_Environment.CreateHingeConstraint(m_pPost, m_pBar, nullptr, Hinge(Vector(0, 0, 1)));
	// Index 0 holds the bar and index 1 the hinge; the restore below asks for them in the opposite
	// order first.
	std::vector<unsigned char> records[2];
	const std::pair<const void *, int> saved[] = {{m_pBar, 1}, {hinge, 5}};
	for (int i = 0; i < 2; ++i)
	{
		records[i].resize(static_cast<size_t>(m_Environment.SaveObject(saved[i].first, saved[i].second, nullptr, 0)));
		ASSERT_FALSE(records[i].empty());
		m_Environment.SaveObject(saved[i].first, saved[i].second, records[i].data(), static_cast<int>(records[i].size()));
	}

	CPhysicsEnvironment other;
	PhysObjectParams params = {};
	params.mass = 10.0f;
	IPhysicsObject *post = other.CreatePolyObjectStatic(&m_Post, 0, Vector(0, 0, 100), QAngle(0, 0, 0), &params);
	// Marks the line between the two sorts of object: those made before it keep their numbers for
	// the saved records, those made after it do not count.
	other.PreRestore(0, nullptr, nullptr);
	// Made during the restore, it takes the number the bar had.
	other.CreatePolyObject(&m_Bar, 0, Vector(0, 0, 0), QAngle(0, 0, 0), &params);
	int owner = 0;
	PhysRestoreObjectParams restoreParams = {&m_Bar, &owner, "bar"};
	{
		CSpewCapture spew;
		// The bar is not restored yet. The object that took its number must not be joined in its
		// place, so the hinge is refused.
		EXPECT_EQ(other.RestoreObject(5, records[1].data(), static_cast<int>(records[1].size()), restoreParams),
			nullptr);
	}
	auto *bar = static_cast<IPhysicsObject *>(
		other.RestoreObject(1, records[0].data(), static_cast<int>(records[0].size()), restoreParams));
	ASSERT_NE(bar, nullptr);
	// The same record as before works now, as the restored bar answers to its saved number.
	auto *copy = static_cast<IPhysicsConstraint *>(
		other.RestoreObject(5, records[1].data(), static_cast<int>(records[1].size()), restoreParams));
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->GetReferenceObject(), post);
	EXPECT_EQ(copy->GetAttachedObject(), bar);
	EXPECT_EQ(copy->GetGameData(), &owner) << "its breaking reaches its owner";
	other.PostRestore();
}
