/*
 * Runs a quarter-second polling loop over a list of watched actors, held with their hold and
 * timeout timers in m_ElementList. StartEvaluation resolves the target and actor names, fills the
 * list and schedules EvaluationThink, which passes the actor, player and target through
 * EvaluatorTable and fires outputs from the result. StopEvaluation ends the loop but leaves the
 * list alone, so enabling again resumes with the elements already there. m_fDisabled says whether
 * the loop runs, while m_bLeaveAsleep says whether a newly spawned NPC may start it. SpawnEntity
 * has to run before the first test because it prepares the proximity testers.
 */
#include "server/ai_behaviors/ai_scriptconditions.h"

#include <cmath>

#include "engine/contents.h"
#include "game_shared/save/utlvectordataops.h"
#include "server/ai/ai_basenpc.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/checkclient.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

ConVar ai_debugscriptconditions("ai_debugscriptconditions", "0", 0);

REGISTER_ENTITY_FACTORY(ai_script_conditions, CAI_ScriptConditions);

BEGIN_SIMPLE_DATADESC(CAI_ProxTester)
	DEFINE_FIELD(m_distSq, FIELD_FLOAT),
	DEFINE_FIELD(m_fInside, FIELD_BOOLEAN),
END_DATADESC()

BEGIN_SIMPLE_DATADESC(CAI_ScriptConditionsElement)
	DEFINE_FIELD(m_hActor, FIELD_EHANDLE),
	DEFINE_EMBEDDED(m_Timer),
	DEFINE_EMBEDDED(m_Timeout),
END_DATADESC()

namespace
{
// Lets the save system write and read m_ElementList as a whole, using the element's own data
// description above.
CUtlVectorDataOps<CAI_ScriptConditionsElement> g_ScriptConditionsElementOps;

float ScriptConditionsNow()
{
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}

// The player in a one-player game, else none.
CBasePlayer *ScriptConditionsPlayer()
{
	// With more than one client slot there is no single player to test, so the evaluators receive
	// null. The proximity and line-of-sight tests then pass, but a negative field of view fails in
	// LookTest.
	if (!gpGlobals || gpGlobals->m_nMaxClients > 1)
		return nullptr;
	return UTIL_SinglePlayerHost();
}

// NPC states as levels: idle 0, alert 1, combat 2, anything else none (-1).
int StateLevel(int state)
{
	switch (state)
	{
	case NPC_STATE_IDLE:
		return 0;
	case NPC_STATE_ALERT:
		return 1;
	case NPC_STATE_COMBAT:
		return 2;
	default:
		return -1;
	}
}

// A tri-state setting against a fact: 2 passes, else the setting names the
// fact's required value.
bool TriState(int setting, bool fact)
{
	// Settings other than 0 and 2 act like 1: a setting of 3 passes on a true fact and fails on a
	// false one.
	return setting == 2 || (fact ? setting != 0 : setting == 0);
}
} // namespace

