// The NPC's map inputs, and map keys that only its behaviours know.
#include <cstring>

#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/util/gametime.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default.h"
#include "server/core/gameinterface.h"
#include "server/ai/ai_memory.h"
#include "server/ai_behaviors/ai_behavior.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "game_shared/physics/breakpieces.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

// Offers the pair to the base class first, then to the behaviors in list order, and stops at the
// first one that accepts it. False means that neither the base class nor a behavior took the key.
bool CAI_BaseNPC::ApplyKeyValue(const char *key, const char *value)
{
	if (BaseClass::ApplyKeyValue(key, value))
		return true;
	CAI_BehaviorBase **behaviors = GetBehaviorList();
	const int count = GetBehaviorCount();
	// A null list skips the loop whatever the count says, so an NPC without behaviors simply
	// reports the key as unknown.
	for (int i = 0; behaviors && i < count; ++i)
	{
		if (behaviors[i]->ApplyHostKeyValue(key, value))
			return true;
	}
	return false;
}

// A value that is not a string reaches ApplyRelationshipText as null.
void CAI_BaseNPC::InputSetRelationship(inputdata_t &data)
{
	ApplyRelationshipText(data.value.FieldType() == FIELD_STRING ? data.value.String() : nullptr);
}

// Turns an absolute health value into a gain or a loss of the difference, so a reduction runs
// through TakeDamage instead of a plain write to m_iHealth. At 40 health, the value 100 gains 60,
// the value 25 deals 15 damage, and 40 does nothing.
void CAI_BaseNPC::InputSetHealth(inputdata_t &data)
{
	// Only an integer counts: any other value is 0 (a float kills the NPC).
	const int value = data.value.FieldType() == FIELD_INTEGER ? data.value.Int() : 0;
	const int difference = m_iHealth > value ? m_iHealth - value : value - m_iHealth;
	if (m_iHealth < value)
	{
		GainHealth(static_cast<float>(difference), 0);
	}
	else if (m_iHealth > value)
	{
		// The NPC stands in for both entities of the damage record, so the loss is credited to
		// itself.
		CTakeDamageInfo info(this, this, static_cast<float>(difference), 0);
		TakeDamage(info);
	}
}

void CAI_BaseNPC::InputBeginRappel(inputdata_t &data)
{
	StartRappel();
}

// Wakes the NPC in any case; a route is sought only when the map gave it a target name.
void CAI_BaseNPC::InputWake(inputdata_t &data)
{
	WakeFromSleep(true);
	if (!m_target || !m_target[0])
		return;
	// The handle is stored before it is tested, so a failed lookup also replaces the earlier goal.
	m_hGoalEnt = gEntList.FindEntityNamed(nullptr, m_target);
	if (CBaseEntity *goal = m_hGoalEnt.Get())
		RouteToTarget(goal);
	else
		Warning("ReadyNPC()--%s couldn't find target %s\n", GetClassname(), m_target);
}

// Drops the named entity as the enemy, if it is the enemy, and then from the enemy memory. A value
// that is not a string, or a name that finds nothing, changes nothing.
void CAI_BaseNPC::InputForgetEntity(inputdata_t &data)
{
	const char *name = data.value.FieldType() == FIELD_STRING ? data.value.String() : nullptr;
	if (!name)
		return;
	const size_t length = strlen(name);
	// A trailing '*' only brings a developer message; the lookup below still runs with the name as
	// given.
	if (developer.GetInt() != 0 && length > 0 && name[length - 1] == '*')
		DevMsg("InputForgetEntity does not support wildcards\n");
	CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, name);
	if (!entity)
		return;
	if (entity == GetEnemy())
	{
		// Losing the enemy this way asks for the alert state, so the NPC stays watchful instead of
		// falling back to idle.
		ChangeEnemy(nullptr, true);
		m_IdealNPCState = NPC_STATE_ALERT;
	}
	if (m_pEnemies)
		m_pEnemies->Forget(entity);
}

