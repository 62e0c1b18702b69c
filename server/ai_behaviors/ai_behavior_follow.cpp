/*
 * Keeps an NPC near a leader by giving it a slot in the leader's formation and choosing schedules
 * that move it there, stand it at a wait point or turn it. CollectConditions turns leader
 * movement, visibility and timers into local conditions; SelectSchedule and AdaptScheduleType read
 * them, and StartTask and RunTask carry out the steps. The slot lives in m_FollowNavGoal, filled
 * by UpdateFollowPosition, and the range tests measure against it. Three things hold a follower
 * back: the mark in m_TargetMonitor, the retry delay in m_FollowDelay and m_bTargetUnreachable. A
 * leader must be registered with g_AIFormationManager before it counts, and the membership must be
 * given back when the leader or host goes.
 */
#include "server/ai_behaviors/ai_behavior_follow.h"

#include <cfloat>
#include <cstdio>

#include "engine/contents.h"
#include "game_shared/util/traces.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_senses.h"
#include "server/ai_behaviors/ai_behaviorsupport.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/ai_nav/ai_hint.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/animation/activitydataops.h"
#include "server/player/baseplayer.h"
#include "server/animation/npcactivitynames.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/pointentity.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/entityutils.h"
#include "tier0/dbg.h"
#include "tier1/angles.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

ConVar ai_debug_follow("ai_debug_follow", "0", 0);
// With this at 0 no follow point is searched for or kept. An enemy has the same effect, because
// the code tests both together.
ConVar ai_follow_use_points("ai_follow_use_points", "1", 0);
// Applies to MoveStep alone: at 0 a follower on its way to the slot gives up its follow point,
// while SelectFollowPointSchedule may still pick one between moves.
ConVar ai_follow_use_points_when_moving("ai_follow_use_points_when_moving", "1", 0);

REGISTER_ENTITY_FACTORY(ai_goal_follow, CAI_FollowGoal);

BEGIN_SIMPLE_DATADESC(AI_FollowParams_t)
	DEFINE_FIELD(formation, FIELD_INTEGER),
END_DATADESC()

BEGIN_SIMPLE_DATADESC_WITH_BASE(CAI_FollowBehavior, CAI_BehaviorBase)
	DEFINE_FIELD(m_hFollowTarget, FIELD_EHANDLE),
	DEFINE_EMBEDDED(m_FollowNavGoal),
	DEFINE_FIELD(m_flTimeUpdatedFollowPosition, FIELD_TIME),
	DEFINE_FIELD(m_bFirstFacing, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flTimeFollowTargetVisible, FIELD_TIME),
	DEFINE_EMBEDDED(m_TargetMonitor),
	DEFINE_FIELD(m_bTargetUnreachable, FIELD_BOOLEAN),
	DEFINE_FIELD(m_nFailedFollowAttempts, FIELD_INTEGER),
	DEFINE_FIELD(m_flTimeFailFollowStarted, FIELD_TIME),
	DEFINE_FIELD(m_vFollowMoveAnchor, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_bMovingToCover, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flOriginalEnemyDiscardTime, FIELD_FLOAT),
	DEFINE_EMBEDDED(m_FollowDelay),
	DEFINE_CUSTOM_FIELD(m_CurrentFollowActivity, GetActivityDataOps()),
	DEFINE_EMBEDDED(m_TimeBlockUseWaitPoint),
	DEFINE_EMBEDDED(m_TimeCheckForWaitPoint),
	DEFINE_FIELD(m_pInterruptWaitPoint, FIELD_CLASSPTR),
	DEFINE_EMBEDDED(m_TimeBeforeSpreadFacing),
	DEFINE_EMBEDDED(m_TimeNextSpreadFacing),
	DEFINE_EMBEDDED(m_params),
	DEFINE_FIELD(m_hFollowGoalEnt, FIELD_EHANDLE),
END_DATADESC()

BEGIN_DATADESC(CAI_FollowGoal)
	DEFINE_KEYFIELD(m_iFormation, FIELD_INTEGER, "Formation"),
	DEFINE_INPUTFUNC(FIELD_VOID, "OutsideTransition", InputOutsideTransition),
END_DATADESC()

CAI_ClassIdSpaces CAI_FollowBehavior::s_ClassIdSpaces;
AI_ClassLoadRecord CAI_FollowBehavior::s_LoadRecord;

namespace
{
// Marks "no failure streak running" in m_flTimeFailFollowStarted. Zero would not do, since it can
// be a real game time.
const float kNoFailureTime = FLT_MAX;

// Falls back to 0 when the engine globals are not there yet, so the timers can be handled without
// a null check in the callers.
float FollowNow()
{
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}

// Both distance helpers return squares and spare the root, so callers must compare them with
// squared limits, as in limit * limit.
float FollowDistSqr2D(const Vector &a, const Vector &b)
{
	const float dx = a.x - b.x;
	const float dy = a.y - b.y;
	return dx * dx + dy * dy;
}

float FollowDistSqr(const Vector &a, const Vector &b)
{
	const Vector d = a - b;
	return DotProduct(d, d);
}

// Stands for "no position" in facing, cover and follow point results. The exact float comparison
// in IsInvalidVector works because the value is copied around and not computed with.
const Vector kInvalidVector(FLT_MAX, FLT_MAX, FLT_MAX);

bool IsInvalidVector(const Vector &v)
{
	return v.x == FLT_MAX && v.y == FLT_MAX && v.z == FLT_MAX;
}
} // namespace

// ---------------------------------------------------------------------------
// Schedules.

