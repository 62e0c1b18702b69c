// The motor: turning, facing requests, and steps of movement over a floor
// with a wall (top of the floor at z 0, the wall's face at x 300).
#include <gtest/gtest.h>

#include "engine/contents.h"
#include "engine/icollideable.h"
#include "nullphysicsobject.h"
#include "tests/server/ai_nav/navworldtest.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_moveprobe.h"

namespace
{
// An NPC that walks at a fixed ground speed and counts stalled steps.
class CWalkerNpc : public CAI_BaseNPC
{
public:
	float CurrentGroundSpeed() override { return m_flSpeed; }
	float m_flSpeed = 100.0f;
};

class MotorTest : public NavWorldTest
{
protected:
	MotorTest() : NavWorldTest("box -512 -512 -64 1024 512 0\nbox 300 -100 0 316 100 200\n") {}
	AI_MoveGoal_t Goal(const Vector &dir, float maxDist)
	{
		AI_MoveGoal_t goal;
		goal.dir = dir;
		goal.facing = dir;
		goal.maxDist = maxDist;
		goal.navType = NAVTYPE_GROUND;
		return goal;
	}
};

TEST_F(MotorTest, TurningTakesTheShorterWayAtTheYawSpeedForAtMostAFifthOfASecond)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 90.0f);
	CAI_Motor *motor = npc->GetMotor();
	// Exactly 180 apart with the target larger: the negative way.
	EXPECT_NEAR(ApproachYaw(100.0f, 90.0f, 270.0f, 0.1f), 80.0f, 0.01f);
	EXPECT_NEAR(ApproachYaw(100.0f, 270.0f, 90.0f, 0.1f), 280.0f, 0.01f);
	EXPECT_EQ(ApproachYaw(100.0f, 30.0f, 30.0f, 0.1f), 30.0f);

	// A pause of a second since the last think turns as far as 0.2 s does.
	npc->StampLastThink(-1, Now() - 1.0f);
	motor->SetIdealYawAndTurn(180.0f, 20.0f);
	EXPECT_NEAR(npc->GetLocalAngles().y, 90.0f + 20.0f * 10.0f * 0.2f, 0.01f);

	// Locked: nothing moves.
	motor->SetYawLocked(true);
	motor->SetIdealYawAndTurn(0.0f, 20.0f);
	EXPECT_NEAR(npc->GetLocalAngles().y, 130.0f, 0.01f);
}

TEST_F(MotorTest, FacingRequestsBlendByWeightAndExpire)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
	CAI_Motor *motor = npc->GetMotor();
	Vector direction;
	EXPECT_EQ(motor->QueuedFacingDirection(direction), 0.0f);
	EXPECT_EQ(direction, Vector(0, 0, 0));

	// Ramp 0: full weight the whole time.
	npc->AddFacingTargetPos(Vector(0, 100, 0), 1.0f, 2.0f, 0.0f);
	EXPECT_NEAR(motor->QueuedFacingDirection(direction), 1.0f, 1e-5f);
	EXPECT_NEAR(direction.y, 1.0f, 1e-5f);
	SetTime(Now() + 1.9f);
	EXPECT_NEAR(motor->QueuedFacingDirection(direction), 1.0f, 1e-5f);
	SetTime(Now() + 0.2f);
	EXPECT_EQ(motor->QueuedFacingDirection(direction), 0.0f) << "expired";
	EXPECT_EQ(motor->m_facingQueue.Count(), 0);

	// The same position again replaces the request.
	npc->AddFacingTargetPos(Vector(100, 0, 0), 0.5f, 4.0f, 0.0f);
	npc->AddFacingTargetPos(Vector(100, 0, 0), 0.5f, 4.0f, 0.0f);
	EXPECT_EQ(motor->m_facingQueue.Count(), 1);

	// Ramps: rising as 1 - 0.2^(a/r), falling as 3g^2 - 2g^3.
	AI_FacingTarget_t request;
	request.startTime = 0.0f;
	request.endTime = 10.0f;
	request.ramp = 0.2f;
	request.importance = 1.0f;
	EXPECT_NEAR(request.Weight(2.0f), 1.0f - 0.2f, 1e-5f);
	EXPECT_NEAR(request.Weight(9.0f), 0.5f, 1e-5f);
	EXPECT_EQ(request.Weight(11.0f), 0.0f);
}

TEST_F(MotorTest, GroundStepsMoveAsFarAsTheProbeAllowsAndReportHow)
{
	CWalkerNpc *npc = MakeNpc<CWalkerNpc>(Vector(0, 0, 0), 0.0f);
	CAI_Motor *motor = npc->GetMotor();
	motor->SetYawLocked(true);

	// 100 units a second for 1 s, at most 40 this step: the rest of the
	// interval is kept.
	motor->SetMoveInterval(1.0f);
	EXPECT_EQ(motor->ExecuteMoveStep(Goal(Vector(1, 0, 0), 40.0f)), MOVE_OK);
	EXPECT_NEAR(npc->GetLocalOrigin().x, 40.0f, 0.01f);
	EXPECT_NEAR(motor->GetMoveInterval(), 1.0f - 40.0f / 50.0f, 1e-4f) << "IntervalDistance: (0 + 100) x 1 x 0.5";
	EXPECT_EQ(motor->GetCurVel(), Vector(100, 0, 0));

	// Toward the wall: moved part of the way, then blocked; no time left.
	npc->AssignLocalOrigin(Vector(250, 0, 0));
	motor->SetMoveInterval(1.0f);
	EXPECT_EQ(motor->ExecuteMoveStep(Goal(Vector(1, 0, 0), 100.0f)), MOVE_BLOCKED_BY_WORLD);
	EXPECT_NEAR(npc->GetLocalOrigin().x, 287.0f, 0.5f);
	EXPECT_EQ(motor->GetMoveInterval(), 0.0f);

	// Nothing to cover: the navigator takes the stalled step as handled and
	// the NPC stands in its stopped activity.
	motor->SetMoveInterval(1.0f);
	npc->SetActivity(ACT_RUN);
	EXPECT_EQ(motor->MoveGroundExecute(Goal(Vector(0, 1, 0), 0.0f), nullptr), MOTOR_SUCCESS);
	EXPECT_EQ(npc->GetIdealActivity(), ACT_IDLE);
}

