/*
 * Turns map inputs into a small set of networked fields that describe the latest command for a
 * material; the drawing is left to the clients. Map keys fill the material and variable names
 * through ApplyKeyValue, while the inputs fill the value text, the frame fields or the lerp fields
 * and then set m_nModifyMode, which tells which group counts. Inputs with several words pass
 * through SplitCommand before any field is touched, so a bad command leaves the earlier one in
 * force. Who receives the state follows the move parent.
 */
#include "server/mapents/materialmodifycontrol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "tier0/dbg.h"
#include "tier1/clamptoint.h"
#include "tier1/convar.h"

REGISTER_ENTITY_FACTORY(material_modify_control, CMaterialModifyControl);

// Registered beside the control; the server draws nothing for it.
ConVar debug_materialmodifycontrol("debug_materialmodifycontrol", "0");

// The send table reads the fields by byte offset, so the sizes given there must follow the member
// types in the header: 4 for int32 and float, 1 for bool.
#define MATERIALMODIFY_OFFSET(field) static_cast<int>(offsetof(CMaterialModifyControl, field))

// The bit counts limit what arrives. The frame numbers travel as 8 signed bits, -128 to 127, which
// keeps the -1 for the last frame; the mode has 2 unsigned bits, 0 to 3, so a mode above 3 would
// need a wider field. Floats go unscaled.
BEGIN_SEND_TABLE(DT_MaterialModifyControl)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropString("m_szMaterialName", MATERIALMODIFY_OFFSET(m_szMaterialName), MATERIAL_MODIFY_STRING_SIZE),
	MakeSendPropString("m_szMaterialVar", MATERIALMODIFY_OFFSET(m_szMaterialVar), MATERIAL_MODIFY_STRING_SIZE),
	MakeSendPropString("m_szMaterialVarValue", MATERIALMODIFY_OFFSET(m_szMaterialVarValue),
		MATERIAL_MODIFY_STRING_SIZE),
	MakeSendPropInteger("m_iFrameStart", MATERIALMODIFY_OFFSET(m_iFrameStart), 4, 8),
	MakeSendPropInteger("m_iFrameEnd", MATERIALMODIFY_OFFSET(m_iFrameEnd), 4, 8),
	MakeSendPropInteger("m_bWrap", MATERIALMODIFY_OFFSET(m_bWrap), 1, 1, SPROP_UNSIGNED),
	MakeSendPropFloat("m_flFramerate", MATERIALMODIFY_OFFSET(m_flFramerate), 4, 0, SPROP_NOSCALE),
	MakeSendPropInteger("m_bNewAnimCommandsSemaphore", MATERIALMODIFY_OFFSET(m_bNewAnimCommandsSemaphore), 1, 1,
		SPROP_UNSIGNED),
	MakeSendPropFloat("m_flFloatLerpStartValue", MATERIALMODIFY_OFFSET(m_flFloatLerpStartValue), 4, 0,
		SPROP_NOSCALE),
	MakeSendPropFloat("m_flFloatLerpEndValue", MATERIALMODIFY_OFFSET(m_flFloatLerpEndValue), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flFloatLerpTransitionTime", MATERIALMODIFY_OFFSET(m_flFloatLerpTransitionTime), 4, 0,
		SPROP_NOSCALE),
	MakeSendPropInteger("m_nModifyMode", MATERIALMODIFY_OFFSET(m_nModifyMode), 4, 2, SPROP_UNSIGNED),
END_SEND_TABLE(DT_MaterialModifyControl)

IMPLEMENT_SERVER_CLASS_RECORD(CMaterialModifyControl, DT_MaterialModifyControl)

CServerClassRecord *CMaterialModifyControl::GetNetworkClass()
{
	return &g_CMaterialModifyControl_ServerClass;
}

