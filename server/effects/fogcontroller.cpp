/*
 * Keeps one level-wide fog record, edited by key values and map inputs, and copies it into
 * players' records on request. The constructor claims a file-local pointer that LevelFogController
 * and ApplyLevelFogToPlayer read, and the destructor gives it up. Inputs write through
 * AssignNoted, which raises a change notice only for a real change. A transition runs in two
 * steps: the "LerpTo" inputs store targets and mark them in m_iChangedVariables, then
 * StartFogTransition publishes an end time and schedules SetLerpValues, which makes the marked
 * targets current.
 */
#include "server/effects/fogcontroller.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "game_shared/util/textparsing.h"
#include "tier1/matrix3x4.h"

REGISTER_ENTITY_FACTORY(env_fog_controller, CFogController);

namespace
{
// Not an owning pointer. It is null until a controller is constructed and again once that one is
// destroyed, so readers must test it.
CFogController *g_pLevelFogController = nullptr;
const char kMultipleControllers[] = "Found multiple fog controllers in the same level.\n";

// Copies the four bytes as they lie in memory, so the number depends on the machine's byte order.
// Use it for equality tests and for UnpackColor, not for arithmetic on channels.
uint32 PackColor(const color32 &color)
{
	uint32 packed = 0;
	static_assert(sizeof(packed) == sizeof(color), "a fog colour is four bytes");
	memcpy(&packed, &color, sizeof(packed));
	return packed;
}

color32 UnpackColor(uint32 packed)
{
	color32 color{};
	memcpy(&color, &packed, sizeof(packed));
	return color;
}

// The direction opposite the forward vector of the angles' pitch and yaw.
Vector BackwardOf(const QAngle &angles)
{
	Vector forward;
	AnglesToForward(angles, forward);
	return Vector(-forward.x, -forward.y, -forward.z);
}

// The field must be a member of the fog record passed with it, since its address goes into the
// notice. The notice is raised before the write. An equal value does nothing, while a NaN compares
// unequal to itself and so is noted every time.
template <class T>
void AssignNoted(fogparams_t &fog, T &field, const T &value)
{
	if (!(field == value))
	{
		fog.NetworkStateChanged(&field);
		field = value;
	}
}

// Compares the same fourteen fields that AssignFog copies, and the two lists must stay in step. A
// field missing here would not reach players by its own change; one missing only in AssignFog
// would leave the records unequal, and every call would report a change.
bool SameFog(const fogparams_t &a, const fogparams_t &b)
{
	return a.enable == b.enable && a.blend == b.blend && a.dirPrimary == b.dirPrimary &&
		a.colorPrimary == b.colorPrimary && a.colorSecondary == b.colorSecondary && a.start == b.start &&
		a.end == b.end && a.farz == b.farz && a.colorPrimaryLerpTo == b.colorPrimaryLerpTo &&
		a.colorSecondaryLerpTo == b.colorSecondaryLerpTo && a.startLerpTo == b.startLerpTo &&
		a.endLerpTo == b.endLerpTo && a.lerptime == b.lerptime && a.duration == b.duration;
}

// Whole-record assignment: the vector and the colours raise their notices
// when they differ, the rest is copied plainly.
void AssignFog(fogparams_t &to, const fogparams_t &from)
{
	to.enable = from.enable;
	to.blend = from.blend;
	AssignNoted(to, to.dirPrimary, from.dirPrimary);
	AssignNoted(to, to.colorPrimary, from.colorPrimary);
	AssignNoted(to, to.colorSecondary, from.colorSecondary);
	to.start = from.start;
	to.end = from.end;
	to.farz = from.farz;
	AssignNoted(to, to.colorPrimaryLerpTo, from.colorPrimaryLerpTo);
	AssignNoted(to, to.colorSecondaryLerpTo, from.colorSecondaryLerpTo);
	to.startLerpTo = from.startLerpTo;
	to.endLerpTo = from.endLerpTo;
	to.lerptime = from.lerptime;
	to.duration = from.duration;
}
} // namespace

