// Conditions and NPC state: the condition sets, the gathering of an AI
// step, the masking of ignored conditions, the ground check and the state
// rules.
#include <cmath>

#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "engine/ivphysics.h"
#include "game_shared/util/gametime.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai/ai_senses.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/ai_nav/ai_hint.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_moveprobe.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/core/engineinterfaces.h"
#include "server/effects/soundent.h"
#include "server/physics/physicssolver.h"
#include "server/scenes/scriptedsequence.h"
#include "tier0/dbg.h"
#include "tier0/platform.h"

namespace
{
// The sense conditions ClearSenseConditions clears, in order.
const int kSenseConditions[] = {COND_SEE_HATE, COND_SEE_DISLIKE, COND_SEE_ENEMY, COND_SEE_FEAR, COND_SEE_NEMESIS,
	COND_SEE_PLAYER, COND_HEAR_DANGER, COND_HEAR_COMBAT, COND_HEAR_WORLD, COND_HEAR_PLAYER, COND_HEAR_THUMPER,
	COND_HEAR_BUGBAIT, COND_HEAR_PHYSICS_DANGER, COND_HEAR_MOVE_AWAY, COND_SMELL};

const int kAttackConditions[] = {COND_CAN_RANGE_ATTACK1, COND_CAN_RANGE_ATTACK2, COND_CAN_MELEE_ATTACK1,
	COND_CAN_MELEE_ATTACK2, COND_WEAPON_HAS_LOS, COND_WEAPON_BLOCKED_BY_FRIEND, COND_WEAPON_PLAYER_IN_SPREAD,
	COND_WEAPON_PLAYER_NEAR_TARGET, COND_WEAPON_SIGHT_OCCLUDED};
} // namespace

// ---------------------------------------------------------------------------
// The condition sets.

int CAI_BaseNPC::ConditionBit(int conditionId) const
{
	// Both spellings of "no condition" are caught first: the plain -1 and the same value after the
	// global offset was added.
	if (conditionId == -1 || conditionId == GLOBAL_IDS_BASE - 1)
		return -1;
	int globalId = conditionId;
	// Ids below the base belong to the class and are translated through its id space; those at or
	// above it are already global. The bit is the distance from the base, so GLOBAL_IDS_BASE + 5
	// gives bit 5. Anything unknown or beyond the set's size gives -1.
	if (conditionId < GLOBAL_IDS_BASE)
	{
		CAI_ClassIdSpaces *spaces = const_cast<CAI_BaseNPC *>(this)->GetClassIdSpaces();
		globalId = spaces ? spaces->m_ConditionIds.ToGlobalId(conditionId) : -1;
		if (globalId == -1)
			return -1;
	}
	const int bit = globalId - GLOBAL_IDS_BASE;
	return bit >= 0 && bit < CAI_ScheduleBits::BITS ? bit : -1;
}

// This and the other accessors go through ConditionBit, so callers may pass either a class-local
// or a global id.
bool CAI_BaseNPC::HasConditionBit(int conditionId) const
{
	return m_Conditions.IsBitSet(ConditionBit(conditionId));
}

void CAI_BaseNPC::SetConditionBit(int conditionId)
{
	m_Conditions.Set(ConditionBit(conditionId));
}

void CAI_BaseNPC::ClearConditionBit(int conditionId)
{
	m_Conditions.Clear(ConditionBit(conditionId));
}

// This reads a separate set of extra interrupts, not the conditions that currently hold.
bool CAI_BaseNPC::HasCustomInterruptCondition(int conditionId) const
{
	return m_CustomInterruptConditions.IsBitSet(ConditionBit(conditionId));
}

void CAI_BaseNPC::ClearConditionList(const int *conditionIds, int count)
{
	for (int i = 0; i < count; ++i)
		ClearConditionBit(conditionIds[i]);
}

void CAI_BaseNPC::ClearSenseConditions()
{
	ClearConditionList(kSenseConditions, static_cast<int>(sizeof(kSenseConditions) / sizeof(kSenseConditions[0])));
}