bool CAI_FollowBehavior::LoadSchedules()
{
	// These tables link the names used in the schedule texts to the local ids. A name used in a
	// text but belonging to this class must have its entry here, or the text cannot be resolved.
	static AI_IdPair tasks[] = {
		{"TASK_CANT_FOLLOW", TASK_CANT_FOLLOW},
		{"TASK_FACE_FOLLOW_TARGET", TASK_FACE_FOLLOW_TARGET},
		{"TASK_MOVE_TO_FOLLOW_POSITION", TASK_MOVE_TO_FOLLOW_POSITION},
		{"TASK_GET_PATH_TO_FOLLOW_POSITION", TASK_GET_PATH_TO_FOLLOW_POSITION},
		{"TASK_SET_FOLLOW_TARGET_MARK", TASK_SET_FOLLOW_TARGET_MARK},
		{"TASK_FOLLOWER_FACE_TACTICAL", TASK_FOLLOWER_FACE_TACTICAL},
		{"TASK_SET_FOLLOW_DELAY", TASK_SET_FOLLOW_DELAY},
		{"TASK_GET_PATH_TO_FOLLOW_POINT", TASK_GET_PATH_TO_FOLLOW_POINT},
		{"TASK_ARRIVE_AT_FOLLOW_POINT", TASK_ARRIVE_AT_FOLLOW_POINT},
		{"TASK_SET_FOLLOW_POINT_STAND_SCHEDULE", TASK_SET_FOLLOW_POINT_STAND_SCHEDULE},
		{"TASK_BEGIN_STAND_AT_WAIT_POINT", TASK_BEGIN_STAND_AT_WAIT_POINT},
	};
	static AI_IdPair conditions[] = {
		{"COND_TARGET_MOVED_FROM_MARK", COND_TARGET_MOVED_FROM_MARK},
		{"COND_FOUND_WAIT_POINT", COND_FOUND_WAIT_POINT},
		{"COND_FOLLOW_DELAY_EXPIRED", COND_FOLLOW_DELAY_EXPIRED},
		{"COND_FOLLOW_TARGET_VISIBLE", COND_FOLLOW_TARGET_VISIBLE},
		{"COND_FOLLOW_TARGET_NOT_VISIBLE", COND_FOLLOW_TARGET_NOT_VISIBLE},
		{"COND_FOLLOW_WAIT_POINT_INVALID", COND_FOLLOW_WAIT_POINT_INVALID},
		{"COND_FOLLOW_PLAYER_IS_LIT", COND_FOLLOW_PLAYER_IS_LIT},
		{"COND_FOLLOW_PLAYER_IS_NOT_LIT", COND_FOLLOW_PLAYER_IS_NOT_LIT},
	};
	static AI_IdPair schedules[] = {
		{"SCHED_FOLLOWER_MOVE_AWAY_FAIL", SCHED_FOLLOWER_MOVE_AWAY_FAIL},
		{"SCHED_FOLLOWER_MOVE_AWAY_END", SCHED_FOLLOWER_MOVE_AWAY_END},
		{"SCHED_FOLLOW", SCHED_FOLLOW},
		{"SCHED_FOLLOWER_IDLE_STAND", SCHED_FOLLOWER_IDLE_STAND},
		{"SCHED_MOVE_TO_FACE_FOLLOW_TARGET", SCHED_MOVE_TO_FACE_FOLLOW_TARGET},
		{"SCHED_FACE_FOLLOW_TARGET", SCHED_FACE_FOLLOW_TARGET},
		{"SCHED_FOLLOWER_GO_TO_WAIT_POINT", SCHED_FOLLOWER_GO_TO_WAIT_POINT},
		{"SCHED_FOLLOWER_GO_TO_WAIT_POINT_FAIL", SCHED_FOLLOWER_GO_TO_WAIT_POINT_FAIL},
		{"SCHED_FOLLOWER_STAND_AT_WAIT_POINT", SCHED_FOLLOWER_STAND_AT_WAIT_POINT},
	};
	// SCHED_FOLLOW ends in SCHED_TARGET_FACE, which AdaptScheduleType turns into another move or
	// into facing the leader. SCHED_FOLLOW does not list COND_TARGET_MOVED_FROM_MARK as an
	// interrupt, because MoveStep follows a moving slot itself; the wait point and idle schedules
	// do list it, as nothing in them would notice the leader leaving.
	static const char *const texts[] = {
		"\n\tSchedule\n SCHED_FOLLOWER_MOVE_AWAY_END\nTasks\n"
		" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_FOLLOWER_MOVE_AWAY_FAIL\n TASK_STOP_MOVING 0\n"
		" TASK_FACE_FOLLOW_TARGET 0\n TASK_SET_FOLLOW_DELAY 2\nInterrupts\n COND_PLAYER_PUSHING\n",
		"\n\tSchedule\n SCHED_FOLLOWER_MOVE_AWAY_FAIL\nTasks\n TASK_STOP_MOVING 0\n TASK_FACE_FOLLOW_TARGET 0\n"
		" TASK_SET_FOLLOW_DELAY 2\nInterrupts\n COND_PLAYER_PUSHING\n",
		"\n\tSchedule\n SCHED_FOLLOW\nTasks\n TASK_GET_PATH_TO_FOLLOW_POSITION 0\n TASK_MOVE_TO_FOLLOW_POSITION 0\n"
		" TASK_WAIT_FOR_MOVEMENT 0\n TASK_SET_SCHEDULE SCHEDULE:SCHED_TARGET_FACE\nInterrupts\n"
		" COND_NEW_ENEMY\n COND_LIGHT_DAMAGE\n COND_HEAVY_DAMAGE\n COND_HEAR_DANGER\n COND_PROVOKED\n"
		" COND_PLAYER_PUSHING\n COND_BETTER_WEAPON_AVAILABLE\n",
		"\n\tSchedule\n SCHED_MOVE_TO_FACE_FOLLOW_TARGET\nTasks\n TASK_SET_SCHEDULE SCHEDULE:SCHED_FOLLOW\n"
		"Interrupts\n COND_NEW_ENEMY\n COND_LIGHT_DAMAGE\n COND_HEAVY_DAMAGE\n COND_HEAR_DANGER\n COND_PROVOKED\n"
		" COND_PLAYER_PUSHING\n",
		"\n\tSchedule\n SCHED_FACE_FOLLOW_TARGET\nTasks\n TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE\n"
		" TASK_FACE_FOLLOW_TARGET 0\n TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE\n"
		" TASK_SET_SCHEDULE SCHEDULE:SCHED_FOLLOWER_IDLE_STAND\nInterrupts\n COND_NEW_ENEMY\n COND_LIGHT_DAMAGE\n"
		" COND_HEAVY_DAMAGE\n COND_HEAR_DANGER\n COND_PROVOKED\n COND_PLAYER_PUSHING\n COND_GIVE_WAY\n",
		"\n\tSchedule\n SCHED_FOLLOWER_GO_TO_WAIT_POINT\nTasks\n TASK_LOCK_HINTNODE 0\n"
		" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_FOLLOWER_GO_TO_WAIT_POINT_FAIL\n TASK_SET_TOLERANCE_DISTANCE 4\n"
		" TASK_GET_PATH_TO_FOLLOW_POINT 0\n TASK_SET_FOLLOW_TARGET_MARK 0\n TASK_WALK_PATH 0\n"
		" TASK_WAIT_FOR_MOVEMENT 0\n TASK_ARRIVE_AT_FOLLOW_POINT 0\n TASK_SET_FOLLOW_POINT_STAND_SCHEDULE 0\n"
		"Interrupts\n COND_NEW_ENEMY\n COND_LIGHT_DAMAGE\n COND_HEAVY_DAMAGE\n COND_HEAR_DANGER\n COND_PROVOKED\n"
		" COND_PLAYER_PUSHING\n COND_TARGET_MOVED_FROM_MARK\n",
		"\n\tSchedule\n SCHED_FOLLOWER_GO_TO_WAIT_POINT_FAIL\nTasks\n TASK_CLEAR_HINTNODE .5\n"
		" TASK_SET_FOLLOW_DELAY 1\nInterrupts\n",
		"\n\tSchedule\n SCHED_FOLLOWER_STAND_AT_WAIT_POINT\nTasks\n TASK_BEGIN_STAND_AT_WAIT_POINT 0\n"
		" TASK_PLAY_HINT_ACTIVITY 0\n TASK_SET_SCHEDULE SCHEDULE:SCHED_FOLLOWER_STAND_AT_WAIT_POINT\nInterrupts\n"
		" COND_NEW_ENEMY\n COND_LIGHT_DAMAGE\n COND_HEAVY_DAMAGE\n COND_HEAR_DANGER\n COND_PROVOKED\n"
		" COND_PLAYER_PUSHING\n COND_TARGET_MOVED_FROM_MARK\n COND_GIVE_WAY\n COND_FOLLOW_WAIT_POINT_INVALID\n",
		"\n\tSchedule\n SCHED_FOLLOWER_IDLE_STAND\nTasks\n TASK_STOP_MOVING 0\n TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE\n"
		" TASK_WAIT 2.5\n TASK_FACE_FOLLOW_TARGET 0\n TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE\n TASK_WAIT 3\n"
		"Interrupts\n COND_NEW_ENEMY\n COND_SEE_FEAR\n COND_CAN_RANGE_ATTACK1\n COND_NO_PRIMARY_AMMO\n"
		" COND_LIGHT_DAMAGE\n COND_HEAVY_DAMAGE\n COND_SMELL\n COND_PROVOKED\n COND_GIVE_WAY\n COND_HEAR_DANGER\n"
		" COND_HEAR_COMBAT\n COND_HEAR_BULLET_IMPACT\n COND_PLAYER_PUSHING\n COND_TARGET_MOVED_FROM_MARK\n"
		" COND_FOLLOW_DELAY_EXPIRED\n COND_FOUND_WAIT_POINT\n COND_IDLE_INTERRUPT\n COND_BETTER_WEAPON_AVAILABLE\n",
	};
	// The counts come from the arrays, so an added entry is picked up without a number to keep in
	// step.
	const AI_BehaviorScheduleSet set = {"CAI_FollowBehavior", &s_ClassIdSpaces, schedules,
		static_cast<int>(sizeof(schedules) / sizeof(schedules[0])), tasks, static_cast<int>(sizeof(tasks) / sizeof(tasks[0])),
		texts, static_cast<int>(sizeof(texts) / sizeof(texts[0]))};
	return AI_LoadClassSchedulesWithConditions(set, conditions, static_cast<int>(sizeof(conditions) / sizeof(conditions[0])),
		&s_LoadRecord);
}

// The timer arguments are seconds: a failed follow waits 1 to 3, a refused wait point blocks the
// search for 0.5 to 1.5, wait points are looked for once a second, and spread facing starts after
// 2 to 4 and repeats after 3 to 12.
CAI_FollowBehavior::CAI_FollowBehavior(const AI_FollowParams_t &params)
	: m_FollowDelay(1.0f, 3.0f), m_TimeBlockUseWaitPoint(0.5f, 1.5f), m_TimeCheckForWaitPoint(1.0f),
	  m_TimeBeforeSpreadFacing(2.0f, 4.0f), m_TimeNextSpreadFacing(3.0f, 12.0f), m_params(params)
{
	m_hFollowTarget = nullptr;
	m_hFollowGoalEnt = nullptr;
	// Must hold the sentinel from the start, or the first NoteFailedFollow would not record when
	// the streak began.
	m_flTimeFailFollowStarted = kNoFailureTime;
	LoadSchedules();
}

CAI_FollowBehavior *CAI_FollowBehavior::FindOn(CBaseEntity *entity)
{
	return FindBehaviorOn<CAI_FollowBehavior>(entity);
}

// The text goes through "%s", so a percent sign in it is printed and not read as a format.
void CAI_FollowBehavior::DebugLine(const char *text)
{
	if (ai_debug_follow.GetInt() != 0 && GetOuter())
		CAI_BaseNPC::PrintDebugLine(GetOuter(), "%s", text);
}

// ---------------------------------------------------------------------------
// Target, goal and parameters.

void CAI_FollowBehavior::SetFollowTarget(CBaseEntity *leader, bool finishCurSchedule)
{
	// Setting the same leader again changes nothing: marks, delays and formation slot stay as they
	// are, and no status change is announced.
	if (leader == m_hFollowTarget.Get())
		return;
	// A zero stamp makes CollectConditions work out the slot again on its next pass, since the old
	// one belonged to the former leader.
	m_flTimeUpdatedFollowPosition = 0.0f;
	CAI_BaseNPC *host = GetOuter();
	if (m_hFollowTarget.Get())
	{
		// The manager needs the membership to find the follower, so the removal comes before
		// Clear.
		g_AIFormationManager.RemoveFollower(m_FormationMembership);
		m_hFollowTarget = nullptr;
		m_FormationMembership.Clear();
		if (host && IsRunning())
		{
			// A route whose goal is the target entity would go on chasing the leader just dropped,
			// so it is stopped. Routes to a fixed place are left to finish.
			CAI_Navigator *navigator = OuterNavigator();
			if (navigator && navigator->GetGoalType() == GOALTYPE_TARGETENT)
				navigator->StopMoving(true);
			if (host->GetEnemy())
				host->m_IdealNPCState = NPC_STATE_COMBAT;
		}
	}
	// The leader is stored after the formation has taken the follower in. If AddFollower refuses,
	// the behaviour is left with no leader, not with a leader and no slot.
	if (leader && host &&
		g_AIFormationManager.AddFollower(leader, host, m_params.formation, &m_FormationMembership))
	{
		m_hFollowTarget = leader;
		// Makes SelectFormationMoveSchedule choose a facing schedule even when the NPC already
		// stands in its slot, so a new follower turns to its leader once.
		m_bFirstFacing = true;
		m_flTimeFollowTargetVisible = 0.0f;
		// Raising the condition and clearing the mark together make the follower treat the leader
		// as having moved, which lets it set off even while m_FollowDelay is running.
		SetLocalCondition(COND_TARGET_MOVED_FROM_MARK);
		m_TargetMonitor.ClearMark();
		NoteSuccessfulFollow();
	}
	AnnounceStatusChange(finishCurSchedule);
}

// Takes leader and formation from a goal entity. Returns false, with nothing changed, when there
// is no host or the host refuses the goal; a null goal that is accepted drops the leader and
// resets the formation to 0.
bool CAI_FollowBehavior::SetFollowGoal(CAI_GoalEntity *goal)
{
	CAI_BaseNPC *host = GetOuter();
	if (!host || !host->AcceptsBehaviorGoal(goal))
		return false;
	host->ClearCommandGoal();
	// COND_PROVOKED is an interrupt of SCHED_FOLLOW and of the idle stand, among others, so the
	// new goal takes effect without waiting for the running schedule to end.
	if (zu2_episodic.GetInt() != 0)
		host->SetConditionBit(COND_PROVOKED);
	// This runs before the goal's formation is stored, so a new leader is joined with the old
	// formation number. The ChangeFormation call below puts that right, and also covers a goal
	// with the same leader, where SetFollowTarget returns early.
	SetFollowTarget(goal ? goal->GetGoalEntity() : nullptr, false);
	CAI_FollowGoal *followGoal = dynamic_cast<CAI_FollowGoal *>(goal);
	m_params.formation = followGoal ? followGoal->m_iFormation : 0;
	if (m_FormationMembership.IsValid())
		g_AIFormationManager.ChangeFormation(m_FormationMembership, m_params.formation);
	m_hFollowGoalEnt = goal;
	// The slot may have changed with the formation even though the leader is the same, so it has
	// to be worked out anew.
	m_flTimeUpdatedFollowPosition = 0.0f;
	return true;
}

