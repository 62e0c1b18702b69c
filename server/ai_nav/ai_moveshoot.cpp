/*
 * Decides on every run of a moving task whether the NPC fires on the way. EnableForCurrentMove
 * settles permission once per move through m_bNoShootWhileMove, and UpdateShooting then does
 * nothing while that flag or a suspension holds. Otherwise it settles the enemy, swaps the route's
 * activity, plays gestures and asks the motor to face the enemy. m_bMovingAndShooting marks a
 * burst in progress, which StopShooting ends.
 */
#include "server/ai_nav/ai_moveshoot.h"

#include "game_shared/util/gametime.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_path.h"
#include "server/ai_nav/ai_waypoint.h"
#include "server/core/engineinterfaces.h"
#include "server/player/basecombatweapon.h"

// The suspension is an absolute game time and so is saved as a time; the initial delay is a
// duration and stays a plain float.
BEGIN_SIMPLE_DATADESC(CAI_MoveAndShootOverlay)
	DEFINE_FIELD(m_bMovingAndShooting, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bNoShootWhileMove, FIELD_BOOLEAN),
	DEFINE_FIELD(m_initialDelay, FIELD_FLOAT),
	DEFINE_FIELD(m_flSuspendUntilTime, FIELD_TIME),
END_DATADESC()

bool CAI_MoveAndShootOverlay::CanRangeAttack()
{
	CAI_BaseNPC *npc = GetOuter();
	return npc &&
		   (npc->ActiveWeapon() || (npc->CapabilityBits() & (bits_CAP_INNATE_RANGE_ATTACK1 | bits_CAP_INNATE_RANGE_ATTACK2)));
}

void CAI_MoveAndShootOverlay::EnableForCurrentMove()
{
	CAI_BaseNPC *npc = GetOuter();
	bool allowed = npc && npc->m_NPCState != NPC_STATE_SCRIPT && CanRangeAttack();
	if (allowed)
	{
		// Both aiming forms must exist, because the route may switch between walking and running
		// after this single check.
		allowed = npc->SelectWeightedSequence(npc->ResolveActivity(ACT_WALK_AIM)) != -1 &&
				  npc->SelectWeightedSequence(npc->ResolveActivity(ACT_RUN_AIM)) != -1;
	}
	if (allowed)
	{
		npc->m_ShotRegulator.SetNextShotTime(Now() + m_initialDelay);
		m_bNoShootWhileMove = false;
	}
	else
	{
		m_bNoShootWhileMove = true;
	}
}

bool CAI_MoveAndShootOverlay::ShouldShootNow()
{
	CAI_BaseNPC *npc = GetOuter();
	// Conditions may not have been gathered yet in this think, so they are refreshed against the
	// enemy before being read.
	if (!npc->m_bConditionsGathered && npc->GetEnemy())
		npc->UpdateEnemyConditions(npc->GetEnemy());
	bool shoot = true;
	// A possible primary attack outweighs these four conditions; they only forbid shooting when it
	// is absent.
	if (!npc->HasConditionBit(COND_CAN_RANGE_ATTACK1) &&
		(npc->HasConditionBit(COND_ENEMY_DEAD) || npc->HasConditionBit(COND_TOO_FAR_TO_ATTACK) ||
			npc->HasConditionBit(COND_ENEMY_TOO_FAR) || npc->HasConditionBit(COND_ENEMY_OCCLUDED)))
		shoot = false;
	if (npc->ActiveWeapon() || (npc->CapabilityBits() & bits_CAP_INNATE_RANGE_ATTACK1))
		return shoot;
	// Reached with neither a weapon nor the first innate attack, so only the second innate attack
	// can justify shooting.
	return shoot && (npc->CapabilityBits() & bits_CAP_INNATE_RANGE_ATTACK2) != 0;
}

