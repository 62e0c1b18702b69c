/*
 * Computes material variables from other variables, numeric keys, time or random numbers. Init
 * looks up what a proxy needs and returns whether that worked; OnBind then works out the result
 * afresh on each call. The arithmetic proxies mostly go through BindBinary and BindUnary, which
 * switch on the type ComputeResultType gives, while those driven by time or noise write one float
 * through SetFloatResult. The computing proxies test their variable pointers first and write
 * nothing when one is missing.
 */
#include "client/view/mathproxies.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <new>

#include "client/core/engineinterfaces.h"
#include "engine/imaterial.h"
#include "game_shared/util/gametime.h"
#include "tier0/dbg.h"
#include "tier1/interface.h"
#include "tier1/keyvalues.h"
#include "vstdlib/random.h"

namespace
{
// Each quoted name is part of the name a proxy is registered under, so changing one means it is no
// longer found under the old name.
REGISTER_MATERIAL_PROXY(CAbsProxy, "Abs");
REGISTER_MATERIAL_PROXY(CAddProxy, "Add");
REGISTER_MATERIAL_PROXY(CClampProxy, "Clamp");
REGISTER_MATERIAL_PROXY(CDivideProxy, "Divide");
REGISTER_MATERIAL_PROXY(CEqualsProxy, "Equals");
REGISTER_MATERIAL_PROXY(CExponentialProxy, "Exponential");
REGISTER_MATERIAL_PROXY(CFracProxy, "Frac");
REGISTER_MATERIAL_PROXY(CGaussianNoiseProxy, "GaussianNoise");
REGISTER_MATERIAL_PROXY(CLessOrEqualProxy, "LessOrEqual");
REGISTER_MATERIAL_PROXY(CLinearRampProxy, "LinearRamp");
REGISTER_MATERIAL_PROXY(CMultiplyProxy, "Multiply");
REGISTER_MATERIAL_PROXY(CSineProxy, "Sine");
REGISTER_MATERIAL_PROXY(CSubtractProxy, "Subtract");
REGISTER_MATERIAL_PROXY(CUniformNoiseProxy, "UniformNoise");
REGISTER_MATERIAL_PROXY(CEmptyProxy, "Empty");
REGISTER_MATERIAL_PROXY(CDummyMaterialProxy, "Dummy");

constexpr int kVectorSize = IMaterialVar::MAX_VECTOR_SIZE;

// Limits value to lower .. upper, the bounds swapped when the lower one is
// above the upper one.
float Limit(float value, float lower, float upper)
{
	// Limit(12, 10, 0) works with the range 0 .. 10 and gives 10.
	if (lower > upper)
	{
		const float swapped = lower;
		lower = upper;
		upper = swapped;
	}
	if (value < lower)
		return lower;
	if (value > upper)
		return upper;
	// NaN fails both comparisons and comes back unchanged.
	return value;
}

// A float cut towards 0 to an integer; beyond the integer range (or NaN) the
// nearest limit (0 for NaN) rather than an undefined conversion.
int CutToInt(float value)
{
	// NaN is the one value that does not equal itself.
	if (!(value == value))
		return 0;
	// A float holds 2147483648 exactly, but INT32_MAX has no float form and would round up to it,
	// so the test is >= against the power of two.
	if (value >= 2147483648.0f)
		return INT32_MAX;
	if (value <= -2147483648.0f)
		return INT32_MIN;
	return static_cast<int>(value);
}

// The integer operations of the binary proxies, in 64 bits (32-bit sums,
// differences and products wrap as the engine's integers do; a quotient of
// the smallest integer by -1 has no 32-bit form and stays positive).
int64_t WrapInt(int64_t value)
{
	// The unsigned steps keep the low 32 bits without signed overflow: 2147483647 + 1 arrives as
	// 2147483648 and leaves as -2147483648.
	return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// One binary operation of the arithmetic proxies in its three forms: a
// float result through the component rule, the three components of a vector
// written with the result's size, an integer result given as a float value.
template <class FloatOp, class IntOp>
void BindBinary(CFunctionProxy &proxy, FloatOp floatOp, IntOp intOp)
{
	if (!proxy.m_pResult || !proxy.m_pSource1 || !proxy.m_pSource2)
		return;
	MaterialVarType_t type;
	int size = 0;
	proxy.ComputeResultType(type, size);
	switch (type)
	{
	case MATERIAL_VAR_TYPE_FLOAT:
		proxy.SetFloatResult(floatOp(proxy.m_pSource1->GetFloatValue(), proxy.m_pSource2->GetFloatValue()));
		break;
	case MATERIAL_VAR_TYPE_VECTOR:
	{
		// The arrays start at zero and the loop fills three components, so a component after the
		// third is written as 0.
		float a[kVectorSize] = {}, b[kVectorSize] = {}, c[kVectorSize] = {};
		proxy.m_pSource1->GetVecValue(a, size);
		proxy.m_pSource2->GetVecValue(b, size);
		for (int i = 0; i < 3; ++i)
			c[i] = floatOp(a[i], b[i]);
		proxy.m_pResult->SetVecValue(c, size);
		break;
	}
	case MATERIAL_VAR_TYPE_INT:
		// The integer is passed on as a float, which is exact up to 16777216; 16777217 would
		// arrive as 16777216.
		proxy.m_pResult->SetFloatValue(
			static_cast<float>(intOp(proxy.m_pSource1->GetIntValue(), proxy.m_pSource2->GetIntValue())));
		break;
	default:
		break;
	}
}

// One unary operation of Equals and Frac: float through the component rule,
// the three components of a vector, an integer result set to source 1's
// integer.
template <class FloatOp>
void BindUnary(CFunctionProxy &proxy, FloatOp floatOp)
{
	// Source 2 plays no part, so the proxies built on this get by with the base Init.
	if (!proxy.m_pResult || !proxy.m_pSource1)
		return;
	MaterialVarType_t type;
	int size = 0;
	proxy.ComputeResultType(type, size);
	switch (type)
	{
	case MATERIAL_VAR_TYPE_FLOAT:
		proxy.SetFloatResult(floatOp(proxy.m_pSource1->GetFloatValue()));
		break;
	case MATERIAL_VAR_TYPE_VECTOR:
	{
		float a[kVectorSize] = {}, c[kVectorSize] = {};
		proxy.m_pSource1->GetVecValue(a, size);
		for (int i = 0; i < 3; ++i)
			c[i] = floatOp(a[i]);
		proxy.m_pResult->SetVecValue(c, size);
		break;
	}
	case MATERIAL_VAR_TYPE_INT:
		proxy.m_pResult->SetIntValue(proxy.m_pSource1->GetIntValue());
		break;
	default:
		break;
	}
}

// The Init of the proxies that need both operands. Source 2 is tested after the base call, because
// that call does the lookup.
bool NeedsSource2(CFunctionProxy &proxy, IMaterial *material, KeyValues *keyValues)
{
	// The qualified name calls the base version directly; a plain Init would be the virtual one
	// and come back here without end.
	return proxy.Started(proxy.CFunctionProxy::Init(material, keyValues) && proxy.m_pSource2);
}
} // namespace

bool CAddProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	return NeedsSource2(*this, material, keyValues);
}

