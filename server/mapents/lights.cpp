/*
 * Switches map lights by sending brightness patterns for their style number to the engine, and
 * sets up a networked glow. A light's on/off state lives in its start-off spawn flag, which the
 * switching methods update along with the pattern. Fades run as a think that moves one letter at a
 * time from the old pattern's first letter to the new one's, then installs the whole new pattern.
 * The glow limits its distances at activation to what its send table can carry.
 */
#include "server/mapents/lights.h"

#include <cstdlib>

#include "engine/edict.h"
#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/mapkeys.h"
#include "server/core/net/sendproxy.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/world.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(env_lightglow, CLightGlow);
// Three classnames share one class; nothing in it depends on which was used.
REGISTER_ENTITY_FACTORY(light, CLight);
REGISTER_ENTITY_FACTORY(light_spot, CLight);
REGISTER_ENTITY_FACTORY(light_glspot, CLight);
REGISTER_ENTITY_FACTORY(light_environment, CEnvLight);

BEGIN_DATADESC(CLight)
	DEFINE_FIELD(m_iCurrentFade, FIELD_CHARACTER),
	DEFINE_FIELD(m_iTargetFade, FIELD_CHARACTER),
	DEFINE_KEYFIELD(m_iStyle, FIELD_INTEGER, "style"),
	DEFINE_KEYFIELD(m_iDefaultStyle, FIELD_INTEGER, "defaultstyle"),
	DEFINE_KEYFIELD(m_iszPattern, FIELD_STRING, "pattern"),
	DEFINE_FUNCTION(FadeThink),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetPattern", InputSetPattern),
	DEFINE_INPUTFUNC(FIELD_STRING, "FadeToPattern", InputFadeToPattern),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff),
END_DATADESC()

#define GLOW_OFFSET(field) static_cast<int>(offsetof(CLightGlow, field))

// The glow's own table: no base table, the entity's standard proxies.
BEGIN_SEND_TABLE(DT_LightGlow)
	MakeSendPropInteger("m_clrRender", GLOW_OFFSET(m_clrRender), 4, 32, SPROP_UNSIGNED, SendProxyColorToInt),
	MakeSendPropInteger("m_nHorizontalSize", GLOW_OFFSET(m_nHorizontalSize), 4, 16, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nVerticalSize", GLOW_OFFSET(m_nVerticalSize), 4, 16, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nMinDist", GLOW_OFFSET(m_nMinDist), 4, 16, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nMaxDist", GLOW_OFFSET(m_nMaxDist), 4, 16, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nOuterMaxDist", GLOW_OFFSET(m_nOuterMaxDist), 4, 16, SPROP_UNSIGNED),
	MakeSendPropInteger("m_spawnflags", GLOW_OFFSET(m_spawnflags), 4, 8, SPROP_UNSIGNED),
	MakeSendPropVector("m_vecOrigin", GLOW_OFFSET(m_vecOrigin), 12, -1, SPROP_COORD),
	MakeSendPropAngleVector("m_angRotation", GLOW_OFFSET(m_angRotation), 12, 13, 0),
	MakeSendPropEntityHandle("moveparent", GLOW_OFFSET(m_hMoveParent)),
	MakeSendPropFloat("m_flGlowProxySize", GLOW_OFFSET(m_flGlowProxySize), 4, 6, SPROP_ROUNDUP, 0.0f, 64.0f),
	MakeSendPropFloat("HDRColorScale", GLOW_OFFSET(m_flHDRColorScale), 4, 0, SPROP_NOSCALE, 0.0f, 100.0f),
END_SEND_TABLE(DT_LightGlow)

IMPLEMENT_SERVER_CLASS_RECORD(CLightGlow, DT_LightGlow)

