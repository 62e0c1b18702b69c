/*
 * Takes an NPC through an assault: it runs to a rally point, waits there for its cue, then runs to
 * an assault point and on along the chain of next points until the last one is cleared. The goal
 * entity hands an actor's behaviour a rally point name and the cue to wait for, and its input
 * delivers that cue. Progress lives in two cue fields (awaited and received) and two hit flags,
 * which SelectSchedule reads to pick the next leg and the tasks update as legs finish. A rally
 * point is locked while an NPC uses it, so paths that end or leave an assault try to unlock it.
 * With the awaited cue at CUE_NO_ASSAULT the behaviour refuses control.
 */
#include "server/ai_behaviors/ai_behavior_assault.h"

#include "game_shared/util/gametime.h"
#include "game_shared/util/tracefilter.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/debugdraw.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

// Nonzero draws the way to the current goal while the NPC runs to a rally or assault point; see
// TASK_WAIT_FOR_MOVEMENT in RunTask.
ConVar ai_debug_assault("ai_debug_assault", "0", 0);

REGISTER_ENTITY_FACTORY(assault_rallypoint, CRallyPoint);
REGISTER_ENTITY_FACTORY(assault_assaultpoint, CAssaultPoint);
REGISTER_ENTITY_FACTORY(ai_goal_assault, CAI_AssaultGoal);

// m_hLockedBy is saved but has no key name, so a lock survives a save while a map can't set one.
BEGIN_DATADESC(CRallyPoint)
	DEFINE_KEYFIELD(m_AssaultPointName, FIELD_STRING, "assaultpoint"),
	DEFINE_KEYFIELD(m_RallySequenceName, FIELD_STRING, "rallysequence"),
	DEFINE_KEYFIELD(m_flAssaultDelay, FIELD_FLOAT, "assaultdelay"),
	DEFINE_KEYFIELD(m_iPriority, FIELD_INTEGER, "priority"),
	DEFINE_KEYFIELD(m_iStrictness, FIELD_INTEGER, "strict"),
	DEFINE_KEYFIELD(m_bForceCrouch, FIELD_BOOLEAN, "forcecrouch"),
	DEFINE_KEYFIELD(m_bIsUrgent, FIELD_BOOLEAN, "urgent"),
	DEFINE_FIELD(m_hLockedBy, FIELD_EHANDLE),
	DEFINE_OUTPUT(m_OnArrival, "OnArrival"),
END_DATADESC()

BEGIN_DATADESC(CAssaultPoint)
	DEFINE_KEYFIELD(m_AssaultHintGroup, FIELD_STRING, "assaultgroup"),
	DEFINE_KEYFIELD(m_NextAssaultPointName, FIELD_STRING, "nextassaultpoint"),
	DEFINE_KEYFIELD(m_flAssaultTimeout, FIELD_FLOAT, "assaulttimeout"),
	DEFINE_KEYFIELD(m_bClearOnContact, FIELD_BOOLEAN, "clearoncontact"),
	DEFINE_KEYFIELD(m_bAllowDiversion, FIELD_BOOLEAN, "allowdiversion"),
	DEFINE_KEYFIELD(m_flAllowDiversionRadius, FIELD_FLOAT, "allowdiversionradius"),
	DEFINE_KEYFIELD(m_bNeverTimeout, FIELD_BOOLEAN, "nevertimeout"),
	DEFINE_KEYFIELD(m_iStrictness, FIELD_INTEGER, "strict"),
	DEFINE_KEYFIELD(m_bForceCrouch, FIELD_BOOLEAN, "forcecrouch"),
	DEFINE_KEYFIELD(m_bIsUrgent, FIELD_BOOLEAN, "urgent"),
	DEFINE_FIELD(m_bInputForcedClear, FIELD_BOOLEAN),
	DEFINE_INPUTFUNC(FIELD_BOOLEAN, "SetClearOnContact", InputSetClearOnContact),
	DEFINE_INPUTFUNC(FIELD_BOOLEAN, "SetAllowDiversion", InputSetAllowDiversion),
	DEFINE_INPUTFUNC(FIELD_BOOLEAN, "SetForceClear", InputSetForceClear),
	DEFINE_OUTPUT(m_OnArrival, "OnArrival"),
	DEFINE_OUTPUT(m_OnAssaultClear, "OnAssaultClear"),
END_DATADESC()

BEGIN_DATADESC(CAI_AssaultGoal)
	DEFINE_KEYFIELD(m_RallyPoint, FIELD_STRING, "rallypoint"),
	DEFINE_KEYFIELD(m_AssaultCue, FIELD_INTEGER, "AssaultCue"),
	DEFINE_KEYFIELD(m_RallySelectMethod, FIELD_INTEGER, "RallySelectMethod"),
	DEFINE_INPUTFUNC(FIELD_VOID, "BeginAssault", InputBeginAssault),
END_DATADESC()

BEGIN_SIMPLE_DATADESC_WITH_BASE(CAI_AssaultBehavior, CAI_BehaviorBase)
	DEFINE_FIELD(m_hAssaultPoint, FIELD_EHANDLE),
	DEFINE_FIELD(m_hRallyPoint, FIELD_EHANDLE),
	DEFINE_FIELD(m_AssaultCue, FIELD_INTEGER),
	DEFINE_FIELD(m_ReceivedAssaultCue, FIELD_INTEGER),
	DEFINE_FIELD(m_bHitRallyPoint, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bHitAssaultPoint, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bDiverting, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flLastSawAnEnemyAt, FIELD_FLOAT),
	DEFINE_FIELD(m_flTimeDeferScheduleSelection, FIELD_TIME),
	DEFINE_FIELD(m_AssaultPointName, FIELD_STRING),
END_DATADESC()

CAI_ClassIdSpaces CAI_AssaultBehavior::s_ClassIdSpaces;
// Shared by all instances, so that the schedules are loaded once per schedule generation and not
// once per NPC.
AI_ClassLoadRecord CAI_AssaultBehavior::s_LoadRecord;

namespace
{
// The squared length of a vector.
inline float AssaultLengthSqr(const Vector &v)
{
	return DotProduct(v, v);
}

// Horizontal distances (squared) that count as being on a point, and as
// close enough to it to shoot from.
const float kOnPointDistSqr = 36.0f * 36.0f;
// Slightly inside the on-point distance, so a shooting position accepted at this limit can't by
// itself make SelectSchedule decide that the NPC has left its point. A position 35.95 units away
// is refused here though it still counts as on the point.
const float kShootRangeSqr = 35.9f * 35.9f;

// Height is ignored: a point placed 40 units above the NPC's origin but straight over it is at
// distance 0.
float HorizontalDistSqr(const Vector &a, const Vector &b)
{
	const float dx = a.x - b.x;
	const float dy = a.y - b.y;
	return dx * dx + dy * dy;
}
} // namespace

// ---------------------------------------------------------------------------
// The points.

int CRallyPoint::GetCapabilityFlags()
{
	// Points stay behind in their own level. An NPC whose handles come back empty drops its
	// assault in AfterHostRestore.
	return BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION;
}

