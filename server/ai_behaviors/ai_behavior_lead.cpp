/*
 * Makes an NPC lead the player of a one-player game to a goal entity's position, waiting for,
 * calling and fetching the player on the way. LeadPlayer stores the request through SetGoal and
 * connects a handler that is told of arrival and success. While WantsControl agrees,
 * CollectConditions turns distance, route, sight and speed into lead conditions, SelectSchedule
 * ranks these into one schedule, and StartTask and RunTask carry out its tasks, often by
 * forwarding to a stock movement task. The spoken flags, the wait point and the timers carry
 * progress from one schedule to the next, so an interrupted lead resumes rather than restarts.
 * Success is reported to the handler before the goal is cleared, since clearing also drops the
 * handler.
 */
#include "server/ai_behaviors/ai_behavior_lead.h"

#include <cstdio>

#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_senses.h"
#include "server/ai_behaviors/ai_behaviorsupport.h"
#include "server/ai_behaviors/ai_playerally.h"
#include "server/ai_behaviors/ai_speech.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_path.h"
#include "server/ai_nav/ai_pathfinder.h"
#include "server/ai_nav/ai_waypoint.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"
#include "server/scenes/instancedscene.h"
#include "tier0/dbg.h"
#include "tier1/geometry.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

// Only the arguments read again after the request are saved here. Distances, running and gagging
// are copied by SetGoal into members of the behaviour, which have their own entries below, and the
// name pointers are not kept.
BEGIN_SIMPLE_DATADESC(AI_LeadArgs_t)
	DEFINE_FIELD(flags, FIELD_INTEGER),
	DEFINE_FIELD(iRetrievePlayer, FIELD_INTEGER),
	DEFINE_FIELD(iRetrieveWaitForSpeak, FIELD_INTEGER),
	DEFINE_FIELD(iComingBackWaitForSpeak, FIELD_INTEGER),
	DEFINE_FIELD(bStopScenesWhenPlayerLost, FIELD_BOOLEAN),
	DEFINE_FIELD(bLeadDuringCombat, FIELD_BOOLEAN),
END_DATADESC()

BEGIN_SIMPLE_DATADESC_WITH_BASE(CAI_LeadBehavior, CAI_BehaviorBase)
	DEFINE_EMBEDDED(m_args),
	DEFINE_FIELD(m_hSinkImplementor, FIELD_EHANDLE),
	DEFINE_FIELD(m_goal, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_goalyaw, FIELD_FLOAT),
	DEFINE_FIELD(m_waitpoint, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_waitdistance, FIELD_FLOAT),
	DEFINE_FIELD(m_leaddistance, FIELD_FLOAT),
	DEFINE_FIELD(m_retrievedistance, FIELD_FLOAT),
	DEFINE_FIELD(m_successdistance, FIELD_FLOAT),
	DEFINE_FIELD(m_weaponname, FIELD_STRING),
	DEFINE_FIELD(m_run, FIELD_BOOLEAN),
	DEFINE_FIELD(m_gagleader, FIELD_BOOLEAN),
	DEFINE_FIELD(m_hasspokenstart, FIELD_BOOLEAN),
	DEFINE_FIELD(m_hasspokenarrival, FIELD_BOOLEAN),
	DEFINE_FIELD(m_hasPausedScenes, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flSpeakNextNagTime, FIELD_TIME),
	DEFINE_FIELD(m_flWeaponSafetyTimeOut, FIELD_TIME),
	DEFINE_FIELD(m_flNextLeadIdle, FIELD_TIME),
	DEFINE_FIELD(m_bInitialAheadTest, FIELD_BOOLEAN),
	DEFINE_EMBEDDED(m_MoveMonitor),
	DEFINE_EMBEDDED(m_LostTimer),
	DEFINE_EMBEDDED(m_LostLOSTimer),
END_DATADESC()

CAI_ClassIdSpaces CAI_LeadBehavior::s_ClassIdSpaces;
// Handed to the schedule loader on each call, as every constructed behaviour asks for the load.
AI_ClassLoadRecord CAI_LeadBehavior::s_LoadRecord;

namespace
{
// Seconds after a spoken line during which Speak refuses the three nagging concepts.
const float kLeadNagInterval = 3.0f;
// Used both to choose the await-success schedule and, for height and ground distance apart, to
// test for success.
const float kNearGoal = 64.0f;
// Kept squared to match LeadDistSqr, so the nearest route point must be over 32 units from the NPC
// before the player counts as ahead.
const float kAheadDistSqr = 32.0f * 32.0f;
// Seconds that SetWaitForWeapon allows before the weapon wait runs out.
const float kWeaponTimeout = 60.0f;
// Added to the lead distance for the default retrieve distance, and taken off it for the approach
// before the start line. With a lead distance of 64 these are 88 and 40.
const float kRetrieveBuffer = 24.0f;
// The waving activity (the activity list's "ACT_SIGNAL1").
const int kActSignal1 = 48;

// Gives 0 when there are no engine globals, so callers need no check of their own.
float LeadNow()
{
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}

// The follower: the player of slot 1 in a one-player game, else none.
CBasePlayer *LeadFollower()
{
	// With more than one client slot there is no follower, and WantsControl then refuses.
	if (!gpGlobals || gpGlobals->m_nMaxClients > 1)
		return nullptr;
	return UTIL_SinglePlayerHost();
}

float LeadDistSqr(const Vector &a, const Vector &b)
{
	const Vector d = a - b;
	return DotProduct(d, d);
}
} // namespace

