/*
 * Shows off a model's body sequences and facial flex controllers on an entity that reacts to
 * console variables, damage and the single-player host. CyclerThink drives it every 0.1 seconds:
 * it advances the sequence, lets either the flex_expression text or a random pick write
 * m_flextarget, then eases the real weights toward those targets. Speech and blinking follow, and
 * the gaze is updated last. Targets persist between thinks, so whatever a step leaves untouched
 * keeps its earlier goal. Two file-level helpers, for built-in faces and for easing, take any
 * CBaseFlex and a target array of MAX_FLEX_WEIGHTS floats.
 */
#include "server/animation/flexcycler.h"

#include <cmath>
#include <cstring>

#include "engine/iengineserver.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/util/gametime.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/util/entityutils.h"
#include "server/effects/enginesounds.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

// Read again on each think, so a text left here keeps being applied until it is replaced.
ConVar flex_expression("flex_expression", "-");
// Works as a one-shot request: Talk puts it back to "0" after handling any other value.
ConVar flex_talk("flex_talk", "0");

// The order is tied to the columns of g_FlexCyclerRows: entry j here names the controller that
// column j sets. Reordering one table without the other gives wrong faces.
const char *const g_FlexCyclerNames[30] = {"right_lid_raiser", "left_lid_raiser", "right_lid_tightener",
	"left_lid_tightener", "right_lid_droop", "left_lid_droop", "right_inner_raiser", "left_inner_raiser",
	"right_outer_raiser", "left_outer_raiser", "right_lowerer", "left_lowerer", "right_cheek_raiser",
	"left_cheek_raiser", "wrinkler", "right_upper_raiser", "left_upper_raiser", "right_corner_puller",
	"left_corner_puller", "corner_depressor", "chin_raiser", "right_puckerer", "left_puckerer", "right_funneler",
	"left_funneler", "tightener", "jaw_clencher", "jaw_drop", "right_mouth_drop", "left_mouth_drop"};

// One face per row, with weights from 0 to 1. In row 3, for example, column 19 holds 0.7, which
// goes to "corner_depressor".
const float g_FlexCyclerRows[7][30] = {
	{0.7f, 0.56f, 0.65f, 0.65f, 0.65f, 0.585f, 0, 0, 0.4f, 0.04f, 0, 0, 0.45f, 0.45f, 0, 0, 0, 0.75f, 0, 0, 0, 0, 0,
		0, 0, 0.15f, 1, 0, 0, 0},
	{0.45f, 0.45f, 0.45f, 0.45f, 0, 0, 0, 0, 0.3f, 0.3f, 0, 0, 0.25f, 0.25f, 0, 0, 0, 0.75f, 0.75f, 0, 0, 0, 0, 0.4f,
		0.4f, 0, 1, 0, 0.05f, 0.05f},
	{0.2f, 0.2f, 0.5f, 0.5f, 0.15f, 0.15f, 0.1f, 0.1f, 0.15f, 0.15f, 0, 0, 0.7f, 0.7f, 0, 0, 0, 0.75f, 0.75f, 0, 0.2f,
		0, 0, 0, 0, 0, 0.85f, 0, 0, 0},
	{0, 0, 0, 0, 0, 0, 0.3f, 0.3f, 0, 0, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 0.7f, 0.3f, 0, 0, 0.2f, 0.2f, 0, 0, 0.3f, 0,
		0},
	{0.45f, 0.45f, 0, 0, 0.45f, 0.45f, 0, 0, 0, 0, 0.45f, 0.45f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.3f, 0, 0,
		0, 0},
	{0, 0, 0.35f, 0.35f, 0.15f, 0.15f, 0.3f, 0.3f, 0.45f, 0.45f, 0, 0, 0.2f, 0.2f, 0, 0, 0, 0, 0, 0, 0, 0.2f, 0.2f, 0,
		0, 0.3f, 0, 0, 0, 0},
	{0, 0, 0.65f, 0.65f, 0.75f, 0.75f, 0, 0, 0, 0, 0.3f, 0.3f, 0, 0, 0, 0.25f, 0.25f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
		0, 0, 0},
};

namespace
{
float RandomBetween(float low, float high)
{
	return random_stream ? random_stream->RandomFloat(low, high) : RandomFloat(low, high);
}

int RandomIntBetween(int low, int high)
{
	return random_stream ? random_stream->RandomInt(low, high) : RandomInt(low, high);
}
} // namespace

