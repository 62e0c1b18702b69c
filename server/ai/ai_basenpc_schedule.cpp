// Schedule selection and maintenance: the passes of an AI step that advance,
// interrupt, fail and replace schedules, the base NPC's choice of schedule
// by state, and the per-think task timings.
#include "game_shared/util/gametime.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai_behaviors/ai_shotregulator.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "server/scenes/scriptedsequence.h"
#include "tier0/dbg.h"
#include "tier0/platform.h"
#include "tier1/convar.h"

// Declared with the think cycle.
extern ConVar ai_use_think_optimizations;
extern ConVar ai_use_efficiency;

namespace
{
// The per-think task timings: the task of each pass and the time spent
// selecting, starting and running, in milliseconds of the wall clock.
// The task is kept as its id (-1 for none) and named when the timings are
// reported: naming a task searches the task namespace.
struct TaskTiming
{
	int task;
	double selectMs;
	double startMs;
	double runMs;
};
// Bounds both the timing array and the pass loop of MaintainSchedule, so a pass index can't run
// past the array.
const int kMaxTaskPasses = 10;
TaskTiming s_TaskTimings[kMaxTaskPasses];
// Shared by every NPC and reset at the start of each MaintainSchedule, so a report covers only the
// NPC that was maintained last.
int s_nTaskTimings = 0;
double s_flLastMaintainMs = 0.0;

// The wall clock of the task timings, milliseconds. Only the overlong-think
// report reads them, and it runs only while "think_limit" is set: without
// it no clock is read (0).
double WallMs(bool timed)
{
	return timed ? Plat_FloatTime() * 1000.0 : 0.0;
}

// The schedule's budget of one think.
const double kScheduleBudgetMs = 8.0;
} // namespace

// ---------------------------------------------------------------------------
// Schedule state.

void CAI_BaseNPC::ClearScheduleState()
{
	m_pSchedule = nullptr;
	m_IdealSchedule = 0;
	m_ScheduleState.iCurTask = 0;
	m_ScheduleState.fTaskStatus = TASKSTATUS_NEW;
	m_ScheduleState.timeStarted = 0.0f;
	m_ScheduleState.timeCurTaskStarted = 0.0f;
	m_ScheduleState.iTaskInterrupt = 0;
	m_ScheduleState.bTaskRanAutomovement = false;
	m_ScheduleState.bTaskUpdatedYaw = false;
	m_ScheduleState.bScheduleWasInterrupted = false;
	m_InverseIgnoreConditions.SetAll();
}

// Null without a schedule and also when the index has stepped past the last task, which is the
// state AdvanceTask leaves until another schedule is set. Callers have to check for it.
const AI_TaskEntry *CAI_BaseNPC::CurrentTask() const
{
	if (!m_pSchedule || m_ScheduleState.iCurTask < 0 || m_ScheduleState.iCurTask >= m_pSchedule->NumTasks())
		return nullptr;
	return &m_pSchedule->GetTaskList()[m_ScheduleState.iCurTask];
}

int CAI_BaseNPC::CurrentTaskId() const
{
	const AI_TaskEntry *task = CurrentTask();
	return task ? task->iTask : TASK_INVALID;
}

// TASKSTATUS_NEW counts as running here. The opposite of this isn't TaskIsComplete: a task in
// TASKSTATUS_RUN_MOVE is neither running nor complete, and MaintainSchedule leaves it waiting.
bool CAI_BaseNPC::TaskIsRunning() const
{
	return m_ScheduleState.fTaskStatus != TASKSTATUS_RUN_MOVE && m_ScheduleState.fTaskStatus != TASKSTATUS_COMPLETE;
}