void CAI_BaseNPC::ClearAttackConditions()
{
	ClearConditionList(kAttackConditions, static_cast<int>(sizeof(kAttackConditions) / sizeof(kAttackConditions[0])));
}

// ---------------------------------------------------------------------------
// Gathering.

void CAI_BaseNPC::CollectConditions()
{
	// The mark is set even for an NPC that is dead or has no state and gathers nothing.
	m_bConditionsGathered = true;
	// Timed for the overlong-think report only, which "think_limit" turns on.
	const bool timed = think_limit.GetFloat() != 0.0f;
	const double start = timed ? Plat_FloatTime() : 0.0;

	if (m_NPCState != NPC_STATE_NONE && m_NPCState != NPC_STATE_DEAD)
	{
		// A yaw speed this close to zero means the turn has ended, so the memory of turning is
		// dropped before anything below reads it.
		if (m_pMotor && std::fabs(m_pMotor->GetYawSpeed()) <= 0.006f)
			m_afMemory &= ~bits_MEMORY_TURNING;

		// The force request lasts for one gathering. It is cleared even when the efficient spawn
		// flag then keeps the NPC from sensing.
		const bool forced = m_bForceConditionsGather;
		m_bForceConditionsGather = false;
		// With CallNPCThink as the think function, the visibility condition is not refreshed here
		// and stays as it was before.
		if (m_pfnThink != static_cast<BASEPTR>(&CAI_BaseNPC::CallNPCThink))
		{
			if (IsInPlayerPVS())
				SetConditionBit(COND_IN_PVS);
			else
				ClearConditionBit(COND_IN_PVS);
		}

		// Full sensing is limited to NPCs a player might see, those forced to it, and those in
		// combat. The efficient spawn flag overrules all of these.
		if (!(m_spawnflags & SF_NPC_START_EFFICIENT) &&
			(forced || HasConditionBit(COND_IN_PVS) || SpawnFlagForcesSensing() || m_NPCState == NPC_STATE_COMBAT))
		{
			CheckOnGround();
			if (WantsIdleSound())
				PlayIdleSound();
			// The order matters: the senses run first, the enemy memory is refreshed next, and
			// only then is an enemy chosen, so the choice rests on what was noticed in this step.
			if (m_pSenses)
				m_pSenses->RunSensing();
			if (m_pEnemies)
				m_pEnemies->RefreshAll();
			ChooseEnemy();
			if (SearchForWeapon())
				SetConditionBit(COND_BETTER_WEAPON_AVAILABLE);
			// An idle or alert NPC that has an enemy but no new-enemy condition would stay in its
			// schedule. If that schedule can be interrupted by the condition, it is set by hand.
			if (m_pSchedule && (m_NPCState == NPC_STATE_IDLE || m_NPCState == NPC_STATE_ALERT) && GetEnemy() &&
				!HasConditionBit(COND_NEW_ENEMY) && m_pSchedule->HasInterrupt(ConditionBit(COND_NEW_ENEMY)))
			{
				DevMsg(2, "Had to force COND_NEW_ENEMY\n");
				SetConditionBit(COND_NEW_ENEMY);
			}
		}
		else
		{
			// Without sensing, the sights and sounds of an earlier step would linger and keep
			// steering the state rules.
			ClearSenseConditions();
		}

		// This runs whether or not sensing did. An efficient NPC gives up its enemy, while any
		// other keeps the enemy's conditions current and notes the time.
		if (GetEnemy())
		{
			if (m_spawnflags & SF_NPC_START_EFFICIENT)
			{
				ChangeEnemy(nullptr, true);
			}
			else
			{
				UpdateEnemyConditions(GetEnemy());
				m_flLastEnemyTime = Now();
			}
		}
		if (CBaseEntity *target = TargetEntity())
			UpdateTargetConditions(target);

		// Ammo, flinch and squad checks are made for every live state, including NPCs that skipped
		// sensing.
		CheckAmmoConditions();
		CheckFlinchConditions();
		ValidateSquad();
	}
	else
	{
		ClearConditionBit(COND_IN_PVS);
	}

	// Masking comes last because every step above may set conditions. A bit set after it would
	// escape the ignore list.
	MaskIgnoredConditions();
	// The time is in milliseconds, and exactly 0 when timing is off.
	m_flThinkTimeConditions = static_cast<float>(((timed ? Plat_FloatTime() : 0.0) - start) * 1000.0);
}