void CAI_BaseNPC::InputIgnoreDangerSounds(inputdata_t &data)
{
	// Only a positive float replaces the ten seconds. A float of 3.5 gives 3.5 seconds, while an
	// integer 3, a zero or a negative value gives 10.
	float duration = 10.0f;
	if (data.value.FieldType() == FIELD_FLOAT && data.value.Float() > 0.0f)
		duration = data.value.Float();
	m_flIgnoreDangerSoundsUntil = Now() + duration;
}

void CAI_BaseNPC::InputBreak(inputdata_t &data)
{
	StoreTakeDamageMode(0);
	// The pieces appear where the NPC stands, so it stops being solid before they are created.
	CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	Vector velocity, angularVelocity;
	QueryVelocity(&velocity, &angularVelocity);
	// The pieces take over the NPC's model, pose and motion, so the velocities are read first and
	// the NPC is removed only after this call.
	PropBreakableCreateAllAt(m_nModelIndex, PhysicsObject(), CurrentAbsOrigin(), CurrentAbsAngles(), velocity,
		angularVelocity, 1.0f, 1.0f, COLLISION_GROUP_NONE, this);
	UTIL_RemoveEntity(this);
}

void CAI_BaseNPC::InputStartScripting(inputdata_t &data)
{
	m_bInAScript = true;
}

void CAI_BaseNPC::InputStopScripting(inputdata_t &data)
{
	m_bInAScript = false;
}

void CAI_BaseNPC::InputGagEnable(inputdata_t &data)
{
	OrSpawnFlags(SF_NPC_GAG);
}

void CAI_BaseNPC::InputGagDisable(inputdata_t &data)
{
	AndSpawnFlags(~SF_NPC_GAG);
}

void CAI_BaseNPC::InputInsideTransition(inputdata_t &data)
{
	HandleInsideTransition();
}

void CAI_BaseNPC::InputOutsideTransition(inputdata_t &data)
{
	HandleOutsideTransition();
}

void CAI_BaseNPC::InputActivateSpeedModifier(inputdata_t &data)
{
	// The change is reported only when the value really differs, and before the write. The other
	// speed modifier inputs keep the same order.
	if (!m_bSpeedModActive)
		NoteNetworkVarChanged(&m_bSpeedModActive);
	m_bSpeedModActive = true;
}

void CAI_BaseNPC::InputDisableSpeedModifier(inputdata_t &data)
{
	if (m_bSpeedModActive)
		NoteNetworkVarChanged(&m_bSpeedModActive);
	m_bSpeedModActive = false;
}

// A value that is not an integer sets the radius to 0; InputSetSpeedModifierSpeed treats its value
// the same way.
void CAI_BaseNPC::InputSetSpeedModifierRadius(inputdata_t &data)
{
	const int value = data.value.FieldType() == FIELD_INTEGER ? data.value.Int() : 0;
	if (value != m_iSpeedModRadius)
		NoteNetworkVarChanged(&m_iSpeedModRadius);
	m_iSpeedModRadius = value;
}

void CAI_BaseNPC::InputSetSpeedModifierSpeed(inputdata_t &data)
{
	const int value = data.value.FieldType() == FIELD_INTEGER ? data.value.Int() : 0;
	if (value != m_iSpeedModSpeed)
		NoteNetworkVarChanged(&m_iSpeedModSpeed);
	m_iSpeedModSpeed = value;
}

// Only records a wish: 1 to holster, 2 to holster and destroy, 3 to unholster. The three inputs
// share one field, so a later input replaces an earlier one.
void CAI_BaseNPC::InputHolsterWeapon(inputdata_t &data)
{
	m_iDesiredWeaponState = 1;
}

void CAI_BaseNPC::InputHolsterAndDestroyWeapon(inputdata_t &data)
{
	m_iDesiredWeaponState = 2;
}

void CAI_BaseNPC::InputUnholsterWeapon(inputdata_t &data)
{
	m_iDesiredWeaponState = 3;
}

// Records the named entity at its present origin, with no check here that the NPC can see it. An
// unknown name is ignored.
void CAI_BaseNPC::InputUpdateEnemyMemory(inputdata_t &data)
{
	const char *name = data.value.FieldType() == FIELD_STRING ? data.value.String() : nullptr;
	CBaseEntity *entity = name ? gEntList.FindEntityNamed(nullptr, name) : nullptr;
	if (entity)
		RecordEnemySighting(entity, entity->CurrentAbsOrigin(), this);
}

