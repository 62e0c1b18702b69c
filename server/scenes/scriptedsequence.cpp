/*
 * Runs an NPC through a scripted performance: finds it, takes it over, brings it to the mark,
 * plays the named sequences and hands it back. A search think or an input leads to FindActorNPC
 * and then TakeOverActor, which sets the NPC's m_hCine and m_scriptState. From there the NPC calls
 * back as each sequence ends, through IsActionFinished, OnActionDone and OnPostIdleDone. Scripts
 * sharing a target name keep in step through m_iDelay and m_startTime, while m_hNextCine holds the
 * one script waiting for the same NPC. Cancelling can come in at any stage and undoes what the
 * takeover did.
 */
#include "server/scenes/scriptedsequence.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"

// The group and cancel code compares class names with this exact string before a static_cast, so
// the name and the class must stay paired.
REGISTER_ENTITY_FACTORY(scripted_sequence, CAI_ScriptedSequence);

namespace
{
// The longest catch-up of an NPC that became ready after its group started.
constexpr float kMaxCatchUp = 0.15f;
// The search think's retry interval.
constexpr float kSearchRetry = 1.0f;
// Self-removal follows the end of the script this long after.
constexpr float kRemoveDelay = 0.1f;
// A think time that means never.
constexpr float kSequenceNever = -1.0f;
} // namespace

// DEFINE_KEYFIELD entries are set from map keys and saved, while DEFINE_FIELD entries are only
// saved. Maps depend on the quoted names, which need not match the member: m_iszPreIdle is read
// from "m_iszIdle". A new member that must survive a save needs an entry here.
BEGIN_DATADESC(CAI_ScriptedSequence)
	DEFINE_KEYFIELD(m_iszEntry, FIELD_STRING, "m_iszEntry"),
	DEFINE_KEYFIELD(m_iszPreIdle, FIELD_STRING, "m_iszIdle"),
	DEFINE_KEYFIELD(m_iszPlay, FIELD_STRING, "m_iszPlay"),
	DEFINE_KEYFIELD(m_iszPostIdle, FIELD_STRING, "m_iszPostIdle"),
	DEFINE_KEYFIELD(m_iszCustomMove, FIELD_STRING, "m_iszCustomMove"),
	DEFINE_KEYFIELD(m_iszNextScript, FIELD_STRING, "m_iszNextScript"),
	DEFINE_KEYFIELD(m_iszEntity, FIELD_STRING, "m_iszEntity"),
	DEFINE_KEYFIELD(m_fMoveTo, FIELD_INTEGER, "m_fMoveTo"),
	DEFINE_KEYFIELD(m_flRadius, FIELD_FLOAT, "m_flRadius"),
	DEFINE_KEYFIELD(m_flRepeat, FIELD_FLOAT, "m_flRepeat"),
	DEFINE_FIELD(m_bIsPlayingEntry, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_bLoopActionSequence, FIELD_BOOLEAN, "m_bLoopActionSequence"),
	DEFINE_KEYFIELD(m_bSynchPostIdles, FIELD_BOOLEAN, "m_bSynchPostIdles"),
	DEFINE_FIELD(m_iDelay, FIELD_INTEGER),
	DEFINE_FIELD(m_startTime, FIELD_TIME),
	DEFINE_FIELD(m_bWaitForBeginSequence, FIELD_BOOLEAN),
	DEFINE_FIELD(m_saved_effects, FIELD_INTEGER),
	DEFINE_FIELD(m_savedFlags, FIELD_INTEGER),
	DEFINE_FIELD(m_interruptable, FIELD_BOOLEAN),
	DEFINE_FIELD(m_sequenceStarted, FIELD_BOOLEAN),
	DEFINE_FIELD(m_hTargetEnt, FIELD_EHANDLE),
	DEFINE_FIELD(m_hNextCine, FIELD_EHANDLE),
	DEFINE_FIELD(m_hLastFoundEntity, FIELD_EHANDLE),
	DEFINE_FIELD(m_hForcedTarget, FIELD_EHANDLE),
	DEFINE_FIELD(m_bDontCancelOtherSequences, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bForceSynch, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bThinking, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bInitiatedSelfDelete, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bIsTeleportingDueToMoveTo, FIELD_BOOLEAN),
	DEFINE_FIELD(m_matInteractionPosition, FIELD_VMATRIX),
	DEFINE_FIELD(m_hInteractionRelativeEntity, FIELD_EHANDLE),
	DEFINE_FIELD(m_bTargetWasAsleep, FIELD_BOOLEAN),
	DEFINE_FUNCTION(ScriptThink),
	DEFINE_INPUTFUNC(FIELD_VOID, "MoveToPosition", InputMoveToPosition),
	DEFINE_INPUTFUNC(FIELD_VOID, "BeginSequence", InputBeginSequence),
	DEFINE_INPUTFUNC(FIELD_VOID, "CancelSequence", InputCancelSequence),
	DEFINE_KEYFIELD(m_iPlayerDeathBehavior, FIELD_INTEGER, "onplayerdeath"),
	DEFINE_INPUTFUNC(FIELD_VOID, "ScriptPlayerDeath", InputScriptPlayerDeath),
	DEFINE_OUTPUT(m_OnBeginSequence, "OnBeginSequence"),
	DEFINE_OUTPUT(m_OnEndSequence, "OnEndSequence"),
	DEFINE_OUTPUT(m_OnPostIdleEndSequence, "OnPostIdleEndSequence"),
	DEFINE_OUTPUT(m_OnCancelSequence, "OnCancelSequence"),
	DEFINE_OUTPUT(m_OnCancelFailedSequence, "OnCancelFailedSequence"),
	DEFINE_OUTPUT(m_OnScriptEvent[0], "OnScriptEvent01"),
	DEFINE_OUTPUT(m_OnScriptEvent[1], "OnScriptEvent02"),
	DEFINE_OUTPUT(m_OnScriptEvent[2], "OnScriptEvent03"),
	DEFINE_OUTPUT(m_OnScriptEvent[3], "OnScriptEvent04"),
	DEFINE_OUTPUT(m_OnScriptEvent[4], "OnScriptEvent05"),
	DEFINE_OUTPUT(m_OnScriptEvent[5], "OnScriptEvent06"),
	DEFINE_OUTPUT(m_OnScriptEvent[6], "OnScriptEvent07"),
	DEFINE_OUTPUT(m_OnScriptEvent[7], "OnScriptEvent08"),
