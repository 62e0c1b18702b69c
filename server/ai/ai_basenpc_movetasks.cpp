// The NPC's route tasks: the stored path goal and the route to it (to the
// place, to a line of fire on it or to cover from it); goals to the enemy,
// its last known position or its corpse, the target, a target weapon, the
// player, a hint, the best sound or scent, the commanded goal, the last and
// the saved position, a random node and a wander goal; places to shoot the
// enemy from and getting within the weapon's range of it; cover from the
// enemy or from the NPC's own spot; backing away from the saved position;
// moving within a range of the target or the path's target; the walk, run,
// strafe and flee activities of a route and their ends (a time, a distance
// left, units covered, the target taken); waiting for the movement;
// stopping; and the move-and-shoot overlay's hooks. The navigator builds
// and follows the routes; a path task that only sets a goal leaves
// completing or failing the task to it.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "game_shared/entity/movekinds.h"
#include "game_shared/util/traces.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/ai_behaviors/ai_tacticalservices.h"
#include "server/ai_nav/ai_hint.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_network.h"
#include "server/animation/baseanimating.h"
#include "server/animation/npcactivitynames.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/effects/soundent.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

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

// The distances the line-of-fire searches keep from the threat: the active
// weapon's narrowest minimum and widest maximum (0 and 2000 without a
// weapon), the maximum no farther than what the NPC counts as too far.
void AttackRanges(CAI_BaseNPC *npc, float *minimum, float *maximum)
{
	*minimum = 0.0f;
	*maximum = 2000.0f;
	if (CBaseCombatWeapon *weapon = npc->ActiveWeapon())
	{
		*minimum = std::min(weapon->m_fMinRange1, weapon->m_fMinRange2);
		*maximum = std::max(weapon->m_fMaxRange1, weapon->m_fMaxRange2);
	}
	if (npc->m_flDistTooFar < *maximum)
		*maximum = npc->m_flDistTooFar;
}

// Where the line-of-fire tasks aim: the enemy's origin, or for the
// last-known-position task the place it was last seen.
Vector LineOfFireTarget(CAI_BaseNPC *npc, CBaseEntity *enemy, int taskId)
{
	return taskId == TASK_GET_PATH_TO_ENEMY_LKP_LOS ? npc->EnemyLastKnownPosition() : enemy->CurrentAbsOrigin();
}

// Whether the hint belongs to the hint group (by name).
bool IsHintOfGroup(CAI_Hint *hint, string_t group)
{
	return hint && hint->HintGroup() && V_Compare(hint->HintGroup(), group) == 0;
}

// The goal kinds of TASK_SET_GOAL and the path kinds of TASK_GET_PATH_TO_GOAL,
// as schedule texts name them.
enum StoredGoalKind
{
	GOAL_KIND_ENEMY = 0,
	GOAL_KIND_TARGET = 1,
	GOAL_KIND_ENEMY_LKP = 2,
	GOAL_KIND_SAVED_POSITION = 3,
};
enum StoredPathKind
{
	PATH_KIND_TRAVEL = 0,
	PATH_KIND_LOS = 1,
	PATH_KIND_COVER = 2,
};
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

bool CAI_BaseNPC::FindCoverFromSound(CSound *sound, Vector *result)
{
	CAI_TacticalServices *tactics = GetTacticalServices();
	if (!sound || !tactics)
		return false;
	const Vector &origin = sound->m_vecOrigin;
	const float volume = static_cast<float>(sound->m_iVolume);
	return tactics->FindCoverPosition(origin, origin, std::min(volume, 120.0f), CoverSearchRadius(), result) ||
		   tactics->FindLateralCover(origin, std::min(volume, 60.0f), result);
}

bool CAI_BaseNPC::FindCoverFromBestSound(Vector *result)
{
	CSound *sound = BestHeardSound(0xFFF1F);
	if (!sound)
	{
		DevMsg(2, "Attempting to find cover from best sound, but best sound not founc.\n");
		return false;
	}
	return FindCoverFromSound(sound, result);
}

