/*
 * Implements three logic entities that take a float by input and pass a result on through an
 * output. The counter keeps its state inside m_OutValue itself: arithmetic inputs read it, compute
 * a new value and hand that to UpdateOutValue, which tests the ends, clamps and fires. The other
 * two keep no running value and map each input on its own. All three put their range in order at
 * spawn, because std::clamp needs its low end not above its high end and the mappings divide by
 * the width of the range.
 */
#include "server/mapents/mathcounter.h"

#include <algorithm>
#include <cstdio>

#include "server/core/level/entityfactory.h"
#include "game_shared/util/textparsing.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(math_counter, CMathCounter);
REGISTER_ENTITY_FACTORY(math_remap, CMathRemap);
REGISTER_ENTITY_FACTORY(math_colorblend, CMathColorBlend);

// The two hit flags are saved with the entity, so a counter resting at an end is still known to
// have reported it after a restore.
BEGIN_DATADESC(CMathCounter)
	DEFINE_FIELD(m_bHitMax, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bHitMin, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_flMin, FIELD_FLOAT, "min"),
	DEFINE_KEYFIELD(m_flMax, FIELD_FLOAT, "max"),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "Add", InputAdd),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "Divide", InputDivide),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "Multiply", InputMultiply),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetValue", InputSetValue),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetValueNoFire", InputSetValueNoFire),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "Subtract", InputSubtract),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetHitMax", InputSetHitMax),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetHitMin", InputSetHitMin),
	DEFINE_OUTPUT(m_OutValue, "OutValue"),
	DEFINE_OUTPUT(m_OnHitMin, "OnHitMin"),
	DEFINE_OUTPUT(m_OnHitMax, "OnHitMax"),
END_DATADESC()

BEGIN_DATADESC(CMathRemap)
	DEFINE_INPUTFUNC(FIELD_FLOAT, "InValue", InputValue),
	DEFINE_OUTPUT(m_OutValue, "OutValue"),
	DEFINE_KEYFIELD(m_flInMin, FIELD_FLOAT, "in1"),
	DEFINE_KEYFIELD(m_flInMax, FIELD_FLOAT, "in2"),
	DEFINE_KEYFIELD(m_flOut1, FIELD_FLOAT, "out1"),
	DEFINE_KEYFIELD(m_flOut2, FIELD_FLOAT, "out2"),
	DEFINE_FIELD(m_bEnabled, FIELD_BOOLEAN),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
END_DATADESC()

BEGIN_DATADESC(CMathColorBlend)
	DEFINE_INPUTFUNC(FIELD_FLOAT, "InValue", InputValue),
	DEFINE_OUTPUT(m_OutValue, "OutColor"),
	DEFINE_KEYFIELD(m_flInMin, FIELD_FLOAT, "inmin"),
	DEFINE_KEYFIELD(m_flInMax, FIELD_FLOAT, "inmax"),
	DEFINE_KEYFIELD(m_OutColor1, FIELD_COLOR32, "colormin"),
	DEFINE_KEYFIELD(m_OutColor2, FIELD_COLOR32, "colormax"),
END_DATADESC()

namespace
{
// An empty input range becomes 0..1; a reversed one is put in order.
void OrderInputRange(float &inMin, float &inMax)
{
	// Equal ends would make the callers divide by zero. Only the inputs are swapped below, so the
	// first output value or colour then belongs to the smaller input.
	if (inMin == inMax)
	{
		inMin = 0.0f;
		inMax = 1.0f;
	}
	if (inMin > inMax)
		std::swap(inMin, inMax);
}
} // namespace

// ---------------------------------------------------------------------------
// math_counter

void CMathCounter::SpawnEntity()
{
	if (m_flMin > m_flMax)
		std::swap(m_flMin, m_flMax);
	// Written straight to the stored value, so no output fires and the hit flags stay clear. With
	// a range of 0 to 10 and a start of 15 the counter holds 10, and the next update that is still
	// at 10 fires OnHitMax.
	if (HasRange())
		m_OutValue.m_Value.AssignFloat(std::clamp(CurrentValue(), m_flMin, m_flMax));
}

