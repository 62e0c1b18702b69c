// Dynamic interactions: paired animations between two NPCs declared in the
// model's key text ("dynamic_interactions"). One NPC plays entry, core and
// exit sequences while its partner, placed exactly relative to it, plays the
// matching ones; two scripted sequences made on the fly carry them and
// remove each other when either ends. A map can force an interaction
// between two named NPCs; they then walk into position first.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/studio.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_interactions.h"
#include "server/ai_nav/ai_hull.h"
#include "server/animation/npcactivitynames.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "server/physics/physicssolver.h"
#include "server/player/basecombatweapon.h"
#include "server/scenes/scriptedsequence.h"
#include "tier0/dbg.h"
#include "tier1/angles.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

namespace
{
float InteractionLengthSquared(const Vector &v)
{
	return DotProduct(v, v);
}

// Reads "x y z" (missing numbers 0).
Vector ReadVector(const char *text)
{
	Vector value(0.0f, 0.0f, 0.0f);
	if (text)
		sscanf(text, "%f %f %f", &value.x, &value.y, &value.z);
	for (int i = 0; i < 3; ++i)
	{
		// sscanf also accepts words such as "nan" and "inf"; they become 0 here so that they
		// cannot spread into the placement matrix.
		if (!std::isfinite(value[i]))
			value[i] = 0.0f;
	}
	return value;
}

// Null text never matches. Text after the prefix is ignored, so "on_damage_heavy" counts as
// "on_damage".
bool BeginsWith(const char *text, const char *prefix)
{
	return text && !V_CompareN(text, prefix, V_StrLen(prefix));
}

float FiniteOr(float value, float fallback)
{
	return std::isfinite(value) ? value : fallback;
}
} // namespace

// ---------------------------------------------------------------------------
// The record and its parsing.

ScriptedNPCInteraction_t::ScriptedNPCInteraction_t()
	: iszInteractionName(nullptr), iFlags(0), iTriggerMethod(SNPCINT_NONE), iLoopBreakTriggerMethod(0),
	  vecRelativeOrigin(0.0f, 0.0f, 0.0f), angRelativeAngles(0.0f, 0.0f, 0.0f), vecRelativeVelocity(0.0f, 0.0f, 0.0f),
	  flDelay(5.0f), flDistSqr(36.0f), iszMyWeapon(nullptr), iszTheirWeapon(nullptr), bValidOnCurrentEnemy(false),
	  flNextAttemptTime(0.0f)
{
	// Only a placeholder: AddScriptedNPCInteraction computes the real matrix from the relative
	// origin and angles.
	SetIdentityMatrix4x4(matDesiredLocalToWorld);
}

