/*
 * Finds NPCs by name or class for three kinds of map entity and makes them move, fight, speak or
 * walk a chain of targets. The searching is done in think functions, so an entity whose NPC is not
 * there yet can look again later. A schedule searches once a second until it finds an actor and
 * then applies its goal to it. A sentence alternates between FindThink, which speaks, and
 * DelayThink, which arms it again. An enabled target polls for a user, and AdvanceToNext hands
 * that user to the next target. State kept between thinks, such as the last NPC found or the
 * stored user, decides what the next call does.
 */
#include "server/scenes/scriptedentities.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <strings.h>

#include "engine/contents.h"
#include "server/ai/ai_default.h"
#include "server/ai_nav/ai_hint.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "server/player/basecombatcharacter.h"

REGISTER_ENTITY_FACTORY(aiscripted_schedule, CAI_ScriptedSchedule);
REGISTER_ENTITY_FACTORY(scripted_sentence, CAI_ScriptedSentence);
REGISTER_ENTITY_FACTORY(scripted_target, CScriptedTarget);

namespace
{
// A think time that means never.
constexpr float kNever = -1.0f;
// The search radius of a "!player" listener: the diagonal of the 32768-unit
// world cube.
constexpr float kWholeMapRadius = 56755.84f;
// A scripted target's user is found within this distance at most.
constexpr float kMaxUserDistance = 16384.0f;
// Conditions a scripted schedule lets interrupt its NPCs, or not.
constexpr int kGeneralInterrupts[] = {COND_CAN_MELEE_ATTACK1, COND_CAN_MELEE_ATTACK2, COND_CAN_RANGE_ATTACK1,
	COND_CAN_RANGE_ATTACK2, COND_ENEMY_DEAD, COND_HEAR_BULLET_IMPACT, COND_HEAR_COMBAT, COND_HEAR_DANGER,
	COND_HEAR_PHYSICS_DANGER, COND_NEW_ENEMY, COND_PROVOKED, COND_SEE_ENEMY, COND_SEE_FEAR, COND_SMELL};
// Kept apart from the general group so that an interruptability of 1 can shut that group out while
// damage and orders still get through.
constexpr int kDamageInterrupts[] = {COND_HEAVY_DAMAGE, COND_LIGHT_DAMAGE, COND_RECEIVED_ORDERS};
constexpr int kGeneralCount = static_cast<int>(sizeof(kGeneralInterrupts) / sizeof(kGeneralInterrupts[0]));
constexpr int kDamageCount = static_cast<int>(sizeof(kDamageInterrupts) / sizeof(kDamageInterrupts[0]));

// The forced NPC states, by "forcestate".
constexpr int kForcedStates[] = {NPC_STATE_NONE, NPC_STATE_IDLE, NPC_STATE_ALERT, NPC_STATE_COMBAT};

// String fields start as null pointers, and a null passed to a "%s" format is undefined behaviour,
// so strings that may be unset go through here first.
const char *Text(string_t text)
{
	return text ? text : "";
}
} // namespace

// ---------------------------------------------------------------------------
// aiscripted_schedule
// ---------------------------------------------------------------------------

BEGIN_DATADESC(CAI_ScriptedSchedule)
	DEFINE_FIELD(m_hLastFoundEntity, FIELD_EHANDLE),
	DEFINE_KEYFIELD(m_flRadius, FIELD_FLOAT, "m_flRadius"),
	DEFINE_KEYFIELD(m_iszEntity, FIELD_STRING, "m_iszEntity"),
	DEFINE_KEYFIELD(m_nSchedule, FIELD_INTEGER, "schedule"),
	DEFINE_KEYFIELD(m_nForceState, FIELD_INTEGER, "forcestate"),
	DEFINE_KEYFIELD(m_sGoalEnt, FIELD_STRING, "goalent"),
	DEFINE_KEYFIELD(m_bGrabAll, FIELD_BOOLEAN, "graball"),
	DEFINE_KEYFIELD(m_Interruptability, FIELD_INTEGER, "interruptability"),
	DEFINE_FIELD(m_bDidFireOnce, FIELD_BOOLEAN),
	DEFINE_FUNCTION(ScriptThink),
	DEFINE_INPUTFUNC(FIELD_VOID, "StartSchedule", InputStartSchedule),
	DEFINE_INPUTFUNC(FIELD_VOID, "StopSchedule", InputStopSchedule),
