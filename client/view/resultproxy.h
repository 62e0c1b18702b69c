// The framework the material proxies share. CResultProxy: the base of
// proxies that write one material variable, the result. Its key "resultVar"
// names the variable, optionally with a component in brackets ("$color[1]"):
// a float result then goes to that component only, otherwise to every
// component of a vector. CFunctionProxy adds the source variables "srcVar1"
// (required) and "srcVar2" (optional) and the rule that picks the type the
// result is computed in. ProxyFloatInput is how proxies read a numeric key:
// a constant, or a material variable (or one of its components) read anew
// at every bind. CTimeMaterialProxy ("CurrentTime") writes the current time
// into its result at every bind.
#pragma once

#include <new>

#include "engine/imaterialproxy.h"
#include "engine/imaterialvar.h"
#include "tier1/interface.h"

class IMaterial;

// Splits "name[component]" into the name (at most 255 characters, written
// to name, which holds 256) and the decimal component after the '['
// (stopping at the first non-digit; -1 without a '['). An absurdly long run
// of digits stops growing the component once it is far past any vector.
void ParseVariableComponent(const char *text, char (&name)[256], int &component);

// Finds a material variable by name with the material's warning when it is
// missing; null (never the material's stand-in) when the material lacks it.
IMaterialVar *FindRequiredVar(IMaterial *material, const char *name);
// The same without the warning.
IMaterialVar *FindQuietVar(IMaterial *material, const char *name);

// A proxy's creation function: a new object on every call (null when
// allocation fails), and its registration under "<proxyName>_IMaterialProxy003".
template <class T>
void *CreateMaterialProxy()
{
	return static_cast<IMaterialProxy *>(new (std::nothrow) T);
}
#define REGISTER_MATERIAL_PROXY(className, proxyName)                                                                 \
	InterfaceRegistration s_##className(CreateMaterialProxy<className>, proxyName IMATERIALPROXY_INTERFACE_SUFFIX)

class CResultProxy : public IMaterialProxy
{
public:
	// Finds the result variable (with the material's warning when it is
	// missing); false when the material lacks it or the component lies past
	// the four a vector can hold.
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void Release() override { delete this; }
	// A vector result: the component, or every component with -1; any
	// other type: its float value.
	void SetFloatResult(float value);
	// Passes a proxy's start through; a proxy that failed forgets its result
	// so that a bind writes nothing.
	bool Started(bool ok)
	{
		if (!ok)
			m_pResult = nullptr;
		return ok;
	}

	IMaterialVar *m_pResult = nullptr;
	int m_ResultComponent = -1;
};

class CFunctionProxy : public CResultProxy
{
public:
	// The result, then "srcVar1" (required) and "srcVar2" (required only
	// when named).
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	// The type the result is computed in and its vector size (see the
	// source file).
	void ComputeResultType(MaterialVarType_t &type, int &vectorSize) const;

	IMaterialVar *m_pSource1 = nullptr;
	IMaterialVar *m_pSource2 = nullptr;
};

class ProxyFloatInput
{
public:
	// A missing key: the default; a number (or text that starts with one):
	// that constant; other text names a variable, "$name[component]", which
	// the material must have.
	bool Init(IMaterial *material, KeyValues *keyValues, const char *keyName, float defaultValue);
	// A constant is read here, on every bind, without a call.
	float GetFloat() const { return m_pVariable ? VariableFloat() : m_flValue; }
	// The variable's float, or its component's (0 past its size).
	float VariableFloat() const;

	float m_flValue = 0.0f;
	IMaterialVar *m_pVariable = nullptr;
	int m_Component = -1;
};

class CTimeMaterialProxy : public CResultProxy
{
public:
	void OnBind(void *boundObject) override;
};
