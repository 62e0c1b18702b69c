// The NPC's route tasks: goals to the enemy, its last known position, the
// target, the player, the last position and a random node; cover from the
// enemy; moving within a range of the target or the path's target; the walk and run activities of
// a route; waiting for the movement; stopping. The navigator builds and
// follows the routes; a path task that only sets a goal leaves completing
// or failing the task to it.
#include <cfloat>
#include <cmath>

#include "game_shared/entity/movekinds.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_tacticalservices.h"
#include "server/ai_nav/ai_hint.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entitylist.h"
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

// What a range task keeps within its range: the path's target for the goal
// range (when there is one), else the NPC's target.
CBaseEntity *RangeTaskTarget(CAI_BaseNPC *npc, CAI_Navigator *navigator, int taskId)
{
	CBaseEntity *target = taskId == TASK_MOVE_TO_GOAL_RANGE ? navigator->PathTargetEntity() : nullptr;
	return target ? target : npc->TargetEntity();
}
} // namespace

bool CAI_BaseNPC::FindCoverFromEntity(CBaseEntity *entity, Vector *result)
{
	CAI_TacticalServices *tactics = GetTacticalServices();
	if (!entity || !tactics)
		return false;
	const Vector eyes = entity->GetEyePoint();
	return tactics->FindLateralCover(eyes, 0.0f, result) ||
		   tactics->FindCoverPosition(entity->CurrentAbsOrigin(), eyes, 0.0f, CoverSearchRadius(), result);
}

bool CAI_BaseNPC::FindCoverFromEnemy(bool nodeSearch, float minDistance, float maxDistance)
{
	CBaseEntity *threat = GetEnemy();
	if (!threat)
		threat = this;
	ClearHintNode(0.0f);
	Vector cover;
	if (nodeSearch)
	{
		if (maxDistance == FLT_MAX)
			maxDistance = CoverSearchRadius();
		CAI_TacticalServices *tactics = GetTacticalServices();
		if (!tactics || !tactics->FindCoverPosition(threat->CurrentAbsOrigin(), threat->GetEyePoint(), minDistance,
							maxDistance, &cover))
			return false;
	}
	else if (!FindCoverFromEntity(threat, &cover))
	{
		return false;
	}
	AI_NavigationGoal_t goal(cover, ACT_RUN, -2.0f);
	goal.type = GOALTYPE_COVER;
	if (!m_pNavigator || !m_pNavigator->SetGoal(goal))
		return false;
	if (CAI_Hint *hint = HintNode())
	{
		m_pNavigator->StoreArrivalActivity(HintPostureClass(hint));
		m_pNavigator->StoreGoalDirection(hint->FacingDirection());
	}
	return true;
}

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
	case TASK_FIND_COVER_FROM_ENEMY:
	case TASK_FIND_NODE_COVER_FROM_ENEMY:
	case TASK_FIND_NEAR_NODE_COVER_FROM_ENEMY:
	case TASK_FIND_FAR_NODE_COVER_FROM_ENEMY:
	{
		const int id = task->iTask;
		const float minimum = id == TASK_FIND_FAR_NODE_COVER_FROM_ENEMY ? task->flTaskData : 0.0f;
		const float maximum = id == TASK_FIND_NEAR_NODE_COVER_FROM_ENEMY ? task->flTaskData : FLT_MAX;
		if (!FindCoverFromEnemy(id != TASK_FIND_COVER_FROM_ENEMY, minimum, maximum))
		{
			TaskFail(FAIL_NO_COVER);
			break;
		}
		if (id == TASK_FIND_COVER_FROM_ENEMY)
			m_flMoveWaitFinished = gpGlobals->m_flCurTime + task->flTaskData;
		CompleteTask();
		break;
	}
	case TASK_GET_PATH_TO_PLAYER:
	{
		// Without a player there is no place to go: the task fails rather
		// than walking to the world's origin.
		CBaseEntity *player = gEntList.FindEntityNamed(nullptr, "!player");
		if (!player)
		{
			TaskFail(FAIL_NO_TARGET);
			break;
		}
		navigator->SetGoal(AI_NavigationGoal_t(player->GetWorldCentre(), AIN_DEF_ACTIVITY, AIN_DEF_TOLERANCE, 0, player));
		break;
	}
	case TASK_MOVE_TO_TARGET_RANGE:
	case TASK_MOVE_TO_GOAL_RANGE:
	{
		CBaseEntity *target = RangeTaskTarget(this, navigator, task->iTask);
		if (!target)
			TaskFail(FAIL_NO_TARGET);
		else if ((target->CurrentAbsOrigin() - CurrentAbsOrigin()).Length() < 1.0f)
			CompleteTask();
		if (navigator->IsGoalActive())
		{
			navigator->StoreGoalStoppingDistance(task->flTaskData);
		}
		else
		{
			CompleteTask();
			navigator->ClearGoal();
		}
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
	case TASK_MOVE_TO_TARGET_RANGE:
	case TASK_MOVE_TO_GOAL_RANGE:
	{
		CBaseEntity *target = RangeTaskTarget(this, navigator, task->iTask);
		if (!target)
		{
			TaskFail(FAIL_NO_TARGET);
			break;
		}
		if (!navigator->IsGoalActive())
		{
			CompleteTask();
			navigator->ClearGoal();
			break;
		}
		const float range = task->flTaskData;
		const Vector goal = navigator->GoalPositionWithoutOffset();
		const Vector origin = CurrentAbsOrigin();
		const float rise = std::fabs(goal.z - origin.z);
		const bool offLevel = rise >= range;
		float distance = offLevel ? rise : std::hypot(goal.x - origin.x, goal.y - origin.y);
		const Vector targetOrigin = target->CurrentAbsOrigin();
		if (distance < range || (goal - targetOrigin).Length() > range * 0.5f)
		{
			distance = std::hypot(targetOrigin.x - origin.x, targetOrigin.y - origin.y);
			if (!navigator->UpdateGoalPos(targetOrigin))
			{
				TaskFail(FAIL_NO_ROUTE);
				break;
			}
		}
		if (distance < range)
		{
			CompleteTask();
			navigator->StopMoving(true);
			break;
		}
		navigator->StoreMoveActivity(
			offLevel || distance >= 190.0f || m_NPCState == NPC_STATE_COMBAT ? ACT_RUN : ACT_WALK);
		navigator->StoreGoalDirectionTarget(target);
		break;
	}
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
