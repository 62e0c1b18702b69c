#include "client/view/resultproxy.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "client/core/engineinterfaces.h"
#include "engine/imaterial.h"
#include "engine/imaterialvar.h"
#include "tier1/interface.h"
#include "tier1/keyvalues.h"

namespace
{
void *CreateTimeMaterialProxy()
{
	return static_cast<IMaterialProxy *>(new (std::nothrow) CTimeMaterialProxy);
}

InterfaceRegistration s_TimeProxy(CreateTimeMaterialProxy, "CurrentTime" IMATERIALPROXY_INTERFACE_SUFFIX);
} // namespace

bool CResultProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	if (!material || !keyValues)
		return false;
	const char *text = keyValues->ReadString("resultVar", "");
	char name[256];
	m_ResultComponent = -1;
	if (const char *bracket = strchr(text, '['))
	{
		// The name before the bracket (within 255 characters), then the
		// decimal component after it up to the first non-digit.
		size_t length = static_cast<size_t>(bracket - text);
		if (length > sizeof(name) - 1)
			length = sizeof(name) - 1;
		memcpy(name, text, length);
		name[length] = '\0';
		m_ResultComponent = 0;
		for (const char *c = bracket + 1; *c >= '0' && *c <= '9' && m_ResultComponent < 1000000; ++c)
			m_ResultComponent = m_ResultComponent * 10 + (*c - '0');
	}
	else
	{
		strncpy(name, text, sizeof(name) - 1);
		name[sizeof(name) - 1] = '\0';
	}
	bool found = false;
	m_pResult = material->FindVar(name, &found, true);
	return found;
}

void CResultProxy::SetFloatResult(float value)
{
	if (!m_pResult)
		return;
	if (m_pResult->GetType() != MATERIAL_VAR_TYPE_VECTOR)
	{
		m_pResult->SetFloatValue(value);
		return;
	}
	const int size = m_pResult->VectorSize();
	float components[IMaterialVar::MAX_VECTOR_SIZE] = {};
	if (m_ResultComponent == -1)
	{
		for (int i = 0; i < size && i < IMaterialVar::MAX_VECTOR_SIZE; ++i)
			components[i] = value;
	}
	else
	{
		m_pResult->GetVecValue(components, size);
		// A component past the vector's last one changes nothing.
		if (m_ResultComponent >= size || m_ResultComponent >= IMaterialVar::MAX_VECTOR_SIZE)
			return;
		components[m_ResultComponent] = value;
	}
	m_pResult->SetVecValue(components, size);
}

void CTimeMaterialProxy::OnBind(void *boundObject)
{
	SetFloatResult(gpGlobals ? gpGlobals->m_flCurTime : 0.0f);
}