// Registers the names used in the schedule texts with this class's local numbers. A task,
// condition or schedule that a text names must be in the matching table here or be known to the
// NPC's base set. The counts are taken from the array sizes, so a new entry needs no other change.
bool CAI_LeadBehavior::LoadSchedules()
{
	static AI_IdPair tasks[] = {
		{"TASK_GET_PATH_TO_LEAD_GOAL", TASK_GET_PATH_TO_LEAD_GOAL},
		{"TASK_STOP_LEADING", TASK_STOP_LEADING},
		{"TASK_LEAD_FACE_GOAL", TASK_LEAD_FACE_GOAL},
		{"TASK_LEAD_ARRIVE", TASK_LEAD_ARRIVE},
		{"TASK_LEAD_SUCCEED", TASK_LEAD_SUCCEED},
		{"TASK_LEAD_GET_PATH_TO_WAITPOINT", TASK_LEAD_GET_PATH_TO_WAITPOINT},
		{"TASK_LEAD_WAVE_TO_PLAYER", TASK_LEAD_WAVE_TO_PLAYER},
		{"TASK_LEAD_PLAYER_NEEDS_WEAPON", TASK_LEAD_PLAYER_NEEDS_WEAPON},
		{"TASK_LEAD_SPEAK_START", TASK_LEAD_SPEAK_START},
		{"TASK_LEAD_MOVE_TO_RANGE", TASK_LEAD_MOVE_TO_RANGE},
		{"TASK_LEAD_RETRIEVE_WAIT", TASK_LEAD_RETRIEVE_WAIT},
		{"TASK_LEAD_WALK_PATH", TASK_LEAD_WALK_PATH},
	};
	static AI_IdPair conditions[] = {
		{"COND_LEAD_FOLLOWER_LOST", COND_LEAD_FOLLOWER_LOST},
		{"COND_LEAD_FOLLOWER_LAGGING", COND_LEAD_FOLLOWER_LAGGING},
		{"COND_LEAD_FOLLOWER_NOT_LAGGING", COND_LEAD_FOLLOWER_NOT_LAGGING},
		{"COND_LEAD_FOLLOWER_VERY_CLOSE", COND_LEAD_FOLLOWER_VERY_CLOSE},
		{"COND_LEAD_SUCCESS", COND_LEAD_SUCCESS},
		{"COND_LEAD_HAVE_FOLLOWER_LOS", COND_LEAD_HAVE_FOLLOWER_LOS},
		{"COND_LEAD_FOLLOWER_MOVED_FROM_MARK", COND_LEAD_FOLLOWER_MOVED_FROM_MARK},
		{"COND_LEAD_FOLLOWER_MOVING_TOWARDS_ME", COND_LEAD_FOLLOWER_MOVING_TOWARDS_ME},
	};
	static AI_IdPair schedules[] = {
		{"SCHED_LEAD_PLAYER", SCHED_LEAD_PLAYER},
		{"SCHED_LEAD_PAUSE", SCHED_LEAD_PAUSE},
		{"SCHED_LEAD_PAUSE_COMBAT", SCHED_LEAD_PAUSE_COMBAT},
		{"SCHED_LEAD_RETRIEVE", SCHED_LEAD_RETRIEVE},
		{"SCHED_LEAD_RETRIEVE_WAIT", SCHED_LEAD_RETRIEVE_WAIT},
		{"SCHED_LEAD_SUCCEED", SCHED_LEAD_SUCCEED},
		{"SCHED_LEAD_AWAIT_SUCCESS", SCHED_LEAD_AWAIT_SUCCESS},
		{"SCHED_LEAD_WAITFORPLAYER", SCHED_LEAD_WAITFORPLAYER},
		{"SCHED_LEAD_WAITFORPLAYERIDLE", SCHED_LEAD_WAITFORPLAYERIDLE},
		{"SCHED_LEAD_PLAYERNEEDSWEAPON", SCHED_LEAD_PLAYERNEEDSWEAPON},
		{"SCHED_LEAD_SPEAK_START", SCHED_LEAD_SPEAK_START},
		{"SCHED_LEAD_SPEAK_THEN_RETRIEVE_PLAYER", SCHED_LEAD_SPEAK_THEN_RETRIEVE_PLAYER},
		{"SCHED_LEAD_SPEAK_THEN_LEAD_PLAYER", SCHED_LEAD_SPEAK_THEN_LEAD_PLAYER},
	};
	// Schedules chain through TASK_SET_SCHEDULE: a pause that is not interrupted turns into a
	// retrieve, and a finished retrieve turns into the retrieve wait. Those with nothing after
	// "Interrupts" (succeed, needs weapon, speak start) list no condition that could cut them
	// short, so their speech and events are not lost halfway. The combat pause waits 1 s and
	// leaves out damage and new enemies, which would otherwise break it at once in a fight.
	static const char *const texts[] = {
		"\n\tSchedule\n SCHED_LEAD_RETRIEVE\nTasks\n TASK_GET_PATH_TO_PLAYER 0\n TASK_LEAD_MOVE_TO_RANGE 0\n"
		" TASK_STOP_MOVING 0\n TASK_WAIT_FOR_SPEAK_FINISH 1\n TASK_SET_SCHEDULE SCHEDULE:SCHED_LEAD_RETRIEVE_WAIT\n"
		"Interrupts\n COND_LEAD_FOLLOWER_VERY_CLOSE\n COND_LEAD_FOLLOWER_MOVING_TOWARDS_ME\n COND_LIGHT_DAMAGE\n"
		" COND_NEW_ENEMY\n COND_HEAR_DANGER\n",
		"\n\tSchedule\n SCHED_LEAD_SPEAK_THEN_RETRIEVE_PLAYER\nTasks\n TASK_WAIT_FOR_SPEAK_FINISH 1\n"
		" TASK_SET_SCHEDULE SCHEDULE:SCHED_LEAD_RETRIEVE\nInterrupts\n COND_LEAD_FOLLOWER_VERY_CLOSE\n"
		" COND_LEAD_FOLLOWER_MOVING_TOWARDS_ME\n COND_LIGHT_DAMAGE\n COND_NEW_ENEMY\n COND_HEAR_DANGER\n",
		"\n\tSchedule\n SCHED_LEAD_RETRIEVE_WAIT\nTasks\n TASK_LEAD_RETRIEVE_WAIT 0\nInterrupts\n"
		" COND_LEAD_FOLLOWER_LOST\n COND_LEAD_FOLLOWER_LAGGING\n COND_LEAD_FOLLOWER_VERY_CLOSE\n"
		" COND_LEAD_FOLLOWER_MOVING_TOWARDS_ME\n COND_LEAD_FOLLOWER_MOVED_FROM_MARK\n COND_LIGHT_DAMAGE\n"
		" COND_NEW_ENEMY\n COND_HEAR_DANGER\n",
		"\n\tSchedule\n SCHED_LEAD_PLAYER\nTasks\n TASK_WAIT_FOR_SPEAK_FINISH 1\n TASK_GET_PATH_TO_LEAD_GOAL 0\n"
		" TASK_LEAD_WALK_PATH 0\n TASK_WAIT_FOR_MOVEMENT 0\n TASK_STOP_MOVING 0\nInterrupts\n"
		" COND_LEAD_FOLLOWER_LOST\n COND_LEAD_FOLLOWER_LAGGING\n COND_LIGHT_DAMAGE\n COND_NEW_ENEMY\n"
		" COND_HEAR_DANGER\n",
		"\n\tSchedule\n SCHED_LEAD_AWAIT_SUCCESS\nTasks\n TASK_LEAD_FACE_GOAL 0\n TASK_FACE_IDEAL 0\n"
		" TASK_LEAD_ARRIVE 0\n TASK_WAIT_INDEFINITE 0\nInterrupts\n COND_LEAD_FOLLOWER_LOST\n"
		" COND_LEAD_FOLLOWER_LAGGING\n COND_LEAD_SUCCESS\n COND_LIGHT_DAMAGE\n COND_NEW_ENEMY\n COND_HEAR_DANGER\n",
		"\n\tSchedule\n SCHED_LEAD_SUCCEED\nTasks\n TASK_LEAD_SUCCEED 0\n TASK_STOP_LEADING 0\nInterrupts\n",
		"\n\tSchedule\n SCHED_LEAD_PAUSE\nTasks\n TASK_STOP_MOVING 1\n TASK_FACE_TARGET 0\n TASK_WAIT 5\n"
		" TASK_WAIT_RANDOM 5\n TASK_SET_SCHEDULE SCHEDULE:SCHED_LEAD_RETRIEVE\nInterrupts\n"
		" COND_LEAD_FOLLOWER_VERY_CLOSE\n COND_LEAD_FOLLOWER_MOVING_TOWARDS_ME\n COND_LEAD_FOLLOWER_NOT_LAGGING\n"
		" COND_LEAD_FOLLOWER_LOST\n COND_LIGHT_DAMAGE\n COND_NEW_ENEMY\n COND_HEAR_DANGER\n",
		"\n\tSchedule\n SCHED_LEAD_PAUSE_COMBAT\nTasks\n TASK_STOP_MOVING 1\n TASK_FACE_TARGET 0\n TASK_WAIT 1\n"
		" TASK_SET_SCHEDULE SCHEDULE:SCHED_LEAD_RETRIEVE\nInterrupts\n COND_LEAD_FOLLOWER_VERY_CLOSE\n"
		" COND_LEAD_FOLLOWER_MOVING_TOWARDS_ME\n COND_LEAD_FOLLOWER_NOT_LAGGING\n COND_LEAD_FOLLOWER_LOST\n"
		" COND_HEAR_DANGER\n",
		"\n\tSchedule\n SCHED_LEAD_WAITFORPLAYER\nTasks\n TASK_LEAD_GET_PATH_TO_WAITPOINT 0\n TASK_LEAD_WALK_PATH 0\n"
		" TASK_WAIT_FOR_MOVEMENT 0\n TASK_STOP_MOVING 0\n TASK_WAIT 0.5\n TASK_FACE_TARGET 0\n"
		" TASK_LEAD_WAVE_TO_PLAYER 0\n TASK_WAIT 5.0\nInterrupts\n COND_LEAD_FOLLOWER_VERY_CLOSE\n"
		" COND_LIGHT_DAMAGE\n COND_NEW_ENEMY\n COND_HEAR_DANGER\n",
		"\n\tSchedule\n SCHED_LEAD_WAITFORPLAYERIDLE\nTasks\n TASK_STOP_MOVING 0\n TASK_WAIT 0.5\n"
		" TASK_FACE_TARGET 0\n TASK_PLAY_SEQUENCE ACTIVITY:ACT_IDLE\n TASK_WAIT 2\nInterrupts\n"
		" COND_LEAD_FOLLOWER_VERY_CLOSE\n COND_LIGHT_DAMAGE\n COND_NEW_ENEMY\n COND_HEAR_DANGER\n",
		"\n\tSchedule\n SCHED_LEAD_PLAYERNEEDSWEAPON\nTasks\n TASK_FACE_PLAYER 0\n TASK_LEAD_PLAYER_NEEDS_WEAPON 0\n"
		" TASK_WAIT_FOR_SPEAK_FINISH 1\n TASK_WAIT 8\nInterrupts\n",
		"\n\tSchedule\n SCHED_LEAD_SPEAK_START\nTasks\n TASK_LEAD_SPEAK_START 0\n TASK_WAIT_FOR_SPEAK_FINISH 1\n"
		"Interrupts\n",
		"\n\tSchedule\n SCHED_LEAD_SPEAK_THEN_LEAD_PLAYER\nTasks\n TASK_STOP_MOVING 0\n"
		" TASK_WAIT_FOR_SPEAK_FINISH 1\n TASK_SET_SCHEDULE SCHEDULE:SCHED_LEAD_PLAYER\nInterrupts\n"
		" COND_LEAD_FOLLOWER_LOST\n COND_LEAD_FOLLOWER_LAGGING\n COND_LIGHT_DAMAGE\n COND_NEW_ENEMY\n"
		" COND_HEAR_DANGER\n",
	};
	const AI_BehaviorScheduleSet set = {"CAI_LeadBehavior", &s_ClassIdSpaces, schedules,
		static_cast<int>(sizeof(schedules) / sizeof(schedules[0])), tasks,
		static_cast<int>(sizeof(tasks) / sizeof(tasks[0])), texts, static_cast<int>(sizeof(texts) / sizeof(texts[0]))};
	return AI_LoadClassSchedulesWithConditions(set, conditions, static_cast<int>(sizeof(conditions) / sizeof(conditions[0])),
		&s_LoadRecord);
}

