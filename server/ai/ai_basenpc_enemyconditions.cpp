// Enemy and target conditions: after the enemy choice, what the NPC knows of
// its enemy and target becomes conditions (sight, line of sight, what blocks
// it, facing, too far, dead, unreachable, eluded); sightings go into enemy
// memory, the found and lost outputs fire, and a route that chases a moving
// enemy or target is found again when its goal has drifted.
#include <cmath>

#include "game_shared/util/gametime.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_senses.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_path.h"
#include "server/core/engineinterfaces.h"
#include "server/player/basecombatweapon.h"
#include "vstdlib/random.h"

namespace
{
// No NPC re-paths toward its enemy before this time (shared by all NPCs).
float s_flNextEnemyRepathTime = 0.0f;
} // namespace

// Also decides in UpdateEnemyConditions whether attack conditions are gathered, so an NPC in a
// jump or climb has them cleared.
bool CAI_BaseNPC::WantsToStopForEnemy()
{
	const Navigation_t navType = NavigationType();
	return navType != NAVTYPE_JUMP && navType != NAVTYPE_CLIMB && HasConditionBit(COND_SEE_ENEMY) &&
		   !HasConditionBit(COND_ENEMY_TOO_FAR);
}

// The mark has two effects on the next choice: ChooseEnemy treats the enemy as lost, and BestEnemy
// rejects it.
void CAI_BaseNPC::MarkEnemyEluded()
{
	if (m_pEnemies && GetEnemy())
		m_pEnemies->MarkEluded(GetEnemy());
}

