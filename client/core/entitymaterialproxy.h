// Material proxies that act on the entity being drawn. CEntityMaterialProxy
// finds the entity behind the bound renderable and hands it to
// OnBindEntity; anything bound that is not an entity is ignored.
// CAlphaMaterialProxy ("Alpha") makes the material's "$alpha" the alpha byte
// of the entity's render colour, unscaled (128 sets 128.0).
#pragma once

#include "engine/imaterialproxy.h"

class C_BaseEntity;
class IMaterialVar;

// The entity behind a bound object (a renderable); null for null or an
// object that is not an entity.
C_BaseEntity *BindArgToEntity(void *boundObject);

class CEntityMaterialProxy : public IMaterialProxy
{
public:
	void OnBind(void *boundObject) override;
	void Release() override { delete this; }
	virtual void OnBindEntity(C_BaseEntity *entity) = 0;
};

class CAlphaMaterialProxy : public CEntityMaterialProxy
{
public:
	// Finds "$alpha" (without a complaint); false when the material has none.
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBindEntity(C_BaseEntity *entity) override;

	IMaterialVar *m_pAlphaVariable = nullptr; // the material's; never freed here
};

// The "Alpha" proxy factory: a new proxy, null when allocation fails.
void *CreateAlphaMaterialProxy();
