/*
 * Animates faces: scene events, blinks and voice phonemes become controller weights, the model's
 * flex rules turn those into descriptor weights, and the renderer receives the result with the
 * eyes' target. An entity keeps its own controller weights as 0 to 1 in m_flexWeight;
 * g_GlobalFlexWeights holds them in the models' own ranges under numbers shared by all models.
 * That array is one scratch area for all entities, refilled by SetUpGlobalFlexWeights, so its
 * contents must be used before another entity's turn. BuildFlexWeights runs the chain for drawing,
 * GetToolRecordingState for recordings.
 */
#include "client/animation/baseflex.h"

#include <cmath>
#include <cstddef>
#include <set>
#include <string>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/toolrecordingstate.h"
#include "client/core/receivetable.h"
#include "engine/edict.h"
#include "engine/ivmodelrender.h"
#include "engine/studio.h"
#include "game/clientclass.h"
#include "game_shared/animation/flexexpressions.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"
#include "game_shared/choreography/flexanimationtrack.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/sound/speechsentence.h"
#include "engine/iengineclient.h"
#include "tier0/dbg.h"
#include "tier0/vprof.h"
#include "tier1/keyvalues.h"
#include "tier1/utlvector.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
#define FLEX_OFFSET(field) static_cast<int>(offsetof(C_BaseFlex, field))

ReceiveProp s_FlexProps[5];
ReceivePropTable s_FlexTable;

struct FlexTables
{
	FlexTables()
	{
		ReceiveProp *p = s_FlexProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[1], "baseclass", 0, 0, C_BaseAnimatingOverlay::GetReceiveTable());
		// The server sends the weights as an indexed table of their own
		// ("m_flexWeight" with elements "000" ...): received the same way.
		ReceiveProp weight;
		MakeReceivePropFloat(weight, "m_flexWeight[0]", 0, 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropIndexedTable(p[2], "m_flexWeight", FLEX_OFFSET(m_flexWeight), sizeof(float), MAX_FLEX_WEIGHTS,
			weight);
		MakeReceivePropInteger(p[3], "m_blinktoggle", FLEX_OFFSET(m_blinktoggle), 4);
		MakeReceivePropVector(p[4], "m_viewtarget", FLEX_OFFSET(m_viewtarget), 12, 0, ReceiveProxy_VectorToVector);
		s_FlexTable.Setup(p + 1, 4, "DT_BaseFlex");
	}
} s_FlexTables;

CClientClassRecord s_FlexClass("CBaseFlex", C_BaseFlex::CreateNetworked, nullptr, &s_FlexTable);
} // namespace

BEGIN_PREDICTION_DESC(C_BaseFlex)
END_PREDICTION_DESC()

ReceivePropTable *C_BaseFlex::GetReceiveTable()
{
	return &s_FlexTable;
}

CClientClassRecord *C_BaseFlex::GetNetworkClass()
{
	return &s_FlexClass;
}

IClientNetworkable *C_BaseFlex::CreateNetworked(int entityIndex, int serialNumber)
{
	C_BaseFlex *entity = new C_BaseFlex;
	entity->InitNetworkedEntity(entityIndex, serialNumber);
	return entity;
}

// ---------------------------------------------------------------------------
// Controllers.

float g_GlobalFlexWeights[MAX_FLEX_DESCRIPTORS];

namespace
{
// Names in registration order; their storage never moves.
struct GlobalFlexControllerTable
{
	std::string m_Names[MAX_GLOBAL_FLEX_CONTROLLERS];
	int m_nCount = 0;
};

// The table is a function-local static, so it exists from the first call on, even when that call
// comes from another static object's construction.
GlobalFlexControllerTable &GlobalFlexControllers()
{
	static GlobalFlexControllerTable s_Table;
	return s_Table;
}
} // namespace

// Gives a controller name its number, shared by all models. Names compare without regard to case,
// and a known name gets its old number back, so a model's "Blink" and the "blink" used here share
// one slot. A full table returns MAX_GLOBAL_FLEX_CONTROLLERS, for which GlobalFlexControllerName
// answers an empty string.
int RegisterGlobalFlexController(const char *name)
{
	GlobalFlexControllerTable &table = GlobalFlexControllers();
	for (int i = 0; i < table.m_nCount; i++)
	{
		if (!V_CompareNoCase(table.m_Names[i].c_str(), name))
			return i;
	}
	if (table.m_nCount >= MAX_GLOBAL_FLEX_CONTROLLERS)
		return MAX_GLOBAL_FLEX_CONTROLLERS;
	table.m_Names[table.m_nCount] = name;
	return table.m_nCount++;
}

const char *GlobalFlexControllerName(int number)
{
	const GlobalFlexControllerTable &table = GlobalFlexControllers();
	return number >= 0 && number < table.m_nCount ? table.m_Names[number].c_str() : "";
}