// Stepping past the last task raises COND_SCHEDULE_DONE instead of picking a successor;
// IsScheduleValid then fails in the same pass and a new schedule is chosen. With 3 tasks, going
// from index 2 to 3 meets the test 3 >= 3.
void CAI_BaseNPC::AdvanceTask()
{
	++m_ScheduleState.iCurTask;
	m_ScheduleState.fTaskStatus = TASKSTATUS_NEW;
	m_ScheduleState.iTaskInterrupt = 0;
	m_ScheduleState.bTaskRanAutomovement = false;
	m_ScheduleState.bTaskUpdatedYaw = false;
	if (m_pSchedule && m_ScheduleState.iCurTask >= m_pSchedule->NumTasks())
	{
		m_failedSchedule = nullptr;
		m_interuptSchedule = nullptr;
		SetConditionBit(COND_SCHEDULE_DONE);
	}
}

// Accepts null, which leaves the NPC without a schedule. Anything needed from the old schedule,
// such as its failure schedule, must be read before this call, because it is reset here.
void CAI_BaseNPC::SetSchedule(CAI_Schedule *schedule)
{
	const float now = Now();
	m_ScheduleState.timeStarted = now;
	m_ScheduleState.timeCurTaskStarted = now;
	m_pSchedule = schedule;
	m_ScheduleState.iCurTask = 0;
	m_ScheduleState.iTaskInterrupt = 0;
	m_ScheduleState.bTaskRanAutomovement = false;
	m_ScheduleState.bTaskUpdatedYaw = false;
	m_ScheduleState.bScheduleWasInterrupted = false;
	m_ScheduleState.fTaskStatus = TASKSTATUS_NEW;
	m_failSchedule = 0;

	// The old conditions are dropped so that the COND_SCHEDULE_DONE, COND_TASK_FAILED or interrupt
	// that ended the last schedule doesn't end this one at once. COND_IN_PVS alone is carried
	// over.
	const bool inPVS = HasConditionBit(COND_IN_PVS);
	m_Conditions.ClearAll();
	if (inPVS)
		SetConditionBit(COND_IN_PVS);
	// With the conditions wiped, a later pass that has to choose again must gather them first;
	// this flag makes MaintainSchedule do so.
	m_bConditionsGathered = false;
	if (m_pNavigator)
		m_pNavigator->ClearGoal();
	m_InverseIgnoreConditions.SetAll();
	m_afMemory &= ~bits_MEMORY_TURNING;

	if (TaskTextOn() && schedule)
		DevMsg("Schedule: %s (time: %.2f)\n", schedule->GetName(), static_cast<double>(now));
}

// An unknown type returns false and leaves the current schedule running untouched.
bool CAI_BaseNPC::SetScheduleById(int scheduleType)
{
	CAI_Schedule *schedule = GetScheduleOfType(scheduleType);
	if (!schedule)
		return false;
	m_IdealSchedule = ScheduleIdToGlobal(scheduleType);
	SetSchedule(schedule);
	return true;
}

// More than a query: it rebuilds m_CustomInterruptConditions from the schedule's own mask on each
// call and flags an interruption. MaintainSchedule calls it once per pass, after any finished task
// has been advanced.
bool CAI_BaseNPC::IsScheduleValid()
{
	if (!m_pSchedule || m_pSchedule->NumTasks() == 0)
		return false;

	m_CustomInterruptConditions = m_pSchedule->InterruptMask();
	// In the script state the class can't add interrupts, so only the schedule's own mask and the
	// freeze condition can break it.
	if (m_NPCState != NPC_STATE_SCRIPT)
		AddScheduleInterrupts();
	m_CustomInterruptConditions.Set(ConditionBit(COND_NPC_FREEZE));

	// Without an interrupt, a finished or failed schedule is still invalid, but it isn't marked as
	// interrupted.
	if (!m_CustomInterruptConditions.Intersects(m_Conditions))
		return !HasConditionBit(COND_SCHEDULE_DONE) && !HasConditionBit(COND_TASK_FAILED);

	m_ScheduleState.bScheduleWasInterrupted = true;
	if (developer.GetInt() != 0)
	{
		// Finds the lowest bit set in both masks, for the debug text only. If bits 5 and 9 both
		// match, bit 5 is the one reported.
		int bit = 0;
		while (bit < CAI_ScheduleBits::BITS &&
			   !(m_Conditions.IsBitSet(bit) && m_CustomInterruptConditions.IsBitSet(bit)))
			++bit;
		const char *name = ConditionIdName(GLOBAL_IDS_BASE + bit);
		if (!name)
		{
			name = "ERROR: Unknown condition!";
			DevMsg("%s\n", name);
		}
		m_interuptSchedule = m_pSchedule;
		m_interruptText = name;
		if (TaskTextOn())
			DevMsg("      Break condition -> %s\n", name);
	}
	return false;
}