void CAI_BaseNPC::UpdateEnemyConditions(CBaseEntity *enemy)
{
	ClearConditionBit(COND_ENEMY_FACING_ME);
	ClearConditionBit(COND_BEHIND_ENEMY);
	const float now = Now();

	// Sight is worked out anew only for a new enemy or when the senses looked for it at this very
	// time. Otherwise the earlier sight conditions stand.
	if (HasConditionBit(COND_NEW_ENEMY) || (m_pSenses && m_pSenses->LastLookTimeFor(enemy) == now))
	{
		ClearConditionBit(COND_HAVE_ENEMY_LOS);
		ClearConditionBit(COND_ENEMY_OCCLUDED);
		m_hEnemyOccluder = nullptr;
		const bool seen = m_pSenses && m_pSenses->HasSeen(enemy);
		CBaseEntity *blocker = nullptr;
		bool inSight = false;
		if (!seen)
		{
			const float lookDistance = m_pSenses ? m_pSenses->GetLookDist() : 0.0f;
			// When the enemy is beyond the look distance the line is not tested, so blocker stays
			// null and the enemy counts as occluded with no known occluder.
			inSight = EnemyDistance(enemy) < lookDistance && CanSeeEntity(enemy, 0x4081, &blocker);
		}
		if (seen || inSight)
		{
			// A clear line is enough for this condition, while COND_SEE_ENEMY also needs the
			// senses to have seen the enemy.
			SetConditionBit(COND_HAVE_ENEMY_LOS);
			if (seen)
				SetConditionBit(COND_SEE_ENEMY);
			else
				ClearConditionBit(COND_SEE_ENEMY);
			// The bit makes the found outputs fire once per sighting. Losing the line clears it
			// below, as does a change of enemy in ChooseEnemy.
			if (!(m_afMemory & bits_MEMORY_ANNOUNCED_SIGHT))
			{
				variant_t value;
				value.AssignEntity(enemy);
				if (enemy->IsPlayerClass())
					m_OnFoundPlayer.Fire(value, this, this);
				m_OnFoundEnemy.Fire(value, this, this);
				m_afMemory |= bits_MEMORY_ANNOUNCED_SIGHT;
			}
		}
		else
		{
			m_hEnemyOccluder = blocker;
			SetConditionBit(COND_ENEMY_OCCLUDED);
			ClearConditionBit(COND_SEE_ENEMY);
			if (m_afMemory & bits_MEMORY_ANNOUNCED_SIGHT)
			{
				if (enemy->IsPlayerClass())
					m_OnLostPlayerLOS.FireWithoutValue(enemy, this);
				m_OnLostEnemyLOS.FireWithoutValue(enemy, this);
				m_afMemory &= ~bits_MEMORY_ANNOUNCED_SIGHT;
			}
		}
	}

	// A dead enemy ends the update here: no sighting is recorded and no route or attack condition
	// is touched.
	if (enemy->m_lifeState != LIFE_ALIVE)
	{
		SetConditionBit(COND_ENEMY_DEAD);
		ClearConditionBit(COND_SEE_ENEMY);
		ClearConditionBit(COND_ENEMY_OCCLUDED);
		return;
	}

	const float distance = EnemyDistance(enemy);
	if (HasConditionBit(COND_SEE_ENEMY))
	{
		Vector position = enemy->CurrentAbsOrigin();
		const Vector velocity = enemy->GetSmoothVelocity();
		// Leads a moving enemy by up to 0.05 seconds: at 200 units per second the recorded place
		// is up to 10 units ahead.
		if (velocity.x != 0.0f || velocity.y != 0.0f || velocity.z != 0.0f)
			position = position + velocity * RandomFloat(0.0f, 0.05f);
		RecordEnemySighting(enemy, position, nullptr);
		CBaseCombatCharacter *character = enemy->AsCombatCharacter();
		// The view cone asked here is the enemy's, with this NPC as the thing looked at. An enemy
		// that is no combat character counts as not facing.
		if (character && character->EntityInViewCone(this))
		{
			SetConditionBit(COND_ENEMY_FACING_ME);
			ClearConditionBit(COND_BEHIND_ENEMY);
		}
		else
		{
			ClearConditionBit(COND_ENEMY_FACING_ME);
			SetConditionBit(COND_BEHIND_ENEMY);
		}
	}
	else if (!HasConditionBit(COND_ENEMY_OCCLUDED) && distance <= 256.0f)
	{
		// Near enough to be noticed without being seen, as long as nothing was found to block the
		// line; the place is recorded without a lead.
		RecordEnemySighting(enemy, enemy->CurrentAbsOrigin(), enemy);
	}

	float tooFar = m_flDistTooFar;
	CBaseCombatWeapon *weapon = ActiveWeapon();
	// A weapon can extend the limit but not shorten it, and only against a seen enemy. With a
	// limit of 1024 and a weapon range of 2048, an enemy at 1500 is too far only while unseen.
	if (weapon && HasConditionBit(COND_SEE_ENEMY) && weapon->m_fMaxRange1 > tooFar)
		tooFar = weapon->m_fMaxRange1;
	if (tooFar <= distance)
		SetConditionBit(COND_ENEMY_TOO_FAR);
	else
		ClearConditionBit(COND_ENEMY_TOO_FAR);

	// Has to follow the too-far test, because WantsToStopForEnemy reads that condition.
	if (WantsToStopForEnemy())
		GatherAttackConditions(enemy, distance);
	else
		ClearAttackConditions();

	UpdateEnemyChasePath();
	UpdateTargetChasePath();

	if (m_pNavigator && !m_pNavigator->m_bNotOnNetwork && IsMarkedUnreachable(enemy))
		SetConditionBit(COND_ENEMY_UNREACHABLE);

	// After 8 seconds unseen the enemy can be given up in two ways: the NPC stands within 48 units
	// of the last known place, height ignored, and still does not see it, or the enemy is
	// unreachable and that place is out of view.
	if (m_pEnemies && now - m_pEnemies->LastTimeSeen(enemy, true) > 8.0f)
	{
		const Vector &known = m_pEnemies->LastKnownPosition(enemy);
		const Vector origin = CurrentAbsOrigin();
		const float dx = known.x - origin.x, dy = known.y - origin.y;
		if (std::sqrt(dx * dx + dy * dy) < 48.0f && !HasConditionBit(COND_SEE_ENEMY))
			MarkEnemyEluded();
		if (!HasConditionBit(COND_SEE_ENEMY) && HasConditionBit(COND_ENEMY_UNREACHABLE) &&
			!CanSeePoint(m_pEnemies->LastKnownPosition(enemy), 0x4081, nullptr))
			MarkEnemyEluded();
	}
}

// Leaves exactly one of the two conditions set. Unlike the enemy's, they are worked out on each
// call.
void CAI_BaseNPC::UpdateTargetConditions(CBaseEntity *target)
{
	ClearConditionBit(COND_HAVE_TARGET_LOS);
	ClearConditionBit(COND_TARGET_OCCLUDED);
	const float lookDistance = m_pSenses ? m_pSenses->GetLookDist() : 0.0f;
	if (EnemyDistance(target) < lookDistance && CanSeeEntity(target, 0x4081, nullptr))
		SetConditionBit(COND_HAVE_TARGET_LOS);
	else
		SetConditionBit(COND_TARGET_OCCLUDED);
	UpdateTargetChasePath();
}

