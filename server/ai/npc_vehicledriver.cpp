/*
 * Drives a server vehicle as an invisible NPC that sits at the vehicle's centre and works its
 * controls. ActivateOnLevelStart binds it to the vehicle named by the map, and the interface found
 * there carries the throttle, brake, steering and weapon calls. A goal corner leads to the
 * drive-path schedule, whose first task turns it into a navigator route. While that route is
 * active, FollowSpline lays curve segments through its waypoints and writes m_vecDesiredVelocity;
 * DriveStep, run from PrescheduleThink, turns that velocity into control calls. WaypointReached
 * moves the segments along and ends the drive. An m_flMaxSpeed of zero means stopped.
 */
#include "server/ai/npc_vehicledriver.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/ivphysics.h"
#include "game_shared/animation/playeractivities.h"
#include "game_shared/entity/movekinds.h"
#include "server/ai/ai_default.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_senses.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_path.h"
#include "server/ai_nav/ai_waypoint.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/globalstate.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/pathtrack.h"
#include "server/physics/iservervehicle.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"

REGISTER_ENTITY_FACTORY(npc_vehicledriver, CNPC_VehicleDriver);

ConVar g_debug_vehicledriver("g_debug_vehicledriver", "0", FCVAR_CHEAT);

namespace
{
const char *const kDriverModel = "models/roller_vehicledriver.mdl";
// The spawn flag the inputs that start the driver clear.
const int kSpawnFlagWaitForInput = 0x10000;
// A path corner's flag: the driver's vehicle is teleported to it.
const int kSpawnFlagPathCornerTeleport = 0x10;
// Bits of g_debug_vehicledriver, so they add up: 1 draws the spline's points and the wanted
// velocity, 2 samples the current segment, 3 does both.
const int kDebugPoints = 1;
const int kDebugSegment = 2;
// 63360 inches in a mile over 3600 seconds in an hour.
const float kInchesPerSecondPerMph = 17.6f;
// The players' relationship class.
const int kClassPlayer = 1;
// While a map holds this global state on, drivers leave players alone.
const char *const kPlayersNeutralState = "vehicledriver_ignores_players";

// One schedule to a text, with its tasks and their arguments, then the conditions that break it
// off. All three list COND_PROVOKED, which is how the inputs get a new schedule chosen at once;
// drop it from a text and that schedule runs on after an input.
const char *const kScheduleTexts[] = {
	"\n\tSchedule\n\t\tSCHED_VEHICLEDRIVER_INACTIVE\tTasks\t\tTASK_WAIT_INDEFINITE\t0\tInterrupts\t\tCOND_PROVOKED\n",
	"\n\tSchedule\n\t\tSCHED_VEHICLEDRIVER_COMBAT_WAIT\tTasks\t\tTASK_WAIT\t\t\t\t5\tInterrupts\t\tCOND_NEW_ENEMY\t\t"
	"COND_LIGHT_DAMAGE\t\tCOND_HEAVY_DAMAGE\t\tCOND_PROVOKED\t\tCOND_CAN_RANGE_ATTACK1\t\tCOND_CAN_RANGE_ATTACK2\n",
	"\n\tSchedule\n\t\tSCHED_VEHICLEDRIVER_DRIVE_PATH\tTasks\t\tTASK_VEHICLEDRIVER_GET_PATH\t\t0\t\tTASK_WALK_PATH\t\t\t\t\t"
	"9999\t\tTASK_WAIT_FOR_MOVEMENT\t\t\t0\t\tTASK_WAIT_PVS\t\t\t\t\t0\tInterrupts\t\tCOND_NEW_ENEMY\t\tCOND_PROVOKED\n",
};

CAI_ClassIdSpaces &DriverIdSpaces()
{
	// Built on first use, so it does not depend on the order in which globals are constructed.
	static CAI_ClassIdSpaces s_Spaces;
	return s_Spaces;
}

// The schedule generation the driver's names were registered for.
int g_DriverScheduleGeneration = -1;

} // namespace

// The vehicle interface and the two spline segments are not saved. AfterRestore fetches the
// interface again through the saved handle, and FollowSpline lays new segments when it finds none.
BEGIN_DATADESC(CNPC_VehicleDriver)
	DEFINE_KEYFIELD(m_iszVehicleName, FIELD_STRING, "vehicle"),
	DEFINE_FIELD(m_hVehicleEntity, FIELD_EHANDLE),
	DEFINE_FIELD(m_vecDesiredVelocity, FIELD_VECTOR),
	DEFINE_FIELD(m_vecDesiredPosition, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_vecPrevPoint, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_vecPrevPrevPoint, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_vecPostPoint, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_vecPostPostPoint, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_flDistanceAlongSpline, FIELD_FLOAT),
	DEFINE_KEYFIELD(m_flDriversMaxSpeed, FIELD_FLOAT, "drivermaxspeed"),
	DEFINE_KEYFIELD(m_flDriversMinSpeed, FIELD_FLOAT, "driverminspeed"),
	DEFINE_FIELD(m_flMaxSpeed, FIELD_FLOAT),
	DEFINE_FIELD(m_flGoalSpeed, FIELD_FLOAT),
	DEFINE_FIELD(m_flSteering, FIELD_FLOAT),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetDriversMaxSpeed", InputSetDriversMaxSpeed),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetDriversMinSpeed", InputSetDriversMinSpeed),
	DEFINE_INPUTFUNC(FIELD_VOID, "StartForward", InputStartForward),
	DEFINE_INPUTFUNC(FIELD_VOID, "Stop", InputStop),
	DEFINE_INPUTFUNC(FIELD_VOID, "StartFiring", InputStartFiring),
	DEFINE_INPUTFUNC(FIELD_VOID, "StopFiring", InputStopFiring),
	DEFINE_INPUTFUNC(FIELD_STRING, "GotoPathCorner", InputGotoPathCorner),
END_DATADESC()

CNPC_VehicleDriver::CNPC_VehicleDriver() = default;

