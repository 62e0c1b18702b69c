// Perception: what the senses report becomes conditions and enemy
// sightings; the NPC's sound interests, priorities and best sound; the
// reaction delay; friends hurt; the AI's line-of-sight trace.
#include "engine/ienginetrace.h"
#include "game_shared/util/gametime.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_senses.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "server/effects/soundent.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

// Turns what the senses gathered into condition bits, enemy sightings and map outputs. Sight and
// hearing each run as a pass that clears its own list of conditions and then raises them again
// from the current senses, so a condition holds only while its cause does. Enemies seen go into
// enemy memory with a reaction delay and are shared with the squad. One sound can be locked as a
// copy, and lookups of the best sound answer with that copy until it is unlocked. Damage to an NPC
// is passed to nearby friends, who gather conditions early or wake.
ConVar ai_reaction_delay_idle("ai_reaction_delay_idle", "0.3", 0);
ConVar ai_reaction_delay_alert("ai_reaction_delay_alert", "0.1", 0);

namespace
{
const int kSightConditions[] = {COND_SEE_HATE, COND_SEE_DISLIKE, COND_SEE_ENEMY, COND_SEE_FEAR, COND_SEE_NEMESIS,
	COND_SEE_PLAYER, COND_LOST_PLAYER, COND_ENEMY_WENT_NULL};

const int kHearingConditions[] = {COND_HEAR_DANGER, COND_HEAR_COMBAT, COND_HEAR_WORLD, COND_HEAR_PLAYER,
	COND_HEAR_THUMPER, COND_HEAR_BUGBAIT, COND_HEAR_PHYSICS_DANGER, COND_HEAR_BULLET_IMPACT, COND_HEAR_MOVE_AWAY,
	COND_NO_HEAR_DANGER, COND_SMELL};

// The owner channel of a combat sound that raises condition 59 instead.
const int kCombatChannelAlternate = 8;
// The owner channel of the combat sound an NPC makes from its eyes.
const int kEyeCombatChannel = 7;
// Context bits of a sound's type word.
const int kContextNeverInteresting = 0x800000;
const int kContextAlliesOnly = 0x10000000;
} // namespace

// ---------------------------------------------------------------------------
// Sight.

void CAI_BaseNPC::AssessSeenEntities(int range)
{
	// Must be read before the clear below, which wipes the bit. It is the only trace of the last
	// pass, and the lost-player test at the end compares against it.
	const bool sawPlayer = HasConditionBit(COND_SEE_PLAYER);
	ClearConditionList(kSightConditions, static_cast<int>(sizeof(kSightConditions) / sizeof(kSightConditions[0])));

	if (m_pSenses)
	{
		AISightIter_t iterator;
		for (CBaseEntity *entity = m_pSenses->FirstSeen(&iterator); entity; entity = m_pSenses->NextSeen(&iterator))
		{
			// Tested before the disposition, so even a player the NPC is neutral to raises the
			// condition and refreshes the time.
			if (entity->IsPlayerClass())
			{
				SetConditionBit(COND_SEE_PLAYER);
				m_flLastSawPlayerTime = Now();
			}
			const int disposition = RelationTo(entity);
			// Neutral entities stop here: they raise no enemy condition and never reach enemy
			// memory.
			if (disposition == D_NU)
				continue;
			if (entity == GetEnemy())
				SetConditionBit(COND_SEE_ENEMY);
			switch (disposition)
			{
			case D_HT:
			{
				const int priority = RelationPriorityTo(entity);
				// The priority grades the hatred: -1 gives dislike, 0 to 10 give hate, 11 and up
				// give nemesis.
				if (priority < 0)
					SetConditionBit(COND_SEE_DISLIKE);
				else if (priority < 11)
					SetConditionBit(COND_SEE_HATE);
				else
					SetConditionBit(COND_SEE_NEMESIS);
				// The null informer marks the sighting as first hand, so it gets the reaction
				// delay and is passed on to the squad.
				RecordEnemySighting(entity, entity->CurrentAbsOrigin(), nullptr);
				break;
			}
			case D_FR:
				RecordEnemySighting(entity, entity->CurrentAbsOrigin(), nullptr);
				SetConditionBit(COND_SEE_FEAR);
				break;
			case D_LI:
				break;
			default:
				DevWarning(2, "%s can't assess %s\n", GetClassname(), entity->GetClassname());
				break;
			}
		}
	}

	// Raised only on the pass where the player drops out of sight. On the next pass sawPlayer is
	// false and the condition stays clear.
	if (sawPlayer && !HasConditionBit(COND_SEE_PLAYER))
		SetConditionBit(COND_LOST_PLAYER);
}