BEGIN_DATADESC(CLightGlow)
	DEFINE_KEYFIELD(m_nVerticalSize, FIELD_INTEGER, "VerticalGlowSize"),
	DEFINE_KEYFIELD(m_nHorizontalSize, FIELD_INTEGER, "HorizontalGlowSize"),
	DEFINE_KEYFIELD(m_nMinDist, FIELD_INTEGER, "MinDist"),
	DEFINE_KEYFIELD(m_nMaxDist, FIELD_INTEGER, "MaxDist"),
	DEFINE_KEYFIELD(m_nOuterMaxDist, FIELD_INTEGER, "OuterMaxDist"),
	DEFINE_KEYFIELD(m_flGlowProxySize, FIELD_FLOAT, "GlowProxySize"),
	DEFINE_KEYFIELD(m_flHDRColorScale, FIELD_FLOAT, "HDRColorScale"),
	DEFINE_INPUTFUNC(FIELD_COLOR32, "Color", InputColor),
END_DATADESC()

namespace
{
// A fade moves one letter this often.
constexpr float kFadeInterval = 0.1f;
// As a think time this stops the thinking.
constexpr float kNever = -1.0f;
// The distances travel in 16 bits.
constexpr int kMaxGlowDistance = 65535;

// Gives callers a string they can always index: a missing text reads as a lone terminator.
const char *TextOf(string_t text)
{
	return text ? static_cast<const char *>(text) : "";
}
} // namespace

// ---------------------------------------------------------------------------
// light