END_DATADESC()

CAI_ScriptedSequence *NpcScript(CAI_BaseNPC *npc)
{
	// The cast gives null when m_hCine holds an entity that is not a scripted sequence, so callers
	// treat such an NPC as having no script.
	return npc ? dynamic_cast<CAI_ScriptedSequence *>(npc->m_hCine.Get()) : nullptr;
}

CAI_BaseNPC *CAI_ScriptedSequence::TargetNPC() const
{
	return ToNPC(m_hTargetEnt.Get());
}

CAI_ScriptedSequence *CAI_ScriptedSequence::NextCine() const
{
	// Null does not prove that the handle is empty: the next script is looked up by name alone, so
	// it can be an entity of another class. AcceptsQueuedScript therefore tests the handle itself.
	return dynamic_cast<CAI_ScriptedSequence *>(m_hNextCine.Get());
}

template <class F>
void CAI_ScriptedSequence::ForEachGroupMember(F &&visit)
{
	// The walk includes this script, since it searches for its own name, and may meet entities of
	// other classes, so visitors check what they get. Each lookup continues from the member just
	// visited. An unnamed script has no group, and callers deal with that case before coming here.
	const char *name = GetEntityName();
	for (CBaseEntity *member = gEntList.FindEntityNamed(nullptr, name); member;
		 member = gEntList.FindEntityNamed(member, name))
		visit(member);
}

void CAI_ScriptedSequence::StartSearchThink(float when)
{
	SetThinkContext(static_cast<BASEPTR>(&CAI_ScriptedSequence::ScriptThink), 0.0f, nullptr);
	ScheduleThink(when);
}

// ---------------------------------------------------------------------------
// Spawn and level start

void CAI_ScriptedSequence::SpawnEntity()
{
	CollisionProp()->SetSolidKind(SOLID_NONE);
	// An unnamed script cannot be reached by name, so it starts searching by itself after a
	// second. A named one does so only with the start-on-spawn flag, and then holds its NPC until
	// BeginSequence clears m_bWaitForBeginSequence. Any other named script stays idle until an
	// input arrives.
	if (!*GetEntityName() || (m_spawnflags & SF_SCRIPT_START_ON_SPAWN))
	{
		m_sequenceStarted = false;
		m_bThinking = true;
		StartSearchThink(gpGlobals->m_flCurTime + kSearchRetry);
		if (*GetEntityName())
			m_bWaitForBeginSequence = true;
	}
	m_interruptable = (m_spawnflags & SF_SCRIPT_NOINTERRUPT) == 0;
	m_sequenceStarted = false;
	// Zero means never started. CancelGroup and CancelOne both test for it.
	m_startTime = 0.0f;
	m_hNextCine = nullptr;
	m_hLastFoundEntity = nullptr;
}

void CAI_ScriptedSequence::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// The lookup is made here and not in SpawnEntity because the named script may spawn later than
	// this one. Clearing an unresolved name matters: a name left set would make TakeOverActor keep
	// m_hNextCine from an earlier run.
	m_hNextCine = m_iszNextScript ? gEntList.FindEntityNamed(nullptr, m_iszNextScript) : nullptr;
	if (!m_hNextCine.Get())
		m_iszNextScript = nullptr;
}

int CAI_ScriptedSequence::GetCapabilityFlags()
{
	return BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION;
}

// ---------------------------------------------------------------------------
// Finding and taking the NPC

void CAI_ScriptedSequence::ScriptThink()
{
	// No NPC is taken until the navigation network is ready, so the search just tries again a
	// second later, without cancelling anything.
	if (g_pNetworkManager && !g_pNetworkManager->IsInitialized())
	{
		ScheduleThink(gpGlobals->m_flCurTime + kSearchRetry);
		return;
	}
	if (AcquireActor())
	{
		TakeOverActor();
		CAI_BaseNPC *npc = TargetNPC();
		DevMsg(2, "scripted_sequence \"%s\" using NPC \"%s\"(%s)\n", GetDebugLabel(this),
			m_iszEntity ? m_iszEntity : "", npc ? npc->GetEntityName() : "");
		return;
	}
	// One member without an NPC cancels the whole named group, including members that already hold
	// theirs. The cancel outputs fire again on each failed search, once per retry.
	CancelGroup();
	DevMsg(2, "scripted_sequence \"%s\" can't find NPC \"%s\"\n", GetDebugLabel(this), m_iszEntity ? m_iszEntity : "");
	ScheduleThink(gpGlobals->m_flCurTime + kSearchRetry);
}