void PhonemeClassAmounts(float emphasis, bool weakValid, bool strongValid, float amounts[3])
{
	amounts[0] = amounts[1] = amounts[2] = 0.0f;
	if (emphasis > 0.6f)
	{
		if (strongValid)
		{
			const float f = (1.0f - emphasis) * 2.5f;
			amounts[1] = f * 1.2f;
			amounts[2] = 1.0f - f;
		}
		else
			amounts[1] = 1.2f;
	}
	else if (emphasis < 0.4f)
	{
		if (weakValid)
		{
			const float f = (0.4f - emphasis) * 2.5f;
			amounts[1] = (1.0f - f) * 0.8f;
			amounts[0] = f;
		}
		else
			amounts[1] = 0.8f;
	}
	else
		amounts[1] = 2.0f * emphasis;
}

// Gives the lid weight for a blink that ends at blinkTime. The remaining time maps to an angle
// falling from 90 degrees to 0, whose cosine rises from 0 to 1. Twice its root, folded back at 1,
// closes the lid quickly and opens it slowly: the peak comes at cosine 0.25, about 16% into the
// blink. Halfway through, the cosine is 0.707, the doubled root 1.68 and the weight 0.32. The
// duration must not be 0.
float BlinkWeight(float blinkTime, float now, float duration)
{
	const float a = (blinkTime - now) * (1.0f / duration) * static_cast<float>(M_PI_2);
	// Written as a negated comparison so that a NaN ends here too, along with a blink that is
	// over.
	if (!(a > 0.0f))
		return 0.0f;
	const float c = std::cos(a);
	if (!(c > 0.0f && c < 1.0f))
		return 0.0f;
	float w = 2.0f * std::sqrt(c);
	if (w > 1.0f)
		w = 2.0f - w;
	return w < 0.0f ? 0.0f : w;
}

// Compares names without regard to case. With no model, a null name or no match the result is 0,
// which is also the number of the first controller.
int C_BaseFlex::FindFlexController(const char *name)
{
	if (!m_pFlexModel || !m_pFlexModel->Header() || !name)
		return 0;
	for (int i = 0; i < m_pFlexModel->FlexControllerCount(); i++)
	{
		if (!V_CompareNoCase(m_pFlexModel->FlexControllerAt(i)->Name(), name))
			return i;
	}
	return 0;
}

void C_BaseFlex::SetFlexWeight(int controller, float value)
{
	if (!m_pFlexModel || !m_pFlexModel->Header() || controller < 0 ||
		controller >= m_pFlexModel->FlexControllerCount() || controller >= MAX_FLEX_WEIGHTS)
		return;
	const StudioFlexController *range = m_pFlexModel->FlexControllerAt(controller);
	// An empty range would divide by zero; its value is stored as given, without a clamp.
	if (range->m_flMax != range->m_flMin)
	{
		value = (value - range->m_flMin) / (range->m_flMax - range->m_flMin);
		value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
	}
	m_flexWeight[controller] = value;
}

// The inverse of SetFlexWeight: a stored 0.75 in a range of -1 to 1 reads as 0.5. A bad controller
// number reads as 0.
float C_BaseFlex::GetFlexWeight(int controller)
{
	if (!m_pFlexModel || !m_pFlexModel->Header() || controller < 0 ||
		controller >= m_pFlexModel->FlexControllerCount() || controller >= MAX_FLEX_WEIGHTS)
		return 0.0f;
	const StudioFlexController *range = m_pFlexModel->FlexControllerAt(controller);
	if (range->m_flMax != range->m_flMin)
		return range->m_flMin + m_flexWeight[controller] * (range->m_flMax - range->m_flMin);
	return m_flexWeight[controller];
}

void EnsureFlexControllerMapping(C_BaseFlex *entity, void *file)
{
	entity->EnsureControllerMapping(file);
}

void C_BaseFlex::EnsureControllerMapping(void *file)
{
	m_KeyMappings.Ensure(file, [this](const char *name) { return FindFlexController(name); });
}

int C_BaseFlex::FlexControllerLocalToGlobal(void *file, int key)
{
	return m_KeyMappings.LocalToGlobal(
		file, key, [this](const char *name) { return FindFlexController(name); }, EntityIndex(), GetDeclaredClassName());
}

// ---------------------------------------------------------------------------
// Flex weights.

ConVar phonemedelay("phonemedelay", "0", 0, "Phoneme delay to account for sound system latency.");
ConVar phonemefilter("phonemefilter", "0.08", 0, "Time duration of box filter to pass over phonemes.");
ConVar phonemesnap("phonemesnap", "1", 0,
	"Don't force visemes to always consider two phonemes, regardless of duration.");
ConVar scene_clientflex("scene_clientflex", "1", FCVAR_REPLICATED, "Do client side flex animation.");

namespace
{
ConVar flex_rules("flex_rules", "1", 0, "Allow flex animation rules to run.");
ConVar blink_duration("blink_duration", "0.2", 0, "How many seconds an eye blink will last.");
ConVar flex_smooth("flex_smooth", "1", 0, "Applies smoothing/decay curve to flex animation controller changes.");

// Models already warned about for their flex limits.
std::set<const StudioHeader *> &WarnedFlexModels()
{
	static std::set<const StudioHeader *> s_Warned;
	return s_Warned;
}
} // namespace