void CAI_BaseNPC::MaskIgnoredConditions()
{
	// The full set is saved before the mask removes bits, so code can still ask what would have
	// been noticed. Damage cleared below for a script also remains in this copy.
	m_ConditionsPreIgnore = m_Conditions;
	m_Conditions.And(m_InverseIgnoreConditions);
	// A script that may not be interrupted keeps its NPC from noticing damage.
	CAI_ScriptedSequence *script = m_NPCState == NPC_STATE_SCRIPT ? NpcScript(this) : nullptr;
	if (script && !script->IsInterruptAllowed())
	{
		if (CAI_BaseNPC *npc = script->TargetNPC())
		{
			npc->ClearConditionBit(COND_LIGHT_DAMAGE);
			npc->ClearConditionBit(COND_HEAVY_DAMAGE);
		}
	}
}

void CAI_BaseNPC::CheckOnGround()
{
	// An NPC waiting for a script, or with a scripted sequence in script state 1, may be placed
	// off the floor on purpose, so it never counts as floating here.
	if ((m_pSchedule && m_IdealSchedule == ScheduleIdToGlobal(SCHED_WAIT_FOR_SCRIPT)) ||
		(m_hCine.Get() && m_scriptState == 1))
	{
		ClearConditionBit(COND_FLOATING_OFF_GROUND);
		return;
	}

	const Navigation_t navType = NavigationType();
	// Once floating, the condition holds without a trace until there is ground again or the NPC no
	// longer navigates on the ground.
	if (HasConditionBit(COND_FLOATING_OFF_GROUND))
	{
		if (!GroundEntity() && !(m_fFlags & FL_ONGROUND) && navType == NAVTYPE_GROUND)
			return;
		ClearConditionBit(COND_FLOATING_OFF_GROUND);
		return;
	}

	const float now = Now();
	// The trace is skipped for an NPC that has ground, does not walk or is moved by physics, and
	// otherwise runs only when the timer allows.
	if (GroundEntity() || navType != NAVTYPE_GROUND || m_MoveType == MOVETYPE_NONE || m_MoveType == MOVETYPE_VPHYSICS ||
		!m_CheckOnGroundTimer.Expired(now))
		return;

	// The timer is set before the remaining checks, so a check that gives up early also waits half
	// a second.
	m_CheckOnGroundTimer.Set(now, 0.5f);
	const Vector mins = CollisionProp()->BoxMins();
	Vector maxs = CollisionProp()->BoxMaxs();
	// The sweep starts 0.1 above the origin. With the top lowered by 0.2 the box still ends 0.1
	// below the real top, so a low ceiling does not count as a hit.
	maxs.z -= 0.2f;
	if (mins.x == maxs.x && mins.y == maxs.y && mins.z == maxs.z)
		return;
	if (!m_pMoveProbe)
		return;

	const Vector origin = CurrentAbsOrigin();
	CTraceResult trace;
	m_pMoveProbe->SweepHull(origin + Vector(0.0f, 0.0f, 0.1f), origin - Vector(0.0f, 0.0f, 4.0f), mins, maxs,
		MASK_NPCSOLID, &trace);
	// Nothing was met down to 4 units below the feet. The ground is cleared together with setting
	// the condition, so the two agree.
	if (trace.m_flFraction == 1.0f)
	{
		SetConditionBit(COND_FLOATING_OFF_GROUND);
		AssignGroundEntity(nullptr);
		return;
	}
	CBaseEntity *hit = trace.m_pEnt;
	IPhysicsObject *hitObject = hit ? hit->PhysicsObject() : nullptr;
	if (trace.m_bStartSolid && hit && hit->m_MoveType == MOVETYPE_VPHYSICS && hitObject &&
		hitObject->GetMass() < 500.0f)
	{
		// Standing inside a light physics object: a solver pushes the two
		// apart at once, and the floor is looked at again soon.
		m_CheckOnGroundTimer.Set(now, 0.1f);
		CreateNpcPhysicsSolver(this, hit, true, 0.25f);
		if (IPhysicsObject *own = PhysicsObject())
			own->RecheckCollisionFilter();
	}
	if (hit && hit != GroundEntity())
		AssignGroundEntity(hit);
}