void CAI_FollowBehavior::ClearFollowGoal(CAI_GoalEntity *goal)
{
	if (CAI_BaseNPC *host = GetOuter())
		host->NoteBehaviorGoalCleared(goal);
	// A goal that has since been replaced by another must not take the leader away, so the goal
	// has to match the stored one.
	if (goal && m_hFollowGoalEnt.Get() == goal)
	{
		SetFollowTarget(nullptr, false);
		m_hFollowGoalEnt = nullptr;
		m_flTimeUpdatedFollowPosition = 0.0f;
	}
}

// Without a membership the parameters are just kept, and the formation is used when a leader is
// next joined. With one, the manager is told at once and the slot is marked stale.
void CAI_FollowBehavior::SetParameters(const AI_FollowParams_t &params)
{
	m_params = params;
	if (m_FormationMembership.IsValid())
	{
		g_AIFormationManager.ChangeFormation(m_FormationMembership, m_params.formation);
		m_flTimeUpdatedFollowPosition = 0.0f;
	}
}

// Records a formation number without calling the manager. The cleared mark and raised condition
// send the follower to its new slot, and the unreachable flag is lifted because it spoke of the
// old one.
void CAI_FollowBehavior::NoteFormationChanged(int formation)
{
	m_params.formation = formation;
	m_TargetMonitor.ClearMark();
	if (GetOuter())
		SetLocalCondition(COND_TARGET_MOVED_FROM_MARK);
	m_bTargetUnreachable = false;
}

void CAI_FollowBehavior::NoteFailedFollow()
{
	m_nFailedFollowAttempts++;
	// The first failure of a streak sets the time and later ones just raise the count. Failures at
	// 10 s and 12 s give a count of 2 and a start of 10.
	if (m_flTimeFailFollowStarted == kNoFailureTime)
		m_flTimeFailFollowStarted = FollowNow();
	if (ai_debug_follow.GetInt() != 0 && GetOuter())
		CAI_BaseNPC::PrintDebugLine(GetOuter(), "Follow: NoteFailedFollow() (%d, %f)\n", m_nFailedFollowAttempts,
			static_cast<double>(m_flTimeFailFollowStarted));
}

// Ends a failure streak. Besides arrivals, it is called for a new leader, on taking control and
// for each 180 units gained in MoveStep, so the count measures failures without progress.
void CAI_FollowBehavior::NoteSuccessfulFollow()
{
	m_nFailedFollowAttempts = 0;
	m_flTimeFailFollowStarted = kNoFailureTime;
	DebugLine("Follow: NoteSuccessfulFollow()\n");
}

// ---------------------------------------------------------------------------
// Ranges and positions.

bool CAI_FollowBehavior::IsFollowGoalInRange(float tolerance, float zTolerance, int flags)
{
	CAI_BaseNPC *host = GetOuter();
	const Vector origin = host->GetWorldCentre();
	if (zTolerance == -1.0f)
		zTolerance = AI_HullHeight(host->GetHullType());
	const float d2 = FollowDistSqr2D(origin, m_FollowNavGoal.position);
	const float t = tolerance + 0.1f;
	// The height allowance grows from its plain value at the slot to double at half the tolerance
	// and beyond. With a tolerance of 99.9, t is 100: at 25 units f is 625 / 2500 = 0.25, giving
	// 1.25 times zTolerance; from 50 units on f is 1, giving twice as much. The 0.1 added to t
	// keeps the division valid for a tolerance of 0.
	float f = d2 / (t * t * 0.25f);
	if (f < 0.0f)
		f = 0.0f;
	else if (f > 1.0f)
		f = 1.0f;
	if (fabsf(m_FollowNavGoal.position.z - origin.z) > zTolerance * (1.0f + f))
		return false;
	if (d2 > t * t)
		return false;
	// With this flag, being close is not enough: a follower that has not seen its leader counts as
	// out of range and keeps moving.
	if ((flags & AIFF_REQUIRE_LOS_OUTSIDE_COMBAT) && m_hFollowTarget.Get())
		return host->GetSenses() && host->GetSenses()->HasSeen(m_hFollowTarget.Get());
	return true;
}

// Refreshes m_FollowNavGoal at most once per game time, so the several callers in one think share
// a result. Returns false when there is no leader or the manager has no slot to give; the stamp is
// then left alone and the next call tries again.
bool CAI_FollowBehavior::UpdateFollowPosition()
{
	const float now = FollowNow();
	if (m_flTimeUpdatedFollowPosition == now)
		return true;
	if (!m_hFollowTarget.Get())
		return false;
	if (!g_AIFormationManager.CalcFollowPosition(m_FormationMembership, &m_FollowNavGoal))
		return false;
	m_flTimeUpdatedFollowPosition = now;
	return true;
}

// Decides whether the follower may stay where it is. An NPC that has received orders is out of
// range at once, unless its leader is a player.
bool CAI_FollowBehavior::IsFollowTargetInRange()
{
	CAI_BaseNPC *host = GetOuter();
	CBaseEntity *leader = m_hFollowTarget.Get();
	if ((!leader || !leader->IsPlayerClass()) && host->HasConditionBit(COND_RECEIVED_ORDERS))
		return false;
	if (host->m_NPCState == NPC_STATE_COMBAT)
	{
		// In combat the wider of the cover and line of sight tolerances applies, so a follower may
		// fight from a position away from its slot without being called back.
		const float tolerance = fmaxf(m_FollowNavGoal.coverTolerance, m_FollowNavGoal.enemyLOSTolerance);
		return IsFollowGoalInRange(tolerance, m_FollowNavGoal.Zrange, m_FollowNavGoal.flags);
	}
	const float tolerance = fmaxf(m_FollowNavGoal.tolerance, m_FollowNavGoal.range);
	if (!IsFollowGoalInRange(tolerance, m_FollowNavGoal.Zrange, m_FollowNavGoal.flags))
		return false;
	// Comes on top of the HasSeen test inside IsFollowGoalInRange: outside combat the player must
	// also be in view according to the current conditions.
	if ((m_FollowNavGoal.flags & AIFF_REQUIRE_LOS_OUTSIDE_COMBAT) && !host->HasConditionBit(COND_SEE_PLAYER))
		return false;
	return true;
}

bool CAI_FollowBehavior::IsFarFromFollowTarget()
{
	CBaseEntity *leader = m_hFollowTarget.Get();
	return leader && FollowDistSqr(leader->CurrentAbsOrigin(), OuterOrigin()) > 900.0f * 900.0f;
}

// A leader with FL_NOTARGET is kept but not followed. WantsControl returns this result, so
// following resumes when the flag goes.
bool CAI_FollowBehavior::ShouldFollow()
{
	CBaseEntity *leader = m_hFollowTarget.Get();
	return leader && !(leader->m_fFlags & FL_NOTARGET);
}

// Measures from the enemy to the formation slot, so that a chase cannot draw the follower far from
// its leader. With no enemy nothing restricts it.
bool CAI_FollowBehavior::IsChaseGoalInRange()
{
	CBaseEntity *enemy = OuterEnemy();
	if (!enemy)
		return true;
	return FollowDistSqr(enemy->GetWorldCentre(), m_FollowNavGoal.position) <=
		   m_FollowNavGoal.chaseEnemyTolerance * m_FollowNavGoal.chaseEnemyTolerance;
}

bool CAI_FollowBehavior::ShouldMoveToFollowTarget()
{
	if (!m_hFollowTarget.Get() || m_bTargetUnreachable)
		return false;
	// With a follow point the question is whether the point is still near the leader; without one,
	// whether the NPC is near its slot. A follower at a valid point therefore stays, even if the
	// slot is elsewhere.
	if (HasFollowPoint())
	{
		if (IsFollowPointInRange())
			return false;
	}
	else if (IsFollowTargetInRange())
	{
		return false;
	}
	// A running delay holds the follower back after a failure, but a leader that has left its mark
	// overrides it, as the earlier failure may no longer apply.
	if (!m_FollowDelay.IsRunning() || m_FollowDelay.Expired(FollowNow()))
		return true;
	return HasLocalCondition(COND_TARGET_MOVED_FROM_MARK);
}

// The mark records where the leader stands now; going further than the tolerance from it raises
// COND_TARGET_MOVED_FROM_MARK in CollectConditions. A smaller tolerance means an earlier reaction.
void CAI_FollowBehavior::MarkLeader(float tolerance)
{
	if (CBaseEntity *leader = m_hFollowTarget.Get())
		m_TargetMonitor.SetMark(leader, tolerance);
}

bool CAI_FollowBehavior::IsFollowScheduleRunning()
{
	CAI_BaseNPC *host = GetOuter();
	CAI_Schedule *schedule = host ? host->GetCurSchedule() : nullptr;
	if (!schedule)
		return false;
	const int id = schedule->GetId();
	// Tests a range of ids, so the follow schedules must stay in one block in the enum, with these
	// two as its ends. An id of -1 means the schedules are not registered, and then none counts as
	// running.
	const int first = s_ClassIdSpaces.m_ScheduleIds.ToGlobalId(SCHED_FOLLOWER_MOVE_AWAY_FAIL);
	const int last = s_ClassIdSpaces.m_ScheduleIds.ToGlobalId(SCHED_FOLLOWER_STAND_AT_WAIT_POINT);
	return first != -1 && last != -1 && id >= first && id <= last;
}

bool CAI_FollowBehavior::IsMovingToFollowPosition()
{
	return IsRunning() && (IsRunningSchedule(SCHED_FOLLOW) || IsRunningSchedule(SCHED_FOLLOWER_GO_TO_WAIT_POINT));
}

bool CAI_FollowBehavior::IsActivelyFollowing()
{
	return IsRunning() && m_hFollowTarget.Get() && IsFollowScheduleRunning();
}

// ---------------------------------------------------------------------------
// Follow points.

bool CAI_FollowBehavior::HasFollowPoint()
{
	// A hint node of another type does not count, so hints taken for cover or other uses are not
	// mistaken for follow points.
	CAI_Hint *hint = dynamic_cast<CAI_Hint *>(GetOuter()->m_pHintNode.Get());
	return hint && hint->HintType() == HINT_FOLLOW_WAIT_POINT;
}

Vector CAI_FollowBehavior::GetFollowPoint()
{
	if (HasFollowPoint())
		return GetOuter()->m_pHintNode.Get()->CurrentAbsOrigin();
	return kInvalidVector;
}

// Measures from the point to the leader; the NPC's own position plays no part. This tells whether
// the point is still worth holding, not whether the NPC has reached it.
bool CAI_FollowBehavior::IsFollowPointInRange()
{
	CBaseEntity *leader = m_hFollowTarget.Get();
	if (!HasFollowPoint() || !leader)
		return false;
	const float limit = fmaxf(m_FollowNavGoal.followPointTolerance, m_FollowNavGoal.range);
	return FollowDistSqr(GetFollowPoint(), leader->CurrentAbsOrigin()) < limit * limit;
}