CNPC_VehicleDriver::~CNPC_VehicleDriver() = default;

// ---------------------------------------------------------------------------
// Ids and schedules.

CAI_ClassIdSpaces *CNPC_VehicleDriver::GetClassIdSpaces()
{
	return &DriverIdSpaces();
}

// Registers the driver's names and parses its schedules, or returns early when that is already
// done for the manager's current generation. The generation is recorded only after every text has
// loaded, so a failed load is tried again on the next call.
bool CNPC_VehicleDriver::AreClassSchedulesLoaded()
{
	if (!BaseClass::AreClassSchedulesLoaded())
		return false;
	CAI_ClassIdSpaces &spaces = DriverIdSpaces();
	if (g_DriverScheduleGeneration == g_AI_SchedulesManager.Generation() && spaces.m_ScheduleIds.IsGlobalBaseSet() &&
		g_AI_SchedulesManager.GetScheduleByName("SCHED_VEHICLEDRIVER_DRIVE_PATH"))
		return true;

	CAI_BaseNPC::InitDefaultSchedules();
	const char *className = "CNPC_VehicleDriver";
	spaces.Init(className, &g_AI_SchedulesNamespace, &g_AI_TasksNamespace, &g_AI_ConditionsNamespace,
		CAI_BaseNPC::GetClassIdSpaces());
	// The names go in before the texts are parsed, because the texts refer to these schedules and
	// to the path task by name.
	spaces.AddSchedule("SCHED_VEHICLEDRIVER_INACTIVE", SCHED_VEHICLEDRIVER_INACTIVE, className);
	spaces.AddSchedule("SCHED_VEHICLEDRIVER_COMBAT_WAIT", SCHED_VEHICLEDRIVER_COMBAT_WAIT, className);
	spaces.AddSchedule("SCHED_VEHICLEDRIVER_DRIVE_PATH", SCHED_VEHICLEDRIVER_DRIVE_PATH, className);
	spaces.AddTask("TASK_VEHICLEDRIVER_GET_PATH", TASK_VEHICLEDRIVER_GET_PATH, className);
	for (const char *text : kScheduleTexts)
	{
		if (!g_AI_SchedulesManager.LoadSchedulesFromBuffer(className, text, &spaces))
			return false;
	}
	g_DriverScheduleGeneration = g_AI_SchedulesManager.Generation();
	return true;
}

// ---------------------------------------------------------------------------
// Spawn, binding and removal.

void CNPC_VehicleDriver::PrecacheAssets()
{
	PrecacheModelFile(kDriverModel);
	// The NPC's precache loads the driver's own schedules (or refuses the
	// spawn when they do not load): without them every schedule it picks
	// is missing and it never drives.
	BaseClass::PrecacheAssets();
}

// Calls CBaseEntity's spawn directly and sets up the NPC by hand. The vehicle is not looked up
// here but in ActivateOnLevelStart.
void CNPC_VehicleDriver::SpawnEntity()
{
	PrecacheAssets();
	CBaseEntity::SpawnEntity();
	ClearOrSetEngineFlagBit25(true);
	// Starts from an empty set; the two ranged attack bits are added by InputStartFiring, so a new
	// driver has not been told to shoot.
	m_afCapability = 0;
	m_afCapability |= 1 | 64;
	AssignModel(kDriverModel);
	SetHullType(LARGE_HULL);
	// The hull's box, whatever box the model brought: the spline follower
	// tests the box against the segments' end planes.
	SetHullSizeNormal(true);
	StoreHealth(1);
	m_iMaxHealth = 1;
	// A cosine of -1 is a full circle: no direction lies outside the view.
	SetFieldOfViewCosine(-1.0f);
	CollisionProp()->SetSolidKind(SOLID_BBOX);
	CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	SetMoveKind(MOVETYPE_NONE);
	AddEffectFlags(EF_NODRAW);
	m_lifeState = 0;
	AddEntityFlags(FL_NPC);
	// Zero keeps the vehicle braked until RecalculateSpeed has a bound vehicle to read its top
	// speed from.
	m_flMaxSpeed = 0.0f;
	m_flGoalSpeed = m_flInitialGoalSpeed;
	m_vecDesiredVelocity.Init();
	m_vecDesiredPosition.Init();
	m_vecPrevPoint.Init();
	m_vecPrevPrevPoint.Init();
	m_vecPostPoint.Init();
	m_vecPostPostPoint.Init();
	m_flSteering = 45.0f;
	m_flDistanceAlongSpline = 0.2f;
	m_pCurrentSegment.reset();
	m_pNextSegment.reset();
	// Routes to path corners go corner to corner, without the node graph.
	if (GetNavigator())
		GetNavigator()->m_bNoPathcornerPathfinds = true;
	InitializeNPC();
	// Set after InitializeNPC, so that this mode is the one that stands when the spawn is over.
	StoreTakeDamageMode(0);
}

void CNPC_VehicleDriver::RemoveSelf()
{
	UTIL_RemoveEntity(this);
}

// Finds the vehicle by name and takes its wheel. The driver removes itself if the name is empty,
// if nothing has that name, or if the entity has no interface that an NPC may drive.
void CNPC_VehicleDriver::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// Already bound, so the vehicle is not looked up a second time.
	if (m_hVehicleEntity.Get())
		return;
	if (!m_iszVehicleName || !m_iszVehicleName[0])
	{
		Warning("npc_vehicledriver %s has no vehicle to drive.\n", GetEntityName());
		RemoveSelf();
		return;
	}
	CBaseEntity *vehicle = gEntList.FindEntityNamed(nullptr, m_iszVehicleName);
	m_hVehicleEntity = vehicle;
	if (!vehicle)
	{
		Warning("npc_vehicledriver %s couldn't find his vehicle named %s.\n", GetEntityName(), m_iszVehicleName);
		RemoveSelf();
		return;
	}
	m_pVehicleInterface = vehicle->GetVehicleInterface();
	if (!m_pVehicleInterface || !m_pVehicleInterface->NPCMayDrive())
	{
		Warning("npc_vehicledriver %s doesn't know how to drive vehicle %s.\n", GetEntityName(),
			vehicle->GetEntityName());
		m_pVehicleInterface = nullptr;
		RemoveSelf();
		return;
	}
	SetAbsoluteOrigin(vehicle->GetWorldCentre());
	// PrepareForRemoval undoes this. The speeds come after it because they are read through the
	// interface.
	m_pVehicleInterface->SetNPCDriver(this);
	RecalculateSpeed();
}

