// Math entities of map logic:
// - "math_counter" holds a float that inputs add to, subtract from,
//   multiply, divide and set; with a range (min and max not both 0) the
//   value is clamped into it and arriving at an end fires OnHitMin or
//   OnHitMax once, before OutValue;
// - "math_remap" maps a float from its input range onto its output range
//   (extrapolating outside it unless spawn flag 1 drops such values);
// - "math_colorblend" maps a float from its input range to a colour
//   between two colours.
// A value that is not a float counts as 0.
#pragma once

#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"

// math_remap and math_colorblend: ignore values outside the input range.
#define SF_MATH_REMAP_IGNORE_OUT_OF_RANGE 1
#define SF_COLOR_BLEND_IGNORE_OUT_OF_RANGE 1

class CMathCounter : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CMathCounter"; }
	// Orders the range and clamps the start value into it, silently.
	void SpawnEntity() override;
	// "startvalue": a whole number (C-style integer text), set silently.
	bool ApplyKeyValue(const char *key, const char *value) override;
	int DrawDebugText() override;

	void InputAdd(inputdata_t &data);
	void InputDivide(inputdata_t &data);
	void InputMultiply(inputdata_t &data);
	void InputSetValue(inputdata_t &data);
	void InputSetValueNoFire(inputdata_t &data);
	void InputSubtract(inputdata_t &data);
	void InputSetHitMax(inputdata_t &data);
	void InputSetHitMin(inputdata_t &data);

	// The hit outputs by the range, then OutValue with the (clamped) value.
	void UpdateOutValue(CBaseEntity *activator, float value);
	float CurrentValue() const { return m_OutValue.Get(); }
	bool HasRange() const { return m_flMin != 0.0f || m_flMax != 0.0f; }

	bool m_bHitMax = false;
	bool m_bHitMin = false;
	float m_flMin = 0.0f;
	float m_flMax = 0.0f;
	FloatEntityOutput m_OutValue;
	CBaseEntityOutput m_OnHitMin;
	CBaseEntityOutput m_OnHitMax;
};

class CMathRemap : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CMathRemap"; }
	// An empty input range becomes 0..1, a reversed one is put in order;
	// enabled.
	void SpawnEntity() override;

	void InputValue(inputdata_t &data);
	void InputEnable(inputdata_t &data);
	void InputDisable(inputdata_t &data);

	FloatEntityOutput m_OutValue;
	float m_flInMin = 0.0f;
	float m_flInMax = 0.0f;
	float m_flOut1 = 0.0f;
	float m_flOut2 = 0.0f;
	bool m_bEnabled = false;
};

class CMathColorBlend : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CMathColorBlend"; }
	// The input range as math_remap orders it.
	void SpawnEntity() override;

	void InputValue(inputdata_t &data);

	float m_flInMin = 0.0f;
	float m_flInMax = 0.0f;
	color32 m_OutColor1 = {0, 0, 0, 0};
	color32 m_OutColor2 = {0, 0, 0, 0};
	ColorEntityOutput m_OutValue;
};