bool CAI_BaseNPC::FindCoverPositionNear(CBaseEntity *threat, const Vector &position, float distance, Vector *result)
{
	if (!threat)
		threat = this;
	const Vector threatEyes = threat->GetEyePoint();
	const bool ledByAnother = m_pSquad && !m_pSquad->IsLeader(this);
	if (!ledByAnother && SightBlockedBetween(threatEyes, position + GetEyeOffset()) &&
		IsCoverPositionValid(position, nullptr))
	{
		*result = position;
		return true;
	}
	CAI_TacticalServices *tactics = GetTacticalServices();
	if (!tactics)
		return false;
	const float half = distance * 0.5f;
	return tactics->FindCoverPosition(position, threat->CurrentAbsOrigin(), threatEyes, 0.0f, half, result) ||
		   tactics->FindLateralCover(position, threatEyes, 0.0f, half, 3, result) ||
		   tactics->FindLateralCover(position, threatEyes, 0.0f, distance, 5, result);
}

bool CAI_BaseNPC::IsCoverPositionValid(const Vector &position, CAI_Hint *hint)
{
	if (!IsShootPositionValid(position, hint, nullptr))
		return false;
	// The hull standing on the spot must not be stuck in something solid.
	const int hull = GetHullType();
	CTraceResult trace;
	UTIL_TraceHullIgnore(position, position + Vector(0.0f, 0.0f, 0.01f), AI_HullMins(hull), AI_HullMaxs(hull),
		GetSolidMask(), this, m_CollisionGroup, &trace);
	return !trace.m_bStartSolid;
}

bool CAI_BaseNPC::IsShootPositionValid(const Vector &position, CAI_Hint *hint, CBaseEntity *target)
{
	// An NPC bound to a hint group takes only spots at hints of that group.
	if (!m_strHintGroup || !m_strHintGroup[0])
		return true;
	return IsHintOfGroup(hint, m_strHintGroup);
}

bool CAI_BaseNPC::IsUnusableNode(int nodeId, CAI_Hint *hint)
{
	if (!m_bHintGroupNavLimiting || !m_strHintGroup || !m_strHintGroup[0])
		return false;
	return !IsHintOfGroup(hint, m_strHintGroup);
}

bool CAI_BaseNPC::ValidateCoverGoalWhileMoving()
{
	CAI_Navigator *navigator = GetNavigator();
	CBaseEntity *enemy = GetEnemy();
	if (!navigator || !enemy || navigator->GetGoalType() != GOALTYPE_COVER)
		return true;
	// Where the NPC's eyes will be in cover: on the floor under the goal,
	// at the height of the posture its hint gives it.
	Vector point = navigator->GetGoalPos();
	CTraceResult floor;
	UTIL_TraceLineIgnore(point, point - Vector(0.0f, 0.0f, 384.0f), MASK_NPCSOLID, this, COLLISION_GROUP_NONE,
		&floor);
	point.z = floor.m_vecEnd.z;
	point += EyeOffset(HintPostureClass(HintNode()));
	if (SightBlockedBetween(enemy->GetEyePoint(), point))
		return true;
	TaskFail(FAIL_BAD_PATH_GOAL);
	return false;
}