// False keeps the ideal state as it is. A schedule that ended normally keeps it too, unless its
// own mask lists COND_SCHEDULE_DONE or the enemy no longer fits the state: combat without one, or
// idle or alert with one.
bool CAI_BaseNPC::ShouldSelectIdealState()
{
	if (m_IdealNPCState == NPC_STATE_DEAD)
		return false;
	// A requested script state that hasn't been entered yet must not be overwritten by one derived
	// from conditions.
	if (m_IdealNPCState == NPC_STATE_SCRIPT && m_NPCState != NPC_STATE_SCRIPT)
		return false;
	if (!HasConditionBit(COND_SCHEDULE_DONE))
		return true;
	if (m_pSchedule && m_pSchedule->HasInterrupt(ConditionBit(COND_SCHEDULE_DONE)))
		return true;
	if (m_NPCState == NPC_STATE_COMBAT && !GetEnemy())
		return true;
	if ((m_NPCState == NPC_STATE_IDLE || m_NPCState == NPC_STATE_ALERT) && GetEnemy())
		return true;
	return false;
}

// Tests the named schedule's own mask against the present conditions, without the interrupts that
// IsScheduleValid adds. An unknown id gives false.
bool CAI_BaseNPC::ConditionsInterruptSchedule(int scheduleId)
{
	CAI_Schedule *schedule = LookupSchedule(scheduleId);
	return schedule && schedule->InterruptMask().Intersects(m_Conditions);
}

bool CAI_BaseNPC::ShouldStopProcessingSchedule(double elapsedMs)
{
	// Exactly 8 ms is still within budget. At 9 ms, an NPC standing with an idle ideal activity
	// stops; one that isn't moving yet but wants ACT_RUN goes on, unless both convars are on.
	if (elapsedMs <= kScheduleBudgetMs)
		return false;
	if ((ai_use_think_optimizations.GetInt() != 0 && ai_use_efficiency.GetInt() != 0) || IsMovingNow())
		return true;
	return m_IdealActivity != ACT_WALK && m_IdealActivity != ACT_RUN;
}

// ---------------------------------------------------------------------------
// Maintenance.