// Returns how far a goal may drift before the route is found again, not a distance to the goal.
// The allowance is 120 units per second of travel left, capped at 120. With 100 units left at
// speed 200 it is 60 for a player and 72 for others; standing still gives the full 120 or 144.
float CAI_BaseNPC::EstimateGoalDistance(CBaseEntity *target, int goalType, const Vector &goalPosition,
	const Vector &targetPosition)
{
	const float stopping = m_pNavigator ? m_pNavigator->GetPath()->m_goalStoppingDistance : 0.0f;
	const float remaining = (CurrentAbsOrigin() - targetPosition).Length() - stopping;
	const float speed = GetSmoothVelocity().Length();
	float allowance = 120.0f;
	if (speed != 0.0f)
	{
		allowance = remaining / speed * 120.0f;
		allowance = allowance < 0.0f ? 0.0f : (allowance > 120.0f ? 120.0f : allowance);
	}
	return target && target->IsPlayerClass() ? allowance : 1.2f * allowance;
}

void CAI_BaseNPC::UpdateEnemyChasePath()
{
	if (!m_pNavigator)
		return;
	const Navigation_t navType = NavigationType();
	if (navType == NAVTYPE_CLIMB || navType == NAVTYPE_JUMP)
		return;
	const float now = Now();
	// The first time is shared, so one NPC's new route holds back all the others; the 0.001
	// absorbs float rounding.
	if (now < s_flNextEnemyRepathTime - 0.001f || now < m_UpdateEnemyPosTimer.NextTime() - 0.001f)
		return;
	if (m_pNavigator->GetGoalType() != GOALTYPE_ENEMY)
		return;
	CBaseEntity *enemy = GetEnemy();
	// Setting the new target is enough for this call; drift is judged from the next one on.
	if (m_pNavigator->PathTargetEntity() != enemy)
	{
		m_pNavigator->SetGoalTarget(enemy, Vector(0.0f, 0.0f, 0.0f));
		return;
	}
	// Uses the remembered place, not the true one, so the NPC does not track an enemy it has lost
	// sight of.
	const Vector position = EnemyLastKnownPosition() + ComputeFlyingOffset(enemy);
	const float allowance = EstimateGoalDistance(enemy, GOALTYPE_ENEMY, m_pNavigator->GetGoalPos(), position);
	if ((m_pNavigator->GoalPositionWithoutOffset() - position).Length() <= allowance)
		return;
	// Set before the search, so a failed one delays the next attempt too.
	s_flNextEnemyRepathTime = now + 0.1f;
	if (!m_pNavigator->RefindPathToGoal(false, false))
		TaskFail(FAIL_NO_ROUTE);
}

// Differs from the enemy's version in having no wait between searches and in following the
// target's real origin, but only when the goal carries the follow flag.
void CAI_BaseNPC::UpdateTargetChasePath()
{
	if (!m_pNavigator)
		return;
	const Navigation_t navType = NavigationType();
	if (navType == NAVTYPE_CLIMB || navType == NAVTYPE_JUMP || m_pNavigator->GetGoalType() != GOALTYPE_TARGETENT)
		return;
	CBaseEntity *target = m_hTargetEnt.Get();
	if (m_pNavigator->PathTargetEntity() != target)
	{
		m_pNavigator->SetGoalTarget(target, Vector(0.0f, 0.0f, 0.0f));
		return;
	}
	if (!(m_pNavigator->GoalFlags() & GOALFLAG_FOLLOW_TARGET))
		return;
	// With no target there is no drift to measure, and the route is searched again straight away.
	if (target)
	{
		const Vector origin = target->CurrentAbsOrigin();
		const float allowance = EstimateGoalDistance(target, GOALTYPE_TARGETENT, m_pNavigator->GetGoalPos(), origin);
		if ((m_pNavigator->GoalPositionWithoutOffset() - origin).Length() <= allowance)
			return;
	}
	if (!m_pNavigator->RefindPathToGoal(false, false))
		TaskFail(FAIL_NO_ROUTE);
}
