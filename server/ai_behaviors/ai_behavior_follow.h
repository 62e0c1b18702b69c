// The follow behaviour: an NPC keeps station near a leader (a player,
// another NPC or a point entity). It is idle until a follow target is set,
// directly (SetFollowTarget) or by an "ai_goal_follow" goal (SetFollowGoal);
// it then joins the leader's formation (g_AIFormationManager), whose slot
// gives its follow goal: a place near the leader with a range, a vertical
// range and the formation's tolerances.
//
// While following it wants control whenever its host may be interrupted:
// it walks or runs to the goal when the leader moved past the formation's
// move tolerance or the NPC is out of range, faces the leader (or, after
// standing a while, spreads its facing around the group) when in place,
// stands at follow-wait hints (type 900) near the goal, keeps its cover and
// shooting positions near the goal in combat, and gives way to a pushing
// player. A failed move waits 1 to 3 s (or until the leader moves); a move
// that fails near the goal marks the leader unreachable until it moves.
//
// Its schedules, tasks and conditions are numbered from 100000 and loaded
// once per schedule generation. Saved: the target, the goal, the timers and
// the failure record; the formation membership is not saved but rebuilt
// when the restored NPC precaches (a full formation then drops the target).
// An NPC removed without dying leaves its formation too, so that no member
// record outlives its follower.
//
// Console: "ai_debug_follow" (debug lines through the NPC's printer),
// "ai_follow_use_points", "ai_follow_use_points_when_moving".
#pragma once

#include "game_shared/util/simtimer.h"
#include "server/ai_behaviors/ai_behavior.h"
#include "server/ai_behaviors/ai_formation.h"
#include "server/ai_behaviors/ai_goalentity.h"
#include "server/ai_behaviors/ai_movemonitor.h"
#include "tier1/convar.h"

// The follow-wait hint: a standing place near the follow goal.
#define HINT_FOLLOW_WAIT_POINT 900

struct AI_FollowParams_t
{
	DECLARE_DATADESC_MAP()

	int32 formation = 0;     // 0..6, clamped by the formation table
};

class CAI_FollowBehavior : public CAI_Behavior<>
{
public:
	DECLARE_DATADESC_MAP()

	enum
	{
		SCHED_FOLLOWER_MOVE_AWAY_FAIL = NEXT_SCHEDULE,
		SCHED_FOLLOWER_MOVE_AWAY_END,
		SCHED_FOLLOW,
		SCHED_FOLLOWER_IDLE_STAND,
		SCHED_MOVE_TO_FACE_FOLLOW_TARGET,
		SCHED_FACE_FOLLOW_TARGET,
		SCHED_FOLLOWER_GO_TO_WAIT_POINT,
		SCHED_FOLLOWER_GO_TO_WAIT_POINT_FAIL,
		SCHED_FOLLOWER_STAND_AT_WAIT_POINT,
	};
	enum
	{
		TASK_CANT_FOLLOW = NEXT_TASK,
		TASK_FACE_FOLLOW_TARGET,
		TASK_MOVE_TO_FOLLOW_POSITION,
		TASK_GET_PATH_TO_FOLLOW_POSITION,
		TASK_SET_FOLLOW_TARGET_MARK,
		TASK_FOLLOWER_FACE_TACTICAL,
		TASK_SET_FOLLOW_DELAY,
		TASK_GET_PATH_TO_FOLLOW_POINT,
		TASK_ARRIVE_AT_FOLLOW_POINT,
		TASK_SET_FOLLOW_POINT_STAND_SCHEDULE,
		TASK_BEGIN_STAND_AT_WAIT_POINT,
	};
	enum
	{
		COND_TARGET_MOVED_FROM_MARK = NEXT_CONDITION,
		COND_FOUND_WAIT_POINT,
		COND_FOLLOW_DELAY_EXPIRED,
		COND_FOLLOW_TARGET_VISIBLE,
		COND_FOLLOW_TARGET_NOT_VISIBLE,
		COND_FOLLOW_WAIT_POINT_INVALID,
		COND_FOLLOW_PLAYER_IS_LIT,
		COND_FOLLOW_PLAYER_IS_NOT_LIT,
	};

	explicit CAI_FollowBehavior(const AI_FollowParams_t &params = AI_FollowParams_t());
	// Leaves the formation when the NPC goes without dying first.
	~CAI_FollowBehavior() override;

	// The first follow behaviour among the entity's behaviours (an NPC's),
	// or null.
	static CAI_FollowBehavior *FindOn(CBaseEntity *entity);