void CAddProxy::OnBind(void *)
{
	BindBinary(
		*this, [](float a, float b) { return a + b; },
		[](int a, int b) { return WrapInt(static_cast<int64_t>(a) + b); });
}

bool CSubtractProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	return NeedsSource2(*this, material, keyValues);
}

// The order of the sources matters: 5 and 8 give -3.
void CSubtractProxy::OnBind(void *)
{
	BindBinary(
		*this, [](float a, float b) { return a - b; },
		[](int a, int b) { return WrapInt(static_cast<int64_t>(a) - b); });
}

bool CMultiplyProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	return NeedsSource2(*this, material, keyValues);
}

// The product of two 32-bit integers fits in 64 bits, so nothing overflows before WrapInt cuts it:
// 65536 * 65536 gives 0.
void CMultiplyProxy::OnBind(void *)
{
	BindBinary(
		*this, [](float a, float b) { return a * b; },
		[](int a, int b) { return WrapInt(static_cast<int64_t>(a) * b); });
}

bool CDivideProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	return NeedsSource2(*this, material, keyValues);
}

// Looks at the type itself because the rule for a zero divisor differs between the forms.
void CDivideProxy::OnBind(void *)
{
	if (!m_pResult || !m_pSource1 || !m_pSource2)
		return;
	MaterialVarType_t type;
	int size = 0;
	ComputeResultType(type, size);
	// The integer rule passed here just completes BindBinary's arguments, since this branch is for
	// a vector result.
	if (type == MATERIAL_VAR_TYPE_VECTOR)
	{
		// Component by component, with no test for a zero divisor.
		BindBinary(
			*this, [](float a, float b) { return a / b; }, [](int, int) { return int64_t{0}; });
		return;
	}
	if (type == MATERIAL_VAR_TYPE_FLOAT)
	{
		const float b = m_pSource2->GetFloatValue();
		const float a = m_pSource1->GetFloatValue();
		// A zero divisor gives source 1 unchanged: 6 / 0 gives 6.
		SetFloatResult(b != 0.0f ? a / b : a);
	}
	else if (type == MATERIAL_VAR_TYPE_INT)
	{
		// Integer division cuts towards 0, so 7 / 2 gives 3 and -7 / 2 gives -3. The 64-bit
		// operands keep the smallest 32-bit integer divided by -1 from overflowing.
		const int64_t a = m_pSource1->GetIntValue();
		const int64_t b = m_pSource2->GetIntValue();
		m_pResult->SetFloatValue(static_cast<float>(b != 0 ? a / b : a));
	}
}