// Succeeds unless a living entity holds the point, so a holder that died or was removed doesn't
// block it. A living holder that asks again is refused too.
bool CRallyPoint::Lock(CBaseEntity *locker)
{
	CBaseEntity *holder = m_hLockedBy.Get();
	if (holder && holder->m_lifeState == LIFE_ALIVE)
		return false;
	m_hLockedBy = locker;
	return true;
}

// Only the holder can release a held point; an unheld one answers true. Callers can therefore
// unlock without first checking that the lock is still theirs, since another NPC's lock stays
// intact.
bool CRallyPoint::Unlock(CBaseEntity *unlocker)
{
	CBaseEntity *holder = m_hLockedBy.Get();
	if (holder && holder != unlocker)
		return false;
	m_hLockedBy = nullptr;
	return true;
}

int CAssaultPoint::GetCapabilityFlags()
{
	return BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION;
}

// ---------------------------------------------------------------------------
// The goal.

bool CAI_AssaultGoal::FindAssaultBehavior(CAI_BaseNPC *npc, CAI_AssaultBehavior **behavior)
{
	// Answers false for a null actor, a null list or an NPC without this behaviour, and then
	// leaves the output pointer as it was; callers start it at null.
	if (!npc)
		return false;
	CAI_BehaviorBase **list = npc->GetBehaviorList();
	const int count = npc->GetBehaviorCount();
	for (int i = 0; list && i < count; ++i)
	{
		if (CAI_AssaultBehavior *assault = dynamic_cast<CAI_AssaultBehavior *>(list[i]))
		{
			*behavior = assault;
			return true;
		}
	}
	return false;
}

void CAI_AssaultGoal::EngageActor(CAI_BaseNPC *actor)
{
	// Actors without an assault behaviour are skipped silently.
	CAI_AssaultBehavior *behavior = nullptr;
	if (FindAssaultBehavior(actor, &behavior))
		behavior->SetParameters(m_RallyPoint, m_AssaultCue, m_RallySelectMethod);
}

void CAI_AssaultGoal::DisengageActor(CAI_BaseNPC *actor)
{
	// The order matters: ResetAssault clears the cue but keeps the rally handle, so the point can
	// still be found and unlocked. The schedule is reset last, when the behaviour no longer wants
	// control.
	CAI_AssaultBehavior *behavior = nullptr;
	if (!FindAssaultBehavior(actor, &behavior))
		return;
	behavior->ResetAssault();
	if (CRallyPoint *rally = behavior->RallyPoint())
		rally->Unlock(actor);
	behavior->ResetHostSchedule();
}

void CAI_AssaultGoal::InputBeginAssault(inputdata_t &data)
{
	// The cue is stored for every actor that has the behaviour, but it starts only those that
	// await CUE_ENTITY_INPUT; one waiting for gunfire keeps waiting.
	for (int i = 0; i < CountActors(); ++i)
	{
		CAI_AssaultBehavior *behavior = nullptr;
		if (FindAssaultBehavior(ActorAt(i), &behavior))
			behavior->TakeCue(CUE_ENTITY_INPUT);
	}
}

// ---------------------------------------------------------------------------
// The behaviour's schedules.

bool CAI_AssaultBehavior::LoadSchedules()
{
	// Names used by the schedule texts below. They are registered before the texts are loaded, so
	// a task named in a text must also be listed here.
	static AI_IdPair tasks[] = {{"TASK_GET_PATH_TO_RALLY_POINT", TASK_GET_PATH_TO_RALLY_POINT},
		{"TASK_FACE_RALLY_POINT", TASK_FACE_RALLY_POINT},
		{"TASK_GET_PATH_TO_ASSAULT_POINT", TASK_GET_PATH_TO_ASSAULT_POINT},
		{"TASK_FACE_ASSAULT_POINT", TASK_FACE_ASSAULT_POINT}, {"TASK_HIT_ASSAULT_POINT", TASK_HIT_ASSAULT_POINT},
		{"TASK_HIT_RALLY_POINT", TASK_HIT_RALLY_POINT}, {"TASK_AWAIT_CUE", TASK_AWAIT_CUE},
		{"TASK_AWAIT_ASSAULT_TIMEOUT", TASK_AWAIT_ASSAULT_TIMEOUT}, {"TASK_ANNOUNCE_CLEAR", TASK_ANNOUNCE_CLEAR},
		{"TASK_WAIT_ASSAULT_DELAY", TASK_WAIT_ASSAULT_DELAY},
		{"TASK_ASSAULT_DEFER_SCHEDULE_SELECTION", TASK_ASSAULT_DEFER_SCHEDULE_SELECTION}};
	static AI_IdPair schedules[] = {{"SCHED_MOVE_TO_RALLY_POINT", SCHED_MOVE_TO_RALLY_POINT},
		{"SCHED_ASSAULT_FAILED_TO_MOVE", SCHED_ASSAULT_FAILED_TO_MOVE},
		{"SCHED_FAIL_MOVE_TO_RALLY_POINT", SCHED_FAIL_MOVE_TO_RALLY_POINT},
		{"SCHED_MOVE_TO_ASSAULT_POINT", SCHED_MOVE_TO_ASSAULT_POINT},
		{"SCHED_HOLD_RALLY_POINT", SCHED_HOLD_RALLY_POINT}, {"SCHED_HOLD_ASSAULT_POINT", SCHED_HOLD_ASSAULT_POINT},
		{"SCHED_WAIT_AND_CLEAR", SCHED_WAIT_AND_CLEAR}, {"SCHED_ASSAULT_MOVE_AWAY", SCHED_ASSAULT_MOVE_AWAY},
		{"SCHED_CLEAR_ASSAULT_POINT", SCHED_CLEAR_ASSAULT_POINT}};
	// Both move schedules fail into SCHED_ASSAULT_FAILED_TO_MOVE, whose single task makes
	// WantsControl refuse for 1 second, which leaves the host to its own choices before the move
	// is tried again. COND_PROVOKED interrupts the run to the rally point, so a cue from TakeCue
	// takes effect on the way; the hold schedule doesn't list it because TASK_AWAIT_CUE polls for
	// the cue.
	static const char *const texts[] = {
		"Schedule\n SCHED_MOVE_TO_RALLY_POINT\nTasks\n"
		" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_ASSAULT_FAILED_TO_MOVE\n TASK_GET_PATH_TO_RALLY_POINT 0\n"
		" TASK_RUN_PATH 0\n TASK_WAIT_FOR_MOVEMENT 0\n TASK_STOP_MOVING 0\n TASK_FACE_RALLY_POINT 0\n"
		" TASK_HIT_RALLY_POINT 0\n TASK_SET_SCHEDULE SCHEDULE:SCHED_HOLD_RALLY_POINT\n"
		"Interrupts\n COND_HEAR_DANGER\n COND_PROVOKED\n COND_NO_PRIMARY_AMMO\n COND_PLAYER_PUSHING\n",
		"Schedule\n SCHED_ASSAULT_FAILED_TO_MOVE\nTasks\n TASK_ASSAULT_DEFER_SCHEDULE_SELECTION 1\nInterrupts\n",
		"Schedule\n SCHED_FAIL_MOVE_TO_RALLY_POINT\nTasks\n TASK_WAIT 1\n"
		"Interrupts\n COND_HEAR_DANGER\n COND_CAN_RANGE_ATTACK1\n COND_CAN_MELEE_ATTACK1\n",
		"Schedule\n SCHED_HOLD_RALLY_POINT\nTasks\n TASK_FACE_RALLY_POINT 0\n TASK_AWAIT_CUE 0\n"
		" TASK_WAIT_ASSAULT_DELAY 0\n"
		"Interrupts\n COND_CAN_RANGE_ATTACK1\n COND_CAN_MELEE_ATTACK1\n COND_LIGHT_DAMAGE\n COND_HEAVY_DAMAGE\n"
		" COND_PLAYER_PUSHING\n COND_HEAR_DANGER\n COND_HEAR_BULLET_IMPACT\n COND_NO_PRIMARY_AMMO\n"
		" COND_TOO_CLOSE_TO_ATTACK\n",
		"Schedule\n SCHED_HOLD_ASSAULT_POINT\nTasks\n TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE\n TASK_WAIT 3\n"
		"Interrupts\n COND_NEW_ENEMY\n COND_ENEMY_DEAD\n COND_CAN_RANGE_ATTACK1\n COND_CAN_MELEE_ATTACK1\n"
		" COND_CAN_RANGE_ATTACK2\n COND_CAN_MELEE_ATTACK2\n COND_TOO_CLOSE_TO_ATTACK\n COND_LOST_ENEMY\n"
		" COND_HEAR_DANGER\n COND_HEAR_BULLET_IMPACT\n COND_NO_PRIMARY_AMMO\n",
		"Schedule\n SCHED_MOVE_TO_ASSAULT_POINT\nTasks\n"
		" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_ASSAULT_FAILED_TO_MOVE\n TASK_GATHER_CONDITIONS 0\n"
		" TASK_GET_PATH_TO_ASSAULT_POINT 0\n TASK_RUN_PATH 0\n TASK_WAIT_FOR_MOVEMENT 0\n"
		" TASK_FACE_ASSAULT_POINT 0\n TASK_HIT_ASSAULT_POINT 0\n"
		"Interrupts\n COND_NO_PRIMARY_AMMO\n COND_HEAR_DANGER\n",
		"Schedule\n SCHED_WAIT_AND_CLEAR\nTasks\n TASK_FACE_ASSAULT_POINT 0\n TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE\n"
		" TASK_AWAIT_ASSAULT_TIMEOUT 0\n TASK_ANNOUNCE_CLEAR 0\n"
		"Interrupts\n COND_NEW_ENEMY\n COND_LIGHT_DAMAGE\n COND_HEAVY_DAMAGE\n COND_CAN_RANGE_ATTACK1\n"
		" COND_CAN_MELEE_ATTACK1\n COND_CAN_RANGE_ATTACK2\n COND_CAN_MELEE_ATTACK2\n COND_HEAR_DANGER\n"
		" COND_HEAR_BULLET_IMPACT\n COND_TOO_CLOSE_TO_ATTACK\n COND_PLAYER_PUSHING\n",
		"Schedule\n SCHED_CLEAR_ASSAULT_POINT\nTasks\n TASK_ANNOUNCE_CLEAR 0\nInterrupts\n",
		"Schedule\n SCHED_ASSAULT_MOVE_AWAY\nTasks\n TASK_MOVE_AWAY_PATH 120\n TASK_RUN_PATH 0\n"
		" TASK_WAIT_FOR_MOVEMENT 0\nInterrupts\n"};
	const AI_BehaviorScheduleSet set = {"CAI_AssaultBehavior", &s_ClassIdSpaces, schedules,
		static_cast<int>(sizeof(schedules) / sizeof(schedules[0])), tasks,
		static_cast<int>(sizeof(tasks) / sizeof(tasks[0])), texts, static_cast<int>(sizeof(texts) / sizeof(texts[0]))};
	return AI_LoadClassSchedules(set, &s_LoadRecord);
}