// The lost timer gets bounds of 3 and 4 s and the lost-sight timer 2 and 3 s. Since an expired
// sight timer raises lagging, which in turn starts the lost timer, a player who is near but out of
// sight is lost only after both have run.
CAI_LeadBehavior::CAI_LeadBehavior() : m_LostTimer(3.0f, 4.0f), m_LostLOSTimer(2.0f, 3.0f)
{
	LoadSchedules();
}

CAI_LeadBehavior *CAI_LeadBehavior::FindOn(CBaseEntity *entity)
{
	return FindBehaviorOn<CAI_LeadBehavior>(entity);
}

// ---------------------------------------------------------------------------
// The request.

void CAI_LeadBehavior::LeadPlayer(const AI_LeadArgs_t &args, CAI_LeadBehaviorHandler *handler)
{
	// The player becomes an ally's speech target before the goal is looked up, so this stays in
	// effect even when the request then fails.
	CAI_BaseNPC *host = GetOuter();
	if (CAI_PlayerAlly *ally = dynamic_cast<CAI_PlayerAlly *>(host))
	{
		if (gpGlobals && gpGlobals->m_nMaxClients == 1)
			ally->SetSpeechTarget(UTIL_SinglePlayerHost());
	}
	// The goal comes first: when its entity is not found, the previous goal and handler stay as
	// they were and the new handler is not connected.
	if (!SetGoal(args))
	{
		DevMsg("*** Warning! LeadPlayer() has a NULL Goal Ent\n");
		return;
	}
	if (host)
		host->SetConditionBit(COND_PROVOKED);
	Connect(handler);
	AnnounceStatusChange(false);
}