void CNPC_VehicleDriver::AfterRestore()
{
	BaseClass::AfterRestore();
	if (CBaseEntity *vehicle = m_hVehicleEntity.Get())
		m_pVehicleInterface = vehicle->GetVehicleInterface();
}

// Takes the driver out of the vehicle, which would otherwise keep a pointer to a removed entity.
void CNPC_VehicleDriver::PrepareForRemoval()
{
	// The vehicle's server interface goes with its entity.
	if (m_pVehicleInterface && m_hVehicleEntity.Get())
		m_pVehicleInterface->SetNPCDriver(nullptr);
	m_pVehicleInterface = nullptr;
	BaseClass::PrepareForRemoval();
}

// Makes players neutral while the global state is on, and leaves other targets and other times to
// the base class. A negative index means the state is not known, which counts as off.
int CNPC_VehicleDriver::RelationTo(CBaseEntity *target)
{
	if (target && target->GetRelationshipClass() == kClassPlayer)
	{
		const int index = GlobalState_IndexOf(kPlayersNeutralState);
		if (index >= 0 && GlobalState_StateAt(index) == GLOBAL_ON)
			return D_NU;
	}
	return BaseClass::RelationTo(target);
}

// Ignores inPVS on purpose of keeping the drive steady: an awake driver thinks at the normal rate
// even where no player could see it, since its thinking is what steers the vehicle.
void CNPC_VehicleDriver::DecideThinkEfficiency(bool inPVS)
{
	m_Efficiency = m_SleepState != AISS_AWAKE ? AIE_DORMANT : AIE_NORMAL;
	m_MoveEfficiency = AIME_NORMAL;
}

// ---------------------------------------------------------------------------
// Speeds and inputs.

void CNPC_VehicleDriver::RecalculateSpeed()
{
	// Needs a bound vehicle; without parameters the old speeds stay. For example, a driver's
	// fraction of 0.5 with an engine top speed of 60 gives 0.5 * 60 * 17.6 = 528 inches a second.
	const VehicleParams *params = m_pVehicleInterface ? m_pVehicleInterface->PhysicsVehicleParams() : nullptr;
	if (!params)
		return;
	// The vehicle keeps its top speed in miles per hour; the driver's speeds
	// are compared with the body's velocity, in inches a second.
	m_flMaxSpeed = m_flDriversMaxSpeed * params->engine.maxSpeed * kInchesPerSecondPerMph;
	m_flSteering = params->steering.degrees;
}

void CNPC_VehicleDriver::InputSetDriversMaxSpeed(inputdata_t &data)
{
	m_flDriversMaxSpeed = data.ValueAsFloat();
	RecalculateSpeed();
}

void CNPC_VehicleDriver::InputSetDriversMinSpeed(inputdata_t &data)
{
	// The minimum is a fraction too, applied in FollowSpline. The recalculation also brings back a
	// top speed that InputStop had set to zero.
	m_flDriversMinSpeed = data.ValueAsFloat();
	RecalculateSpeed();
}

// Leaves the idle state because PrescheduleThink brakes and returns there before it drives.
// COND_PROVOKED then breaks off the waiting schedule, and the recalculation restores the speed
// after a stop. The route, if there is one, is kept.
void CNPC_VehicleDriver::InputStartForward(inputdata_t &data)
{
	m_spawnflags &= ~kSpawnFlagWaitForInput;
	if (GetState() == NPC_STATE_IDLE)
		SetState(NPC_STATE_ALERT);
	SetConditionBit(COND_PROVOKED);
	RecalculateSpeed();
}

void CNPC_VehicleDriver::InputStop(inputdata_t &data)
{
	// Only the computed speed is cleared. The route, the goal and the driver's own fractions stay,
	// so the next RecalculateSpeed lets it go on from where it stopped.
	m_flMaxSpeed = 0.0f;
}

// Gives the driver an attack capability for each weapon the vehicle has. Without a vehicle
// interface the wait flag is still cleared, but no capability is added.
void CNPC_VehicleDriver::InputStartFiring(inputdata_t &data)
{
	m_spawnflags &= ~kSpawnFlagWaitForInput;
	SetConditionBit(COND_PROVOKED);
	if (!m_pVehicleInterface)
		return;
	float minimum = 0.0f, maximum = 0.0f;
	CAI_Senses *senses = GetSenses();
	// As soon as either distance falls short of the weapon's range, both are set to that range.
	const auto widen = [this, senses](float range) {
		if (range > m_flDistTooFar || (senses && range > senses->GetLookDist()))
		{
			m_flDistTooFar = range;
			if (senses)
				senses->SetLookDist(range);
		}
	};
	if (m_pVehicleInterface->NPCHasPrimaryWeapon())
	{
		m_afCapability |= bits_CAP_INNATE_RANGE_ATTACK1;
		m_pVehicleInterface->PrimaryWeaponRange(&minimum, &maximum);
		widen(maximum);
	}
	if (m_pVehicleInterface->NPCHasSecondaryWeapon())
	{
		m_afCapability |= bits_CAP_INNATE_RANGE_ATTACK2;
		m_pVehicleInterface->SecondaryWeaponRange(&minimum, &maximum);
		widen(maximum);
	}
}

// Takes back the capabilities only; the distances that InputStartFiring set stay as they are.
void CNPC_VehicleDriver::InputStopFiring(inputdata_t &data)
{
	m_afCapability &= ~(bits_CAP_INNATE_RANGE_ATTACK1 | bits_CAP_INNATE_RANGE_ATTACK2);
}