	const char *GetComponentClassName() override { return "CAI_FollowBehavior"; }
	void CompleteTask(bool ignoreFailure = false) override;
	const char *GetBehaviorName() override { return "Follow"; }
	bool WantsControl() override;
	void OnTakeControl() override;
	void OnReleaseControl() override;
	void CollectConditions() override;
	CAI_ClassIdSpaces *GetClassIdSpaces() override { return &s_ClassIdSpaces; }
	int DrawDebugTextLines(int line) override;
	void PrecacheAssets() override;
	void OnHostRemoval() override;
	void OnHostDeathCleanup(CBaseEntity *killer, bool fireDeathOutput) override;
	void NoteNewSchedule(int localScheduleId) override;
	int SelectSchedule() override;
	int ChooseFailureSchedule(int failedSchedule, int failedTask, AI_TaskFailureCode_t failureCode) override;
	void StartTask(const AI_TaskEntry *task) override;
	void RunTask(const AI_TaskEntry *task) override;
	int AdaptScheduleType(int scheduleType) override;
	const char *GetSchedulingClassName() override { return "CAI_FollowBehavior"; }
	void AddScheduleInterrupts() override;
	int MapActivityForNPC(int activity) override;
	bool CurrentTaskMoves() override;
	void OnNavigationFailed() override;
	void OnArrivedAtGoal() override;
	bool AcceptsHint(CAI_Hint *hint) override;
	bool IsCoverPositionValid(const Vector &position, CAI_Hint *hint) override;
	bool IsShootPositionValid(const Vector &position, CAI_Hint *hint, CBaseEntity *target) override;
	bool ForcesSensing() override;
	DataDescMap *GetDataDescription() override { return &m_DataMap; }
	virtual bool IsFarFromFollowTarget();
	virtual bool IsTargetUnreachable() { return m_bTargetUnreachable; }
	virtual bool ShouldFollow();
	virtual bool IsChaseGoalInRange();
	virtual bool SchedulesLoaded() { return s_LoadRecord.loaded; }

	void SetFollowTarget(CBaseEntity *leader, bool finishCurSchedule = false);
	CBaseEntity *GetFollowTarget() { return m_hFollowTarget.Get(); }
	bool SetFollowGoal(CAI_GoalEntity *goal);
	void ClearFollowGoal(CAI_GoalEntity *goal);
	void SetParameters(const AI_FollowParams_t &params);
	const AI_FollowParams_t &GetParameters() const { return m_params; }
	// The formation manager changed the group's formation: the number, no
	// mark, the leader counts as moved, reachable again.
	void NoteFormationChanged(int formation);

	void NoteFailedFollow();
	void NoteSuccessfulFollow();
	bool IsMovingToFollowPosition();
	bool IsActivelyFollowing();

	bool IsFollowGoalInRange(float tolerance, float zTolerance, int flags);
	bool UpdateFollowPosition();
	bool IsFollowTargetInRange();
	bool ShouldMoveToFollowTarget();
	const AI_FollowNavInfo_t &GetFollowGoalInfo() const { return m_FollowNavGoal; }
	const AI_FormationMemberHandle_t &GetFormationMembership() const { return m_FormationMembership; }

	bool HasFollowPoint();
	Vector GetFollowPoint();
	bool IsFollowPointInRange();
	bool ShouldIgnoreFollowPointFacing();
	void SetFollowPoint(CAI_Hint *hint);
	void ClearFollowPoint();
	CAI_Hint *FindFollowPoint();

	int SelectFollowPointSchedule();
	int SelectFormationMoveSchedule();
	int SelectPositionSchedule();

	static bool LoadSchedules();

	CHandle<CBaseEntity> m_hFollowTarget;
	AI_FollowNavInfo_t m_FollowNavGoal;
	float m_flTimeUpdatedFollowPosition = 0.0f;
	bool m_bFirstFacing = false;
	float m_flTimeFollowTargetVisible = 0.0f;
	CAI_MoveMonitor m_TargetMonitor;
	bool m_bTargetUnreachable = false;
	int32 m_nFailedFollowAttempts = 0;
	float m_flTimeFailFollowStarted = 0.0f;
	Vector m_vFollowMoveAnchor{0.0f, 0.0f, 0.0f};
	bool m_bMovingToCover = false;
	float m_flOriginalEnemyDiscardTime = 0.0f;
	CRandStopwatch m_FollowDelay;
	int32 m_CurrentFollowActivity = 0;
	CRandSimTimer m_TimeBlockUseWaitPoint;
	CSimTimer m_TimeCheckForWaitPoint;
	CAI_Hint *m_pInterruptWaitPoint = nullptr;
	CRandSimTimer m_TimeBeforeSpreadFacing;
	CRandSimTimer m_TimeNextSpreadFacing;
	AI_FormationMemberHandle_t m_FormationMembership;
	AI_FollowParams_t m_params;
	CHandle<CBaseEntity> m_hFollowGoalEnt;

	static CAI_ClassIdSpaces s_ClassIdSpaces;
	static AI_ClassLoadRecord s_LoadRecord;

private:
	bool IsFollowScheduleRunning();
	void MarkLeader(float tolerance);
	void DropFollowPoint(float delay);
	void FaceStep();
	bool CheckFaceTarget(Vector &position);
	Vector GetFollowTargetViewPoint();
	void MoveStep(const AI_TaskEntry *task);
	void PathStep();
	void DebugLine(const char *text);
};

// The follow goal ("ai_goal_follow"): starts and stops the follow behaviour
// of its actors with itself as the follow goal and its "Formation". Without
// a goal entity, in a one-player game, the player whom the actor likes
// becomes the goal. "OutsideTransition" suspends its actors until the next
// restore.
class CAI_FollowGoal : public CAI_GoalEntity
{
public:
	typedef CAI_GoalEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CAI_FollowGoal"; }
	void EngageActor(CAI_BaseNPC *actor) override;
	void DisengageActor(CAI_BaseNPC *actor) override;
	virtual void InputOutsideTransition(inputdata_t &data);

	int32 m_iFormation = 0;
};

extern ConVar ai_debug_follow;
extern ConVar ai_follow_use_points;
extern ConVar ai_follow_use_points_when_moving;
