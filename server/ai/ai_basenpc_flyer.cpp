/*
 * Gives flying NPCs shared task starts, obstacle avoidance and path following. StartTask tries the
 * shared helper first and passes what it declines to the base class. ProgressFlyPath lets the
 * navigator advance the route, then sends the bot toward the current waypoint through
 * MoveToTarget. The physics bot holds its wishes in m_vCurrentVelocity, m_vCurrentBanking and
 * m_fHeadYaw, and Simulate turns them into accelerations once BuildPhysicsObject has attached the
 * physics object to the motion controller.
 */
#include "server/ai/ai_basenpc_flyer.h"

#include <cmath>

#include "engine/contents.h"
#include "game_shared/physics/physicssaverestore.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/traces.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_path.h"
#include "server/ai_nav/ai_waypoint.h"
#include "server/core/engineinterfaces.h"
#include "server/physics/physicshook.h"
#include "tier1/angles.h"

namespace
{
const float kDegreesPerRadian = 180.0f / 3.14159265358979f;
// The sweep of the avoidance test, and the line down to the ground.
const unsigned int kFlyerSweepMask = MASK_NPCSOLID | CONTENTS_WATER;
// Water is in both masks, so a flyer treats its surface as something to keep off. This mask leaves
// out other NPCs, which are no ground to rise from.
const unsigned int kFlyerGroundMask = MASK_NPCSOLID_BRUSHONLY | CONTENTS_WATER;
// The limit of each linear component of a physics bot's demand, and the
// lift added to it.
const float kMaxLinearAcceleration = 3000.0f;
const float kLift = 800.0f;

// The yaw from the NPC's origin toward the target (its own yaw for none).
float YawToward(CAI_BaseNPC *npc, const Vector &target)
{
	const Vector offset = target - npc->GetLocalOrigin();
	if (offset.x == 0.0f && offset.y == 0.0f)
		return npc->GetLocalAngles().y;
	return std::atan2(offset.y, offset.x) * kDegreesPerRadian;
}

// The task starts the flying bases share; false when the task is not one of
// them. The scripted walk and run target the NPC's target entity with the
// default goal.
bool StartFlyerTask(CAI_BaseNPC *npc, const AI_TaskEntry *task, const Vector &patrolHeading, bool allTasks)
{
	CAI_Navigator *navigator = npc->GetNavigator();
	switch (task->iTask)
	{
	case TASK_SCRIPT_WALK_TO_TARGET:
	case TASK_SCRIPT_RUN_TO_TARGET:
		if (!npc->TargetEntity())
		{
			npc->TaskFail(FAIL_NO_TARGET);
		}
		else if (navigator && !navigator->SetGoal(AI_NavigationGoal_t(GOALTYPE_TARGETENT)))
		{
			npc->TaskFail(FAIL_NO_ROUTE);
			navigator->ClearGoal();
		}
		npc->CompleteTask();
		return true;
	case TASK_GET_PATH_TO_RANDOM_NODE:
		// The plain flyer passes false for allTasks, which leaves this task and TASK_FACE_ENEMY to
		// its base class.
		if (!allTasks)
			return false;
		// A missing navigator fails the task here, while TASK_RUN_PATH below completes without
		// one.
		if (navigator && navigator->SetRandomGoal(npc->GetLocalOrigin(), task->flTaskData, patrolHeading))
			npc->CompleteTask();
		else
			npc->TaskFail(FAIL_NO_REACHABLE_NODE);
		return true;
	case TASK_RUN_PATH:
		if (navigator)
			navigator->StoreMoveActivity(ACT_IDLE);
		npc->CompleteTask();
		return true;
	case TASK_FACE_ENEMY:
		if (!allTasks)
			return false;
		// Done at once, with no turn started here.
		npc->CompleteTask();
		return true;
	default:
		return false;
	}
}

// What a flying bot's goal at the entity adds to the entity's origin: its
// eye offset, so that the bot flies to the eyes (the callers add this to a
// position at the entity, so an eye position would count the origin twice).
Vector EyeOffsetOf(CBaseEntity *target)
{
	return target ? target->GetEyeOffset() : Vector(0.0f, 0.0f, 0.0f);
}

// Away from what the hull would sweep into, or up from ground closer than
// the least height.
Vector AvoidanceVelocity(CAI_BaseNPC *npc, const Vector &velocity, float interval, float minGroundDist)
{
	const Vector origin = npc->GetLocalOrigin();
	CTraceResult trace;
	// Sweeps the NPC's own box along the path of the coming interval: at 300 units per second and
	// 0.1 seconds it looks 30 units ahead.
	UTIL_TraceHullIgnore(origin, origin + velocity * interval, npc->CollisionProp()->BoxMins(),
		npc->CollisionProp()->BoxMaxs(), kFlyerSweepMask, npc, npc->m_CollisionGroup, &trace);
	// The ground is tested only when the way ahead is free, so an obstacle takes precedence over
	// low height.
	if (trace.m_flFraction == 1.0f)
	{
		UTIL_TraceLineIgnore(origin, origin - Vector(0.0f, 0.0f, minGroundDist), kFlyerGroundMask, npc,
			npc->m_CollisionGroup, &trace);
		if (trace.m_flFraction < 1.0f)
		{
			// The nearer the ground, the stronger the push: a fraction of 0.5 gives 100 upward.
			// The floor of 0.1 limits it to 500 and prevents a division by zero.
			const float fraction = trace.m_flFraction > 0.1f ? trace.m_flFraction : 0.1f;
			return Vector(0.0f, 0.0f, 50.0f / fraction);
		}
		return Vector(0.0f, 0.0f, 0.0f);
	}
	// Pushes straight off the surface at half the current speed, so 400 units per second gives 200
	// along the normal.
	return trace.m_Plane.normal * (0.5f * velocity.Length());
}

// A template, so that each bot type's own MoveToTarget and OnMovementComplete are called. Negative
// results, including -1 for no navigator, go back to the caller without any movement.
template <class BOT>
int ProgressAlongFlyPath(BOT *bot, float interval, AI_ProgressFlyPathParams_t &params)
{
	CAI_Navigator *navigator = bot->GetNavigator();
	if (!navigator)
		return -1;
	// Both tolerances overwrite whatever the caller had put in params.
	params.waypointTolerance = 100.0f;
	params.goalTolerance = 12.0f;
	const int result = navigator->ProgressFlyPath(params);
	if (result < 0)
		return result;
	if (result == AINPP_NO_CHANGE || result == AINPP_ADVANCED)
	{
		// Read after the navigator has progressed, so once a waypoint is passed the bot already
		// steers for the next one.
		if (AI_Waypoint_t *waypoint = navigator->GetPath()->GetCurWaypoint())
			bot->MoveToTarget(interval, waypoint->vecLocation);
	}
	else if (result == AINPP_COMPLETE)
	{
		bot->OnMovementComplete();
	}
	return result;
}
} // namespace