void CAI_BaseNPC::MaintainSchedule()
{
	const bool timed = think_limit.GetFloat() != 0.0f;
	const double wallStart = WallMs(timed);
	// Separate from the wall clock above, which reads 0 when timing is off; the budget has to hold
	// either way.
	const double budgetStart = BudgetClockMs();
	s_nTaskTimings = 0;

	// Each pass advances a finished task, replaces a schedule that can't go on, then starts and
	// runs the current task. Another pass follows only when nothing is left waiting, so a chain of
	// instant tasks can finish in one think, up to the pass limit.
	for (int pass = 0; pass < kMaxTaskPasses; ++pass)
	{
		TaskTiming &timing = s_TaskTimings[pass];
		timing = TaskTiming{-1, 0.0, 0.0, 0.0};
		s_nTaskTimings = pass + 1;

		if (m_pSchedule && TaskIsComplete())
		{
			AdvanceTask();
			// Single-stepping stops right after the advance; the next task keeps TASKSTATUS_NEW
			// and is started by a later think.
			if (m_nDebugBits & bits_debugStepAI)
			{
				++m_iDebugPauseIndex;
				break;
			}
		}

		// A pending state change replaces the schedule even when it is still valid.
		if (!IsScheduleValid() || m_NPCState != m_IdealNPCState)
		{
			ClearScheduleLeftovers();
			if (!HasConditionBit(COND_NPC_FREEZE) && (!m_bConditionsGathered || m_bSkippedChooseEnemy))
				CollectConditions();
			if (ShouldSelectIdealState())
				m_IdealNPCState = UpdateStateFromConditions();

			CAI_Schedule *newSchedule;
			// A failure is answered with a failure schedule only while the state stays the same.
			// If the state is changing, the failure is passed over and a schedule for the new
			// state is chosen.
			if (HasConditionBit(COND_TASK_FAILED) && m_NPCState == m_IdealNPCState)
			{
				if (TaskTextOn())
					DevMsg("      (failed)\n");
				CAI_Schedule *failed = m_pSchedule;
				const int failedTask = m_ScheduleState.iCurTask;
				newSchedule = PickFailureSchedule();
				m_IdealSchedule = newSchedule ? newSchedule->GetId() : 0;
				DevWarning(2, "Schedule (%s) Failed at %d!\n", failed ? failed->GetName() : "GetCurSchedule() == NULL",
					failedTask);
			}
			else
			{
				// Must come before the choice, since PickNewSchedule selects by m_NPCState.
				SetState(m_IdealNPCState);
				const double selectStart = WallMs(timed);
				newSchedule = PickNewSchedule();
				timing.selectMs = WallMs(timed) - selectStart;
			}
			SetSchedule(newSchedule);
		}

		if (!m_pSchedule)
		{
			// Second try after a null choice. SetSchedule has already cleared the conditions by
			// then, so this selection sees little more than COND_IN_PVS.
			const double selectStart = WallMs(timed);
			CAI_Schedule *newSchedule = PickNewSchedule();
			timing.selectMs += WallMs(timed) - selectStart;
			if (newSchedule)
				SetSchedule(newSchedule);
		}

		if (!m_pSchedule || m_pSchedule->NumTasks() == 0)
		{
			DevMsg("ERROR: Missing or invalid schedule!\n");
			SetActivity(ACT_IDLE);
			return;
		}

		if (m_ScheduleState.fTaskStatus == TASKSTATUS_NEW)
		{
			const double startStart = WallMs(timed);
			// Task 0 being new means the schedule itself has just begun, so it is noted once and
			// not for each task. The global id stands in when there is no local one.
			if (m_ScheduleState.iCurTask == 0)
			{
				const int localId = ScheduleIdToLocal(m_pSchedule->GetId());
				NoteNewSchedule(localId != -1 ? localId : m_pSchedule->GetId());
			}
			const AI_TaskEntry *task = CurrentTask();
			timing.task = task ? task->iTask : -1;
			if (TaskTextOn())
			{
				const char *taskName = task ? TaskIdName(task->iTask) : nullptr;
				DevMsg("  Task: %s\n", taskName ? taskName : "");
			}
			// Status and failure code are set before StartTask, which may complete or fail the
			// task at once; setting them afterwards would erase that result.
			m_ScheduleState.fTaskStatus = TASKSTATUS_RUN_MOVE_AND_TASK;
			m_ScheduleState.taskFailureCode = NO_TASK_FAILURE;
			m_ScheduleState.timeCurTaskStarted = Now();
			if (task)
				StartTask(task);
			if (TaskIsRunning() && !HasConditionBit(COND_TASK_FAILED))
				StartTaskOverlay();
			timing.startMs = WallMs(timed) - startStart;
		}

		MaintainActivity();

		// The status is TASKSTATUS_NEW again if starting the task switched schedules through
		// SetSchedule. Running is then skipped and the next pass starts the new first task.
		if (m_ScheduleState.fTaskStatus != TASKSTATUS_NEW && !TaskIsComplete())
		{
			if (!TaskIsRunning() || HasConditionBit(COND_TASK_FAILED))
				break;

			const double runStart = WallMs(timed);
			bool budgetSpent = false;
			// RunTask is repeated only when it sets iTaskInterrupt, and at most 8 times, so a task
			// that keeps asking can't hold the think forever.
			for (int run = 0; run < 8; ++run)
			{
				// Fetched anew for each run, because the previous one may have changed the
				// schedule.
				const AI_TaskEntry *task = CurrentTask();
				if (!task)
					break;
				if (timing.task == -1)
					timing.task = task->iTask;
				m_ScheduleState.iTaskInterrupt = 0;
				RunTask(task);
				if (!m_ScheduleState.iTaskInterrupt || TaskIsComplete() || HasConditionBit(COND_TASK_FAILED))
					break;
				if (ai_use_think_optimizations.GetInt() != 0 && ai_use_efficiency.GetInt() != 0 &&
					ShouldStopProcessingSchedule(BudgetClockMs() - budgetStart))
				{
					budgetSpent = true;
					break;
				}
			}
			timing.runMs = WallMs(timed) - runStart;
			// Leaves the pass loop without the overlay; the unfinished task goes on next think.
			if (budgetSpent)
				break;

			if (TaskIsRunning() && !HasConditionBit(COND_TASK_FAILED))
			{
				if (CurrentTaskMoves())
					m_afMemory |= bits_MEMORY_MOVED_FROM_SPAWN;
				RunTaskOverlay();
			}
			// An unfinished task waits for the next think; a finished one falls through so the
			// next pass can advance it.
			if (!TaskIsComplete())
				break;
		}

		if (ShouldStopProcessingSchedule(BudgetClockMs() - budgetStart))
			break;
	}

	MaintainActivity();

	// While stepping, the animation is frozen once the pause index has caught up, but not while a
	// route is active, so a move can play out.
	if ((m_nDebugBits & bits_debugStepAI) && (!m_pNavigator || !m_pNavigator->HasActiveRoute()) &&
		m_iDebugPauseIndex >= m_nDebugPauseIndex)
		StorePlaybackRate(0.0f);

	s_flLastMaintainMs = WallMs(timed) - wallStart;
	m_flThinkTimeSchedule = static_cast<float>(s_flLastMaintainMs);
}