// Builds one record for each child block of "dynamic_interactions" and hands it to the NPC. Empty
// text, a null NPC or text that does not parse adds nothing.
void ParseDynamicInteractionText(const char *keyText, CAI_BaseNPC *npc)
{
	if (!keyText || !keyText[0] || !npc)
		return;
	// The model's text has no single root of its own, so it is wrapped in one block; the lookup
	// below then finds "dynamic_interactions" as a child.
	const std::string wrapped = std::string("\"ModelKeys\" {\n") + keyText + "\n}\n";
	KeyValues *root = new KeyValues("");
	if (!root->LoadFromText("dynamic_interactions", wrapped.c_str()))
	{
		root->Destroy();
		return;
	}
	KeyValues *block = root->LookupKey("dynamic_interactions");
	for (KeyValues *entry = block ? block->FirstChild() : nullptr; entry; entry = entry->NextSibling())
	{
		// An entry without children is a plain key and value, not an interaction block.
		if (!entry->FirstChild())
			continue;
		ScriptedNPCInteraction_t interaction;
		// Strings that the record keeps go through MakePooledString, because the key tree they are
		// read from is destroyed at the end.
		interaction.iszInteractionName = MakePooledString(entry->GetKeyNameText());
		// Without this trigger the method stays SNPCINT_NONE, which ComputeValidInteractions
		// passes over; such an interaction starts only when it is forced.
		if (BeginsWith(entry->ReadString("trigger", ""), "auto_in_combat"))
			interaction.iTriggerMethod = SNPCINT_AUTOMATIC_IN_COMBAT;

		char words[256];
		V_CopyString(words, entry->ReadString("loop_break_trigger", ""), sizeof(words));
		char *save = nullptr;
		// The words add up as bits, so "on_damage on_flashlight_illum" sets both ways to break the
		// loop.
		for (char *word = strtok_r(words, " \t", &save); word; word = strtok_r(nullptr, " \t", &save))
		{
			if (BeginsWith(word, "on_damage"))
				interaction.iLoopBreakTriggerMethod |= SNPCINT_LOOPBREAK_ON_DAMAGE;
			if (BeginsWith(word, "on_flashlight_illum"))
				interaction.iLoopBreakTriggerMethod |= SNPCINT_LOOPBREAK_ON_FLASHLIGHT_ILLUM;
		}

		interaction.vecRelativeOrigin = ReadVector(entry->ReadString("origin_relative", "0 0 0"));
		// The presence of the key switches the angle test on, not its value: "0 0 0" demands
		// matching angles, while a missing key leaves the partner's facing unchecked.
		if (KeyValues *angles = entry->LookupKey("angles_relative"))
		{
			const Vector value = ReadVector(angles->ReadString());
			interaction.angRelativeAngles = QAngle(value.x, value.y, value.z);
			interaction.iFlags |= SCNPC_FLAG_TEST_OTHER_ANGLES;
		}
		if (KeyValues *velocity = entry->LookupKey("velocity_relative"))
		{
			interaction.vecRelativeVelocity = ReadVector(velocity->ReadString());
			interaction.iFlags |= SCNPC_FLAG_TEST_OTHER_VELOCITY;
		}

		static const char *const kSequenceKeys[SNPCINT_NUM_PHASES] = {"entry_sequence", "sequence", "exit_sequence"};
		static const char *const kActivityKeys[SNPCINT_NUM_PHASES] = {"entry_activity", "activity", "exit_activity"};
		// Both key tables must follow the order of the phase indices. A phase may name a sequence
		// and an activity together; InteractionPhaseSequence then prefers the activity.
		for (int phase = 0; phase < SNPCINT_NUM_PHASES; ++phase)
		{
			const char *sequence = entry->ReadString(kSequenceKeys[phase], "");
			if (sequence[0])
				interaction.sPhases[phase].iszSequence = MakePooledString(sequence);
			const char *activity = entry->ReadString(kActivityKeys[phase], "");
			if (activity[0])
				interaction.sPhases[phase].iActivity = ActivityIndexForName(activity);
		}

		// A missing or non-finite delay becomes 10 seconds, so the constructor's 5 holds only for
		// records made without this parser.
		interaction.flDelay = FiniteOr(entry->ReadFloat("delay", 10.0f), 10.0f);
		// Despite the key's name the number is compared with a squared distance: the default 36
		// lets the partner stand 6 units from its place.
		interaction.flDistSqr = FiniteOr(entry->ReadFloat("origin_max_delta", 36.0f), 36.0f);
		if (entry->ReadFloat("loop_in_action", 0.0f) != 0.0f)
			interaction.iFlags |= SCNPC_FLAG_LOOP_IN_ACTION;

		const char *needs = entry->ReadString("needs_weapon", "");
		if (BeginsWith(needs, "ME"))
			interaction.iFlags |= SCNPC_FLAG_NEEDS_WEAPON_ME;
		else if (BeginsWith(needs, "THEM"))
			interaction.iFlags |= SCNPC_FLAG_NEEDS_WEAPON_THEM;
		else if (BeginsWith(needs, "BOTH"))
			interaction.iFlags |= SCNPC_FLAG_NEEDS_WEAPON_ME | SCNPC_FLAG_NEEDS_WEAPON_THEM;
		// Naming a weapon implies needing it, so "weapon_mine" works without "needs_weapon". The
		// flag alone, with no name, accepts whatever weapon is active.
		if (KeyValues *mine = entry->LookupKey("weapon_mine"))
		{
			interaction.iFlags |= SCNPC_FLAG_NEEDS_WEAPON_ME;
			interaction.iszMyWeapon = MakePooledString(mine->ReadString());
		}
		if (KeyValues *theirs = entry->LookupKey("weapon_theirs"))
		{
			interaction.iFlags |= SCNPC_FLAG_NEEDS_WEAPON_THEM;
			interaction.iszTheirWeapon = MakePooledString(theirs->ReadString());
		}
		npc->AddScriptedNPCInteraction(interaction);
	}
	root->Destroy();
}