bool CAI_FollowBehavior::ShouldIgnoreFollowPointFacing()
{
	CAI_Hint *hint = dynamic_cast<CAI_Hint *>(GetOuter()->m_pHintNode.Get());
	if (!hint)
		return true;
	switch (hint->m_NodeData.fIgnoreFacing)
	{
	case 1:
		return true;
	case 0:
		return false;
	// For other values the hint's activity decides: a hint that names one has its facing
	// respected, and one without is ignored.
	default:
		return !(hint->HintActivityName() && hint->HintActivityName()[0]);
	}
}

// Takes a hint as the follow point, letting go of the current one first. Null or the hint already
// held is a no-op, which keeps the present lock.
void CAI_FollowBehavior::SetFollowPoint(CAI_Hint *hint)
{
	CAI_BaseNPC *host = GetOuter();
	if (!hint || host->m_pHintNode.Get() == hint)
		return;
	host->ClearHintNode(0.0f);
	if (hint->AcquireLock(host))
	{
		host->SetHintNode(hint);
	}
	else
	{
		host->ClearHintNode(0.0f);
		// The lock was refused, so the search is blocked for 0.5 to 1.5 seconds. Otherwise the
		// follower could pick the same taken point on its next pass.
		m_TimeBlockUseWaitPoint.Set(FollowNow());
	}
}

void CAI_FollowBehavior::ClearFollowPoint()
{
	if (HasFollowPoint())
		GetOuter()->ClearHintNode(0.0f);
}

// Unlike ClearFollowPoint, this releases the hint whatever its type and also blocks the search for
// a while, so the point given up is not chosen again straight away.
void CAI_FollowBehavior::DropFollowPoint(float delay)
{
	GetOuter()->ClearHintNode(delay);
	m_TimeBlockUseWaitPoint.Set(FollowNow());
}

// Looks for a wait point around the formation slot. Returns null while the block timer is running,
// so callers need not test it first.
CAI_Hint *CAI_FollowBehavior::FindFollowPoint()
{
	if (!m_TimeBlockUseWaitPoint.Expired(FollowNow()))
		return nullptr;
	CBaseEntity *leader = m_hFollowTarget.Get();
	HintSearchCriteria criteria;
	criteria.SetSingleType(HINT_FOLLOW_WAIT_POINT);
	criteria.SetFlag(0x1);
	criteria.SetFlag(0x2);
	criteria.AddIncludeZone(m_FollowNavGoal.position,
		fmaxf(m_FollowNavGoal.followPointTolerance, m_FollowNavGoal.range));
	float exclude = 0.0f;
	if (leader)
	{
		const Vector extent = leader->CollisionProp()->BoxMaxs() - leader->CollisionProp()->BoxMins();
		// The zone left out is as wide as the flat diagonal of the leader's box, to keep points
		// out from under a leader near the slot. A box of 32 by 32 gives about 45 units.
		exclude = LengthXY(extent);
	}
	criteria.AddExcludeZone(m_FollowNavGoal.position, exclude);
	return CAI_HintDirectory::FindHint(GetOuter(), OuterOrigin(), criteria);
}

// ---------------------------------------------------------------------------
// Conditions and control.

bool CAI_FollowBehavior::WantsControl()
{
	CAI_BaseNPC *host = GetOuter();
	if (!host || !host->IsInterruptible())
		return false;
	return ShouldFollow();
}

void CAI_FollowBehavior::OnTakeControl()
{
	CAI_BaseNPC *host = GetOuter();
	const float now = FollowNow();
	// A scripted sequence would compete with the follow schedules for the host, so it is cancelled
	// before they start.
	if (host->m_hCine.Get())
		host->CancelScript(true);
	m_TimeBeforeSpreadFacing.Set(now);
	SetLocalCondition(COND_TARGET_MOVED_FROM_MARK);
	m_TargetMonitor.ClearMark();
	NoteSuccessfulFollow();
	if (CAI_Enemies *memory = host->GetEnemyMemory())
	{
		// Enemies are forgotten after 5 seconds while following, so the follower goes back to its
		// leader sooner. The old time is kept for OnReleaseControl; taking control twice with no
		// release between would save the 5 as the original.
		m_flOriginalEnemyDiscardTime = memory->EnemyDiscardTime();
		memory->SetEnemyDiscardTime(5.0f);
	}
}

void CAI_FollowBehavior::OnReleaseControl()
{
	if (CAI_Enemies *memory = GetOuter()->GetEnemyMemory())
		memory->SetEnemyDiscardTime(m_flOriginalEnemyDiscardTime);
}

void CAI_FollowBehavior::CollectConditions()
{
	CAI_BehaviorBase::CollectConditions();
	CAI_BaseNPC *host = GetOuter();
	const float now = FollowNow();
	CBaseEntity *leader = m_hFollowTarget.Get();
	// Without a leader the conditions about it are cleared and the follow point is released for
	// other NPCs. The rest of the pass needs a leader, so it ends here.
	if (!leader)
	{
		for (int condition : {COND_FOLLOW_PLAYER_IS_LIT, COND_FOLLOW_PLAYER_IS_NOT_LIT, COND_FOLLOW_TARGET_VISIBLE,
				 COND_FOLLOW_TARGET_NOT_VISIBLE, COND_FOLLOW_DELAY_EXPIRED, COND_TARGET_MOVED_FROM_MARK})
			ClearLocalCondition(condition);
		ClearFollowPoint();
		m_pInterruptWaitPoint = nullptr;
		m_bTargetUnreachable = false;
		m_flTimeFollowTargetVisible = 0.0f;
		return;
	}
	if (!m_TargetMonitor.IsMarkSet())
		DebugLine("Follow: No mark set\n");
	if (m_FollowDelay.IsRunning() && m_FollowDelay.Expired(now))
	{
		SetLocalCondition(COND_FOLLOW_DELAY_EXPIRED);
		// Stopping the delay makes its expiry a single event; left running, the condition would be
		// raised again on each pass.
		m_FollowDelay.Stop();
	}
	if (m_TargetMonitor.TargetMoved(leader))
	{
		DebugLine("Follow: Target moved\n");
		m_TargetMonitor.ClearMark();
		SetLocalCondition(COND_TARGET_MOVED_FROM_MARK);
		// The leader has moved, so a path that failed before may work now.
		m_bTargetUnreachable = false;
	}
	// With no mark, TargetMoved has nothing to compare and could not lift the flag later. Lifting
	// it here keeps a follower from being stuck as unreachable.
	if (!m_TargetMonitor.IsMarkSet())
		m_bTargetUnreachable = false;

	// The found hint is good for one pass. It is looked up again and not kept, because another NPC
	// may have taken it in the meantime.
	m_pInterruptWaitPoint = nullptr;
	const bool pointsUsable = ai_follow_use_points.GetInt() != 0 && !host->GetEnemy();
	// Searching is limited to hosts with no hint node and no enemy, and the check timer holds it
	// to about once a second.
	if (!host->m_pHintNode.Get() && pointsUsable && m_TimeBlockUseWaitPoint.Expired(now) &&
		m_TimeCheckForWaitPoint.Expired(now))
	{
		m_TimeCheckForWaitPoint.Set(now);
		m_pInterruptWaitPoint = FindFollowPoint();
		if (m_pInterruptWaitPoint)
			SetLocalCondition(COND_FOUND_WAIT_POINT);
	}

	// Keeps the slot from getting older than 2 seconds while no schedule asks for it. The range
	// tests below read m_FollowNavGoal and do not refresh it themselves.
	if (m_flTimeUpdatedFollowPosition == 0.0f || now - m_flTimeUpdatedFollowPosition > 2.0f)
		UpdateFollowPosition();

	if (IsFollowTargetInRange())
	{
		NoteSuccessfulFollow();
	}
	else
	{
		const AI_TaskEntry *task = host->CurrentTask();
		// Deals with a follower that is out of range but sits in a waiting task of some other
		// schedule. Raising the condition lets it leave the wait, provided AddScheduleInterrupts
		// has added that interrupt; a running delay is respected.
		if (task && !IsFollowScheduleRunning() && (!m_FollowDelay.IsRunning() || m_FollowDelay.Expired(now)))
		{
			switch (task->iTask)
			{
			case TASK_WAIT:
			case TASK_WAIT_FACE_ENEMY:
			case TASK_WAIT_FACE_ENEMY_RANDOM:
			case TASK_WAIT_RANDOM:
			case TASK_WAIT_INDEFINITE:
				m_TargetMonitor.ClearMark();
				if (!HasLocalCondition(COND_FOLLOW_PLAYER_IS_NOT_LIT))
					SetLocalCondition(COND_TARGET_MOVED_FROM_MARK);
				break;
			default:
				break;
			}
		}
	}

	// For a player leader the sight condition already gathered is tried first, which avoids a
	// trace when the player is in view.
	if ((leader->IsPlayerClass() && host->HasConditionBit(COND_SEE_PLAYER)) ||
		host->CanSeeEntity(leader, MASK_BLOCKLOS, nullptr))
	{
		SetLocalCondition(COND_FOLLOW_TARGET_VISIBLE);
		ClearLocalCondition(COND_FOLLOW_TARGET_NOT_VISIBLE);
		m_flTimeFollowTargetVisible = now;
	}
	else
	{
		ClearLocalCondition(COND_FOLLOW_TARGET_VISIBLE);
		SetLocalCondition(COND_FOLLOW_TARGET_NOT_VISIBLE);
	}

	// A follow point is given up after the leader has been out of sight for 5 seconds. A time of 0
	// means the leader has not been seen yet, and then the point is kept.
	if (HasFollowPoint() && m_flTimeFollowTargetVisible != 0.0f && now - m_flTimeFollowTargetVisible > 5.0f)
		SetLocalCondition(COND_FOLLOW_WAIT_POINT_INVALID);
	else
		ClearLocalCondition(COND_FOLLOW_WAIT_POINT_INVALID);
}

// Returns the next free line, so the caller can go on below it. The line number is passed through
// unchanged when the text overlay is off.
int CAI_FollowBehavior::DrawDebugTextLines(int line)
{
	line = CAI_BehaviorBase::DrawDebugTextLines(line);
	CAI_BaseNPC *host = GetOuter();
	if (!host || !(host->m_debugOverlays & OVERLAY_TEXT_BIT))
		return line;
	char text[512];
	CBaseEntity *leader = m_hFollowTarget.Get();
	if (!leader)
		V_FormatToBuffer(text, sizeof(text), "Follow: NULL");
	else
		V_FormatToBuffer(text, sizeof(text), "Follow: (%d) %s (%s)", leader->EntityIndex(), CBaseEntity::GetDebugLabel(leader),
			leader->GetClassname());
	host->DrawOverlayText(line, text, 0.0f, 255, 255, 255, 255);
	return line + 1;
}