void CAI_BaseNPC::ReportTaskTimings()
{
	Msg(" Tasks timings:\n");
	// Only the passes used by the last maintenance are printed. A pass that reached no task keeps
	// -1 and shows a blank name.
	for (int i = 0; i < s_nTaskTimings; ++i)
	{
		const TaskTiming &timing = s_TaskTimings[i];
		const char *name = timing.task != -1 ? TaskIdName(timing.task) : nullptr;
		Msg("   %32s -- select %5.2f, start %5.2f, run %5.2f\n", name ? name : "", timing.selectMs, timing.startMs,
			timing.runMs);
	}
}

// ---------------------------------------------------------------------------
// Choices.

CAI_Schedule *CAI_BaseNPC::PickNewSchedule()
{
	int scheduleType;
	// Freezing bypasses the selection altogether and leaves m_IdealSchedule as it was.
	if (HasConditionBit(COND_NPC_FREEZE))
	{
		scheduleType = SCHED_NPC_FREEZE;
	}
	else
	{
		if (m_NPCState == NPC_STATE_COMBAT && !GetEnemy())
		{
			DevMsg("**ERROR: Combat State with no enemy! slamming to ALERT\n");
			SetState(NPC_STATE_ALERT);
		}
		// A script, death and the walk to a forced interaction's mark are
		// the base NPC's own to choose for, whatever the class would.
		if (m_NPCState == NPC_STATE_SCRIPT || m_NPCState == NPC_STATE_DEAD ||
			m_iInteractionState == NPCINT_MOVING_TO_MARK)
			scheduleType = CAI_BaseNPC::SelectSchedule();
		else
			scheduleType = SelectSchedule();
		m_IdealSchedule = ScheduleIdToGlobal(scheduleType);
	}
	return GetScheduleOfType(scheduleType);
}