// No field here has a key name: the two map keys arrive through ApplyKeyValue, which copies their
// text into the fixed buffers.
BEGIN_DATADESC(CMaterialModifyControl)
	DEFINE_ARRAY(m_szMaterialName, FIELD_CHARACTER, MATERIAL_MODIFY_STRING_SIZE),
	DEFINE_ARRAY(m_szMaterialVar, FIELD_CHARACTER, MATERIAL_MODIFY_STRING_SIZE),
	DEFINE_ARRAY(m_szMaterialVarValue, FIELD_CHARACTER, MATERIAL_MODIFY_STRING_SIZE),
	DEFINE_FIELD(m_iFrameStart, FIELD_INTEGER),
	DEFINE_FIELD(m_iFrameEnd, FIELD_INTEGER),
	DEFINE_FIELD(m_bWrap, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flFramerate, FIELD_FLOAT),
	DEFINE_FIELD(m_bNewAnimCommandsSemaphore, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flFloatLerpStartValue, FIELD_FLOAT),
	DEFINE_FIELD(m_flFloatLerpEndValue, FIELD_FLOAT),
	DEFINE_FIELD(m_flFloatLerpTransitionTime, FIELD_FLOAT),
	DEFINE_FIELD(m_nModifyMode, FIELD_INTEGER),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetMaterialVar", InputSetMaterialVar),
	DEFINE_INPUTFUNC(FIELD_VOID, "SetMaterialVarToCurrentTime", InputSetMaterialVarToCurrentTime),
	DEFINE_INPUTFUNC(FIELD_STRING, "StartAnimSequence", InputStartAnimSequence),
	DEFINE_INPUTFUNC(FIELD_STRING, "StartFloatLerp", InputStartFloatLerp),
END_DATADESC()

CMaterialModifyControl::CMaterialModifyControl()
{
	// The terminator alone makes each text empty; the rest of the buffer is not written here.
	m_szMaterialName[0] = '\0';
	m_szMaterialVar[0] = '\0';
	m_szMaterialVarValue[0] = '\0';
}

void CMaterialModifyControl::SpawnEntity()
{
	PrecacheAssets();
	CollisionProp()->SetSolidKind(SOLID_NONE);
}

