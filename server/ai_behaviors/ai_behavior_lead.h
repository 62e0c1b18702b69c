// The lead behaviour: an NPC leads the single player to a goal. It fetches
// the player for its start line, may first wait at a wait point (until the
// player comes within the wait distance, or with none until it sees the
// player), walks or runs its route while the player follows, pauses for a
// lagging player, goes back for a lost one (or waits idle), and waits at the
// goal until the player comes closer than the lead distance or within the
// success distance (or a goal's "SetSuccess"). It reports arrival (0),
// arrival done (1), success (2) and done (4) to its handler (normally the
// "ai_goal_lead" that started it), which may add response-rule modifiers to
// each lead concept ("TLK_LEAD_START", "TLK_LEAD_ARRIVAL", ...).
//
// With more than one player slot the behaviour never wants control. A lead
// distance of 0 means 64 and a retrieve distance of 0 the lead distance plus
// 24. Its schedules, tasks and conditions are numbered from 100000 and
// loaded once per schedule generation; the request's flags, retrieval
// settings and the whole lead state are saved, and the handler is found
// again from its entity after a restore.
#pragma once

#include "game_shared/util/simtimer.h"
#include "server/ai_behaviors/ai_behavior.h"
#include "server/ai_behaviors/ai_movemonitor.h"
#include "server/core/entity/ehandle.h"

// Request flags.
#define AILF_NO_DEF_SUCCESS 0x01   // no built-in success test
#define AILF_USE_GOAL_FACING 0x04  // face the goal entity's yaw on arrival

struct AI_LeadArgs_t
{
	DECLARE_DATADESC_MAP()

	const char *pszGoal = "";
	const char *pszWaitPoint = "";
	int32 flags = 0;
	float flWaitDistance = 0.0f;
	float flLeadDistance = 0.0f;
	float flRetrieveDistance = 0.0f;
	float flSuccessDistance = 0.0f;
	bool bRun = false;
	int32 iRetrievePlayer = 0;
	int32 iRetrieveWaitForSpeak = 0;
	int32 iComingBackWaitForSpeak = 0;
	bool bStopScenesWhenPlayerLost = false;
	bool bDontSpeakStart = false;
	bool bLeadDuringCombat = false;
	bool bGagLeader = false;
};

// Lead events.
enum LeadBehaviorEvents_t
{
	LBE_ARRIVAL = 0,
	LBE_ARRIVAL_DONE = 1,
	LBE_SUCCESS = 2,
	LBE_FAILURE = 3,
	LBE_DONE = 4,
};

class CAI_LeadBehaviorHandler
{
public:
	virtual void OnEvent(int event) {}
	virtual const char *GetConceptModifiers(const char *conceptName) { return nullptr; }

protected:
	~CAI_LeadBehaviorHandler() = default;
};

class CAI_LeadBehavior : public CAI_Behavior<>
{
public:
	DECLARE_DATADESC_MAP()

	enum
	{
		SCHED_LEAD_PLAYER = NEXT_SCHEDULE,
		SCHED_LEAD_PAUSE,
		SCHED_LEAD_PAUSE_COMBAT,
		SCHED_LEAD_RETRIEVE,
		SCHED_LEAD_RETRIEVE_WAIT,
		SCHED_LEAD_SUCCEED,
		SCHED_LEAD_AWAIT_SUCCESS,
		SCHED_LEAD_WAITFORPLAYER,
		SCHED_LEAD_WAITFORPLAYERIDLE,
		SCHED_LEAD_PLAYERNEEDSWEAPON,
		SCHED_LEAD_SPEAK_START,
		SCHED_LEAD_SPEAK_THEN_RETRIEVE_PLAYER,
		SCHED_LEAD_SPEAK_THEN_LEAD_PLAYER,
	};
	enum
	{
		TASK_GET_PATH_TO_LEAD_GOAL = NEXT_TASK,
		TASK_STOP_LEADING,
		TASK_LEAD_FACE_GOAL,
		TASK_LEAD_ARRIVE,
		TASK_LEAD_SUCCEED,
		TASK_LEAD_GET_PATH_TO_WAITPOINT,
		TASK_LEAD_WAVE_TO_PLAYER,
		TASK_LEAD_PLAYER_NEEDS_WEAPON,
		TASK_LEAD_SPEAK_START,
		TASK_LEAD_MOVE_TO_RANGE,
		TASK_LEAD_RETRIEVE_WAIT,
		TASK_LEAD_WALK_PATH,
	};
	enum
	{
		COND_LEAD_FOLLOWER_LOST = NEXT_CONDITION,
		COND_LEAD_FOLLOWER_LAGGING,
		COND_LEAD_FOLLOWER_NOT_LAGGING,
		COND_LEAD_FOLLOWER_VERY_CLOSE,
		COND_LEAD_SUCCESS,
		COND_LEAD_HAVE_FOLLOWER_LOS,
		COND_LEAD_FOLLOWER_MOVED_FROM_MARK,
		COND_LEAD_FOLLOWER_MOVING_TOWARDS_ME,
	};

