// The arithmetic and noise material proxies, and the two that do nothing.
// Each is registered as its name followed by "_IMaterialProxy003": Add,
// Subtract, Multiply, Divide, Clamp, Equals, Frac, Abs, Exponential,
// LessOrEqual (CFunctionProxy: computed from the source variables in the
// result's type), Sine, LinearRamp, UniformNoise, GaussianNoise
// (CResultProxy: a float from their numeric keys), Empty and Dummy.
#pragma once

#include "client/view/resultproxy.h"

// Adds the two sources; Init fails when source 2 is missing.
class CAddProxy : public CFunctionProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;
};

// Takes source 2 away from source 1, and needs both.
class CSubtractProxy : public CFunctionProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;
};

class CMultiplyProxy : public CFunctionProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;
};

// Divides source 1 by source 2; for a float or integer result a zero divisor leaves source 1 as it
// is.
class CDivideProxy : public CFunctionProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;
};

// Limits source 1 to the range between the two inputs, whichever of them is the larger.
class CClampProxy : public CFunctionProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;

	// Init sets these up with the defaults 0 and 1; OnBind reads them each time.
	ProxyFloatInput m_Min;
	ProxyFloatInput m_Max;
};

// Copies source 1. With no second operand to insist on, it needs no Init of its own.
class CEqualsProxy : public CFunctionProxy
{
public:
	void OnBind(void *boundObject) override;
};

class CFracProxy : public CFunctionProxy
{
public:
	void OnBind(void *boundObject) override;
};

class CAbsProxy : public CFunctionProxy
{
public:
	void OnBind(void *boundObject) override;
};

// Gives m_Scale * e^(source 1 + m_Offset), held between m_MinVal and m_MaxVal.
class CExponentialProxy : public CFunctionProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;

	ProxyFloatInput m_Scale;
	ProxyFloatInput m_Offset;
	ProxyFloatInput m_MinVal;
	ProxyFloatInput m_MaxVal;
};

// Copies one of two variables, depending on whether source 1 is at most source 2.
class CLessOrEqualProxy : public CFunctionProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;

	// Null until Init finds them. OnBind needs both, even though it copies from one.
	IMaterialVar *m_pLessEqualVar = nullptr;
	IMaterialVar *m_pGreaterVar = nullptr;
};

// Swings between m_SineMin and m_SineMax once in each m_SinePeriod.
class CSineProxy : public CResultProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;

	ProxyFloatInput m_SinePeriod;
	ProxyFloatInput m_SineMax;
	ProxyFloatInput m_SineMin;
	ProxyFloatInput m_SineTimeOffset;
};

// A straight line over time: m_Rate times the time, plus m_InitialValue.
class CLinearRampProxy : public CResultProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;

	ProxyFloatInput m_Rate;
	ProxyFloatInput m_InitialValue;
};

class CUniformNoiseProxy : public CResultProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;

	ProxyFloatInput m_MinVal;
	ProxyFloatInput m_MaxVal;
};

// m_MinVal and m_MaxVal cut off the tails of the distribution; by default they hardly restrict it.
class CGaussianNoiseProxy : public CResultProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;

	ProxyFloatInput m_Mean;
	ProxyFloatInput m_HalfWidth;
	ProxyFloatInput m_MinVal;
	ProxyFloatInput m_MaxVal;
};

// Succeeds and leaves the material alone, so it can stand where a proxy is required.
class CEmptyProxy : public IMaterialProxy
{
public:
	bool Init(IMaterial *, KeyValues *) override { return true; }
	void OnBind(void *) override {}
	// The proxy frees itself, so it must have been created with new and must not be used after
	// this call.
	void Release() override { delete this; }
};

// Reports each of its steps at developer level 1.
class CDummyMaterialProxy : public IMaterialProxy
{
public:
	CDummyMaterialProxy();
	~CDummyMaterialProxy() override;
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;
	void Release() override { delete this; }
};