// Reads the model's text only while the list is empty, so a second call cannot add the same
// interactions twice.
void CAI_BaseNPC::ParseScriptedNPCInteractions()
{
	if (m_ScriptedInteractions.Count())
		return;
	StudioModelHeader *model = StudioHeader();
	const ::StudioHeader *header = model ? model->Header() : nullptr;
	if (!header || header->m_nKeyValueSize <= 0)
		return;
	// The text offset counts from the start of the model header. strnlen ends the copy at the
	// terminator or at the stated size, whichever comes first.
	const char *text = reinterpret_cast<const char *>(header) + header->m_nKeyValueOffset;
	const std::string keyText(text, strnlen(text, static_cast<size_t>(header->m_nKeyValueSize)));
	ParseDynamicInteractionText(keyText.c_str(), this);
}

void CAI_BaseNPC::AddScriptedNPCInteraction(const ScriptedNPCInteraction_t &interaction)
{
	// Appending may move the list's storage, so the reference is taken from the list afterwards,
	// and pointers into the list must not be kept across a call.
	const int index = m_ScriptedInteractions.AddToTail(interaction);
	ScriptedNPCInteraction_t &added = m_ScriptedInteractions[index];
	if (ai_debug_dyninteractions.GetInt() != 0)
		Msg("%s(%s): Added dynamic interaction: %s\n", GetClassname(), GetDebugLabel(this),
			added.iszInteractionName ? added.iszInteractionName : "");
	// Done once here on the stored copy; the start test, the forced walk and the partner's script
	// then all use the same matrix.
	AnglesOriginToMatrix4x4(added.matDesiredLocalToWorld, added.vecRelativeOrigin, added.angRelativeAngles);
}

// Gives the sequence name for a phase, or null if there is none. With an activity the choice is
// made anew on each call and may differ between calls, so a caller that needs one name for two
// actors must keep the result.
const char *CAI_BaseNPC::InteractionPhaseSequence(ScriptedNPCInteraction_t *interaction, int phase)
{
	const ScriptedNPCInteraction_Phases_t &record = interaction->sPhases[phase];
	if (record.iActivity != ACT_INVALID)
	{
		const int sequence = SelectWeightedSequence(record.iActivity);
		return sequence != -1 ? SequenceName(sequence) : nullptr;
	}
	return record.iszSequence;
}

// ---------------------------------------------------------------------------
// Whether and where an interaction may start.

void CAI_BaseNPC::ComputeValidInteractions()
{
	// Settles ahead of time the tests that do not depend on where the two stand, and stores the
	// answer in bValidOnCurrentEnemy. CheckForScriptedNPCInteractions calls this when the enemy
	// changes and leaves the placement tests for each attempt.
	CAI_BaseNPC *partner = ToNPC(GetEnemy());
	if (!partner)
		return;
	const bool debug = ai_debug_dyninteractions.GetInt() != 0 && IsSelected();
	if (debug)
		Msg("%s(%s): Computing valid interactions with %s(%s)\n", GetClassname(), GetDebugLabel(this),
			partner->GetClassname(), GetDebugLabel(partner));
	bool found = false;
	for (int i = 0; i < m_ScriptedInteractions.Count(); ++i)
	{
		ScriptedNPCInteraction_t &interaction = m_ScriptedInteractions[i];
		// Cleared first, so that every early continue below leaves the interaction invalid for
		// this enemy.
		interaction.bValidOnCurrentEnemy = false;
		if (interaction.iTriggerMethod != SNPCINT_AUTOMATIC_IN_COMBAT || !partner->StudioHeader())
			continue;
		// A one-point bullet used only as a question to the partner's damage filter; no damage is
		// dealt. A partner that refuses bullets is left out.
		CTakeDamageInfo bullet(this, this, 1.0f, DMG_BULLET);
		if (!partner->DamageFilterAllows(bullet))
			continue;
		if (interaction.iFlags & SCNPC_FLAG_NEEDS_WEAPON_ME)
		{
			CBaseCombatWeapon *weapon = ActiveWeapon();
			// Without a weapon name any active weapon will do; with one, its class name must match
			// regardless of case.
			if (!weapon || (interaction.iszMyWeapon && V_CompareNoCaseCrt(weapon->GetClassname(), interaction.iszMyWeapon)))
				continue;
		}
		if (interaction.iFlags & SCNPC_FLAG_NEEDS_WEAPON_THEM)
		{
			CBaseCombatWeapon *weapon = partner->ActiveWeapon();
			if (!weapon ||
				(interaction.iszTheirWeapon && V_CompareNoCaseCrt(weapon->GetClassname(), interaction.iszTheirWeapon)))
				continue;
		}
		if (!partner->IsAliveForAI())
			continue;
		// Both NPCs are given sequences by the same name, so the one this NPC picks must also
		// exist in the partner's model.
		const char *core = InteractionPhaseSequence(&interaction, SNPCINT_ACTIVITY);
		if (!core || partner->FindSequenceByName(core) == -1)
			continue;
		interaction.bValidOnCurrentEnemy = true;
		found = true;
		if (debug)
			Msg("   Found: %s\n", interaction.iszInteractionName ? interaction.iszInteractionName : "");
	}
	if (debug && !found)
		Msg("   No valid interactions found.\n");
}