C_BaseFlex::C_BaseFlex()
{
	// The order weak, normal, strong must match the PHONEME_CLASS numbers and the amounts of
	// PhonemeClassAmounts, since AddPhonemeShape uses one index for both. Only the normal class is
	// required.
	const struct
	{
		const char *name;
		bool required;
	} classes[NUM_PHONEME_CLASSES] = {{"phonemes_weak", false}, {"phonemes", true}, {"phonemes_strong", false}};
	for (int i = 0; i < NUM_PHONEME_CLASSES; ++i)
	{
		m_PhonemeClasses[i] = PhonemeClass{};
		V_CopyString(m_PhonemeClasses[i].m_szClassName, classes[i].name, sizeof(m_PhonemeClasses[i].m_szClassName));
		m_PhonemeClasses[i].m_bRequired = classes[i].required;
	}
	// The entries are registered under the addresses of the two fields; the destructor passes the
	// same addresses to drop them.
	ChangeInterpolationEntry(&m_viewtarget, &m_iv_viewtarget, LATCH_ANIMATION_VAR | INTERPOLATE_LINEAR_ONLY, false);
	ChangeInterpolationEntry(m_flexWeight, &m_iv_flexWeight, LATCH_ANIMATION_VAR, false);
}

C_BaseFlex::~C_BaseFlex()
{
	// Dropped in the destructor's body, while the histories the entries refer to are still alive;
	// members are destroyed after it.
	DropInterpolationEntry(&m_viewtarget);
	DropInterpolationEntry(m_flexWeight);
}

void C_BaseFlex::OnModelChanged()
{
	// The base handles the change first, and the studio header is fetched after that.
	BaseClass::OnModelChanged();
	AttachFlexModel(StudioHeader());
}

// Resets whatever depends on the model before looking at the new one, so a null model leaves no
// stale attachment or smoothing state. A controller number of -1 means not looked up yet, and
// mouth attachment 0 means none.
void C_BaseFlex::AttachFlexModel(StudioModelHeader *model)
{
	m_pFlexModel = model;
	m_iBlinkController = -1;
	m_iEyeUpDownController = -1;
	m_iEyeRightLeftController = -1;
	m_iMouthAttachment = 0;
	m_DelayedFlexWeights.Purge();
	if (!model || !model->Header())
		return;
	m_iMouthAttachment = FindAttachment("mouth");
	const int descriptors = model->FlexDescCount();
	// Outside the limits the smoothing buffer stays empty. BuildFlexWeights compares its count
	// with the descriptor count before using it.
	if (descriptors > 0 && descriptors <= MAX_FLEX_DESCRIPTORS)
	{
		m_DelayedFlexWeights.SetCount(descriptors);
		for (float &weight : m_DelayedFlexWeights)
			weight = 0.0f;
	}
	const int controllers = model->FlexControllerCount();
	// Samples of the old count must not be read with the new one.
	m_iv_flexWeight.SetElementCount(controllers < MAX_FLEX_WEIGHTS ? controllers : MAX_FLEX_WEIGHTS);
	m_iv_flexWeight.ClearHistory();
}

bool C_BaseFlex::FlexLimitsHold(StudioModelHeader *model)
{
	if (model->FlexControllerCount() <= MAX_FLEX_WEIGHTS && model->FlexDescCount() <= MAX_FLEX_DESCRIPTORS)
		return true;
	// insert reports true just the first time a header enters the set, so a model over the limits
	// is warned about once and not on each frame.
	if (WarnedFlexModels().insert(model->Header()).second)
		Warning("%s has %d flex controllers and %d flex descriptors (at most %d and %d): no flex animation\n",
			model->Name(), model->FlexControllerCount(), model->FlexDescCount(), MAX_FLEX_WEIGHTS,
			MAX_FLEX_DESCRIPTORS);
	return false;
}

// Reads the global controller weights and writes descriptor weights. With flex_rules at 0 nothing
// is written, so the caller has to clear the output beforehand.
void C_BaseFlex::RunFlexRules(float *descriptorWeights)
{
	if (flex_rules.GetInt() != 0 && m_pFlexModel)
		m_pFlexModel->RunFlexRules(g_GlobalFlexWeights, descriptorWeights);
}