// The leader is among the saved fields but the formation membership is not, so after a restore
// there can be a leader without a slot. This joins the formation again, and drops the leader if
// the manager refuses.
void CAI_FollowBehavior::PrecacheAssets()
{
	if (!m_hFollowTarget.Get() || m_FormationMembership.IsValid())
		return;
	if (!g_AIFormationManager.AddFollower(m_hFollowTarget.Get(), GetOuter(), m_params.formation,
			&m_FormationMembership))
		m_hFollowTarget = nullptr;
}

CAI_FollowBehavior::~CAI_FollowBehavior()
{
	if (m_FormationMembership.IsValid())
		g_AIFormationManager.RemoveFollower(m_FormationMembership);
}

// Clearing the membership after the removal matters: the destructor tests it too and would
// otherwise remove the same follower a second time.
void CAI_FollowBehavior::OnHostRemoval()
{
	if (!m_FormationMembership.IsValid())
		return;
	g_AIFormationManager.RemoveFollower(m_FormationMembership);
	m_FormationMembership.Clear();
}

void CAI_FollowBehavior::OnHostDeathCleanup(CBaseEntity *killer, bool fireDeathOutput)
{
	if (!m_FormationMembership.IsValid())
		return;
	g_AIFormationManager.RemoveFollower(m_FormationMembership);
	m_FormationMembership.Clear();
	// Removal of the host leaves the leader set, but death drops it as well, so ShouldFollow is
	// false from here on.
	m_hFollowTarget = nullptr;
}

void CAI_FollowBehavior::NoteNewSchedule(int localScheduleId)
{
	// Another behaviour has taken over, so the point is released, with a delay of 0.5 on its
	// reuse.
	if (!IsRunning() && HasFollowPoint())
		GetOuter()->ClearHintNode(0.5f);
	if (m_TargetMonitor.IsMarkSet())
		return;
	// The class's own schedules are left out, since their path, mark and stand tasks place the
	// mark themselves. For other schedules the mark is set here, so that leader movement is
	// noticed during them too.
	if (localScheduleId >= SCHED_FOLLOWER_MOVE_AWAY_FAIL && localScheduleId <= SCHED_FOLLOWER_STAND_AT_WAIT_POINT)
		return;
	MarkLeader(m_FollowNavGoal.targetMoveTolerance);
}

// ---------------------------------------------------------------------------
// Schedule choice.

int CAI_FollowBehavior::SelectPositionSchedule()
{
	CAI_BaseNPC *host = GetOuter();
	CBaseEntity *leader = m_hFollowTarget.Get();
	if (leader && leader->IsPlayerClass() && host->HasConditionBit(COND_PLAYER_PUSHING))
		return SCHED_MOVE_AWAY;
	if (!UpdateFollowPosition())
		return SCHED_FAIL;
	return SCHED_NONE;
}

// Second step: keeps, drops or picks a follow point. SCHED_NONE passes the choice on to
// SelectFormationMoveSchedule.
int CAI_FollowBehavior::SelectFollowPointSchedule()
{
	CAI_BaseNPC *host = GetOuter();
	const bool use = ai_follow_use_points.GetInt() != 0 && !host->GetEnemy() &&
					 IsFollowGoalInRange(m_FollowNavGoal.followPointTolerance + 0.1f, m_FollowNavGoal.Zrange,
						 m_FollowNavGoal.flags);
	float d2 = FLT_MAX;
	bool newPoint = false;
	if (HasFollowPoint())
	{
		d2 = FollowDistSqr(OuterOrigin(), GetFollowPoint());
		const float hullWidth = AI_HullWidth(host->GetHullType());
		// A follower more than two hull widths from its point has been led away from it, so the
		// point is dropped. With a hull 30 wide that is beyond 60 units. A point picked further
		// down is not tested this way, as the NPC still has to walk to it.
		if (!use || d2 > (2.0f * hullWidth) * (2.0f * hullWidth) ||
			HasLocalCondition(COND_FOLLOW_WAIT_POINT_INVALID))
		{
			DropFollowPoint(0.0f);
			return SCHED_NONE;
		}
	}
	if (!use)
	{
		ClearFollowPoint();
		return SCHED_NONE;
	}
	// A hint node of another type would block the use of a follow point, so it is released first.
	if (host->m_pHintNode.Get() && !HasFollowPoint())
		host->ClearHintNode(0.0f);
	if (!host->m_pHintNode.Get())
	{
		// Prefers the point CollectConditions found on this pass and searches again if there is
		// none.
		SetFollowPoint(m_pInterruptWaitPoint ? m_pInterruptWaitPoint : FindFollowPoint());
		if (host->m_pHintNode.Get())
		{
			d2 = FollowDistSqr(OuterOrigin(), host->m_pHintNode.Get()->CurrentAbsOrigin());
			newPoint = true;
		}
	}
	if (!host->m_pHintNode.Get())
		return SCHED_NONE;
	// 256 is a squared distance, so the limit is 16 units, the same as the arrival test in
	// TASK_SET_FOLLOW_POINT_STAND_SCHEDULE. Closer than that the NPC counts as being at its point.
	if (newPoint || d2 > 256.0f)
		return SCHED_FOLLOWER_GO_TO_WAIT_POINT;
	// Standing at the point is a schedule of its own when the point's facing matters. Otherwise
	// the formation step and the usual idle choice take over.
	if (!ShouldIgnoreFollowPointFacing())
		return SCHED_FOLLOWER_STAND_AT_WAIT_POINT;
	return SCHED_NONE;
}

int CAI_FollowBehavior::SelectFormationMoveSchedule()
{
	CAI_BaseNPC *host = GetOuter();
	// A follower in combat or just hurt is not pulled about for small corrections while it is
	// inside the slot's range.
	if ((host->m_NPCState == NPC_STATE_COMBAT || host->HasConditionBit(COND_LIGHT_DAMAGE) ||
			host->HasConditionBit(COND_HEAVY_DAMAGE)) &&
		IsFollowGoalInRange(m_FollowNavGoal.range, m_FollowNavGoal.Zrange, m_FollowNavGoal.flags))
		return SCHED_NONE;
	if (CAI_Squad *squad = host->m_pSquad)
	{
		int index = 0;
		// While a player is pushing a squad member, nobody in the squad starts a formation move,
		// which would risk filling the room that member needs to step aside.
		for (CAI_BaseNPC *member = squad->FirstMember(&index); member; member = squad->NextMember(&index))
		{
			if (member->HasConditionBit(COND_PLAYER_PUSHING))
				return SCHED_NONE;
		}
	}
	if (ShouldMoveToFollowTarget() || m_bFirstFacing)
		return SCHED_TARGET_FACE;
	return SCHED_NONE;
}

// The order sets the priorities: an attack in episodic mode, then position, follow point and
// formation move, then reloading in cover, and last the base class.
int CAI_FollowBehavior::SelectSchedule()
{
	CAI_BaseNPC *host = GetOuter();
	if (zu2_episodic.GetInt() != 0 && !host->HasCapability0x40() && host->HasConditionBit(COND_CAN_RANGE_ATTACK1))
		return SCHED_RANGE_ATTACK1;
	if (CBaseEntity *leader = m_hFollowTarget.Get())
	{
		if (leader->m_lifeState != LIFE_ALIVE)
		{
			// A dead leader is dropped here, during the choice, and the NPC goes on to the base
			// class's schedule in the same call.
			SetFollowTarget(nullptr, false);
		}
		else if (ShouldFollow())
		{
			int schedule = SelectPositionSchedule();
			if (schedule == SCHED_NONE)
				schedule = SelectFollowPointSchedule();
			if (schedule == SCHED_NONE)
				schedule = SelectFormationMoveSchedule();
			if (schedule != SCHED_NONE)
				return schedule;
			if (host->HasConditionBit(COND_NO_PRIMARY_AMMO) && HaveSequenceForActivity(host->ResolveActivity(ACT_RUN_AIM)))
				return SCHED_HIDE_AND_RELOAD;
		}
		// Read again because SetFollowTarget may have cleared it above. The push test after it
		// matters for a leader with FL_NOTARGET, for whom SelectPositionSchedule was not run.
		leader = m_hFollowTarget.Get();
		if (leader && leader->IsPlayerClass() && host->HasConditionBit(COND_PLAYER_PUSHING))
			return SCHED_MOVE_AWAY;
	}
	else
	{
		AnnounceStatusChange(false);
	}
	// The leader moved but no follow schedule was chosen. The new mark uses half the tolerance, so
	// a tolerance of 60 reacts after 30 units and the follower is quicker to try again.
	if (HasLocalCondition(COND_TARGET_MOVED_FROM_MARK))
		MarkLeader(m_FollowNavGoal.targetMoveTolerance * 0.5f);
	return CAI_BehaviorBase::SelectSchedule();
}

int CAI_FollowBehavior::ChooseFailureSchedule(int failedSchedule, int failedTask, AI_TaskFailureCode_t failureCode)
{
	// A failed path or move sets a tighter mark and starts the delay of 1 to 3 seconds. The
	// follower then retries when either the delay ends or the leader moves, and does not fail
	// again on each think.
	if ((failedTask == TASK_MOVE_TO_FOLLOW_POSITION || failedTask == TASK_GET_PATH_TO_FOLLOW_POSITION) &&
		m_hFollowTarget.Get())
	{
		MarkLeader(m_FollowNavGoal.targetMoveTolerance * 0.5f);
		m_FollowDelay.Start(FollowNow());
		NoteFailedFollow();
	}
	return CAI_BehaviorBase::ChooseFailureSchedule(failedSchedule, failedTask, failureCode);
}