// The basic test shared by automatic and forced interactions: idle, alert or combat state, alive,
// not burning, not crouching and not held by a script.
bool CAI_BaseNPC::IsFreeForInteraction()
{
	if (m_NPCState != NPC_STATE_IDLE && m_NPCState != NPC_STATE_ALERT && m_NPCState != NPC_STATE_COMBAT)
		return false;
	return IsAliveForAI() && !(m_fFlags & FL_ONFIRE) && !IsCrouchingNow() && !m_hCine.Get();
}

bool CAI_BaseNPC::CanRunDynamicInteraction(bool forced)
{
	if (!IsFreeForInteraction())
		return false;
	// A forced interaction asks only for its partner. It skips the tests below for player
	// visibility, danger sounds and melee, which would hold back an automatic one.
	if (forced)
		return m_hForcedInteractionPartner.Get() != nullptr;
	// An NPC already promised to a partner, paired with one or marked as being in a script does
	// not start another by chance.
	if (m_hForcedInteractionPartner.Get() || m_hInteractionPartner.Get() || m_bInAScript)
		return false;
	if (!HasConditionBit(COND_IN_PVS) || HasConditionBit(COND_HEAR_DANGER) || HasConditionBit(COND_HEAR_MOVE_AWAY))
		return false;
	return !IsCurrentSchedule(SCHED_MELEE_ATTACK1) && !IsCurrentSchedule(SCHED_MELEE_ATTACK2);
}