CAI_AssaultBehavior::CAI_AssaultBehavior()
{
	// Runs for each instance, but the load record turns the later calls into a generation check.
	LoadSchedules();
}

// ---------------------------------------------------------------------------
// Parameters and cues.

void CAI_AssaultBehavior::SetParameters(const char *rallyPointName, int cue, int selectMethod)
{
	// Method 0 takes the unlocked point of highest priority, the nearest one on a tie; method 1
	// takes a random unlocked one. When nothing is chosen the method returns before it changes a
	// field, so an assault already set goes on.
	CAI_BaseNPC *host = GetOuter();
	const char *name = rallyPointName ? rallyPointName : "";
	const char *hostName = host ? host->GetEntityName() : "";
	CRallyPoint *chosen = nullptr;
	if (selectMethod == 0 || selectMethod == 1)
	{
		CUtlVector<CRallyPoint *> candidates;
		// Entities sharing the name must all be rally points: the walk ends at the first one that
		// isn't.
		for (CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, name); entity;
			 entity = gEntList.FindEntityNamed(entity, name))
		{
			CRallyPoint *rally = dynamic_cast<CRallyPoint *>(entity);
			if (!rally)
				break;
			if (!rally->IsLocked())
				candidates.AddToTail(rally);
		}
		if (selectMethod == 0)
		{
			int best = -1;
			float bestDistSqr = 0.0f;
			const Vector origin = host ? host->CurrentAbsOrigin() : Vector(0.0f, 0.0f, 0.0f);
			for (CRallyPoint *rally : candidates)
			{
				// Example: points of priority 1 at 300 and 200 units. The first is taken because 1
				// > -1, then the second replaces it because 40000 < 90000. A point of priority 2
				// at 900 units would beat both. Since the search starts at -1, negative priorities
				// are never chosen by this method.
				const float distSqr = AssaultLengthSqr(rally->CurrentAbsOrigin() - origin);
				if (rally->m_iPriority > best || (chosen && rally->m_iPriority == best && distSqr < bestDistSqr))
				{
					chosen = rally;
					best = rally->m_iPriority;
					bestDistSqr = distSqr;
				}
			}
		}
		else if (candidates.Count())
		{
			// RandomInt includes both ends, hence the count less one; the branch guarantees at
			// least one candidate.
			chosen = candidates[RandomInt(0, candidates.Count() - 1)];
		}
	}
	else
	{
		DevMsg("ERROR: INVALID RALLY POINT SELECTION METHOD. Assault will not function.\n");
	}
	if (!chosen)
	{
		DevMsg("%s Didn't find a best rally point!\n", hostName);
		return;
	}
	// The awaited cue must be set before BeginFromRallyPoint, which puts it back to CUE_NO_ASSAULT
	// when the rally point's assault point can't be found.
	chosen->Lock(host);
	m_hRallyPoint = chosen;
	m_AssaultCue = cue;
	BeginFromRallyPoint();
}

void CAI_AssaultBehavior::SetParameters(CBaseEntity *rallyEntity, int cue)
{
	// A null entity fails the cast as well. A bad entity cancels the current assault, whereas a
	// locked rally point is only reported and leaves the current assault as it is.
	CRallyPoint *rally = dynamic_cast<CRallyPoint *>(rallyEntity);
	if (!rally)
	{
		DevMsg("**ERROR: Bad RallyPoint in SetParameters\n");
		m_AssaultCue = CUE_NO_ASSAULT;
		ResetHostSchedule();
		return;
	}
	if (rally->IsLocked())
	{
		DevMsg("**ERROR: Specified a rally point that is LOCKED!\n");
		return;
	}
	m_hRallyPoint = rally;
	rally->Lock(GetOuter());
	m_AssaultCue = cue;
	BeginFromRallyPoint();
}