// Returns the first candidate that can start now (answer 1), otherwise the last one that would
// accept this script in its queue (answer 2), otherwise null. With answers 2, 0, 2 the third
// candidate is returned; with 2, 1 the second is.
CAI_BaseNPC *CAI_ScriptedSequence::FindActorNPC()
{
	const char *entity = m_iszEntity ? m_iszEntity : "";
	const Vector &origin = CurrentAbsOrigin();
	bool byName = true;
	CBaseEntity *candidate = m_hForcedTarget.Get();
	const bool forced = candidate != nullptr;
	if (!forced)
	{
		// Class names are tried only when no entity matches by name. If a named match exists but
		// refuses, the search goes on through names and never falls back to the class.
		candidate = gEntList.FindEntityNamedNear(m_hLastFoundEntity.Get(), entity, origin, m_flRadius, this);
		if (!candidate)
		{
			byName = false;
			candidate = gEntList.FindEntityOfClassNear(m_hLastFoundEntity.Get(), entity, origin, m_flRadius);
		}
	}
	CAI_BaseNPC *queued = nullptr;
	while (candidate)
	{
		if (CAI_BaseNPC *npc = ToNPC(candidate))
		{
			const int answer = npc->ScriptMoveAllowed((m_spawnflags & SF_SCRIPT_OVERRIDESTATE) != 0, byName ? 1 : 0);
			if (answer == 1)
				return npc;
			if (answer == 2)
				queued = npc;
			else if (!(m_spawnflags & SF_SCRIPT_NO_COMPLAINTS))
				DevMsg("Found %s, but can't play!\n", entity);
		}
		// A forced target must answer 1. Even an offer to queue ends here, and the script removes
		// itself because there is no other candidate to try.
		if (forced)
		{
			Warning("Code forced %s(%s), to be the target of scripted sequence %s, but it can't play it.\n",
				candidate->GetClassname(), GetDebugLabel(candidate), GetDebugLabel(this));
			UTIL_RemoveEntity(this);
			return nullptr;
		}
		candidate = byName ? gEntList.FindEntityNamedNear(candidate, entity, origin, m_flRadius, this)
						   : gEntList.FindEntityOfClassNear(candidate, entity, origin, m_flRadius);
	}
	return queued;
}

bool CAI_ScriptedSequence::AcquireActor()
{
	CAI_BaseNPC *npc = FindActorNPC();
	// Remembering the last find makes the next search start after it, so repeated runs move
	// through the matching NPCs. A miss stores null and the next search begins at the start of the
	// list again. Without the flag the handle stays null and each search starts from the
	// beginning.
	if (m_spawnflags & SF_SCRIPT_SEARCH_CYCLICALLY)
		m_hLastFoundEntity = npc;
	m_hTargetEnt = npc;
	return npc != nullptr;
}

// Either starts this script on the target at once or, if the NPC already has a script, puts this
// one into that script's queue and leaves the NPC untouched. A queued script comes back here from
// the running script's OnPostIdleDone.
void CAI_ScriptedSequence::TakeOverActor()
{
	CAI_BaseNPC *npc = TargetNPC();
	if (!npc)
		return;
	npc->AndSpawnFlags(~SF_SCRIPT_NO_TELEPORT_AT_END);
	if (CAI_ScriptedSequence *running = NpcScript(npc))
	{
		// The queue has one place. The script pushed out loses its target so that it no longer
		// claims the NPC. A running script may queue itself to play again, and its own target must
		// then be kept.
		if (CAI_ScriptedSequence *displaced = running->NextCine())
		{
			if (displaced != running)
				displaced->m_hTargetEnt = nullptr;
			DevMsg(2, "script \"%s\" kicking script \"%s\" out of the queue\n", GetDebugLabel(this),
				GetDebugLabel(displaced));
		}
		running->m_hNextCine = this;
		return;
	}
	// Drops a script that queued during an earlier run. Only a next script named by the map stays
	// linked from one run to the next.
	if (!m_iszNextScript || !*m_iszNextScript)
		m_hNextCine = nullptr;

	npc->m_hGoalEnt = this;
	npc->m_flNextDecisionTime = 0.0f;
	npc->m_Efficiency = AIE_NORMAL;
	npc->m_hCine = this;
	npc->StoreTargetEntity(this);

	m_bTargetWasAsleep = npc->m_SleepState != AISS_AWAKE;
	if (m_bTargetWasAsleep)
		npc->WakeFromSleep(true);
	// An NPC that was asleep, or woke in this tick, is kept invisible until PlayScriptSequence
	// starts something other than the pre-action idle.
	if (m_bTargetWasAsleep || npc->WokeThisTick())
	{
		m_bTargetWasAsleep = true;
		npc->AddEffectFlags(EF_NODRAW);
	}

	// EF_NODRAW may have been added just above, so it is masked out. Otherwise a cancel before the
	// script starts would restore the saved effects and leave the NPC invisible.
	m_saved_effects = npc->m_fEffects & ~EF_NODRAW;
	npc->AddEffectFlags(m_fEffects);
	// ReleaseActorSchedule later uses these flags to tell whether the NPC was already flying
	// before the script.
	m_savedFlags = npc->m_fFlags;

	switch (m_fMoveTo)
	{
	case CINE_MOVETO_WAIT:
	case CINE_MOVETO_WAIT_FACING:
		npc->m_scriptState = SCRIPT_WAIT;
		break;
	case CINE_MOVETO_WALK:
		npc->m_scriptState = SCRIPT_WALK_TO_MARK;
		break;
	case CINE_MOVETO_RUN:
		npc->m_scriptState = SCRIPT_RUN_TO_MARK;
		break;
	case CINE_MOVETO_CUSTOM:
		npc->m_scriptState = SCRIPT_CUSTOM_MOVE_TO_MARK;
		break;
	case CINE_MOVETO_TELEPORT:
	{
		// The flag is true only during the TeleportTo call, so code reached from it can ask
		// IsTeleportingDueToMoveTo and tell this move from other teleports.
		m_bIsTeleportingDueToMoveTo = true;
		const Vector zero(0.0f, 0.0f, 0.0f);
		npc->TeleportTo(&CurrentAbsOrigin(), nullptr, &zero);
		m_bIsTeleportingDueToMoveTo = false;
		const float yaw = GetLocalAngles().y;
		if (CAI_Motor *motor = npc->GetMotor())
			motor->SetIdealYaw(yaw);
		npc->m_vecBaseVelocity = zero;
		// Stops clients from sliding the NPC smoothly between the old place and the mark.
		npc->AddEffectFlags(EF_NOINTERP);
		const QAngle &own = npc->GetLocalAngles();
		npc->AssignLocalAngles(QAngle(own.x, yaw, own.z));
		npc->m_scriptState = SCRIPT_WAIT;
		break;
	}
	default:
		break;
	}

	if (m_iDelay != 0)
		Warning("Scripted Sequence attempting to start twice. %s already has a delay.\n", GetDebugLabel(this));
	// The count must be in place before the NPC reports that it is ready, as IsDelayOver is true
	// whenever m_iDelay is below 1.
	UpdateGroupDelay(true);
	npc->m_IdealNPCState = NPC_STATE_SCRIPT;
}

