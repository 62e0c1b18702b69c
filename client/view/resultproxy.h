// CResultProxy: the base of material proxies that write one material
// variable, the result. Its key "resultVar" names the variable, optionally
// with a component in brackets ("$color[1]"): a float result then goes to
// that component only, otherwise to every component of a vector.
// CTimeMaterialProxy ("CurrentTime") writes the current time into it at
// every bind.
#pragma once

#include "engine/imaterialproxy.h"

class IMaterialVar;

class CResultProxy : public IMaterialProxy
{
public:
	// Finds the result variable (with the material's warning when it is
	// missing); false when the material lacks it.
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void Release() override { delete this; }
	// A vector result: the component, or every component with -1; any
	// other type: its float value.
	void SetFloatResult(float value);

	IMaterialVar *m_pResult = nullptr;
	int m_ResultComponent = -1;
};

class CTimeMaterialProxy : public CResultProxy
{
public:
	void OnBind(void *boundObject) override;
};