CRallyPoint *CAI_AssaultBehavior::FindBestRallyPointInRadius(const Vector &centre, float radius)
{
	// Looks at no more than 30 entities in the sphere, and those that aren't rally points count
	// toward the 30. On equal priority the first one found stays; negative priorities are never
	// picked. Null when none qualifies.
	CRallyPoint *best = nullptr;
	int bestPriority = -1;
	int seen = 0;
	for (CEntitiesInSphereQuery query(centre, radius, 16); query.Current() && seen < 30; query.Next(), ++seen)
	{
		CRallyPoint *rally = dynamic_cast<CRallyPoint *>(query.Current());
		if (rally && !rally->IsLocked() && rally->m_iPriority > bestPriority)
		{
			best = rally;
			bestPriority = rally->m_iPriority;
		}
	}
	return best;
}

void CAI_AssaultBehavior::BeginFromRallyPoint()
{
	// Expects m_hRallyPoint and m_AssaultCue to be set already. Clearing the received cue keeps
	// one delivered for an earlier assault from starting this one.
	m_bHitRallyPoint = false;
	m_bHitAssaultPoint = false;
	m_bDiverting = false;
	m_hAssaultPoint = nullptr;
	m_flLastSawAnEnemyAt = 0.0f;
	m_ReceivedAssaultCue = CUE_NO_ASSAULT;
	CRallyPoint *rally = RallyPoint();
	if (!rally)
	{
		DevMsg("**ERROR: Can't find a rally point named '%s'\n", "");
		m_AssaultCue = CUE_NO_ASSAULT;
		ResetHostSchedule();
		return;
	}
	// A null name is looked up as an empty one.
	const char *name = rally->m_AssaultPointName ? rally->m_AssaultPointName : "";
	m_hAssaultPoint = gEntList.FindEntityNamed(nullptr, name);
	if (!m_hAssaultPoint.Get())
	{
		DevMsg("**ERROR: Can't find assault point named: %s\n", name);
		m_AssaultCue = CUE_NO_ASSAULT;
	}
	// Reached with or without an assault point, so the host chooses again either way: into the
	// assault, or away from it once the cue is CUE_NO_ASSAULT.
	ResetHostSchedule();
}

void CAI_AssaultBehavior::TakeCue(int cue)
{
	CAI_BaseNPC *host = GetOuter();
	if (!host)
		return;
	// Normal efficiency and a zero decision time let the host react promptly, even if it was
	// thinking at a reduced rate. The condition then breaks a run to the rally point.
	host->m_Efficiency = AIE_NORMAL;
	host->m_flNextDecisionTime = 0.0f;
	m_ReceivedAssaultCue = cue;
	host->SetConditionBit(COND_PROVOKED);
}

bool CAI_AssaultBehavior::AssaultHasBegun()
{
	// An assault that doesn't wait begins once the running behaviour has reached its rally point;
	// other kinds begin when the awaited cue arrives. The answer is also true when both fields
	// hold CUE_NO_ASSAULT, so it doesn't tell whether an assault is set. A commander's cue doesn't
	// match a different awaited cue here, so SelectSchedule tests for it separately.
	if (m_AssaultCue == CUE_DONT_WAIT && IsRunning() && m_bHitRallyPoint)
		return true;
	return m_ReceivedAssaultCue == m_AssaultCue;
}

bool CAI_AssaultBehavior::CheckCue()
{
	// A commander's cue ends the wait whatever cue the assault awaits.
	if (m_ReceivedAssaultCue == CUE_COMMANDER)
		return true;
	switch (m_AssaultCue)
	{
	case CUE_ENTITY_INPUT:
		return m_ReceivedAssaultCue == CUE_ENTITY_INPUT;
	case CUE_PLAYER_GUNFIRE:
		// Hearing combat ends the wait but stores no cue.
		return GetOuter() && GetOuter()->HasConditionBit(COND_HEAR_COMBAT);
	case CUE_DONT_WAIT:
		// Storing the cue makes AssaultHasBegun stay true later, even after the rally flag is
		// cleared.
		m_ReceivedAssaultCue = CUE_DONT_WAIT;
		return true;
	default:
		return false;
	}
}

bool CAI_AssaultBehavior::AssaultPointIsStrict()
{
	CAssaultPoint *point = AssaultPoint();
	return point && point->m_iStrictness != 0;
}

bool CAI_AssaultBehavior::CurrentPointForcesCrouch()
{
	// The rally point's setting counts until the assault begins, the assault point's from then on.
	// A missing point forces nothing. CurrentPointIsUrgent chooses in the same way.
	if (AssaultHasBegun())
	{
		CAssaultPoint *point = AssaultPoint();
		return point && point->m_bForceCrouch;
	}
	CRallyPoint *rally = RallyPoint();
	return rally && rally->m_bForceCrouch;
}

bool CAI_AssaultBehavior::CurrentPointIsUrgent()
{
	if (AssaultHasBegun())
	{
		CAssaultPoint *point = AssaultPoint();
		return point && point->m_bIsUrgent;
	}
	CRallyPoint *rally = RallyPoint();
	return rally && rally->m_bIsUrgent;
}

bool CAI_AssaultBehavior::DiversionAllowedNow()
{
	// Decides whether the NPC may leave the assault to fight. A radius of 0 sets no distance limit
	// and allows it even on the way. Any other radius requires that the NPC has reached the
	// assault point and that its enemy is within that radius of the point, height included.
	CAssaultPoint *point = AssaultPoint();
	if (!point || !point->m_bAllowDiversion)
		return false;
	if (point->m_flAllowDiversionRadius != 0.0f)
	{
		CBaseEntity *enemy = OuterEnemy();
		if (!m_bHitAssaultPoint || !enemy)
			return false;
		const float radius = point->m_flAllowDiversionRadius;
		if (AssaultLengthSqr(enemy->CurrentAbsOrigin() - point->CurrentAbsOrigin()) > radius * radius)
			return false;
	}
	// The time is stamped by WantsControl whenever the host has an enemy; 0 means it never had
	// one. With a stamp of 100 diversion is allowed at 103.9 and no longer at 104.
	return m_flLastSawAnEnemyAt != 0.0f && Now() - m_flLastSawAnEnemyAt < 4.0f;
}

void CAI_AssaultBehavior::ResetHostSchedule()
{
	CAI_BaseNPC *host = GetOuter();
	if (!host)
		return;
	// V_Compare answers 0 on a match, so an npc_monk in a script keeps its schedule; any other
	// host drops its schedule and selects anew.
	if (!V_Compare(host->GetClassname(), "npc_monk") && host->GetState() == NPC_STATE_SCRIPT)
		return;
	host->ClearScheduleState();
}

