// How an NPC receives damage: the damage it refuses, traced hits scaled by
// hit group with their blood and decals, the conditions and outputs a hit
// raises, hits on a dying or dead body, and the flinch gestures of light and
// heavy damage.
#include <cmath>

#include "game_shared/entity/bullets.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/recipientfilter.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/entityutils.h"
#include "server/effects/soundent.h"
#include "server/physics/props.h"
#include "server/scenes/scriptedsequence.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "vstdlib/random.h"

// Turns a hit on an NPC into lost health, AI conditions, map outputs, enemy memory and flinch
// gestures. TakeTracedHit scales a copy of the damage by hit group, draws the blood and passes the
// copy to AddMultiDamage. The TakeDamage methods act on damage as it lands, by whether the NPC is
// alive, dying or dead. The conditions set there are what CheckFlinchConditions later turns into
// gestures, and the hit group stored by the trace picks which one. m_fNoDamageDecal links the
// steps too: a trace or a refusal sets it, and the next decal or impact trace uses it up.
ConVar sk_npc_head("sk_npc_head", "2", 0);
ConVar sk_npc_chest("sk_npc_chest", "1", 0);
ConVar sk_npc_stomach("sk_npc_stomach", "1", 0);
ConVar sk_npc_arm("sk_npc_arm", "1", 0);
ConVar sk_npc_leg("sk_npc_leg", "1", 0);
ConVar showhitlocation("showhitlocation", "0", 0);
ConVar ai_block_damage("ai_block_damage", "0", 0);

namespace
{
// Hit groups.
enum
{
	HITGROUP_GENERIC = 0,
	// HITGROUP_HEAD to HITGROUP_RIGHTLEG must stay consecutive and in this order: TakeTracedHit
	// tests them as a range, and FlinchActivityForHitGroup indexes its tables with the group minus
	// one.
	HITGROUP_HEAD = 1,
	HITGROUP_CHEST = 2,
	HITGROUP_STOMACH = 3,
	HITGROUP_LEFTARM = 4,
	HITGROUP_RIGHTARM = 5,
	HITGROUP_LEFTLEG = 6,
	HITGROUP_RIGHTLEG = 7,
	HITGROUP_GEAR = 10,
};

// Kinds of damage that wear a dead body down at a tenth of their amount.
const int kDamageWearsCorpse = DMG_CRUSH | DMG_FALL | DMG_BLAST | DMG_CLUB | DMG_SONIC;
// The force a killing shot of heavy gunfire (DMG_AIRBOAT) gets at least.
const float kKillingForce = 26000.0f;
// Entity flags of characters a hit may come from.
const int kFlagClientOrNpc = FL_CLIENT | FL_NPC;

const char *HitLocationText(int hitGroup)
{
	switch (hitGroup)
	{
	case HITGROUP_GENERIC: return "Hit Location: Generic\n";
	case HITGROUP_HEAD: return "Hit Location: Head\n";
	case HITGROUP_CHEST: return "Hit Location: Chest\n";
	case HITGROUP_STOMACH: return "Hit Location: Stomach\n";
	case HITGROUP_LEFTARM:
	case HITGROUP_RIGHTARM: return "Hit Location: Left/Right Arm\n";
	case HITGROUP_LEFTLEG:
	case HITGROUP_RIGHTLEG: return "Hit Location: Left/Right Leg\n";
	case HITGROUP_GEAR: return "Hit Location: Gear\n";
	default: return "Hit Location: UNKNOWN\n";
	}
}
} // namespace

// ---------------------------------------------------------------------------
// Refusing damage.

bool CAI_BaseNPC::DamageFilterAllows(const CTakeDamageInfo &info)
{
	// Refuses damage from any source, the NPC itself included, and leaves m_fNoDamageDecal as it
	// was, unlike the two refusals below.
	if (ai_block_damage.GetInt() != 0)
		return false;
	CBaseEntity *attacker = info.AttackerEntity();
	// Damage an NPC does to itself skips the friendly test and goes on to the base filter.
	if ((CapabilityBits() & bits_CAP_FRIENDLY_DMG_IMMUNE) && attacker && attacker != this)
	{
		CBaseCombatCharacter *character = attacker->AsCombatCharacter();
		// What counts is how the attacker regards this NPC, not the reverse. An attacker that is
		// no combat character is friendly only if it has a vehicle interface.
		const bool friendly = character ? character->RelationTo(this) == D_LI : attacker->GetVehicleInterface() != nullptr;
		if (friendly)
		{
			m_fNoDamageDecal = true;
			if (attacker->IsPlayerClass())
			{
				// The outputs fire although the damage is refused, so a map can still react to a
				// player hitting a friend.
				m_OnDamagedByPlayer.FireWithoutValue(attacker, this);
				m_OnDamagedByPlayerSquad.FireWithoutValue(attacker, this);
			}
			return false;
		}
	}
	if (!BaseClass::DamageFilterAllows(info))
	{
		m_fNoDamageDecal = true;
		return false;
	}
	return true;
}