bool CAI_BaseNPC::InteractionCouldStart(CAI_BaseNPC *partner, ScriptedNPCInteraction_t *interaction,
	Vector &position, QAngle &angles)
{
	const bool debug = ai_debug_dyninteractions.GetInt() != 0;
	// The yaw comes from m_flInteractionYaw, not from the present facing.
	// StartScriptedNPCInteraction builds this NPC's script with the same angles, so the pose
	// tested here is the pose played.
	const QAngle frameAngles(CurrentAbsAngles().x, m_flInteractionYaw, CurrentAbsAngles().z);
	Matrix4x4 desired;
	// Own pose times relative pose gives the partner's place in the world. With this NPC at (100,
	// 0, 0), level and at yaw 90, a relative origin of (30, 0, 0) lands at (100, 30, 0).
	ConcatMatrix4x4(AnglesOriginToMatrix4x4(CurrentAbsOrigin(), frameAngles), interaction->matDesiredLocalToWorld,
		desired);
	Vector desiredPosition;
	desired.GetTranslation(desiredPosition);
	QAngle desiredAngles;
	Matrix4x4ToAngles(desired, desiredAngles);
	if (debug)
		DebugDraw::Axes(desiredPosition, desiredAngles, 20.0f, true, 0.1f);

	const Vector partnerOrigin = partner->CurrentAbsOrigin();
	const float distanceSqr = InteractionLengthSquared(partnerOrigin - desiredPosition);
	// Both sides are squared, and height counts too. At a limit of 36, a partner 5 units away (25)
	// passes and one 7 units away (49) fails.
	if (distanceSqr > interaction->flDistSqr)
	{
		if (ai_debug_dyninteractions.GetInt() == 2 && (IsSelected() || partner->IsSelected()))
			Msg("   %s distsqr: %0.2f (%0.2f %0.2f %0.2f), desired: (%0.2f %0.2f %0.2f)\n", GetDebugLabel(partner),
				static_cast<double>(distanceSqr), static_cast<double>(partnerOrigin.x),
				static_cast<double>(partnerOrigin.y), static_cast<double>(partnerOrigin.z),
				static_cast<double>(desiredPosition.x), static_cast<double>(desiredPosition.y),
				static_cast<double>(desiredPosition.z));
		return false;
	}
	if (debug)
	{
		Msg("DYNINT: (%s) testing interaction \"%s\"\n", GetDebugLabel(this),
			interaction->iszInteractionName ? interaction->iszInteractionName : "");
		Msg("   %s is at: %0.2f %0.2f %0.2f\n", GetDebugLabel(partner), static_cast<double>(partnerOrigin.x),
			static_cast<double>(partnerOrigin.y), static_cast<double>(partnerOrigin.z));
		Msg("   %s distsqr: %0.2f (%0.2f %0.2f %0.2f), desired: (%0.2f %0.2f %0.2f)\n", GetDebugLabel(partner),
			static_cast<double>(distanceSqr), static_cast<double>(partnerOrigin.x), static_cast<double>(partnerOrigin.y),
			static_cast<double>(partnerOrigin.z), static_cast<double>(desiredPosition.x),
			static_cast<double>(desiredPosition.y), static_cast<double>(desiredPosition.z));
		Msg("   %s Speed: %.2f\n", partner->m_nSequence >= 0 ? partner->SequenceName(partner->m_nSequence) : "",
			static_cast<double>(partner->CurrentGroundSpeed()));
	}

	if (interaction->iFlags & SCNPC_FLAG_TEST_OTHER_ANGLES)
	{
		const QAngle &partnerAngles = partner->CurrentAbsAngles();
		bool matched = true;
		for (int i = 0; i < 3; ++i)
		{
			// AngleDelta takes the short way round, so 358 against 1 is a difference of 3 and
			// passes. Pitch, yaw and roll must each lie within 4 degrees.
			if (std::fabs(AngleDelta(partnerAngles[i], desiredAngles[i])) > 4.0f)
				matched = false;
		}
		if (debug)
			Msg("   %s angle matched: (%0.2f %0.2f %0.2f), desired (%0.2f, %0.2f, %0.2f)\n", GetDebugLabel(partner),
				static_cast<double>(NormalizeAngle360(partnerAngles.x)),
				static_cast<double>(NormalizeAngle360(partnerAngles.y)),
				static_cast<double>(NormalizeAngle360(partnerAngles.z)),
				static_cast<double>(NormalizeAngle360(desiredAngles.x)),
				static_cast<double>(NormalizeAngle360(desiredAngles.y)),
				static_cast<double>(NormalizeAngle360(desiredAngles.z)));
		if (!matched)
			return false;
	}

	// Both lines of sight between the pair must be clear (or end on the
	// partner).
	Vector fromLow, toLow;
	// The second line runs lower than the eyes, to notice obstacles that the eye line passes over.
	CollisionProp()->BoxFractionToWorld(Vector(0.0f, 0.0f, 0.25f), &fromLow);
	partner->CollisionProp()->BoxFractionToWorld(Vector(0.0f, 0.0f, 0.25f), &toLow);
	const Vector starts[2] = {GetEyePoint(), fromLow};
	const Vector ends[2] = {partner->GetEyePoint(), toLow};
	for (int i = 0; i < 2; ++i)
	{
		CTraceResult trace;
		UTIL_TraceLineIgnore(starts[i], ends[i], MASK_NPCSOLID, this, COLLISION_GROUP_NONE, &trace);
		// A fraction of 1 means that nothing was hit. Hitting the partner is fine, as the line
		// ends inside it.
		if (trace.m_flFraction != 1.0f && trace.m_pEnt != partner)
		{
			if (debug)
			{
				Msg("   %s Interaction was blocked.\n", GetDebugLabel(this));
				DebugDraw::Line(starts[i], trace.m_vecEnd, 255, 0, 0, true, 1.0f);
			}
			return false;
		}
	}

	const int hull = partner->GetHullType();
	CTraceResult trace;
	// Start and end of the sweep are equal, so it only asks whether the partner's hull fits at the
	// wanted place. Both NPCs are skipped, because they stand at or close to it themselves.
	CTraceFilterSkipTwoEntities filter(this, partner, COLLISION_GROUP_NONE);
	UTIL_TraceHullFilter(desiredPosition, desiredPosition, AI_HullMins(hull), AI_HullMaxs(hull), 0x0200400B, &filter,
		&trace);
	if (trace.m_bStartSolid)
	{
		if (debug)
			DebugDraw::Box(desiredPosition, AI_HullMins(hull), AI_HullMaxs(hull), 255, 0, 0, 0, 1.0f);
		return false;
	}
	// The outputs are written only on success; after false the caller must not read them.
	position = desiredPosition;
	angles = desiredAngles;
	return true;
}