// Sends the driver to a named corner. An empty name is ignored and an unknown one leaves the
// present route alone. The old spline is dropped before the goal changes, so that the new drive
// starts its curve from where the vehicle is.
void CNPC_VehicleDriver::InputGotoPathCorner(inputdata_t &data)
{
	const char *name = data.value.FieldType() == FIELD_STRING ? data.value.String() : nullptr;
	if (!name || !name[0])
		return;
	CBaseEntity *corner = gEntList.FindEntityNamed(nullptr, name, this, data.pActivator, data.pCaller);
	if (!corner)
	{
		Warning("npc_vehicledriver %s couldn't find entity named %s\n", GetEntityName(), name);
		return;
	}
	ClearWaypoints();
	m_hGoalEnt = corner;
	if (GetState() == NPC_STATE_IDLE)
		SetState(NPC_STATE_ALERT);
	SetConditionBit(COND_PROVOKED);
	// Also clears the wait flag and restores the speed, so this input alone gets a stopped driver
	// going.
	InputStartForward(data);
}

// ---------------------------------------------------------------------------
// Thinking and schedules.

void CNPC_VehicleDriver::PrescheduleThink()
{
	// Runs before a schedule is chosen. The driver is not parented to the vehicle, so its position
	// and angles are copied here on each think; the spline, the aim and the attack checks all
	// measure from them.
	CBaseEntity *vehicle = m_hVehicleEntity.Get();
	if (!vehicle)
	{
		// The interface belongs to the vehicle and is gone with it, so the pointer is dropped
		// before the removal.
		m_pVehicleInterface = nullptr;
		RemoveSelf();
		return;
	}
	SetAbsoluteOrigin(vehicle->GetWorldCentre());
	SetAbsoluteAngles(vehicle->CurrentAbsAngles());
	BaseClass::PrescheduleThink();
	if (GetState() == NPC_STATE_IDLE)
	{
		if (m_pVehicleInterface)
			m_pVehicleInterface->NPCBrake();
		return;
	}
	if (vehicle->m_pParent.Get())
	{
		// Carried by something: it stops driving and drops its route.
		SetState(NPC_STATE_IDLE);
		ClearWaypoints();
		// With the goal gone as well, SelectSchedule no longer picks the drive;
		// InputGotoPathCorner gives it a new one.
		m_hGoalEnt = nullptr;
		return;
	}
	DriveStep();
}

// The order sets the priority: the wait flag, then a goal to drive to, then the base class's
// choice outside combat or when the enemy is new or dead, and last the attacks. A goal outranks
// combat because RunTask fires during the drive anyway.
int CNPC_VehicleDriver::SelectSchedule()
{
	// The driver hangs at the vehicle's centre with no ground of its own, so this condition must
	// not sway the choice.
	ClearConditionBit(COND_FLOATING_OFF_GROUND);
	if (m_spawnflags & SF_VEHICLEDRIVER_INACTIVE)
	{
		SetState(NPC_STATE_IDLE);
		return SCHED_VEHICLEDRIVER_INACTIVE;
	}
	if (m_hGoalEnt.Get())
		return SCHED_VEHICLEDRIVER_DRIVE_PATH;
	if (GetState() != NPC_STATE_COMBAT || HasConditionBit(COND_NEW_ENEMY) || HasConditionBit(COND_ENEMY_DEAD))
		return BaseClass::SelectSchedule();
	if (HasConditionBit(COND_SEE_ENEMY))
	{
		// The secondary weapon goes first when both could fire.
		if (HasConditionBit(COND_CAN_RANGE_ATTACK2))
			return SCHED_RANGE_ATTACK2;
		if (HasConditionBit(COND_CAN_RANGE_ATTACK1))
			return SCHED_RANGE_ATTACK1;
	}
	return SCHED_VEHICLEDRIVER_COMBAT_WAIT;
}

// Replaces schedules that would have the driver turn by itself. Facing in combat becomes a chase
// and goes through this method again, so the base class still gets to adapt the chase. A failed
// chase ends in the plain failure schedule.
int CNPC_VehicleDriver::AdaptScheduleType(int scheduleType)
{
	switch (scheduleType)
	{
	case SCHED_ALERT_FACE:
		return SCHED_ALERT_STAND;
	case SCHED_COMBAT_FACE:
		return AdaptScheduleType(SCHED_CHASE_ENEMY);
	case SCHED_CHASE_ENEMY_FAILED:
	case SCHED_FAIL:
		return SCHED_FAIL;
	default:
		return BaseClass::AdaptScheduleType(scheduleType);
	}
}

void CNPC_VehicleDriver::StartTask(const AI_TaskEntry *task)
{
	CAI_Navigator *navigator = GetNavigator();
	switch (task->iTask)
	{
	// This task spans the drive: the walk task before it completes at once, and WaypointReached
	// completes this one when the route runs out. With no navigation goal there is nothing to wait
	// for.
	case TASK_WAIT_FOR_MOVEMENT:
		if (!navigator || navigator->GetGoalType() == GOALTYPE_NONE)
		{
			CompleteTask();
			if (navigator)
				navigator->StopMoving();
		}
		else if (!navigator->HasActiveRoute())
			SetIdealActivity(ACT_IDLE);
		else
			ValidateCoverGoalWhileMoving();
		break;
	case TASK_VEHICLEDRIVER_GET_PATH:
	{
		CBaseEntity *goal = m_hGoalEnt.Get();
		if (!goal)
		{
			TaskFail(FAIL_NO_TARGET);
			break;
		}
		// A teleport corner moves the vehicle before the route is made, so that the route starts
		// from the new place.
		CheckForTeleport();
		// Read again, because a teleport that ends a route still active clears m_hGoalEnt.
		goal = m_hGoalEnt.Get();
		if (!goal)
		{
			TaskFail(FAIL_NO_TARGET);
			break;
		}
		if (g_debug_vehicledriver.GetInt() & kDebugPoints)
			DebugDraw::Box(goal->CurrentAbsOrigin(), Vector(-50, -50, -50), Vector(50, 50, 50), 255, 255, 255, 0, 5.0f);
		AI_NavigationGoal_t navGoal(GOALTYPE_PATHCORNER, ACT_WALK, AIN_DEF_TOLERANCE, GOALFLAG_FACE_DEST,
			AIN_DEF_TARGET);
		navGoal.dest = goal->m_vecOrigin;
		if (!navigator || !navigator->SetGoal(navGoal))
			TaskFail(FAIL_NO_ROUTE);
		else
			CompleteTask();
		break;
	}
	case TASK_RUN_PATH:
	case TASK_WALK_PATH:
	case TASK_FACE_IDEAL:
	case TASK_FACE_ENEMY:
		// The vehicle does the moving and the facing.
		CompleteTask();
		break;
	default:
		BaseClass::StartTask(task);
		break;
	}
}

