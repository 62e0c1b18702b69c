// "npc_vehicledriver" (CNPC_VehicleDriver): an invisible NPC that drives a
// four-wheel vehicle (map key "vehicle") along a chain of path corners and
// fires the vehicle's guns at its enemy. It sits at the vehicle's centre,
// has no body of its own (not drawn, not solid, not damageable) and drives
// only through the vehicle's NPC-driver operations (IServerVehicle): the
// navigator's route between path corners is smoothed into Catmull-Rom
// segments, and each think sets throttle, brake and steering so that the
// vehicle follows the curve.
//
// Speeds: "drivermaxspeed" and "driverminspeed" are fractions (0..1) of the
// vehicle's top speed; a path corner's "speed" up to 1 sets the maximum
// fraction when the driver passes it, a larger one is refused with
// "path_track %s tried to tell the npc_vehicledriver to set speed to %.3f.
// npc_vehicledriver only accepts values between 0 and 1.\n".
//
// Inputs: "SetDriversMaxSpeed", "SetDriversMinSpeed" (float), "StartForward",
// "Stop", "StartFiring", "StopFiring", "GotoPathCorner" (path corner name).
// "g_debug_vehicledriver" bit 1 draws its points and targets, bit 2 the
// current segment.
//
// At level start it binds its vehicle or removes itself with one of
// "npc_vehicledriver %s has no vehicle to drive.\n", "npc_vehicledriver %s
// couldn't find his vehicle named %s.\n", "npc_vehicledriver %s doesn't
// know how to drive vehicle %s.\n".
#pragma once

#include <memory>

#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default.h"
#include "server/ai/driversplinesegment.h"

class IServerVehicle;

// Spawn flag: waits, inactive, until an input provokes it.
#define SF_VEHICLEDRIVER_INACTIVE 0x100

class CNPC_VehicleDriver : public CAI_BaseNPC
{
public:
	typedef CAI_BaseNPC BaseClass;
	DECLARE_DATADESC();

	// The driver's own schedule and task ids (class-local).
	enum
	{
		SCHED_VEHICLEDRIVER_INACTIVE = LAST_SHARED_SCHEDULE,
		SCHED_VEHICLEDRIVER_COMBAT_WAIT,
		SCHED_VEHICLEDRIVER_DRIVE_PATH,
	};
	enum
	{
		TASK_VEHICLEDRIVER_GET_PATH = LAST_SHARED_TASK,
	};

	CNPC_VehicleDriver();
	~CNPC_VehicleDriver() override;

	const char *GetDeclaredClassName() override { return "CNPC_VehicleDriver"; }
	const char *GetSchedulingClassName() override { return "CNPC_VehicleDriver"; }
	CAI_ClassIdSpaces *GetClassIdSpaces() override;
	bool AreClassSchedulesLoaded() override;
	void PrecacheAssets() override;
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;
	void AfterRestore() override;
	void PrepareForRemoval() override;
	int GetBloodKind() override { return -1; }
	int GetRelationshipClass() override { return 0; }
	// Neutral toward players while the global state "vehicledriver_ignores_players"
	// is on; otherwise the relationship tables' answer.
	int RelationTo(CBaseEntity *target) override;
	void DecideThinkEfficiency(bool inPVS) override;
	float DefaultGoalTolerance() override { return 48.0f; }
	void PrescheduleThink() override;
	int SelectSchedule() override;
	int AdaptScheduleType(int scheduleType) override;
	void StartTask(const AI_TaskEntry *task) override;
	void RunTask(const AI_TaskEntry *task) override;
	int RangeAttack1Condition(float dot, float distance) override;
	int RangeAttack2Condition(float dot, float distance) override;
	bool OverrideMoveProgress(float interval) override;

	// One control step of throttle, brake and steering toward the desired
	// velocity.
	virtual void DriveStep();

	void RecalculateSpeed();
	void ClearWaypoints();
	void ComputePostPoints();
	// A waypoint was reached: the next segment becomes current; true when
	// the route is finished.
	bool WaypointReached();
	void CheckForTeleport();
	void FollowSpline(float interval);

	IServerVehicle *DrivenVehicleInterface() const { return m_pVehicleInterface; }
	const DriverSplineSegment *CurrentSegment() const { return m_pCurrentSegment.get(); }

	void InputSetDriversMaxSpeed(inputdata_t &data);
	void InputSetDriversMinSpeed(inputdata_t &data);
	void InputStartForward(inputdata_t &data);
	void InputStop(inputdata_t &data);
	void InputStartFiring(inputdata_t &data);
	void InputStopFiring(inputdata_t &data);
	void InputGotoPathCorner(inputdata_t &data);

	string_t m_iszVehicleName = nullptr;
	IServerVehicle *m_pVehicleInterface = nullptr;
	CHandle<CBaseEntity> m_hVehicleEntity;
	Vector m_vecDesiredVelocity{0.0f, 0.0f, 0.0f};
	Vector m_vecDesiredPosition{0.0f, 0.0f, 0.0f};
	Vector m_vecPrevPoint{0.0f, 0.0f, 0.0f};
	Vector m_vecPrevPrevPoint{0.0f, 0.0f, 0.0f};
	Vector m_vecPostPoint{0.0f, 0.0f, 0.0f};
	Vector m_vecPostPostPoint{0.0f, 0.0f, 0.0f};
	float m_flDistanceAlongSpline = 0.2f;
	float m_flDriversMaxSpeed = 0.0f;
	float m_flDriversMinSpeed = 0.0f;
	float m_flMaxSpeed = 0.0f;
	float m_flGoalSpeed = 0.0f;
	float m_flSteering = 45.0f;

private:
	// A prepared segment through the four points, in the room given when
	// there is one.
	std::unique_ptr<DriverSplineSegment> MakeSegment(const Vector &before, const Vector &start, const Vector &end,
		const Vector &after, std::unique_ptr<DriverSplineSegment> room = nullptr);
	void RemoveSelf();
	void AttackStep(bool primary);

	std::unique_ptr<DriverSplineSegment> m_pCurrentSegment;
	std::unique_ptr<DriverSplineSegment> m_pNextSegment;
	// Not saved: the goal speed the spawn starts from.
	float m_flInitialGoalSpeed = 0.0f;
};