// ---------------------------------------------------------------------------
// Starting, checking and ending.

void CAI_BaseNPC::StartScriptedNPCInteraction(CAI_BaseNPC *partner, ScriptedNPCInteraction_t *interaction,
	const Vector &position, const QAngle &angles)
{
	// Marks this NPC as the active half, then the partner as the passive one, so that each can
	// find the other and IsActiveDynamicInteraction is true for one of them only.
	m_hInteractionPartner = partner;
	m_iInteractionState = NPCINT_RUNNING_ACTIVE;
	m_bCannotDieDuringInteraction = true;
	SetScheduleById(SCHED_IDLE_STAND);
	m_scriptState = 0;
	if (partner)
	{
		partner->m_hInteractionPartner = this;
		partner->m_iInteractionState = NPCINT_RUNNING_PARTNER;
		partner->m_bCannotDieDuringInteraction = true;
		partner->SetScheduleById(SCHED_IDLE_STAND);
		partner->m_scriptState = 0;
		// The paired animation brings the two bodies into contact, so they stop colliding with
		// each other until EndInteraction turns it back on.
		PhysDisableEntityPairCollisions(this, partner);
	}

	const char *phases[SNPCINT_NUM_PHASES];
	// The names are settled once, before either script exists. Asking again for each actor could
	// pick different sequences for the same activity, and the pair would no longer match.
	for (int phase = 0; phase < SNPCINT_NUM_PHASES; ++phase)
		phases[phase] = InteractionPhaseSequence(interaction, phase);
	if (ai_debug_dyninteractions.GetInt() != 0)
	{
		Msg("%s(%s) starting dynamic interaction \"%s\" with %s(%s).\n", GetClassname(), GetDebugLabel(this),
			interaction->iszInteractionName ? interaction->iszInteractionName : "",
			partner ? partner->GetClassname() : "", partner ? GetDebugLabel(partner) : "");
		if (phases[0])
			Msg(" - Entry sequence: %s\n", phases[0]);
		Msg(" - Core sequence: %s\n", phases[1] ? phases[1] : "");
		if (phases[2])
			Msg(" - Exit sequence: %s\n", phases[2]);
	}

	// Both scripts get this one name, so a single Kill by name removes the pair. The entity
	// indices keep pairs apart: "guard" with index 12 and "zombie" with index 34 give
	// "dss_guard12zombie34".
	char name[256];
	if (partner)
		V_FormatToBuffer(name, sizeof(name), "dss_%s%d%s%d", GetDebugLabel(this), EntityIndex(),
			GetDebugLabel(partner), partner->EntityIndex());
	else
		V_FormatToBuffer(name, sizeof(name), "dss_%s%d", GetDebugLabel(this), EntityIndex());
	// The wait counts from the start of the interaction, not its end. A delay of 10 allows the
	// next attempt 8 to 12 seconds from now.
	interaction->flNextAttemptTime = Now() + RandomFloat(-2.0f, 2.0f) + interaction->flDelay;

	auto makeScript = [&](CAI_BaseNPC *actor, const Vector &origin, const QAngle &scriptAngles) {
		CAI_ScriptedSequence *script = dynamic_cast<CAI_ScriptedSequence *>(
			CBaseEntity::CreateUnspawned("scripted_sequence", origin, scriptAngles, nullptr));
		// The cast yields null if the entity could not be made or has another type; the loops
		// below skip a null script.
		if (!script)
			return script;
		// These keys must be set before RunEntitySpawn below. A phase without a sequence is passed
		// as empty text.
		script->ApplyKeyValue("m_iszEntry", phases[0] ? phases[0] : "");
		script->ApplyKeyValue("m_iszPlay", phases[1] ? phases[1] : "");
		script->ApplyKeyValue("m_iszPostIdle", phases[2] ? phases[2] : "");
		script->ApplyKeyValue("m_fMoveTo", "5");
		// The script takes exactly this NPC; cancelling either half of the
		// pair cancels both, as either end removes both.
		script->ForceActor(actor, false);
		script->m_iName = MakePooledString(name);
		script->OrSpawnFlags(0x260);
		script->m_bLoopActionSequence = (interaction->iFlags & SCNPC_FLAG_LOOP_IN_ACTION) != 0;
		script->m_bSynchPostIdles = true;
		if (ai_debug_dyninteractions.GetInt() != 0)
			script->m_debugOverlays |= 0x9;
		return script;
	};
	const QAngle myAngles(CurrentAbsAngles().x, m_flInteractionYaw, CurrentAbsAngles().z);
	CAI_ScriptedSequence *mine = makeScript(this, CurrentAbsOrigin(), myAngles);
	// The partner's script stands at the exact place that InteractionCouldStart worked out, not at
	// the partner's present origin, which may be a little off.
	CAI_ScriptedSequence *theirs = partner ? makeScript(partner, position, angles) : nullptr;
	if (theirs)
		theirs->SetInteractionPose(this, interaction->matDesiredLocalToWorld);

	char connection[300];
	// The fields are target, input, parameter, delay and number of firings; -1 means no limit. For
	// the name above the text is "dss_guard12zombie34,Kill,,0,-1".
	V_FormatToBuffer(connection, sizeof(connection), "%s,Kill,,0,-1", name);
	// The pair must last until its final sequence ends: the exit sequence if there is one,
	// otherwise the core sequence.
	const char *endOutput = phases[2] ? "OnPostIdleEndSequence" : "OnEndSequence";
	for (CAI_ScriptedSequence *script : {mine, theirs})
	{
		if (!script)
			continue;
		RunEntitySpawn(script);
		script->ActivateOnLevelStart();
		script->ApplyKeyValue("OnCancelFailedSequence", connection);
		script->ApplyKeyValue(endOutput, connection);
	}
	// A separate loop, so that both scripts are spawned, activated and connected before either
	// begins. In one loop the first could start, or even cancel, while the second was not yet
	// ready.
	for (CAI_ScriptedSequence *script : {mine, theirs})
	{
		if (!script)
			continue;
		variant_t empty;
		script->ReceiveInput("BeginSequence", this, this, empty, 0);
	}
}