// With the flag, a script adds one to its own count for each script in the group; without it, one
// is taken from every member. In a group of three each script counts to 3 when it takes its NPC,
// and three ready calls bring all counts to 0, which stamps a common m_startTime. An unnamed
// script simply goes from 1 to 0.
void CAI_ScriptedSequence::UpdateGroupDelay(bool delay)
{
	if (!*GetEntityName())
	{
		m_iDelay = delay ? 1 : 0;
		m_startTime = gpGlobals->m_flCurTime;
		return;
	}
	ForEachGroupMember([&](CBaseEntity *member) {
		// Entities of other classes can carry the same target name. The class check skips them and
		// makes the static_cast below valid.
		if (std::strcmp(member->GetClassname(), "scripted_sequence") != 0)
			return;
		auto *script = static_cast<CAI_ScriptedSequence *>(member);
		if (delay)
		{
			m_iDelay++;
			return;
		}
		script->m_iDelay--;
		if (script->m_iDelay <= 0)
			script->m_startTime = gpGlobals->m_flCurTime;
	});
}

// ---------------------------------------------------------------------------
// Playing

bool CAI_ScriptedSequence::PlayScriptSequence(CAI_BaseNPC *npc, string_t name, bool completeWhenEmpty)
{
	m_sequenceStarted = true;
	m_bIsPlayingEntry = name == m_iszEntry;
	if (!name && completeWhenEmpty)
	{
		OnActionDone(npc);
		return false;
	}
	if (!npc)
		return false;
	const char *text = name ? name : "";
	int sequence = npc->FindSequenceByName(text);
	if (sequence < 0)
	{
		Warning("%s: unknown scripted sequence \"%s\"\n", GetDebugLabel(npc), text);
		// An unknown name still plays something, sequence 0, so the script goes on to its end
		// instead of leaving the NPC stuck.
		sequence = 0;
	}
	int activity = npc->ActivityOfSequence(sequence);
	if (activity == ACT_INVALID)
		activity = ACT_IDLE;
	npc->SetActivityAndSequence(activity, sequence, activity, activity);
	npc->m_IdealActivity = activity;
	// The first sequence after the pre-action idle reveals an NPC that was hidden on waking.
	// EF_NOINTERP keeps the jump into the new pose from being blended.
	if (m_bTargetWasAsleep && name != m_iszPreIdle)
	{
		m_bTargetWasAsleep = false;
		npc->AndEffects(~EF_NODRAW);
		npc->AddEffectFlags(EF_NOINTERP);
	}
	return true;
}

bool CAI_ScriptedSequence::IsActionFinished(CAI_BaseNPC *npc)
{
	// The end of the entry is not the end of the action: the action is started here and the answer
	// is no. A named script starts it on the whole group, so the first member to finish its entry
	// moves the others on too.
	if (m_bIsPlayingEntry)
	{
		if (*GetEntityName())
			SyncGroupToSequence(SCRIPT_PLAYING, m_iszPlay, true);
		else
			PlayScriptSequence(npc, m_iszPlay, true);
		return false;
	}
	// A looping action ends only when the NPC has moved to the post-action idle, or after
	// EndActionLoop has cleared the flag.
	if (m_bLoopActionSequence)
		return npc && npc->m_scriptState == SCRIPT_POST_IDLE;
	return true;
}