// The caller must pass a row from 0 to 6, as it is not checked here. Existing targets are cleared
// first, so controllers the table does not name come to rest. Names the model lacks are skipped,
// and flexnum ends as the index of the last name found.
void ApplyBuiltInFace(CBaseFlex *flex, int row, float *targets, int32 &flexnum)
{
	const int count = flex->FlexControllerCount() < MAX_FLEX_WEIGHTS ? flex->FlexControllerCount() : MAX_FLEX_WEIGHTS;
	for (int i = 0; i < count; ++i)
		targets[i] = 0.0f;
	for (int j = 0; j < 30; ++j)
	{
		const int index = flex->FlexControllerIndexOf(g_FlexCyclerNames[j]);
		if (index < 0 || index >= MAX_FLEX_WEIGHTS)
			continue;
		flexnum = index;
		targets[index] = g_FlexCyclerRows[row][j];
	}
}

// Each call closes between a half and a quarter of the remaining gap, drawn separately per
// controller, so movement slows near the goal. From 0 toward 1, a divisor of 2 gives 0.5, and a
// divisor of 4 on the next call gives 0.625.
void EaseFlexWeightsToTargets(CBaseFlex *flex, const float *targets)
{
	const int count = flex->FlexControllerCount();
	for (int i = 0; i < count && i < MAX_FLEX_WEIGHTS; ++i)
	{
		float weight = flex->FlexWeightAt(i);
		if (weight != targets[i])
			weight += (targets[i] - weight) / RandomBetween(2.0f, 4.0f);
		weight = weight < 0.0f ? 0.0f : (weight > 1.0f ? 1.0f : weight);
		flex->SetFlexWeight(i, weight);
	}
}

// Returns a controller to raise, or -1 when nothing is to be raised, which includes the case where
// it has just lowered one itself.
int PickRandomFlex(CBaseFlex *flex, float &nextTime, int32 &flexnum, float *targets)
{
	const int count = flex->FlexControllerCount();
	if (nextTime >= Now() || count <= 0)
		return -1;
	// The wait shrinks as controllers increase, keeping the change rate per controller about even:
	// 30 controllers give 0.3 to 0.5 seconds, 60 give 0.15 to 0.25. The count test above also
	// protects this division.
	nextTime = Now() + RandomBetween(0.3f, 0.5f) * 30.0f / static_cast<float>(count);
	flexnum = RandomIntBetween(0, count - 1);
	// The draw covers the model's full controller count, which can exceed the target array, so
	// this must precede the indexing below.
	if (flexnum >= MAX_FLEX_WEIGHTS)
		return -1;
	// A controller at exactly full target is released instead of picked again, which also undoes
	// faces left by a text that set targets to 1.
	if (targets[flexnum] == 1.0f)
	{
		targets[flexnum] = 0.0f;
		return -1;
	}
	const char *type = flex->FlexControllerType(flexnum);
	const char *name = flex->FlexControllerName(flexnum);
	if (!V_CompareNoCase(type, "phoneme") || strstr(name, "upper_raiser"))
		return -1;
	Msg("%s:%s\n", type, name);
	return flexnum;
}

BEGIN_DATADESC(CGenericFlexCycler)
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
	DEFINE_FUNCTION(CyclerThink),
END_DATADESC()

REGISTER_ENTITY_FACTORY(cycler_flex, CGenericFlexCycler);

CGenericFlexCycler::CGenericFlexCycler()
	: m_flextime(0.0f), m_flexnum(0), m_blinktime(0.0f), m_looktime(0.0f), m_lookTarget(0.0f, 0.0f, 0.0f),
	  m_speaktime(0.0f), m_istalking(0), m_phoneme(0), m_iszSentence(nullptr), m_sentence(0)
{
	// The times start at zero and thus lie in the past at the first think, so flex, blink and gaze
	// choices are due at once.
	for (float &target : m_flextarget)
		target = 0.0f;
}

void CGenericFlexCycler::SpawnEntity()
{
	const char *model = GetModelPath();
	if (!model || !*model)
	{
		const Vector &origin = CurrentAbsOrigin();
		Warning("cycler at %.0f %.0f %0.f missing modelname\n", origin.x, origin.y, origin.z);
		// Returning here leaves the entity without a think; the set-up below needs a model.
		UTIL_RemoveEntity(this);
		return;
	}
	PrecacheModelFile(model);
	AssignModel(model);
	// The cycler entity set-up.
	PrecacheAssets();
	CollisionProp()->SetSolidKind(SOLID_BBOX);
	CollisionProp()->AddSolidFlags(FSOLID_NOT_STANDABLE);
	SetMoveKind(MOVETYPE_NONE);
	StoreTakeDamageMode(2);
	StoreHealth(80000);
	StorePlaybackRate(1.0f);
	m_flGroundSpeed = 0.0f;
	SetThinkContext(static_cast<BASEPTR>(&CGenericFlexCycler::CyclerThink), 0.0f, nullptr);
	ScheduleThink(Now() + 1.0f);
	RefreshSequenceInfo();
	// A random starting point keeps cyclers that share a model from moving in step.
	StoreCycle(RandomBetween(0.0f, 1.0f));

	UTIL_SetEntitySize(this, Vector(-16, -16, 0), Vector(16, 16, 72));
	if (StudioModelHeader *header = StudioHeader())
		AssignViewOffset(header->EyePosition());
	InitBoneControllers();
	// Only a warning: CyclerThink animates the face from three controllers up, so a model with
	// three or four still works.
	if (FlexControllerCount() < 5)
		Warning("cycler_flex used on model %s without enough flexes.\n", model);
}

