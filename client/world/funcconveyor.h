// The conveyor belt on the client: C_FuncConveyor ("CFuncConveyor", table
// "DT_FuncConveyor") only receives the belt speed (units a second; 0 until
// received); the belt looks as if it moves through the material proxy
// "ConveyorScroll" (CConveyorMaterialProxy) in its material's proxy block,
// which scrolls the texture variable named by "textureScrollVar" |speed| /
// 128 textures a second along u (toward -u for a forward belt) whenever the
// material is drawn for a conveyor. Anything else drawn with the material
// leaves it unchanged; a material without that variable gets no proxy.
#pragma once

#include "client/core/entity/baseentity.h"
#include "engine/imaterialproxy.h"

class IMaterialVar;

class C_FuncConveyor : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;

	const char *GetDeclaredClassName() override { return "C_FuncConveyor"; }
	const char *GetNetworkClassName() override { return "C_FuncConveyor"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	float m_flConveyorSpeed = 0.0f;
};

class CConveyorMaterialProxy : public IMaterialProxy
{
public:
	// Keeps the variable named by "textureScrollVar"; false without it.
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;
	void Release() override { delete this; }

	IMaterialVar *m_pTextureScrollVar = nullptr;  // the material's; never freed here
};