TEST_F(MotorTest, AStepThatHitsTheGoalsTargetReachesIt)
{
	CWalkerNpc *npc = MakeNpc<CWalkerNpc>(Vector(0, 0, 0), 0.0f);
	CAI_BaseNPC *target = MakeNpc(Vector(60, 0, 0), 0.0f);
	target->CollisionProp()->SetSolidKind(SOLID_BBOX);
	AI_MoveTrace_t trace;
	EXPECT_EQ(npc->GetMotor()->MoveGroundStep(Vector(100, 0, 0), target, -1.0f, false, true, &trace),
		MOTOR_REACHED_TARGET);
	EXPECT_EQ(trace.pObstruction, target);
	EXPECT_NEAR(npc->GetLocalOrigin().x, 60.0f - 26.0f, 0.5f);
	// Another NPC in the way, not the target, with no partial moves allowed.
	npc->AssignLocalOrigin(Vector(0, 0, 0));
	EXPECT_EQ(npc->GetMotor()->MoveGroundStep(Vector(100, 0, 0), nullptr, -1.0f, false, true, &trace), MOTOR_FAILED);
	EXPECT_EQ(npc->GetLocalOrigin(), Vector(0, 0, 0));
	EXPECT_EQ(npc->GetMotor()->MoveGroundStep(Vector(100, 0, 0), nullptr, 45.0f, true, true, &trace),
		MOTOR_PARTIAL_BLOCKED_BY_NPC);
	EXPECT_EQ(npc->GetLocalAngles().y, 45.0f);
}

// A floor with a 10-unit step up beyond x 40.
class MotorStepTest : public NavWorldTest
{
protected:
	MotorStepTest() : NavWorldTest("box -512 -512 -64 1024 512 0\nbox 40 -100 0 300 100 10\n") {}
};

// A physics shadow that adds up how far it is lifted without teleporting.
class CLiftedShadow : public CNullPhysicsObject, public IPhysicsShadowController
{
public:
	void GetPosition(Vector *origin, QAngle *angles) const override
	{
		if (origin)
			*origin = m_vecOrigin;
		if (angles)
			*angles = QAngle(0, 0, 0);
	}
	void SetPosition(const Vector &origin, const QAngle &, bool teleport) override
	{
		if (!teleport)
			m_flLifted += origin.z - m_vecOrigin.z;
		m_vecOrigin = origin;
	}
	IPhysicsShadowController *GetShadowController() const override { return const_cast<CLiftedShadow *>(this); }
	void GetTargetPosition(Vector *origin, QAngle *angles) override { GetPosition(origin, angles); }

	Vector m_vecOrigin{0, 0, 0};
	float m_flLifted = 0.0f;
};

TEST_F(MotorStepTest, AStepClimbedOnTheWayLiftsThePhysicsShadowByItsHeight)
{
	ASSERT_EQ(m_World.Problems(), 0);
	CWalkerNpc *npc = MakeNpc<CWalkerNpc>(Vector(0, 0, 0), 0.0f);
	CLiftedShadow shadow;
	npc->AssignPhysicsObject(&shadow);
	CAI_Motor *motor = npc->GetMotor();
	EXPECT_EQ(motor->MoveGroundStep(Vector(20, 0, 0), nullptr, -1.0f, false, true, nullptr), MOTOR_SUCCESS);
	EXPECT_EQ(shadow.m_flLifted, 0.0f) << "no step on the flat";
	AI_MoveTrace_t trace;
	EXPECT_EQ(motor->MoveGroundStep(Vector(100, 0, 10), nullptr, -1.0f, false, true, &trace), MOTOR_SUCCESS);
	EXPECT_NEAR(trace.flStepUpDistance, 10.0f, 0.1f);
	EXPECT_NEAR(shadow.m_flLifted, trace.flStepUpDistance, 1e-4f);
	npc->AssignPhysicsObject(nullptr);
}

TEST_F(MotorTest, StoppingAndLookAheadDistances)
{
	CWalkerNpc *npc = MakeNpc<CWalkerNpc>(Vector(0, 0, 0), 0.0f);
	CAI_Motor *motor = npc->GetMotor();
	motor->m_vecVelocity = Vector(150, 0, 0);
	// a = 100 + 50; t = 1: 150 - 75.
	EXPECT_NEAR(motor->MinStoppingDistance(10.0f), 75.0f, 1e-4f);
	EXPECT_NEAR(motor->MinStoppingDistance(100.0f), 100.0f, 1e-4f);
	motor->SetMoveInterval(0.1f);
	EXPECT_NEAR(motor->LookAheadDistance(), 75.0f, 1e-4f);
}
} // namespace