// Looks the goal up before it changes any member, so a false result leaves a running lead
// untouched. The positions are copied once; a goal or wait entity that moves later is not tracked.
bool CAI_LeadBehavior::SetGoal(const AI_LeadArgs_t &args)
{
	CBaseEntity *goal = gEntList.FindEntityNamed(nullptr, args.pszGoal ? args.pszGoal : "");
	if (!goal)
		return false;
	m_args = args;
	m_goal = goal->GetLocalOrigin();
	// A yaw of -1 stands for "no facing wanted" and is tested by TASK_LEAD_FACE_GOAL.
	m_goalyaw = (args.flags & AILF_USE_GOAL_FACING) ? goal->GetLocalAngles().y : -1.0f;
	m_waitpoint = Vector(0.0f, 0.0f, 0.0f);
	m_waitdistance = args.flWaitDistance;
	// Zero means "use the default". With no distances given the lead distance is 64 and the
	// retrieve distance 64 + 24 = 88; with a lead distance of 100 alone, the retrieve distance
	// becomes 124. The success distance has no default, and zero there turns its extra test off.
	m_leaddistance = args.flLeadDistance != 0.0f ? args.flLeadDistance : 64.0f;
	m_retrievedistance = args.flRetrieveDistance != 0.0f ? args.flRetrieveDistance : m_leaddistance + kRetrieveBuffer;
	m_successdistance = args.flSuccessDistance;
	m_run = args.bRun;
	m_gagleader = args.bGagLeader;
	// Marking the start line as spoken beforehand skips the whole approach-and-greet stage in
	// SelectSchedule.
	m_hasspokenstart = args.bDontSpeakStart;
	m_hasspokenarrival = false;
	m_hasPausedScenes = false;
	m_flSpeakNextNagTime = 0.0f;
	// Also ends a running weapon time-out, so SetWaitForWeapon has to be called after the request,
	// not before it.
	m_flWeaponSafetyTimeOut = 0.0f;
	// Holds the first idle remark back for 10 s.
	m_flNextLeadIdle = LeadNow() + 10.0f;
	// Allows one test of whether the player is ahead on the route before the lead schedule has
	// started.
	m_bInitialAheadTest = true;
	if (args.pszWaitPoint && args.pszWaitPoint[0])
	{
		// An unknown wait point leaves the zero vector, the same value SelectSchedule writes when
		// a wait is over.
		if (CBaseEntity *waitPoint = gEntList.FindEntityNamed(nullptr, args.pszWaitPoint))
			m_waitpoint = waitPoint->GetLocalOrigin();
	}
	// The names belong to the caller; none is kept past the request.
	m_args.pszGoal = "";
	m_args.pszWaitPoint = "";
	return true;
}

// Drops the handler too, so events sent after this reach nobody. Anything the handler must hear
// has to be sent first, as the order of tasks in SCHED_LEAD_SUCCEED does.
void CAI_LeadBehavior::ClearGoal()
{
	m_goal = Vector(0.0f, 0.0f, 0.0f);
	m_waitpoint = Vector(0.0f, 0.0f, 0.0f);
	m_pSink = nullptr;
	m_weaponname = nullptr;
}

void CAI_LeadBehavior::StopLeading()
{
	ClearGoal();
	AnnounceStatusChange(false);
}

// Starts the 60 s limit from now: set at time 100, the wait lasts until 160. ClearGoal forgets the
// weapon along with the goal.
void CAI_LeadBehavior::SetWaitForWeapon(string_t weaponName)
{
	m_weaponname = weaponName;
	m_flWeaponSafetyTimeOut = LeadNow() + kWeaponTimeout;
}

// Keeps the handler twice: as a plain pointer for calls and, if it is also an entity, as a handle.
// Only the handle is saved, and AfterHostRestore rebuilds the pointer from it. A handler that is
// no entity must be connected again after a restore.
bool CAI_LeadBehavior::Connect(CAI_LeadBehaviorHandler *handler)
{
	m_pSink = handler;
	CBaseEntity *entity = dynamic_cast<CBaseEntity *>(handler);
	m_hSinkImplementor = entity;
	if (handler && !entity)
		DevMsg(2, "Note: CAI_LeadBehaviorHandler connected to a sink that isn't an entity. Manual fixup on load will be necessary\n");
	return true;
}

// The handler is held by a plain pointer, so one that is destroyed during a lead has to disconnect
// first.
bool CAI_LeadBehavior::Disconnect()
{
	m_pSink = nullptr;
	m_hSinkImplementor = nullptr;
	return true;
}

// Turns the saved handle back into the handler pointer. Without a handle the pointer is left
// alone; an entity that is not a handler has its handle cleared, so the next save does not carry
// it on.
void CAI_LeadBehavior::AfterHostRestore()
{
	CBaseEntity *entity = m_hSinkImplementor.Get();
	if (!entity)
		return;
	m_pSink = dynamic_cast<CAI_LeadBehaviorHandler *>(entity);
	if (!m_pSink)
	{
		DevMsg("Failed to reconnect to CAI_LeadBehaviorHandler\n");
		m_hSinkImplementor = nullptr;
	}
}

void CAI_LeadBehavior::NotifyEvent(int event)
{
	if (m_pSink)
		m_pSink->OnEvent(event);
}

const char *CAI_LeadBehavior::GetConceptModifiers(const char *conceptName)
{
	return m_pSink ? m_pSink->GetConceptModifiers(conceptName) : nullptr;
}

// ---------------------------------------------------------------------------
// Speech.

bool CAI_LeadBehavior::IsSpeaking()
{
	// Without an expresser the answer is false, so the tasks that wait for the end of a line
	// finish at their first run.
	CAI_Expresser *expresser = GetOuter() ? GetOuter()->GetExpresser() : nullptr;
	return expresser && expresser->IsSpeaking();
}

// Returns whether the line was accepted. A gagged leader or one without an expresser stays silent,
// and callers go on regardless, so no progress may depend on the result.
bool CAI_LeadBehavior::Speak(const char *conceptName)
{
	CAI_BaseNPC *host = GetOuter();
	CAI_Expresser *expresser = host ? host->GetExpresser() : nullptr;
	if (!expresser || m_gagleader)
		return false;
	const bool nag = V_CompareNoCase(conceptName, "TLK_LEAD_COMINGBACK") == 0 ||
					 V_CompareNoCase(conceptName, "TLK_LEAD_CATCHUP") == 0 || V_CompareNoCase(conceptName, "TLK_LEAD_RETRIEVE") == 0;
	// Calling the player back makes no sense before the lead has been announced, so these three
	// concepts wait for the start flag.
	if (nag && !m_hasspokenstart)
		return false;
	// In episodic mode an ally's own speech rules decide alone; the nag time is then neither
	// tested nor moved. Other NPCs fall through to the timer.
	if (zu2_episodic.GetInt() != 0)
	{
		if (CAI_PlayerAlly *ally = dynamic_cast<CAI_PlayerAlly *>(host))
			return ally->SpeakIfAllowed(conceptName, GetConceptModifiers(conceptName), false, nullptr, 0);
	}
	if (nag && m_flSpeakNextNagTime > LeadNow())
	{
		CAI_BaseNPC::PrintDebugLine(host, "Leader didn't speak due to Nag timer.\n");
		return false;
	}
	if (!expresser->Speak(conceptName, GetConceptModifiers(conceptName)))
		return false;
	// Each line spoken this way moves the nag time, not just a nag. A start line at time 10 keeps
	// a catch-up call silent until 13.
	m_flSpeakNextNagTime = LeadNow() + kLeadNagInterval;
	return true;
}

// ---------------------------------------------------------------------------
// Route tests.