// ---------------------------------------------------------------------------
// Hearing.

void CAI_BaseNPC::AssessHeardSounds()
{
	ClearConditionList(kHearingConditions,
		static_cast<int>(sizeof(kHearingConditions) / sizeof(kHearingConditions[0])));

	if (m_pSenses)
	{
		AISoundIter_t iterator;
		int guard = 0;
		// The guard ends the walk after MAX_WORLD_SOUNDS entries, so a sound list linked into a
		// loop cannot hang the server.
		for (CSound *sound = m_pSenses->FirstHeardSound(&iterator); sound && guard++ < MAX_WORLD_SOUNDS;
			 sound = m_pSenses->NextHeardSound(&iterator))
		{
			if (!sound->IsSoundKind())
			{
				SetConditionBit(COND_SMELL);
				continue;
			}
			// The mask strips the context bits. Without it a sound carrying any context bit would
			// match no case.
			switch (sound->m_iType & SOUND_KIND_MASK)
			{
			case SOUND_COMBAT:
				SetConditionBit(sound->m_ownerChannelIndex == kCombatChannelAlternate ? 59 : COND_HEAR_COMBAT);
				break;
			case SOUND_WORLD:
				SetConditionBit(COND_HEAR_WORLD);
				break;
			case SOUND_PLAYER:
			case SOUND_PLAYER_VEHICLE:
				SetConditionBit(COND_HEAR_PLAYER);
				break;
			case SOUND_DANGER:
				// While danger sounds are ignored the sound raises nothing, so COND_NO_HEAR_DANGER
				// is set below as if there were silence.
				if (Now() > m_flIgnoreDangerSoundsUntil)
					SetConditionBit(COND_HEAR_DANGER);
				break;
			case SOUND_BULLET_IMPACT:
				SetConditionBit(COND_HEAR_BULLET_IMPACT);
				break;
			case SOUND_THUMPER:
				SetConditionBit(COND_HEAR_THUMPER);
				break;
			case SOUND_BUGBAIT:
				SetConditionBit(COND_HEAR_BUGBAIT);
				break;
			case SOUND_PHYSICS_DANGER:
				SetConditionBit(COND_HEAR_PHYSICS_DANGER);
				break;
			case SOUND_MOVE_AWAY:
				SetConditionBit(COND_HEAR_MOVE_AWAY);
				break;
			default:
				break;
			}
		}
	}

	if (!HasConditionBit(COND_HEAR_DANGER))
		SetConditionBit(COND_NO_HEAR_DANGER);
	// The outputs fire on every pass in which the condition holds, not just when it begins.
	// UnlockBestSound can run an extra pass and so fire them again.
	if (HasConditionBit(COND_HEAR_WORLD))
		m_OnHearWorld.FireWithoutValue(this, this);
	if (HasConditionBit(COND_HEAR_PLAYER))
		m_OnHearPlayer.FireWithoutValue(this, this);
	if (HasConditionBit(COND_HEAR_COMBAT) || HasConditionBit(COND_HEAR_BULLET_IMPACT) ||
		HasConditionBit(COND_HEAR_DANGER))
		m_OnHearCombat.FireWithoutValue(this, this);
}

