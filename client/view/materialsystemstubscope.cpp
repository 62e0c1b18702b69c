#include "client/view/materialsystemstubscope.h"

#include "client/core/engineinterfaces.h"
#include "engine/iengineclient.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialsystemstub.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

ConVar mat_stub("mat_stub", "0", FCVAR_CHEAT);

IMaterialSystemStub *GetMaterialSystemStub()
{
	return materials_stub;
}

bool IsMaterialSystemStubRequested()
{
	return mat_stub.GetInt() != 0;
}

CMaterialSystemStubScope::CMaterialSystemStubScope()
{
	// Without a stub there is nothing to draw through: the frame keeps the
	// real material system.
	if (!IsMaterialSystemStubRequested() || !materials_stub || !g_pMaterialSystem)
		return;
	m_pSavedMaterialSystem = g_pMaterialSystem;
	materials_stub->SetRealMaterialSystem(m_pSavedMaterialSystem);
	m_pSavedMaterialSystem->SetInStubMode(true);
	g_pMaterialSystem = materials_stub;
	if (engine)
		engine->DrawThroughMaterialSystem(materials_stub);
}

void CMaterialSystemStubScope::End()
{
	if (!m_pSavedMaterialSystem)
		return;
	g_pMaterialSystem = m_pSavedMaterialSystem;
	m_pSavedMaterialSystem->SetInStubMode(false);
	if (engine)
		engine->DrawThroughMaterialSystem(m_pSavedMaterialSystem);
	m_pSavedMaterialSystem = nullptr;
	g_pMaterialSystem->ClearBuffers(true, true, false);
}
