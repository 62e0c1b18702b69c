/*
 * Paces the range attack of weapon-carrying NPCs and adds their reactions to head shots,
 * ammunition and blocking props. Both task entry points send TASK_RANGE_ATTACK1 to a pair of
 * methods that ask the shot regulator whether to fire, wait or give up; without the regulator
 * capability the task goes to the running behaviour and then to CAI_BaseNPC. AddScheduleInterrupts
 * consults the same regulator, so a resting NPC is not interrupted just because it could shoot.
 */
#include "server/ai/ai_basehumanoid.h"

#include "engine/ivphysics.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/util/gametime.h"
#include "server/ai/ai_memory.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/core/engineinterfaces.h"
#include "server/physics/propdoor.h"
#include "server/player/basecombatweapon.h"

bool SuppressBridgeConditions = false;

// Explicit instantiations: the code of these host templates is emitted here. The header declares
// the expresser host extern, so files including it rely on this definition.
template class CAI_BehaviorHost<CAI_BaseNPC>;
template class CAI_BlendingHost<CAI_BehaviorHost<CAI_BaseNPC>>;
template class CAI_ExpresserHost<CAI_BaseHumanoid>;

namespace
{
// The head hit group, and how far an unnoticed player's head shot kills.
const int kHitGroupHead = 1;
const float kSneakShotDistance = 360.0f;
} // namespace

void CAI_BaseHumanoid::TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace)
{
	CBaseEntity *attacker = info.AttackerEntity();
	// All of these must hold: a head hit by a player who is neither the current enemy nor in the
	// enemy memory, no script running, and a distance of at most 360 units.
	if (trace->m_nHitGroup == kHitGroupHead && attacker && attacker->IsPlayerClass() && attacker != GetEnemy() &&
		!m_bInAScript && !(m_pEnemies && m_pEnemies->HoldsMemoryOf(attacker)) &&
		(attacker->CurrentAbsOrigin() - CurrentAbsOrigin()).Length() <= kSneakShotDistance)
	{
		// The incoming info is const, so a copy carries the raised damage, equal to the present
		// health. The base class still handles the hit.
		CTakeDamageInfo lethal(info);
		lethal.SetDamage(static_cast<float>(m_iHealth));
		BaseClass::TakeTracedHit(lethal, direction, trace);
		return;
	}
	BaseClass::TakeTracedHit(info, direction, trace);
}

void CAI_BaseHumanoid::StartTask(const AI_TaskEntry *task)
{
	if (task->iTask == TASK_RANGE_ATTACK1)
		StartTaskRangeAttack1(task);
	else
		BaseClass::StartTask(task);
}

void CAI_BaseHumanoid::RunTask(const AI_TaskEntry *task)
{
	if (task->iTask == TASK_RANGE_ATTACK1)
		RunTaskRangeAttack1(task);
	else
		BaseClass::RunTask(task);
}

// Opens the attack in one of three ways: the regulator forbids fire and the task fails, it allows
// a shot and one is fired, or the NPC stands in its angry idle until RunTaskRangeAttack1 may fire.
void CAI_BaseHumanoid::StartTaskRangeAttack1(const AI_TaskEntry *task)
{
	if (!(CapabilityBits() & bits_CAP_USE_SHOT_REGULATOR))
	{
		// The running behaviour first; one that declines passes the task on.
		if (m_pRunningBehavior)
		{
			// Set before the call, so the task passes on to CAI_BaseNPC only if the behaviour
			// itself clears the flag.
			m_pRunningBehavior->m_bHandled = true;
			m_pRunningBehavior->StartTask(task);
			if (m_pRunningBehavior->m_bHandled)
				return;
		}
		CAI_BaseNPC::StartTask(task);
		return;
	}
	if (m_ShotRegulator.MustHoldFire())
	{
		TaskFail(MakeFailCode("Shot regulator in rest interval"));
		return;
	}
	if (m_ShotRegulator.MayShoot())
	{
		OnShotFired();
		ResetIdealActivity(ACT_RANGE_ATTACK1);
	}
	else
	{
		ResetIdealActivity(ACT_IDLE_ANGRY);
	}
}