END_DATADESC()

void CAI_ScriptedSchedule::InputStartSchedule(inputdata_t &data)
{
	// Only a message: the search below is still started, and an actor that is found still goes
	// through ApplySchedule.
	if (m_nSchedule == SSCHED_NONE && m_nForceState == 0)
		DevMsg(2, "aiscripted_schedule - no schedule or state has been set!\n");
	// m_bDidFireOnce is set only once an actor has been found, so a script that is still searching
	// can be started again without the repeat flag.
	if (!m_bDidFireOnce || (m_spawnflags & SF_SCRIPTED_SCHEDULE_REPEATABLE))
	{
		SetThinkContext(static_cast<BASEPTR>(&CAI_ScriptedSchedule::ScriptThink), 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime);
		return;
	}
	DevMsg(2, "aiscripted_schedule - not playing schedule again: not flagged to repeat\n");
}

// Picks the actors and applies the schedule to each. The found flag records that an NPC was
// chosen, not that ApplySchedule reached its end, so a missing goal does not lead to another
// search.
void CAI_ScriptedSchedule::ScriptThink()
{
	bool found = false;
	auto use = [&](CAI_BaseNPC *npc) {
		DevMsg(2, "scripted_schedule \"%s\" using NPC \"%s\"(%s)\n", GetDebugLabel(this), Text(m_iszEntity),
			npc->GetEntityName());
		ApplySchedule(npc);
		found = true;
	};
	if (m_bGrabAll)
	{
		// The walk over all actors must begin at the start of the entity list. Each cyclic call
		// remembers its NPC, so the next call continues after it, and the final call returns null
		// and clears the handle, which ends the loop.
		m_hLastFoundEntity = nullptr;
		while (CAI_BaseNPC *npc = FindScheduleActor(true))
			use(npc);
	}
	else if (CAI_BaseNPC *npc = FindScheduleActor((m_spawnflags & SF_SCRIPTED_SCHEDULE_SEARCH_CYCLICALLY) != 0))
	{
		use(npc);
	}
	if (found)
	{
		m_bDidFireOnce = true;
		return;
	}
	DevMsg(2, "scripted_schedule \"%s\" can't find NPC \"%s\"\n", GetDebugLabel(this), Text(m_iszEntity));
	// No actor yet: one may spawn, come into range or become interruptible later, so the search is
	// repeated every second until one is found.
	ScheduleThink(gpGlobals->m_flCurTime + 1.0f);
}

// Starts after m_hLastFoundEntity, or at the beginning when that is null. It does not wrap round
// within one call. With two matching NPCs A and B and a cyclic, repeatable script, the first start
// takes A and the second takes B. The third finds nobody and clears the handle, and the think one
// second later takes A again.
CAI_BaseNPC *CAI_ScriptedSchedule::FindScheduleActor(bool cyclic)
{
	const Vector &origin = CurrentAbsOrigin();
	for (CBaseEntity *entity = gEntList.FindEntityNear(m_hLastFoundEntity.Get(), Text(m_iszEntity), origin,
			 m_flRadius, this);
		 entity; entity = gEntList.FindEntityNear(entity, Text(m_iszEntity), origin, m_flRadius, this))
	{
		CAI_BaseNPC *npc = ToNPC(entity);
		if (npc && npc->m_lifeState == LIFE_ALIVE && npc->IsInterruptible())
		{
			// Without the cyclic search the handle is left alone, so a plain script starts from
			// the top each time and takes the first NPC that qualifies.
			if (cyclic)
				m_hLastFoundEntity = npc;
			return npc;
		}
	}
	m_hLastFoundEntity = nullptr;
	return nullptr;
}

CAI_Hint *CAI_ScriptedSchedule::FindGoalHint(CAI_BaseNPC *npc)
{
	// A goal name that no entity carries may name a hint group: the first
	// hint of that group, of any type, anywhere. Hint types are 16-bit, so
	// the range of every 16-bit value takes any type (a first type of -1
	// would take none). The search is made for no NPC: the hint only marks
	// where to go, whatever hints the NPC's class would use itself.
	HintSearchCriteria criteria;
	criteria.SetGroup(m_sGoalEnt);
	criteria.SetTypeRange(std::numeric_limits<short>::min(), std::numeric_limits<short>::max());
	const Vector origin = npc->CurrentAbsOrigin();
	criteria.AddIncludeZone(origin, std::numeric_limits<float>::max());
	return CAI_HintDirectory::FindHint(nullptr, origin, criteria);
}

