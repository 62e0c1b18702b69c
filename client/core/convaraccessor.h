// The client library's console accessor: hands the library's console
// variables and commands to the engine's console-variable interface.
#pragma once

#include "tier1/convar.h"

class CDLL_ConVarAccessor : public IConCommandBaseAccessor
{
public:
	// Marks the entry as the client library's (FCVAR_CLIENTDLL), clears its
	// registration-list link and registers it with g_pCVar. Always true.
	bool RegisterCommandBase(ConCommandBase *entry) override;
};

// The one instance, handed to ConVar_RegisterAll at client start-up.
extern CDLL_ConVarAccessor g_ConVarAccessor;