void CAI_AssaultBehavior::ResetAssault()
{
	// The point handles and the received cue are kept on purpose: callers still need the rally
	// handle to unlock it.
	m_AssaultCue = CUE_NO_ASSAULT;
	m_bHitRallyPoint = false;
	m_bHitAssaultPoint = false;
}

void CAI_AssaultBehavior::EndLostAssault()
{
	ResetAssault();
	if (CRallyPoint *rally = RallyPoint())
		rally->Unlock(GetOuter());
}

void CAI_AssaultBehavior::ForceCrouchOn()
{
	// Neither crouch helper checks for a host, so callers must make sure there is one.
	CAI_BaseNPC *host = GetOuter();
	host->m_bForceCrouch = true;
	host->BeginCrouch();
}

void CAI_AssaultBehavior::ForceCrouchOff()
{
	CAI_BaseNPC *host = GetOuter();
	host->m_bForceCrouch = false;
	if (host->IsCrouchingNow())
		host->EndCrouch();
}

bool CAI_AssaultBehavior::UpdateForcedCrouch()
{
	if (!CurrentPointForcesCrouch())
		return false;
	// Crouches only within 64 units of the point (4096 is 64 squared) and stands farther out. At
	// 50 units, 2500 < 4096 crouches; at 100 units, 10000 stands. The result tells whether the
	// point asks for crouching, not whether the NPC crouches now; on false the crouch state was
	// left alone.
	CBaseEntity *point = AssaultHasBegun() ? static_cast<CBaseEntity *>(AssaultPoint()) : RallyPoint();
	if (point && AssaultLengthSqr(OuterOrigin() - point->CurrentAbsOrigin()) < 4096.0f)
		ForceCrouchOn();
	else
		ForceCrouchOff();
	return true;
}

void CAI_AssaultBehavior::ArriveAtAssaultPoint()
{
	CAssaultPoint *point = AssaultPoint();
	CAI_BaseNPC *host = GetOuter();
	// The event and the hit flag apply even when the point is gone; only the output and hint group
	// need it.
	host->NoteStandoffEvent(AE_ASSAULT_HIT_ASSAULT_POINT);
	m_bHitAssaultPoint = true;
	if (!point)
		return;
	point->m_OnArrival.FireWithoutValue(host, point);
	// The group stays with the host until a later point's group replaces it or the last point, if
	// it has a group of its own, clears it in AdvanceAssaultPoint.
	if (point->m_AssaultHintGroup && point->m_AssaultHintGroup[0])
		host->SetHintGroup(point->m_AssaultHintGroup, false);
}

void CAI_AssaultBehavior::AdvanceAssaultPoint()
{
	CAssaultPoint *point = AssaultPoint();
	CAI_BaseNPC *host = GetOuter();
	if (!point)
	{
		EndLostAssault();
		return;
	}
	// With a next point the cue stays set and only the hit flag is cleared, which makes
	// SelectSchedule send the NPC on. Without one the assault ends: the rally point is released,
	// the hint group is dropped and OnAssaultClear fires, so intermediate points don't fire that
	// output.
	m_AssaultPointName = point->m_NextAssaultPointName;
	if (m_AssaultPointName && m_AssaultPointName[0])
	{
		m_hAssaultPoint = gEntList.FindEntityNamed(nullptr, m_AssaultPointName);
		if (m_hAssaultPoint.Get())
		{
			m_bHitAssaultPoint = false;
		}
		else
		{
			DevMsg("**ERROR: Can't find next assault point: %s\n", m_AssaultPointName);
			m_AssaultCue = CUE_NO_ASSAULT;
			ResetHostSchedule();
		}
		return;
	}
	m_AssaultCue = CUE_NO_ASSAULT;
	if (CRallyPoint *rally = RallyPoint())
		rally->Unlock(host);
	if (point->m_AssaultHintGroup && point->m_AssaultHintGroup[0])
		host->SetHintGroup(nullptr, false);
	point->m_OnAssaultClear.FireWithoutValue(host, host);
}

bool CAI_AssaultBehavior::PointClearedNow()
{
	// A point clears early by its input, or on sight of an enemy when it is set to clear on
	// contact.
	CAssaultPoint *point = AssaultPoint();
	return point && (point->m_bInputForcedClear ||
						(point->m_bClearOnContact && GetOuter()->HasConditionBit(COND_SEE_ENEMY)));
}

// ---------------------------------------------------------------------------
// The behaviour's offered operations.

bool CAI_AssaultBehavior::CanUseNow(bool forced)
{
	// An assault that is merely set blocks dynamic interactions, even while the behaviour isn't
	// running.
	if (m_AssaultCue != CUE_NO_ASSAULT)
		return false;
	return CAI_BehaviorBase::CanUseNow(forced);
}

void CAI_AssaultBehavior::NoteNewSchedule(int localScheduleId)
{
	// Reloading from cover takes the NPC away from its point, so it has to go back and arrive
	// again.
	if (localScheduleId == SCHED_HIDE_AND_RELOAD)
		m_bHitAssaultPoint = false;
}

bool CAI_AssaultBehavior::WantsControl()
{
	CAI_BaseNPC *host = GetOuter();
	// Orders and an uninterruptible host come before the assault. These early refusals also skip
	// the enemy time stamp below.
	if (!host || !host->IsInterruptible() || host->HasConditionBit(COND_RECEIVED_ORDERS))
		return false;
	// After a failed move at time 50 with task data 1, control is refused until time 51.
	if (m_flTimeDeferScheduleSelection > Now() || m_AssaultCue == CUE_NO_ASSAULT)
		return false;
	if (!AssaultPoint() || !RallyPoint())
	{
		ResetAssault();
		return false;
	}
	// Stamped before the diversion test so that an enemy acquired just now already counts.
	if (host->GetEnemy())
		m_flLastSawAnEnemyAt = Now();
	if (DiversionAllowedNow())
	{
		m_bDiverting = true;
		return false;
	}
	if (m_bDiverting)
	{
		// Coming back from a diversion, this breaks host schedules that COND_PROVOKED interrupts,
		// so the assault can resume sooner.
		host->SetConditionBit(COND_PROVOKED);
		m_bDiverting = false;
	}
	return true;
}

void CAI_AssaultBehavior::OnReleaseControl()
{
	// The cues are kept, so the assault resumes when control returns. An NPC that hasn't got its
	// cue visits the rally point again; one that has goes straight to the assault point. The lock
	// is given up so that another NPC may use the rally point meanwhile.
	m_bHitRallyPoint = false;
	m_bHitAssaultPoint = false;
	if (CRallyPoint *rally = RallyPoint())
		rally->Unlock(GetOuter());
	if (GetOuter())
		ForceCrouchOff();
}

void CAI_AssaultBehavior::OnHostRemoval()
{
	CRallyPoint *rally = RallyPoint();
	if (rally && rally->IsLocked())
		rally->Unlock(GetOuter());
}

void CAI_AssaultBehavior::AfterHostRestore()
{
	// Either handle can be empty after a restore, for example when the points stayed in another
	// level; the assault can't go on without both.
	if (AssaultPoint() && RallyPoint())
		return;
	ResetAssault();
	AnnounceStatusChange(false);
}

