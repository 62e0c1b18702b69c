// The server library's console accessor: hands the library's console
// variables and commands to the engine's console-variable interface.
#pragma once

#include "tier1/convar.h"

class CGameDLL_ConVarAccessor : public IConCommandBaseAccessor
{
public:
	// Marks the entry as the server library's (FCVAR_GAMEDLL), clears its
	// registration-list link and registers it with g_pCVar. A variable then
	// takes the value the engine holds for its name (from the engine's command
	// line); without one, a replicated variable (FCVAR_REPLICATED) is set to
	// its own default text again. Always true.
	bool RegisterCommandBase(ConCommandBase *entry) override;
};

// The one instance, handed to ConVar_RegisterAll at server start-up.
extern CGameDLL_ConVarAccessor g_GameDLLConVarAccessor;
