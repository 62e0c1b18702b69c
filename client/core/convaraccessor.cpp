// The client library's console accessor.
#include "client/core/convaraccessor.h"

#include "engine/icvar.h"
#include "tier1/appsystems.h"

CDLL_ConVarAccessor g_ConVarAccessor;

bool CDLL_ConVarAccessor::RegisterCommandBase(ConCommandBase *entry)
{
	entry->AddFlags(FCVAR_CLIENTDLL);
	entry->SetNext(nullptr);
	// Start-up connects the console-variable interface before registering;
	// without it there is nobody to hand the entry to.
	if (g_pCVar)
		g_pCVar->RegisterConCommandBase(entry);
	return true;
}