bool CAI_LeadBehavior::GetClosestPointOnRoute(const Vector &target, Vector *point)
{
	CAI_BaseNPC *host = GetOuter();
	CAI_Navigator *navigator = OuterNavigator();
	AI_Waypoint_t *route = navigator && navigator->GetPath() ? navigator->GetPath()->GetCurWaypoint() : nullptr;
	AI_Waypoint_t *temporary = nullptr;
	if (!route)
	{
		if (IsRunningSchedule(SCHED_LEAD_PLAYER))
			return true;
		// With no current path, a route from the NPC to the goal is built just to be measured; it
		// is not given to the navigator.
		CAI_Pathfinder *pathfinder = host->GetPathfinder();
		if (pathfinder)
			temporary = pathfinder->BuildRoute(OuterOrigin(), m_goal, nullptr, host->DefaultGoalTolerance(),
				navigator ? navigator->GetNavType() : NAVTYPE_GROUND);
		if (!temporary)
			return false;
		// A route only looked at holds no node.
		pathfinder->UnlockRouteNodes(temporary);
		route = temporary;
	}
	// Compares ground distance first and uses height only to break ties, so on stairs the player
	// is matched to the right stretch of route. From (0,0) through (100,0) to (100,100), a player
	// at (120,50) is 2900 (squared) from the first leg and 400 from the second, so the point is
	// (100,50).
	float best2D = 1e9f;
	float best3D = 1e9f;
	// The first leg starts at the NPC itself; a player behind it therefore maps to the NPC's own
	// position, at distance 0.
	Vector from = OuterOrigin();
	for (AI_Waypoint_t *waypoint = route; waypoint; waypoint = waypoint->GetNext())
	{
		Vector closest;
		ClosestPointOnSegment(target, from, waypoint->vecLocation, closest, nullptr);
		const Vector delta = closest - target;
		const float d2 = delta.x * delta.x + delta.y * delta.y;
		const float d3 = DotProduct(delta, delta);
		if (d2 < best2D || (d2 == best2D && d3 < best3D))
		{
			best2D = d2;
			best3D = d3;
			*point = closest;
		}
		from = waypoint->vecLocation;
	}
	// Only a route built here is deleted; the navigator still owns its own.
	if (temporary)
		DeleteWaypointsFrom(temporary);
	return true;
}

// Compares the player's nearest route point with the NPC's position. For a point at (100,50) and
// the NPC at (0,0) the squared distance is 12500, above 1024, so the player is ahead. Unless
// forced, it answers only during the lead schedule or for the one initial test, which any call
// that gets past this check uses up.
bool CAI_LeadBehavior::PlayerIsAheadOfMe(bool force)
{
	if (!force && !m_bInitialAheadTest && !IsRunningSchedule(SCHED_LEAD_PLAYER))
		return false;
	m_bInitialAheadTest = false;
	CBasePlayer *player = LeadFollower();
	Vector closest;
	if (!player || !GetClosestPointOnRoute(player->CurrentAbsOrigin(), &closest))
		return false;
	return LeadDistSqr(closest, OuterOrigin()) > kAheadDistSqr;
}

// ---------------------------------------------------------------------------
// Control and conditions.

bool CAI_LeadBehavior::WantsControl()
{
	CBasePlayer *player = LeadFollower();
	if (!player || player->IsDeadState())
		return false;
	CAI_BaseNPC *host = GetOuter();
	// Damage hands the NPC back to its other behaviours. With leading in combat enabled,
	// CollectConditions clears these two bits, so the test then lets the lead go on.
	if (host->HasConditionBit(COND_LIGHT_DAMAGE) || host->HasConditionBit(COND_HEAVY_DAMAGE))
		return false;
	if (host->m_NPCState != NPC_STATE_IDLE && host->m_NPCState != NPC_STATE_ALERT && !m_args.bLeadDuringCombat)
		return false;
	return HasGoal();
}

void CAI_LeadBehavior::OnTakeControl()
{
	CAI_BaseNPC *host = GetOuter();
	// The target entity is what TASK_FACE_TARGET and the goal direction calls below work on, so it
	// must be the player before a schedule starts.
	host->StoreTargetEntity(LeadFollower());
	// Lets the arrival line be spoken again on a later lead.
	if (CAI_Expresser *expresser = host->GetExpresser())
		expresser->ForgetConcept("TLK_LEAD_ARRIVAL");
}

