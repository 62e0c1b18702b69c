// Assaults: rally points ("assault_rallypoint"), assault points
// ("assault_assaultpoint"), the assault goal ("ai_goal_assault") and the
// assault behaviour that runs them.
//
// A rally point is where an NPC gathers and waits for the cue; it names the
// first assault point of a chain and is locked by the NPC that chose it. An
// assault point names the next point, how long to hold it
// ("assaulttimeout"), whether seeing an enemy clears it ("clearoncontact")
// and how strictly it is held ("strict"); spawn flag 1 clears it on arrival,
// the last point of a chain fires "OnAssaultClear". The goal hands its
// actors the rally point name, the cue ("AssaultCue": 1 its "BeginAssault"
// input, 2 hearing combat, 3 no waiting) and the selection method
// ("RallySelectMethod": 0 by priority, the nearest of equals; 1 at random).
//
// The behaviour moves to the rally point, faces it and waits for the cue
// (playing the point's rally sequence or facing an enemy), waits the point's
// "assaultdelay", then takes the chain point by point. It accepts shooting
// positions only within 35.9 units of the point it holds. Its schedules and
// tasks are numbered from 100000 and loaded once per schedule generation.
//
// A point that is gone ends the assault: every step that reads the rally or
// assault point checks its handle first and, when it no longer resolves,
// ends the assault (cue 0) instead of reading it.
//
// Hearing combat (cue 2) ends the cue wait without storing the cue, so the
// NPC waits the rally delay and holds the rally point again until a
// received cue of 2 (or 4) arrives; only "BeginAssault" (1), cue 3 or a
// stored cue move it on.
#pragma once

#include "server/ai_behaviors/ai_behavior.h"
#include "server/ai_behaviors/ai_goalentity.h"
#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"
#include "tier1/convar.h"

class CRallyPoint : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CRallyPoint"; }
	int GetCapabilityFlags() override;

	// Held by the locker unless a living entity holds it already.
	bool Lock(CBaseEntity *locker);
	// Freed unless another existing entity holds it.
	bool Unlock(CBaseEntity *unlocker);
	bool IsLocked() { return m_hLockedBy.Get() != nullptr; }

	string_t m_AssaultPointName = nullptr;
	string_t m_RallySequenceName = nullptr;
	float m_flAssaultDelay = 0.0f;
	int32 m_iPriority = 0;
	int32 m_iStrictness = 0;
	bool m_bForceCrouch = false;
	bool m_bIsUrgent = false;
	CBaseEntityOutput m_OnArrival;
	CHandle<CBaseEntity> m_hLockedBy;
};

// Spawn flag: the point counts as cleared on arrival.
#define SF_ASSAULTPOINT_CLEARONARRIVAL 0x00000001

class CAssaultPoint : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CAssaultPoint"; }
	int GetCapabilityFlags() override;

	void InputSetClearOnContact(inputdata_t &data) { m_bClearOnContact = data.ValueAsBool(); }
	void InputSetAllowDiversion(inputdata_t &data) { m_bAllowDiversion = data.ValueAsBool(); }
	void InputSetForceClear(inputdata_t &data) { m_bInputForcedClear = data.ValueAsBool(); }

	string_t m_AssaultHintGroup = nullptr;
	string_t m_NextAssaultPointName = nullptr;
	CBaseEntityOutput m_OnAssaultClear;
	float m_flAssaultTimeout = 0.0f;
	bool m_bClearOnContact = false;
	bool m_bAllowDiversion = false;
	float m_flAllowDiversionRadius = 0.0f;
	bool m_bNeverTimeout = false;
	int32 m_iStrictness = 0;
	bool m_bForceCrouch = false;
	bool m_bIsUrgent = false;
	bool m_bInputForcedClear = false;
	CBaseEntityOutput m_OnArrival;
};

class CAI_AssaultBehavior;

class CAI_AssaultGoal : public CAI_GoalEntity
{
public:
	typedef CAI_GoalEntity BaseClass;
	DECLARE_DATADESC();

	void EngageActor(CAI_BaseNPC *actor) override;
	void DisengageActor(CAI_BaseNPC *actor) override;
	void InputBeginAssault(inputdata_t &data);

	// The first assault behaviour of the NPC's list.
	static bool FindAssaultBehavior(CAI_BaseNPC *npc, CAI_AssaultBehavior **behavior);

	string_t m_RallyPoint = nullptr;
	int32 m_AssaultCue = 0;
	int32 m_RallySelectMethod = 0;
};

enum AssaultCue_t
{
	CUE_NO_ASSAULT = 0,
	CUE_ENTITY_INPUT = 1,
	CUE_PLAYER_GUNFIRE = 2,
	CUE_DONT_WAIT = 3,
	CUE_COMMANDER = 4,
};

// The host notices of the assault's steps (CAI_BaseNPC::NoteStandoffEvent).
enum
{
	AE_ASSAULT_HIT_RALLY_POINT = 1000,
	AE_ASSAULT_HIT_ASSAULT_POINT,
	AE_ASSAULT_HEADING_RALLY_POINT,
	AE_ASSAULT_HEADING_ASSAULT_POINT,
	AE_ASSAULT_OUT_OF_AMMO,
	AE_ASSAULT_HURT_AT_RALLY,
};