// Has to run before SetSchedule, which replaces the failed schedule and clears m_failSchedule.
// Missing schedule or task is passed on as 0.
CAI_Schedule *CAI_BaseNPC::PickFailureSchedule()
{
	const int failed = m_pSchedule ? ScheduleIdToLocal(m_pSchedule->GetId()) : 0;
	const int task = CurrentTask() ? CurrentTask()->iTask : 0;
	return GetScheduleOfType(ChooseFailureSchedule(failed, task, m_ScheduleState.taskFailureCode));
}

// The base choice ignores its arguments: a failure schedule set during the current schedule wins,
// otherwise SCHED_FAIL.
int CAI_BaseNPC::ChooseFailureSchedule(int failedSchedule, int failedTask, AI_TaskFailureCode_t taskFailCode)
{
	return m_failSchedule != 0 ? m_failSchedule : SCHED_FAIL;
}

int CAI_BaseNPC::SelectSchedule()
{
	// Comes before the state, so a floating NPC falls whatever it was doing.
	if (HasConditionBit(COND_FLOATING_OFF_GROUND))
	{
		m_flGravity = 1.0f;
		AssignGroundEntity(nullptr);
		return SCHED_FALL_TO_GROUND;
	}
	switch (m_NPCState)
	{
	case NPC_STATE_NONE:
		DevWarning(2, "NPC_STATE IS NONE!\n");
		return SCHED_FAIL;
	case NPC_STATE_IDLE:
		return SelectIdleSchedule();
	case NPC_STATE_ALERT:
		return SelectAlertSchedule();
	case NPC_STATE_COMBAT:
		return SelectCombatSchedule();
	case NPC_STATE_SCRIPT:
		return SelectScriptSchedule();
	case NPC_STATE_PRONE:
		return SCHED_IDLE_STAND;
	case NPC_STATE_DEAD:
		return SelectDeathSchedule();
	default:
		DevWarning(2, "Invalid State for SelectSchedule!\n");
		return SCHED_FAIL;
	}
}

// SCHED_NONE tells the idle, alert and combat selectors to carry on with their own choices. A
// forced interaction partner outranks damage, and a flinch needs a sequence on the model for its
// activity.
int CAI_BaseNPC::SelectFlinchSchedule()
{
	if (m_hForcedInteractionPartner.Get())
		return SelectInteractionSchedule();
	if (HasConditionBit(COND_HEAVY_DAMAGE) && !(m_afMemory & bits_MEMORY_FLINCHED) && IsFlinchAllowed())
	{
		const int activity = FlinchActivityForHitGroup(true, false);
		if (activity != ACT_INVALID && SelectWeightedSequence(activity) != -1)
			return SCHED_BIG_FLINCH;
	}
	return SCHED_NONE;
}

int CAI_BaseNPC::SelectIdleSchedule()
{
	const int flinch = SelectFlinchSchedule();
	if (flinch != SCHED_NONE)
		return flinch;
	// Sounds outrank an active goal, so a walking NPC turns to the noise before going on.
	if (HasConditionBit(COND_HEAR_DANGER) || HasConditionBit(COND_HEAR_COMBAT) || HasConditionBit(COND_HEAR_WORLD) ||
		HasConditionBit(COND_HEAR_BULLET_IMPACT) || HasConditionBit(COND_HEAR_PLAYER))
		return SCHED_ALERT_FACE_BESTSOUND;
	if (m_pNavigator && m_pNavigator->IsGoalActive())
		return SCHED_IDLE_WALK;
	return SCHED_IDLE_STAND;
}

int CAI_BaseNPC::SelectAlertSchedule()
{
	const int flinch = SelectFlinchSchedule();
	if (flinch != SCHED_NONE)
		return flinch;
	if (HasConditionBit(COND_ENEMY_DEAD) && SelectWeightedSequence(ACT_VICTORY_DANCE) != -1)
		return SCHED_ALERT_SCAN;
	if (IsPlayerAllyOf(nullptr) && HasConditionBit(COND_HEAR_COMBAT))
		return SCHED_ALERT_REACT_TO_COMBAT_SOUND;
	if (HasConditionBit(COND_HEAR_DANGER) || HasConditionBit(COND_HEAR_PLAYER) || HasConditionBit(COND_HEAR_WORLD) ||
		HasConditionBit(COND_HEAR_BULLET_IMPACT) || HasConditionBit(COND_HEAR_COMBAT))
		return SCHED_ALERT_FACE_BESTSOUND;
	// Keeps facing a recent unseen danger: last noticed at 10.0, it still counts at 12.5 (2.5 <
	// 3.0) but not at 13.0.
	if (m_pEnemies && m_pEnemies->DangerEntry() && Now() - m_pEnemies->LastTimeSeen(AI_UNKNOWN_ENEMY) < 3.0f)
		return SCHED_ALERT_FACE;
	return SCHED_ALERT_STAND;
}