// ---------------------------------------------------------------------------
// The flying bot.

BEGIN_DATADESC(CAI_BaseFlyingBot)
	DEFINE_FIELD(m_vCurrentVelocity, FIELD_VECTOR),
	DEFINE_FIELD(m_vCurrentAngularVelocity, FIELD_VECTOR),
	DEFINE_FIELD(m_vCurrentBanking, FIELD_VECTOR),
	DEFINE_FIELD(m_vNoiseMod, FIELD_VECTOR),
	DEFINE_FIELD(m_fHeadYaw, FIELD_FLOAT),
	DEFINE_FIELD(m_vLastPatrolDir, FIELD_VECTOR),
END_DATADESC()

void CAI_BaseFlyingBot::QueryVelocity(Vector *velocity, Vector *angularVelocity)
{
	// Either pointer may be null when the caller wants just one of the two.
	if (velocity)
		*velocity = m_vCurrentVelocity;
	if (angularVelocity)
	{
		// Angles are stored as pitch, yaw, roll, while the vector is ordered by axis: roll about
		// x, pitch about y, yaw about z.
		const QAngle &spin = m_vecAngVelocity;
		*angularVelocity = Vector(spin.z, spin.x, spin.y);
	}
}

void CAI_BaseFlyingBot::StartTask(const AI_TaskEntry *task)
{
	if (!StartFlyerTask(this, task, m_vLastPatrolDir, true))
		BaseClass::StartTask(task);
}