// Without the two keys the range is 0 .. 1. The chain stops at the first part that fails, and
// later inputs are then not set up.
bool CClampProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	return Started(CFunctionProxy::Init(material, keyValues) && m_Min.Init(material, keyValues, "min", 0.0f) &&
		   m_Max.Init(material, keyValues, "max", 1.0f));
}

void CClampProxy::OnBind(void *)
{
	if (!m_pResult || !m_pSource1)
		return;
	float lower = m_Min.GetFloat();
	float upper = m_Max.GetFloat();
	// The bounds are put in order here, although Limit does so too, because the integer case
	// compares with them directly.
	if (lower > upper)
	{
		const float swapped = lower;
		lower = upper;
		upper = swapped;
	}
	MaterialVarType_t type;
	int size = 0;
	ComputeResultType(type, size);
	switch (type)
	{
	case MATERIAL_VAR_TYPE_FLOAT:
		SetFloatResult(Limit(m_pSource1->GetFloatValue(), lower, upper));
		break;
	case MATERIAL_VAR_TYPE_VECTOR:
	{
		float values[kVectorSize] = {};
		m_pSource1->GetVecValue(values, size);
		// Goes over the whole array, so a fourth component is limited as well.
		for (float &value : values)
			value = Limit(value, lower, upper);
		m_pResult->SetVecValue(values, size);
		break;
	}
	case MATERIAL_VAR_TYPE_INT:
	{
		// A value in range stays an integer throughout. A fractional bound is cut towards 0: with
		// an upper bound of 2.5, 7 gives 2.
		const int value = m_pSource1->GetIntValue();
		if (static_cast<float>(value) < lower)
			m_pResult->SetIntValue(CutToInt(lower));
		else if (static_cast<float>(value) > upper)
			m_pResult->SetIntValue(CutToInt(upper));
		else
			m_pResult->SetIntValue(value);
		break;
	}
	default:
		break;
	}
}

// The identity rule turns BindUnary into a copy of source 1.
void CEqualsProxy::OnBind(void *)
{
	BindUnary(*this, [](float a) { return a; });
}