int CAI_AssaultBehavior::SelectSchedule()
{
	// The tests run in order of urgency: lost points, pushing and danger, melee, ammunition, then
	// the leg of the assault. The later steps rely on both points existing.
	CAI_BaseNPC *host = GetOuter();
	if (!AssaultPoint() || !RallyPoint())
	{
		EndLostAssault();
		return CAI_BehaviorBase::SelectSchedule();
	}
	// The assault point's strictness applies from the start, even while the NPC is still at its
	// rally point: a strict one makes it ignore pushing and danger here.
	if (!AssaultPointIsStrict())
	{
		if (host->HasConditionBit(COND_PLAYER_PUSHING))
			return SCHED_ASSAULT_MOVE_AWAY;
		if (host->HasConditionBit(COND_HEAR_DANGER))
			return SCHED_TAKE_COVER_FROM_BEST_SOUND;
	}
	if (host->HasConditionBit(COND_CAN_MELEE_ATTACK1))
		return SCHED_MELEE_ATTACK1;
	if (host->HasConditionBit(COND_NO_PRIMARY_AMMO))
		return SCHED_RELOAD;

	// An NPC that drifted more than 36 units sideways from its point must return to it: at 40
	// units, 1600 > 1296 clears the hit flag. The rally point matters only until the assault
	// begins.
	const Vector origin = OuterOrigin();
	if (m_bHitRallyPoint && !m_bHitAssaultPoint && !AssaultHasBegun())
	{
		if (HorizontalDistSqr(origin, RallyPoint()->CurrentAbsOrigin()) > kOnPointDistSqr)
		{
			m_bHitRallyPoint = false;
			return SCHED_MOVE_TO_RALLY_POINT;
		}
	}
	else if (m_bHitAssaultPoint && HorizontalDistSqr(origin, AssaultPoint()->CurrentAbsOrigin()) > kOnPointDistSqr)
	{
		m_bHitAssaultPoint = false;
	}

	// Once the cue has come, an NPC that never reached the rally point skips it.
	if (!m_bHitRallyPoint && !AssaultHasBegun())
	{
		host->NoteStandoffEvent(AE_ASSAULT_HEADING_RALLY_POINT);
		return SCHED_MOVE_TO_RALLY_POINT;
	}

	if (!m_bHitAssaultPoint)
	{
		// Wider than AssaultHasBegun: a commander's cue also sends the NPC off, whatever cue was
		// awaited.
		if (m_ReceivedAssaultCue == m_AssaultCue || m_ReceivedAssaultCue == CUE_COMMANDER ||
			m_AssaultCue == CUE_DONT_WAIT)
		{
			host->NoteStandoffEvent(AE_ASSAULT_HEADING_ASSAULT_POINT);
			// Released on departure, so the next NPC can take the rally point while this one
			// assaults.
			RallyPoint()->Unlock(host);
			// False means the point asks for no crouch, so a crouch left from the rally point is
			// ended; on true the crouch has already been settled by distance.
			if (!UpdateForcedCrouch())
				ForceCrouchOff();
			return SCHED_MOVE_TO_ASSAULT_POINT;
		}
		if (host->HasConditionBit(COND_CAN_RANGE_ATTACK1))
			return SCHED_RANGE_ATTACK1;
		if (host->HasConditionBit(COND_NO_PRIMARY_AMMO))
			return SCHED_RELOAD;
		if (host->HasConditionBit(COND_LIGHT_DAMAGE) || host->HasConditionBit(COND_HEAVY_DAMAGE))
		{
			host->NoteStandoffEvent(AE_ASSAULT_HURT_AT_RALLY);
			return SCHED_ALERT_FACE;
		}
		// The enemy isn't hidden but can't be shot at range from here, so the NPC turns to it and
		// doesn't leave the rally point.
		if (host->GetEnemy() && !host->HasConditionBit(COND_CAN_RANGE_ATTACK1) &&
			!host->HasConditionBit(COND_CAN_RANGE_ATTACK2) && !host->HasConditionBit(COND_ENEMY_OCCLUDED))
			return SCHED_COMBAT_FACE;
		UpdateForcedCrouch();
		return SCHED_HOLD_RALLY_POINT;
	}

	if (host->HasConditionBit(COND_NO_PRIMARY_AMMO))
	{
		host->NoteStandoffEvent(AE_ASSAULT_OUT_OF_AMMO);
		return SCHED_HIDE_AND_RELOAD;
	}
	if (AssaultPoint()->m_spawnflags & SF_ASSAULTPOINT_CLEARONARRIVAL)
		return SCHED_CLEAR_ASSAULT_POINT;
	// ConditionsInterruptSchedule is given a global id, while the schedules returned here are
	// local ids that the host converts.
	const int waitAndClear = s_ClassIdSpaces.m_ScheduleIds.ToGlobalId(SCHED_WAIT_AND_CLEAR);
	// If present conditions would break SCHED_WAIT_AND_CLEAR at once, the host's own selection is
	// used. At a strict point that happens only when the NPC can attack or the enemy is too close;
	// otherwise it holds its place.
	if (host->GetEnemy() || host->ConditionsInterruptSchedule(waitAndClear))
	{
		const bool canAttack = host->HasConditionBit(COND_CAN_RANGE_ATTACK1) ||
							   host->HasConditionBit(COND_CAN_RANGE_ATTACK2) ||
							   host->HasConditionBit(COND_CAN_MELEE_ATTACK1) ||
							   host->HasConditionBit(COND_CAN_MELEE_ATTACK2) ||
							   host->HasConditionBit(COND_TOO_CLOSE_TO_ATTACK);
		if (!AssaultPointIsStrict() || canAttack)
			return CAI_BehaviorBase::SelectSchedule();
	}
	return SCHED_WAIT_AND_CLEAR;
}

int CAI_AssaultBehavior::AdaptScheduleType(int scheduleType)
{
	CAI_BaseNPC *host = GetOuter();
	switch (scheduleType)
	{
	// Keeps the host's combat choices from drawing the NPC off the assault: a chase becomes
	// waiting on the point if it was reached, and the run to it if not.
	case SCHED_CHASE_ENEMY:
	case SCHED_MOVE_TO_WEAPON_RANGE:
		return m_bHitAssaultPoint ? SCHED_WAIT_AND_CLEAR : SCHED_MOVE_TO_ASSAULT_POINT;
	case SCHED_RANGE_ATTACK1:
		if (host->m_ShotRegulator.MustHoldFire())
		{
			// A held attack slot is given up while the regulator forbids shooting, so that a squad
			// mate can use it.
			if (host->HoldsSquadSlotInRange(GLOBAL_IDS_BASE, GLOBAL_IDS_BASE + 1))
				host->VacateSquadSlot();
			return SCHED_COMBAT_FACE;
		}
		break;
	// SelectSchedule reloads only on an empty weapon; the wait at the rally point is also used to
	// top up a low one.
	case SCHED_HOLD_RALLY_POINT:
		if (host->HasConditionBit(COND_NO_PRIMARY_AMMO) || host->HasConditionBit(COND_LOW_PRIMARY_AMMO))
			return SCHED_RELOAD;
		break;
	default:
		break;
	}
	return CAI_BehaviorBase::AdaptScheduleType(scheduleType);
}