// Replaces general schedules with follow versions, so that standing, facing or chasing chosen
// elsewhere still respects the leader. Types without a case, or whose test does not hold, go to
// the base class.
int CAI_FollowBehavior::AdaptScheduleType(int scheduleType)
{
	CAI_BaseNPC *host = GetOuter();
	// Asks for both: the follower should move and is outside the slot's range. This is stricter
	// than ShouldMoveToFollowTarget alone and avoids setting off for a step that MoveStep would
	// end at once.
	const auto shouldMoveOut = [this]() {
		return ShouldMoveToFollowTarget() &&
			   !IsFollowGoalInRange(m_FollowNavGoal.range, m_FollowNavGoal.Zrange, m_FollowNavGoal.flags);
	};
	switch (scheduleType)
	{
	case SCHED_IDLE_STAND:
		if (shouldMoveOut())
			return SCHED_MOVE_TO_FACE_FOLLOW_TARGET;
		if (HasFollowPoint() && !ShouldIgnoreFollowPointFacing())
			return SCHED_FOLLOWER_GO_TO_WAIT_POINT;
		return SCHED_FOLLOWER_IDLE_STAND;
	case SCHED_ALERT_STAND:
	case SCHED_COMBAT_STAND:
		if (shouldMoveOut())
			return SCHED_MOVE_TO_FACE_FOLLOW_TARGET;
		break;
	case SCHED_CHASE_ENEMY:
		// The enemy is too far from the slot, so the follower waits near its leader and leaves the
		// chase.
		if (!IsChaseGoalInRange())
			return SCHED_FOLLOWER_IDLE_STAND;
		break;
	case SCHED_CHASE_ENEMY_FAILED:
	{
		CBaseEntity *leader = m_hFollowTarget.Get();
		if ((host->m_afMemory & 0x2) && leader &&
			FollowDistSqr(host->GetLocalOrigin(), leader->CurrentAbsOrigin()) > 500.0f * 500.0f)
			return SCHED_FOLLOW;
		break;
	}
	case SCHED_TARGET_CHASE:
		return SCHED_FOLLOW;
	case SCHED_TARGET_FACE:
		if (shouldMoveOut())
			return SCHED_MOVE_TO_FACE_FOLLOW_TARGET;
		if (HasFollowPoint() && !ShouldIgnoreFollowPointFacing())
			return SCHED_FOLLOWER_GO_TO_WAIT_POINT;
		// An existing mark is kept. Setting it anew on each facing would let a slowly moving
		// leader drift away unnoticed.
		if (!m_TargetMonitor.IsMarkSet())
			MarkLeader(m_FollowNavGoal.targetMoveTolerance);
		return SCHED_FACE_FOLLOW_TARGET;
	case SCHED_RANGE_ATTACK1:
		// The shot regulator does not allow firing yet, so an attack schedule could not shoot.
		// Standing idle fills the pause.
		if (host->m_ShotRegulator.MustHoldFire())
			return SCHED_FOLLOWER_IDLE_STAND;
		break;
	case SCHED_MOVE_AWAY_FAIL:
		return SCHED_FOLLOWER_MOVE_AWAY_FAIL;
	case SCHED_MOVE_AWAY_END:
		return SCHED_FOLLOWER_MOVE_AWAY_END;
	default:
		break;
	}
	return CAI_BehaviorBase::AdaptScheduleType(scheduleType);
}

// Adds the follow conditions to the interrupts of the running schedule, as schedules written
// without a leader in mind would otherwise run to their end while the leader walks off.
void CAI_FollowBehavior::AddScheduleInterrupts()
{
	CAI_BaseNPC *host = GetOuter();
	CAI_Schedule *schedule = host->GetCurSchedule();
	int match = -1;
	// A schedule that already gives way to others or accepts an idle interrupt is taken as free to
	// be broken off, without being named in the list. The match value 0 just stands for "some
	// schedule", and -1 for none.
	if (schedule &&
		(schedule->HasInterrupt(host->ConditionBit(COND_GIVE_WAY)) ||
			schedule->HasInterrupt(host->ConditionBit(COND_IDLE_INTERRUPT))))
	{
		match = 0;
	}
	else
	{
		for (int candidate : {SCHED_HIDE_AND_RELOAD, SCHED_RELOAD, SCHED_STANDOFF, SCHED_TAKE_COVER_FROM_ENEMY,
				 SCHED_COMBAT_FACE, SCHED_ALERT_FACE, SCHED_COMBAT_STAND, SCHED_ALERT_STAND,
				 SCHED_ALERT_FACE_BESTSOUND})
		{
			if (host->IsCurrentSchedule(candidate))
			{
				match = candidate;
				break;
			}
		}
	}
	if (match != -1)
	{
		// The custom interrupts are kept in global condition numbers, so the local id has to be
		// converted first.
		host->m_CustomInterruptConditions.Set(host->ConditionBit(
			CAI_BehaviorConditionToGlobal(this, COND_TARGET_MOVED_FROM_MARK)));
		// Reloading and taking cover can be broken off by a leader who moves, but not by a mere
		// end of the retry delay, which would cut them short for little.
		if (match != SCHED_HIDE_AND_RELOAD && match != SCHED_RELOAD && match != SCHED_TAKE_COVER_FROM_ENEMY)
			host->m_CustomInterruptConditions.Set(host->ConditionBit(
				CAI_BehaviorConditionToGlobal(this, COND_FOLLOW_DELAY_EXPIRED)));
	}
	const bool following = IsFollowScheduleRunning();
	if (zu2_episodic.GetInt() != 0 && following && !host->HasCapability0x40())
		host->m_CustomInterruptConditions.Set(host->ConditionBit(COND_CAN_RANGE_ATTACK1));
	// In combat a light hit does not stop a follower on its way; heavy damage still does where the
	// schedule lists it.
	if (host->m_NPCState == NPC_STATE_COMBAT && following)
		host->m_CustomInterruptConditions.Clear(host->ConditionBit(COND_LIGHT_DAMAGE));
}

int CAI_FollowBehavior::MapActivityForNPC(int activity)
{
	if (activity == ACT_IDLE && HasFollowPoint())
	{
		// HasFollowPoint has already checked the type of the node, so the static cast holds.
		CAI_Hint *hint = static_cast<CAI_Hint *>(GetOuter()->m_pHintNode.Get());
		const char *name = hint->HintActivityName();
		if (name && name[0])
			return GetOuter()->HintArrivalActivity(hint->HintType(), ActivityIndexForName(name));
	}
	return CAI_BehaviorBase::MapActivityForNPC(activity);
}

bool CAI_FollowBehavior::CurrentTaskMoves()
{
	const AI_TaskEntry *task = GetOuter()->CurrentTask();
	if (task && task->iTask == TASK_MOVE_TO_FOLLOW_POSITION)
		return true;
	return CAI_BehaviorBase::CurrentTaskMoves();
}

void CAI_FollowBehavior::OnNavigationFailed()
{
	CAI_BaseNPC *host = GetOuter();
	float accept = fmaxf(m_FollowNavGoal.range, m_FollowNavGoal.tolerance);
	if (host->m_NPCState == NPC_STATE_COMBAT)
		accept = fmaxf(accept, fmaxf(m_FollowNavGoal.coverTolerance, m_FollowNavGoal.enemyLOSTolerance));
	// When the height range is left at -1 this passes two hull heights, and IsFollowGoalInRange
	// can double that again at a distance, so a follower stopped below or above its slot still
	// counts as near.
	const float z = m_FollowNavGoal.Zrange == -1.0f ? 2.0f * AI_HullHeight(host->GetHullType()) : m_FollowNavGoal.Zrange;
	// Near enough counts as good enough: with a range of 100 the limit is 150 units, and the slot
	// is then called unreachable until the leader moves or the mark is lost. Further away the
	// follower tries again after the delay.
	if (IsFollowGoalInRange(accept * 1.5f, z, m_FollowNavGoal.flags))
		m_bTargetUnreachable = true;
	else
		m_FollowDelay.Start(FollowNow());
}

void CAI_FollowBehavior::OnArrivedAtGoal()
{
	if (IsRunningSchedule(SCHED_FOLLOWER_GO_TO_WAIT_POINT))
	{
		// The qualified calls reach CSimpleSimTimer's own Set, passing 0 and -1 where the other
		// calls pass the current time.
		m_TimeBeforeSpreadFacing.CSimpleSimTimer::Set(0.0f, -1.0f);
		m_TimeNextSpreadFacing.CSimpleSimTimer::Set(0.0f, -1.0f);
	}
	else
	{
		// While this timer runs FaceStep does not turn the NPC, so a follower keeps its direction
		// for 2 to 4 seconds after arriving.
		m_TimeBeforeSpreadFacing.Set(FollowNow());
	}
}

bool CAI_FollowBehavior::AcceptsHint(CAI_Hint *hint)
{
	if (hint && hint->HintType() == HINT_FOLLOW_WAIT_POINT)
	{
		if (!m_hFollowTarget.Get())
			return false;
		// A follow point is of use if the leader can see it. The test point is raised by 0.1 so
		// that the line does not end in the floor.
		return m_hFollowTarget.Get()->CanSeePoint(hint->CurrentAbsOrigin() + Vector(0.0f, 0.0f, 0.1f), MASK_BLOCKLOS,
			nullptr);
	}
	return CAI_BehaviorBase::AcceptsHint(hint);
}

bool CAI_FollowBehavior::IsCoverPositionValid(const Vector &position, CAI_Hint *hint)
{
	// Cover is accepted around the slot, not around the NPC, so a search cannot lead it away from
	// its leader. IsShootPositionValid does the same with its own tolerance.
	const float limit = m_FollowNavGoal.coverTolerance + 0.1f;
	if (FollowDistSqr(position, m_FollowNavGoal.position) > limit * limit)
		return false;
	return CAI_BehaviorBase::IsCoverPositionValid(position, hint);
}

bool CAI_FollowBehavior::IsShootPositionValid(const Vector &position, CAI_Hint *hint, CBaseEntity *target)
{
	const float limit = m_FollowNavGoal.enemyLOSTolerance + 0.1f;
	if (FollowDistSqr(position, m_FollowNavGoal.position) > limit * limit)
		return false;
	return CAI_BehaviorBase::IsShootPositionValid(position, hint, target);
}

bool CAI_FollowBehavior::ForcesSensing()
{
	CBaseEntity *leader = m_hFollowTarget.Get();
	return leader && leader->IsPlayerClass();
}

void CAI_FollowBehavior::CompleteTask(bool ignoreFailure)
{
	// The task is read before the base class completes it, since the current task may be a
	// different one afterwards.
	const AI_TaskEntry *task = GetOuter() ? GetOuter()->CurrentTask() : nullptr;
	if (task && (task->iTask == TASK_MOVE_TO_FOLLOW_POSITION || task->iTask == TASK_GET_PATH_TO_FOLLOW_POSITION))
		NoteSuccessfulFollow();
	CAI_BehaviorBase::CompleteTask(ignoreFailure);
}

// ---------------------------------------------------------------------------
// Tasks.

bool CAI_FollowBehavior::CheckFaceTarget(Vector &position)
{
	CBaseEntity *leader = m_hFollowTarget.Get();
	if (IsInvalidVector(position))
	{
		if (leader)
			position = leader->CurrentAbsOrigin();
		return false;
	}
	Vector d = position - OuterOrigin();
	d.z = 0.0f;
	const float length = d.Length();
	// The trace reaches 48 units along the level, enough to find a wall right before the face. A
	// position straight above or below gives length 0 and is left undivided.
	if (length > 0.0f)
		d = d * (48.0f / length);
	const Vector eye = GetOuter()->GetEyePoint();
	CTraceResult trace;
	UTIL_TraceLineIgnore(eye, eye + d, MASK_BLOCKLOS, leader, 0, &trace);
	if (trace.m_flFraction < 1.0f)
	{
		if (leader)
			position = leader->CurrentAbsOrigin();
		return false;
	}
	return true;
}