// Keeps the NPC turned to the enemy's last known position and, each time the activity ends,
// decides whether to finish or fire again. If the regulator neither forbids nor allows a shot,
// nothing is started and the question is asked again at the next run.
void CAI_BaseHumanoid::RunTaskRangeAttack1(const AI_TaskEntry *task)
{
	if (!(CapabilityBits() & bits_CAP_USE_SHOT_REGULATOR))
	{
		if (m_pRunningBehavior)
		{
			m_pRunningBehavior->m_bHandled = true;
			m_pRunningBehavior->RunTask(task);
			if (m_pRunningBehavior->m_bHandled)
				return;
		}
		CAI_BaseNPC::RunTask(task);
		return;
	}
	AutoMovement();
	const Vector position = EnemyLastKnownPosition();
	// A position of all zeros is taken to mean that none is known, and the NPC does not turn.
	if (m_pMotor && (position.x != 0.0f || position.y != 0.0f || position.z != 0.0f))
	{
		// A target inside the aim cone needs no turn of the body, so the ideal yaw stays as it is.
		if ((task->iTask == TASK_RANGE_ATTACK1 || task->iTask == TASK_RELOAD) &&
			(CapabilityBits() & bits_CAP_AIM_GUN) && PointInAimCone(position))
			m_pMotor->SetIdealYawAndTurn(m_pMotor->GetIdealYaw(), -2.0f);
		else
			m_pMotor->FaceTowardAndTurn(position, -2.0f);
	}
	if (!IsActivityDone())
		return;
	CBaseEntity *enemy = GetEnemy();
	if (!enemy || enemy->m_lifeState != LIFE_ALIVE || m_ShotRegulator.MustHoldFire())
	{
		CompleteTask();
	}
	else if (m_ShotRegulator.MayShoot())
	{
		OnShotFired();
		ResetIdealActivity(ACT_RANGE_ATTACK1);
	}
}

void CAI_BaseHumanoid::AddScheduleInterrupts()
{
	BaseClass::AddScheduleInterrupts();
	// Done after the base class has added its interrupts, so that the condition is taken out even
	// if the base put it in.
	if ((CapabilityBits() & bits_CAP_USE_SHOT_REGULATOR) && m_ShotRegulator.MustHoldFire())
		m_CustomInterruptConditions.Clear(ConditionBit(COND_CAN_RANGE_ATTACK1));
}

void CAI_BaseHumanoid::CheckAmmoConditions()
{
	CBaseCombatWeapon *weapon = ActiveWeapon();
	if (!weapon || m_iDesiredWeaponState == 4 || m_iDesiredWeaponState == 5)
		return;
	if (weapon->GetPrimaryAmmoType() >= 0)
	{
		if (weapon->HasPrimaryAmmo())
		{
			// Integer division: a clip of 18 gives 18 / 4 + 1 = 5, so 4 rounds or fewer count as
			// low. The added 1 lets even a clip of one to three rounds report low when it is
			// empty.
			if (weapon->UsesPrimaryClip() && weapon->m_iClip1 < weapon->GetClipSize() / 4 + 1)
				SetConditionBit(COND_LOW_PRIMARY_AMMO);
		}
		else
		{
			SetConditionBit(COND_NO_PRIMARY_AMMO);
		}
	}
	if (!weapon->HasSecondaryAmmo() && weapon->UsesSecondaryClip())
		SetConditionBit(COND_NO_SECONDARY_AMMO);
}

bool CAI_BaseHumanoid::NoteMoveBlocked(int result)
{
	if (result == MOVE_BLOCKED_BY_NPC || !m_pNavigator)
		return false;
	CBaseEntity *blocker = m_pNavigator->m_hLastBlockingEnt.Get();
	const float now = Now();
	// Passes over NPCs, things not moved by physics, the prop the NPC stands on, doors, and props
	// that are already being ignored.
	if (!blocker || blocker->IsNonPlayerCharacter() || blocker->m_MoveType != MOVETYPE_VPHYSICS ||
		blocker == GroundEntity() || blocker->m_flNavIgnoreUntilTime > now || dynamic_cast<CBasePropDoor *>(blocker))
		return false;
	IPhysicsObject *object = blocker->PhysicsObject();
	if (!object || !object->IsMoveable())
		return false;
	const float allowance = InScriptedMovement() ? 40.0f : 0.0f;
	const float mass = object->GetMass();
	const Vector size = blocker->CollisionProp()->BoxMaxs() - blocker->CollisionProp()->BoxMins();
	// Counts the sides of at most 30 units. A prop of 20 x 20 x 40 has two and is small; one of 35
	// x 35 x 20 has only one and is not.
	const int thin = (size.x <= 30.0f) + (size.y <= 30.0f) + (size.z <= 30.0f);
	const bool small = size.x < 42.0f && size.y < 42.0f && size.z < 42.0f && thin >= 2;
	// Up to 35.1 any size passes and up to 50.1 only small props do. In scripted movement both
	// limits rise by 40, to 75.1 and 90.1.
	if (mass > allowance + 35.1f && (mass > allowance + 50.1f || !small))
		return false;
	if (blocker->m_flNavIgnoreUntilTime < now + 2.5f)
		blocker->m_flNavIgnoreUntilTime = now + 2.5f;
	AI_NavDebugLine(this, "Setting ignore on object %s", GetDebugLabel(blocker));
	return false;
}