// Damage serves as a switch to the next sequence, wrapping to 0 after the last valid one. Health
// is left as it is.
int CGenericFlexCycler::ApplyDamage(const CTakeDamageInfo &info)
{
	int next = m_nSequence + 1;
	if (!IsValidSequence(next))
		next = 0;
	ResetSequence(next);
	StoreCycle(0.0f);
	return 0;
}

// Raises one controller and drops the others of its type, so expressions of the same type replace
// each other instead of piling up.
void CGenericFlexCycler::PickFlexTarget(int controller)
{
	const int count = FlexControllerCount();
	if (controller < 0 || controller >= count || controller >= MAX_FLEX_WEIGHTS)
		return;
	m_flextarget[controller] = RandomBetween(0.5f, 1.0f);
	const char *type = FlexControllerType(controller);
	for (int i = 0; i < count && i < MAX_FLEX_WEIGHTS; ++i)
	{
		if (i != controller && !V_CompareNoCase(FlexControllerType(i), type))
			m_flextarget[i] = 0.0f;
	}
	// The partner of a right_ or left_ controller follows; a partner outside
	// the controllers is left alone.
	const char *name = FlexControllerName(controller);
	// Relies on the model listing each right_ controller directly before its left_ one: right at 4
	// pairs with 5, left at 5 with 4. The copy must come after the loop above, which zeroes a
	// partner of the same type.
	int partner = -1;
	if (!strncmp(name, "right_", 6))
		partner = controller + 1;
	else if (!strncmp(name, "left_", 5))
		partner = controller - 1;
	if (partner >= 0 && partner < count && partner < MAX_FLEX_WEIGHTS)
		m_flextarget[partner] = m_flextarget[controller];
}

// Turns the text into targets. A "+" with more text selects a built-in face, "1" and "^" drive all
// controllers, and anything else is read as words separated by spaces or "+".
void CGenericFlexCycler::ApplyExpressionText(const char *text)
{
	const int count = FlexControllerCount() < MAX_FLEX_WEIGHTS ? FlexControllerCount() : MAX_FLEX_WEIGHTS;
	if (text[0] == '+' && text[1] != '\0')
	{
		// Rows exist for 0 .. 6; another number changes nothing.
		const int row = atoi(text + 1);
		if (row >= 0 && row <= 6)
			ApplyBuiltInFace(this, row, m_flextarget, m_flexnum);
		return;
	}
	// Writes the weights as well as the targets, so the face jumps there and the easing step
	// afterwards finds no gap.
	if (!strcmp(text, "1"))
	{
		for (int i = 0; i < count; ++i)
		{
			m_flextarget[i] = 1.0f;
			SetFlexWeight(i, 1.0f);
		}
		return;
	}
	if (!strcmp(text, "^"))
	{
		for (int i = 0; i < count; ++i)
		{
			// Shifts the sine from -1..1 to 0..1. The index spreads the controllers over almost
			// one radian of phase, so they rise and fall slightly after one another.
			const float value = (std::sin(static_cast<float>(i) / static_cast<float>(count) + Now()) + 1.0f) * 0.5f;
			m_flextarget[i] = value;
			SetFlexWeight(i, value);
		}
		return;
	}
	// Parsing uses a copy, cut at 127 characters, because separators are overwritten and "?"
	// replaces the variable's own text in mid-loop.
	char words[128];
	V_FormatToBuffer(words, sizeof(words), "%s", text);
	for (char *c = words; *c; ++c)
	{
		if (*c == '+')
			*c = ' ';
	}
	char *cursor = words;
	// Words act in order and add up: "- jaw_drop" clears all targets and then raises one, while
	// "jaw_drop" alone leaves the others as they were. Unknown names are ignored.
	while (*cursor)
	{
		while (*cursor == ' ')
			++cursor;
		if (!*cursor)
			break;
		char word[32];
		int length = 0;
		while (cursor[length] && cursor[length] != ' ')
			++length;
		// A longer word is cut to 31 characters, but the cursor still skips its full length, so
		// the remainder is not read as another word.
		V_FormatToBuffer(word, sizeof(word), "%.*s", length < 31 ? length : 31, cursor);
		cursor += length;
		if (!strcmp(word, "-"))
		{
			for (int i = 0; i < count; ++i)
				m_flextarget[i] = 0.0f;
		}
		else if (!strcmp(word, "?"))
		{
			for (int i = 0; i < FlexControllerCount(); ++i)
				Msg("\"%s\" ", FlexControllerName(i));
			Msg("\n");
			// This text is handled again on each think, so leaving "?" in place would print the
			// list every 0.1 seconds.
			flex_expression.SetStringValue("");
		}
		else
		{
			const int index = FlexControllerIndexOf(word);
			if (index >= 0 && index < MAX_FLEX_WEIGHTS)
				m_flextarget[index] = 1.0f;
		}
	}
}