	CAI_LeadBehavior();
	~CAI_LeadBehavior() override = default;

	// The first lead behaviour among the entity's behaviours, or null.
	static CAI_LeadBehavior *FindOn(CBaseEntity *entity);

	const char *GetComponentClassName() override { return "CAI_LeadBehavior"; }
	const char *GetBehaviorName() override { return "Lead"; }
	bool WantsControl() override;
	void OnTakeControl() override;
	void CollectConditions() override;
	CAI_ClassIdSpaces *GetClassIdSpaces() override { return &s_ClassIdSpaces; }
	int DrawDebugTextLines(int line) override;
	int SelectSchedule() override;
	void StartTask(const AI_TaskEntry *task) override;
	void RunTask(const AI_TaskEntry *task) override;
	int AdaptScheduleType(int scheduleType) override;
	const char *GetSchedulingClassName() override { return "CAI_LeadBehavior"; }
	bool CurrentTaskMoves() override;
	void AfterHostRestore() override;
	DataDescMap *GetDataDescription() override { return &m_DataMap; }
	virtual bool SchedulesLoaded() { return s_LoadRecord.loaded; }

	void LeadPlayer(const AI_LeadArgs_t &args, CAI_LeadBehaviorHandler *handler = nullptr);
	bool SetGoal(const AI_LeadArgs_t &args);
	void StopLeading();
	void ClearGoal();
	bool HasGoal() const { return m_goal.x != 0.0f || m_goal.y != 0.0f || m_goal.z != 0.0f; }
	bool HasWaitPoint() const { return m_waitpoint.x != 0.0f || m_waitpoint.y != 0.0f || m_waitpoint.z != 0.0f; }
	void SetWaitForWeapon(string_t weaponName);
	bool Connect(CAI_LeadBehaviorHandler *handler);
	bool Disconnect();
	CAI_LeadBehaviorHandler *GetHandler() const { return m_pSink; }
	void NotifyEvent(int event);
	const char *GetConceptModifiers(const char *conceptName);
	bool Speak(const char *conceptName);
	bool IsSpeaking();
	bool GetClosestPointOnRoute(const Vector &target, Vector *point);
	bool PlayerIsAheadOfMe(bool force = false);

	static bool LoadSchedules();

	AI_LeadArgs_t m_args;
	CAI_LeadBehaviorHandler *m_pSink = nullptr;
	CHandle<CBaseEntity> m_hSinkImplementor;
	Vector m_goal{0.0f, 0.0f, 0.0f};
	float m_goalyaw = -1.0f;
	Vector m_waitpoint{0.0f, 0.0f, 0.0f};
	float m_waitdistance = 0.0f;
	float m_leaddistance = 0.0f;
	float m_retrievedistance = 0.0f;
	float m_successdistance = 0.0f;
	string_t m_weaponname = nullptr;
	bool m_run = false;
	bool m_gagleader = false;
	bool m_hasspokenstart = false;
	bool m_hasspokenarrival = false;
	bool m_hasPausedScenes = false;
	float m_flSpeakNextNagTime = 0.0f;
	float m_flWeaponSafetyTimeOut = 0.0f;
	float m_flNextLeadIdle = 0.0f;
	bool m_bInitialAheadTest = false;
	CAI_MoveMonitor m_MoveMonitor;
	CRandStopwatch m_LostTimer;
	CRandStopwatch m_LostLOSTimer;

	static CAI_ClassIdSpaces s_ClassIdSpaces;
	static AI_ClassLoadRecord s_LoadRecord;

private:
	int WalkTaskFor();
	bool SetLocationGoal(const Vector &where);
};