// Rebuilds the lead conditions from the player's present state. The order matters: distance and
// route decide lagging, sight may then raise it, the lost test reads the final result, and success
// reads the very-close condition set before. With no goal or no player, the lead conditions keep
// their last values.
void CAI_LeadBehavior::CollectConditions()
{
	CAI_BehaviorBase::CollectConditions();
	CAI_BaseNPC *host = GetOuter();
	const float now = LeadNow();
	if (HasGoal())
	{
		// An NPC moved away while it awaits success drops that schedule, so that selection can
		// send it back to the goal.
		if (LeadDistSqr(host->GetWorldCentre(), m_goal) > kNearGoal * kNearGoal && IsRunningSchedule(SCHED_LEAD_AWAIT_SUCCESS))
			host->ClearScheduleState();
		CBasePlayer *player = LeadFollower();
		if (player)
		{
			ClearLocalCondition(COND_LEAD_FOLLOWER_VERY_CLOSE);
			ClearLocalCondition(COND_LEAD_FOLLOWER_MOVING_TOWARDS_ME);
			const Vector toNpc = host->GetWorldCentre() - player->GetWorldCentre();
			const float d = toNpc.Length();
			// With a lead distance of 64 the player lags beyond 256 units and is very close below
			// 64; between the two it is merely not lagging.
			bool lagging = d > 4.0f * m_leaddistance;
			// A player who ran ahead along the route is far away but not behind, and should not
			// make the leader stop.
			if (lagging && (m_bInitialAheadTest || IsRunningSchedule(SCHED_LEAD_PLAYER)))
			{
				m_bInitialAheadTest = false;
				Vector closest;
				if (GetClosestPointOnRoute(player->CurrentAbsOrigin(), &closest) &&
					LeadDistSqr(closest, OuterOrigin()) > kAheadDistSqr)
					lagging = false;
			}
			const Vector velocity = player->m_vecSmoothedVelocity;
			const float speed = velocity.Length();
			// Needs a speed above 50 and a heading within 60 degrees of the NPC (a dot product
			// over 0.5). The zero-distance test guards the division below.
			if (d < 4.0f * m_leaddistance && speed > 50.0f && d > 0.0f)
			{
				if (DotProduct(velocity * (1.0f / speed), toNpc * (1.0f / d)) > 0.5f)
				{
					SetLocalCondition(COND_LEAD_FOLLOWER_MOVING_TOWARDS_ME);
					lagging = false;
				}
			}
			if (lagging)
			{
				SetLocalCondition(COND_LEAD_FOLLOWER_LAGGING);
				ClearLocalCondition(COND_LEAD_FOLLOWER_NOT_LAGGING);
			}
			else
			{
				ClearLocalCondition(COND_LEAD_FOLLOWER_LAGGING);
				SetLocalCondition(COND_LEAD_FOLLOWER_NOT_LAGGING);
				if (d < m_leaddistance)
					SetLocalCondition(COND_LEAD_FOLLOWER_VERY_CLOSE);
			}

			// Sight takes both a clear line and the NPC's senses accepting the player as a
			// candidate. Regaining it stops the timer, so short gaps do not add up.
			if (host->CanSeeEntity(player, 0x4081, nullptr) && host->GetSenses() &&
				host->GetSenses()->IsSightCandidate(player))
			{
				SetLocalCondition(COND_LEAD_HAVE_FOLLOWER_LOS);
				m_LostLOSTimer.Stop();
			}
			else
			{
				ClearLocalCondition(COND_LEAD_HAVE_FOLLOWER_LOS);
				if (!m_LostLOSTimer.IsRunning())
				{
					m_LostLOSTimer.Start(now);
				}
				else if (m_LostLOSTimer.Expired(now))
				{
					// Overrides the distance result: a player out of sight for long enough lags
					// however near it is. The very-close condition may still be set beside it.
					SetLocalCondition(COND_LEAD_FOLLOWER_LAGGING);
					ClearLocalCondition(COND_LEAD_FOLLOWER_NOT_LAGGING);
				}
			}

			// Reads the condition, not the local flag, so that lagging through lost sight counts
			// too.
			if (!HasLocalCondition(COND_LEAD_FOLLOWER_LAGGING))
			{
				if (m_args.bStopScenesWhenPlayerLost && m_hasPausedScenes)
				{
					// Scenes are resumed only if this code paused them, which the flag records; it
					// is cleared even when the actor has left its scene by now.
					if (ActorInScene(host, true))
						ResumeActorScenes(host, false);
					m_hasPausedScenes = false;
				}
				m_LostTimer.Stop();
				ClearLocalCondition(COND_LEAD_FOLLOWER_LOST);
			}
			else if (m_hasspokenstart)
			{
				if (m_args.bStopScenesWhenPlayerLost && !m_hasPausedScenes && ActorInScene(host, true))
				{
					PauseActorScenes(host, false);
					m_hasPausedScenes = true;
				}
				// Lagging has to last until the timer expires before the player is lost, as
				// catching up stops the timer above.
				if (!m_LostTimer.IsRunning())
					m_LostTimer.Start(now);
				else if (m_LostTimer.Expired(now))
					SetLocalCondition(COND_LEAD_FOLLOWER_LOST);
			}
			else
			{
				// Before the start line there is no grace time: a lagging player is lost at once.
				SetLocalCondition(COND_LEAD_FOLLOWER_LOST);
			}

			// With this flag set, the condition is neither raised nor cleared here, so success is
			// left to other code.
			if (!(m_args.flags & AILF_NO_DEF_SUCCESS))
			{
				ClearLocalCondition(COND_LEAD_SUCCESS);
				const Vector origin = host->GetLocalOrigin();
				const float dx = origin.x - m_goal.x;
				const float dy = origin.y - m_goal.y;
				// Height and ground distance are tested apart. Offsets of 40 and 40 give 3200,
				// inside the limit of 4096; 50 and 50 give 5000 and fail.
				if (fabsf(origin.z - m_goal.z) < kNearGoal && dx * dx + dy * dy < kNearGoal * kNearGoal)
				{
					// The player must be there as well: either very close, or within the optional
					// success distance on the ground.
					bool success = HasLocalCondition(COND_LEAD_FOLLOWER_VERY_CLOSE);
					if (!success && m_successdistance != 0.0f)
					{
						const Vector playerOrigin = player->CurrentAbsOrigin();
						const float px = playerOrigin.x - origin.x;
						const float py = playerOrigin.y - origin.y;
						success = px * px + py * py < m_successdistance * m_successdistance;
					}
					if (success)
						SetLocalCondition(COND_LEAD_SUCCESS);
				}
			}

			// The mark is set by TASK_LEAD_RETRIEVE_WAIT; without one there is nothing to have
			// moved from.
			if (!m_MoveMonitor.IsMarkSet())
				ClearLocalCondition(COND_LEAD_FOLLOWER_MOVED_FROM_MARK);
			else if (m_MoveMonitor.TargetMoved(player))
				SetLocalCondition(COND_LEAD_FOLLOWER_MOVED_FROM_MARK);
			else
				ClearLocalCondition(COND_LEAD_FOLLOWER_MOVED_FROM_MARK);
		}
	}
	// Runs after the base class has gathered its conditions, so that damage neither interrupts the
	// lead schedules nor makes WantsControl refuse.
	if (m_args.bLeadDuringCombat)
	{
		host->ClearConditionBit(COND_LIGHT_DAMAGE);
		host->ClearConditionBit(COND_HEAVY_DAMAGE);
	}
}

int CAI_LeadBehavior::DrawDebugTextLines(int line)
{
	line = CAI_BehaviorBase::DrawDebugTextLines(line);
	CAI_BaseNPC *host = GetOuter();
	// Returns the line number unchanged when nothing is drawn, so the next text leaves no gap.
	if (!host || !(host->m_debugOverlays & OVERLAY_TEXT_BIT))
		return line;
	char text[512];
	if (!HasGoal())
	{
		V_FormatToBuffer(text, sizeof(text), "Goal: None");
	}
	else
	{
		char position[128];
		V_FormatToBuffer(position, sizeof(position), "(%f, %f, %f)", static_cast<double>(m_goal.x),
			static_cast<double>(m_goal.y), static_cast<double>(m_goal.z));
		V_FormatToBuffer(text, sizeof(text), "Goal: %s %s", m_args.pszGoal ? m_args.pszGoal : "", position);
	}
	host->DrawOverlayText(line, text, 0.0f, 255, 255, 255, 255);
	return line + 1;
}

// ---------------------------------------------------------------------------
// Schedules.