// m_hActor, m_Timer and m_Timeout describe a single watched actor outside the list; AfterRestore
// moves them into m_ElementList. The string keys are the names map data uses, so renaming a member
// is harmless to maps but changing its key is not.
BEGIN_DATADESC(CAI_ScriptConditions)
	DEFINE_OUTPUT(m_OnConditionsSatisfied, "OnConditionsSatisfied"),
	DEFINE_OUTPUT(m_OnConditionsTimeout, "OnConditionsTimeout"),
	DEFINE_OUTPUT(m_NoValidActors, "NoValidActors"),
	DEFINE_KEYFIELD(m_fDisabled, FIELD_BOOLEAN, "StartDisabled"),
	DEFINE_FIELD(m_bLeaveAsleep, FIELD_BOOLEAN),
	DEFINE_FIELD(m_hTarget, FIELD_EHANDLE),
	DEFINE_KEYFIELD(m_flRequiredTime, FIELD_FLOAT, "RequiredTime"),
	DEFINE_FIELD(m_hActor, FIELD_EHANDLE),
	DEFINE_EMBEDDED(m_Timer),
	DEFINE_EMBEDDED(m_Timeout),
	DEFINE_KEYFIELD(m_fMinState, FIELD_INTEGER, "MinimumState"),
	DEFINE_KEYFIELD(m_fMaxState, FIELD_INTEGER, "MaximumState"),
	DEFINE_KEYFIELD(m_fScriptStatus, FIELD_INTEGER, "ScriptStatus"),
	DEFINE_KEYFIELD(m_fActorSeePlayer, FIELD_INTEGER, "ActorSeePlayer"),
	DEFINE_KEYFIELD(m_Actor, FIELD_STRING, "Actor"),
	DEFINE_KEYFIELD(m_flPlayerActorProximity, FIELD_FLOAT, "PlayerActorProximity"),
	DEFINE_EMBEDDED(m_PlayerActorProxTester),
	DEFINE_KEYFIELD(m_flPlayerActorFOV, FIELD_FLOAT, "PlayerActorFOV"),
	DEFINE_KEYFIELD(m_bPlayerActorFOVTrueCone, FIELD_BOOLEAN, "PlayerActorFOVTrueCone"),
	DEFINE_KEYFIELD(m_fPlayerActorLOS, FIELD_INTEGER, "PlayerActorLOS"),
	DEFINE_KEYFIELD(m_fActorSeeTarget, FIELD_INTEGER, "ActorSeeTarget"),
	DEFINE_KEYFIELD(m_flActorTargetProximity, FIELD_FLOAT, "ActorTargetProximity"),
	DEFINE_EMBEDDED(m_ActorTargetProxTester),
	DEFINE_KEYFIELD(m_flPlayerTargetProximity, FIELD_FLOAT, "PlayerTargetProximity"),
	DEFINE_EMBEDDED(m_PlayerTargetProxTester),
	DEFINE_KEYFIELD(m_flPlayerTargetFOV, FIELD_FLOAT, "PlayerTargetFOV"),
	DEFINE_KEYFIELD(m_bPlayerTargetFOVTrueCone, FIELD_BOOLEAN, "PlayerTargetFOVTrueCone"),
	DEFINE_KEYFIELD(m_fPlayerTargetLOS, FIELD_INTEGER, "PlayerTargetLOS"),
	DEFINE_KEYFIELD(m_fPlayerBlockingActor, FIELD_INTEGER, "PlayerBlockingActor"),
	DEFINE_KEYFIELD(m_fActorInPVS, FIELD_INTEGER, "ActorInPVS"),
	DEFINE_KEYFIELD(m_flMinTimeout, FIELD_FLOAT, "MinTimeout"),
	DEFINE_KEYFIELD(m_flMaxTimeout, FIELD_FLOAT, "MaxTimeout"),
	DEFINE_CUSTOM_FIELD(m_ElementList, &g_ScriptConditionsElementOps),
	DEFINE_FUNCTION(EvaluationThink),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
END_DATADESC()

const CAI_ScriptConditions::EvaluatorInfo_t CAI_ScriptConditions::EvaluatorTable[CAI_ScriptConditions::kEvaluatorCount] = {
	{&CAI_ScriptConditions::EvalActorSeePlayer, "ActorSeePlayer"},
	{&CAI_ScriptConditions::EvalState, "State"},
	{&CAI_ScriptConditions::EvalPlayerActorProximity, "PlayerActorProximity"},
	{&CAI_ScriptConditions::EvalPlayerTargetProximity, "PlayerTargetProximity"},
	{&CAI_ScriptConditions::EvalActorTargetProximity, "ActorTargetProximity"},
	{&CAI_ScriptConditions::EvalPlayerBlockingActor, "PlayerBlockingActor"},
	{&CAI_ScriptConditions::EvalPlayerActorLook, "PlayerActorLook"},
	{&CAI_ScriptConditions::EvalPlayerTargetLook, "PlayerTargetLook"},
	{&CAI_ScriptConditions::EvalActorSeeTarget, "ActorSeeTarget"},
	{&CAI_ScriptConditions::EvalPlayerActorLOS, "PlayerActorLOS"},
	{&CAI_ScriptConditions::EvalPlayerTargetLOS, "PlayerTargetLOS"},
};

// Compares squared distances, which avoids a square root. Init keeps the sign of the setting in
// m_fInside, since squaring loses it. With a setting of 100, entities 60 apart give 3600 < 10000,
// true, which matches m_fInside and passes. With -100 the same pair fails, while a pair exactly
// 100 apart passes because the comparison is strict.
bool CAI_ProxTester::Check(CBaseEntity *first, CBaseEntity *second)
{
	// A distance of 0 means no test. Without this exit nothing could be below 0, and m_fInside
	// being false would still pass, but only after reading both origins.
	if (m_distSq == 0.0f)
		return true;
	const Vector delta = first->CurrentAbsOrigin() - second->CurrentAbsOrigin();
	return (DotProduct(delta, delta) < m_distSq) == m_fInside;
}