// Tries to start an interaction, a forced one before the automatic ones. Of the automatic ones,
// the first in list order that can start wins.
void CAI_BaseNPC::CheckForScriptedNPCInteractions()
{
	if (m_hForcedInteractionPartner.Get())
	{
		CheckForcedNPCInteractions();
		return;
	}
	CAI_BaseNPC *enemy = ToNPC(GetEnemy());
	if (!m_ScriptedInteractions.Count() || !enemy)
		return;
	// The costlier validity pass runs only when the enemy changes, so a weapon picked up later is
	// not noticed until then.
	if (enemy != m_hLastInteractionTestTarget.Get())
	{
		m_hLastInteractionTestTarget = enemy;
		ComputeValidInteractions();
	}
	if (!CanRunDynamicInteraction(false) || !enemy->CanRunDynamicInteraction(false))
		return;
	const float now = Now();
	for (int i = 0; i < m_ScriptedInteractions.Count(); ++i)
	{
		ScriptedNPCInteraction_t &interaction = m_ScriptedInteractions[i];
		// Each interaction keeps its own waiting time, so one that just ran does not hold back the
		// others.
		if (!interaction.bValidOnCurrentEnemy || interaction.flNextAttemptTime > now)
			continue;
		Vector position;
		QAngle angles;
		if (InteractionCouldStart(enemy, &interaction, position, angles))
		{
			m_iInteractionPlaying = i;
			StartScriptedNPCInteraction(enemy, &interaction, position, angles);
			return;
		}
	}
}

// Called on both halves of a forced pair, with the list index for the one that walks and -1 for
// the one that waits. The old schedule is dropped, and the state stays "moving to mark" until the
// interaction starts or is given up.
void CAI_BaseNPC::PrepareForcedInteraction(CAI_BaseNPC *partner, int interaction)
{
	m_hForcedInteractionPartner = partner;
	ClearScheduleState();
	m_iInteractionPlaying = interaction;
	m_iInteractionState = NPCINT_MOVING_TO_MARK;
}

// Finds where this NPC must stand so that the partner can stay where it is. An index of -1, as the
// waiting half has, leaves the stored position untouched.
void CAI_BaseNPC::CalculateForcedInteractionPosition()
{
	if (m_iInteractionPlaying < 0 || m_iInteractionPlaying >= m_ScriptedInteractions.Count())
		return;
	CBaseEntity *partner = m_hForcedInteractionPartner.Get();
	if (!partner)
		return;
	QAngle toward;
	DirectionToAngles(partner->CurrentAbsOrigin() - CurrentAbsOrigin(), toward);
	Matrix4x4 desired;
	ConcatMatrix4x4(AnglesOriginToMatrix4x4(CurrentAbsOrigin(), toward),
		m_ScriptedInteractions[m_iInteractionPlaying].matDesiredLocalToWorld, desired);
	Vector partnerPlace;
	desired.GetTranslation(partnerPlace);
	// Shifts this NPC by the gap between the partner and its computed place. From (0, 0, 0) toward
	// a partner at (100, 0, 0) with a relative origin of (30, 0, 0), that place is (30, 0, 0), so
	// the mark is (70, 0, 0).
	m_vecForcedWorldPosition = partner->CurrentAbsOrigin() + (CurrentAbsOrigin() - partnerPlace);
}