// Filters a single sound, with the plain bit tests first and the line-of-sight check only for an
// idle NPC hearing a player. Whatever passes them all is left to ShouldIgnoreSound.
bool CAI_BaseNPC::QuerySoundInterest(CSound *sound)
{
	if (sound->m_iType & kContextNeverInteresting)
		return false;
	// The null argument asks about the single-player host. With more than one client slot the
	// answer is false, so these sounds are dropped.
	if ((sound->m_iType & kContextAlliesOnly) && !IsPlayerAllyOf(nullptr))
		return false;
	if ((sound->m_iType & SOUND_KIND_MASK) == SOUND_PLAYER && m_NPCState == NPC_STATE_IDLE &&
		!CanSeePoint(sound->GetReactionOrigin(), 0x4081, nullptr))
		return false;
	if ((sound->m_iType & SOUND_KIND_MASK) == SOUND_COMBAT && sound->m_ownerChannelIndex == kEyeCombatChannel)
	{
		// An NPC does not react to eye combat sounds from its own class. If the owner is gone the
		// class can't be compared and the sound stays interesting.
		CBaseEntity *owner = sound->m_hOwner.Get();
		if (owner && owner->ClassnameMatches(GetClassname()))
			return false;
	}
	return !ShouldIgnoreSound(sound);
}

int CAI_BaseNPC::GetSoundInterests()
{
	return SOUND_COMBAT | SOUND_WORLD | SOUND_PLAYER | SOUND_BULLET_IMPACT | SOUND_PLAYER_VEHICLE;
}

// Danger is tested first, so a sound with both the danger and combat bits ranks 3. Combat ranks 2
// with the explosion context and 1 without; the rest rank 0.
int CAI_BaseNPC::SoundPriority(CSound *sound)
{
	if (sound->m_iType & SOUND_DANGER)
		return 3;
	if (sound->m_iType & SOUND_COMBAT)
		return (sound->m_iType & SOUND_CONTEXT_EXPLOSION) ? 2 : 1;
	return 0;
}

CSound *CAI_BaseNPC::BestHeardSound(int typeMask)
{
	// A type of 0 marks the lock slot as empty. A locked sound is returned whatever typeMask asks
	// for.
	if (m_pLockedBestSound && m_pLockedBestSound->m_iType != 0)
		return m_pLockedBestSound;
	CSound *sound = m_pSenses ? m_pSenses->NearestHeardSound(false, typeMask, true) : nullptr;
	if (!sound)
		DevMsg("Warning: NULL Return from GetBestSound\n");
	return sound;
}

CSound *CAI_BaseNPC::BestSmelledScent()
{
	CSound *scent = m_pSenses ? m_pSenses->NearestHeardSound(true, SOUND_KIND_MASK, true) : nullptr;
	if (!scent)
		DevMsg("Warning: NULL Return from GetBestScent\n");
	return scent;
}

void CAI_BaseNPC::LockBestSound()
{
	// Must come first: with the slot still full, BestHeardSound would hand back the old locked
	// sound instead of looking for a new one.
	UnlockBestSound();
	CSound *sound = BestHeardSound(0xFFF1F);
	// Copied by value, so the lock keeps its data when the original sound ends or its slot is
	// reused.
	if (sound && m_pLockedBestSound && sound != m_pLockedBestSound)
		*m_pLockedBestSound = *sound;
}

void CAI_BaseNPC::UnlockBestSound()
{
	if (m_pLockedBestSound && m_pLockedBestSound->m_iType != 0)
	{
		// Emptied before the new pass, which replaces the hearing conditions with what is heard
		// now. An empty lock skips both steps.
		m_pLockedBestSound->m_iType = 0;
		AssessHeardSounds();
	}
}

bool CAI_BaseNPC::SoundOriginVisible(CSound *sound)
{
	CBaseEntity *blocker = nullptr;
	if (CanSeePoint(sound->GetReactionOrigin(), 0x4081, &blocker))
		return true;
	// A trace stopped by the sound's own owner counts as seeing the origin, since the sound often
	// lies inside its maker.
	return blocker && blocker == sound->m_hOwner.Get();
}

void CAI_BaseNPC::EmitCombatSoundFromEyes(float volume, float duration)
{
	// The volume loses its fraction: 300.9 becomes 300. The channel is what lets
	// QuerySoundInterest recognise these sounds.
	CSoundEnt::InsertSound(SOUND_COMBAT, GetEyePoint(), static_cast<int>(volume), duration, this,
		kEyeCombatChannel, nullptr);
}