Vector CAI_BaseFlyingBot::ComputeFlyingOffset(CBaseEntity *issuer)
{
	return EyeOffsetOf(issuer);
}

void CAI_BaseFlyingBot::TurnHeadToTarget(float interval, const Vector &target)
{
	// The turn is scaled by the real time since the last think, not by the interval passed in.
	const float elapsed = Now() - LastThinkSeconds();
	m_fHeadYaw = ApproachYaw(GetHeadTurnRate() * 10.0f, m_fHeadYaw, YawToward(this, target), elapsed);
	SetBoneControllerValue(0, m_fHeadYaw);
}

Vector CAI_BaseFlyingBot::VelocityToAvoidObstacles(float interval)
{
	return AvoidanceVelocity(this, m_vCurrentVelocity, interval, MinGroundDist());
}

int CAI_BaseFlyingBot::ProgressFlyPath(float interval, AI_ProgressFlyPathParams_t &params)
{
	return ProgressAlongFlyPath(this, interval, params);
}

// ---------------------------------------------------------------------------
// The physics flying bot.

BEGIN_DATADESC(CAI_BasePhysicsFlyingBot)
	DEFINE_FIELD(m_vCurrentVelocity, FIELD_VECTOR),
	DEFINE_FIELD(m_vCurrentBanking, FIELD_VECTOR),
	DEFINE_FIELD(m_vNoiseMod, FIELD_VECTOR),
	DEFINE_FIELD(m_fHeadYaw, FIELD_FLOAT),
	DEFINE_FIELD(m_vLastPatrolDir, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_pMotionController, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSMOTIONCONTROLLER)),
END_DATADESC()

