/*
 * Turns a material's key values into variable pointers once, in Init, and uses those pointers at
 * bind time to read inputs and write a single result. Names are split by ParseVariableComponent
 * and then resolved by FindRequiredVar. CFunctionProxy runs the base Init first and adds its
 * sources, while ProxyFloatInput resolves a numeric key on its own. A failed proxy Init leaves the
 * result null, and SetFloatResult does nothing without a result, so a later bind writes nothing.
 */
#include "client/view/resultproxy.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "client/core/engineinterfaces.h"
#include "engine/imaterial.h"
#include "tier1/interface.h"
#include "tier1/keyvalues.h"

namespace
{
void *CreateTimeMaterialProxy()
{
	// The cast to the interface comes before the conversion to void pointer, so that the address
	// handed out is that of the IMaterialProxy part.
	return static_cast<IMaterialProxy *>(new (std::nothrow) CTimeMaterialProxy);
}

InterfaceRegistration s_TimeProxy(CreateTimeMaterialProxy, "CurrentTime" IMATERIALPROXY_INTERFACE_SUFFIX);

// The type and vector size of a source variable standing in for an
// undefined result.
void TypeOfSource(const IMaterialVar *source, MaterialVarType_t &type, int &vectorSize)
{
	type = source->GetType();
	// For other types the size is left as the caller had it.
	if (type == MATERIAL_VAR_TYPE_VECTOR)
		vectorSize = source->VectorSize();
}
} // namespace

void ParseVariableComponent(const char *text, char (&name)[256], int &component)
{
	component = -1;
	const char *bracket = strchr(text, '[');
	if (!bracket)
	{
		snprintf(name, sizeof(name), "%s", text);
		return;
	}
	size_t length = static_cast<size_t>(bracket - text);
	// A name that is too long is cut to 255 characters, leaving room for the terminator.
	if (length > sizeof(name) - 1)
		length = sizeof(name) - 1;
	memcpy(name, text, length);
	name[length] = '\0';
	// An opened bracket means component 0 unless digits follow: "$color[1]" gives "$color" and 1,
	// while "$color[]" and "$color[x]" give 0.
	component = 0;
	// The limit is tested before each step, so the value can reach 9999999 at most and does not
	// overflow an int.
	for (const char *c = bracket + 1; *c >= '0' && *c <= '9' && component < 1000000; ++c)
		component = component * 10 + (*c - '0');
}

IMaterialVar *FindRequiredVar(IMaterial *material, const char *name)
{
	bool found = false;
	IMaterialVar *variable = material->FindVar(name, &found, true);
	return found ? variable : nullptr;
}

IMaterialVar *FindQuietVar(IMaterial *material, const char *name)
{
	bool found = false;
	IMaterialVar *variable = material->FindVar(name, &found, false);
	return found ? variable : nullptr;
}

bool CResultProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	// Clearing first keeps a failed or repeated Init from leaving an earlier material's variable
	// behind.
	m_pResult = nullptr;
	m_ResultComponent = -1;
	if (!material || !keyValues)
		return false;
	char name[256];
	int component = -1;
	ParseVariableComponent(keyValues->ReadString("resultVar", ""), name, component);
	// A vector holds four components at most: a component beyond them would
	// be written past the four-float buffer SetFloatResult works in.
	if (component >= IMaterialVar::MAX_VECTOR_SIZE)
		return false;
	m_pResult = FindRequiredVar(material, name);
	m_ResultComponent = component;
	return Started(m_pResult != nullptr);
}

void CResultProxy::SetFloatResult(float value)
{
	if (!m_pResult)
		return;
	// A component given for a result that is not a vector is ignored.
	if (m_pResult->GetType() != MATERIAL_VAR_TYPE_VECTOR)
	{
		m_pResult->SetFloatValue(value);
		return;
	}
	int size = m_pResult->VectorSize();
	if (size > IMaterialVar::MAX_VECTOR_SIZE)
		size = IMaterialVar::MAX_VECTOR_SIZE;
	float components[IMaterialVar::MAX_VECTOR_SIZE] = {};
	if (m_ResultComponent == -1)
	{
		for (int i = 0; i < size; ++i)
			components[i] = value;
	}
	else
	{
		// A component past the vector's last one is replaced in the buffer
		// only: the vector written back is unchanged.
		m_pResult->GetVecValue(components, size);
		// The current vector was read first so that its other components survive: with component 1
		// and value 1, (0.2, 0.4, 0.6) becomes (0.2, 1, 0.6).
		components[m_ResultComponent] = value;
	}
	m_pResult->SetVecValue(components, size);
}