// Works in a fixed order: find the goal, wake the NPC, force its state, set its enemy, then start
// the move and set what may interrupt it. Without a goal it returns before the NPC has been
// touched, so not even the forced state is applied.
void CAI_ScriptedSchedule::ApplySchedule(CAI_BaseNPC *npc)
{
	CBaseEntity *goal = gEntList.FindEntityNamedOrOfClass(nullptr, Text(m_sGoalEnt), this);
	if (!goal)
		goal = FindGoalHint(npc);
	if (!goal)
	{
		DevMsg("Can't find goal entity %s\nCan't execute script %s\n", Text(m_sGoalEnt), GetDebugLabel(this));
		return;
	}
	// A sleeping NPC would not carry out the orders that follow, so it is woken before any of them
	// are given.
	if (npc->m_SleepState > AISS_AWAKE)
		npc->WakeFromSleep(true);
	// Makes the next decision due at once and lifts any reduced efficiency, so that the NPC reacts
	// to the script now and not at its next slow update.
	npc->m_flNextDecisionTime = 0.0f;
	npc->m_Efficiency = AIE_NORMAL;

	// Values past the table's four entries force nothing.
	const int state = m_nForceState >= 0 && m_nForceState < 4 ? kForcedStates[m_nForceState] : NPC_STATE_NONE;
	// NPC_STATE_NONE leaves the NPC in the state it has. As an example, a forcestate of 2 picks
	// NPC_STATE_ALERT from the table, while 0, 7 or -1 change nothing.
	if (state != NPC_STATE_NONE)
		npc->SetState(state);

	if (m_nSchedule == SSCHED_ENEMY_GOAL || m_nSchedule == SSCHED_ENEMY_GOAL_AND_RUN)
	{
		// Only a combat character can be made an enemy. For any other goal the message is printed
		// and the code goes on, so SSCHED_ENEMY_GOAL_AND_RUN still tries to run there.
		if (goal->AsCombatCharacter())
		{
			npc->ChangeEnemy(goal, true);
			// Gives the NPC a known position for its new enemy, so that it can act against a goal
			// it has not seen itself.
			npc->RecordEnemySighting(goal, goal->CurrentAbsOrigin(), nullptr);
			// Marks the current schedule as finished, so that the NPC selects a new one with the
			// new enemy in mind.
			npc->SetConditionBit(COND_SCHEDULE_DONE);
		}
		else
		{
			DevMsg("Scripted schedule %s specified an invalid enemy %s\n", GetEntityName(), Text(m_sGoalEnt));
		}
	}

	// The way of moving comes first from the NPC: a flyer flies whether the schedule says walk or
	// run. On the ground the two walk schedules walk and the rest run.
	int activity = ACT_RUN;
	if (npc->m_MoveType == MOVETYPE_FLY || npc->m_MoveType == MOVETYPE_FLYGRAVITY)
		activity = ACT_FLY;
	else if (m_nSchedule == SSCHED_WALK_GOAL || m_nSchedule == SSCHED_WALK_PATH_GOAL)
		activity = ACT_WALK;
	// The flag silences only the two messages about failed moves below. A missing goal or an
	// unsuitable enemy is still reported.
	const bool quiet = (m_spawnflags & SF_SCRIPTED_SCHEDULE_NO_COMPLAINTS) != 0;
	switch (m_nSchedule)
	{
	case SSCHED_WALK_GOAL:
	case SSCHED_RUN_GOAL:
	case SSCHED_ENEMY_GOAL_AND_RUN:
		// Moves straight to the goal entity, whereas the path cases below treat the goal as the
		// start of a path to follow. A failed move returns early, so the NPC's interrupt
		// conditions stay as they were.
		if (!npc->ScheduledMoveToGoalEntity(SCHED_IDLE_WALK, goal, activity))
		{
			if (!quiet)
				DevMsg("ScheduledMoveToGoalEntity to goal entity %s failed\nCan't execute script %s\n",
					Text(m_sGoalEnt), GetDebugLabel(this));
			return;
		}
		break;
	case SSCHED_WALK_PATH_GOAL:
	case SSCHED_RUN_PATH_GOAL:
		if (!npc->ScheduledFollowPath(SCHED_IDLE_WALK, goal, activity))
		{
			if (!quiet)
				DevMsg("ScheduledFollowPath to goal entity %s failed\nCan't execute script %s\n", Text(m_sGoalEnt),
					GetDebugLabel(this));
			return;
		}
		break;
	// SSCHED_NONE and SSCHED_ENEMY_GOAL start no move, so they leave here and m_Interruptability
	// has no effect on them.
	default:
		return;
	}

	// Both groups are heeded first, so that conditions ignored for an earlier script do not stay
	// ignored. Then 0 leaves both groups able to interrupt, 1 leaves only the damage group, and 2
	// or more leaves neither.
	npc->HeedConditions(kGeneralInterrupts, kGeneralCount);
	npc->HeedConditions(kDamageInterrupts, kDamageCount);
	if (m_Interruptability > 0)
		npc->IgnoreConditions(kGeneralInterrupts, kGeneralCount);
	if (m_Interruptability > 1)
		npc->IgnoreConditions(kDamageInterrupts, kDamageCount);
}