// ---------------------------------------------------------------------------
// Sightings and friends.

float CAI_BaseNPC::ReactionDelay(CBaseEntity *entity)
{
	return (m_NPCState == NPC_STATE_ALERT || m_NPCState == NPC_STATE_COMBAT) ? ai_reaction_delay_alert.GetFloat()
																			 : ai_reaction_delay_idle.GetFloat();
}

bool CAI_BaseNPC::RecordEnemySighting(CBaseEntity *entity, const Vector &position, CBaseEntity *informer)
{
	const bool firstHand = !informer || informer == this;
	if (!m_pEnemies)
		return true;
	// Asked before NoteSighting, which may create the very memory this looks for.
	if (!m_pEnemies->HoldsMemoryOf(entity))
		PlayEnemyMemorySound();
	const bool created =
		m_pEnemies->NoteSighting(entity, position, firstHand ? ReactionDelay(entity) : 0.0f, firstHand);
	// What the NPC saw itself its squad learns second hand.
	if (firstHand && entity && m_pSquad)
		m_pSquad->ShareEnemySighting(this, entity, position);
	// News from a squadmate about a new enemy makes an idle NPC decide at once, at normal
	// efficiency, rather than wait for its next decision time.
	if (!firstHand && created && m_NPCState == NPC_STATE_IDLE)
	{
		m_flNextDecisionTime = 0.0f;
		m_Efficiency = AIE_NORMAL;
	}
	return created;
}

void CAI_BaseNPC::OnSquadmateHurt(CBaseCombatCharacter *friendHurt, CBaseEntity *attacker)
{
	if (m_SleepState == AISS_WAITING_FOR_INPUT || !attacker)
		return;
	const Vector d = attacker->CurrentAbsOrigin() - CurrentAbsOrigin();
	const float distanceSqr = d.x * d.x + d.y * d.y + d.z * d.z;
	// Measured from the attacker, not the hurt friend. Within 240 units (57600 is 240 squared) a
	// sleeper wakes; within 600 conditions are gathered anew. At 300 units the square is 90000, so
	// only the second happens.
	if (distanceSqr < 57600.0f)
		WakeFromSleep(true);
	if (distanceSqr < 360000.0f)
	{
		m_bForceConditionsGather = true;
		m_Efficiency = AIE_NORMAL;
	}
}

void CAI_BaseNPC::AlertFriendsOfDamage(CBaseEntity *attacker)
{
	if (!attacker || !attacker->IsNonPlayerCharacter())
		return;
	const Vector origin = CurrentAbsOrigin();
	for (int i = 0; i < g_AI_Manager.NumAIs(); ++i)
	{
		CAI_BaseNPC *other = g_AI_Manager.AccessAIs()[i];
		if (other == this)
			continue;
		const Vector d = other->CurrentAbsOrigin() - origin;
		// Friends must be within 120 units up or down and 600 units across. Height is tested
		// apart, which keeps out NPCs on other floors.
		if (d.z > 120.0f || d.z < -120.0f || d.x * d.x + d.y * d.y > 360000.0f)
			continue;
		if (other->m_pSquad == m_pSquad || RelationTo(other) == D_LI)
			other->OnSquadmateHurt(this, attacker);
	}
}

// ---------------------------------------------------------------------------
// Line of sight.

void AI_TraceLOS(const Vector &start, const Vector &end, CBaseEntity *npc, CTraceResult *trace, ITraceFilter *filter)
{
	// In this mode the caller's filter is not used, and the mask lacks the 0x2000000 bit that both
	// other traces carry.
	if (ai_LOS_mode.GetInt() != 0)
	{
		UTIL_TraceLineIgnore(start, end, 0x4081, npc, 0, trace);
		return;
	}
	if (filter)
	{
		UTIL_TraceLineFilter(start, end, 0x2004081, filter, trace);
		return;
	}
	CTraceFilterLOS los(npc, 0);
	UTIL_TraceLineFilter(start, end, 0x2004081, &los, trace);
}