class CAI_AssaultBehavior : public CAI_Behavior<>
{
public:
	DECLARE_DATADESC_MAP()

	enum
	{
		SCHED_MOVE_TO_RALLY_POINT = NEXT_SCHEDULE,
		SCHED_ASSAULT_FAILED_TO_MOVE,
		SCHED_FAIL_MOVE_TO_RALLY_POINT,
		SCHED_MOVE_TO_ASSAULT_POINT,
		SCHED_HOLD_RALLY_POINT,
		SCHED_HOLD_ASSAULT_POINT,
		SCHED_WAIT_AND_CLEAR,
		SCHED_ASSAULT_MOVE_AWAY,
		SCHED_CLEAR_ASSAULT_POINT,
	};
	enum
	{
		TASK_GET_PATH_TO_RALLY_POINT = NEXT_TASK,
		TASK_FACE_RALLY_POINT,
		TASK_GET_PATH_TO_ASSAULT_POINT,
		TASK_FACE_ASSAULT_POINT,
		TASK_HIT_ASSAULT_POINT,
		TASK_HIT_RALLY_POINT,
		TASK_AWAIT_CUE,
		TASK_AWAIT_ASSAULT_TIMEOUT,
		TASK_ANNOUNCE_CLEAR,
		TASK_WAIT_ASSAULT_DELAY,
		TASK_ASSAULT_DEFER_SCHEDULE_SELECTION = NEXT_TASK + 11,
	};

	CAI_AssaultBehavior();
	~CAI_AssaultBehavior() override = default;

	const char *GetComponentClassName() override { return "CAI_AssaultBehavior"; }
	const char *GetBehaviorName() override { return "Assault"; }
	bool WantsControl() override;
	void OnReleaseControl() override;
	void CollectConditions() override;
	CAI_ClassIdSpaces *GetClassIdSpaces() override { return &s_ClassIdSpaces; }
	int DrawDebugTextLines(int line) override;
	void OnHostRemoval() override;
	void NoteNewSchedule(int localScheduleId) override;
	int SelectSchedule() override;
	void StartTask(const AI_TaskEntry *task) override;
	void RunTask(const AI_TaskEntry *task) override;
	int AdaptScheduleType(int scheduleType) override;
	const char *GetSchedulingClassName() override { return "CAI_AssaultBehavior"; }
	void AddScheduleInterrupts() override;
	bool IsShootPositionValid(const Vector &position, CAI_Hint *hint, CBaseEntity *target) override;
	float TacticalSearchLimit() override { return 35.9f; }
	bool CanUseNow(bool forced) override;
	void AfterHostRestore() override;
	DataDescMap *GetDataDescription() override { return &m_DataMap; }
	virtual bool AreClassSchedulesLoaded() { return s_LoadRecord.loaded; }

	void SetParameters(const char *rallyPointName, int cue, int selectMethod);
	void SetParameters(CBaseEntity *rallyEntity, int cue);
	CRallyPoint *FindBestRallyPointInRadius(const Vector &centre, float radius);
	void TakeCue(int cue);
	bool AssaultHasBegun();
	bool CheckCue();
	bool AssaultPointIsStrict();
	bool CurrentPointForcesCrouch();
	bool CurrentPointIsUrgent();
	bool DiversionAllowedNow();
	void ResetHostSchedule();
	void ResetAssault();
	// Ends the assault because a point it needs is gone.
	void EndLostAssault();
	bool UpdateForcedCrouch();
	void ArriveAtAssaultPoint();
	void AdvanceAssaultPoint();

	CRallyPoint *RallyPoint() { return static_cast<CRallyPoint *>(m_hRallyPoint.Get()); }
	CAssaultPoint *AssaultPoint() { return static_cast<CAssaultPoint *>(m_hAssaultPoint.Get()); }

	static bool LoadSchedules();

	CHandle<CBaseEntity> m_hAssaultPoint;
	CHandle<CBaseEntity> m_hRallyPoint;
	int32 m_AssaultCue = CUE_NO_ASSAULT;
	int32 m_ReceivedAssaultCue = CUE_NO_ASSAULT;
	bool m_bHitRallyPoint = false;
	bool m_bHitAssaultPoint = false;
	bool m_bDiverting = false;
	float m_flLastSawAnEnemyAt = 0.0f;
	float m_flTimeDeferScheduleSelection = 0.0f;
	string_t m_AssaultPointName = nullptr;

	static CAI_ClassIdSpaces s_ClassIdSpaces;
	static AI_ClassLoadRecord s_LoadRecord;

private:
	void BeginFromRallyPoint();
	void ForceCrouchOn();
	void ForceCrouchOff();
	void StartPathToPoint(CBaseEntity *point);
	void FaceTowardYaw(float yaw);
	// Whether the assault point asks to be cleared (by input, or by contact
	// while the host sees an enemy).
	bool PointClearedNow();
};

// "ai_debug_assault" (default "0"): draws the assault moves.
extern ConVar ai_debug_assault;
