// The material list a client effect keeps loaded while a level runs: built
// at load with the names (a null-terminated list, not copied), registered
// with the client-effect precache system. At each level start every name
// is looked up in texture group "ClientEffect textures" (a missing one is
// reported by the material system) and, unless it is missing or the error
// material, gains a reference; at the level's end each such material loses
// one.
#pragma once

#include "client/core/clienteffectprecache.h"

class CClientEffectMaterials : public CClientEffect
{
public:
	explicit CClientEffectMaterials(const char *const *materialNames);
	void Cache(bool precache) override;

private:
	const char *const *m_pMaterialNames;
};