void CFracProxy::OnBind(void *)
{
	// The part after the point, signed like the value: -1.25 gives -0.25.
	BindUnary(*this, [](float a) { return a - std::trunc(a); });
}

// Works on one float whatever the result's type, so ComputeResultType is not asked.
void CAbsProxy::OnBind(void *)
{
	if (m_pResult && m_pSource1)
		SetFloatResult(std::fabs(m_pSource1->GetFloatValue()));
}

// The default limits span the finite float range, so without minVal and maxVal a finite value
// passes unchanged.
bool CExponentialProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	return Started(CFunctionProxy::Init(material, keyValues) && m_Scale.Init(material, keyValues, "scale", 1.0f) &&
		   m_Offset.Init(material, keyValues, "offset", 0.0f) &&
		   m_MinVal.Init(material, keyValues, "minVal", -FLT_MAX) &&
		   m_MaxVal.Init(material, keyValues, "maxVal", FLT_MAX));
}

void CExponentialProxy::OnBind(void *)
{
	if (!m_pResult || !m_pSource1)
		return;
	// The offset is added before the exponential: scale 2, source 1 and offset -1 give 2 * e^0 =
	// 2.
	const float value = m_Scale.GetFloat() * std::exp(m_pSource1->GetFloatValue() + m_Offset.GetFloat());
	// With a positive scale, an exponential too large for a float becomes infinity, which Limit
	// brings down to the upper limit.
	SetFloatResult(Limit(value, m_MinVal.GetFloat(), m_MaxVal.GetFloat()));
}

bool CLessOrEqualProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	// All three are cleared first, so that OnBind does nothing after an Init that stops before the
	// base lookup.
	m_pLessEqualVar = nullptr;
	m_pGreaterVar = nullptr;
	m_pResult = nullptr;
	if (!material || !keyValues)
		return false;
	m_pLessEqualVar = FindRequiredVar(material, keyValues->ReadString("lessEqualVar", ""));
	if (!m_pLessEqualVar)
		return false;
	m_pGreaterVar = FindRequiredVar(material, keyValues->ReadString("greaterVar", ""));
	if (!m_pGreaterVar)
		return false;
	return NeedsSource2(*this, material, keyValues);
}

void CLessOrEqualProxy::OnBind(void *)
{
	if (!m_pResult || !m_pSource1 || !m_pSource2 || !m_pLessEqualVar || !m_pGreaterVar)
		return;
	// Equal values choose m_pLessEqualVar. A NaN on either side makes the comparison false and
	// chooses m_pGreaterVar.
	IMaterialVar *chosen =
		m_pSource1->GetFloatValue() <= m_pSource2->GetFloatValue() ? m_pLessEqualVar : m_pGreaterVar;
	MaterialVarType_t type = m_pResult->GetType();
	int size = 0;
	if (type == MATERIAL_VAR_TYPE_VECTOR)
	{
		// A result that names one component of a vector takes a single float instead of a whole
		// vector.
		if (m_ResultComponent >= 0)
			type = MATERIAL_VAR_TYPE_FLOAT;
		size = m_pResult->VectorSize();
	}
	else if (type == MATERIAL_VAR_TYPE_UNDEFINED)
	{
		// An undefined result takes on the type of the chosen variable, so the comparison can
		// decide the type as well as the value.
		type = chosen->GetType();
		if (type == MATERIAL_VAR_TYPE_VECTOR)
			size = chosen->VectorSize();
	}
	switch (type)
	{
	case MATERIAL_VAR_TYPE_FLOAT:
		SetFloatResult(chosen->GetFloatValue());
		break;
	case MATERIAL_VAR_TYPE_VECTOR:
	{
		float values[kVectorSize] = {};
		chosen->GetVecValue(values, size);
		m_pResult->SetVecValue(values, size);
		break;
	}
	case MATERIAL_VAR_TYPE_INT:
		m_pResult->SetFloatValue(static_cast<float>(chosen->GetIntValue()));
		break;
	default:
		break;
	}
}