// Aims and fires once, then completes the task within the same think. The aim comes before the
// shot so that the shot goes to the enemy's present position.
void CNPC_VehicleDriver::AttackStep(bool primary)
{
	CBaseEntity *enemy = GetEnemy();
	if (!enemy || !m_pVehicleInterface)
	{
		TaskFail(FAIL_NO_ENEMY);
		return;
	}
	const Vector target = enemy->GetAimPointBody(GetEyePoint(), false);
	if (primary)
	{
		m_pVehicleInterface->NPCAimPrimary(target);
		m_pVehicleInterface->NPCFirePrimary();
	}
	else
	{
		m_pVehicleInterface->NPCAimSecondary(target);
		m_pVehicleInterface->NPCFireSecondary();
	}
	CompleteTask();
}

void CNPC_VehicleDriver::RunTask(const AI_TaskEntry *task)
{
	switch (task->iTask)
	{
	case TASK_RANGE_ATTACK1:
		AttackStep(true);
		return;
	case TASK_RANGE_ATTACK2:
		AttackStep(false);
		return;
	default:
		break;
	}
	BaseClass::RunTask(task);
	// It shoots while it drives.
	if (task->iTask != TASK_WAIT_FOR_MOVEMENT || !HasConditionBit(COND_SEE_ENEMY) || !GetEnemy() ||
		!m_pVehicleInterface)
		return;
	const Vector target = GetEnemy()->GetAimPointBody(GetEyePoint(), false);
	// Two separate tests, not a choice: when both conditions hold, both weapons fire in the same
	// think.
	if (HasConditionBit(COND_CAN_RANGE_ATTACK2))
	{
		m_pVehicleInterface->NPCAimSecondary(target);
		m_pVehicleInterface->NPCFireSecondary();
	}
	if (HasConditionBit(COND_CAN_RANGE_ATTACK1))
	{
		m_pVehicleInterface->NPCAimPrimary(target);
		m_pVehicleInterface->NPCFirePrimary();
	}
}

// Reports whether the primary weapon can fire now. A weapon still waiting for its ready time gives
// no condition at all, rather than a reason such as too far. A distance equal to either limit
// counts as in range.
int CNPC_VehicleDriver::RangeAttack1Condition(float dot, float distance)
{
	if (!m_pVehicleInterface || m_pVehicleInterface->PrimaryReadyTime() > gpGlobals->m_flCurTime)
		return COND_NONE;
	float minimum = 0.0f, maximum = 0.0f;
	m_pVehicleInterface->PrimaryWeaponRange(&minimum, &maximum);
	if (distance < minimum)
		return COND_TOO_CLOSE_TO_ATTACK;
	if (distance > maximum)
		return COND_TOO_FAR_TO_ATTACK;
	CBaseEntity *vehicle = m_hVehicleEntity.Get();
	CBaseEntity *enemy = GetEnemy();
	if (vehicle && enemy)
	{
		Vector forward;
		vehicle->GetDirectionVectors(&forward, nullptr, nullptr);
		Vector toEnemy = enemy->CurrentAbsOrigin() - CurrentAbsOrigin();
		VectorNormalize(toEnemy);
		// Both halves must hold to refuse the shot. With the enemy behind the vehicle, a dot of
		// 0.2 refuses it, while 0.8 or -0.8 lets it through.
		if (DotProduct(forward, toEnemy) < 0.0f && std::fabs(dot) < 0.5f)
			return COND_NOT_FACING_ATTACK;
	}
	return COND_CAN_RANGE_ATTACK1;
}

// Same as the primary check but without the facing test, so the secondary may fire at an enemy
// behind the vehicle.
int CNPC_VehicleDriver::RangeAttack2Condition(float dot, float distance)
{
	if (!m_pVehicleInterface || m_pVehicleInterface->SecondaryReadyTime() > gpGlobals->m_flCurTime)
		return COND_NONE;
	float minimum = 0.0f, maximum = 0.0f;
	m_pVehicleInterface->SecondaryWeaponRange(&minimum, &maximum);
	if (distance < minimum)
		return COND_TOO_CLOSE_TO_ATTACK;
	if (distance > maximum)
		return COND_TOO_FAR_TO_ATTACK;
	return COND_CAN_RANGE_ATTACK2;
}

// ---------------------------------------------------------------------------
// Following the route.

bool CNPC_VehicleDriver::OverrideMoveProgress(float interval)
{
	// Returns true on every path, even without a vehicle, so the NPC's own movement does not move
	// the driver. It only updates the wanted velocity or brakes; the throttle and steering are
	// left to DriveStep.
	CBaseEntity *vehicle = m_hVehicleEntity.Get();
	if (!vehicle)
		return true;
	CAI_Navigator *navigator = GetNavigator();
	if (m_flMaxSpeed != 0.0f && !vehicle->m_pParent.Get())
	{
		if (navigator && navigator->HasActiveRoute())
			FollowSpline(interval);
	}
	else if (m_pVehicleInterface)
		m_pVehicleInterface->NPCBrake();
	return true;
}