int CAI_LeadBehavior::SelectSchedule()
{
	if (!HasGoal())
		return CAI_BehaviorBase::SelectSchedule();
	CAI_BaseNPC *host = GetOuter();
	const float now = LeadNow();
	// The tests run from most to least decisive: success, missing weapon, wait point, start line,
	// lost, lagging, at the goal, and only then leading on. Moving one changes which state wins
	// when several conditions hold.
	if (HasLocalCondition(COND_LEAD_SUCCESS))
		return SCHED_LEAD_SUCCEED;
	CBasePlayer *player = LeadFollower();
	if (m_weaponname && m_weaponname[0] && player && !player->FindWeaponByName(m_weaponname))
	{
		// A time-out of zero means no limit, so the NPC goes on asking for the weapon.
		if (m_flWeaponSafetyTimeOut == 0.0f || m_flWeaponSafetyTimeOut > now)
			return SCHED_LEAD_PLAYERNEEDSWEAPON;
		player->GiveNamedItem(MakePooledString("weapon_bugbait"), 0);
	}
	// A player already further along the route makes waiting pointless, so the wait is skipped.
	// The test is forced because the lead schedule is not running yet.
	if (HasWaitPoint() && !PlayerIsAheadOfMe(true))
	{
		bool keepWaiting;
		// With a wait distance the player must come within it, seen or not; without one, being
		// seen is enough.
		if (m_waitdistance != 0.0f)
			keepWaiting = !player || (player->GetWorldCentre() - host->GetWorldCentre()).Length() >= m_waitdistance;
		else
			keepWaiting = !host->HasConditionBit(COND_SEE_PLAYER);
		if (keepWaiting)
			return SCHED_LEAD_WAITFORPLAYER;
		// Clearing the point makes the wait happen once. The wait-over line also stands in for the
		// start line, hence the flag.
		m_waitpoint = Vector(0.0f, 0.0f, 0.0f);
		Speak("TLK_LEAD_WAITOVER");
		m_hasspokenstart = true;
		return SCHED_WAIT_FOR_SPEAK_FINISH;
	}
	if (!m_hasspokenstart)
	{
		// The greeting needs the player both in sight and very close; until then the NPC walks up
		// to it.
		if (HasLocalCondition(COND_LEAD_HAVE_FOLLOWER_LOS) && HasLocalCondition(COND_LEAD_FOLLOWER_VERY_CLOSE))
			return SCHED_LEAD_SPEAK_START;
		return SCHED_LEAD_RETRIEVE;
	}
	if (HasLocalCondition(COND_LEAD_FOLLOWER_LOST))
	{
		if (m_args.iRetrievePlayer == 0)
			return SCHED_LEAD_WAITFORPLAYERIDLE;
		CAI_BaseNPC::PrintDebugLine(host, "Follower lost. Spoke COMING_BACK.\n");
		Speak("TLK_LEAD_COMINGBACK");
		// Drops the mark of an earlier wait, so that its moved condition does not break off the
		// next one before a new mark is set.
		m_MoveMonitor.ClearMark();
		if (m_args.iComingBackWaitForSpeak && IsSpeaking())
			return SCHED_LEAD_SPEAK_THEN_RETRIEVE_PLAYER;
		return SCHED_LEAD_RETRIEVE;
	}
	if (HasLocalCondition(COND_LEAD_FOLLOWER_LAGGING))
	{
		CAI_BaseNPC::PrintDebugLine(host, "Follower lagging. Spoke CATCHUP.\n");
		Speak("TLK_LEAD_CATCHUP");
		return SCHED_LEAD_PAUSE;
	}
	if (LeadDistSqr(host->GetWorldCentre(), m_goal) < kNearGoal * kNearGoal)
		return SCHED_LEAD_AWAIT_SUCCESS;
	// Looks at the schedule being replaced: if the NPC was fetching or idly waiting, the player
	// has just been regained and gets a line before the lead goes on.
	if (IsRunningSchedule(SCHED_LEAD_RETRIEVE) || IsRunningSchedule(SCHED_LEAD_WAITFORPLAYERIDLE))
	{
		Speak("TLK_LEAD_RETRIEVE");
		if (m_args.iRetrieveWaitForSpeak && IsSpeaking())
			return SCHED_LEAD_SPEAK_THEN_LEAD_PLAYER;
	}
	CAI_BaseNPC::PrintDebugLine(host, "Leading Follower.\n");
	return SCHED_LEAD_PLAYER;
}

// In combat the long pause of 5 s or more is exchanged for the 1 s one, which damage and new
// enemies do not interrupt.
int CAI_LeadBehavior::AdaptScheduleType(int scheduleType)
{
	if (scheduleType == SCHED_LEAD_PAUSE && m_args.bLeadDuringCombat && GetOuter()->m_NPCState == NPC_STATE_COMBAT)
		return SCHED_LEAD_PAUSE_COMBAT;
	return CAI_BehaviorBase::AdaptScheduleType(scheduleType);
}

// This task moves the NPC by forwarding to a stock task, but has a number of its own, so it has to
// be named here.
bool CAI_LeadBehavior::CurrentTaskMoves()
{
	const AI_TaskEntry *task = GetOuter()->CurrentTask();
	if (task && task->iTask == TASK_LEAD_MOVE_TO_RANGE)
		return true;
	return CAI_BehaviorBase::CurrentTaskMoves();
}

// ---------------------------------------------------------------------------
// Tasks.

bool CAI_LeadBehavior::SetLocationGoal(const Vector &where)
{
	CAI_Navigator *navigator = OuterNavigator();
	AI_NavigationGoal_t goal(GOALTYPE_LOCATION, AIN_DEF_ACTIVITY, -1.0f, 0);
	goal.dest = where;
	// False without a navigator or when it refuses the goal; the path tasks turn that into a "NO
	// PATH" failure.
	return navigator && navigator->SetGoal(goal, 0);
}

// Both the start and the run of TASK_LEAD_WALK_PATH ask this, so the two must get the same answer
// while a schedule runs. It depends only on the run flag and that schedule.
int CAI_LeadBehavior::WalkTaskFor()
{
	if (m_run && (IsRunningSchedule(SCHED_LEAD_WAITFORPLAYER) || IsRunningSchedule(SCHED_LEAD_PLAYER) ||
					 IsRunningSchedule(SCHED_LEAD_SPEAK_THEN_LEAD_PLAYER) || IsRunningSchedule(SCHED_LEAD_RETRIEVE)))
		return TASK_RUN_PATH;
	return TASK_WALK_PATH;
}