// The console variables are read on each call, so a changed value applies from the next hit.
// Generic and gear hits keep their damage.
float CAI_BaseNPC::HitGroupDamageScale(int hitGroup, const CTakeDamageInfo &info)
{
	switch (hitGroup)
	{
	case HITGROUP_HEAD: return sk_npc_head.GetFloat();
	case HITGROUP_CHEST: return sk_npc_chest.GetFloat();
	case HITGROUP_STOMACH: return sk_npc_stomach.GetFloat();
	case HITGROUP_LEFTARM:
	case HITGROUP_RIGHTARM: return sk_npc_arm.GetFloat();
	case HITGROUP_LEFTLEG:
	case HITGROUP_RIGHTLEG: return sk_npc_leg.GetFloat();
	default: return 1.0f;
	}
}

// Works on a copy, so the caller's info keeps its unscaled damage. No health is taken here.
void CAI_BaseNPC::TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace)
{
	// Cleared before the early return, so that a flag left over from an earlier hit can't swallow
	// this hit's decal.
	m_fNoDamageDecal = false;
	if (m_takedamage == 0)
		return;
	CTakeDamageInfo hit(info);
	SetLastHitGroup(trace->m_nHitGroup);
	StoreForceBone(trace->m_nPhysicsBone);

	if (trace->m_nHitGroup >= HITGROUP_HEAD && trace->m_nHitGroup <= HITGROUP_RIGHTLEG)
	{
		// With the default head scale of 2, a hit of 15 becomes 30; the blood, the killing test
		// and the queued damage below all use the 30.
		hit.ScaleDamage(HitGroupDamageScale(trace->m_nHitGroup, hit));
	}
	else if (trace->m_nHitGroup == HITGROUP_GEAR)
	{
		// A gear hit keeps a token 0.01 damage, below the 1.0 that blood needs. It is stored as
		// generic, so the flinch falls back to a general activity, while showhitlocation still
		// prints the trace's own group.
		hit.SetDamage(0.01f);
		SetLastHitGroup(HITGROUP_GENERIC);
	}
	if (showhitlocation.GetInt() != 0)
		Msg("%s", HitLocationText(trace->m_nHitGroup));

	if (hit.GetDamage() >= 1.0f && !(hit.GetDamageType() & DMG_SHOCK))
	{
		SpawnBloodAtPoint(trace->m_vecEnd, direction, GetBloodKind(), hit.GetDamage());
		SprayBloodDecals(hit.GetDamage(), direction, trace, hit.GetDamageType());
		// A head hit that the NPC survives leaves no impact decal. At 40 health, 30 damage leaves
		// 10, so the flag is set; 40 damage leaves 0 and the decal stays.
		if (trace->m_nHitGroup == HITGROUP_HEAD && m_iHealth - hit.GetDamage() > 0.0f)
			m_fNoDamageDecal = true;
	}

	// Only a shot that kills by itself gets the stronger push. The force keeps its direction and
	// is only ever raised: a length of 13000 is doubled to 26000. A zero force has no direction
	// and would divide by zero, so it is left alone.
	if ((hit.GetDamageType() & DMG_AIRBOAT) && hit.GetDamage() >= static_cast<float>(m_iHealth))
	{
		const Vector force = hit.GetDamageForce();
		const float length = force.Length();
		if (length > 0.0f && length < kKillingForce)
			hit.SetDamageForce(force * (kKillingForce / length));
	}
	AddMultiDamage(hit, this);
}

void CAI_BaseNPC::ApplyDecalTrace(CTraceResult *trace, const char *decalName)
{
	// The flag works once. Whichever of this method and ApplyImpactTrace is called first clears
	// it, and the call after that draws as usual.
	if (m_fNoDamageDecal)
	{
		m_fNoDamageDecal = false;
		return;
	}
	BaseClass::ApplyDecalTrace(trace, decalName);
}