// Runs only for the half that holds a valid index; the waiting half has -1 and returns at once.
void CAI_BaseNPC::CheckForcedNPCInteractions()
{
	if (m_iInteractionPlaying < 0 || m_iInteractionPlaying >= m_ScriptedInteractions.Count())
		return;
	CAI_BaseNPC *partner = ToNPC(m_hForcedInteractionPartner.Get());
	if (partner && CanRunDynamicInteraction(true) && partner->CanRunDynamicInteraction(true))
	{
		ScriptedNPCInteraction_t *interaction = &m_ScriptedInteractions[m_iInteractionPlaying];
		Vector position;
		QAngle angles;
		// Failing here is normal while the NPC still walks: nothing changes, and the next call
		// tries again.
		if (InteractionCouldStart(partner, interaction, position, angles))
			StartScriptedNPCInteraction(partner, interaction, position, angles);
		return;
	}
	// Once the scripts hold the pair, CanRunDynamicInteraction fails as well. This check keeps a
	// running interaction from being treated as an aborted one.
	if (m_iInteractionState != NPCINT_MOVING_TO_MARK)
		return;
	// The output fires before the handles are cleared, and only if the partner still exists as an
	// NPC.
	if (partner)
		m_OnForcedInteractionAborted.FireWithoutValue(this, this);
	m_hForcedInteractionPartner = nullptr;
	m_iInteractionPlaying = -1;
	m_iInteractionState = NPCINT_NOT_RUNNING;
	// The waiting half never gets past the index check above, so its state has to be cleared from
	// here.
	if (partner)
	{
		partner->m_hForcedInteractionPartner = nullptr;
		partner->m_iInteractionPlaying = -1;
		partner->m_iInteractionState = NPCINT_NOT_RUNNING;
	}
}

int CAI_BaseNPC::SelectInteractionSchedule()
{
	// The partner is stored as the target entity before either schedule is chosen, for the waiting
	// half as well as the walking one.
	StoreTargetEntity(m_hForcedInteractionPartner.Get());
	return m_iInteractionPlaying == -1 ? SCHED_INTERACTION_WAIT_FOR_PARTNER : SCHED_INTERACTION_MOVE_TO_PARTNER;
}

void CAI_BaseNPC::EndInteraction()
{
	// A repeated call does nothing, so the finished output cannot fire twice for one interaction.
	if (m_iInteractionState == NPCINT_NOT_RUNNING)
		return;
	// Collisions and the output need the handles that are cleared below, so this order must stay.
	// Only this NPC's own fields are reset; the partner has to end its own half.
	if (CBaseEntity *partner = m_hInteractionPartner.Get())
		PhysEnableEntityPairCollisions(this, partner);
	if (m_hForcedInteractionPartner.Get())
		m_OnForcedInteractionFinished.FireWithoutValue(this, this);
	m_hInteractionPartner = nullptr;
	m_hForcedInteractionPartner = nullptr;
	m_iInteractionPlaying = -1;
	m_iInteractionState = NPCINT_NOT_RUNNING;
}

// The state alone is not enough: a forced pair still walking to its mark is not in the "not
// running" state, but has no script yet and so does not count.
bool CAI_BaseNPC::IsRunningDynamicInteraction()
{
	return m_iInteractionState != NPCINT_NOT_RUNNING && m_hCine.Get();
}

bool CAI_BaseNPC::IsActiveDynamicInteraction()
{
	return m_iInteractionState == NPCINT_RUNNING_ACTIVE && m_hCine.Get();
}

// The flag counts only while an interaction is under way and a script holds the NPC. It loses its
// effect as soon as either ends, even if it is still set.
bool CAI_BaseNPC::IsUndyingInInteraction()
{
	return m_bCannotDieDuringInteraction && m_iInteractionState != NPCINT_NOT_RUNNING && m_hCine.Get();
}