bool CLight::ApplyKeyValue(const char *key, const char *value)
{
	if (!V_CompareNoCase(key, "pitch"))
	{
		float pitch = 0.0f;
		// A bad number is reported, but the key still counts as handled.
		if (!ReadMapKeyFloat(value, &pitch))
			ReportBadMapKeyValue(key, value);
		// Only the pitch is replaced; yaw and roll keep their present values.
		QAngle angles = CurrentAbsAngles();
		angles.x = pitch;
		SetAbsoluteAngles(angles);
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

void CLight::SetStylePattern(const char *pattern)
{
	// The style number alone addresses the engine, so lights that share a style change together.
	if (engine)
		engine->LightStyle(m_iStyle, pattern);
}

void CLight::SpawnEntity()
{
	// An unnamed light cannot be switched: the map compiler has baked it.
	if (!m_iName)
	{
		UTIL_RemoveEntity(this);
		return;
	}
	// Lower style numbers are not switched by this entity, so it stays in the map but sends no
	// pattern.
	if (m_iStyle < FIRST_SWITCHABLE_LIGHT_STYLE)
		return;
	// The default style only fills in for a missing pattern. It is stored in m_iszPattern, so a
	// later TurnOn uses it too.
	if (!m_iszPattern && m_iDefaultStyle > 0)
		m_iszPattern = MakePooledString(GetDefaultLightStylePattern(m_iDefaultStyle));
	// In pattern strings "a" is dark and "m" is normal brightness; later letters are brighter.
	if (IsOff())
		SetStylePattern("a");
	else
		SetStylePattern(m_iszPattern ? m_iszPattern : "m");
}

void CLight::TurnOn()
{
	SetStylePattern(m_iszPattern ? m_iszPattern : "m");
	// The flag is no longer just a spawn option: IsOff, toggling and use go by it as the present
	// state.
	m_spawnflags &= ~SF_LIGHT_START_OFF;
}

void CLight::TurnOff()
{
	// m_iszPattern is left alone, so TurnOn can bring the same pattern back.
	SetStylePattern("a");
	m_spawnflags |= SF_LIGHT_START_OFF;
}

void CLight::ReceiveUse(CBaseEntity *, CBaseEntity *, int useType, float)
{
	// ShouldToggle gets the present state, so a use that asks for the state the light already has
	// can be ignored.
	if (m_iStyle < FIRST_SWITCHABLE_LIGHT_STYLE || !ShouldToggle(useType, !IsOff()))
		return;
	if (IsOff())
		TurnOn();
	else
		TurnOff();
}

void CLight::InputSetPattern(inputdata_t &data)
{
	// A value that is not a string clears the pattern, and a later TurnOn then falls back to "m".
	m_iszPattern = data.value.FieldType() == FIELD_STRING ? data.value.String() : nullptr;
	SetStylePattern(TextOf(m_iszPattern));
	// Setting a pattern counts as switching on, so the next toggle turns the light off.
	m_spawnflags &= ~SF_LIGHT_START_OFF;
}

void CLight::InputFadeToPattern(inputdata_t &data)
{
	const bool isString = data.value.FieldType() == FIELD_STRING;
	// Must be read before m_iszPattern is replaced below, or the fade would start at its own goal.
	m_iCurrentFade = TextOf(m_iszPattern)[0];
	m_iTargetFade = isString ? TextOf(data.value.String())[0] : data.value.ToText()[0];
	m_iszPattern = isString ? data.value.String() : nullptr;
	SetThinkContext(static_cast<BASEPTR>(&CLight::FadeThink), 0.0f, nullptr);
	// Due at once, so the first step does not wait for the fade interval.
	ScheduleThink(gpGlobals->m_flCurTime);
	m_spawnflags &= ~SF_LIGHT_START_OFF;
}

// One step per call. From "a" to a pattern that starts with "d", the first call sends "b", the
// second "c" 0.1 s later, and the third reaches "d" and sends the full pattern. When both letters
// are equal, the first call already does that.
void CLight::FadeThink()
{
	if (m_iCurrentFade < m_iTargetFade)
		++m_iCurrentFade;
	else if (m_iCurrentFade > m_iTargetFade)
		--m_iCurrentFade;

	if (m_iCurrentFade == m_iTargetFade)
	{
		// The whole pattern rather than its first letter, so a flickering one starts to play here.
		SetStylePattern(TextOf(m_iszPattern));
		ScheduleThink(kNever);
		return;
	}
	// A one-letter pattern is a steady brightness, held until the next step.
	const char letter[2] = {m_iCurrentFade, '\0'};
	SetStylePattern(letter);
	ScheduleThink(gpGlobals->m_flCurTime + kFadeInterval);
}

void CLight::InputToggle(inputdata_t &)
{
	if (IsOff())
		TurnOn();
	else
		TurnOff();
}

void CLight::InputTurnOn(inputdata_t &)
{
	TurnOn();
}

void CLight::InputTurnOff(inputdata_t &)
{
	TurnOff();
}

bool CEnvLight::ApplyKeyValue(const char *key, const char *value)
{
	// Reported as handled but not stored, so the key never reaches the base class; other keys,
	// "pitch" among them, go on to CLight.
	if (!V_CompareNoCase(key, "_light"))
		return true;
	return BaseClass::ApplyKeyValue(key, value);
}

// ---------------------------------------------------------------------------
// env_lightglow

CServerClassRecord *CLightGlow::GetNetworkClass()
{
	return &g_CLightGlow_ServerClass;
}

void CLightGlow::SpawnEntity()
{
	BaseClass::SpawnEntity();
	// Set before the refresh below, so that the transmit state is worked out with the flag in
	// place.
	AddEngineFlags(EFL_FORCE_CHECK_TRANSMIT);
	RefreshTransmitState();
}

void CLightGlow::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// Done at activation, when the map's keys have been read. A distance of 70000 does not fit the
	// 16 bits of the send table and becomes 65535.
	if (m_nMaxDist > kMaxGlowDistance)
	{
		Warning("env_lightglow maxdist too large (%d should be %d).\n", m_nMaxDist, kMaxGlowDistance);
		m_nMaxDist = kMaxGlowDistance;
		// The field is written directly, so the change has to be announced for networking by hand.
		NoteNetworkVarChanged(&m_nMaxDist);
	}
	if (m_nOuterMaxDist > kMaxGlowDistance)
	{
		Warning("env_lightglow outermaxdist too large (%d should be %d).\n", m_nOuterMaxDist, kMaxGlowDistance);
		m_nOuterMaxDist = kMaxGlowDistance;
		NoteNetworkVarChanged(&m_nOuterMaxDist);
	}
}

void CLightGlow::InputColor(inputdata_t &data)
{
	const color32 colour = data.value.Color32();
	// Goes through the setter for m_clrRender, the colour the send table transmits; alpha is taken
	// from the input as well.
	StoreRenderColor(colour.r, colour.g, colour.b, colour.a);
}