// The order of the tests is the priority. Reloading comes before any attack, and everything after
// the COND_SEE_ENEMY block can assume the enemy is in sight.
int CAI_BaseNPC::SelectCombatSchedule()
{
	const int flinch = SelectFlinchSchedule();
	if (flinch != SCHED_NONE)
		return flinch;

	CBaseEntity *enemy = GetEnemy();
	if (HasConditionBit(COND_NEW_ENEMY) && enemy && m_pEnemies && Now() - m_pEnemies->FirstTimeSeen(enemy) < 2.0f)
		return SCHED_WAKE_ANGRY;

	if (HasConditionBit(COND_ENEMY_DEAD))
	{
		// The dead enemy is dropped before looking for another. Either the condition is cleared or
		// the state becomes alert, so the repeated selection doesn't come back into this branch
		// for the same death. Returning here also keeps the stale local enemy from being used
		// below.
		ChangeEnemy(nullptr, true);
		if (ChooseEnemy())
			ClearConditionBit(COND_ENEMY_DEAD);
		else
			SetState(NPC_STATE_ALERT);
		return SelectSchedule();
	}

	if (enemy && RelationTo(enemy) == D_FR)
	{
		if (HasConditionBit(COND_SEE_ENEMY) || HasConditionBit(COND_LIGHT_DAMAGE) ||
			HasConditionBit(COND_HEAVY_DAMAGE))
		{
			PlayFearSound();
			return SCHED_RUN_FROM_ENEMY;
		}
		AI_EnemyInfo_t *info = m_pEnemies ? m_pEnemies->Lookup(enemy) : nullptr;
		// A feared enemy out of sight is still watched if unforgettable or seen within 5 seconds.
		// Otherwise the choice falls through to ordinary combat.
		if ((info && info->bUnforgettable) || (m_pEnemies && Now() - m_pEnemies->LastTimeSeen(enemy) < 5.0f))
			return PointInAimCone(enemy->GetEyePoint()) ? SCHED_COMBAT_STAND : SCHED_FEAR_FACE;
	}

	if (HasConditionBit(COND_LOW_PRIMARY_AMMO) || HasConditionBit(COND_NO_PRIMARY_AMMO))
		return SCHED_HIDE_AND_RELOAD;

	const int capabilities = CapabilityBits();
	if (!HasConditionBit(COND_SEE_ENEMY))
	{
		// Neither seen nor occluded: turning towards the enemy may be enough, so no movement is
		// ordered yet.
		if (!HasConditionBit(COND_ENEMY_OCCLUDED))
			return SCHED_COMBAT_FACE;
		if (ActiveWeapon() || (capabilities & (bits_CAP_INNATE_RANGE_ATTACK1 | bits_CAP_INNATE_RANGE_ATTACK2)))
			return SCHED_ESTABLISH_LINE_OF_FIRE;
		if (capabilities & (bits_CAP_INNATE_MELEE_ATTACK1 | bits_CAP_INNATE_MELEE_ATTACK2))
			return SCHED_CHASE_ENEMY;
		return SCHED_TAKE_COVER_FROM_ENEMY;
	}

	if (HasConditionBit(COND_TOO_CLOSE_TO_ATTACK))
		return SCHED_BACK_AWAY_FROM_ENEMY;
	if (HasConditionBit(COND_WEAPON_PLAYER_IN_SPREAD) || HasConditionBit(COND_WEAPON_BLOCKED_BY_FRIEND) ||
		HasConditionBit(COND_WEAPON_SIGHT_OCCLUDED))
		return SCHED_ESTABLISH_LINE_OF_FIRE;
	// Holds the NPC facing its enemy between bursts; without this it would go straight to the
	// range attack below.
	if (m_ShotRegulator.MustHoldFire() && HasConditionBit(COND_CAN_RANGE_ATTACK1))
		return SCHED_COMBAT_FACE;
	if (HasConditionBit(COND_CAN_RANGE_ATTACK1))
	{
		// The squad slot is requested only by NPCs that delay their range attack; without one they
		// keep facing the enemy.
		if (DelaysRangeAttack() && !OccupySquadSlotRange(GLOBAL_IDS_BASE, GLOBAL_IDS_BASE + 1))
			return SCHED_COMBAT_FACE;
		return SCHED_RANGE_ATTACK1;
	}
	if (HasConditionBit(COND_CAN_RANGE_ATTACK2))
		return SCHED_RANGE_ATTACK2;
	if (HasConditionBit(COND_CAN_MELEE_ATTACK1))
		return SCHED_MELEE_ATTACK1;
	if (HasConditionBit(COND_CAN_MELEE_ATTACK2))
		return SCHED_MELEE_ATTACK2;
	if (HasConditionBit(COND_NOT_FACING_ATTACK))
		return SCHED_COMBAT_FACE;
	// Reached when no attack is possible though the enemy is seen and faced, so the NPC closes in
	// as its weapon or innate attacks allow.
	if (ActiveWeapon())
		return SCHED_MOVE_TO_WEAPON_RANGE;
	if (capabilities & (bits_CAP_INNATE_RANGE_ATTACK1 | bits_CAP_INNATE_RANGE_ATTACK2 | bits_CAP_INNATE_MELEE_ATTACK1 |
						   bits_CAP_INNATE_MELEE_ATTACK2))
		return SCHED_CHASE_ENEMY;
	return SCHED_TAKE_COVER_FROM_ENEMY;
}