void CAI_BaseNPC::ApplyImpactTrace(CTraceResult *trace, int damageType, const char *customImpactName)
{
	if (m_fNoDamageDecal)
	{
		m_fNoDamageDecal = false;
		return;
	}
	BaseClass::ApplyImpactTrace(trace, damageType, customImpactName);
}

// ---------------------------------------------------------------------------
// Taking damage.

int CAI_BaseNPC::TakeDamageWhileAlive(const CTakeDamageInfo &info)
{
	// Forgotten before the base class has its say, so even damage that it turns down ends the
	// memory of being in cover.
	m_afMemory &= ~bits_MEMORY_INCOVER;
	if (!BaseClass::TakeDamageWhileAlive(info))
		return 0;
	if (m_SleepState == AISS_WAITING_FOR_THREAT)
		WakeFromSleep(true);

	CBaseEntity *attacker = info.AttackerEntity();
	// Hits from members of the NPC's own squad cause no pain sound; a hit without an attacker
	// does.
	if (!(m_pSquad && attacker && m_pSquad->IsMember(attacker)))
		PlayPainSound(info);

	// A hit during the action of an interaction that loops on damage breaks
	// the loop; an undying interaction keeps its NPC at 1 health.
	CAI_ScriptedSequence *script = NpcScript(this);
	if (m_iInteractionState == NPCINT_RUNNING_ACTIVE && script && m_iInteractionPlaying >= 0 &&
		m_iInteractionPlaying < m_ScriptedInteractions.Count())
	{
		// The index is checked against both ends first, because it is negative or out of date when
		// no listed interaction is playing.
		const ScriptedNPCInteraction_t &interaction = m_ScriptedInteractions[m_iInteractionPlaying];
		// The loop is broken only once the sequence has started and its entry animation is over.
		if ((interaction.iLoopBreakTriggerMethod & SNPCINT_LOOPBREAK_ON_DAMAGE) && script->m_sequenceStarted &&
			!script->m_bIsPlayingEntry)
			script->EndActionLoop(true);
	}
	// Has to follow the base class call, which may have taken health below 1. The interaction
	// partner is exempt and can still kill.
	if (m_iHealth < 1 && IsUndyingInInteraction() && attacker != m_hInteractionPartner.Get())
		StoreHealth(1);

	const float now = Now();
	// m_flLastDamageTime is written further down, for hits from players and NPCs. Several such
	// hits at the same game time, as from one shotgun blast, therefore fire these outputs once.
	if (m_flLastDamageTime != now)
	{
		m_OnDamaged.FireWithoutValue(attacker, this);
		if (attacker && attacker->IsPlayerClass())
		{
			m_OnDamagedByPlayer.FireWithoutValue(attacker, this);
			m_OnDamagedByPlayerSquad.FireWithoutValue(attacker, this);
		}
		else if (CAI_BaseNPC *npc = ToNPC(attacker))
		{
			// In single-player, a hit from a living member of the player's squad counts as one by
			// that squad.
			if (gpGlobals && gpGlobals->m_nMaxClients == 1 && npc->IsAliveForAI() && npc->IsInPlayerSquad())
				m_OnDamagedByPlayerSquad.FireWithoutValue(attacker, this);
		}
	}

	if ((info.GetDamageType() & DMG_CRUSH) && !(info.GetDamageType() & DMG_PHYSGUN) && info.GetDamage() >= 5.0f)
		SetConditionBit(COND_PHYSICS_DAMAGE);
	// Tested on each hit at or below half health, not just on crossing it. The division is in
	// integers: with a maximum of 25 the limit is 12, so 13 does not fire.
	if (m_iHealth <= m_iMaxHealth / 2)
		m_OnHalfHealth.FireWithoutValue(attacker, this);

	// Without an attacker there is nothing to remember or warn of, so the conditions, the damage
	// sum and the combat sound below are skipped.
	if (!(m_fFlags & FL_NPC) || !attacker)
		return 1;
	if (attacker->m_fFlags & kFlagClientOrNpc)
	{
		if (!EntityInViewCone(attacker) || !CanSeeEntity(attacker, 0x4081, nullptr))
		{
			CBaseEntity *inflictor = info.InflictorEntity();
			// Without an inflictor, the hit is placed 64 units from the NPC along the last damage
			// direction.
			const Vector reference = inflictor ? inflictor->CurrentAbsOrigin()
											   : CurrentAbsOrigin() + CBaseCombatCharacter::LastDamageDirection() * 64.0f;
			CBaseEntity *enemy = GetEnemy();
			const bool remembered = m_pEnemies && m_pEnemies->HoldsMemoryOf(attacker);
			// A remembered attacker is recorded as itself, an unknown one only as a position. If
			// the NPC has an enemy it can't see and doesn't know the attacker, the position is
			// recorded for that enemy instead.
			if (!enemy || remembered || HasConditionBit(COND_SEE_ENEMY))
				RecordEnemySighting(remembered ? attacker : nullptr, reference, nullptr);
			else
				RecordEnemySighting(enemy, reference, enemy);
		}
		if (IsLightDamage(info))
			SetConditionBit(COND_LIGHT_DAMAGE);
		if (IsHeavyDamage(info))
			SetConditionBit(COND_HEAVY_DAMAGE);
		m_bForceConditionsGather = true;
		m_Efficiency = AIE_NORMAL;
		// Must come before the time is updated, since it compares with the previous hit. Hits of
		// 15 at 10.0 and 10.6 seconds add up to 30; one at 11.8 starts the sum again. The second
		// is counted from the last hit, so steady fire keeps adding up.
		m_flSumDamage = now - m_flLastDamageTime < 1.0f ? m_flSumDamage + info.GetDamage() : info.GetDamage();
		m_flLastDamageTime = now;
		if (attacker->IsPlayerClass())
			m_flLastPlayerDamageTime = now;
		if (m_pEnemies)
			m_pEnemies->NoteDamageFrom(attacker);
		// With 100 maximum health, the sum has to pass 30.
		if (m_flSumDamage > static_cast<float>(m_iMaxHealth) * 0.3f)
			SetConditionBit(COND_REPEATED_DAMAGE);
		AlertFriendsOfDamage(attacker);
	}
	// Also made when the attacker is neither a player nor an NPC.
	CSoundEnt::InsertSound(SOUND_COMBAT, CurrentAbsOrigin(), 1024, 0.5f, this, 5);
	return 1;
}

