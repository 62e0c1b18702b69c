// The NPC base class. So far: its class set-up, which the world entity runs
// once per level (it registers the base NPC's names for the level: the
// default activity names of the NPC activity table), and the least of an
// NPC that the model-animation and scene code ask for: conditions (whether
// it is in a player's visible set), its schedule type, task and activity,
// interruptibility and scene lock, how high it steps and whether it agrees
// to be set on fire, and a navigator, motor and look and facing targets
// that record what they are asked.
#pragma once

#include "server/animation/baseflex.h"

// Conditions an NPC gathers each think.
#define COND_IN_PVS 1
// Tasks the scene code asks about.
#define TASK_PLAY_SCENE 119
#define TASK_STOP_MOVING 122
#define TASK_WAIT_FOR_MOVEMENT 127

class CAI_BaseNPC : public CBaseFlex
{
public:
	typedef CBaseFlex BaseClass;

	const char *GetDeclaredClassName() override { return "CAI_BaseNPC"; }
	bool IsNonPlayerCharacter() override { return true; }

	// The base class's schedules, when no schedule is held yet: registers the
	// base NPC's ids (RegisterBaseIds). Always true.
	static bool InitDefaultSchedules();
	// Registers the base NPC's names for the level: the default activity
	// names into the NPC activity table.
	static void RegisterBaseIds();

	// Conditions, numbered from 0 (at most 256).
	bool HasCondition(int condition) const;
	void SetCondition(int condition);
	void ClearCondition(int condition);

	// The highest step the NPC climbs (18 in the base).
	virtual float MaxStepUp() const { return 18.0f; }
	// Whether the NPC agrees to be set on fire by the game (true in the base).
	virtual bool ReservedHook350() { return true; }

	int CurrentScheduleType() const { return m_nScheduleType; }
	void SetScheduleOfType(int type) { m_nScheduleType = type; }
	bool IsInterruptible() const { return m_bInterruptible; }
	int CurrentTask() const { return m_nTask; }
	int CurrentActivity() const { return m_nActivity; }
	// Keeps the NPC in its scene for the seconds from now (the latest wins).
	void AddSceneLockTime(float seconds);
	float HullWidth() const { return m_flHullWidth; }

	// Navigator: a route to a goal entity, stopping, time to the goal.
	bool SetGoalEntity(CBaseEntity *target, int activity, float tolerance, float arrivalDistance);
	void StopMoving(bool immediately);
	bool HasActiveRoute() const { return m_bHasRoute; }
	float TimeToGoal() const { return m_flTimeToGoal; }
	// Look and facing targets, and the motor's yaw.
	void AddLookTargetEntity(CBaseEntity *target, float intensity, float duration, float ramp);
	void AddFacingTargetEntity(CBaseEntity *target, float intensity, float duration, float ramp);
	void SetIdealYawAndTurn(float yaw) { m_flIdealYaw = yaw; }

	// The state the recording parts keep (tests set and read it).
	int m_nScheduleType = 0;
	bool m_bInterruptible = true;
	int m_nTask = 0;
	int m_nActivity = 0;
	float m_flSceneLockUntil = 0.0f;
	float m_flHullWidth = 26.0f;
	bool m_bHasRoute = false;
	bool m_bAcceptsGoals = true;
	float m_flTimeToGoal = 0.0f;
	CHandle<CBaseEntity> m_hGoalEntity;
	int m_nGoalActivity = 0;
	int m_nStops = 0;
	CHandle<CBaseEntity> m_hLookTarget;
	float m_flLookIntensity = 0.0f;
	CHandle<CBaseEntity> m_hFacingTarget;
	float m_flIdealYaw = 0.0f;
	string_t m_iszSceneCustomMoveSeq = nullptr;

private:
	uint32 m_Conditions[8] = {};
};