bool CSineProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	return Started(CResultProxy::Init(material, keyValues) &&
				   m_SinePeriod.Init(material, keyValues, "sinePeriod", 1.0f) &&
		   m_SineMax.Init(material, keyValues, "sineMax", 1.0f) &&
		   m_SineMin.Init(material, keyValues, "sineMin", 0.0f) &&
		   m_SineTimeOffset.Init(material, keyValues, "timeOffset", 0.0f));
}

void CSineProxy::OnBind(void *)
{
	if (!m_pResult)
		return;
	// A period of zero would divide by zero below, so it counts as 1.
	float period = m_SinePeriod.GetFloat();
	if (period == 0.0f)
		period = 1.0f;
	const float low = m_SineMin.GetFloat();
	const float high = m_SineMax.GetFloat();
	// With period 4, time offset 0 and Now() at 1 the angle is pi / 2, the sine 1 and the result
	// high. At Now() 0 the result lies midway between low and high.
	const float angle = 2.0f * static_cast<float>(M_PI) * (Now() - m_SineTimeOffset.GetFloat()) / period;
	SetFloatResult(low + (high - low) * (0.5f + 0.5f * std::sin(angle)));
}

bool CLinearRampProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	return Started(CResultProxy::Init(material, keyValues) && m_Rate.Init(material, keyValues, "rate", 1.0f) &&
		   m_InitialValue.Init(material, keyValues, "initialValue", 0.0f));
}

// The ramp has no limit and does not wrap: rate 0.5, initial value 1 and Now() at 10 give 6.
void CLinearRampProxy::OnBind(void *)
{
	if (m_pResult)
		SetFloatResult(m_Rate.GetFloat() * Now() + m_InitialValue.GetFloat());
}

bool CUniformNoiseProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	return Started(CResultProxy::Init(material, keyValues) && m_MinVal.Init(material, keyValues, "minVal", 0.0f) &&
		   m_MaxVal.Init(material, keyValues, "maxVal", 1.0f));
}

// Draws a new number on each bind; without random_stream the result keeps its last value.
void CUniformNoiseProxy::OnBind(void *)
{
	if (m_pResult && random_stream)
		SetFloatResult(random_stream->RandomFloat(m_MinVal.GetFloat(), m_MaxVal.GetFloat()));
}

bool CGaussianNoiseProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	return Started(CResultProxy::Init(material, keyValues) && m_Mean.Init(material, keyValues, "mean", 0.0f) &&
		   m_HalfWidth.Init(material, keyValues, "halfwidth", 1.0f) &&
		   m_MinVal.Init(material, keyValues, "minVal", -FLT_MAX) &&
		   m_MaxVal.Init(material, keyValues, "maxVal", FLT_MAX));
}

void CGaussianNoiseProxy::OnBind(void *)
{
	if (!m_pResult || !randomgaussian)
		return;
	// The mean and the half width describe the spread and are not bounds. The bounds are applied
	// to the drawn number afterwards, as a Gaussian value can fall far from its mean.
	const float value = randomgaussian->RandomFloat(m_Mean.GetFloat(), m_HalfWidth.GetFloat());
	SetFloatResult(Limit(value, m_MinVal.GetFloat(), m_MaxVal.GetFloat()));
}

CDummyMaterialProxy::CDummyMaterialProxy()
{
	DevMsg(1, "CDummyMaterialProxy::CDummyMaterialProxy()\n");
}

CDummyMaterialProxy::~CDummyMaterialProxy()
{
	DevMsg(1, "CDummyMaterialProxy::~CDummyMaterialProxy()\n");
}

// Succeeds whatever it is given; a null material is logged with an empty name.
bool CDummyMaterialProxy::Init(IMaterial *material, KeyValues *)
{
	DevMsg(1, "CDummyMaterialProxy::Init( material = \"%s\" )\n", material ? material->GetName() : "");
	return true;
}

void CDummyMaterialProxy::OnBind(void *boundObject)
{
	DevMsg(1, "CDummyMaterialProxy::OnBind( %p )\n", boundObject);
}