CAI_ScriptConditions::CAI_ScriptConditions()
{
	m_hTarget = nullptr;
	m_hActor = nullptr;
}

CAI_ScriptConditions::~CAI_ScriptConditions()
{
	m_ElementList.Purge();
}

// ---------------------------------------------------------------------------
// Lifecycle.

void CAI_ScriptConditions::SpawnEntity()
{
	// The testers hold squares taken from the key values at this point. Changing a proximity
	// member later has no effect until Init is called again.
	m_PlayerActorProxTester.Init(m_flPlayerActorProximity);
	m_PlayerTargetProxTester.Init(m_flPlayerTargetProximity);
	m_ActorTargetProxTester.Init(m_flActorTargetProximity);
	// An entity that starts disabled also ignores NPC spawns until InputEnable clears this flag.
	m_bLeaveAsleep = m_fDisabled;
}

// Evaluation starts here rather than in SpawnEntity because StartEvaluation looks its actors and
// target up by name, so they need to exist already.
void CAI_ScriptConditions::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	if (!m_fDisabled)
		StartEvaluation();
}

void CAI_ScriptConditions::AfterRestore()
{
	BaseClass::AfterRestore();
	// Converts a restored single-actor state into a list element with its timers as they were, so
	// elapsed waiting time is not lost. Clearing m_hActor afterwards keeps a later save and
	// restore from adding the same actor twice.
	if (CBaseEntity *actor = m_hActor.Get())
	{
		CAI_ScriptConditionsElement element;
		element.m_hActor = actor;
		element.m_Timer = m_Timer;
		element.m_Timeout = m_Timeout;
		m_ElementList.AddToTail(element);
		m_hActor = nullptr;
	}
	// An active entity without an actor name still needs one element, with a null actor, because
	// EvaluationThink does its tests per element.
	if (m_ElementList.Count() == 0 && !(m_Actor && m_Actor[0]) && !m_fDisabled)
		AddElement(nullptr);
}

void CAI_ScriptConditions::PrepareForRemoval()
{
	// Unregister first, so that the entity list does not call OnEntitySpawned on an object that is
	// being removed.
	gEntList.RemoveEntityListener(this);
	BaseClass::PrepareForRemoval();
	m_ElementList.Purge();
}

void CAI_ScriptConditions::OnEntitySpawned(CBaseEntity *entity)
{
	// Disabled alone is not enough to ignore the spawn. If Enable found no NPC of the name,
	// StartEvaluation stopped itself but m_bLeaveAsleep stayed false, so a matching NPC spawning
	// later gets past this test and starts the evaluation.
	if (m_fDisabled && m_bLeaveAsleep)
		return;
	CAI_BaseNPC *npc = dynamic_cast<CAI_BaseNPC *>(entity);
	if (!npc)
		return;
	const char *name = m_Actor ? m_Actor : "";
	const char *npcName = npc->m_iName ? npc->m_iName : "";
	if (V_CompareNoCase(name, npcName) == 0 && !IsActorInList(npc))
	{
		// Added before StartEvaluation, so that the list is not empty there and the checks for a
		// missing actor are skipped. IsActorInList keeps the name search in StartEvaluation from
		// adding this NPC again.
		AddElement(npc);
		if (m_fDisabled && !m_bLeaveAsleep)
			StartEvaluation();
	}
}

void CAI_ScriptConditions::InputEnable(inputdata_t &data)
{
	// Cleared before starting, since StartEvaluation may stop at once for want of an NPC and
	// should then still be woken by a spawn.
	m_bLeaveAsleep = false;
	StartEvaluation();
}

void CAI_ScriptConditions::InputDisable(inputdata_t &data)
{
	m_bLeaveAsleep = true;
	StopEvaluation();
}

// Leaves m_bLeaveAsleep and m_ElementList untouched: InputDisable sets the former itself, and
// EvaluationThink purges the latter when it has finished.
void CAI_ScriptConditions::StopEvaluation()
{
	SetThinkContext(nullptr, 0.0f, nullptr);
	m_fDisabled = true;
}