// Expects "<target NPC> <interaction name>", finds both, and readies the pair through
// PrepareForcedInteraction. The animation itself starts later, from CheckForcedNPCInteractions.
// Each failure warns and leaves both NPCs as they were.
void CAI_BaseNPC::InputForceInteractionWithNPC(inputdata_t &data)
{
	const char *parameter = data.value.FieldType() == FIELD_STRING ? data.value.String() : data.value.ToText();
	if (!parameter)
		parameter = "";
	char buffer[256];
	// strtok_r writes terminators into its text, so it works on a copy and the warnings can still
	// print the whole parameter. Text beyond 255 characters is cut.
	V_CopyString(buffer, parameter, sizeof(buffer));
	char *save = nullptr;
	const char *targetName = strtok_r(buffer, " ", &save);
	if (!targetName || !targetName[0])
	{
		Warning("%s(%s) received ForceInteractionWithNPC input with bad parameters: %s\nFormat should be: "
				"ForceInteractionWithNPC <target NPC> <interaction name>\n",
			GetClassname(), GetDebugLabel(this), parameter);
		return;
	}
	CBaseEntity *found = ResolveSceneTargetName(targetName, nullptr);
	if (!found)
	{
		Warning("%s(%s) received ForceInteractionWithNPC input, but couldn't find entity named: %s\n", GetClassname(),
			GetDebugLabel(this), targetName);
		return;
	}
	// Whether the target may take part: a forced interaction's own test
	// would ask for the partner that only this input gives it.
	CAI_BaseNPC *target = ToNPC(found);
	if (!target || !target->IsFreeForInteraction())
	{
		Warning("%s(%s) received ForceInteractionWithNPC input, but entity named %s cannot run dynamic interactions.\n",
			GetClassname(), GetDebugLabel(this), targetName);
		return;
	}
	const char *interactionName = strtok_r(nullptr, " ", &save);
	if (!interactionName || !interactionName[0])
	{
		Warning("%s(%s) received ForceInteractionWithNPC input with bad parameters: %s\nFormat should be: "
				"ForceInteractionWithNPC <target NPC> <interaction name>\n",
			GetClassname(), GetDebugLabel(this), parameter);
		return;
	}

	// The first interaction whose name begins with the word and whose
	// sequences the target can play.
	const int length = V_StrLen(interactionName);
	// The comparison covers only the length of the typed word, so "kick" also picks "kick_wall" if
	// that stands earlier in the list. Order matters when names share a beginning.
	for (int i = 0; i < m_ScriptedInteractions.Count(); ++i)
	{
		ScriptedNPCInteraction_t &interaction = m_ScriptedInteractions[i];
		if (!interaction.iszInteractionName || V_CompareN(interaction.iszInteractionName, interactionName, length))
			continue;
		const ScriptedNPCInteraction_Phases_t &core = interaction.sPhases[SNPCINT_ACTIVITY];
		bool playable;
		if (core.iActivity != ACT_INVALID)
		{
			// With an activity, the target passes if it has a sequence of its own for it, or if it
			// has by name the sequence that this NPC picks.
			playable = target->StudioHeader() && (target->SelectWeightedSequence(core.iActivity) != -1);
			if (!playable)
			{
				const char *name = InteractionPhaseSequence(&interaction, SNPCINT_ACTIVITY);
				playable = name && target->FindSequenceByName(name) != -1;
			}
		}
		else
		{
			playable = core.iszSequence && target->FindSequenceByName(core.iszSequence) != -1;
		}
		if (!playable)
			continue;
		// This NPC gets the index and so walks to its mark; the target gets -1, which makes it
		// wait (see SelectInteractionSchedule).
		PrepareForcedInteraction(target, i);
		target->PrepareForcedInteraction(this, -1);
		return;
	}
	Warning("%s(%s) received ForceInteractionWithNPC input, but couldn't find an interaction named %s that entity "
			"named %s could run.\n",
		GetClassname(), GetDebugLabel(this), interactionName, GetDebugLabel(target));
}