void CAI_ScriptedSequence::OnActionDone(CAI_BaseNPC *npc)
{
	// A waiting script takes precedence over the post-action idle, which is then skipped so that
	// the NPC is handed over at once.
	const bool postIdle = m_iszPostIdle && !m_hNextCine.Get();
	if (m_bSynchPostIdles && *GetEntityName())
	{
		// The first member to finish puts the whole group into the post-action idle. Members that
		// finish later find their NPC already in that state and must not restart it.
		if (!npc || npc->m_scriptState != SCRIPT_POST_IDLE)
		{
			if (postIdle)
				SyncGroupToSequence(SCRIPT_POST_IDLE, m_iszPostIdle, true);
			else
				OnPostIdleDone(npc);
		}
	}
	else if (postIdle)
	{
		if (npc)
			npc->m_scriptState = SCRIPT_POST_IDLE;
		PlayScriptSequence(npc, m_iszPostIdle, false);
	}
	else
	{
		OnPostIdleDone(npc);
	}
	// Without a post-action idle, OnPostIdleDone has already run, so m_OnPostIdleEndSequence fires
	// before this output.
	m_OnEndSequence.FireWithoutValue(nullptr, this);
}

void CAI_ScriptedSequence::OnPostIdleDone(CAI_BaseNPC *npc)
{
	// The looping idle repeats until another script is queued. The output at the end of this
	// method fires after every pass, not just the last.
	if (m_iszPostIdle && (m_spawnflags & SF_SCRIPT_LOOP_IN_POST_IDLE) && !m_hNextCine.Get())
	{
		if (npc && (npc->m_debugOverlays & OVERLAY_NPC_SELECTED_BIT))
		{
			CAI_ScriptedSequence *script = NpcScript(npc);
			DevMsg(2, "Post Idle %s finished for %s\n",
				script && script->m_iszPostIdle ? script->m_iszPostIdle : "", GetDebugLabel(npc));
		}
		if (npc)
			npc->m_scriptState = SCRIPT_POST_IDLE;
		PlayScriptSequence(npc, m_iszPostIdle, false);
	}
	else
	{
		if (!(m_spawnflags & SF_SCRIPT_REPEATABLE))
		{
			// Removal is put off by a think so the entity still exists while the rest of this
			// method uses it. m_bInitiatedSelfDelete makes inputs do nothing in the meantime and
			// keeps PrepareForRemoval from reporting a cancel.
			SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_Remove), 0.0f, nullptr);
			ScheduleThink(gpGlobals->m_flCurTime + kRemoveDelay);
			m_bThinking = false;
			m_bInitiatedSelfDelete = true;
		}
		if (npc)
		{
			npc->EndScript();
			ReleaseActorSchedule(npc, m_savedFlags);
			CAI_ScriptedSequence *next = NextCine();
			// A script queued behind itself may run again only if it is repeatable, as otherwise
			// its removal is already scheduled. The NPC has to be free of its old script here,
			// because TakeOverActor would queue the next one instead of starting it.
			if (next && (next != this || (m_spawnflags & SF_SCRIPT_REPEATABLE)))
			{
				next->m_hTargetEnt = npc;
				next->TakeOverActor();
			}
		}
	}
	m_OnPostIdleEndSequence.FireWithoutValue(nullptr, this);
}

void CAI_ScriptedSequence::ReleaseActorSchedule(CAI_BaseNPC *npc, int savedFlags)
{
	if (!npc)
		return;
	// A dead ideal state is kept, so that ending a script cannot bring a dying NPC back to idle.
	if (npc->m_IdealNPCState != NPC_STATE_DEAD && npc->m_IdealNPCState != NPC_STATE_IDLE)
		npc->m_IdealNPCState = NPC_STATE_IDLE;
	// FL_FLY is taken away only if the NPC was playing a script sequence with movement and did not
	// fly before the script. A natural flyer keeps the flag.
	if (npc->CurrentTaskId() == TASK_PLAY_SCRIPT && !(savedFlags & FL_FLY) &&
		npc->SequenceHasMovement(npc->m_nSequence))
		npc->RemoveEntityFlags(FL_FLY);
	npc->ClearScheduleState();
}

void CAI_ScriptedSequence::SyncGroupToSequence(int scriptState, string_t name, bool wholeGroup)
{
	if (wholeGroup)
	{
		// Members are called with the group flag off, so the call does not spread again. They play
		// the name passed in, not the one in their own fields.
		ForEachGroupMember([&](CBaseEntity *member) {
			auto *script = dynamic_cast<CAI_ScriptedSequence *>(member);
			if (script && script != this)
				script->SyncGroupToSequence(scriptState, name, false);
		});
	}
	CAI_BaseNPC *npc = TargetNPC();
	if (!npc)
		return;
	m_startTime = gpGlobals->m_flCurTime;
	npc->m_scriptState = scriptState;
	PlayScriptSequence(npc, name, false);
	m_bForceSynch = true;
}