void CAI_AssaultBehavior::StartPathToPoint(CBaseEntity *point)
{
	// Tries a path to the point itself first, then one to the nearest node with a tolerance of 256
	// units. A missing point or navigator ends the assault and fails the task.
	CAI_Navigator *navigator = OuterNavigator();
	if (!point || !navigator)
	{
		EndLostAssault();
		TaskFail(MakeFailCode("No assault point."));
		return;
	}
	AI_NavigationGoal_t goal(GOALTYPE_LOCATION, AIN_DEF_ACTIVITY, AIN_DEF_TOLERANCE, 0, point);
	goal.dest = point->CurrentAbsOrigin();
	if (!navigator->SetGoal(goal, 0))
	{
		AI_NavigationGoal_t nearest(GOALTYPE_LOCATION_NEAREST_NODE, AIN_DEF_ACTIVITY, 256.0f, 0, point);
		nearest.dest = point->CurrentAbsOrigin();
		if (navigator->SetGoal(nearest, 1))
		{
			// The first attempt may have left the task marked as failed; without this the schedule
			// could fail although the second path was found.
			GetOuter()->ClearConditionBit(COND_TASK_FAILED);
			navigator->SetArrivalDirection(point->CurrentAbsAngles());
			CompleteTask();
			return;
		}
	}
	// The NPC arrives facing the way the point faces.
	navigator->SetArrivalDirection(point->CurrentAbsAngles());
}

void CAI_AssaultBehavior::FaceTowardYaw(float yaw)
{
	// Only starts the turn. RunTask keeps updating the yaw and completes the task.
	if (CAI_Motor *motor = OuterMotor())
		motor->SetIdealYaw(yaw);
	GetOuter()->PlayTurnActivity();
}

void CAI_AssaultBehavior::StartTask(const AI_TaskEntry *task)
{
	CAI_BaseNPC *host = GetOuter();
	// Tasks not completed here, such as facing, awaiting the cue and the timed waits, stay open
	// for RunTask to finish.
	switch (task->iTask)
	{
	case TASK_GET_PATH_TO_RALLY_POINT:
		StartPathToPoint(RallyPoint());
		break;
	case TASK_GET_PATH_TO_ASSAULT_POINT:
		StartPathToPoint(AssaultPoint());
		break;
	case TASK_FACE_RALLY_POINT:
		UpdateForcedCrouch();
		if (CRallyPoint *rally = RallyPoint())
			FaceTowardYaw(rally->CurrentAbsAngles().y);
		else
			CompleteTask();
		break;
	case TASK_FACE_ASSAULT_POINT:
		UpdateForcedCrouch();
		// An NPC that can already shoot doesn't turn away from its target to match the point's
		// direction.
		if (host->HasConditionBit(COND_CAN_RANGE_ATTACK1))
			CompleteTask();
		else if (CAssaultPoint *point = AssaultPoint())
			FaceTowardYaw(point->CurrentAbsAngles().y);
		else
			CompleteTask();
		break;
	case TASK_HIT_ASSAULT_POINT:
		ArriveAtAssaultPoint();
		CompleteTask();
		break;
	case TASK_HIT_RALLY_POINT:
		host->NoteStandoffEvent(AE_ASSAULT_HIT_RALLY_POINT);
		// For an assault that doesn't wait, this flag is what makes AssaultHasBegun true.
		m_bHitRallyPoint = true;
		if (CRallyPoint *rally = RallyPoint())
			rally->m_OnArrival.FireWithoutValue(host, rally);
		CompleteTask();
		break;
	case TASK_AWAIT_CUE:
		if (CheckCue())
		{
			CompleteTask();
		}
		else if (!CurrentPointForcesCrouch())
		{
			CRallyPoint *rally = RallyPoint();
			// The rally sequence plays only while the NPC still waits and isn't forced to crouch.
			// ACT_DO_NOT_DISTURB keeps activity changes from replacing it. If the point names a
			// sequence the model lacks, the NPC neither plays it nor turns to its enemy.
			if (rally && rally->m_RallySequenceName && rally->m_RallySequenceName[0])
			{
				const int sequence = host->FindSequenceByName(rally->m_RallySequenceName);
				if (sequence != -1)
				{
					host->ResetSequence(sequence);
					host->SetIdealActivity(ACT_DO_NOT_DISTURB);
				}
			}
			else if (host->GetEnemy())
			{
				// Goes through the outer, so the task is handled as if the schedule had asked for
				// it, with the handled flag kept.
				ForwardStartTask(TASK_FACE_ENEMY);
			}
		}
		break;
	case TASK_AWAIT_ASSAULT_TIMEOUT:
		if (CAssaultPoint *point = AssaultPoint())
			host->SetWait(point->m_flAssaultTimeout);
		else
			CompleteTask();
		break;
	case TASK_ANNOUNCE_CLEAR:
	{
		CAssaultPoint *point = AssaultPoint();
		// A last point that never times out, and isn't cleared on arrival, is not advanced here:
		// the assault stays set and SelectSchedule chooses again. One with a next point does
		// advance.
		if (point && !(point->m_spawnflags & SF_ASSAULTPOINT_CLEARONARRIVAL) && point->m_bNeverTimeout &&
			!(point->m_NextAssaultPointName && point->m_NextAssaultPointName[0]))
		{
			CompleteTask();
			break;
		}
		AdvanceAssaultPoint();
		CompleteTask();
		break;
	}
	case TASK_WAIT_ASSAULT_DELAY:
		// This task follows TASK_AWAIT_CUE in the schedule, so the delay counts from the end of
		// that wait, not from the arrival.
		if (CRallyPoint *rally = RallyPoint())
			host->SetWait(rally->m_flAssaultDelay);
		else
			CompleteTask();
		break;
	case TASK_ASSAULT_DEFER_SCHEDULE_SELECTION:
		m_flTimeDeferScheduleSelection = Now() + task->flTaskData;
		CompleteTask();
		break;
	default:
		// The default declines, so the host runs its own version of the task.
		CAI_BehaviorBase::StartTask(task);
		break;
	}
}