int CAI_BaseNPC::TakeDamageWhileDying(const CTakeDamageInfo &info)
{
	if ((info.GetDamageType() & DMG_PLASMA) && m_takedamage != DAMAGE_EVENTS_ONLY)
	{
		// Burns a dying body down further; once below -500 health it is removed altogether.
		SubtractHealth(info.GetDamage());
		if (m_iHealth < -500)
			UTIL_RemoveEntity(this);
	}
	return BaseClass::TakeDamageWhileDying(info);
}

int CAI_BaseNPC::TakeDamageWhileDead(const CTakeDamageInfo &info)
{
	if (CBaseEntity *inflictor = info.InflictorEntity())
	{
		// Points from the body towards a spot 10 units below the inflictor's centre.
		Vector direction = inflictor->GetWorldCentre() - Vector(0.0f, 0.0f, 10.0f) - GetWorldCentre();
		VectorNormalize(direction);
		CBaseCombatCharacter::SetLastDamageDirection(direction);
	}
	if (m_takedamage != DAMAGE_EVENTS_ONLY)
	{
		// The two kinds add up. A blast of 200 takes 20 health, and one that also carries
		// DMG_PLASMA takes 220.
		if (info.GetDamageType() & kDamageWearsCorpse)
			SubtractHealth(info.GetDamage() * 0.1f);
		if (info.GetDamageType() & DMG_PLASMA)
		{
			SubtractHealth(info.GetDamage());
			if (m_iHealth < -500)
				UTIL_RemoveEntity(this);
		}
	}
	return 1;
}

// Returns true if the body went to pieces and is being removed. Otherwise the corpse stays and
// starts to fade.
bool CAI_BaseNPC::HandleGibbed(const CTakeDamageInfo &info)
{
	if (GibCorpse(info))
	{
		UTIL_RemoveEntity(this);
		SetThinkContext(nullptr, 0.0f, nullptr);
		return true;
	}
	FadeCorpse();
	return false;
}

// ---------------------------------------------------------------------------
// Flinching.

bool CAI_BaseNPC::IsLightDamage(const CTakeDamageInfo &info)
{
	// Any damage above zero is light, so a heavy hit sets both conditions. CheckFlinchConditions
	// therefore has to test the heavy one first.
	return info.GetDamage() > 0.0f;
}

bool CAI_BaseNPC::IsHeavyDamage(const CTakeDamageInfo &info)
{
	return info.GetDamage() > 20.0f;
}