void CAI_ScriptConditions::AddElement(CBaseEntity *actor)
{
	const float now = ScriptConditionsNow();
	CAI_ScriptConditionsElement element;
	element.m_hActor = actor;
	// A maximum of 0 or less turns the random draw off and uses the minimum exactly. The draw is
	// made per element, so two actors with limits of 5 and 10 can time out at different moments.
	const float timeout = m_flMaxTimeout > 0.0f ? RandomFloat(m_flMinTimeout, m_flMaxTimeout) : m_flMinTimeout;
	element.m_Timeout = CSimTimer(timeout);
	element.m_Timeout.Set(now);
	element.m_Timer = CSimTimer(m_flRequiredTime);
	// With no required time the hold timer is not started here, so conditions that pass on the
	// first test need no waiting period.
	if (m_flRequiredTime > 0.0f)
		element.m_Timer.Set(now);
	m_ElementList.AddToTail(element);
}

bool CAI_ScriptConditions::IsActorInList(CBaseEntity *entity)
{
	for (int i = 0; i < m_ElementList.Count(); i++)
	{
		if (m_ElementList[i].m_hActor.Get() == entity)
			return true;
	}
	return false;
}

void CAI_ScriptConditions::StartEvaluation()
{
	// The target is resolved once per start. If none is found the handle is null and the tests
	// involving the target pass; a target spawned later is picked up only by the next start.
	m_hTarget = gEntList.FindEntityNamed(nullptr, m_target ? m_target : "");
	const char *actorName = m_Actor ? m_Actor : "";
	CBaseEntity *found = gEntList.FindEntityNamed(nullptr, actorName);
	const bool actorNamed = actorName[0] != '\0';
	// These checks apply only to an empty list. Elements kept from an earlier run, or just added
	// by OnEntitySpawned, let the evaluation go on without them.
	if (m_ElementList.Count() == 0)
	{
		if (actorNamed && !found)
		{
			DevMsg("Warning: Spawning AI script conditions (%s) associated with an non-existant NPC\n",
				GetDebugLabel(this));
			m_NoValidActors.FireWithoutValue(this, this);
			StopEvaluation();
			return;
		}
		// Only the first entity of the name is checked here; the loop below skips further ones
		// that are not NPCs.
		if (found && !dynamic_cast<CAI_BaseNPC *>(found))
		{
			Warning("Script condition warning: warning actor is not an NPC\n");
			StopEvaluation();
			return;
		}
	}
	if (actorNamed)
	{
		// Passing the previous entity continues the search after it, which collects all NPCs
		// sharing the name. Those already listed keep their running timers.
		for (CBaseEntity *entity = found; entity; entity = gEntList.FindEntityNamed(entity, actorName))
		{
			if (dynamic_cast<CAI_BaseNPC *>(entity) && !IsActorInList(entity))
				AddElement(entity);
		}
	}
	else
	{
		AddElement(nullptr);
	}
	m_fDisabled = false;
	SetThinkContext(static_cast<BASEPTR>(&CAI_ScriptConditions::EvaluationThink), 0.0f, nullptr);
	ScheduleThink(ScriptConditionsNow() + 0.25f);
}

// ---------------------------------------------------------------------------
// The evaluators.

bool CAI_ScriptConditions::EvalActorSeePlayer(CAI_BaseNPC *actor, CBasePlayer *player, CBaseEntity *target)
{
	// Reads the see-player condition the NPC already holds instead of tracing a line. Without an
	// actor the test passes, as it does in the other evaluators that need one.
	if (m_fActorSeePlayer == 2 || !actor)
		return true;
	return (actor->HasConditionBit(COND_SEE_PLAYER) ? 1 : 0) == m_fActorSeePlayer;
}

bool CAI_ScriptConditions::EvalState(CAI_BaseNPC *actor, CBasePlayer *player, CBaseEntity *target)
{
	if (!actor)
		return true;
	const int level = StateLevel(actor->m_NPCState);
	// States without a level pass only when the NPC is in the script state and m_fScriptStatus is
	// above 0, so 1 and 2 both allow it and 0 refuses it. The minimum and maximum are not
	// consulted.
	if (level == -1)
		return actor->m_NPCState == NPC_STATE_SCRIPT && m_fScriptStatus > 0;
	const int minimum = StateLevel(m_fMinState);
	const int maximum = StateLevel(m_fMaxState);
	// Reversed limits could never be met, so the whole evaluation is switched off rather than
	// failing four times a second. The check is reached only with an actor in the idle, alert or
	// combat state.
	if (maximum < minimum)
	{
		DevMsg("Script condition warning: Invalid setting for Maximum/Minimum state\n");
		StopEvaluation();
		return false;
	}
	// Both ends are included: a minimum of idle (0) and a maximum of alert (1) accept those two
	// and refuse combat (2).
	return minimum <= level && level <= maximum;
}