// Key names match in any letter case, and true reports the key as taken. The value text has no key
// of its own, so it stays empty until an input stores one.
bool CMaterialModifyControl::ApplyKeyValue(const char *key, const char *value)
{
	if (!strcasecmp(key, "materialName"))
	{
		StoreText(m_szMaterialName, value);
		return true;
	}
	if (!strcasecmp(key, "materialVar"))
	{
		StoreText(m_szMaterialVar, value);
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

int CMaterialModifyControl::RecomputeTransmitState()
{
	// No flag settles the matter in advance, neither always nor never, which leaves the choice for
	// each client to DecideTransmit.
	return SetEdictTransmitFlags(0);
}

int CMaterialModifyControl::DecideTransmit(const CCheckTransmitInfo *info)
{
	// The question is passed on with the same info, so a parent that defers to its own parent is
	// followed up the chain.
	if (CBaseEntity *parent = MoveParentEntity())
		return parent->DecideTransmit(info);
	return FL_EDICT_DONTSEND;
}

int CMaterialModifyControl::GetCapabilityFlags()
{
	// Clears this one bit and keeps whatever else the base class reports.
	return BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION;
}

void CMaterialModifyControl::StoreText(char *buffer, const char *text)
{
	// A null text is stored as an empty one, and a long text is cut to leave room for the
	// terminator.
	snprintf(buffer, MATERIAL_MODIFY_STRING_SIZE, "%s", text ? text : "");
	MarkEdictChanged();
}

void CMaterialModifyControl::InputSetMaterialVar(inputdata_t &data)
{
	StoreText(m_szMaterialVarValue, data.value.ToText());
	// StoreText has already reported the text; the mode is a separate field and is reported by
	// itself.
	NoteNetworkVarChanged(&m_nModifyMode);
	m_nModifyMode = MATERIAL_MODIFY_MODE_SETVAR;
}

void CMaterialModifyControl::InputSetMaterialVarToCurrentTime(inputdata_t &)
{
	char text[MATERIAL_MODIFY_STRING_SIZE];
	// Six digits follow the point, so a time of 12.5 is stored as "12.500000".
	snprintf(text, sizeof(text), "%f", gpGlobals->m_flCurTime);
	StoreText(m_szMaterialVarValue, text);
	NoteNetworkVarChanged(&m_nModifyMode);
	m_nModifyMode = MATERIAL_MODIFY_MODE_SETVAR;
}

// Splits at spaces alone; runs of spaces count as one, and words after the fourth are ignored. On
// false, some entries of words may already be filled, so callers must not use them.
bool CMaterialModifyControl::SplitCommand(inputdata_t &data, const char *inputName, const char *syntax,
	char words[4][MATERIAL_MODIFY_STRING_SIZE])
{
	// strtok_r writes into the text it splits, hence the local copy. The copy is cut to the buffer
	// size first, so an overlong command can lose its last words and fail.
	char text[MATERIAL_MODIFY_STRING_SIZE];
	snprintf(text, sizeof(text), "%s", data.value.ToText() ? data.value.ToText() : "");
	char *rest = nullptr;
	char *word = strtok_r(text, " ", &rest);
	for (int i = 0; i < 4; ++i)
	{
		if (!word || !word[0])
		{
			Warning("%s (%s) received %s input without correct parameters. Syntax: %s", GetClassname(),
				GetDebugLabel(this), inputName, syntax);
			return false;
		}
		snprintf(words[i], MATERIAL_MODIFY_STRING_SIZE, "%s", word);
		word = strtok_r(nullptr, " ", &rest);
	}
	return true;
}

// A word of a command as a whole number: out-of-range values are held to the
// int range, text that is no number gives 0.
static int MaterialModifyWordToInt(const char *word)
{
	return ClampToInt(strtod(word, nullptr));
}

// "0 -1 15 1" gives start 0, end -1, rate 15 and wrap true.
void CMaterialModifyControl::InputStartAnimSequence(inputdata_t &data)
{
	char words[4][MATERIAL_MODIFY_STRING_SIZE];
	if (!SplitCommand(data, "StartAnimSequence",
			"<Frame Start> <Frame End> <Frame Rate> <Loop>\nSetting <Frame End> to -1 uses the last frame of the "
			"texture. <Loop> should be 1 or 0.\n",
			words))
		return;
	NoteNetworkVarChanged(&m_iFrameStart);
	m_iFrameStart = MaterialModifyWordToInt(words[0]);
	m_iFrameEnd = MaterialModifyWordToInt(words[1]);
	m_flFramerate = static_cast<float>(atof(words[2]));
	// Any number other than 0 turns wrapping on; a word that is no number reads as 0 and turns it
	// off.
	m_bWrap = MaterialModifyWordToInt(words[3]) != 0;
	m_nModifyMode = MATERIAL_MODIFY_MODE_ANIM_SEQUENCE;
	// Flipped rather than set: two equal commands in a row leave the other fields the same, and
	// this bit is the one difference a client can notice.
	m_bNewAnimCommandsSemaphore = !m_bNewAnimCommandsSemaphore;
}

void CMaterialModifyControl::InputStartFloatLerp(inputdata_t &data)
{
	char words[4][MATERIAL_MODIFY_STRING_SIZE];
	if (!SplitCommand(data, "StartFloatLerp",
			"<Start Value> <End Value> <Transition Time> <Loop>\n<Loop> should be 1 or 0.\n", words))
		return;
	NoteNetworkVarChanged(&m_flFloatLerpStartValue);
	// atof gives 0 for a word that is no number, so such a word is accepted without a warning; "0
	// 1 2.5 0" moves from 0 to 1 in 2.5 seconds.
	m_flFloatLerpStartValue = static_cast<float>(atof(words[0]));
	m_flFloatLerpEndValue = static_cast<float>(atof(words[1]));
	m_flFloatLerpTransitionTime = static_cast<float>(atof(words[2]));
	m_nModifyMode = MATERIAL_MODIFY_MODE_FLOAT_LERP;
	m_bNewAnimCommandsSemaphore = !m_bNewAnimCommandsSemaphore;
}