// ---------------------------------------------------------------------------
// State.

void CAI_BaseNPC::SetState(int state)
{
	const int oldState = m_NPCState;
	if (state != oldState)
		m_flLastStateChangeTime = Now();
	// Idle and having an enemy exclude each other, so the enemy is dropped before the state is
	// written.
	if (state == NPC_STATE_IDLE && GetEnemy())
	{
		ChangeEnemy(nullptr, true);
		DevMsg(2, "Stripped\n");
	}
	// The ideal state is set along with the current one, so an older wish cannot pull the NPC
	// back. The notice below goes out after both are written, and only for a real change.
	m_NPCState = m_IdealNPCState = state;
	if (state != oldState)
		NoteStateChange(oldState, state);
}

// The result is only the state the NPC should take; the caller has to apply it. The call still has
// effects of its own: it can turn the NPC, tell the squad and report a script failure. If no rule
// decides, the present ideal state is returned.
int CAI_BaseNPC::UpdateStateFromConditions()
{
	// The turn toward the last damage: the enemy's last known position, the
	// unknown attacker's when remembered, else 128 units along the damage.
	auto turnTowardDamage = [this]() {
		if (!m_pMotor)
			return;
		if (GetEnemy())
		{
			m_pMotor->SetIdealYawToward(EnemyLastKnownPosition());
		}
		else if (m_pEnemies && m_pEnemies->DangerEntry())
		{
			m_pMotor->SetIdealYawToward(m_pEnemies->LastKnownPosition(AI_UNKNOWN_ENEMY));
		}
		else
		{
			const Vector direction = CBaseCombatCharacter::LastDamageDirection();
			m_pMotor->SetIdealYawToward(GetWorldCentre() + direction * 128.0f);
		}
	};
	// An attacker that was never identified counts for less than three seconds after it was last
	// noticed, and only while the NPC has no real enemy.
	auto recentDanger = [this]() {
		return !GetEnemy() && m_pEnemies && m_pEnemies->DangerEntry() &&
			   Now() - m_pEnemies->LastTimeSeen(AI_UNKNOWN_ENEMY) < 3.0f;
	};
	// The rules run from strongest to weakest, and the first match wins: an enemy, then damage,
	// then sounds, then smell.
	auto idleRules = [&]() -> int {
		if (HasConditionBit(COND_NEW_ENEMY) || HasConditionBit(COND_SEE_ENEMY))
			return NPC_STATE_COMBAT;
		if (HasConditionBit(COND_LIGHT_DAMAGE) || HasConditionBit(COND_HEAVY_DAMAGE) || recentDanger())
		{
			turnTowardDamage();
			return NPC_STATE_ALERT;
		}
		if (HasConditionBit(COND_HEAR_DANGER) || HasConditionBit(COND_HEAR_COMBAT) ||
			HasConditionBit(COND_HEAR_WORLD) || HasConditionBit(COND_HEAR_PLAYER) ||
			HasConditionBit(COND_HEAR_THUMPER) || HasConditionBit(COND_HEAR_BULLET_IMPACT))
		{
			// The NPC turns toward any sound found, but only the types in the second mask make it
			// alert. Other sounds leave the state undecided, and a smell in the same step is then
			// not considered.
			CSound *sound = BestHeardSound(0xFFF1F);
			if (sound)
			{
				if (m_pMotor)
					m_pMotor->SetIdealYawToward(sound->m_vecOrigin);
				if (sound->m_iType & 0x19)
					return NPC_STATE_ALERT;
			}
			return NPC_STATE_INVALID;
		}
		if (HasConditionBit(COND_SMELL))
			return NPC_STATE_ALERT;
		return NPC_STATE_INVALID;
	};

	// A squad member that meets a new enemy while idle or alert tells the
	// others at once.
	if (m_pSquad && (m_NPCState == NPC_STATE_IDLE || m_NPCState == NPC_STATE_ALERT) &&
		HasConditionBit(COND_NEW_ENEMY))
		m_pSquad->BroadcastNewEnemy(GetEnemy());

	int decided = NPC_STATE_INVALID;
	switch (m_NPCState)
	{
	case NPC_STATE_IDLE:
		decided = idleRules();
		break;
	case NPC_STATE_ALERT:
		// Merely having an enemy is enough here, while the idle rules need it to be new or seen.
		if (HasConditionBit(COND_NEW_ENEMY) || HasConditionBit(COND_SEE_ENEMY) || GetEnemy())
		{
			decided = NPC_STATE_COMBAT;
		}
		else if (HasConditionBit(COND_LIGHT_DAMAGE) || HasConditionBit(COND_HEAVY_DAMAGE) || recentDanger())
		{
			turnTowardDamage();
			decided = NPC_STATE_ALERT;
		}
		else if (HasConditionBit(COND_HEAR_DANGER) || HasConditionBit(COND_HEAR_COMBAT))
		{
			// Danger and combat sounds keep the NPC alert even when no best sound is found; it
			// then just does not turn.
			if (CSound *sound = BestHeardSound(0xFFF1F))
			{
				if (m_pMotor)
					m_pMotor->SetIdealYawToward(sound->m_vecOrigin);
			}
			decided = NPC_STATE_ALERT;
		}
		else if (ShouldFallBackToIdle())
		{
			decided = NPC_STATE_IDLE;
		}
		break;
	case NPC_STATE_COMBAT:
		// Combat without an enemy cannot last and falls back to alert. With an enemy nothing is
		// decided, so the ideal state stands.
		if (!GetEnemy())
		{
			DevMsg(2, "***Combat state with no enemy!\n");
			decided = NPC_STATE_ALERT;
		}
		break;
	case NPC_STATE_SCRIPT:
		if (HasConditionBit(COND_TASK_FAILED) || HasConditionBit(COND_LIGHT_DAMAGE) ||
			HasConditionBit(COND_HEAVY_DAMAGE))
		{
			if (!NoteScriptFailure())
				decided = NPC_STATE_DEAD;
		}
		// A script that wants to end in idle is judged by the idle rules. The state is idle only
		// while they run, so code they call sees an idle NPC, and it must be put back before
		// returning because the script has not ended yet.
		if (m_IdealNPCState == NPC_STATE_IDLE)
		{
			m_NPCState = NPC_STATE_IDLE;
			decided = idleRules();
			m_NPCState = NPC_STATE_SCRIPT;
		}
		break;
	case NPC_STATE_DEAD:
		decided = NPC_STATE_DEAD;
		break;
	default:
		break;
	}
	return decided == NPC_STATE_INVALID ? m_IdealNPCState : decided;
}