void CAI_ScriptedSequence::CatchUpToStart(CAI_BaseNPC *npc)
{
	m_bForceSynch = false;
	// A late NPC skips ahead by at most 0.15 seconds. If the group started at 10.0 and this runs
	// at 10.1, dt is 0.1, and a rate of 0.5 cycles per second gives cycle 0.05. At 10.4 dt is
	// limited to 0.15 and the cycle is 0.075. AutoMovement covers the same time so position and
	// pose agree.
	const float dt = std::clamp(gpGlobals->m_flCurTime - m_startTime, 0.0f, kMaxCatchUp);
	if (dt == 0.0f || !npc)
		return;
	npc->StoreCycle(dt * npc->SequenceCycleRate(npc->m_nSequence));
	npc->AutoMovement(dt);
}

void CAI_ScriptedSequence::FireBeginOutput()
{
	m_OnBeginSequence.FireWithoutValue(this, this);
}

void CAI_ScriptedSequence::FireScriptEventOutput(int event)
{
	if (event < 1 || event > 8)
		return;
	// Events are numbered from 1, so event 1 fires m_OnScriptEvent[0], the output named
	// OnScriptEvent01.
	m_OnScriptEvent[event - 1].FireWithoutValue(this, this);
}

// ---------------------------------------------------------------------------
// Cancelling

void CAI_ScriptedSequence::CancelGroup()
{
	DevMsg(2, "Cancelling script: %s\n", m_iszPlay ? m_iszPlay : "");
	// A script told to leave the others alone cancels only itself, but only once it has started.
	// Before that, its failure still cancels the group.
	if ((m_bDontCancelOtherSequences && m_startTime != 0.0f) || !*GetEntityName())
	{
		CancelOne(this, false);
		return;
	}
	ForEachGroupMember([](CBaseEntity *member) { CancelOne(member, false); });
}

void CAI_ScriptedSequence::CancelOne(CBaseEntity *entity, bool pretendSuccess)
{
	if (!entity || std::strcmp(entity->GetClassname(), "scripted_sequence") != 0)
		return;
	auto *script = static_cast<CAI_ScriptedSequence *>(entity);
	if (CAI_BaseNPC *npc = script->TargetNPC())
	{
		if (npc->m_NPCState == NPC_STATE_SCRIPT)
		{
			npc->m_scriptState = SCRIPT_CLEANUP;
			// The NPC's current script may not be the one being cancelled, so the saved flags come
			// from the current one. They are read before EndScript, while the NPC still refers to
			// it.
			CAI_ScriptedSequence *current = NpcScript(npc);
			const int savedFlags = current ? current->m_savedFlags : 0;
			npc->EndScript();
			script->ReleaseActorSchedule(npc, savedFlags);
		}
		else
		{
			// The NPC was claimed but had not entered the script state, so the links and effects
			// set by TakeOverActor are undone by hand.
			script->m_hTargetEnt = nullptr;
			npc->SetEffectFlags(script->m_saved_effects);
			npc->m_hCine = nullptr;
			npc->StoreTargetEntity(nullptr);
			npc->m_hGoalEnt = nullptr;
			npc->m_IdealNPCState = NPC_STATE_IDLE;
		}
	}
	script->m_iDelay = 0;
	if (pretendSuccess)
	{
		script->m_OnEndSequence.FireWithoutValue(nullptr, script);
		script->m_OnPostIdleEndSequence.FireWithoutValue(nullptr, script);
		return;
	}
	script->m_OnCancelSequence.FireWithoutValue(nullptr, script);
	// A cancel before the script ever started counts as a failure and fires this output in
	// addition to the cancel one.
	if (script->m_startTime == 0.0f)
		script->m_OnCancelFailedSequence.FireWithoutValue(nullptr, script);
}

void CAI_ScriptedSequence::PrepareForRemoval()
{
	// A script that removes itself has finished and let its NPC go: there is
	// nothing left to cancel, and no cancel to report.
	if (!m_bInitiatedSelfDelete)
		CancelOne(this, false);
	BaseClass::PrepareForRemoval();
}

// ---------------------------------------------------------------------------
// Inputs

void CAI_ScriptedSequence::InputMoveToPosition(inputdata_t &data)
{
	if (m_bInitiatedSelfDelete)
		return;
	if (CAI_BaseNPC *npc = TargetNPC())
	{
		// An NPC still on its way to the mark or waiting there needs nothing new. One already
		// playing is taken again, which queues this script if the NPC still has one.
		if ((npc->m_scriptState == SCRIPT_PLAYING || npc->m_scriptState == SCRIPT_POST_IDLE) &&
			npc->ScriptMoveAllowed((m_spawnflags & SF_SCRIPT_OVERRIDESTATE) != 0, 1) != 0)
		{
			TakeOverActor();
			m_bWaitForBeginSequence = true;
		}
		return;
	}
	m_sequenceStarted = false;
	m_bThinking = true;
	StartSearchThink(gpGlobals->m_flCurTime);
	m_bWaitForBeginSequence = true;
}

void CAI_ScriptedSequence::InputBeginSequence(inputdata_t &data)
{
	if (m_bInitiatedSelfDelete)
		return;
	// This alone releases an NPC that is already waiting at the mark. The rest handles a script
	// without an NPC and one whose action is already running.
	m_bWaitForBeginSequence = false;
	CAI_BaseNPC *npc = TargetNPC();
	if (!npc && m_hForcedTarget.Get() && AcquireActor())
		npc = TargetNPC();
	if (npc)
	{
		if ((npc->m_scriptState == SCRIPT_PLAYING || npc->m_scriptState == SCRIPT_POST_IDLE) &&
			npc->ScriptMoveAllowed((m_spawnflags & SF_SCRIPT_OVERRIDESTATE) != 0, 1) != 0)
			TakeOverActor();
		return;
	}
	m_sequenceStarted = false;
	m_bThinking = true;
	SetThinkContext(static_cast<BASEPTR>(&CAI_ScriptedSequence::ScriptThink), 0.0f, nullptr);
	// The pending think is dropped first because the search runs directly below. In the reverse
	// order this line would wipe out the retry that a failed ScriptThink schedules.
	ScheduleThink(kSequenceNever);
	ScriptThink();
}

