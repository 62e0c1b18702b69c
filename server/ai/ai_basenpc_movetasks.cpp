// The NPC's route tasks: goals to the enemy, its last known position, the
// target, the last position and a random node; the walk and run activities
// of a route; waiting for the movement; stopping. The navigator builds and
// follows the routes; a path task that only sets a goal leaves completing
// or failing the task to it.
#include <cmath>

#include "game_shared/entity/movekinds.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "tier0/dbg.h"

namespace
{
bool HasSequenceFor(CAI_BaseNPC *npc, int activity)
{
	return npc->SelectWeightedSequence(npc->ResolveActivity(activity)) != -1;
}

// A path to the enemy completes the task; none marks the enemy unreachable
// and fails it.
void EndEnemyPathTask(CAI_BaseNPC *npc, bool found, CBaseEntity *enemy, const char *warning)
{
	if (found)
	{
		npc->CompleteTask();
		return;
	}
	DevWarning(2, "%s", warning);
	npc->RememberUnreachable(enemy);
	npc->TaskFail(FAIL_NO_ROUTE);
}
} // namespace

bool CAI_BaseNPC::StartRouteTask(const AI_TaskEntry *task)
{
	CAI_Navigator *navigator = m_pNavigator;
	if (!navigator)
		return false;
	switch (task->iTask)
	{
	case TASK_GET_PATH_TO_ENEMY:
	{
		CBaseEntity *enemy = GetEnemy();
		if (enemy && IsMarkedUnreachable(enemy))
		{
			TaskFail(FAIL_NO_ROUTE);
			break;
		}
		if (!enemy)
		{
			TaskFail(FAIL_NO_ENEMY);
			break;
		}
		EndEnemyPathTask(this, navigator->SetGoal(AI_NavigationGoal_t(GOALTYPE_ENEMY)), enemy,
			"GetPathToEnemy failed!!\n");
		break;
	}
	case TASK_GET_PATH_TO_ENEMY_LKP:
	{
		CBaseEntity *enemy = GetEnemy();
		if (!enemy || IsMarkedUnreachable(enemy))
		{
			TaskFail(FAIL_NO_ROUTE);
			break;
		}
		const AI_NavigationGoal_t goal(EnemyLastKnownPosition() + ComputeFlyingOffset(enemy));
		EndEnemyPathTask(this, navigator->SetGoal(goal, AIN_SETGOAL_CLEAR_TARGET), enemy,
			"GetPathToEnemyLKP failed!!\n");
		break;
	}
	case TASK_GET_CHASE_PATH_TO_ENEMY:
	{
		CBaseEntity *enemy = GetEnemy();
		if (!enemy)
		{
			TaskFail(FAIL_NO_ROUTE);
			break;
		}
		const bool nearLastKnown = (enemy->CurrentAbsOrigin() - EnemyLastKnownPosition()).Length() < task->flTaskData;
		ChainStartTask(nearLastKnown ? TASK_GET_PATH_TO_ENEMY : TASK_GET_PATH_TO_ENEMY_LKP, 0.0f);
		if (!TaskIsComplete() && !HasConditionBit(COND_TASK_FAILED))
			TaskFail(FAIL_NO_ROUTE);
		break;
	}
	case TASK_GET_PATH_TO_TARGET:
	{
		CBaseEntity *target = TargetEntity();
		if (!target)
		{
			TaskFail(FAIL_NO_TARGET);
			break;
		}
		navigator->SetGoal(AI_NavigationGoal_t(target->GetEyePoint(), AIN_DEF_ACTIVITY, AIN_DEF_TOLERANCE, 0, target));
		break;
	}
	case TASK_GET_PATH_TO_INTERACTION_PARTNER:
	{
		CBaseEntity *partner = m_hForcedInteractionPartner.Get();
		if (!partner || IsMarkedUnreachable(partner))
		{
			TaskFail(FAIL_NO_ROUTE);
			break;
		}
		CalculateForcedInteractionPosition();
		AI_NavigationGoal_t goal(m_vecForcedWorldPosition + ComputeFlyingOffset(partner), AIN_DEF_ACTIVITY,
			AIN_DEF_TOLERANCE);
		if (navigator->SetGoal(goal, AIN_SETGOAL_CLEAR_TARGET))
		{
			CompleteTask();
		}
		else
		{
			DevWarning(2, "GetPathToInteractionPartner failed!!\n");
			RememberUnreachable(partner);
			TaskFail(FAIL_NO_ROUTE);
		}
		break;
	}
	case TASK_GET_PATH_TO_LASTPOSITION:
		if (navigator->SetGoal(AI_NavigationGoal_t(m_vecLastPosition)))
			navigator->StoreGoalTolerance(48.0f);
		else
			TaskFail(FAIL_NO_ROUTE);
		break;
	case TASK_GET_PATH_TO_RANDOM_NODE:
		if (navigator->SetRandomGoal(task->flTaskData))
			CompleteTask();
		else
			TaskFail(FAIL_NO_REACHABLE_NODE);
		break;
	case TASK_RUN_PATH:
		navigator->StoreMoveActivity(HasSequenceFor(this, ACT_RUN) ? ACT_RUN : ACT_WALK);
		m_afMemory &= ~bits_MEMORY_INCOVER;
		CompleteTask();
		break;
	case TASK_WALK_PATH:
	{
		int activity;
		if ((m_MoveType == MOVETYPE_FLY || m_MoveType == MOVETYPE_FLYGRAVITY) && HasSequenceFor(this, ACT_FLY))
			activity = ACT_FLY;
		else
			activity = HasSequenceFor(this, ACT_WALK) ? ACT_WALK : ACT_RUN;
		navigator->StoreMoveActivity(activity);
		m_afMemory &= ~bits_MEMORY_INCOVER;
		CompleteTask();
		break;
	}
	case TASK_WAIT_FOR_MOVEMENT:
		if (!navigator->IsGoalActive())
		{
			CompleteTask();
			navigator->ClearGoal();
		}
		if (!navigator->HasActiveRoute())
			SetIdealActivity(StoppedActivity());
		ValidateCoverGoalWhileMoving();
		break;
	case TASK_STOP_MOVING:
	{
		const bool smooth = task->flTaskData == 1.0f;
		if ((navigator->IsGoalActive() && navigator->HasActiveRoute()) || navigator->GetNavType() == NAV_JUMP)
		{
			AI_NavDebugLine(this, "Start TASK_STOP_MOVING\n");
			if (smooth)
			{
				AI_NavDebugLine(this, "Initiating stopping path\n");
				navigator->StopMoving(false);
			}
			else
			{
				navigator->ClearGoal();
			}
			if (StudioHeader() && FindPoseParameter(StudioHeader(), "move_yaw") != -1)
				AssignPoseParameterByName("move_yaw", 0.0f);
		}
		else if (smooth && navigator->UseStoppingPath())
		{
			AI_NavDebugLine(this, "Start TASK_STOP_MOVING\n");
			AI_NavDebugLine(this, "Initiating stopping path\n");
		}
		else
		{
			navigator->ClearGoal();
			SetIdealActivity(StoppedActivity());
			CompleteTask();
		}
		break;
	}
	default:
		return false;
	}
	return true;
}