// Builds the curve from start to end, with before and after shaping it at its two ends. The caller
// may hand over an old segment as room: it is reset to defaults and reused, so nothing of its
// former curve is left. Without one, a new segment is allocated.
std::unique_ptr<DriverSplineSegment> CNPC_VehicleDriver::MakeSegment(const Vector &before, const Vector &start,
	const Vector &end, const Vector &after, std::unique_ptr<DriverSplineSegment> room)
{
	std::unique_ptr<DriverSplineSegment> segment = std::move(room);
	if (segment)
		*segment = DriverSplineSegment();
	else
		segment = std::make_unique<DriverSplineSegment>();
	segment->m_vecPoints[0] = before;
	segment->m_vecPoints[1] = start;
	segment->m_vecPoints[2] = end;
	segment->m_vecPoints[3] = after;
	// Must follow the four points, which it works from.
	segment->Prepare();
	return segment;
}

// The zero position tells DriveStep that there is nothing to drive to, and the missing segment
// tells FollowSpline to start a new curve. The navigator's route and m_hGoalEnt are left to the
// caller.
void CNPC_VehicleDriver::ClearWaypoints()
{
	m_vecDesiredPosition.Init();
	m_pCurrentSegment.reset();
	m_pNextSegment.reset();
}

// Looks up to two waypoints past the current one to shape the curve ahead. At the goal, or with
// nothing after it, both points stay at the desired position, so the curve ends there.
void CNPC_VehicleDriver::ComputePostPoints()
{
	m_vecPostPoint = m_vecDesiredPosition;
	m_vecPostPostPoint = m_vecDesiredPosition;
	CAI_Navigator *navigator = GetNavigator();
	const AI_Waypoint_t *current =
		navigator && navigator->GetPath() ? navigator->GetPath()->GetCurWaypoint() : nullptr;
	if (!current || (current->Flags() & WPFLAG_GOAL) || !current->GetNext())
		return;
	m_vecPostPoint = current->GetNext()->vecLocation;
	if (const AI_Waypoint_t *after = current->GetNext()->GetNext())
		m_vecPostPostPoint = after->vecLocation;
}

// Moves a target point along the spline at the vehicle's own speed and sets the velocity that
// leads to it. It first checks whether a waypoint was reached, since that changes the segments
// used below.
void CNPC_VehicleDriver::FollowSpline(float interval)
{
	CAI_Navigator *navigator = GetNavigator();
	const AI_Waypoint_t *waypoint =
		navigator && navigator->GetPath() ? navigator->GetPath()->GetCurWaypoint() : nullptr;
	if (!waypoint)
		return;
	if (!m_pCurrentSegment)
	{
		// There is no earlier waypoint yet, so the driver's own position stands in for both points
		// behind it.
		m_vecPrevPoint = m_vecPrevPrevPoint = CurrentAbsOrigin();
		m_vecDesiredPosition = waypoint->vecLocation;
		ComputePostPoints();
		m_pCurrentSegment = MakeSegment(m_vecPrevPrevPoint, m_vecPrevPoint, m_vecDesiredPosition, m_vecPostPoint);
		m_pNextSegment = MakeSegment(m_vecPrevPoint, m_vecDesiredPosition, m_vecPostPoint, m_vecPostPostPoint);
		// Starts a fifth of the way along, so that the point followed is ahead of the vehicle from
		// the first think.
		m_flDistanceAlongSpline = 0.2f;
	}

	Vector mins, maxs;
	CollisionProp()->LocalBoxToWorldBox(CollisionProp()->BoxMins(), CollisionProp()->BoxMaxs(), &mins, &maxs);
	// When WaypointReached returns false the drive goes on, and the next test uses the segments as
	// they are after the shift. Testing the next segment too catches a vehicle that missed the
	// current end plane but meets the one after.
	if (ClassifyBoxAgainstPlane(mins, maxs, m_pCurrentSegment->m_EndPlane) == 3 && WaypointReached())
		return;
	if (m_pNextSegment && ClassifyBoxAgainstPlane(mins, maxs, m_pNextSegment->m_EndPlane) == 3 && WaypointReached())
		return;
	// A teleport inside WaypointReached drops both segments though the route goes on; a later call
	// builds new ones from the new position.
	if (!m_pCurrentSegment)
		return;

	const DriverSplineSegment *segment =
		m_flDistanceAlongSpline > 1.0f && m_pNextSegment ? m_pNextSegment.get() : m_pCurrentSegment.get();
	CBaseEntity *vehicle = m_hVehicleEntity.Get();
	IPhysicsObject *body = vehicle ? vehicle->PhysicsObject() : nullptr;
	Vector velocity(0.0f, 0.0f, 0.0f);
	if (body)
		body->GetVelocity(&velocity, nullptr);
	const float speed = velocity.Length();
	// Keeps the division below from failing on a segment of no length, such as one whose points
	// coincide.
	const float length = segment->m_flLength > 0.0f ? segment->m_flLength : 1.0f;
	// Values from 0 to 1 lie on the current segment, from 1 to 2 on the next, so 1.3 is 0.3 along
	// the next one. At 400 inches a second, a think 0.1 seconds after the last adds 0.05 on a
	// segment 800 long. The clamp stops it at the end of the second segment.
	m_flDistanceAlongSpline += (gpGlobals->m_flCurTime - LastThinkSeconds()) * speed / length;
	m_flDistanceAlongSpline = std::clamp(m_flDistanceAlongSpline, 0.0f, 2.0f);
	float t = m_flDistanceAlongSpline;
	if (t > 1.0f && m_pNextSegment)
	{
		segment = m_pNextSegment.get();
		t -= 1.0f;
	}
	else
		segment = m_pCurrentSegment.get();

	const Vector point = segment->EvaluatePoint(t);
	Vector tangent = segment->EvaluateTangent(t);
	Vector toPoint = point - CurrentAbsOrigin();
	const float distance = VectorNormalize(toPoint);
	const float tangentLength = VectorNormalize(tangent);
	// Too far off the curve, it heads straight for the point: with a tangent length of 400, that
	// is beyond 300 units. A zero tangent also goes this way, which keeps it out of the division
	// below.
	if (0.75f * tangentLength < distance || tangentLength <= 0.0f)
		m_vecDesiredVelocity = toPoint * tangentLength;
	else
	{
		const float blend = distance / (0.5f * tangentLength);
		m_vecDesiredVelocity = tangent + (toPoint * tangentLength - tangent) * blend;
	}

	// Slower in sharp turns, never below the minimum fraction.
	Vector direction = m_vecDesiredVelocity;
	// Only the direction is used from here on; the length is replaced by the fraction of the top
	// speed.
	VectorNormalize(direction);
	Vector right(0.0f, 0.0f, 0.0f);
	if (vehicle)
		vehicle->GetDirectionVectors(nullptr, &right, nullptr);
	// With the wanted direction 30 degrees off the vehicle's forward, the dot with right is 0.5
	// and the fraction 0.5: 264 of a top speed of 528. At 90 degrees it is 0 and the minimum takes
	// over. Straight behind gives 1, as no turn is needed to reverse.
	const float fraction = std::max(1.0f - std::fabs(DotProduct(direction, right)), m_flDriversMinSpeed);
	m_vecDesiredVelocity = direction * fraction * m_flMaxSpeed;

	const int debug = g_debug_vehicledriver.GetInt();
	if (debug & kDebugPoints)
	{
		const Vector r15(15, 15, 15), r20(20, 20, 20), r10(10, 10, 10);
		DebugDraw::Box(m_vecPrevPrevPoint, -r15, r15, 128, 0, 0, 0, 0.1f);
		DebugDraw::Box(m_vecPrevPoint, -r20, r20, 255, 0, 0, 0, 0.1f);
		DebugDraw::Box(m_vecPostPoint, -r20, r20, 0, 128, 0, 0, 0.1f);
		DebugDraw::Box(m_vecPostPostPoint, -r20, r20, 0, 255, 0, 0, 0.1f);
		DebugDraw::Box(point, -r10, r10, 0, 0, 255, 0, 0.1f);
		DebugDraw::Line(point, point + tangent * 40.0f, 0, 0, 255, true, 0.1f);
		for (const DriverSplineSegment *s : {m_pCurrentSegment.get(), m_pNextSegment.get()})
		{
			if (!s)
				continue;
			// A level line lying in the end plane, drawn 100 units to each side of the waypoint to
			// show where the segment counts as finished.
			Vector across;
			VectorCrossProduct(s->m_EndPlane.normal, Vector(0, 0, 1), across);
			DebugDraw::Line(s->m_vecPoints[2] - across * 100.0f, s->m_vecPoints[2] + across * 100.0f, 255, 0, 0, true,
				0.1f);
		}
	}
	if ((debug & kDebugSegment) && m_pCurrentSegment)
	{
		const Vector r10(10, 10, 10);
		for (int i = 1; i <= 10; ++i)
		{
			const float at = static_cast<float>(i) * 0.1f;
			const Vector p = m_pCurrentSegment->EvaluatePoint(at);
			DebugDraw::Box(p, -r10, r10, 255, 0, 0, 0, 0.1f);
			DebugDraw::Line(p, p + m_pCurrentSegment->EvaluateTangent(at) * 10.0f, 255, 255, 0, true, 0.1f);
		}
	}
}