void CGenericFlexCycler::RandomFlex()
{
	const int controller = PickRandomFlex(this, m_flextime, m_flexnum, m_flextarget);
	if (controller >= 0)
		PickFlexTarget(controller);
}

void CGenericFlexCycler::Talk()
{
	const char *talk = flex_talk.GetString();
	if (!strcmp(talk, "0"))
		return;
	int sentence = -1;
	if (!strcmp(talk, "-1"))
	{
		m_istalking = 1;
		char name[256];
		// Numbers are tried in turn, one per request. If only 0 and 1 exist, requests play 0, play
		// 1, stay silent while the counter resets, then play 0 again.
		V_FormatToBuffer(name, sizeof(name), "%s%d", m_iszSentence ? m_iszSentence : "", m_sentence++);
		sentence = engine ? engine->SentenceIndexFromName(name) : -1;
		if (sentence < 0)
			m_sentence = 0;
		else
			Msg("%d : %s\n", sentence, name);
	}
	else
	{
		sentence = engine ? engine->SentenceIndexFromName(talk) : -1;
	}
	if (sentence >= 0)
	{
		CPASAttenuationFilter filter(GetSoundOrigin(), 0.8f);
		EngineEmitSentence(filter, EntityIndex(), 2, sentence, 1.0f, 80, 0, 100);
	}
	flex_talk.SetStringValue("0");
}

void CGenericFlexCycler::LookAround()
{
	CBasePlayer *host = UTIL_SinglePlayerHost();
	if (!host)
		return;
	Vector forward, right, up;
	GetDirectionVectors(&forward, &right, &up);
	const Vector eye = GetEyePoint();
	const Vector toHost = host->GetEyePoint() - eye;
	// While the host moves in front, the target is refreshed on each think. Once he stops, his
	// last eye point is held until m_looktime runs out.
	if (host->CurrentAbsVelocity() != Vector(0.0f, 0.0f, 0.0f) && DotProduct(forward, toHost) > 0.5f)
	{
		m_lookTarget = host->GetEyePoint();
		m_looktime = Now() + RandomBetween(2.0f, 4.0f);
	}
	else if (m_looktime < Now())
	{
		// When idle, half the choices are a short glance at a random point ahead; while
		// m_istalking is set, the gaze goes to the host.
		if (m_istalking == 0 && RandomIntBetween(0, 1) == 0)
		{
			m_lookTarget = eye + forward * 128.0f + right * RandomBetween(-64.0f, 64.0f) +
						   up * RandomBetween(-32.0f, 32.0f);
			m_looktime = Now() + RandomBetween(0.3f, 1.0f);
			// A glance brings a blink along if one is due within half a second: with m_blinktime
			// at 10.0, a glance at 9.6 blinks. The scheduled time is not moved.
			if (m_blinktime - 0.5f < Now())
				ToggleBlink();
		}
		else
		{
			m_lookTarget = host->GetEyePoint();
			m_looktime = Now() + RandomBetween(1.0f, 4.0f);
		}
	}
	SetViewTargetPosition(m_lookTarget);
}

void CGenericFlexCycler::CyclerThink()
{
	ScheduleThink(Now() + 0.1f);
	AdvanceFrame();
	// A looping sequence carries on by itself; one that has ended is rewound here, with its event
	// check time, so it plays again.
	if (m_bSequenceFinished && !m_bSequenceLoops)
	{
		StoreAnimTime(Now());
		StorePlaybackRate(1.0f);
		m_bSequenceFinished = false;
		m_flLastEventCheck = 0.0f;
		StoreCycle(0.0f);
	}
	const int count = FlexControllerCount();
	if (count > 2)
	{
		const char *expression = flex_expression.GetString();
		if (!*expression || !strcmp(expression, "+"))
			RandomFlex();
		else
			ApplyExpressionText(expression);

		// Must follow the choice of targets above, so that a new goal already takes effect in this
		// think.
		EaseFlexWeightsToTargets(this, m_flextarget);
		Talk();
		if (m_blinktime < Now())
		{
			ToggleBlink();
			m_blinktime = Now() + RandomBetween(1.5f, 4.5f);
		}
	}
	LookAround();
}