// ---------------------------------------------------------------------------
// Schedule leftovers.

void CAI_BaseNPC::ClearScheduleLeftovers()
{
	// What the old schedule held is given up here: its task overlay, movement goal and wait, squad
	// slot, sound and hint. Otherwise the next schedule would inherit them.
	EndTaskOverlay();
	if (m_pNavigator)
		m_pNavigator->OnScheduleChange();
	m_flMoveWaitFinished = 0.0f;
	VacateSquadSlot();
	if (m_pNavigator)
		m_pNavigator->ClearGoal();
	// Setting the volume to 0 silences the locked sound, and the heard sounds are then assessed
	// again so that it is no longer picked. A sound already at 0 needs neither step.
	if (m_pLockedBestSound && m_pLockedBestSound->m_iVolume != 0)
	{
		m_pLockedBestSound->m_iVolume = 0;
		AssessHeardSounds();
	}
	// Only a hint this NPC locked is released. The lock goes first, with a reuse delay that
	// depends on the hint's type, because clearing the hint node loses the way to reach it.
	if ((m_afMemory & bits_MEMORY_LOCKED_HINT) && HintNode())
	{
		HintNode()->ReleaseLock(HintReuseDelay(HintNode()->HintType()));
		SetHintNode(nullptr);
	}
}