void CAI_AssaultBehavior::RunTask(const AI_TaskEntry *task)
{
	CAI_BaseNPC *host = GetOuter();
	switch (task->iTask)
	{
	case TASK_WAIT_FOR_MOVEMENT:
	{
		if (ai_debug_assault.GetInt() != 0 && OuterNavigator())
		{
			// Red marks the way to an assault point, green the way to a rally point.
			const bool toAssault = IsRunningSchedule(SCHED_MOVE_TO_ASSAULT_POINT);
			const bool toRally = IsRunningSchedule(SCHED_MOVE_TO_RALLY_POINT);
			if (toAssault || toRally)
			{
				const Vector goal = OuterNavigator()->GoalPositionWithoutOffset();
				const int r = toAssault ? 255 : 0;
				const int g = toAssault ? 0 : 255;
				DebugDraw::Line(OuterCentre(), goal, r, g, 0, true, 0.1f);
				DebugDraw::Box(goal, Vector(-10, -10, -10), Vector(10, 10, 10), r, g, 0, 8, 0.1f);
			}
		}
		// The host's own movement task is intercepted because a point can be cleared while the NPC
		// is still running; otherwise the task is passed on to the host.
		if (PointClearedNow())
		{
			DevMsg("Assault Cleared due to Contact or Input!\n");
			AdvanceAssaultPoint();
			CompleteTask();
			return;
		}
		CAI_BehaviorBase::RunTask(task);
		break;
	}
	case TASK_FACE_RALLY_POINT:
	case TASK_FACE_ASSAULT_POINT:
		if (CAI_Motor *motor = OuterMotor())
			motor->UpdateYaw();
		// Being able to shoot ends the turn early, at either kind of point.
		if (host->HasConditionBit(COND_CAN_RANGE_ATTACK1) || host->FacingIdeal())
			CompleteTask();
		break;
	case TASK_AWAIT_CUE:
	{
		CRallyPoint *rally = RallyPoint();
		if (!rally)
		{
			EndLostAssault();
			TaskFail(MakeFailCode("No rally point."));
			break;
		}
		// Polled on each run, because gunfire is a condition that may appear at any time during
		// the wait.
		if (CheckCue())
		{
			CompleteTask();
			break;
		}
		// Repeated here since an enemy may turn up after the task started; a named rally sequence
		// has precedence over facing it.
		if (!CurrentPointForcesCrouch() && host->GetEnemy() &&
			!(rally->m_RallySequenceName && rally->m_RallySequenceName[0]))
			ForwardRunTask(TASK_FACE_ENEMY);
		break;
	}
	case TASK_AWAIT_ASSAULT_TIMEOUT:
	case TASK_WAIT_ASSAULT_DELAY:
	{
		// Clearing the point cuts short both the hold at the assault point and the delay at the
		// rally point.
		if (PointClearedNow())
		{
			CompleteTask();
			break;
		}
		if (host->IsWaitFinished())
		{
			CAssaultPoint *point = AssaultPoint();
			// At a point that never times out the elapsed wait is ignored, and only clearing the
			// point or an interrupt ends the task. The rally delay isn't affected.
			if (task->iTask == TASK_AWAIT_ASSAULT_TIMEOUT && point && point->m_bNeverTimeout)
				break;
			CompleteTask();
		}
		break;
	}
	default:
		CAI_BehaviorBase::RunTask(task);
		break;
	}
}

void CAI_AssaultBehavior::CollectConditions()
{
	// The defaults gather first; the conditions cleared further down would otherwise be set again.
	CAI_BehaviorBase::CollectConditions();
	CAI_BaseNPC *host = GetOuter();
	// Lets the NPC run through a chain of clear-on-arrival points without halting at each: once
	// within stopping distance it counts as arrived and gets a path to the next point inside the
	// same schedule.
	if (IsRunningSchedule(SCHED_MOVE_TO_ASSAULT_POINT) && zu2_episodic.GetInt() != 0)
	{
		CAssaultPoint *point = AssaultPoint();
		if (point && (point->m_spawnflags & SF_ASSAULTPOINT_CLEARONARRIVAL) && point->m_NextAssaultPointName &&
			point->m_NextAssaultPointName[0])
		{
			// Falls back to 10 units when there is no motor.
			float stopping = OuterMotor() ? OuterMotor()->MinStoppingDistance(10.0f) : 10.0f;
			if ((OuterOrigin() - point->CurrentAbsOrigin()).Length() <= stopping)
			{
				// Arrival must come before the advance: it fires this point's output and sets the
				// hit flag, which the advance then clears for the next point.
				ArriveAtAssaultPoint();
				AdvanceAssaultPoint();
				// Read again because the advance changed the handle; it is null if the next point
				// wasn't found, and the task then fails below.
				CAssaultPoint *next = AssaultPoint();
				bool refreshed = false;
				if (next && OuterNavigator())
				{
					AI_NavigationGoal_t goal(GOALTYPE_LOCATION, AIN_DEF_ACTIVITY, AIN_DEF_TOLERANCE, 0, next);
					goal.dest = next->CurrentAbsOrigin();
					refreshed = OuterNavigator()->SetGoal(goal, 0);
				}
				if (!refreshed)
					TaskFail(MakeFailCode("Can't refresh assault path"));
			}
			// Danger would interrupt the run, so a strict point drops it. After an advance this
			// asks the new point, not the one just passed.
			if (AssaultPointIsStrict())
				host->ClearConditionBit(COND_HEAR_DANGER);
		}
	}
	// A nearby impact interrupts both the hold at the rally point and the wait at the assault
	// point; an NPC already crouched there on the point's demand stays put.
	if (CurrentPointForcesCrouch() && host->IsCrouchingNow())
		host->ClearConditionBit(COND_HEAR_BULLET_IMPACT);
}

void CAI_AssaultBehavior::AddScheduleInterrupts()
{
	// The three schedules below don't list these enemy conditions themselves. Adding them only
	// while diversion is allowed lets an enemy break the schedule, after which WantsControl can
	// hand the NPC over to its own combat choices.
	if (!DiversionAllowedNow())
		return;
	if (IsRunningSchedule(SCHED_MOVE_TO_ASSAULT_POINT) || IsRunningSchedule(SCHED_MOVE_TO_RALLY_POINT) ||
		IsRunningSchedule(SCHED_HOLD_RALLY_POINT))
	{
		CAI_BaseNPC *host = GetOuter();
		host->m_CustomInterruptConditions.Set(host->ConditionBit(COND_NEW_ENEMY));
		host->m_CustomInterruptConditions.Set(host->ConditionBit(COND_SEE_ENEMY));
	}
}

bool CAI_AssaultBehavior::IsShootPositionValid(const Vector &position, CAI_Hint *hint, CBaseEntity *target)
{
	// Ties shooting positions to the point the NPC occupies: at 50 units, 2500 > 1288.81 is
	// refused. Between points there is no reference, and the host's own check alone decides.
	CBaseEntity *reference = nullptr;
	if (m_bHitAssaultPoint)
		reference = AssaultPoint();
	else if (m_bHitRallyPoint && !AssaultHasBegun())
		reference = RallyPoint();
	if (reference && HorizontalDistSqr(position, reference->CurrentAbsOrigin()) > kShootRangeSqr)
		return false;
	return CAI_BehaviorBase::IsShootPositionValid(position, hint, target);
}

int CAI_AssaultBehavior::DrawDebugTextLines(int line)
{
	// Answers the next free line, advanced only if this text was drawn. The name comes from
	// m_AssaultPointName, which AdvanceAssaultPoint fills in, so it can be blank while the
	// position is shown; without a point the position reads as zeros.
	line = CAI_BehaviorBase::DrawDebugTextLines(line);
	CAI_BaseNPC *host = GetOuter();
	if (!host || !(host->m_debugOverlays & OVERLAY_TEXT_BIT))
		return line;
	const Vector where = AssaultPoint() ? AssaultPoint()->CurrentAbsOrigin() : Vector(0.0f, 0.0f, 0.0f);
	char text[512];
	char position[128];
	V_FormatToBuffer(position, sizeof(position), "(%f, %f, %f)", where.x, where.y, where.z);
	V_FormatToBuffer(text, sizeof(text), "Assault Point: %s %s", m_AssaultPointName ? m_AssaultPointName : "",
		position);
	host->DrawOverlayText(line, text, 0.0f, 255, 255, 255, 255);
	return line + 1;
}
