/*
 * Spawns two kinds of actor, the second with a face that can be driven from console variables. Its
 * RunSceneEvents is the centre: running scene events go to the base class, and otherwise an
 * expression text or a random pick fills m_flextarget, the weights are eased towards those
 * targets, and Talk carries out the flex_talk command.
 */
#include "server/ai/npc_genericactor.h"

#include <cstdlib>
#include <cstring>

#include "engine/iengineserver.h"
#include "game_shared/util/bloodeffects.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/player/viewvectors.h"
#include "server/ai_nav/ai_hull.h"
#include "server/animation/flexcycler.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/entityutils.h"
#include "server/effects/enginesounds.h"
#include "server/game/gamerules.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

ConVar flex_looktime("flex_looktime", "5");

REGISTER_ENTITY_FACTORY(generic_actor, CGenericActor);
REGISTER_ENTITY_FACTORY(cycler_actor, CFlextalkActor);

namespace
{
bool ModelIs(const char *model, const char *name)
{
	return model && !V_CompareNoCase(model, name);
}
} // namespace

BEGIN_DATADESC(CGenericActor)
	DEFINE_KEYFIELD(m_strHullName, FIELD_STRING, "hull_name"),
END_DATADESC()

BEGIN_DATADESC(CFlextalkActor)
	DEFINE_FIELD(m_flextime, FIELD_TIME),
	DEFINE_FIELD(m_flexnum, FIELD_INTEGER),
	DEFINE_ARRAY(m_flextarget, FIELD_FLOAT, MAX_FLEX_WEIGHTS),
	DEFINE_FIELD(m_blinktime, FIELD_TIME),
	DEFINE_FIELD(m_looktime, FIELD_TIME),
	DEFINE_FIELD(m_lookTarget, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_speaktime, FIELD_TIME),
	DEFINE_FIELD(m_istalking, FIELD_INTEGER),
	DEFINE_FIELD(m_phoneme, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_iszSentence, FIELD_STRING, "Sentence"),
	DEFINE_FIELD(m_sentence, FIELD_INTEGER),
END_DATADESC()

// ---------------------------------------------------------------------------
// The generic actor.

void CGenericActor::PrecacheAssets()
{
	if (m_ModelName && m_ModelName[0])
		PrecacheModelFile(m_ModelName);
}

void CGenericActor::SpawnEntity()
{
	PrecacheAssets();
	if (IsMarkedForDeletion())
		return;
	if (m_ModelName && m_ModelName[0])
		AssignModel(m_ModelName);

	const bool playerHull = ModelIs(m_ModelName, "models/player.mdl") || ModelIs(m_ModelName, "models/holo.mdl") ||
							ModelIs(m_ModelName, "models/blackout.mdl");
	const CViewVectors *view = g_pGameRules ? g_pGameRules->PlayerViewVectors() : nullptr;
	// The player hull needs both a listed model and game rules; otherwise the box of hull 0 is
	// used.
	if (playerHull && view)
		UTIL_SetEntitySize(this, view->m_vHullMin, view->m_vHullMax);
	else
		UTIL_SetEntitySize(this, AI_HullMins(0), AI_HullMaxs(0));

	if (ModelIs(m_ModelName, "models/blackout.mdl"))
	{
		CollisionProp()->SetSolidKind(SOLID_NONE);
	}
	else
	{
		CollisionProp()->SetSolidKind(SOLID_BBOX);
		CollisionProp()->AddSolidFlags(FSOLID_NOT_STANDABLE);
	}
	SetMoveKind(MOVETYPE_STEP);
	SetBloodColor(BLOOD_COLOR_RED);
	StoreHealth(8);
	SetFieldOfViewCosine(0.5f);
	m_NPCState = NPC_STATE_NONE;
	m_afCapability = bits_CAP_MOVE_GROUND | bits_CAP_AUTO_DOORS;
	// Head turning and face animation are granted only when the model has both attachments.
	if (FindAttachmentByName("eyes") > 0 && FindAttachmentByName("forward") > 0)
		m_afCapability |= bits_CAP_TURN_HEAD | bits_CAP_ANIMATEDFACE;

	// A missing name and a name that gives a negative index both end as hull 0.
	const int hull = m_strHullName ? AI_HullFromName(m_strHullName) : 0;
	SetHullType(hull >= 0 ? hull : 0);
	SetHullSizeNormal(true);
	InitializeNPC();
}

// ---------------------------------------------------------------------------
// The flex-talk actor.

void CFlextalkActor::PickFlexTarget(int controller)
{
	// Capped at the size of m_flextarget, so a model with more controllers cannot cause writes
	// past the array.
	const int count = FlexControllerCount() < MAX_FLEX_WEIGHTS ? FlexControllerCount() : MAX_FLEX_WEIGHTS;
	if (controller < 0 || controller >= count)
		return;
	const float value = RandomFloat(0.5f, 1.0f);
	m_flextarget[controller] = value;
	const char *type = FlexControllerType(controller);
	// Controllers of one type exclude each other: raising this one clears the others of its type.
	// The partner is written after this loop, which could otherwise wipe it.
	for (int i = 0; i < count; ++i)
	{
		if (i != controller && !V_CompareNoCase(FlexControllerType(i), type))
			m_flextarget[i] = 0.0f;
	}
	// The partner lands within 0.2 of the chosen value, kept in 0..1: for 0.9 the draw is 0.7 to
	// 1.1, and 1.05 becomes 1.
	float partnerValue = RandomFloat(value - 0.2f, value + 0.2f);
	partnerValue = partnerValue < 0.0f ? 0.0f : (partnerValue > 1.0f ? 1.0f : partnerValue);
	const char *name = FlexControllerName(controller);
	int partner = -1;
	// Pairs are found by position, so a model must list each "right_" controller directly before
	// its "left_" one: right at 4 pairs with 5, left at 5 with 4.
	if (!strncmp(name, "right_", 6))
		partner = controller + 1;
	else if (!strncmp(name, "left_", 5))
		partner = controller - 1;
	if (partner >= 0 && partner < count)
		m_flextarget[partner] = partnerValue;
}