// Steps the route on by one waypoint. It returns true when the route is over, with the segments
// dropped, the task completed and the goal cleared; false means the drive goes on.
bool CNPC_VehicleDriver::WaypointReached()
{
	// The older point is shifted first, before its source is overwritten. The new one is where the
	// driver really is, not the waypoint's own position.
	m_vecPrevPrevPoint = m_vecPrevPoint;
	m_vecPrevPoint = CurrentAbsOrigin();
	CAI_Navigator *navigator = GetNavigator();
	CAI_Path *path = navigator ? navigator->GetPath() : nullptr;
	const AI_Waypoint_t *current = path ? path->GetCurWaypoint() : nullptr;
	bool finished = !current || (current->Flags() & WPFLAG_GOAL);
	if (finished)
	{
		if (navigator && current)
			navigator->AdvancePath();
	}
	else
	{
		CBaseEntity *corner = (current->Flags() & WPFLAG_PATHCORNER) ? current->hPathCorner.Get() : nullptr;
		// A corner can set the driver's fraction: 0.5 means half the vehicle's top speed from here
		// on, and zero leaves the speed alone. It is read before AdvancePath moves the route off
		// this waypoint.
		if (corner && corner->m_flSpeed > 0.0f)
		{
			if (corner->m_flSpeed <= 1.0f)
			{
				m_flDriversMaxSpeed = corner->m_flSpeed;
				RecalculateSpeed();
			}
			else
				Warning("path_track %s tried to tell the npc_vehicledriver to set speed to %.3f. npc_vehicledriver "
						"only accepts values between 0 and 1.\n",
					corner->GetEntityName(), corner->m_flSpeed);
		}
		navigator->AdvancePath();
		const AI_Waypoint_t *next = path->GetCurWaypoint();
		// The route can also run out on the advance itself, which ends the drive just like a goal
		// waypoint.
		finished = !next;
		if (next)
		{
			// On a route A, B, C, reaching A leaves B as the desired position and C as the point
			// after. The old next segment, A to B, becomes the current one, and the other is
			// refilled with B to C.
			m_vecDesiredPosition = next->vecLocation;
			ComputePostPoints();
			// The segment left behind takes the next one's points: a waypoint
			// reached allocates nothing.
			std::swap(m_pCurrentSegment, m_pNextSegment);
			m_pNextSegment = MakeSegment(m_vecPrevPoint, m_vecDesiredPosition, m_vecPostPoint, m_vecPostPostPoint,
				std::move(m_pNextSegment));
			// The curve moved up by one segment, so the parameter drops by one to stay at the same
			// place: 1.2 becomes 0.2. Reaching the plane early, at 0.9, gives 0.
			m_flDistanceAlongSpline = std::max(0.0f, m_flDistanceAlongSpline - 1.0f);
			CheckForTeleport();
			return false;
		}
	}
	// The goal is cleared along with the task; were it kept, SelectSchedule would start the same
	// drive again.
	ClearWaypoints();
	CompleteTask();
	m_hGoalEnt = nullptr;
	return true;
}

