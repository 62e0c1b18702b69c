/*
 * Swaps the active material system for the stub in the constructor and swaps it back in End, with
 * the saved pointer as the one record that a swap is in force.
 */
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
	return g_pMaterialStub;
}

bool IsMaterialSystemStubRequested()
{
	return mat_stub.GetInt() != 0;
}

CMaterialSystemStubScope::CMaterialSystemStubScope()
{
	// Without a stub there is nothing to draw through: the frame keeps the
	// real material system.
	if (!IsMaterialSystemStubRequested() || !g_pMaterialStub || !g_pActiveMaterialSystem)
		return;
	m_pSavedMaterialSystem = g_pActiveMaterialSystem;
	// The stub is given the real system before it becomes the active one, so it has it from the
	// first call.
	g_pMaterialStub->SetRealMaterialSystem(m_pSavedMaterialSystem);
	m_pSavedMaterialSystem->SetInStubMode(true);
	g_pActiveMaterialSystem = g_pMaterialStub;
	if (engine)
		engine->DrawThroughMaterialSystem(g_pMaterialStub);
}

void CMaterialSystemStubScope::End()
{
	// A null pointer means no swap, or one already undone, so the destructor after End does
	// nothing.
	if (!m_pSavedMaterialSystem)
		return;
	g_pActiveMaterialSystem = m_pSavedMaterialSystem;
	m_pSavedMaterialSystem->SetInStubMode(false);
	if (engine)
		engine->DrawThroughMaterialSystem(m_pSavedMaterialSystem);
	m_pSavedMaterialSystem = nullptr;
	g_pActiveMaterialSystem->ClearBuffers(true, true, false);
}
