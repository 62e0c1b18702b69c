#include "server/core/convaraccessor.h"

#include "engine/icvar.h"
#include "tier1/appsystems.h"

CGameDLL_ConVarAccessor g_GameDLLConVarAccessor;

bool CGameDLL_ConVarAccessor::RegisterCommandBase(ConCommandBase *entry)
{
	entry->AddFlags(FCVAR_GAMEDLL);

	const bool isVariable = !entry->IsExecutable();
	const bool replicated = entry->HasFlags(FCVAR_REPLICATED);
	ConVar *var = isVariable ? static_cast<ConVar *>(entry) : nullptr;
	// A replicated variable's default text, kept before the engine sees it.
	const char *defaultValue = (var && replicated) ? var->GetDefault() : nullptr;

	entry->SetNext(nullptr);
	// Start-up connects the console-variable interface before registering;
	// without it there is nobody to hand the entry to.
	if (!g_pCVar)
		return true;
	g_pCVar->RegisterConCommandBase(entry);

	const char *heldValue = g_pCVar->GetCommandLineValue(entry->GetCommandName());
	if (heldValue)
	{
		if (var)
			var->SetStringValue(heldValue);
	}
	else if (defaultValue)
	{
		var->SetStringValue(defaultValue);
	}
	return true;
}