// Two similar names differ in meaning: m_fog.duration, keyed "foglerptime", is a length in
// seconds, while m_fog.lerptime is the moment a transition ends. Targets, change bits and the
// SetLerpValues think are listed too, so that a transition under way can be saved and restored.
BEGIN_DATADESC(CFogController)
	DEFINE_KEYFIELD(m_fog.enable, FIELD_BOOLEAN, "fogenable"),
	DEFINE_KEYFIELD(m_fog.blend, FIELD_BOOLEAN, "fogblend"),
	DEFINE_KEYFIELD(m_fog.dirPrimary, FIELD_VECTOR, "fogdir"),
	DEFINE_KEYFIELD(m_fog.colorPrimary, FIELD_COLOR32, "fogcolor"),
	DEFINE_KEYFIELD(m_fog.colorSecondary, FIELD_COLOR32, "fogcolor2"),
	DEFINE_KEYFIELD(m_fog.start, FIELD_FLOAT, "fogstart"),
	DEFINE_KEYFIELD(m_fog.end, FIELD_FLOAT, "fogend"),
	DEFINE_KEYFIELD(m_fog.farz, FIELD_FLOAT, "farz"),
	DEFINE_KEYFIELD(m_fog.duration, FIELD_FLOAT, "foglerptime"),
	DEFINE_FIELD(m_fog.colorPrimaryLerpTo, FIELD_COLOR32),
	DEFINE_FIELD(m_fog.colorSecondaryLerpTo, FIELD_COLOR32),
	DEFINE_FIELD(m_fog.startLerpTo, FIELD_FLOAT),
	DEFINE_FIELD(m_fog.endLerpTo, FIELD_FLOAT),
	DEFINE_FIELD(m_fog.lerptime, FIELD_TIME),
	DEFINE_KEYFIELD(m_bUseAngles, FIELD_BOOLEAN, "use_angles"),
	DEFINE_FIELD(m_iChangedVariables, FIELD_INTEGER),
	DEFINE_FUNCTION(SetLerpValues),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetStartDist", InputSetStartDist),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetEndDist", InputSetEndDist),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff),
	DEFINE_INPUTFUNC(FIELD_COLOR32, "SetColor", InputSetColor),
	DEFINE_INPUTFUNC(FIELD_COLOR32, "SetColorSecondary", InputSetColorSecondary),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "SetFarZ", InputSetFarZ),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetAngles", InputSetAngles),
	DEFINE_INPUTFUNC(FIELD_COLOR32, "SetColorLerpTo", InputSetColorLerpTo),
	DEFINE_INPUTFUNC(FIELD_COLOR32, "SetColorSecondaryLerpTo", InputSetColorSecondaryLerpTo),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetStartDistLerpTo", InputSetStartDistLerpTo),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetEndDistLerpTo", InputSetEndDistLerpTo),
	DEFINE_INPUTFUNC(FIELD_VOID, "StartFogTransition", InputStartFogTransition),
END_DATADESC()

CFogController *LevelFogController()
{
	return g_pLevelFogController;
}

// Fog starts off, and stays so until "fogenable" or TurnOn says otherwise.
CFogController::CFogController()
{
	m_fog.enable = false;
	if (!g_pLevelFogController)
		g_pLevelFogController = this;
	else
		Warning("%s", kMultipleControllers);
}

// A controller that never held the pointer leaves it alone, so removing an extra one does not
// disturb the level's fog.
CFogController::~CFogController()
{
	if (g_pLevelFogController == this)
		g_pLevelFogController = nullptr;
	else
		Warning("%s", kMultipleControllers);
}

void CFogController::SpawnEntity()
{
	BaseClass::SpawnEntity();
	// Reads the colours the key values set, so it has to run after them.
	m_fog.colorPrimaryLerpTo = m_fog.colorPrimary;
	m_fog.colorSecondaryLerpTo = m_fog.colorSecondary;
}

void CFogController::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// Replaces any "fogdir" value. Angles of 0 0 0 face (1, 0, 0), so the stored direction is (-1,
	// 0, 0).
	if (m_bUseAngles)
		AssignNoted(m_fog, m_fog.dirPrimary, BackwardOf(CurrentAbsAngles()));
}

void CFogController::InputSetStartDist(inputdata_t &data)
{
	AssignNoted(m_fog, m_fog.start, data.ValueAsFloat());
}

void CFogController::InputSetEndDist(inputdata_t &data)
{
	AssignNoted(m_fog, m_fog.end, data.ValueAsFloat());
}

void CFogController::InputTurnOn(inputdata_t &)
{
	AssignNoted(m_fog, m_fog.enable, true);
}

void CFogController::InputTurnOff(inputdata_t &)
{
	AssignNoted(m_fog, m_fog.enable, false);
}

void CFogController::InputSetColor(inputdata_t &data)
{
	AssignNoted(m_fog, m_fog.colorPrimary, PackColor(data.value.Color32()));
}

void CFogController::InputSetColorSecondary(inputdata_t &data)
{
	AssignNoted(m_fog, m_fog.colorSecondary, PackColor(data.value.Color32()));
}

void CFogController::InputSetFarZ(inputdata_t &data)
{
	// A value that does not arrive as an integer counts as 0.
	const int value = data.value.FieldType() == FIELD_INTEGER ? data.value.Int() : 0;
	AssignNoted(m_fog, m_fog.farz, static_cast<float>(value));
}

void CFogController::InputSetAngles(inputdata_t &data)
{
	const char *text = data.value.FieldType() == FIELD_STRING ? data.value.String() : data.value.ToText();
	Vector numbers(0.0f, 0.0f, 0.0f);
	UTIL_ParseVector(numbers, text ? text : "");
	// The entity is turned first because the direction is then read back from its angles. This
	// happens whether or not "use_angles" is set.
	SetAbsoluteAngles(QAngle(numbers.x, numbers.y, numbers.z));
	AssignNoted(m_fog, m_fog.dirPrimary, BackwardOf(CurrentAbsAngles()));
}