// Fills the global weights for this entity; false means there is nothing to animate. The order
// matters: flex animations change m_flexWeight and so run before it is copied, while expressions,
// the blink and phonemes work on the global values and would be overwritten by the copy if they
// came first.
bool C_BaseFlex::SetUpGlobalFlexWeights(bool forTools)
{
	StudioModelHeader *model = m_pFlexModel;
	if (!model || !model->Header())
		return false;
	memset(g_GlobalFlexWeights, 0, sizeof(g_GlobalFlexWeights));
	const int controllers = model->FlexControllerCount();
	if (controllers <= 0 || !FlexLimitsHold(model))
		return false;

	RunSceneEvents(true);

	// Global numbers for a model whose controllers have none yet; kept in
	// the model's data for every later entity of that model.
	if (model->FlexControllerAt(0)->m_nGlobalIndex == -1)
	{
		// Controller 0 is tested for the whole model because this loop numbers all of its
		// controllers together.
		for (int i = 0; i < controllers; i++)
		{
			StudioFlexController *controller = const_cast<StudioFlexController *>(model->FlexControllerAt(i));
			controller->m_nGlobalIndex = RegisterGlobalFlexController(controller->Name());
		}
	}
	for (int i = 0; i < controllers; i++)
	{
		// The stored 0 to 1 is spread over the model's range again, as the flex rules and the
		// later additions work in those units: 0.75 in a range of -1 to 1 becomes 0.5.
		const StudioFlexController *controller = model->FlexControllerAt(i);
		if (controller->m_nGlobalIndex >= 0 && controller->m_nGlobalIndex < MAX_FLEX_DESCRIPTORS)
			g_GlobalFlexWeights[controller->m_nGlobalIndex] =
				controller->m_flMin + m_flexWeight[i] * (controller->m_flMax - controller->m_flMin);
	}
	RunSceneEvents(false);

	// The blink: each toggle starts one.
	const float now = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	const float duration = blink_duration.GetFloat();
	if (m_blinktoggle != m_nPrevBlinkToggle)
	{
		// A change in either direction counts. m_flBlinkTime is the moment the blink ends: with
		// 0.2 seconds, a toggle seen at 10.0 sets 10.2, and another during the blink starts it
		// afresh.
		m_nPrevBlinkToggle = m_blinktoggle;
		m_flBlinkTime = now + duration;
	}
	// The number is looked up once and kept until AttachFlexModel resets it.
	if (m_iBlinkController < 0)
		m_iBlinkController = RegisterGlobalFlexController("blink");
	// A duration of 0 turns blinking off, and would otherwise be a divisor in BlinkWeight.
	if (duration > 0.0f && m_iBlinkController < MAX_FLEX_DESCRIPTORS)
	{
		const float w = BlinkWeight(m_flBlinkTime, now, duration);
		// When drawing, the blink adds to what the controller already holds and the sum is limited
		// to 0 to 1: 0.7 held plus a blink of 0.5 gives 1. Between blinks the controller is left
		// as it is.
		float &blink = g_GlobalFlexWeights[m_iBlinkController];
		// A recording takes the blink alone, not added to the controller.
		if (forTools)
			blink = w;
		else if (w > 0.0f)
			blink = blink + w > 1.0f ? 1.0f : (blink + w < 0.0f ? 0.0f : blink + w);
	}

	AddVoicePhonemes(model);
	return true;
}

// Runs the chain from controllers to descriptor weights and gives them to the renderer. When
// SetUpGlobalFlexWeights fails, neither the caller's array nor the renderer is touched. The
// weights pointer may be null.
void C_BaseFlex::BuildFlexWeights(int flexCount, float *weights)
{
	if (!SetUpGlobalFlexWeights(false))
		return;
	StudioModelHeader *model = m_pFlexModel;

	// Shared by all entities and overwritten on each run. The descriptor count fits because
	// SetUpGlobalFlexWeights has already checked it through FlexLimitsHold; without that check the
	// clearing below could run past the end.
	static float s_DescriptorWeights[MAX_FLEX_DESCRIPTORS];
	const int descriptors = model->FlexDescCount();
	memset(s_DescriptorWeights, 0, sizeof(float) * descriptors);
	RunFlexRules(s_DescriptorWeights);

	// Comes after the set-up because it reads the eye controllers from the global weights.
	SetEyeControllers(model);

	// Stays null when smoothing is off or the buffer does not match the model, so the renderer
	// then gets no delayed weights.
	const float *delayed = nullptr;
	if (m_DelayedFlexWeights.Count() == descriptors && descriptors > 0 && flex_smooth.GetInt() != 0)
	{
		const float frameTime = gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
		// The share of the old value to keep, scaled by frame time so that smoothing does not
		// depend on the frame rate: a 33 ms frame keeps about 0.8 and a 66 ms frame about 0.64,
		// the same as two of 33 ms. A frame time of 0 keeps the old values entirely.
		const float d = frameTime == 0.0f ? 1.0f : std::pow(0.8f, frameTime * 30.30303f);
		for (int i = 0; i < descriptors; i++)
			m_DelayedFlexWeights[i] = (1.0f - d) * s_DescriptorWeights[i] + d * m_DelayedFlexWeights[i];
		delayed = m_DelayedFlexWeights.Base();
	}
	if (weights)
	{
		// The caller's array may be shorter than the model's descriptor list; the rest is then not
		// copied.
		const int count = flexCount < descriptors ? flexCount : descriptors;
		for (int i = 0; i < count; i++)
			weights[i] = s_DescriptorWeights[i];
	}
	if (modelrender)
		modelrender->SetFlexWeights(descriptors, s_DescriptorWeights, delayed);
}