void CAI_ScriptedSequence::InputCancelSequence(inputdata_t &data)
{
	if (m_bInitiatedSelfDelete)
		return;
	DevMsg(2, "InputCancelScript: Cancelling script '%s'\n", m_iszPlay ? m_iszPlay : "");
	// Stops a pending search, which could otherwise take an NPC after the cancel.
	if (m_bThinking)
	{
		SetThinkContext(nullptr, 0.0f, nullptr);
		ScheduleThink(kSequenceNever);
		m_bThinking = false;
	}
	CancelOne(this, false);
}

void CAI_ScriptedSequence::InputScriptPlayerDeath(inputdata_t &data)
{
	if (m_iPlayerDeathBehavior == 1)
		InputCancelSequence(data);
}

// ---------------------------------------------------------------------------
// Queue, interruption and interactions

bool CAI_ScriptedSequence::AcceptsQueuedScript()
{
	CAI_ScriptedSequence *queued = NextCine();
	if (!m_hNextCine.Get())
		return true;
	// A next script chosen by the map holds its place against any newcomer, and a high-priority
	// script does so below. Other queued scripts can be replaced.
	if (m_iszNextScript && *m_iszNextScript)
	{
		DevMsg(2, "%s is specified as the 'Next Script' and cannot be kicked out of the queue\n",
			GetDebugLabel(m_hNextCine.Get()));
		return false;
	}
	if (queued && (queued->m_spawnflags & SF_SCRIPT_HIGH_PRIORITY))
	{
		DevMsg(2, "%s is a priority script and cannot be kicked out of the queue\n", GetDebugLabel(queued));
		return false;
	}
	return true;
}

bool CAI_ScriptedSequence::IsInterruptAllowed()
{
	CAI_BaseNPC *npc = TargetNPC();
	return m_interruptable && npc && npc->m_lifeState == LIFE_ALIVE;
}

void CAI_ScriptedSequence::SetInterruptAllowed(bool allow)
{
	// The no-interrupt spawn flag wins over later requests, so m_interruptable keeps the false set
	// at spawn.
	if (!(m_spawnflags & SF_SCRIPT_NOINTERRUPT))
		m_interruptable = allow;
}

void CAI_ScriptedSequence::EndActionLoop(bool wholeGroup)
{
	m_bLoopActionSequence = false;
	if (!wholeGroup || !*GetEntityName())
		return;
	ForEachGroupMember([&](CBaseEntity *member) {
		auto *script = dynamic_cast<CAI_ScriptedSequence *>(member);
		if (script && script != this)
			script->EndActionLoop(false);
	});
}

void CAI_ScriptedSequence::ForceActor(CAI_BaseNPC *npc, bool dontCancelOthers)
{
	// FindActorNPC tries this handle before any search by name. The name is copied too, so
	// messages and name comparisons refer to the same NPC.
	m_hForcedTarget = npc;
	m_iszEntity = npc ? npc->m_iName : nullptr;
	m_bDontCancelOtherSequences = dontCancelOthers;
}

void CAI_ScriptedSequence::SetInteractionPose(CBaseEntity *partner, const Matrix4x4 &pose)
{
	m_matInteractionPosition = pose;
	m_hInteractionRelativeEntity = partner;
}

