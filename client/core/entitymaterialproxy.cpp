#include "client/core/entitymaterialproxy.h"

#include <new>

#include "client/core/entity/baseentity.h"
#include "engine/imaterial.h"
#include "engine/imaterialvar.h"

C_BaseEntity *BindArgToEntity(void *boundObject)
{
	if (!boundObject)
		return nullptr;
	IClientUnknown *unknown = static_cast<IClientRenderable *>(boundObject)->GetUnknownObject();
	return unknown ? unknown->GetEntityObject() : nullptr;
}

void CEntityMaterialProxy::OnBind(void *boundObject)
{
	if (C_BaseEntity *entity = BindArgToEntity(boundObject))
		OnBindEntity(entity);
}

bool CAlphaMaterialProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	bool found = false;
	IMaterialVar *variable = material ? material->FindVar("$alpha", &found, false) : nullptr;
	// The stand-in variable a material answers for a name it lacks is not
	// kept: a proxy that failed to start changes nothing when bound.
	m_pAlphaVariable = found ? variable : nullptr;
	return found;
}

void CAlphaMaterialProxy::OnBindEntity(C_BaseEntity *entity)
{
	if (m_pAlphaVariable)
		m_pAlphaVariable->SetFloatValue(static_cast<float>(entity->m_clrRender >> 24));
}

void *CreateAlphaMaterialProxy()
{
	return static_cast<IMaterialProxy *>(new (std::nothrow) CAlphaMaterialProxy);
}