// Puts the vehicle at the goal corner if that corner has the teleport flag, and does nothing
// otherwise. The driver is moved along at once, because the waypoint step below records its
// position.
void CNPC_VehicleDriver::CheckForTeleport()
{
	auto *corner = dynamic_cast<CPathCorner *>(m_hGoalEnt.Get());
	CBaseEntity *vehicle = m_hVehicleEntity.Get();
	if (!corner || !vehicle || !(corner->m_spawnflags & kSpawnFlagPathCornerTeleport))
		return;
	AddEffectFlags(EF_NOINTERP);
	const CCollisionProperty *box = vehicle->CollisionProp();
	Vector origin = corner->CurrentAbsOrigin() + box->BoxCentre();
	// Lifts the vehicle by half its height and 8 more. For a box from 0 to 80, centred at 40, the
	// origin ends up 40 + 40 + 8 = 88 above the corner.
	origin.z += (box->BoxMaxs().z - box->BoxMins().z) * 0.5f + 8.0f;
	QAngle angles = corner->CurrentAbsAngles();
	CBaseEntity *next = corner->m_target ? gEntList.FindEntityNamed(nullptr, corner->m_target) : nullptr;
	if (next)
	{
		// Faces the vehicle towards the corner's own target if there is one, else it takes the
		// corner's angles. The yaw is turned back by 90 degrees: a direction along +y gives 90 and
		// ends as 0.
		const Vector direction = next->CurrentAbsOrigin() - corner->CurrentAbsOrigin();
		DirectionToAngles(direction, angles);
		angles.y -= 90.0f;
	}
	// A zero velocity, so that the speed from before the jump is not carried to the new place.
	const Vector still(0.0f, 0.0f, 0.0f);
	vehicle->TeleportTo(&origin, &angles, &still);
	SetAbsoluteOrigin(vehicle->GetWorldCentre());
	SetAbsoluteAngles(vehicle->CurrentAbsAngles());
	m_vecPrevPoint = corner->CurrentAbsOrigin();
	CAI_Navigator *navigator = GetNavigator();
	if (navigator && navigator->HasActiveRoute())
		WaypointReached();
	// The old curve starts where the vehicle no longer is, so FollowSpline must lay a new one.
	ClearWaypoints();
}

// ---------------------------------------------------------------------------
// Driving.

void CNPC_VehicleDriver::DriveStep()
{
	// Turns the wanted velocity into one throttle or brake call and one steering call. It needs
	// the physics body, since the choice rests on the real speed.
	CBaseEntity *vehicle = m_hVehicleEntity.Get();
	IPhysicsObject *body = vehicle ? vehicle->PhysicsObject() : nullptr;
	if (!body || !m_pVehicleInterface)
		return;
	Vector velocity;
	body->GetVelocity(&velocity, nullptr);
	// Leaves velocity as a bare direction and keeps its length in speed; the tests below rely on
	// that.
	const float speed = VectorNormalize(velocity);
	// Stopped, or with no waypoint to go to. At 1 inch a second or less it counts as standing and
	// is not braked.
	if (m_flMaxSpeed == 0.0f || m_vecDesiredPosition == Vector(0.0f, 0.0f, 0.0f))
	{
		if (speed > 1.0f)
			m_pVehicleInterface->NPCBrake();
		return;
	}
	if (g_debug_vehicledriver.GetInt() & kDebugPoints)
	{
		const Vector r20(20, 20, 20);
		DebugDraw::Box(m_vecDesiredPosition, -r20, r20, 0, 255, 0, 0, 0.1f);
		DebugDraw::Line(CurrentAbsOrigin(), CurrentAbsOrigin() + m_vecDesiredVelocity, 0, 255, 0, true, 0.1f);
	}
	Vector desired = m_vecDesiredVelocity;
	m_flGoalSpeed = VectorNormalize(desired);

	Vector forward, right;
	vehicle->GetDirectionVectors(&forward, &right, nullptr);
	const bool ahead = DotProduct(forward, desired) >= 0.0f;

	// Throttles when too slow or moving against the wanted direction. Above the goal speed it
	// coasts, and brakes only past 200 more: with a goal of 400, it throttles at 350, coasts at
	// 550 and brakes at 650. The gap keeps it from switching between throttle and brake around the
	// goal.
	if (DotProduct(velocity, desired) < 0.0f || speed < m_flGoalSpeed)
	{
		if (ahead)
			m_pVehicleInterface->NPCThrottleForward();
		else
			m_pVehicleInterface->NPCThrottleReverse();
	}
	else if (m_flGoalSpeed < speed - 200.0f)
		m_pVehicleInterface->NPCBrake();
	else
		m_pVehicleInterface->NPCThrottleCentre();

	// The vehicle's steering angle scales the turn: at 45 degrees, a wanted direction straight to
	// the right gives 45 / 90 * 1 = 0.5.
	float steer = m_flSteering / 90.0f * DotProduct(right, desired);
	// In reverse the same wheel angle swings the vehicle the other way, so the sign is flipped.
	// The turn calls below take a positive amount, with the side given by the call.
	if (!ahead)
		steer = -steer;
	if (steer < 0.0f)
		m_pVehicleInterface->NPCTurnLeft(-steer);
	else if (steer > 0.0f)
		m_pVehicleInterface->NPCTurnRight(steer);
	else
		m_pVehicleInterface->NPCTurnCentre();
}