void C_BaseFlex::AddVoicePhonemes(StudioModelHeader *model)
{
	if (!engine)
		return;
	// The source count is limited to the array's size before it is used as a loop bound.
	const int sources = m_Mouth.m_nVoiceSources < CMouthInfo::MAX_VOICE_SOURCES ? m_Mouth.m_nVoiceSources
																				 : CMouthInfo::MAX_VOICE_SOURCES;
	for (int i = 0; i < sources; ++i)
	{
		const CVoiceSource &source = m_Mouth.m_VoiceSources[i];
		CSpeechSentence *sentence = engine->GetSentence(source.m_nSource);
		if (!sentence)
			continue;
		const float length = engine->GetSentenceLength(source.m_nSource);
		// Two seconds past its end a voice has nothing left to say.
		if (source.m_flElapsed >= length + 2.0f)
			continue;
		// The delay moves the mouth back in time: with a delay of 0.1, a voice 1.0 seconds in
		// shows the phonemes of 0.9.
		const float t = source.m_flElapsed - phonemedelay.GetFloat();
		const float emphasis = sentence->EmphasisAt(t, length);
		AddSentencePhonemes(model, emphasis, sentence, t, phonemefilter.GetFloat(), false);
	}
}

// Slides a window of filter seconds, starting at t, over the phonemes and adds each one by the
// share of the window it fills. With t = 1.00 and filter 0.08, a phoneme from 1.02 to 1.20 gives
// t1 = 0.25 and t2 = 2.5, cut to 1, so its scale is 0.75.
void C_BaseFlex::AddSentencePhonemes(StudioModelHeader *model, float emphasis, CSpeechSentence *sentence, float t,
	float filter, bool newExpression)
{
	if (!model || !model->Header())
		return;
	const bool snapOff = phonemesnap.GetInt() == 0 || (model->Header()->m_nFlags & STUDIOHDR_FLAGS_FORCE_PHONEME_CROSSFADE);
	const int count = sentence->RuntimePhonemeCount();
	for (int k = 0; k < count; ++k)
	{
		const CSpeechPhonemeTiming *phoneme = sentence->RuntimePhonemeAt(k);
		const float start = phoneme->m_flStartTime;
		const float end = phoneme->m_flEndTime;
		// Without snapping, the phoneme being spoken widens the window to
		// reach into the next one (at most the phoneme's own length).
		if (snapOff && start < t && t < end && k + 1 < count)
		{
			// The wider filter stays in force for the phonemes that follow, which is what blends
			// the next one in. At t = 1.10 in a phoneme from 1.00 to 1.20, followed by one ending
			// at 1.35, the filter becomes 0.20 and both get a scale of 0.5.
			const float intoNext = sentence->RuntimePhonemeAt(k + 1)->m_flEndTime - t;
			const float own = end - start;
			const float widest = intoNext < own ? intoNext : own;
			if (widest > filter)
				filter = widest;
		}
		float t1 = (start - t) / filter;
		float t2 = (end - t) / filter;
		if (t1 < 1.0f && t2 > 0.0f)
		{
			if (t2 > 1.0f)
				t2 = 1.0f;
			if (t1 < 0.0f)
				t1 = 0.0f;
			AddPhonemeShape(emphasis, phoneme->m_nPhonemeCode, t2 - t1, newExpression);
		}
	}
}

// Adds one phoneme's shape to the global weights. The first loop finds the expression for the code
// in each class's file, the second adds the weak, normal and strong shapes by their amounts.
void C_BaseFlex::AddPhonemeShape(float emphasis, int code, float scale, bool newExpression)
{
	for (PhonemeClass &phonemeClass : m_PhonemeClasses)
	{
		phonemeClass.m_bValid = false;
		phonemeClass.m_flAmount = 0.0f;
		if (!phonemeClass.m_bChecked)
		{
			// The manager loads the three files at start-up: not loaded then,
			// never.
			phonemeClass.m_bChecked = true;
			phonemeClass.m_pExpressionFile = g_FlexSceneFileManager.FindFile(this, phonemeClass.m_szClassName, false);
		}
		phonemeClass.m_pSetting = phonemeClass.m_pExpressionFile
									  ? ExpressionAt(phonemeClass.m_pExpressionFile,
											IndexedExpression(phonemeClass.m_pExpressionFile, code))
									  : nullptr;
		// Without the normal shape nothing is added, even if a weak or strong one exists.
		if (phonemeClass.m_bRequired && !phonemeClass.m_pSetting)
			return;
		phonemeClass.m_bValid = phonemeClass.m_pSetting != nullptr;
	}
	float amounts[NUM_PHONEME_CLASSES];
	// The split depends on which outer shapes were found, so it can be made only after the loop
	// above has finished.
	PhonemeClassAmounts(emphasis, m_PhonemeClasses[PHONEME_CLASS_WEAK].m_bValid,
		m_PhonemeClasses[PHONEME_CLASS_STRONG].m_bValid, amounts);
	for (int i = 0; i < NUM_PHONEME_CLASSES; ++i)
	{
		PhonemeClass &phonemeClass = m_PhonemeClasses[i];
		phonemeClass.m_flAmount = amounts[i];
		if (!phonemeClass.m_bValid || amounts[i] == 0.0f || code < 0)
			continue;
		ExpressionRecord *setting = phonemeClass.m_pSetting;
		// The voice path passes newExpression as false, so it does not pick a group member afresh
		// on each frame.
		if (newExpression && setting->IsGroup())
			PickExpressionGroupMember(setting);
		ExpressionWeight *weights = nullptr;
		const int count = ResolveExpressionWeights(setting, phonemeClass.m_pExpressionFile, 0, &weights);
		if (count < 0 || !weights)
			continue;
		for (int w = 0; w < count; ++w)
		{
			// Keys in an expression file are local to that file and have to be translated before
			// they can index the global weights. Contributions add up, so overlapping phonemes and
			// classes blend.
			const int controller = FlexControllerLocalToGlobal(phonemeClass.m_pExpressionFile, weights[w].key);
			if (controller >= 0 && controller < MAX_FLEX_DESCRIPTORS)
				g_GlobalFlexWeights[controller] += scale * weights[w].weight * amounts[i];
		}
	}
}