void CAI_ScriptedSchedule::InputStopSchedule(inputdata_t &data)
{
	if (!m_bDidFireOnce)
	{
		DevMsg(2, "aiscripted_schedule - StopSchedule called, but schedule's never started.\n");
		return;
	}
	if (m_bGrabAll)
	{
		// Same walk as in ScriptThink: it needs a cleared handle to reach every matching NPC and
		// leaves the handle cleared at the end.
		m_hLastFoundEntity = nullptr;
		while (CAI_BaseNPC *npc = FindScheduleActor(true))
			ReleaseActor(npc);
		return;
	}
	if (CAI_BaseNPC *npc = FindScheduleActor((m_spawnflags & SF_SCRIPTED_SCHEDULE_SEARCH_CYCLICALLY) != 0))
		ReleaseActor(npc);
}

// ApplySchedule starts its moves under SCHED_IDLE_WALK, so an NPC that is no longer running that
// schedule has gone on to something else and is left undisturbed. An NPC that was only given an
// enemy is likewise not affected unless it happens to be in that schedule.
void CAI_ScriptedSchedule::ReleaseActor(CAI_BaseNPC *npc)
{
	if (!npc->IsCurrentSchedule(SCHED_IDLE_WALK, true))
		return;
	DevMsg(2, "%s (%s): StopSchedule called on NPC %s.\n", GetClassname(), GetDebugLabel(this), GetDebugLabel(npc));
	npc->ClearScheduleState();
}

// ---------------------------------------------------------------------------
// scripted_sentence
// ---------------------------------------------------------------------------

BEGIN_DATADESC(CAI_ScriptedSentence)
	DEFINE_KEYFIELD(m_iszSentence, FIELD_STRING, "sentence"),
	DEFINE_KEYFIELD(m_iszEntity, FIELD_STRING, "entity"),
	DEFINE_KEYFIELD(m_flRadius, FIELD_FLOAT, "radius"),
	DEFINE_KEYFIELD(m_flDelay, FIELD_FLOAT, "delay"),
	DEFINE_KEYFIELD(m_flRepeat, FIELD_FLOAT, "refire"),
	DEFINE_KEYFIELD(m_iszListener, FIELD_STRING, "listener"),
	DEFINE_KEYFIELD(m_TempAttenuation, FIELD_INTEGER, "attenuation"),
	DEFINE_FIELD(m_iSoundLevel, FIELD_INTEGER),
	DEFINE_FIELD(m_flVolume, FIELD_FLOAT),
	DEFINE_FIELD(m_active, FIELD_BOOLEAN),
	DEFINE_FIELD(m_pActivator, FIELD_EHANDLE),
	DEFINE_FUNCTION(FindThink),
	DEFINE_FUNCTION(DelayThink),
	DEFINE_INPUTFUNC(FIELD_VOID, "BeginSentence", InputBeginSentence),
	DEFINE_OUTPUT(m_OnBeginSentence, "OnBeginSentence"),
	DEFINE_OUTPUT(m_OnEndSentence, "OnEndSentence"),