Vector CAI_FollowBehavior::GetFollowTargetViewPoint()
{
	CBaseEntity *leader = m_hFollowTarget.Get();
	if (!leader)
		return kInvalidVector;
	// A point entity has no eyes to look through, so its own place is used.
	if (dynamic_cast<CPointEntity *>(leader))
		return leader->CurrentAbsOrigin();
	Vector forward;
	AnglesToForward(leader->GetLocalEyeOrientation(), forward);
	const Vector eye = leader->GetEyePoint();
	CTraceResult trace;
	AI_TraceLOS(eye, eye + forward * 8192.0f, leader, &trace);
	return trace.m_vecEnd;
}

void CAI_FollowBehavior::FaceStep()
{
	CAI_BaseNPC *host = GetOuter();
	const float now = FollowNow();
	// Restarting the second timer while the first one runs means that the pause before the next
	// spread turn counts from the end of the first.
	if (!m_TimeBeforeSpreadFacing.Expired(now))
		m_TimeNextSpreadFacing.Set(now);
	Vector face = kInvalidVector;
	CBaseEntity *leader = m_hFollowTarget.Get();
	const bool point = leader && dynamic_cast<CPointEntity *>(leader) != nullptr;
	if (host->m_NPCState == NPC_STATE_COMBAT)
	{
		// An enemy seen in the last 5 seconds is worth facing. After that the follower looks where
		// its leader looks, unless the leader is a point entity.
		if (now - host->EnemyLastTimeSeen() < 5.0f && host->GetEnemy())
			face = host->EnemyLastKnownPosition();
		else if (!point)
			face = GetFollowTargetViewPoint();
	}
	else if (leader && !point)
	{
		if (m_bFirstFacing && leader->IsPlayerClass())
		{
			face = leader->CurrentAbsOrigin();
		}
		else if (!m_TimeNextSpreadFacing.Expired(now))
		{
			// Not yet time for another turn, so the task ends with the NPC facing as before.
			CompleteTask();
			return;
		}
		else
		{
			m_TimeNextSpreadFacing.Set(now);
			// One roll in four looks where the leader looks, one in four looks at the leader, and
			// the other two spread the group around.
			const int roll = RandomInt(1, 4);
			if (roll == 1)
			{
				face = GetFollowTargetViewPoint();
			}
			else if (roll == 2)
			{
				face = leader->CurrentAbsOrigin();
			}
			else
			{
				const int n = g_AIFormationManager.CountFollowersInGroup(host);
				if (n >= 1)
				{
					const int s = RandomInt(0, n);
					const QAngle leaderAngles = leader->CurrentAbsAngles();
					// Divides the circle round the leader's yaw into n + 1 directions and takes
					// one. With n = 3 they lie 90 degrees apart, so s = 2 gives the leader's yaw
					// plus 180, straight behind.
					const float yaw = AngleModulo(leaderAngles.y + (360.0f / static_cast<float>(n + 1)) * s);
					Vector forward;
					AnglesToForward(QAngle(leaderAngles.x, yaw, 0.0f), forward);
					face = OuterOrigin() + forward * 128.0f;
				}
			}
		}
	}
	// Cleared whatever comes of the turn, so the turn toward a new leader is asked for once and
	// SelectFormationMoveSchedule does not keep choosing it.
	m_bFirstFacing = false;
	if (!CheckFaceTarget(face))
	{
		// RunTask forwards the facing tasks to TASK_FACE_REASONABLE too, so this branch and the
		// ideal yaw set below end in the same way.
		ForwardStartTask(TASK_FACE_REASONABLE);
		return;
	}
	if (host->PointInAimCone(face))
	{
		CompleteTask();
		return;
	}
	if (CAI_Motor *motor = OuterMotor())
		motor->SetIdealYawToward(face, 30.0f, 0.0f);
	host->PlayTurnActivity();
}

void CAI_FollowBehavior::StartTask(const AI_TaskEntry *task)
{
	CAI_BaseNPC *host = GetOuter();
	switch (task->iTask)
	{
	case TASK_CANT_FOLLOW:
		SetFollowTarget(nullptr, true);
		CompleteTask();
		break;
	case TASK_FACE_FOLLOW_TARGET:
	case TASK_FOLLOWER_FACE_TACTICAL:
		FaceStep();
		break;
	case TASK_MOVE_TO_FOLLOW_POSITION:
	{
		CBaseEntity *leader = m_hFollowTarget.Get();
		if (!leader)
		{
			// A route must exist already, made by TASK_GET_PATH_TO_FOLLOW_POSITION. A follower
			// within 1 unit of its leader is done without one.
			TaskFail(FAIL_NO_TARGET);
		}
		else if (FollowDistSqr(OuterOrigin(), leader->CurrentAbsOrigin()) <= 1.0f)
		{
			CompleteTask();
		}
		else if (OuterNavigator() && OuterNavigator()->HasActiveRoute())
		{
			m_vFollowMoveAnchor = OuterOrigin();
			// -1 matches neither walking nor running, so the first MoveStep has to choose an
			// activity and pass it to the navigator.
			m_CurrentFollowActivity = -1;
		}
		else
		{
			TaskFail(FAIL_NO_ROUTE);
		}
		break;
	}
	case TASK_GET_PATH_TO_FOLLOW_POSITION:
		if (UpdateFollowPosition())
		{
			MarkLeader(m_FollowNavGoal.targetMoveTolerance);
			m_bMovingToCover = false;
			// PathStep reads this field to tell whether cover was found, so a value left from an
			// earlier interruption must be wiped first. The task is not completed here, as
			// PathStep carries it on.
			host->m_vInterruptSavePosition = kInvalidVector;
		}
		else
		{
			TaskFail(FAIL_NO_TARGET);
		}
		break;
	case TASK_SET_FOLLOW_TARGET_MARK:
		if (!m_hFollowTarget.Get())
		{
			TaskFail(FAIL_NO_TARGET);
			break;
		}
		DebugLine("Follow: TASK_SET_FOLLOW_TARGET_MARK\n");
		MarkLeader(m_FollowNavGoal.targetMoveTolerance);
		CompleteTask();
		break;
	case TASK_SET_FOLLOW_DELAY:
		AI_StartStopwatchFor(m_FollowDelay, FollowNow(), task->flTaskData);
		CompleteTask();
		break;
	case TASK_GET_PATH_TO_FOLLOW_POINT:
		ForwardStartTask(TASK_GET_PATH_TO_HINTNODE, ShouldIgnoreFollowPointFacing() ? 1.0f : 0.0f);
		break;
	case TASK_ARRIVE_AT_FOLLOW_POINT:
		if (host->m_pHintNode.Get() && !ShouldIgnoreFollowPointFacing())
			ForwardStartTask(TASK_FACE_HINTNODE, 0.0f);
		else
			CompleteTask();
		break;
	case TASK_SET_FOLLOW_POINT_STAND_SCHEDULE:
		if (host->m_pHintNode.Get() && !ShouldIgnoreFollowPointFacing())
		{
			// Facing matters at this point, so the NPC has to be within 16 units of it. If it is
			// not, the point is dropped and the failure leads to the schedule set by
			// TASK_SET_FAIL_SCHEDULE.
			if (FollowDistSqr(OuterOrigin(), host->m_pHintNode.Get()->CurrentAbsOrigin()) >= 16.0f * 16.0f)
			{
				DropFollowPoint(0.0f);
				TaskFail(MakeFailCode("Couldn't get to wait node."));
			}
			else
			{
				// Replaces the running schedule, so there is no task left to complete.
				host->SetScheduleById(s_ClassIdSpaces.m_ScheduleIds.ToGlobalId(SCHED_FOLLOWER_STAND_AT_WAIT_POINT));
			}
		}
		else
		{
			host->SetScheduleById(s_ClassIdSpaces.m_ScheduleIds.ToGlobalId(SCHED_FACE_FOLLOW_TARGET));
		}
		break;
	case TASK_BEGIN_STAND_AT_WAIT_POINT:
		// Marks the leader just while the point is still near it. From then on, leader movement
		// breaks the standing schedule through COND_TARGET_MOVED_FROM_MARK.
		if (!m_TargetMonitor.IsMarkSet() && IsFollowPointInRange())
			MarkLeader(m_FollowNavGoal.targetMoveTolerance);
		if (host->m_pHintNode.Get() && !ShouldIgnoreFollowPointFacing())
			ForwardStartTask(TASK_FACE_HINTNODE, 0.0f);
		else
			CompleteTask();
		break;
	case TASK_FIND_COVER_FROM_ENEMY:
	{
		if (!m_hFollowTarget.Get())
		{
			CAI_BehaviorBase::StartTask(task);
			break;
		}
		// Searches around the slot, with the smaller of the follow tolerance and the host's own
		// radius, so that taking cover keeps the follower with its leader.
		const float radius = fminf(m_FollowNavGoal.coverTolerance, host->CoverSearchRadius());
		Vector cover;
		if (!host->FindCoverPositionNear(host->GetEnemy(), m_FollowNavGoal.position, radius, &cover))
		{
			TaskFail(FAIL_NO_COVER);
			break;
		}
		AI_NavigationGoal_t goal(GOALTYPE_COVER, ACT_RUN, -2.0f, 0);
		goal.dest = cover;
		if (OuterNavigator() && OuterNavigator()->SetGoal(goal))
		{
			host->m_flMoveWaitFinished = FollowNow() + task->flTaskData;
			CompleteTask();
		}
		else
		{
			TaskFail(FAIL_NO_COVER);
		}
		break;
	}
	default:
		CAI_BehaviorBase::StartTask(task);
		break;
	}
}