Vector CAI_BaseNPC::ComputeFlyingOffset(CBaseEntity *issuer)
{
	if (!issuer || NavigationType() != NAVTYPE_FLY)
		return Vector(0.0f, 0.0f, 0.0f);
	return issuer->GetEyeOffset();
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

namespace
{
// TASK_SET_GOAL: stores where a later TASK_GET_PATH_TO_GOAL goes.
void StorePathGoal(CAI_BaseNPC *npc, CAI_Navigator *navigator, int kind)
{
	CBaseEntity *enemy = npc->GetEnemy();
	switch (kind)
	{
	case GOAL_KIND_ENEMY:
		if (!enemy)
		{
			npc->TaskFail(FAIL_NO_ENEMY);
			return;
		}
		npc->m_vecStoredPathGoal = enemy->CurrentAbsOrigin();
		npc->m_nStoredPathType = GOALTYPE_ENEMY;
		npc->m_hStoredPathTarget = enemy;
		break;
	case GOAL_KIND_TARGET:
	{
		CBaseEntity *target = npc->TargetEntity();
		if (!target)
		{
			npc->TaskFail(FAIL_NO_TARGET);
			return;
		}
		npc->m_vecStoredPathGoal = target->CurrentAbsOrigin();
		npc->m_nStoredPathType = GOALTYPE_TARGETENT;
		npc->m_hStoredPathTarget = target;
		break;
	}
	case GOAL_KIND_ENEMY_LKP:
		if (!enemy)
		{
			npc->TaskFail(FAIL_NO_ENEMY);
			return;
		}
		npc->m_vecStoredPathGoal = npc->EnemyLastKnownPosition();
		npc->m_nStoredPathType = GOALTYPE_LOCATION;
		npc->m_hStoredPathTarget = nullptr;
		break;
	case GOAL_KIND_SAVED_POSITION:
		npc->m_vecStoredPathGoal = npc->m_vSavePosition;
		npc->m_nStoredPathType = GOALTYPE_LOCATION;
		npc->m_hStoredPathTarget = nullptr;
		break;
	default:
		npc->CompleteTask();
		return;
	}
	npc->m_fStoredPathFlags = 0;
	navigator->StoreMoveActivity(ACT_RUN);
	npc->CompleteTask();
}

// TASK_GET_PATH_TO_GOAL: a route to the stored goal, to a place with a line
// of fire on it, or to cover from it.
void PathToStoredGoal(CAI_BaseNPC *npc, CAI_Navigator *navigator, int kind, float moveWait)
{
	CBaseEntity *target = npc->m_hStoredPathTarget.Get();
	AI_NavigationGoal_t goal(static_cast<GoalType_t>(npc->m_nStoredPathType), AIN_DEF_ACTIVITY, -2.0f, 0, target);
	CAI_TacticalServices *tactics = npc->GetTacticalServices();
	switch (kind)
	{
	case PATH_KIND_TRAVEL:
		// An enemy or target goal follows its entity (the navigator would
		// take a destination as an offset from it); a place is the place.
		if (goal.type != GOALTYPE_ENEMY && goal.type != GOALTYPE_TARGETENT)
			goal.dest = npc->m_vecStoredPathGoal;
		break;
	case PATH_KIND_LOS:
	{
		float minimum;
		float maximum;
		AttackRanges(npc, &minimum, &maximum);
		const Vector eyes = target ? target->GetEyePoint() : npc->m_vecStoredPathGoal;
		if (!tactics ||
			!tactics->FindShootPosition(npc->m_vecStoredPathGoal, eyes, minimum, maximum, 1.0f, &goal.dest))
		{
			npc->TaskFail(FAIL_NO_SHOOT);
			return;
		}
		// The found place itself, not an offset from the goal's entity.
		goal.type = GOALTYPE_LOCATION;
		break;
	}
	case PATH_KIND_COVER:
	{
		CBaseEntity *threat = target ? target : npc;
		const Vector eyes = threat->GetEyePoint();
		Vector cover;
		if (tactics && tactics->FindLateralCover(eyes, 0.0f, &cover))
		{
			// The navigator ends the task with the route (or without one).
			navigator->SetGoal(AI_NavigationGoal_t(cover, ACT_RUN, AIN_DEF_TOLERANCE), SETGOAL_CLEAR_STATE);
			npc->m_flMoveWaitFinished = gpGlobals->m_flCurTime + moveWait;
			npc->CompleteTask();
			return;
		}
		if (!tactics ||
			!tactics->FindCoverPosition(threat->CurrentAbsOrigin(), eyes, 0.0f, npc->CoverSearchRadius(), &cover))
		{
			// No cover: the failure kept is "no route", as it always was.
			npc->TaskFail(FAIL_NO_COVER);
			npc->TaskFail(FAIL_NO_ROUTE);
			return;
		}
		const AI_NavigationGoal_t coverGoal(GOALTYPE_COVER, ACT_RUN, -2.0f, 0, target);
		goal = coverGoal;
		goal.dest = cover;
		const bool routed = navigator->SetGoal(goal);
		npc->m_flMoveWaitFinished = gpGlobals->m_flCurTime + moveWait;
		if (routed)
			npc->CompleteTask();
		else
			npc->TaskFail(FAIL_NO_ROUTE);
		return;
	}
	default:
		npc->TaskFail(FAIL_NO_ROUTE);
		return;
	}
	if (navigator->SetGoal(goal))
		npc->CompleteTask();
	else
		npc->TaskFail(FAIL_NO_ROUTE);
}
} // namespace

namespace
{
// TASK_GET_PATH_TO_TARGET_WEAPON: a route to the target (a weapon or an
// item) by way of the graph node nearest to it. A target too far above or
// beside that node, or one without a route, is locked (30 s, 15 s without
// a route) so that the weapon search does not pick it again at once; the
// lock keeps every character from it, the one that could not reach it
// included.
void PathToTargetWeapon(CAI_BaseNPC *npc, CAI_Navigator *navigator)
{
	CBaseEntity *target = npc->TargetEntity();
	if (!target)
	{
		npc->TaskFail(FAIL_NO_TARGET);
		return;
	}
	CBaseCombatWeapon *weapon = dynamic_cast<CBaseCombatWeapon *>(target);
	CAI_Network *network = navigator->GetNetwork();
	const Vector origin = target->CurrentAbsOrigin();
	const int nodeId = network ? network->FindNearestNode(npc, origin) : -1;
	CAI_GraphNode *node = nodeId != -1 ? network->GetNode(nodeId) : nullptr;
	if (!node)
	{
		npc->TaskFail(FAIL_NO_ROUTE);
		return;
	}
	const Vector position = node->PositionForHull(npc->GetHullType());
	const float rise = std::fabs(position.z - origin.z);
	const char *refusal = nullptr;
	if (rise > 72.0f)
		refusal = "Target not within Z_LENIENCY!\n";
	else if (rise >= 16.0f && std::hypot(position.x - origin.x, position.y - origin.y) > 64.0f)
		refusal = "Target not within XY_LENIENCY!\n";
	if (refusal)
	{
		npc->TaskFail(MakeFailCode(refusal));
		if (weapon)
			weapon->LockFor(30.0f, nullptr);
		return;
	}
	const Vector destination = rise >= 16.0f ? position : origin;
	if (!navigator->SetGoal(AI_NavigationGoal_t(destination, AIN_DEF_ACTIVITY, AIN_DEF_TOLERANCE, 0, target)) &&
		weapon)
		weapon->LockFor(15.0f, nullptr);
}
} // namespace

bool CAI_BaseNPC::StartRouteTask(const AI_TaskEntry *task)
{
	CAI_Navigator *navigator = m_pNavigator;
	if (!navigator)
		return false;
	switch (task->iTask)
	{
	case TASK_SET_GOAL:
		StorePathGoal(this, navigator, static_cast<int>(task->flTaskData));
		break;
	case TASK_GET_PATH_TO_GOAL:
		PathToStoredGoal(this, navigator, static_cast<int>(task->flTaskData), task->flTaskData);
		break;
	case TASK_GET_PATH_TO_SAVEPOSITION:
		navigator->SetGoal(AI_NavigationGoal_t(m_vSavePosition));
		break;
	case TASK_GET_PATH_TO_SAVEPOSITION_LOS:
	{
		CAI_TacticalServices *tactics = GetTacticalServices();
		float minimum;
		float maximum;
		Vector found;
		AttackRanges(this, &minimum, &maximum);
		if (!GetEnemy())
			TaskFail(FAIL_NO_ENEMY);
		else if (!tactics || !tactics->FindShootPosition(m_vSavePosition, m_vSavePosition, minimum, maximum, 1.0f, &found))
			TaskFail(FAIL_NO_SHOOT);
		else
			navigator->SetGoal(AI_NavigationGoal_t(found, ACT_RUN, -2.0f));
		break;
	}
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
		EndEnemyPathTask(this, navigator->SetGoal(goal, SETGOAL_CLEAR_TARGET), enemy,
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
	case TASK_GET_PATH_TO_RANGE_ENEMY_LKP_LOS:
	{
		CBaseCombatWeapon *weapon = ActiveWeapon();
		CBaseEntity *enemy = GetEnemy();
		if (!weapon || !enemy)
		{
			TaskFail(FAIL_NO_ROUTE);
			break;
		}
		float range = std::max(weapon->m_fMaxRange1, weapon->m_fMaxRange2);
		if (task->flTaskData != 0.0f && task->flTaskData < range)
			range = task->flTaskData;
		const float distance = EnemyDistance(enemy);
		if (distance <= range)
		{
			CompleteTask();
			break;
		}
		if (navigator->SetVectorGoalFromTarget(enemy->CurrentAbsOrigin(), distance - range, false))
			CompleteTask();
		else
			TaskFail(FAIL_NO_ROUTE);
		break;
	}
	case TASK_GET_PATH_TO_ENEMY_LOS:
	case TASK_GET_PATH_TO_ENEMY_LKP_LOS:
	{
		// The place is found here and the route built by the run, a pass
		// later or at once in the same pass.
		CBaseEntity *enemy = GetEnemy();
		CAI_TacticalServices *tactics = GetTacticalServices();
		if (!enemy)
		{
			TaskFail(FAIL_NO_ENEMY);
			break;
		}
		float minimum;
		float maximum;
		AttackRanges(this, &minimum, &maximum);
		const Vector position = LineOfFireTarget(this, enemy, task->iTask);
		const Vector eyes = position + enemy->GetEyeOffset();
		Vector found;
		if (tactics && tactics->FindLateralShootPosition(eyes, &found))
		{
			const float distance = (found - position).Length();
			if (distance > minimum && distance < maximum)
			{
				m_vInterruptSavePosition = found;
				break;
			}
		}
		if (tactics && tactics->FindShootPosition(position, eyes, minimum, maximum, 1.0f, &found))
			m_vInterruptSavePosition = found;
		else
			TaskFail(FAIL_NO_SHOOT);
		break;
	}
	case TASK_GET_PATH_TO_HINTNODE:
	{
		CAI_Hint *hint = HintNode();
		if (!hint)
		{
			TaskFail(FAIL_NO_HINT_NODE);
			break;
		}
		navigator->SetGoal(AI_NavigationGoal_t(hint->PositionFor(this), ACT_RUN, AIN_DEF_TOLERANCE));
		if (task->flTaskData == 0.0f)
			navigator->StoreGoalDirection(hint->FacingDirection());
		const char *name = hint->HintActivityName();
		if (name && name[0])
		{
			const int activity = ActivityIndexForName(name);
			if (activity != -1)
				navigator->StoreArrivalActivity(HintArrivalActivity(hint->HintType(), activity));
			else
				navigator->StoreArrivalSequence(FindSequenceByName(name));
		}
		break;
	}
	case TASK_FIND_COVER_FROM_BEST_SOUND:
		// The search and the route are the run's stages.
		break;
	case TASK_GET_PATH_AWAY_FROM_BEST_SOUND:
	{
		CSound *sound = BestHeardSound(0xFFF1F);
		if (!sound)
		{
			TaskFail(MakeFailCode("No Sound!"));
			break;
		}
		if (m_pMotor)
			m_pMotor->SetIdealYawToward(sound->m_vecOrigin);
		ChainStartTask(TASK_MOVE_AWAY_PATH, task->flTaskData);
		LockBestSound();
		break;
	}
	case TASK_MOVE_AWAY_PATH:
		m_bCrouchDesired = false;
		break;
	case TASK_FIND_COVER_FROM_ORIGIN:
	{
		CAI_TacticalServices *tactics = GetTacticalServices();
		Vector cover;
		if (!tactics ||
			!tactics->FindCoverPosition(CurrentAbsOrigin(), GetEyePoint(), 0.0f, CoverSearchRadius(), &cover))
		{
			TaskFail(FAIL_NO_COVER);
			break;
		}
		navigator->SetGoal(AI_NavigationGoal_t(cover, ACT_RUN, -2.0f));
		m_flMoveWaitFinished = gpGlobals->m_flCurTime + task->flTaskData;
		break;
	}
	case TASK_FIND_BACKAWAY_FROM_SAVEPOSITION:
	{
		CAI_TacticalServices *tactics = GetTacticalServices();
		Vector away;
		if (!GetEnemy())
			TaskFail(FAIL_NO_ENEMY);
		else if (!tactics || !tactics->FindBackAwayPosition(m_vSavePosition, &away))
			TaskFail(FAIL_NO_BACKAWAY_NODE);
		else if (navigator->SetGoal(AI_NavigationGoal_t(away, ACT_RUN, AIN_DEF_TOLERANCE)))
			CompleteTask();
		else
			TaskFail(FAIL_NO_ROUTE);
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
		if (navigator->SetGoal(goal, SETGOAL_CLEAR_TARGET))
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
		if ((navigator->IsGoalActive() && navigator->HasActiveRoute()) || navigator->GetNavType() == NAVTYPE_JUMP)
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
	case TASK_GET_PATH_TO_TARGET_WEAPON:
		PathToTargetWeapon(this, navigator);
		break;
	case TASK_GET_PATH_TO_BESTSOUND:
	case TASK_GET_PATH_TO_BESTSCENT:
	{
		const bool scent = task->iTask == TASK_GET_PATH_TO_BESTSCENT;
		CSound *sound = scent ? BestSmelledScent() : BestHeardSound(0xFFF1F);
		if (!sound)
		{
			TaskFail(scent ? FAIL_NO_SCENT : FAIL_NO_SOUND);
			break;
		}
		navigator->SetGoal(AI_NavigationGoal_t(scent ? sound->m_vecOrigin : sound->GetReactionOrigin()));
		break;
	}
	case TASK_GET_PATH_TO_ENEMY_CORPSE:
	{
		Vector forward;
		AnglesToForward(CurrentAbsAngles(), forward);
		navigator->SetGoal(AI_NavigationGoal_t(EnemyLastKnownPosition() - forward * 64.0f), SETGOAL_CLEAR_TARGET);
		break;
	}
	case TASK_GET_PATH_TO_COMMAND_GOAL:
		if (!navigator->SetGoal(AI_NavigationGoal_t(m_vecCommandGoal)))
		{
			OnCommandGoalFailed();
			TaskFail(FAIL_NO_ROUTE);
		}
		break;
	case TASK_MARK_COMMAND_GOAL_POS:
		m_CommandMoveMonitor.SetMark(this, 48.0f);
		CompleteTask();
		break;
	case TASK_CLEAR_COMMAND_GOAL:
		m_vecCommandGoal = Vector(FLT_MAX, FLT_MAX, FLT_MAX);
		CompleteTask();
		break;
	case TASK_WANDER:
	{
		// The parameter packs both distances: minimum * 10000 + maximum.
		const int packed = static_cast<int>(task->flTaskData);
		if (navigator->SetWanderGoal(static_cast<float>(packed / 10000), static_cast<float>(packed % 10000)))
			CompleteTask();
		else
			TaskFail(FAIL_NO_REACHABLE_NODE);
		break;
	}
	case TASK_WALK_PATH_TIMED:
	case TASK_RUN_PATH_TIMED:
		navigator->StoreMoveActivity(task->iTask == TASK_WALK_PATH_TIMED ? ACT_WALK : ACT_RUN);
		SetWait(task->flTaskData);
		break;
	case TASK_WALK_PATH_WITHIN_DIST:
	case TASK_RUN_PATH_WITHIN_DIST:
		navigator->StoreMoveActivity(task->iTask == TASK_WALK_PATH_WITHIN_DIST ? ACT_WALK : ACT_RUN);
		navigator->StoreGoalStoppingDistance(task->flTaskData);
		break;
	case TASK_WALK_PATH_FOR_UNITS:
	case TASK_RUN_PATH_FOR_UNITS:
		navigator->StoreMoveActivity(task->iTask == TASK_WALK_PATH_FOR_UNITS ? ACT_WALK : ACT_RUN);
		break;
	case TASK_RUN_PATH_FLEE:
		if ((navigator->GoalPositionWithoutOffset() - CurrentAbsOrigin()).Length() <= task->flTaskData)
		{
			navigator->StopMoving(true);
			TaskFail(MakeFailCode("Flee path shorter than task parameter"));
			break;
		}
		navigator->StoreMoveActivity(ACT_RUN);
		break;
	case TASK_STRAFE_PATH:
	{
		// Strafe toward the side the next waypoint lies on.
		Vector toWaypoint = navigator->CurrentWaypointPos() - CurrentAbsOrigin();
		toWaypoint.z = 0.0f;
		VectorNormalize(toWaypoint);
		Vector right;
		AnglesToVectors(CurrentAbsAngles(), nullptr, &right, nullptr);
		right.z = 0.0f;
		VectorNormalize(right);
		navigator->StoreMoveActivity(DotProduct(toWaypoint, right) > 0.0f ? ACT_STRAFE_RIGHT : ACT_STRAFE_LEFT);
		CompleteTask();
		break;
	}
	case TASK_WEAPON_RUN_PATH:
	case TASK_ITEM_RUN_PATH:
		navigator->StoreMoveActivity(ACT_RUN);
		break;
	case TASK_WAIT_FOR_MOVEMENT_STEP:
		if (!navigator->HasActiveRoute() || IsActivityDone())
			CompleteTask();
		else
			ValidateCoverGoalWhileMoving();
		break;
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
	case TASK_GET_PATH_TO_ENEMY_LOS:
	case TASK_GET_PATH_TO_ENEMY_LKP_LOS:
	{
		CBaseEntity *enemy = GetEnemy();
		if (!enemy)
		{
			TaskFail(FAIL_NO_ENEMY);
			break;
		}
		int &counter = m_ScheduleState.iTaskInterrupt;
		if (counter == 0)
		{
			counter = 1;
			break;
		}
		counter = 0;
		const Vector goal = m_vInterruptSavePosition;
		navigator->SetGoal(AI_NavigationGoal_t(goal, ACT_RUN, -2.0f), SETGOAL_CLEAR_TARGET);
		Vector facing = LineOfFireTarget(this, enemy, task->iTask) - goal;
		VectorNormalize(facing);
		navigator->StoreGoalDirection(facing);
		break;
	}
	case TASK_FIND_COVER_FROM_BEST_SOUND:
	{
		int &counter = m_ScheduleState.iTaskInterrupt;
		if (counter == 0)
		{
			if (!FindCoverFromBestSound(&m_vInterruptSavePosition))
			{
				TaskFail(FAIL_NO_COVER);
				break;
			}
			navigator->DiscardWalkingStoppingPath();
			LockBestSound();
			counter = 1;
			break;
		}
		// Near enough to the cover counts as there: half the sound's reach.
		CSound *sound = BestHeardSound(0xFFF1F);
		const float tolerance = sound ? static_cast<float>(sound->m_iVolume) * 0.5f : -2.0f;
		if (navigator->SetGoal(AI_NavigationGoal_t(m_vInterruptSavePosition, ACT_RUN, tolerance)))
			m_flMoveWaitFinished = gpGlobals->m_flCurTime + task->flTaskData;
		break;
	}
	case TASK_GET_PATH_AWAY_FROM_BEST_SOUND:
		ChainRunTask(TASK_MOVE_AWAY_PATH, task->flTaskData);
		if (navigator->HasActiveRoute() && (navigator->GetGoalPos() - CurrentAbsOrigin()).Length() < 120.0f)
			TaskFail(MakeFailCode("Path away from best sound too short!\n"));
		break;
	case TASK_MOVE_AWAY_PATH:
		RunMoveAwayPath(task->flTaskData);
		break;
	case TASK_WALK_PATH_TIMED:
	case TASK_RUN_PATH_TIMED:
		if (IsWaitFinished() || !navigator->IsGoalActive())
			CompleteTask();
		break;
	case TASK_WALK_PATH_WITHIN_DIST:
	case TASK_RUN_PATH_WITHIN_DIST:
	case TASK_RUN_PATH_FLEE:
		if ((navigator->GoalPositionWithoutOffset() - CurrentAbsOrigin()).Length() <= task->flTaskData)
			CompleteTask();
		break;
	case TASK_WALK_PATH_FOR_UNITS:
	case TASK_RUN_PATH_FOR_UNITS:
	{
		const Vector origin = CurrentAbsOrigin();
		const float covered = std::hypot(origin.x - m_vecLastPosition.x, origin.y - m_vecLastPosition.y);
		if (covered > task->flTaskData || !navigator->IsGoalActive())
			CompleteTask();
		break;
	}
	case TASK_WEAPON_RUN_PATH:
	case TASK_ITEM_RUN_PATH:
	{
		CBaseEntity *target = TargetEntity();
		if (!target)
			TaskFail(FAIL_ITEM_NO_FIND);
		else if (target->OwnerEntity())
			TaskFail(FAIL_WEAPON_OWNED);
		else if (!navigator->IsGoalActive())
			CompleteTask();
		break;
	}
	case TASK_WANDER:
		break;
	case TASK_WAIT_FOR_MOVEMENT:
	case TASK_WAIT_FOR_MOVEMENT_STEP:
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
		if (navigator->GetNavType() == NAVTYPE_JUMP)
		{
			if (m_fFlags & FL_ONGROUND)
			{
				AI_NavDebugLine(this, "Jump landed\n");
				navigator->SetNavType(NAVTYPE_GROUND);
			}
			else if (GetSmoothVelocity().Length() > 0.01f)
			{
				break;
			}
			else
			{
				AI_NavDebugLine(this, "Jump stuck\n");
				navigator->SetNavType(NAVTYPE_GROUND);
				TaskFail(FAIL_STUCK_ONTOP);
			}
		}
		if (navigator->GetNavType() == NAVTYPE_CLIMB)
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

bool CAI_BaseNPC::TryMoveAwayGoal(float yaw, float distance, float minDistance, bool slide)
{
	const float radians = yaw * static_cast<float>(M_PI) / 180.0f;
	const Vector direction(std::cos(radians), std::sin(radians), 0.0f);
	if (!m_pNavigator->SetVectorGoal(direction, distance, minDistance, slide) ||
		!AcceptsMoveAwayPosition(m_pNavigator->GetGoalPos()))
		return false;
	CompleteTask();
	return true;
}

namespace
{
// The hint type "Ally MoveAway Point".
const int kAllyMoveAwayHint = 950;

// The hint an ally steps to out of the player's way: the nearest move-away
// point within 240 units (but not within 28) that lies nearer to the NPC
// than to the player. Without a player there is nothing to step away from.
CAI_Hint *MoveAwayHint(CAI_BaseNPC *npc)
{
	CBasePlayer *player = UTIL_SinglePlayerHost();
	if (!player)
		return nullptr;
	const Vector origin = npc->CurrentAbsOrigin();
	HintSearchCriteria criteria;
	criteria.SetSingleType(kAllyMoveAwayHint);
	criteria.SetFlag(HINTSEARCH_NEAREST);
	criteria.AddIncludeZone(origin, 240.0f);
	criteria.AddExcludeZone(origin, 28.0f);
	CAI_Hint *hint = CAI_HintDirectory::FindHint(npc, origin, criteria);
	if (!hint)
		return nullptr;
	const Vector spot = hint->CurrentAbsOrigin();
	return (spot - player->CurrentAbsOrigin()).Length() > (spot - origin).Length() ? hint : nullptr;
}
} // namespace

void CAI_BaseNPC::RunMoveAwayPath(float distance)
{
	// Each stage makes at most two straight-line probes or one cover search.
	int &counter = m_ScheduleState.iTaskInterrupt;
	const float yaw = m_pMotor ? m_pMotor->GetIdealYaw() : GetLocalAngles().y;
	if (counter == 0)
	{
		if (IsPlayerAllyOf(nullptr))
		{
			if (CAI_Hint *hint = MoveAwayHint(this))
			{
				if (m_pNavigator->SetGoal(AI_NavigationGoal_t(hint->CurrentAbsOrigin(), -1, -1.0f)))
				{
					hint->DisableFor(0.1f);
					CompleteTask();
					return;
				}
			}
		}
		if (TryMoveAwayGoal(yaw + 180.0f, distance, std::min(distance, 36.0f), true) ||
			TryMoveAwayGoal(yaw + 91.0f, distance, std::min(distance, 24.0f), true))
			return;
		counter = 1;
		return;
	}
	if (counter == 1)
	{
		if (TryMoveAwayGoal(yaw + 271.0f, distance, std::min(distance, 24.0f), true))
			return;
		// Straight back along the nearest of the four axes.
		float back = yaw + 180.0f;
		while (back < 0.0f)
			back += 360.0f;
		while (back >= 360.0f)
			back -= 360.0f;
		float snapped = 270.0f;
		if (back < 45.0f || back >= 315.0f)
			snapped = 0.0f;
		else if (back < 135.0f)
			snapped = 90.0f;
		else if (back < 225.0f)
			snapped = 180.0f;
		if (TryMoveAwayGoal(snapped, distance, std::min(distance, 6.0f), false))
			return;
		counter = 2;
		return;
	}
	counter = 0;
	CAI_TacticalServices *tactics = GetTacticalServices();
	Vector cover;
	if (!tactics || !tactics->FindCoverPosition(CurrentAbsOrigin(), GetEyePoint(), 0.0f, CoverSearchRadius(), &cover) ||
		!AcceptsMoveAwayPosition(cover))
	{
		TaskFail(FAIL_NO_ROUTE);
		return;
	}
	m_pNavigator->SetGoal(AI_NavigationGoal_t(cover, ACT_RUN, AIN_DEF_TOLERANCE));
	m_flMoveWaitFinished = gpGlobals->m_flCurTime + 2.0f;
}

// ---------------------------------------------------------------------------
// The move-and-shoot overlay's hooks.

void CAI_BaseNPC::StartTaskOverlay()
{
	if (!CurrentTaskMoves())
		return;
	if (HasCapability0x40())
		m_MoveAndShootOverlay.EnableForCurrentMove();
	else
		m_MoveAndShootOverlay.NoShootWhileMove();
}

void CAI_BaseNPC::RunTaskOverlay()
{
	if (CurrentTaskMoves())
		m_MoveAndShootOverlay.UpdateShooting();
}

void CAI_BaseNPC::EndTaskOverlay()
{
	m_MoveAndShootOverlay.StopShooting();
}