bool CAI_ScriptConditions::EvalPlayerActorProximity(CAI_BaseNPC *actor, CBasePlayer *player, CBaseEntity *target)
{
	return !actor || !player || m_PlayerActorProxTester.Check(player, actor);
}

bool CAI_ScriptConditions::EvalPlayerTargetProximity(CAI_BaseNPC *actor, CBasePlayer *player, CBaseEntity *target)
{
	return !target || !player || m_PlayerTargetProxTester.Check(player, target);
}

bool CAI_ScriptConditions::EvalActorTargetProximity(CAI_BaseNPC *actor, CBasePlayer *player, CBaseEntity *target)
{
	return !target || !actor || m_ActorTargetProxTester.Check(actor, target);
}

bool CAI_ScriptConditions::EvalPlayerBlockingActor(CAI_BaseNPC *actor, CBasePlayer *player, CBaseEntity *target)
{
	// No test of the player standing in the actor's way exists: asking for
	// one (1) never passes.
	return m_fPlayerBlockingActor != 1;
}

// Finds whether the entity lies in a cone around the player's facing, then lets the sign of fov
// decide which side passes. Without a player, or from 360 degrees up, no angle is measured and the
// result is simply whether fov is non-negative.
bool CAI_ScriptConditions::LookTest(CBasePlayer *player, CBaseEntity *entity, float fov, bool trueCone)
{
	CBaseCombatCharacter *character = player ? player->AsCombatCharacter() : nullptr;
	if (fov < 360.0f && character)
	{
		const Vector facing = trueCone ? character->EyeFacing3D() : character->EyeFacing2D();
		Vector direction = entity->GetEyePoint() - player->GetEyePoint();
		// The flat test ignores height, so an entity far above the player but straight ahead still
		// counts as looked at.
		if (!trueCone)
			direction.z = 0.0f;
		const float length = direction.Length();
		// Guards against dividing by zero when the eye points coincide; the direction then stays
		// zero and its dot product is 0.
		if (length > 0.0f)
			direction = direction * (1.0f / length);
		// fov is the full width of the cone, so half of it is compared. For 90 the limit is cos 45
		// degrees, about 0.707. Cosine is even, so -90 gives the same limit and only the returned
		// value flips: a dot product of 0.5 is outside the cone, failing for 90 and passing for
		// -90.
		const float halfAngle = fov * 0.5f * 3.14159265358979f / 180.0f;
		if (DotProduct(facing, direction) < cosf(halfAngle))
			return fov < 0.0f;
	}
	return fov >= 0.0f;
}

bool CAI_ScriptConditions::EvalPlayerActorLook(CAI_BaseNPC *actor, CBasePlayer *player, CBaseEntity *target)
{
	return !actor || LookTest(player, actor, m_flPlayerActorFOV, m_bPlayerActorFOVTrueCone);
}

bool CAI_ScriptConditions::EvalPlayerTargetLook(CAI_BaseNPC *actor, CBasePlayer *player, CBaseEntity *target)
{
	return !target || LookTest(player, target, m_flPlayerTargetFOV, m_bPlayerTargetFOVTrueCone);
}

bool CAI_ScriptConditions::EvalActorSeeTarget(CAI_BaseNPC *actor, CBasePlayer *player, CBaseEntity *target)
{
	if (m_fActorSeeTarget == 2 || !target || !actor)
		return true;
	// The view cone is tested first, so the line of sight is checked only for a target the actor
	// is facing. Both must hold to count as seen.
	const bool seen = actor->EntityInViewCone(target) && actor->CanSeeEntity(target, MASK_BLOCKLOS, nullptr);
	return (seen && m_fActorSeeTarget == 1) || (!seen && m_fActorSeeTarget == 0);
}

bool CAI_ScriptConditions::EvalPlayerActorLOS(CAI_BaseNPC *actor, CBasePlayer *player, CBaseEntity *target)
{
	if (m_fPlayerActorLOS == 2 || !actor || !player || !player->AsCombatCharacter())
		return true;
	return TriState(m_fPlayerActorLOS, actor->CanSeeEntity(player, MASK_BLOCKLOS, nullptr));
}