// One pass of moving to the slot: updates the follow point, ends the move when near enough, and
// otherwise corrects goal and speed. The order matters, as the range tests need the slot refreshed
// and the later steps need a live route.
void CAI_FollowBehavior::MoveStep(const AI_TaskEntry *task)
{
	CAI_BaseNPC *host = GetOuter();
	CAI_Navigator *navigator = OuterNavigator();
	CBaseEntity *leader = m_hFollowTarget.Get();
	if (!leader || !navigator)
	{
		TaskFail(FAIL_NO_TARGET);
		return;
	}
	// A route to cover must not be bent back to the slot, so the plain movement wait takes over.
	if (m_bMovingToCover)
	{
		ForwardRunTask(TASK_WAIT_FOR_MOVEMENT);
		NoteSuccessfulFollow();
		return;
	}
	if (!UpdateFollowPosition())
	{
		TaskFail(FAIL_NO_TARGET);
		return;
	}
	const float now = FollowNow();
	const bool pointsUsable = ai_follow_use_points.GetInt() != 0 && !host->GetEnemy();
	if (pointsUsable && ai_follow_use_points_when_moving.GetInt() != 0)
	{
		if (HasFollowPoint() && !IsFollowPointInRange())
		{
			ClearFollowPoint();
			// Direction and arrival activity were set for the point just given up. Left in place,
			// the NPC would turn and pose for it on reaching its slot.
			navigator->StoreGoalDirection(Vector(0.0f, 0.0f, 0.0f));
			navigator->StoreArrivalActivity(-1);
			m_TimeBlockUseWaitPoint.Set(now);
			m_TimeCheckForWaitPoint.Set(now);
		}
		if (navigator->GetGoalType() != GOALTYPE_TARGETENT && !HasFollowPoint() && m_pInterruptWaitPoint)
			SetFollowPoint(m_pInterruptWaitPoint);
	}
	else
	{
		ClearFollowPoint();
		if (navigator->HasActiveRoute())
		{
			navigator->StoreGoalDirection(Vector(0.0f, 0.0f, 0.0f));
			navigator->StoreArrivalActivity(-1);
		}
	}

	if (!navigator->HasActiveRoute())
	{
		CompleteTask();
		if (!IsFollowPointInRange())
			ClearFollowPoint();
		if (IsFollowGoalInRange(m_FollowNavGoal.tolerance, m_FollowNavGoal.Zrange, m_FollowNavGoal.flags))
		{
			MarkLeader(m_FollowNavGoal.targetMoveTolerance);
			m_bTargetUnreachable = false;
		}
		else
		{
			// The route ended short of the slot, so a short delay of 0.25 to 0.75 seconds comes
			// before the next try.
			AI_StartStopwatch(m_FollowDelay, now, 0.25f, 0.75f);
		}
		return;
	}

	if (HasFollowPoint())
	{
		CAI_Hint *hint = static_cast<CAI_Hint *>(host->m_pHintNode.Get());
		const Vector point = hint->CurrentAbsOrigin();
		// The goal is changed once, when it differs from the point; afterwards they are equal and
		// the route is left alone.
		if (navigator->GoalPositionWithoutOffset() != point)
		{
			if (!navigator->UpdateGoalPos(point))
			{
				TaskFail(FAIL_NO_ROUTE);
				// Keeps ShouldMoveToFollowTarget from choosing the same failing move again;
				// CollectConditions lifts it when the leader moves.
				m_bTargetUnreachable = true;
				return;
			}
			NoteSuccessfulFollow();
			if (!ShouldIgnoreFollowPointFacing())
				navigator->StoreGoalDirection(hint->FacingDirection());
			const char *name = hint->HintActivityName();
			if (name && name[0])
			{
				const int activity = ActivityIndexForName(name);
				if (activity != -1)
				{
					navigator->StoreArrivalActivity(host->HintArrivalActivity(hint->HintType(), activity));
				}
				else
				{
					// The hint's name may be an activity or a sequence, so the sequence is tried
					// when no activity has that name.
					const int sequence = host->FindSequenceByName(name);
					if (sequence != -1)
						navigator->StoreArrivalSequence(sequence);
				}
			}
		}
	}
	else
	{
		float dist = m_FollowNavGoal.range;
		bool slow = false;
		const CBasePlayer *player = leader->IsPlayerClass() ? static_cast<CBasePlayer *>(leader) : nullptr;
		const Vector velocity = player ? player->m_vecSmoothedVelocity : leader->CurrentAbsVelocity();
		// Below 48 units per second the leader counts as standing, and the motor's stopping
		// distance is added to the range. A stopping distance of 40 adds 28, so the follower
		// starts to brake early enough not to crowd its leader.
		if (DotProduct(velocity, velocity) < 48.0f * 48.0f)
		{
			if (CAI_Motor *motor = OuterMotor())
				dist += motor->MinStoppingDistance(12.0f) - 12.0f;
			slow = true;
		}
		if (IsFollowGoalInRange(dist, m_FollowNavGoal.Zrange, m_FollowNavGoal.flags))
		{
			m_TimeBeforeSpreadFacing.Set(now);
			CompleteTask();
			navigator->StopMoving(!slow);
			MarkLeader(m_FollowNavGoal.targetMoveTolerance);
			return;
		}
		// The route is rebuilt when the slot has drifted further than the tolerance, as doing it
		// for small shifts would cost a path each pass. A route aimed at the target entity is left
		// as it is.
		if (FollowDistSqr(navigator->GoalPositionWithoutOffset(), m_FollowNavGoal.position) >
				m_FollowNavGoal.repathOnRouteTolerance * m_FollowNavGoal.repathOnRouteTolerance &&
			navigator->GetGoalType() != GOALTYPE_TARGETENT)
		{
			if (!navigator->UpdateGoalPos(m_FollowNavGoal.position))
			{
				TaskFail(FAIL_NO_ROUTE);
				m_bTargetUnreachable = true;
				return;
			}
			NoteSuccessfulFollow();
		}
	}

	// Once running, the follower stays at a run for this move. This keeps it from switching back
	// and forth near the walking limit.
	if (m_CurrentFollowActivity != ACT_RUN)
	{
		const Vector goal = navigator->GoalPositionWithoutOffset();
		int activity = ACT_RUN;
		if (FollowDistSqr2D(host->GetLocalOrigin(), goal) < m_FollowNavGoal.walkTolerance * m_FollowNavGoal.walkTolerance &&
			host->m_NPCState != NPC_STATE_COMBAT)
			activity = ACT_WALK;
		// The leader is out of sight, so running wins over the walking choice above.
		if ((m_FollowNavGoal.flags & AIFF_REQUIRE_LOS_OUTSIDE_COMBAT) &&
			!(host->GetSenses() && host->GetSenses()->HasSeen(leader)))
			activity = ACT_RUN;
		if (activity != m_CurrentFollowActivity)
		{
			m_CurrentFollowActivity = activity;
			navigator->StoreMoveActivity(activity);
		}
	}
	// 180 units from the anchor prove that the follower is getting somewhere, which ends a failure
	// streak. Moving the anchor on starts the next stretch.
	if (FollowDistSqr(OuterOrigin(), m_vFollowMoveAnchor) > 180.0f * 180.0f)
	{
		m_vFollowMoveAnchor = OuterOrigin();
		NoteSuccessfulFollow();
	}
	(void)task;
}

// Finds a route in stages kept in the schedule state, which outlasts a pass: 0 looks for cover if
// there is an enemy, 1 tries a route to it, 2 goes for the follow point or slot. With no enemy and
// no cover saved, stage 0 runs on to 2 in the same pass.
void CAI_FollowBehavior::PathStep()
{
	CAI_BaseNPC *host = GetOuter();
	CAI_Navigator *navigator = OuterNavigator();
	int &counter = host->m_ScheduleState.iTaskInterrupt;
	if (counter == 0 && host->GetEnemy())
	{
		Vector cover;
		const float radius = fminf(m_FollowNavGoal.coverTolerance, 144.0f);
		if (host->FindCoverPositionNear(host->GetEnemy(), m_FollowNavGoal.position, radius, &cover))
			host->m_vInterruptSavePosition = cover;
		counter++;
		// The cover search is costly, so the route to the result is left to the next pass.
		return;
	}
	if (counter == 0 || counter == 1)
	{
		if (!IsInvalidVector(host->m_vInterruptSavePosition))
		{
			AI_NavigationGoal_t goal(GOALTYPE_COVER, ACT_RUN, -2.0f, 0);
			goal.dest = host->m_vInterruptSavePosition;
			if (navigator && navigator->SetGoal(goal, 8))
			{
				CompleteTask();
				m_bMovingToCover = true;
			}
			else
			{
				// Cover that cannot be reached moves the task on to the plain route in the next
				// pass.
				counter++;
			}
			return;
		}
		counter = 2;
	}
	if (counter == 2)
	{
		const Vector destination =
			HasFollowPoint() && IsFollowPointInRange() ? GetFollowPoint() : m_FollowNavGoal.position;
		AI_NavigationGoal_t goal(GOALTYPE_LOCATION, AIN_DEF_ACTIVITY, m_FollowNavGoal.tolerance, 0,
			m_hFollowTarget.Get());
		goal.dest = destination;
		if (navigator && navigator->SetGoal(goal, 0))
			CompleteTask();
		else
			AI_StartStopwatch(m_FollowDelay, FollowNow(), 2.0f, 5.0f);
	}
}

void CAI_FollowBehavior::RunTask(const AI_TaskEntry *task)
{
	switch (task->iTask)
	{
	case TASK_FACE_FOLLOW_TARGET:
	case TASK_FOLLOWER_FACE_TACTICAL:
		ForwardRunTask(TASK_FACE_REASONABLE);
		break;
	case TASK_ARRIVE_AT_FOLLOW_POINT:
	case TASK_BEGIN_STAND_AT_WAIT_POINT:
		ForwardRunTask(TASK_FACE_HINTNODE);
		break;
	case TASK_MOVE_TO_FOLLOW_POSITION:
		MoveStep(task);
		break;
	case TASK_GET_PATH_TO_FOLLOW_POSITION:
		PathStep();
		break;
	default:
		CAI_BehaviorBase::RunTask(task);
		break;
	}
}

// ---------------------------------------------------------------------------
// The follow goal.

void CAI_FollowGoal::EngageActor(CAI_BaseNPC *actor)
{
	CAI_FollowBehavior *follow = CAI_FollowBehavior::FindOn(actor);
	if (!follow)
		return;
	if (!m_hGoalEntity.Get())
	{
		// A goal without an entity falls back to the player, which has one clear meaning with a
		// single client. The actor must also like the player.
		if (!gpGlobals || gpGlobals->m_nMaxClients != 1)
			return;
		CBasePlayer *player = UTIL_SinglePlayerHost();
		if (!player || actor->RelationTo(player) != D_LI)
			return;
		m_iszGoal = player->m_iName;
		// Stored in the goal, so actors engaged later find the entity set and pass by this
		// fallback.
		m_hGoalEntity = player;
	}
	follow->SetFollowGoal(this);
}

void CAI_FollowGoal::DisengageActor(CAI_BaseNPC *actor)
{
	if (CAI_FollowBehavior *follow = CAI_FollowBehavior::FindOn(actor))
		follow->ClearFollowGoal(this);
}

void CAI_FollowGoal::InputOutsideTransition(inputdata_t &data)
{
	SuspendActors();
}