// Works out where the eyes look, tells the renderer and returns the point. Without an eyes
// attachment the received target is used unchanged; if the attachment's matrix cannot be had, the
// result is the zero vector and the renderer is not told.
Vector C_BaseFlex::SetEyeControllers(StudioModelHeader *model)
{
	if (!model)
		return Vector(0.0f, 0.0f, 0.0f);
	Vector target = m_viewtarget;
	if (m_iEyeUpDownController < 0)
		m_iEyeUpDownController = RegisterGlobalFlexController("eyes_updown");
	if (m_iEyeRightLeftController < 0)
		m_iEyeRightLeftController = RegisterGlobalFlexController("eyes_rightleft");
	if (m_iEyesAttachment > 0)
	{
		Matrix3x4 eyes;
		if (!GetAttachmentMatrix(m_iEyesAttachment, eyes))
			return Vector(0.0f, 0.0f, 0.0f);
		Vector local;
		// In the attachment's space x points ahead and y and z to the sides, so the limits below
		// are simple tests on x.
		InverseTransformPoint3x4(target, eyes, local);
		// Never closer in front than 6 units: a target at or behind the eyes
		// is looked at from there.
		if (local.x < 6.0f)
			local.x = 6.0f;
		// Kept so that the target can be put back at its old distance once the direction has been
		// turned.
		const float distance = local.Length();
		VectorNormalize(local);

		// The eye controllers turn the look: pitch up/down, yaw right/left.
		auto weight = [](int controller) {
			return controller >= 0 && controller < MAX_FLEX_DESCRIPTORS ? g_GlobalFlexWeights[controller] : 0.0f;
		};
		Vector deflection;
		AnglesToForward(QAngle(weight(m_iEyeUpDownController), weight(m_iEyeRightLeftController), 0.0f), deflection);
		// Only the sideways part of the controllers' turn is added, scaled by the square of x, the
		// cosine of the angle off straight ahead. The controllers thus weigh fully at the centre
		// and about 0.75 at the 30 degree limit.
		deflection.x = 0.0f;
		local += deflection * (local.x * local.x);
		VectorNormalize(local);

		// Within 30 degrees of straight ahead (cos 30 = 0.866).
		if (local.x < 0.866f)
		{
			local.x = 0.0f;
			const float side = local.y * local.y + local.z * local.z;
			if (side > 0.0f)
			{
				// The side length is set so that the vector keeps length 1 with x at 0.866: 1 -
				// 0.866 * 0.866 = 0.250044. For (0.6, 0.8, 0) the scale is 0.625, giving (0.866,
				// 0.5, 0): the direction to the side is kept and just the angle shrinks.
				const float scale = std::sqrt(0.250044f / side);
				local.y *= scale;
				local.z *= scale;
				local.x = 0.866f;
			}
			else
			{
				// With no sideways part there is no direction to keep, so the eyes look straight
				// ahead.
				local.x = 1.0f;
			}
		}
		local = local * distance;
		TransformPoint3x4(local, eyes, target);
	}
	if (modelrender)
		modelrender->SetViewTarget(target);
	return target;
}

// Adds a named expression's weights, times scale, to the global weights, so several expressions
// can overlap. A missing file, name or expression adds nothing.
void C_BaseFlex::AddFlexSetting(const char *name, float scale, void *file, bool newExpression)
{
	ExpressionRecord *expression = file && name ? FindExpressionByName(file, name) : nullptr;
	if (!expression)
		return;
	if (newExpression && expression->IsGroup())
		PickExpressionGroupMember(expression);
	ExpressionWeight *weights = nullptr;
	const int count = ResolveExpressionWeights(expression, file, 0, &weights);
	if (count < 0 || !weights)
		return;
	for (int i = 0; i < count; i++)
	{
		const int controller = FlexControllerLocalToGlobal(file, weights[i].key);
		if (controller >= 0 && controller < MAX_FLEX_DESCRIPTORS)
			g_GlobalFlexWeights[controller] += scale * weights[i].weight;
	}
}