void CAI_LeadBehavior::StartTask(const AI_TaskEntry *task)
{
	CAI_BaseNPC *host = GetOuter();
	const float now = LeadNow();
	switch (task->iTask)
	{
	case TASK_WAIT_FOR_SPEAK_FINISH:
		// The NPC's own start of the task (forwarding would come back here).
		host->CAI_BaseNPC::StartTask(task);
		// In combat the NPC does not stand waiting for a line to end.
		if (host->m_NPCState == NPC_STATE_COMBAT)
			CompleteTask();
		else if (!host->TaskIsComplete() && m_args.iRetrievePlayer == 0 &&
				 now - host->m_ScheduleState.timeCurTaskStarted > 0.3f)
			CompleteTask();
		break;
	case TASK_STOP_MOVING:
		host->CAI_BaseNPC::StartTask(task);
		// The task data of 1 comes from the SCHED_LEAD_PAUSE text and asks for the player as goal
		// direction while stopping.
		if (IsRunningSchedule(SCHED_LEAD_PAUSE) && task->flTaskData == 1.0f && OuterNavigator())
			OuterNavigator()->StoreGoalDirectionTarget(host->TargetEntity());
		break;
	case TASK_GET_PATH_TO_LEAD_GOAL:
		if (SetLocationGoal(m_goal))
			CompleteTask();
		else
			TaskFail(MakeFailCode("NO PATH"));
		break;
	case TASK_STOP_LEADING:
		ClearGoal();
		CompleteTask();
		break;
	case TASK_LEAD_FACE_GOAL:
		// Only sets the wanted yaw; TASK_FACE_IDEAL, next in the schedule, does the turning.
		if (m_goalyaw != -1.0f && OuterMotor())
			OuterMotor()->SetIdealYaw(m_goalyaw);
		CompleteTask();
		break;
	case TASK_LEAD_ARRIVE:
		// The arrival line and event come once per request. The first time the task stays open
		// until RunTask sees the speech end; when the schedule is entered again it completes at
		// once.
		if (!m_hasspokenarrival)
		{
			Speak("TLK_LEAD_ARRIVAL");
			NotifyEvent(LBE_ARRIVAL);
			m_hasspokenarrival = true;
		}
		else
		{
			CompleteTask();
		}
		break;
	case TASK_LEAD_SUCCEED:
		// Left open on purpose: RunTask completes it when the line is over, and TASK_STOP_LEADING
		// clears the goal and handler only after that.
		Speak("TLK_LEAD_SUCCESS");
		NotifyEvent(LBE_SUCCESS);
		break;
	case TASK_LEAD_GET_PATH_TO_WAITPOINT:
		if (SetLocationGoal(m_waitpoint))
			CompleteTask();
		else
			TaskFail(MakeFailCode("NO PATH"));
		break;
	case TASK_LEAD_WAVE_TO_PLAYER:
		if (host->HasConditionBit(COND_SEE_PLAYER))
		{
			Speak("TLK_LEAD_ATTRACTPLAYER");
			if (HaveSequenceForActivity(kActSignal1))
				host->SetActivity(kActSignal1);
		}
		else
		{
			host->SetActivity(ACT_IDLE);
		}
		CompleteTask();
		break;
	case TASK_LEAD_PLAYER_NEEDS_WEAPON:
	{
		CAI_Expresser *expresser = host->GetExpresser();
		// Speaks only if the talk semaphore is free by now. The task completes either way, and the
		// schedule's own 8 s wait spaces the reminders.
		if (expresser && expresser->TalkSemaphoreAvailableTime(host) <= now)
			Speak("TLK_LEAD_MISSING_WEAPON");
		host->SetActivity(ACT_IDLE);
		CompleteTask();
		break;
	}
	case TASK_LEAD_SPEAK_START:
		// Set whatever Speak returns; a gagged leader would otherwise select this schedule again
		// and again.
		m_hasspokenstart = true;
		Speak("TLK_LEAD_START");
		host->SetActivity(ACT_IDLE);
		CompleteTask();
		break;
	case TASK_LEAD_MOVE_TO_RANGE:
		// Before the start line the NPC must come closer than the very-close range, or the
		// greeting could not begin: 64 - 24 = 40 by default. Afterwards the retrieve distance, 88,
		// will do.
		ForwardStartTask(TASK_MOVE_TO_GOAL_RANGE,
			m_hasspokenstart ? m_retrievedistance : m_leaddistance - kRetrieveBuffer);
		break;
	case TASK_LEAD_RETRIEVE_WAIT:
		// Once the player moves more than the 24-unit tolerance, the moved condition interrupts
		// the endless wait.
		if (CBasePlayer *player = LeadFollower())
			m_MoveMonitor.SetMark(player, 24.0f);
		ForwardStartTask(TASK_WAIT_INDEFINITE);
		break;
	case TASK_LEAD_WALK_PATH:
		ForwardStartTask(WalkTaskFor());
		break;
	default:
		CAI_BehaviorBase::StartTask(task);
		break;
	}
}

void CAI_LeadBehavior::RunTask(const AI_TaskEntry *task)
{
	CAI_BaseNPC *host = GetOuter();
	const float now = LeadNow();
	switch (task->iTask)
	{
	case TASK_LEAD_ARRIVE:
		// The done event follows the end of the speech, whereas the arrival event was sent at its
		// start.
		if (!IsSpeaking())
		{
			CompleteTask();
			NotifyEvent(LBE_ARRIVAL_DONE);
		}
		break;
	case TASK_LEAD_SUCCEED:
		if (!IsSpeaking())
		{
			// The handler is still connected here, as the goal is cleared by the next task.
			CompleteTask();
			NotifyEvent(LBE_DONE);
		}
		break;
	case TASK_LEAD_MOVE_TO_RANGE:
	{
		if (!m_hasspokenstart)
		{
			// The same distance as in StartTask, so that the range does not change during the
			// move.
			ForwardRunTask(TASK_MOVE_TO_GOAL_RANGE, m_leaddistance - kRetrieveBuffer);
			break;
		}
		ForwardRunTask(TASK_MOVE_TO_GOAL_RANGE, m_retrievedistance);
		CAI_Navigator *navigator = OuterNavigator();
		// The forwarded task may just have finished, and then the movement is left as it is.
		if (host->TaskIsComplete() || !navigator)
			break;
		const Vector goal = navigator->GoalPositionWithoutOffset();
		const Vector origin = host->GetLocalOrigin();
		// Holds the height difference at first and is replaced by the ground distance only when
		// the height is in range. At a retrieve distance of 88, a goal 100 above gives 100, while
		// one 10 above and 120 away gives 120.
		float d = fabsf(goal.z - origin.z);
		const bool withinZ = d < m_retrievedistance;
		if (withinZ)
		{
			const float dx = goal.x - origin.x;
			const float dy = goal.y - origin.y;
			d = sqrtf(dx * dx + dy * dy);
		}
		if (d > m_retrievedistance)
		{
			const bool walk = (withinZ && d >= 4.0f * m_retrievedistance) || host->m_NPCState == NPC_STATE_COMBAT;
			navigator->StoreMoveActivity(walk ? ACT_WALK : ACT_RUN);
			navigator->StoreGoalDirectionTarget(host->TargetEntity());
		}
		break;
	}
	case TASK_LEAD_RETRIEVE_WAIT:
		ForwardRunTask(TASK_WAIT_INDEFINITE);
		break;
	case TASK_LEAD_WALK_PATH:
		ForwardRunTask(WalkTaskFor());
		// Idle remarks come only while really leading and silent, 10 to 15 s apart. The next time
		// is set before speaking, so a refused line is not tried again on every run.
		if (!host->TaskIsComplete() && IsRunningSchedule(SCHED_LEAD_PLAYER) && now > m_flNextLeadIdle && !IsSpeaking())
		{
			m_flNextLeadIdle = now + RandomFloat(10.0f, 15.0f);
			// When the NPC does not fetch lost players, one it can still see is called back
			// instead of hearing an idle remark.
			if (m_args.iRetrievePlayer == 0 && HasLocalCondition(COND_LEAD_FOLLOWER_LOST) &&
				host->HasConditionBit(COND_SEE_PLAYER))
				Speak("TLK_LEAD_COMINGBACK");
			else
				Speak("TLK_LEAD_IDLE");
		}
		break;
	default:
		CAI_BehaviorBase::RunTask(task);
		break;
	}
}
