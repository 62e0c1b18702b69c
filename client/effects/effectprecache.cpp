/*
 * Takes or drops one reference on each usable material of a name list, finding the materials by
 * name again on each call.
 */
#include "client/effects/effectprecache.h"

#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "tier1/appsystems.h"

// The list must outlive this object, since Cache walks the kept pointer until it meets the null.
CClientEffectMaterials::CClientEffectMaterials(const char *const *materialNames) : m_pMaterialNames(materialNames)
{
	GetClientEffectPrecacheSystem()->RegisterEffect(this);
}

void CClientEffectMaterials::Cache(bool precache)
{
	if (!g_pActiveMaterialSystem)
		return;
	for (const char *const *name = m_pMaterialNames; *name; ++name)
	{
		IMaterial *material = g_pActiveMaterialSystem->FindMaterial(*name, "ClientEffect textures", true, nullptr);
		if (!material || material->IsErrorMaterial())
			continue;
		if (precache)
			material->IncrementReferenceCount();
		else
			material->DecrementReferenceCount();
	}
}