bool CMathCounter::ApplyKeyValue(const char *key, const char *value)
{
	if (!V_CompareNoCase(key, "startvalue"))
	{
		int start = 0;
		UTIL_ParseInts(&start, 1, value);
		m_OutValue.m_Value.AssignFloat(static_cast<float>(start));
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

int CMathCounter::DrawDebugText()
{
	// The base class returns the next free line; three more are added, and the new position goes
	// back to the caller.
	int line = BaseClass::DrawDebugText();
	if (!(m_debugOverlays & OVERLAY_TEXT_BIT))
		return line;
	char text[256];
	snprintf(text, sizeof(text), "    min value: %f", static_cast<double>(m_flMin));
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	snprintf(text, sizeof(text), "    max value: %f", static_cast<double>(m_flMax));
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	snprintf(text, sizeof(text), "current value: %f", static_cast<double>(CurrentValue()));
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	return line;
}

// Tests the value before clamping it. With a range of 0 to 10, reaching 12 fires OnHitMax and
// stores 10; a further 11 fires no second hit, and a drop to 7 clears the flag so the next arrival
// fires again. When both ends are the same nonzero number, a value equal to it hits both.
void CMathCounter::UpdateOutValue(CBaseEntity *activator, float value)
{
	if (HasRange())
	{
		if (value >= m_flMax)
		{
			if (!m_bHitMax)
				m_OnHitMax.FireWithoutValue(activator, this);
			m_bHitMax = true;
		}
		else
		{
			m_bHitMax = false;
		}

		if (value <= m_flMin)
		{
			if (!m_bHitMin)
				m_OnHitMin.FireWithoutValue(activator, this);
			m_bHitMin = true;
		}
		else
		{
			m_bHitMin = false;
		}
		value = std::clamp(value, m_flMin, m_flMax);
	}
	// The stored value changes here, after the hit outputs, and OutValue is set even when the
	// value is the same as before.
	m_OutValue.Set(value, activator, this);
}

void CMathCounter::InputAdd(inputdata_t &data)
{
	// Starts from the stored, already clamped value, so an excess is not remembered: with a
	// maximum of 10, adding 50 to 5 stores 10, and subtracting 1 then gives 9.
	UpdateOutValue(data.pActivator, CurrentValue() + data.ValueAsFloat());
}

void CMathCounter::InputSubtract(inputdata_t &data)
{
	UpdateOutValue(data.pActivator, CurrentValue() - data.ValueAsFloat());
}

void CMathCounter::InputMultiply(inputdata_t &data)
{
	UpdateOutValue(data.pActivator, CurrentValue() * data.ValueAsFloat());
}

void CMathCounter::InputDivide(inputdata_t &data)
{
	const float divisor = data.ValueAsFloat();
	if (divisor != 0.0f)
	{
		UpdateOutValue(data.pActivator, CurrentValue() / divisor);
		return;
	}
	DevMsg(1, "LEVEL DESIGN ERROR: Divide by zero in math_value\n");
	// A zero divisor keeps the value but still runs the update, so OutValue is set as for any
	// other input.
	UpdateOutValue(data.pActivator, CurrentValue());
}

void CMathCounter::InputSetValue(inputdata_t &data)
{
	UpdateOutValue(data.pActivator, data.ValueAsFloat());
}

// The hit flags are left alone as well. A counter flagged at its maximum and silently set lower
// still counts as having hit it until an update below the maximum clears the flag.
void CMathCounter::InputSetValueNoFire(inputdata_t &data)
{
	float value = data.ValueAsFloat();
	if (HasRange())
		value = std::clamp(value, m_flMin, m_flMax);
	m_OutValue.m_Value.AssignFloat(value);
}

void CMathCounter::InputSetHitMax(inputdata_t &data)
{
	m_flMax = data.ValueAsFloat();
	// The minimum is pulled down along with the maximum to keep the order std::clamp needs. With a
	// range of 5 to 10 and a value of 8, a new maximum of 3 makes the range 3 to 3, fires OnHitMax
	// and stores 3.
	if (m_flMax < m_flMin)
		m_flMin = m_flMax;
	UpdateOutValue(data.pActivator, CurrentValue());
}

void CMathCounter::InputSetHitMin(inputdata_t &data)
{
	m_flMin = data.ValueAsFloat();
	// The mirror case: with a range of 0 to 10 and a value of 4, a new minimum of 12 makes the
	// range 12 to 12, fires OnHitMin and stores 12.
	if (m_flMin > m_flMax)
		m_flMax = m_flMin;
	UpdateOutValue(data.pActivator, CurrentValue());
}

// ---------------------------------------------------------------------------
// math_remap

void CMathRemap::SpawnEntity()
{
	OrderInputRange(m_flInMin, m_flInMax);
	m_bEnabled = true;
}

void CMathRemap::InputValue(inputdata_t &data)
{
	const float value = data.ValueAsFloat();
	// Serves only to detect a value outside the range; the result is computed from the raw value.
	// Inputs 0 to 10 onto 100 to 200 turn 5 into 150, and 12 into 220 unless the spawn flag drops
	// it.
	const float clamped = std::clamp(value, m_flInMin, m_flInMax);
	if ((clamped != value && (m_spawnflags & SF_MATH_REMAP_IGNORE_OUT_OF_RANGE)) || !m_bEnabled)
		return;
	// From the value as given: outside the input range the line goes on.
	const float remapped = m_flOut1 + (value - m_flInMin) * (m_flOut2 - m_flOut1) / (m_flInMax - m_flInMin);
	m_OutValue.Set(remapped, data.pActivator, this);
}

void CMathRemap::InputEnable(inputdata_t &)
{
	m_bEnabled = true;
}

void CMathRemap::InputDisable(inputdata_t &)
{
	m_bEnabled = false;
}

// ---------------------------------------------------------------------------
// math_colorblend

void CMathColorBlend::SpawnEntity()
{
	OrderInputRange(m_flInMin, m_flInMax);
}

void CMathColorBlend::InputValue(inputdata_t &data)
{
	const float value = data.ValueAsFloat();
	const float clamped = std::clamp(value, m_flInMin, m_flInMax);
	if (clamped != value && (m_spawnflags & SF_COLOR_BLEND_IGNORE_OUT_OF_RANGE))
		return;

	// Unlike math_remap, this uses the clamped value, so t / range stays within 0 to 1 and an
	// outside input gives the colour at the nearer end.
	const float t = clamped - m_flInMin;
	const float range = m_flInMax - m_flInMin;
	auto blend = [&](uint8 from, uint8 to) {
		// The difference may be negative, so it is taken as an int: from 200 to 100 at a quarter
		// of the range gives 175. Fractions are cut off, so halfway from 0 to 255 gives 127.
		const int difference = static_cast<int>(to) - static_cast<int>(from);
		return static_cast<uint8>(static_cast<int>(static_cast<float>(from) + static_cast<float>(difference) * t / range));
	};
	color32 color;
	color.r = blend(m_OutColor1.r, m_OutColor2.r);
	color.g = blend(m_OutColor1.g, m_OutColor2.g);
	color.b = blend(m_OutColor1.b, m_OutColor2.b);
	color.a = blend(m_OutColor1.a, m_OutColor2.a);
	m_OutValue.Set(color, data.pActivator, this);
}