END_DATADESC()

bool CAI_ScriptedSentence::ApplyKeyValue(const char *key, const char *value)
{
	// Handled here because the value needs scaling and has no key in the data description: "10"
	// becomes 1.0 and "5" becomes 0.5. Text that is not a number gives 0, which SpawnEntity turns
	// into full volume.
	if (strcasecmp(key, "volume") == 0)
	{
		m_flVolume = static_cast<float>(std::atof(value)) * 0.1f;
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

int CAI_ScriptedSentence::GetCapabilityFlags()
{
	return BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION;
}

void CAI_ScriptedSentence::SpawnEntity()
{
	CollisionProp()->SetSolidKind(SOLID_NONE);
	m_active = true;
	// An unnamed sentence cannot be addressed by an input, so it starts by itself one second after
	// spawning. A named one sets no think here and waits for BeginSentence.
	if (!*GetEntityName())
	{
		SetThinkContext(static_cast<BASEPTR>(&CAI_ScriptedSentence::FindThink), 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime + 1.0f);
	}
	// Turns the map's attenuation choice into the sound level that SpeakSentence uses. Values
	// other than 1, 2 and 3 give 70. The choice is needed only here, and the resulting level is
	// what later code reads.
	switch (m_TempAttenuation)
	{
	case 1:
		m_iSoundLevel = 80;
		break;
	case 2:
		m_iSoundLevel = 85;
		break;
	case 3:
		m_iSoundLevel = 0;
		break;
	default:
		m_iSoundLevel = 70;
		break;
	}
	m_TempAttenuation = 0;
	if (m_flVolume <= 0.0f)
		m_flVolume = 1.0f;
}

// Speaks once if a speaker can be found and then goes quiet until DelayThink. It runs both as a
// think and as a direct call from InputBeginSentence.
void CAI_ScriptedSentence::FindThink()
{
	CAI_BaseNPC *speaker = FindSpeaker();
	if (!speaker)
	{
		// m_active stays true while no speaker is found, so BeginSentence is still accepted in the
		// meantime.
		ScheduleThink(gpGlobals->m_flCurTime + m_flRepeat + 0.5f);
		return;
	}
	const int index = SpeakSentence(speaker);
	const float length = engine ? engine->SentenceLength(index) : 0.0f;
	m_OnEndSentence.FireWithoutValue(nullptr, this, length + m_flRepeat);
	if (m_spawnflags & SF_SENTENCE_ONCE)
		UTIL_RemoveEntity(this);
	// The 0.1 leaves a gap after the sentence, and the lower bound keeps a negative delay from
	// moving the think ahead of the repeat time. With a length of 2, a delay of 1 and a repeat of
	// 3, the pause is 3.1 and DelayThink runs after 6.1 seconds, while OnEndSentence is fired with
	// a delay of 5.
	const float pause = std::max(0.0f, length + m_flDelay + 0.1f);
	SetThinkContext(static_cast<BASEPTR>(&CAI_ScriptedSentence::DelayThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + m_flRepeat + pause);
	// Blocks BeginSentence until DelayThink sets the flag again, so that a repeated input cannot
	// start the sentence over itself.
	m_active = false;
}

void CAI_ScriptedSentence::DelayThink()
{
	m_active = true;
	SetThinkContext(static_cast<BASEPTR>(&CAI_ScriptedSentence::FindThink), 0.0f, nullptr);
	// A named sentence waits for BeginSentence.
	ScheduleThink(*GetEntityName() ? kNever : gpGlobals->m_flCurTime + 0.1f);
}

void CAI_ScriptedSentence::InputBeginSentence(inputdata_t &data)
{
	if (!m_active)
		return;
	// Must be stored before FindThink, which speaks within this same call and may use the
	// activator as the listener.
	m_pActivator = data.pActivator;
	FindThink();
}

// Looks for a name first, across the whole map and without regard to m_flRadius. Only if no named
// NPC is acceptable does it take m_iszEntity as a class name, and then only within the radius.
// Either way the first acceptable NPC wins, not the nearest.
CAI_BaseNPC *CAI_ScriptedSentence::FindSpeaker()
{
	for (CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, Text(m_iszEntity)); entity;
		 entity = gEntList.FindEntityNamed(entity, Text(m_iszEntity)))
	{
		CAI_BaseNPC *npc = ToNPC(entity);
		if (npc && IsAcceptableSpeaker(npc))
			return npc;
	}
	for (CEntitiesInSphereQuery sphere(CurrentAbsOrigin(), m_flRadius, FL_NPC); CBaseEntity *entity = sphere.Current();
		 sphere.Next())
	{
		if (!entity->ClassnameMatches(Text(m_iszEntity)))
			continue;
		CAI_BaseNPC *npc = ToNPC(entity);
		if (npc && IsAcceptableSpeaker(npc))
			return npc;
	}
	return nullptr;
}

bool CAI_ScriptedSentence::IsAcceptableSpeaker(CAI_BaseNPC *npc)
{
	if (!npc)
		return false;
	if (m_spawnflags & SF_SENTENCE_FOLLOWERS)
	{
		// For this flag, an NPC counts as a follower when its current target is a player.
		CBaseEntity *target = npc->TargetEntity();
		if (!target || !target->IsPlayerClass())
			return false;
	}
	// An interrupting sentence takes its speaker whatever the speaker's state.
	return npc->IsAliveForAI((m_spawnflags & SF_SENTENCE_INTERRUPT) != 0);
}

int CAI_ScriptedSentence::SpeakSentence(CAI_BaseNPC *npc)
{
	if (!npc)
	{
		DevMsg(2, "Not Playing sentence %s\n", Text(m_iszSentence));
		return -1;
	}
	CBaseEntity *listener = nullptr;
	// The activator takes precedence over a listener name. If it no longer exists, the listener
	// stays null and the name is not tried instead.
	if (m_spawnflags & SF_SENTENCE_SPEAKTOACTIVATOR)
	{
		listener = m_pActivator.Get();
	}
	else if (m_iszListener && *m_iszListener)
	{
		// A player is looked for over the whole map, other listeners only within m_flRadius. That
		// radius is measured from the speaker here, not from this entity as in FindSpeaker.
		const float radius = strcasecmp(m_iszListener, "!player") == 0 ? kWholeMapRadius : m_flRadius;
		listener = gEntList.FindNearest(m_iszListener, npc->CurrentAbsOrigin(), radius, this);
	}
	const int index = npc->PlaySentenceOrSoundForward(Text(m_iszSentence), m_flDelay, m_flVolume, m_iSoundLevel,
		!(m_spawnflags & SF_SENTENCE_CONCURRENT), listener);
	DevMsg(2, "Playing sentence %s\n", Text(m_iszSentence));
	// Fired whatever index came back, so the output means that the speaker was asked to speak.
	m_OnBeginSentence.FireWithoutValue(nullptr, this);
	return index;
}

// ---------------------------------------------------------------------------
// scripted_target
// ---------------------------------------------------------------------------

int CScriptedTarget::s_iInteraction = 0;

BEGIN_DATADESC(CScriptedTarget)
	DEFINE_FIELD(m_vLastPosition, FIELD_POSITION_VECTOR),
	DEFINE_KEYFIELD(m_iDisabled, FIELD_INTEGER, "StartDisabled"),
	DEFINE_KEYFIELD(m_iszEntity, FIELD_STRING, "m_iszEntity"),
	DEFINE_KEYFIELD(m_flRadius, FIELD_FLOAT, "m_flRadius"),
	DEFINE_KEYFIELD(m_nMoveSpeed, FIELD_INTEGER, "MoveSpeed"),
	DEFINE_KEYFIELD(m_flPauseDuration, FIELD_FLOAT, "PauseDuration"),
	DEFINE_FIELD(m_flPauseDoneTime, FIELD_TIME),
	DEFINE_KEYFIELD(m_flEffectDuration, FIELD_FLOAT, "EffectDuration"),
	DEFINE_FUNCTION(ScriptThink),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
	DEFINE_OUTPUT(m_AtTarget, "AtTarget"),
	DEFINE_OUTPUT(m_LeaveTarget, "LeaveTarget"),
END_DATADESC()

void CScriptedTarget::SpawnEntity()
{
	// All targets share one interaction number, taken when the first of them spawns. NPCs can then
	// recognise the request whichever target sends it.
	if (s_iInteraction == 0)
		s_iInteraction = NewInteractionNumber();
	CollisionProp()->SetSolidKind(SOLID_NONE);
	m_vLastPosition = CurrentAbsOrigin();
	if (m_iDisabled == 0)
		TurnOn();
}

int CScriptedTarget::GetCapabilityFlags()
{
	return BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION;
}

// Also used by AdvanceToNext to enable the next target of a chain, so a target that starts
// disabled can still be reached through the chain. The think is due at once but runs later, which
// gives the caller time to store a user first.
void CScriptedTarget::TurnOn()
{
	m_vLastPosition = CurrentAbsOrigin();
	SetThinkContext(static_cast<BASEPTR>(&CScriptedTarget::ScriptThink), 0.0f, nullptr);
	m_iDisabled = 0;
	ScheduleThink(gpGlobals->m_flCurTime);
}

void CScriptedTarget::TurnOff()
{
	SetThinkContext(nullptr, 0.0f, nullptr);
	ScheduleThink(kNever);
	m_iDisabled = 1;
	CAI_BaseNPC *user = ToNPC(TargetEntity());
	// A null sender tells the user that it is released, whereas FindUser sends this target to ask
	// for it. The stored user must still be set at this point, or nobody is told. TurnOff does not
	// clear it.
	if (user && s_iInteraction > 0)
		user->ReceiveInteraction(s_iInteraction, nullptr, nullptr);
}

// Polls every 0.1 seconds while enabled. With a user stored it only schedules itself again, so if
// that user disappears the next think looks for a new one, with the pause reset as if nobody had
// arrived.
void CScriptedTarget::ScriptThink()
{
	if (!TargetEntity())
	{
		m_flPauseDoneTime = 0.0f;
		StoreTargetEntity(FindUser());
	}
	ScheduleThink(gpGlobals->m_flCurTime + 0.1f);
}

// An NPC becomes the user only if it accepts the interaction, so a match can still refuse. The
// first entity with the name is asked first, at any distance, and after that the nearest NPC of
// that class within the radius.
CAI_BaseNPC *CScriptedTarget::FindUser()
{
	if (s_iInteraction == 0)
		return nullptr;
	CBaseEntity *named = gEntList.FindEntityNamed(nullptr, Text(m_iszEntity));
	CAI_BaseNPC *npc = named && (named->m_fFlags & FL_NPC) ? ToNPC(named) : nullptr;
	if (npc && npc->ReceiveInteraction(s_iInteraction, nullptr, this))
		return npc;
	CAI_BaseNPC *nearest = nullptr;
	float nearestDistance = kMaxUserDistance;
	for (CEntitiesInSphereQuery sphere(CurrentAbsOrigin(), m_flRadius, FL_NPC); CBaseEntity *entity = sphere.Current();
		 sphere.Next())
	{
		CAI_BaseNPC *candidate = entity->ClassnameMatches(Text(m_iszEntity)) ? ToNPC(entity) : nullptr;
		if (!candidate)
			continue;
		const float distance = (candidate->CurrentAbsOrigin() - CurrentAbsOrigin()).Length();
		// Starting from kMaxUserDistance caps the search even when m_flRadius is larger. On equal
		// distances the NPC found first is kept.
		if (distance < nearestDistance)
		{
			nearest = candidate;
			nearestDistance = distance;
		}
	}
	// Only the nearest candidate is asked. If it refuses, the target stays without a user until
	// the next think tries again.
	if (nearest && nearest->ReceiveInteraction(s_iInteraction, nullptr, this))
		return nearest;
	return nullptr;
}

CScriptedTarget *CScriptedTarget::NextTarget()
{
	// A chain goes on through scripted targets only; anything else ends it.
	return dynamic_cast<CScriptedTarget *>(FindMyTarget());
}

// Has to be called repeatedly while the user is here, since no timer ends the pause. A pause time
// of 0 means that the arrival has not been noted yet. With a pause of 2 seconds and a first call
// at time 10, AtTarget fires once, calls before 12 return this target, and the first call from 12
// on moves the user along.
CScriptedTarget *CScriptedTarget::AdvanceToNext()
{
	CBaseEntity *user = TargetEntity();
	if (m_flPauseDoneTime == 0.0f)
	{
		m_flPauseDoneTime = gpGlobals->m_flCurTime + m_flPauseDuration;
		m_AtTarget.FireWithoutValue(user, this);
	}
	if (gpGlobals->m_flCurTime < m_flPauseDoneTime)
		return this;
	// Cleared on leaving, so that a user who comes back, as in a looped chain, gets a new arrival
	// and a full pause.
	m_flPauseDoneTime = 0.0f;
	m_LeaveTarget.FireWithoutValue(user, this);
	CScriptedTarget *next = NextTarget();
	if (!next)
	{
		// At the end of the chain TurnOff comes before the user is cleared, because it is TurnOff
		// that tells the user it is free.
		TurnOff();
		StoreTargetEntity(nullptr);
		return nullptr;
	}
	CTraceResult trace;
	UTIL_TraceLineIgnore(CurrentAbsOrigin(), next->CurrentAbsOrigin(), MASK_SHOT, this, COLLISION_GROUP_NONE,
		&trace);
	// Only a warning for the level designer: the user is handed on even when something blocks the
	// straight line between the two targets.
	if (trace.m_flFraction != 1.0f)
		Warning("WARNING: Scripted Target from (%s) to (%s) is occluded!\n", GetDebugLabel(this), GetDebugLabel(next));
	next->TurnOn();
	next->StoreTargetEntity(user);
	// Here the user is cleared before TurnOff, the reverse of the order at the end of a chain. The
	// next target already holds the user, and a release sent now would make it drop out of the
	// chain.
	StoreTargetEntity(nullptr);
	TurnOff();
	return next;
}

int CScriptedTarget::DrawDebugText()
{
	int line = BaseClass::DrawDebugText();
	if (!(m_debugOverlays & OVERLAY_TEXT_BIT))
		return line;
	char text[512];
	auto show = [&](const char *textLine) { DrawOverlayText(line++, textLine, 0.0f, 255, 255, 255, 255); };
	show(m_iDisabled ? "State: Off" : "State: On");
	// Shows whatever entity the target points to, even one that is not a scripted target and at
	// which NextTarget would end the chain.
	CBaseEntity *next = FindMyTarget();
	snprintf(text, sizeof(text), "Next: %s", next ? GetDebugLabel(next) : "-NONE-");
	show(text);
	CBaseEntity *user = TargetEntity();
	// An enabled target without a user is still polling, hence "-LOOKING-"; a disabled one has
	// stopped.
	snprintf(text, sizeof(text), "User: %s", user ? GetDebugLabel(user) : m_iDisabled ? "-NONE-" : "-LOOKING-");
	show(text);
	return line;
}

void CScriptedTarget::DrawDebugShapes()
{
	if (m_debugOverlays & (OVERLAY_BBOX_BIT | OVERLAY_ABSBOX_BIT))
	{
		const Vector &origin = CurrentAbsOrigin();
		const Vector five(5.0f, 5.0f, 5.0f);
		if (m_iDisabled)
		{
			DebugDraw::Box(origin, -five, five, 200, 100, 100, 0, 0.0f);
		}
		else
		{
			const Vector eight(8.0f, 8.0f, 8.0f);
			// TurnOn records m_vLastPosition, so the larger box marks where the target was when
			// enabled, and the line below shows how far it has moved since.
			DebugDraw::Box(m_vLastPosition, -eight, eight, 255, 0, 0, 0, 0.1f);
			DebugDraw::Box(origin, -five, five, 255, 0, 0, 0, 0.0f);
			DebugDraw::Line(origin, m_vLastPosition, 255, 0, 0, true, 0.0f);
		}
		if (CBaseEntity *next = FindMyTarget())
			DebugDraw::Line(origin, next->CurrentAbsOrigin(), 200, 100, 100, true, 0.0f);
		if (CBaseEntity *user = TargetEntity())
			DebugDraw::Line(origin, user->CurrentAbsOrigin(), 0, 255, 0, true, 0.0f);
	}
	BaseClass::DrawDebugShapes();
}