bool CAI_BaseNPC::RunRouteTask(const AI_TaskEntry *task)
{
	CAI_Navigator *navigator = m_pNavigator;
	if (!navigator)
		return false;
	switch (task->iTask)
	{
	case TASK_GET_PATH_TO_RANDOM_NODE:
		break;
	case TASK_WAIT_FOR_MOVEMENT:
		if ((task->flTaskData != 0.0f && gpGlobals->m_flCurTime - m_ScheduleState.timeCurTaskStarted > task->flTaskData) ||
			!navigator->IsGoalActive())
		{
			CompleteTask();
			navigator->StopMoving(true);
		}
		else if (!navigator->HasActiveRoute())
		{
			SetIdealActivity(StoppedActivity());
		}
		else
		{
			ValidateCoverGoalWhileMoving();
		}
		break;
	case TASK_STOP_MOVING:
		if (task->flTaskData == 1.0f)
		{
			ChainRunTask(TASK_WAIT_FOR_MOVEMENT, 0.0f);
			if (TaskIsComplete())
				AI_NavDebugLine(this, "TASK_STOP_MOVING Complete\n");
			break;
		}
		if (navigator->GetNavType() == NAV_JUMP)
		{
			if (m_fFlags & FL_ONGROUND)
			{
				AI_NavDebugLine(this, "Jump landed\n");
				navigator->SetNavType(NAV_GROUND);
			}
			else if (GetSmoothVelocity().Length() > 0.01f)
			{
				break;
			}
			else
			{
				AI_NavDebugLine(this, "Jump stuck\n");
				navigator->SetNavType(NAV_GROUND);
				TaskFail(FAIL_STUCK_ONTOP);
			}
		}
		if (navigator->GetNavType() == NAV_CLIMB)
			break;
		AI_NavDebugLine(this, "TASK_STOP_MOVING Complete\n");
		SetIdealActivity(StoppedActivity());
		CompleteTask();
		break;
	default:
		return false;
	}
	return true;
}