void CAI_MoveAndShootOverlay::UpdateShooting()
{
	CAI_BaseNPC *npc = GetOuter();
	if (!npc || m_bNoShootWhileMove)
		return;
	const float now = Now();
	if (m_flSuspendUntilTime > now)
		return;
	m_flSuspendUntilTime = -1.0f;

	// Runs before the route check, so a dead or missing enemy is replaced even when no goal is
	// active.
	CBaseEntity *enemy = npc->GetEnemy();
	if (!enemy || enemy->m_lifeState != LIFE_ALIVE)
	{
		if (CBaseEntity *best = npc->BestEnemy())
		{
			npc->ChangeEnemy(best, true);
			npc->SetState(NPC_STATE_COMBAT);
		}
		else
		{
			npc->ClearAttackConditions();
		}
		enemy = npc->GetEnemy();
	}

	CAI_Navigator *navigator = npc->GetNavigator();
	if (!navigator || !navigator->IsGoalActive())
		return;

	if (enemy)
	{
		const bool shoot = ShouldShootNow();
		const int activity = navigator->GetMovementActivity();
		int swapped = activity;
		if (shoot)
		{
			if (activity == ACT_WALK)
				swapped = ACT_WALK_AIM;
			else if (activity == ACT_RUN)
				swapped = ACT_RUN_AIM;
		}
		else if (activity == ACT_WALK_AIM)
		{
			swapped = ACT_WALK;
		}
		else if (activity == ACT_RUN_AIM)
		{
			swapped = ACT_RUN;
		}
		// Only a real change delays the shot. Doing this on every run would keep pushing the next
		// shot 0.3 s ahead.
		if (swapped != activity)
		{
			navigator->StoreMoveActivity(swapped);
			npc->m_ShotRegulator.SetNextShotTime(now + 0.3f);
		}

		if (shoot)
		{
			const bool reloading = npc->HasLayerOfActivity(npc->ResolveActivity(ACT_GESTURE_RELOAD));
			if (!reloading && CanRangeAttack())
			{
				if (npc->HasConditionBit(COND_CAN_RANGE_ATTACK1))
				{
					if (npc->m_ShotRegulator.MustHoldFire())
					{
						StopShooting();
					}
					else if (npc->m_ShotRegulator.MayShoot() && (m_bMovingAndShooting || npc->CanFireBurstNow()))
					{
						m_bMovingAndShooting = true;
						npc->OnShotFired();
						npc->AddGesture(npc->ResolveActivity(ACT_GESTURE_RANGE_ATTACK1));
						if (CBaseCombatWeapon *weapon = npc->ActiveWeapon())
							weapon->PlayViewModelActivity(ACT_RANGE_ATTACK1);
					}
				}
				else if (npc->HasConditionBit(COND_NO_PRIMARY_AMMO) && navigator->GetPath() &&
						 navigator->GetPath()->GetCurWaypoint() && navigator->GetPath()->GetCurWaypoint()->GetNext())
				{
					const int reload = npc->ResolveActivity(ACT_GESTURE_RELOAD);
					if (npc->SelectWeightedSequence(reload) != -1)
						npc->AddGesture(reload);
				}
			}
			// Facing is requested even while reloading or holding fire, and aims at the remembered
			// position when the NPC has an enemy memory.
			CAI_Enemies *memory = npc->GetEnemyMemory();
			npc->GetMotor()->AddFacingTargetEntityPos(enemy, memory ? memory->LastKnownPosition(enemy)
																 : enemy->CurrentAbsOrigin(),
				1.0f, 0.9f, 0.0f);
		}
		else
		{
			StopShooting();
		}
	}
	else if (CBaseEntity *facing = npc->MoveFacingEntity())
	{
		npc->GetMotor()->AddFacingTargetEntityPos(facing, facing->CurrentAbsOrigin(), 1.0f, 0.2f, 0.0f);
	}
}

// Repeated calls are harmless: without a running burst nothing happens, so OnMoveShootPaused is
// called once per burst.
void CAI_MoveAndShootOverlay::StopShooting()
{
	CAI_BaseNPC *npc = GetOuter();
	if (!m_bMovingAndShooting || !npc)
		return;
	if (!npc->m_ShotRegulator.MustHoldFire())
		npc->m_ShotRegulator.StartNewBurst(false);
	m_bMovingAndShooting = false;
	npc->OnMoveShootPaused();
}

void CAI_MoveAndShootOverlay::SuspendShooting(float duration)
{
	// The burst ends first, as UpdateShooting returns early during the suspension and would not
	// end it. Suspending for 2 s at time 10 lets shooting resume at 12; a later call replaces the
	// end time, even with an earlier one.
	StopShooting();
	m_flSuspendUntilTime = Now() + duration;
}