bool CAI_ScriptConditions::EvalPlayerTargetLOS(CAI_BaseNPC *actor, CBasePlayer *player, CBaseEntity *target)
{
	if (m_fPlayerTargetLOS == 2 || !target || !player || !player->AsCombatCharacter())
		return true;
	// Sight is tested from the target towards the player, without regard to where the player
	// looks; EvalPlayerTargetLook covers that.
	return TriState(m_fPlayerTargetLOS, target->CanSeeEntity(player, MASK_BLOCKLOS, nullptr));
}

bool CAI_ScriptConditions::EvalActorInPVS(CAI_BaseNPC *actor, CBasePlayer *player, CBaseEntity *target)
{
	if (m_fActorInPVS == 2 || !actor)
		return true;
	// The actor counts as visible only if the edict found is the player's own. With no player the
	// fact is false, so a setting of 1 fails and 0 passes.
	ServerEdict *visible = UTIL_ClientVisibleFrom(actor->GetEdict());
	return TriState(m_fActorInPVS, player && visible && visible == player->GetEdict());
}

// ---------------------------------------------------------------------------
// Evaluation.

void CAI_ScriptConditions::EvaluationThink()
{
	if (m_fDisabled)
		return;
	const float now = ScriptConditionsNow();
	const bool debug = ai_debugscriptconditions.GetInt() != 0;
	const bool actorNamed = m_Actor && m_Actor[0];
	CBasePlayer *player = ScriptConditionsPlayer();
	CBaseEntity *target = m_hTarget.Get();
	int done = 0;
	int i = 0;
	while (i < m_ElementList.Count())
	{
		CAI_ScriptConditionsElement &element = m_ElementList[i];
		CBaseEntity *actorEntity = element.m_hActor.Get();
		// A null actor is normal when no name is set; with a name it means the watched NPC is
		// gone.
		if (actorNamed && !actorEntity)
		{
			if (m_ElementList.Count() == 1)
			{
				DevMsg("Warning: Active AI script conditions associated with an non-existant or destroyed NPC\n");
				m_NoValidActors.FireWithoutValue(this, this);
			}
			done++;
			m_ElementList.Remove(i);
			// No i++ here: removal moves the next element down to index i. The element reference
			// must not be used after the removal.
			continue;
		}
		// Checked before the conditions, so an element whose timeout has run out fires the timeout
		// even if its conditions would pass in this same test.
		if (m_flMinTimeout > 0.0f && element.m_Timeout.Expired(now))
		{
			if (debug)
				DevMsg("%s firing output OnConditionsTimeout (%f seconds)\n", m_iName ? m_iName : "",
					static_cast<double>(element.m_Timeout.Interval()));
			done++;
			m_OnConditionsTimeout.FireWithoutValue(this, this);
			i++;
			continue;
		}
		CAI_BaseNPC *actor = dynamic_cast<CAI_BaseNPC *>(actorEntity);
		bool passed = true;
		// The table order decides which failure the debug output names, and the evaluators that
		// call CanSeeEntity sit at its end, reached only when the earlier ones passed.
		for (const EvaluatorInfo_t &evaluator : EvaluatorTable)
		{
			if (!(this->*evaluator.pfnEvaluator)(actor, player, target))
			{
				// One failure restarts the full hold time. With RequiredTime 3, conditions that
				// held for 2.5 seconds and then failed once must hold for 3 seconds again.
				element.m_Timer.Set(now);
				if (debug)
					DevMsg("%s failed on: %s\n", GetDebugLabel(this), evaluator.pszName);
				passed = false;
				break;
			}
		}
		if (passed)
		{
			if (debug)
			{
				const float wait = element.m_Timer.NextTime() - now;
				DevMsg("%s waiting... %f\n", GetDebugLabel(this), static_cast<double>(wait > 0.0f ? wait : 0.0f));
			}
			if (element.m_Timer.Expired(now))
			{
				if (debug)
					DevMsg("%s firing output OnConditionsSatisfied\n", GetDebugLabel(this));
				done++;
				m_OnConditionsSatisfied.FireWithoutValue(this, this);
			}
		}
		i++;
	}
	// Fired elements stay in the list, so with two actors and one passing, done is 1 against a
	// count of 2 and both are tested again next time. Purging after the stop makes a later Enable
	// build the list and its timers afresh.
	if (done == m_ElementList.Count())
	{
		StopEvaluation();
		m_ElementList.Purge();
	}
	// The flag is read again because EvalState or the block above may have stopped the evaluation
	// during this call.
	if (!m_fDisabled)
		ScheduleThink(now + 0.25f);
}