int CAI_BaseNPC::SelectScriptSchedule()
{
	// A script state without its script entity would have nothing to play, so it is ended and the
	// NPC stands idle for now.
	if (m_hCine.Get())
		return SCHED_AISCRIPT;
	DevWarning(2, "Script failed for %s\n", GetEntityName());
	EndScript();
	return SCHED_IDLE_STAND;
}

int CAI_BaseNPC::SelectDeathSchedule()
{
	// A ragdoll takes precedence over the death animation. Each path that starts a death cleans up
	// first, while an NPC already at LIFE_DEAD gets SCHED_NONE and no second cleanup.
	if (TurnIntoClientRagdoll(Vector(0.0f, 0.0f, 0.0f)))
	{
		CleanupOnDeath(nullptr, true);
		return SCHED_DIE_RAGDOLL;
	}
	if (m_lifeState == LIFE_DEAD)
		return SCHED_NONE;
	CleanupOnDeath(nullptr, true);
	return SCHED_DIE;
}

// A script can refuse interruption; outside the script state only being alive matters.
bool CAI_BaseNPC::IsInterruptible()
{
	if (m_NPCState == NPC_STATE_SCRIPT)
	{
		CAI_ScriptedSequence *script = NpcScript(this);
		if (script && !script->IsInterruptAllowed())
			return false;
		// An NPC that its script lifted off the ground stays with it.
		if (script && (m_fFlags & FL_FLY) && !(script->m_fFlags & FL_FLY))
			return false;
	}
	return IsAliveForAI();
}

// Asks whether a schedule lists the condition at all, not whether it is set now. An unknown
// schedule or condition gives false.
bool CAI_BaseNPC::ScheduleInterruptedBy(int scheduleId, int conditionId)
{
	CAI_Schedule *schedule = LookupSchedule(scheduleId);
	const int bit = ConditionBit(conditionId);
	return schedule && bit != -1 && schedule->HasInterrupt(bit);
}