// ---------------------------------------------------------------------------
// Choreographed events

void C_BaseFlex::AddSceneEvent(CChoreoScene *scene, CChoreoEvent *event, C_BaseEntity *target)
{
	if (!scene || !event)
	{
		Msg("C_BaseFlex::AddSceneEvent:  scene or event was NULL!!!\n");
		return;
	}
	if (!event->Actor())
	{
		Msg("C_BaseFlex::AddSceneEvent:  event->GetActor() was NULL!!!\n");
		return;
	}
	CFlexSceneEvent record;
	record.m_pEvent = event;
	record.m_pScene = scene;
	if (target)
		record.m_hTarget = target->GetRefEHandle();
	// The event enters the list just when its type is accepted; the list stores a copy, so the
	// local record may go out of scope.
	if (BeginSceneEvent(&record, scene, event))
		m_SceneEventList.AddToTail(record);
	else
		scene->SceneMsg("C_BaseFlex::AddSceneEvent:  event failed\n");
}

bool C_BaseFlex::BeginSceneEvent(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event)
{
	switch (event->EventType())
	{
	case CChoreoEvent::EXPRESSION:
		return true;
	case CChoreoEvent::FLEXANIMATION:
		// Starting at 1 leaves the 0.1 steps in ApplyFlexAnimation nothing to add, so the
		// animation has its full strength from the first frame.
		record->m_flWeight = 1.0f;
		return true;
	default:
		return false;
	}
}

void C_BaseFlex::RemoveSceneEvent(CChoreoScene *scene, CChoreoEvent *event, bool cancelled)
{
	for (int i = 0; i < m_SceneEventList.Count(); i++)
	{
		CFlexSceneEvent &record = m_SceneEventList[i];
		if (record.m_pScene != scene || record.m_pEvent != event)
			continue;
		// A record whose finishing reports false stays in the list. Returning right after the
		// removal matters, as the reference and index no longer fit the shortened list.
		if (FinishSceneEvent(&record, cancelled))
			m_SceneEventList.Remove(i);
		return;
	}
}

void C_BaseFlex::ClearSceneEvents(CChoreoScene *scene, bool cancelled)
{
	if (!scene)
	{
		// A null scene drops the records of all scenes at once, without finishing them one by one.
		m_SceneEventList.RemoveAll();
		return;
	}
	// Goes backwards because a removal moves the later records down; going forwards would skip the
	// one after each removal.
	for (int i = m_SceneEventList.Count() - 1; i >= 0; i--)
	{
		CFlexSceneEvent &record = m_SceneEventList[i];
		if (record.m_pScene != scene)
			continue;
		FinishSceneEvent(&record, cancelled);
		m_SceneEventList.Remove(i);
	}
}

bool C_BaseFlex::CheckSceneEvent(float time, CChoreoScene *scene, CChoreoEvent *event)
{
	for (int i = 0; i < m_SceneEventList.Count(); i++)
	{
		CFlexSceneEvent &record = m_SceneEventList[i];
		if (record.m_pScene == scene && record.m_pEvent == event)
			return CheckSceneEventDone(&record, time, scene, event);
	}
	// An event that is not in the list counts as done, so a scene does not wait for it.
	return true;
}

void C_BaseFlex::AddToSceneList(CChoreoScene *scene)
{
	// A scene is listed once at most, so a single removal is enough.
	if (scene && m_SceneList.Find(scene) == m_SceneList.InvalidIndex())
		m_SceneList.AddToTail(scene);
}

void C_BaseFlex::RemoveFromSceneList(CChoreoScene *scene)
{
	m_SceneList.FindAndRemove(scene);
}

// Runs one of two passes over the events: with true, controllers decay and flex animations write
// m_flexWeight; with false, expressions add to the global weights.
void C_BaseFlex::RunSceneEvents(bool flexAnimation)
{
	StudioModelHeader *model = m_pFlexModel;
	if (!model || !model->Header())
		return;
	if (flexAnimation)
	{
		// Controllers lose 5% of their value on this pass, so a face relaxes once nothing drives
		// it. The decay works on the value in the model's range and thus heads for 0, not for the
		// minimum: -1 in a range of -1 to 1 becomes -0.95.
		for (int i = 0; i < model->FlexControllerCount(); i++)
			SetFlexWeight(i, GetFlexWeight(i) * 0.95f);
	}
	for (int i = 0; i < m_SceneEventList.Count(); i++)
	{
		CFlexSceneEvent &record = m_SceneEventList[i];
		if (ProcessSceneEvent(flexAnimation, &record, record.m_pScene, record.m_pEvent))
			record.m_bStarted = true;
	}
}

bool C_BaseFlex::ProcessSceneEvent(bool flexAnimation, CFlexSceneEvent *record, CChoreoScene *scene,
	CChoreoEvent *event)
{
	switch (event->EventType())
	{
	case CChoreoEvent::EXPRESSION:
		if (!flexAnimation)
			ApplyExpression(record, scene, event);
		return true;
	case CChoreoEvent::FLEXANIMATION:
		if (flexAnimation && event->HasEndTime())
			ApplyFlexAnimation(record, scene, event);
		return true;
	default:
		return false;
	}
}