bool CAI_BaseNPC::IsFlinchAllowed()
{
	if (IsCurrentSchedule(SCHED_BIG_FLINCH))
		return false;
	return m_flNextFlinchTime <= Now();
}

void CAI_BaseNPC::CheckFlinchConditions()
{
	if (IsCurrentSchedule(SCHED_BIG_FLINCH))
	{
		// A full-body flinch is already running, so new hits are dropped and can't set off
		// another.
		ClearConditionBit(COND_LIGHT_DAMAGE);
		ClearConditionBit(COND_HEAVY_DAMAGE);
	}
	if (!HasConditionBit(COND_HEAVY_DAMAGE))
	{
		if (HasConditionBit(COND_LIGHT_DAMAGE))
			PlayFlinchGesture();
	}
	else if (m_afMemory & bits_MEMORY_FLINCHED)
	{
		// The NPC has flinched lately, so the condition is dropped before a schedule can react to
		// it.
		ClearConditionBit(COND_HEAVY_DAMAGE);
	}
	else if (!m_pSchedule || !m_pSchedule->HasInterrupt(ConditionBit(COND_HEAVY_DAMAGE)))
	{
		// Reached only when heavy damage doesn't interrupt the running schedule. One that it does
		// interrupt gets no gesture here, and the condition stays set for it.
		PlayFlinchGesture();
	}
	if (m_flNextFlinchTime <= Now())
		m_afMemory &= ~bits_MEMORY_FLINCHED;
}

// Returns whether a gesture was started. The memory bit and the next flinch time are set even when
// the model has no fitting sequence.
bool CAI_BaseNPC::PlayFlinchGesture()
{
	if (!IsFlinchAllowed())
		return false;
	const float delay = RandomFloat(0.5f, 1.0f);
	int activity;
	if (m_afMemory & bits_MEMORY_FLINCHED)
	{
		// The bit can still be set here although the wait is over, because CheckFlinchConditions
		// clears it only at its end. Such a follow-up falls back to the small flinch.
		activity = FlinchActivityForHitGroup(false, true);
	}
	else
	{
		activity = FlinchActivityForHitGroup(true, true);
		m_afMemory |= bits_MEMORY_FLINCHED;
	}
	const int sequence = SelectWeightedSequence(activity);
	float duration = 0.0f;
	if (sequence != -1)
	{
		AddGesture(activity);
		duration = SequenceDuration(sequence);
	}
	// The random pause runs after the gesture: a 0.5 second sequence and a delay of 0.7 block
	// flinches for 1.2 seconds.
	m_flNextFlinchTime = Now() + delay + duration;
	return sequence != -1;
}

int CAI_BaseNPC::FlinchActivityForHitGroup(bool heavy, bool gesture)
{
	// Both tables follow the hit group order from the head on: HITGROUP_LEFTARM is 4 and finds its
	// entry at index 3.
	static const int kFull[] = {ACT_FLINCH_HEAD, ACT_FLINCH_CHEST, ACT_FLINCH_STOMACH, ACT_FLINCH_LEFTARM,
		ACT_FLINCH_RIGHTARM, ACT_FLINCH_LEFTLEG, ACT_FLINCH_RIGHTLEG};
	static const int kGesture[] = {ACT_GESTURE_FLINCH_HEAD, ACT_GESTURE_FLINCH_CHEST, ACT_GESTURE_FLINCH_STOMACH,
		ACT_GESTURE_FLINCH_LEFTARM, ACT_GESTURE_FLINCH_RIGHTARM, ACT_GESTURE_FLINCH_LEFTLEG,
		ACT_GESTURE_FLINCH_RIGHTLEG};
	const int big = gesture ? ACT_GESTURE_BIG_FLINCH : ACT_BIG_FLINCH;
	const int small = gesture ? ACT_GESTURE_SMALL_FLINCH : ACT_SMALL_FLINCH;
	int activity;
	if (m_LastHitGroup >= HITGROUP_HEAD && m_LastHitGroup <= HITGROUP_RIGHTLEG)
		activity = gesture ? kGesture[m_LastHitGroup - 1] : kFull[m_LastHitGroup - 1];
	else
		activity = heavy ? big : small;
	// A model without the chosen sequence gets the big flinch if the hit is heavy and the model
	// has one, otherwise the small one. That may be missing as well, so callers must still check
	// for -1.
	if (SelectWeightedSequence(activity) == -1)
		activity = heavy && SelectWeightedSequence(big) != -1 ? big : small;
	return activity;
}