void CAI_ScriptedSequence::AdjustAutoMovement(Vector &position)
{
	CBaseEntity *partner = m_hInteractionRelativeEntity.Get();
	if (!partner || (m_iszEntry && !m_bIsPlayingEntry))
		return;
	// Only an animating partner has a cycle to measure the pull by.
	CBaseAnimating *animating = dynamic_cast<CBaseAnimating *>(partner);
	if (!animating)
		return;
	// The pose is relative to the partner's facing when the interaction began. For an NPC that yaw
	// is stored separately, as its current yaw may have changed since.
	QAngle baseAngles = partner->CurrentAbsAngles();
	if (CAI_BaseNPC *npc = ToNPC(partner))
		baseAngles.y = npc->m_flInteractionYaw;
	const Vector partnerOrigin = partner->CurrentAbsOrigin();

	// Where the partner's sequence began: its origin less the movement of
	// the sequence so far.
	Vector sequenceStart = partnerOrigin;
	Vector moved;
	QAngle turned;
	if (animating->SequenceMovementBetween(animating->m_nSequence, 0.0f, animating->m_flCycle, moved, turned))
	{
		Vector rotated;
		// The movement is in the sequence's own space and has to be turned to world space first.
		// With the partner at (100, 0), a movement of (20, 0) and a yaw of 90, the turned movement
		// is (0, 20) and the start is (100, -20).
		VectorRotateYaw(moved, baseAngles.y, rotated);
		sequenceStart = partnerOrigin - rotated;
	}
	Matrix4x4 desired;
	ConcatMatrix4x4(AnglesOriginToMatrix4x4(sequenceStart, baseAngles), m_matInteractionPosition, desired);
	Vector desiredOrigin;
	desired.GetTranslation(desiredOrigin);
	const Vector before = position;
	// The pull grows with the partner's cycle. From x 100 toward 110, cycle 0.5 gives 105 and
	// cycle 1 gives exactly 110, so the NPC is in place when the partner's sequence ends.
	position = position + (desiredOrigin - position) * animating->m_flCycle;

	if (ai_debug_dyninteractions.GetInt() != 2)
		return;
	CBaseEntity *npc = m_hTargetEnt.Get();
	const Vector npcOrigin = npc ? npc->CurrentAbsOrigin() : before;
	Msg("--\n%s current org: %f %f\n", CBaseEntity::GetDebugLabel(npc), npcOrigin.x, npcOrigin.y);
	Msg("%s current org: %f %f", CBaseEntity::GetDebugLabel(partner), partnerOrigin.x, partnerOrigin.y);
	Msg(", relative to sequence start: %f %f\n", sequenceStart.x, sequenceStart.y);
	Msg("Desired Origin for %s: %f %f\n", CBaseEntity::GetDebugLabel(npc), desiredOrigin.x, desiredOrigin.y);
	Msg("Automovement's output origin: %f %f\n", position.x, position.y);
	Msg("Vector from automovement to desired: %f %f\n", desiredOrigin.x - position.x, desiredOrigin.y - position.y);
	DebugDraw::Box(partnerOrigin, Vector(-2, -2, -2), Vector(2, 2, 2), 0, 255, 0, 8, 0.1f);
	DebugDraw::Box(sequenceStart, Vector(-3, -3, -3), Vector(3, 3, 3), 255, 0, 0, 8, 0.1f);
	QAngle desiredAngles;
	Matrix4x4ToAngles(desired, desiredAngles);
	DebugDraw::Axes(desiredOrigin, desiredAngles, 5.0f, true, 0.1f);
}

const char *CAI_ScriptedSequence::FindSpawnPreIdle(CAI_BaseNPC *npc)
{
	if (!npc)
		return nullptr;
	for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, "scripted_sequence"); entity;
		 entity = gEntList.FindEntityOfClass(entity, "scripted_sequence"))
	{
		auto *script = dynamic_cast<CAI_ScriptedSequence *>(entity);
		// The first matching script decides, even when it has no pre-action idle, in which case
		// the result is null.
		if (script && (script->m_spawnflags & SF_SCRIPT_START_ON_SPAWN) && script->m_iszEntity == npc->m_iName)
			return script->m_iszPreIdle;
	}
	return nullptr;
}

// ---------------------------------------------------------------------------
// Debug overlays

int CAI_ScriptedSequence::DrawDebugText()
{
	int line = BaseClass::DrawDebugText();
	if (!(m_debugOverlays & OVERLAY_TEXT_BIT))
		return line;
	// Indexed by m_fMoveTo, so the order must follow ScriptMoveTo_t. The range check below keeps a
	// bad map value from reading past the end.
	static const char *const kMoveToLabels[] = {"Moveto: Wait", "Moveto: Walk to Mark", "Moveto: Run to Mark",
		"Moveto: Custom move to Mark", "Moveto: Teleport to Mark", "Moveto: Wait Facing"};
	char text[512];
	// Each call moves line down by one, and the method returns the next free line for further
	// text.
	auto show = [&](const char *textLine) { DrawOverlayText(line++, textLine, 0.0f, 255, 255, 255, 255); };
	CBaseEntity *target = m_hTargetEnt.Get();
	snprintf(text, sizeof(text), "Target: %s", target ? GetDebugLabel(target) : "None");
	show(text);
	if (m_fMoveTo >= 0 && m_fMoveTo <= CINE_MOVETO_WAIT_FACING)
		show(kMoveToLabels[m_fMoveTo]);
	snprintf(text, sizeof(text), "Thinking: %s", m_bThinking ? "Yes" : "No");
	show(text);
	if (*GetEntityName())
	{
		snprintf(text, sizeof(text), "Delay: %d", m_iDelay);
		show(text);
	}
	snprintf(text, sizeof(text), "Start Time: %f", static_cast<double>(m_startTime));
	show(text);
	snprintf(text, sizeof(text), "Sequence has started: %s", m_sequenceStarted ? "Yes" : "No");
	show(text);
	snprintf(text, sizeof(text), "Cancel Other Sequences: %s", m_bDontCancelOtherSequences ? "No" : "Yes");
	show(text);
	if (m_bWaitForBeginSequence)
		show("Is waiting for BeingSequence");
	if (m_bIsPlayingEntry)
		show("Is playing entry");
	if (m_bLoopActionSequence)
		show("Will loop action sequence");
	if (m_bSynchPostIdles)
		show("Will synch post idles");
	return line;
}

void CAI_ScriptedSequence::DrawDebugShapes()
{
	BaseClass::DrawDebugShapes();
	CBaseEntity *target = m_hTargetEnt.Get();
	if (!(m_debugOverlays & OVERLAY_TEXT_BIT) || !target)
		return;
	DebugDraw::HorizontalArrow(CurrentAbsOrigin(), target->CurrentAbsOrigin(), 16.0f, 0, 255, 0, 64, true, 0.0f);
}