void C_BaseFlex::ApplyFlexAnimation(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event)
{
	// Names are resolved to controller numbers once per event. This happens before the
	// scene_clientflex test, so the numbers are set even when the client plays no flex animation.
	if (!event->FlexControllersResolved())
	{
		for (int i = 0; i < event->NumFlexAnimationTracks(); i++)
		{
			CFlexAnimationTrack *track = event->FlexAnimationTrackAt(i);
			if (track->IsComboType())
			{
				// A combo track drives two controllers: for the name "smile", side 0 is
				// "right_smile" and side 1 is "left_smile".
				char right[512], left[512];
				V_FormatToBuffer(right, sizeof(right), "right_%s", track->FlexControllerName());
				V_FormatToBuffer(left, sizeof(left), "left_%s", track->FlexControllerName());
				track->SetFlexControllerIndex(0, FindFlexController(right));
				track->SetFlexControllerIndex(1, FindFlexController(left));
			}
			else
			{
				track->SetFlexControllerIndex(0, FindFlexController(track->FlexControllerName()));
			}
		}
		event->SetFlexControllersResolved(true);
	}
	if (scene_clientflex.GetInt() == 0)
		return;
	const float time = scene->CurrentTime();
	record->m_flWeight = record->m_flWeight + 0.1f > 1.0f ? 1.0f : record->m_flWeight + 0.1f;
	const float w = event->IntensityAt(event, time) * record->m_flWeight;
	for (int i = 0; i < event->NumFlexAnimationTracks(); i++)
	{
		CFlexAnimationTrack *track = event->FlexAnimationTrackAt(i);
		if (!track->IsTrackActive())
			continue;
		const int sides = track->IsComboType() ? 2 : 1;
		for (int side = 0; side < sides; side++)
		{
			const int controller = track->FlexControllerIndex(side);
			// Blends from the current value towards the track's by w: 0.4 with a track value of
			// 0.8 and w = 0.25 gives 0.3 + 0.2 = 0.5. At w = 1 the track replaces the value.
			SetFlexWeight(controller, GetFlexWeight(controller) * (1.0f - w) + track->ValueForSide(time, side) * w);
		}
	}
	record->m_bStarted = true;
}

// The event's first parameter names the expression file and the second the expression in it. An
// event without an end time, or with either text empty, adds nothing.
void C_BaseFlex::ApplyExpression(CFlexSceneEvent *record, CChoreoScene *scene, CChoreoEvent *event)
{
	if (!event->HasEndTime())
		return;
	const char *fileName = event->Parameters();
	const char *expression = event->Parameters2();
	if (!fileName || !*fileName || !expression || !*expression)
		return;
	void *file = g_FlexSceneFileManager.FindFile(this, fileName, true);
	if (!file)
		return;
	AddFlexSetting(expression, event->IntensityAt(event, scene->CurrentTime()), file, !record->m_bStarted);
}

void C_BaseFlex::GetToolRecordingState(KeyValues *message)
{
	CVProfScope scope("C_BaseFlex::GetToolRecordingState", 0, "Tools");
	BaseClass::GetToolRecordingState(message);
	// The controller weights as they stand before the flex rules, unsmoothed,
	// and the eyes' target; the renderer gets no weights from a recording.
	if (SetUpGlobalFlexWeights(true))
		SetEyeControllers(m_pFlexModel);
	// The message gets just a pointer, so the state must outlive this call. It and the weights it
	// points to are shared by all entities and hold until the next recording or flex run
	// overwrites them.
	static BaseFlexRecordingState s_State;
	s_State.m_nFlexCount = MAX_FLEX_WEIGHTS;
	s_State.m_pFlexWeights = g_GlobalFlexWeights;
	s_State.m_vecViewTarget = m_viewtarget;
	message->WritePointer("baseflex", &s_State);
}

// Moves voice sounds to the mouth attachment. The base's placement stands for other channels, for
// models without a mouth and when the attachment cannot be placed; the radius stays the base's.
bool C_BaseFlex::GetSoundPlacement(Vector *origin, QAngle *angles, float *radius, const Vector *listenerOrigin,
	int channel)
{
	if (!BaseClass::GetSoundPlacement(origin, angles, radius, listenerOrigin, channel))
		return false;
	if (channel != CHAN_VOICE || m_iMouthAttachment <= 0)
		return true;
	Vector mouthOrigin;
	QAngle mouthAngles;
	// Bone access is changed just around the attachment lookup; the push must be matched by the
	// pop before the function can return.
	C_BaseAnimating::PushBoneAccessRights(true, false);
	const bool placed = GetAttachmentPlacement(m_iMouthAttachment, mouthOrigin, mouthAngles);
	C_BaseAnimating::PopBoneAccessRights();
	if (placed)
	{
		// Either output pointer may be null when the caller does not need that part.
		if (origin)
			*origin = mouthOrigin;
		if (angles)
			*angles = mouthAngles;
	}
	return true;
}