void CFogController::InputSetColorLerpTo(inputdata_t &data)
{
	AssignNoted(m_fog, m_fog.colorPrimaryLerpTo, PackColor(data.value.Color32()));
	// The bit is set even when the target did not change. The current colour stays until
	// SetLerpValues runs; a target set during a running transition is taken at that transition's
	// end.
	m_iChangedVariables |= FOG_CONTROLLER_COLORPRIMARY_LERP;
}

void CFogController::InputSetColorSecondaryLerpTo(inputdata_t &data)
{
	AssignNoted(m_fog, m_fog.colorSecondaryLerpTo, PackColor(data.value.Color32()));
	m_iChangedVariables |= FOG_CONTROLLER_COLORSECONDARY_LERP;
}

void CFogController::InputSetStartDistLerpTo(inputdata_t &data)
{
	AssignNoted(m_fog, m_fog.startLerpTo, data.ValueAsFloat());
	m_iChangedVariables |= FOG_CONTROLLER_START_LERP;
}

void CFogController::InputSetEndDistLerpTo(inputdata_t &data)
{
	AssignNoted(m_fog, m_fog.endLerpTo, data.ValueAsFloat());
	m_iChangedVariables |= FOG_CONTROLLER_END_LERP;
}

// With a duration of 5 started at time 10, the think is due at 15 and the published end is 15.1,
// so the end time has not yet passed when the think is due. Starting again before then replaces
// both times.
void CFogController::InputStartFogTransition(inputdata_t &)
{
	const float now = gpGlobals->m_flCurTime;
	SetThinkContext(static_cast<BASEPTR>(&CFogController::SetLerpValues), 0.0f, nullptr);
	AssignNoted(m_fog, m_fog.lerptime, now + m_fog.duration + 0.1f);
	ScheduleThink(now + m_fog.duration);
}

void CFogController::SetLerpValues()
{
	if (m_iChangedVariables & FOG_CONTROLLER_COLORPRIMARY_LERP)
		AssignNoted(m_fog, m_fog.colorPrimary, m_fog.colorPrimaryLerpTo);
	if (m_iChangedVariables & FOG_CONTROLLER_COLORSECONDARY_LERP)
		AssignNoted(m_fog, m_fog.colorSecondary, m_fog.colorSecondaryLerpTo);
	if (m_iChangedVariables & FOG_CONTROLLER_START_LERP)
		AssignNoted(m_fog, m_fog.start, m_fog.startLerpTo);
	if (m_iChangedVariables & FOG_CONTROLLER_END_LERP)
		AssignNoted(m_fog, m_fog.end, m_fog.endLerpTo);
	// Cleared so that a later transition without new targets leaves the current values alone.
	m_iChangedVariables = 0;
	// Pulls the published end back from its 0.1 second margin to the present.
	AssignNoted(m_fog, m_fog.lerptime, gpGlobals->m_flCurTime);
}

int CFogController::DrawDebugText()
{
	int line = BaseClass::DrawDebugText();
	if (!(m_debugOverlays & OVERLAY_TEXT_BIT))
		return line;
	char text[64];
	snprintf(text, sizeof(text), "State: %s", m_fog.enable ? "On" : "Off");
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	snprintf(text, sizeof(text), "Start: %3.0f", static_cast<double>(m_fog.start));
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	snprintf(text, sizeof(text), "End  : %3.0f", static_cast<double>(m_fog.end));
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	const color32 primary = UnpackColor(m_fog.colorPrimary);
	const color32 secondary = UnpackColor(m_fog.colorSecondary);
	const struct
	{
		const char *format;
		int value;
	} lines[] = {
		{"1) Red  : %i", primary.r}, {"1) Green: %i", primary.g}, {"1) Blue : %i", primary.b},
		{"2) Red  : %i", secondary.r}, {"2) Green: %i", secondary.g}, {"2) Blue : %i", secondary.b},
	};
	for (const auto &entry : lines)
	{
		snprintf(text, sizeof(text), entry.format, entry.value);
		DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	}
	// The next free line, so that further text can follow without overlapping.
	return line;
}

bool ApplyLevelFogToPlayer(fogparams_t &fog)
{
	if (CFogController *controller = g_pLevelFogController)
	{
		// Comparing first keeps an unchanged record free of writes and notices.
		if (SameFog(fog, controller->m_fog))
			return false;
		AssignFog(fog, controller->m_fog);
		return true;
	}
	// Far clip -1 with fog off is the resting state. A record with fog off and farz 0 is changed
	// once and reports true; the next call finds -1 and reports false. Colours and distances keep
	// their old values.
	if (fog.farz == -1.0f && !fog.enable)
		return false;
	AssignNoted(fog, fog.farz, -1.0f);
	AssignNoted(fog, fog.enable, false);
	return true;
}