bool CFunctionProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	m_pSource1 = nullptr;
	m_pSource2 = nullptr;
	if (!CResultProxy::Init(material, keyValues))
		return false;
	m_pSource1 = FindRequiredVar(material, keyValues->ReadString("srcVar1", ""));
	// The base Init has already found the result, so the failure goes through Started to drop it
	// again.
	if (!m_pSource1)
		return Started(false);
	const char *source2 = keyValues->ReadString("srcVar2", "");
	// Success without a second source leaves m_pSource2 null, which users of the proxy must allow
	// for.
	if (!source2[0])
		return true;
	m_pSource2 = FindRequiredVar(material, source2);
	return Started(m_pSource2 != nullptr);
}

// The result's own type; a vector result with a component is computed as a
// float. An undefined result takes source 1's type, or source 2's when
// source 1 is undefined too.
void CFunctionProxy::ComputeResultType(MaterialVarType_t &type, int &vectorSize) const
{
	// The size is written only when a vector is met but is read at the end regardless, so the
	// caller must set vectorSize beforehand.
	type = m_pResult->GetType();
	if (type == MATERIAL_VAR_TYPE_VECTOR)
	{
		// Only the type changes to float; vectorSize still receives the size of the whole vector.
		if (m_ResultComponent >= 0)
			type = MATERIAL_VAR_TYPE_FLOAT;
		vectorSize = m_pResult->VectorSize();
	}
	else if (type == MATERIAL_VAR_TYPE_UNDEFINED)
	{
		TypeOfSource(m_pSource1, type, vectorSize);
		if (type == MATERIAL_VAR_TYPE_UNDEFINED && m_pSource2)
			TypeOfSource(m_pSource2, type, vectorSize);
	}
	if (vectorSize > IMaterialVar::MAX_VECTOR_SIZE)
		vectorSize = IMaterialVar::MAX_VECTOR_SIZE;
}

bool ProxyFloatInput::Init(IMaterial *material, KeyValues *keyValues, const char *keyName, float defaultValue)
{
	m_pVariable = nullptr;
	m_Component = -1;
	m_flValue = defaultValue;
	KeyValues *key = keyValues ? keyValues->LookupKey(keyName) : nullptr;
	if (!key)
		return true;
	if (key->GetValueType() != KeyValues::TYPE_STRING)
	{
		m_flValue = key->ReadFloat(nullptr, defaultValue);
		return true;
	}
	const char *text = key->ReadString();
	// Text that starts with a number counts as a constant, so "0.5" and "0.5abc" both give 0.5,
	// while "$amount[1]" fails to scan and goes on as a variable name.
	if (sscanf(text, "%f", &m_flValue) == 1)
		return true;
	m_flValue = defaultValue;
	if (!material)
		return false;
	char name[256];
	ParseVariableComponent(text, name, m_Component);
	m_pVariable = FindRequiredVar(material, name);
	// On failure the variable stays null, so GetFloat goes on answering the default.
	return m_pVariable != nullptr;
}

float ProxyFloatInput::VariableFloat() const
{
	if (m_Component == -1)
		return m_pVariable->GetFloatValue();
	const int size = m_pVariable->VectorSize();
	// Init does not limit the component, so it is checked here against the current size and the
	// buffer before it is used as an index.
	if (m_Component >= size || m_Component >= IMaterialVar::MAX_VECTOR_SIZE)
		return 0.0f;
	float components[IMaterialVar::MAX_VECTOR_SIZE] = {};
	m_pVariable->GetVecValue(components, size);
	return components[m_Component];
}

void CTimeMaterialProxy::OnBind(void *boundObject)
{
	// Without the globals the result is set to 0 rather than left at its last value.
	SetFloatResult(gpGlobals ? gpGlobals->m_flCurTime : 0.0f);
}