CAI_BasePhysicsFlyingBot::~CAI_BasePhysicsFlyingBot()
{
	// The environment may already be gone at shutdown, and the controller can be destroyed only
	// through it.
	if (m_pMotionController && g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->DestroyMotionController(m_pMotionController);
	m_pMotionController = nullptr;
}

void CAI_BasePhysicsFlyingBot::QueryVelocity(Vector *velocity, Vector *angularVelocity)
{
	IPhysicsObject *object = PhysicsObject();
	// Without a physics object the outputs are still written, so callers do not read uninitialised
	// vectors.
	if (!object)
	{
		if (velocity)
			*velocity = Vector(0.0f, 0.0f, 0.0f);
		if (angularVelocity)
			*angularVelocity = Vector(0.0f, 0.0f, 0.0f);
		return;
	}
	object->GetVelocity(velocity, angularVelocity);
}

bool CAI_BasePhysicsFlyingBot::BuildPhysicsObject()
{
	IPhysicsObject *object = CreatePhysicsFromModel(SOLID_BBOX, FSOLID_NOT_STANDABLE, false);
	if (g_pPhysicsEnvironment)
	{
		// Passing this makes the bot the controller's event handler, which is how Simulate comes
		// to be called.
		m_pMotionController = g_pPhysicsEnvironment->CreateMotionController(this);
		if (m_pMotionController && object)
			m_pMotionController->AttachObject(object, true);
	}
	return true;
}

void CAI_BasePhysicsFlyingBot::StartTask(const AI_TaskEntry *task)
{
	if (!StartFlyerTask(this, task, m_vLastPatrolDir, true))
		BaseClass::StartTask(task);
}

Vector CAI_BasePhysicsFlyingBot::ComputeFlyingOffset(CBaseEntity *issuer)
{
	return EyeOffsetOf(issuer);
}

void CAI_BasePhysicsFlyingBot::TurnHeadToTarget(float interval, const Vector &target)
{
	// Takes the new yaw at once; the gradual turn comes from Simulate, which drives the body
	// toward m_fHeadYaw.
	m_fHeadYaw = NormalizeAngle180(YawToward(this, target));
}

void CAI_BasePhysicsFlyingBot::ClampMotorForces(Vector &linear, Vector &angular)
{
	for (int i = 0; i < 3; ++i)
	{
		if (linear[i] > kMaxLinearAcceleration)
			linear[i] = kMaxLinearAcceleration;
		else if (linear[i] < -kMaxLinearAcceleration)
			linear[i] = -kMaxLinearAcceleration;
	}
	// Added after the limit, so the upward part can reach 3800 and the lift is not lost when the
	// demand is already at its maximum.
	linear.z += kLift;
}

IMotionEvent::simresult_e CAI_BasePhysicsFlyingBot::Simulate(IPhysicsMotionController *controller,
	IPhysicsObject *object, float deltaTime, Vector &linear, Vector &angular)
{
	// Everything below divides by deltaTime, so a zero step has to leave here.
	if (!PhysicsObject() || deltaTime <= 0.0f)
		return SIM_NOTHING;
	Vector velocity, spin;
	object->GetVelocity(&velocity, &spin);
	Vector position;
	QAngle angles;
	object->GetPosition(&position, &angles);

	// The acceleration that would reach the wanted velocity in a single step. From 40 to 100 in
	// 0.01 seconds asks for 6000, which ClampMotorForces cuts to 3000.
	linear = (m_vCurrentVelocity - velocity) * (1.0f / deltaTime);
	// Roll turns about x and pitch about y, hence the crossed components. Subtracting the present
	// spin damps the motion: 10 degrees to go at a spin of 4 asks for 6 divided by the step.
	angular.x = (AngleDelta(m_vCurrentBanking.z, angles.z) - spin.x) / deltaTime;
	angular.y = (AngleDelta(m_vCurrentBanking.x, angles.x) - spin.y) / deltaTime;
	// Yaw is damped by looking 0.1 seconds ahead: at 30 degrees with a spin of 50 it counts as 35,
	// so a wanted yaw of 40 leaves 5 to turn.
	angular.z = AngleDelta(m_fHeadYaw, angles.y + 0.1f * spin.z) / deltaTime;
	ClampMotorForces(linear, angular);
	// Tells the physics to take the results as accelerations in world space, which fits the world
	// velocities used above.
	return SIM_GLOBAL_ACCELERATION;
}

Vector CAI_BasePhysicsFlyingBot::VelocityToAvoidObstacles(float interval)
{
	return AvoidanceVelocity(this, m_vCurrentVelocity, interval, MinGroundDist());
}

int CAI_BasePhysicsFlyingBot::ProgressFlyPath(float interval, AI_ProgressFlyPathParams_t &params)
{
	return ProgressAlongFlyPath(this, interval, params);
}

// ---------------------------------------------------------------------------
// The plain flyer.

void CAI_BaseNPCFlyerNew::StartTask(const AI_TaskEntry *task)
{
	// The plain flyer keeps no patrol direction, and the zero heading goes unused because
	// random-node tasks are declined.
	if (!StartFlyerTask(this, task, Vector(0.0f, 0.0f, 0.0f), false))
		BaseClass::StartTask(task);
}

void CAI_BaseNPCFlyerNew::SetUpFlying()
{
	if (m_pNavigator)
		m_pNavigator->SetNavType(NAVTYPE_FLY);
	// Step movement applies gravity unless this flag is set, so without it the NPC would sink.
	AddEntityFlags(FL_FLY);
	SetMoveKind(MOVETYPE_STEP);
	m_afCapability |= bits_CAP_MOVE_FLY;
}