void CFlextalkActor::ApplyExpressionText(const char *text)
{
	const int count = FlexControllerCount() < MAX_FLEX_WEIGHTS ? FlexControllerCount() : MAX_FLEX_WEIGHTS;
	// "+n" with a number: a built-in face (0 .. 6; any other number changes
	// nothing). Anything else is a list of commands.
	if (text[0] == '+' && text[1] != '\0')
	{
		char *end = nullptr;
		const long row = strtol(text + 1, &end, 10);
		// The number must fill the whole rest of the text: "+3" picks face 3, while "+3 smile"
		// falls through and is read as the words "3" and "smile".
		if (end != text + 1 && *end == '\0')
		{
			if (row >= 0 && row <= 6)
				ApplyBuiltInFace(this, static_cast<int>(row), m_flextarget, m_flexnum);
			return;
		}
	}

	// A writable copy, cut to what fits. Each plus becomes a space, so "+a+b" reads as two words.
	char commands[128];
	V_FormatToBuffer(commands, sizeof(commands), "%s", text);
	for (char *c = commands; *c; ++c)
	{
		if (*c == '+')
			*c = ' ';
	}
	const char *cursor = commands;
	while (*cursor)
	{
		if (*cursor == ' ')
		{
			++cursor;
			continue;
		}
		// Counts only at the start of a word, and clears what earlier words set, so order matters:
		// "a -b" leaves only b raised.
		if (*cursor == '-')
		{
			++cursor;
			for (int i = 0; i < count; ++i)
				m_flextarget[i] = 0.0f;
			continue;
		}
		if (*cursor == '?')
		{
			++cursor;
			for (int i = 0; i < FlexControllerCount(); ++i)
				Msg("\"%s\" ", FlexControllerName(i));
			Msg("\n");
			// Emptied so that the names are printed once and not on every call. Parsing goes on
			// from the local copy, which this does not touch.
			flex_expression.SetStringValue("");
			continue;
		}
		char word[32];
		int length = 0;
		while (cursor[length] && cursor[length] != ' ')
			++length;
		// Only the first 31 characters are looked up, but the cursor skips the whole word, so the
		// tail of a long one is not taken for another name.
		V_FormatToBuffer(word, sizeof(word), "%.*s", length < 31 ? length : 31, cursor);
		cursor += length;
		const int index = FlexControllerIndexOf(word);
		if (index >= 0 && index < MAX_FLEX_WEIGHTS)
		{
			m_flexnum = index;
			m_flextarget[index] = 1.0f;
		}
	}
}

void CFlextalkActor::RandomFlex()
{
	// A negative result means no controller was picked in this call, and the targets stay as
	// PickRandomFlex left them.
	const int controller = PickRandomFlex(this, m_flextime, m_flexnum, m_flextarget);
	if (controller >= 0)
		PickFlexTarget(controller);
}

void CFlextalkActor::Talk()
{
	// Commands that break out of the switch reset flex_talk to "0" below and so run once; those
	// that return leave it as it is.
	const int command = flex_talk.GetInt();
	switch (command)
	{
	case -1:
	{
		m_istalking = 1;
		char name[256];
		// The number advances on every try: with prefix "X" the names are X0, X1, X2. The first
		// one not found plays nothing and sets the number back to 0, so the next -1 command starts
		// over.
		V_FormatToBuffer(name, sizeof(name), "%s%d", m_iszSentence ? m_iszSentence : "", m_sentence++);
		const int sentence = engine ? engine->SentenceIndexFromName(name) : -1;
		if (sentence < 0)
		{
			m_sentence = 0;
		}
		else
		{
			Msg("%d : %s\n", sentence, name);
			CPASAttenuationFilter filter(GetSoundOrigin(), 0.8f);
			EngineEmitSentence(filter, EntityIndex(), 2, sentence, 1.0f, 80, 0, 100);
		}
		break;
	}
	case -2:
		// flex_talk keeps its -2 here, so each further call pushes the next eye look to 1000
		// seconds ahead until the variable is changed.
		m_flNextEyeLookTime = Now() + 1000.0f;
		return;
	case -3:
		m_flNextEyeLookTime = Now();
		break;
	case -4:
		if (CBaseEntity *player = UTIL_PlayerAtIndex(1))
			AddLookTargetEntity(player, 0.5f, flex_looktime.GetFloat(), 0.0f);
		break;
	case -5:
		MakeRandomLookTarget(true, 1.5f, 2.5f);
		break;
	default:
		return;
	}
	flex_talk.SetStringValue("0");
}

void CFlextalkActor::RunSceneEvents()
{
	// Returns before Talk, so a flex_talk command given during a scene waits until its events are
	// gone.
	if (SceneEventCount() > 0)
	{
		BaseClass::RunSceneEvents();
		return;
	}
	const int count = FlexControllerCount();
	// With fewer than three controllers neither the face nor Talk runs.
	if (count < 3)
		return;

	const char *expression = flex_expression.GetString();
	// An empty text or a lone "+" asks for random flexing. Any other text stays in the variable
	// and is applied again on every call, except a "?" list, which empties it.
	if (!*expression || !strcmp(expression, "+"))
		RandomFlex();
	else
		ApplyExpressionText(expression);

	// Comes after the targets are chosen, so a new expression starts to show in the same call.
	EaseFlexWeightsToTargets(this, m_flextarget);
	Talk();
}
