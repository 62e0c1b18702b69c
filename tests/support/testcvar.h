// A console-variable service for tests that knows only the variables a test
// gives it (lookups by name of variables owned elsewhere find those), and a
// scope that installs one as the server's g_pCVar.
#pragma once

#include <cstring>
#include <vector>

#include "engine/icvar.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

class CTestCvar final : public ICvar
{
public:
	void Add(ConVar *var) { m_Vars.push_back(var); }
	bool RegisterConCommandBase(ConCommandBase *) override { return false; }
	void UnregisterConCommandBase(ConCommandBase *) override {}
	void UnregisterConCommandsWithFlags(int) override {}
	ConCommandBase *FindCommandBase(const char *name) override { return FindVar(name); }
	ConVar *FindVar(const char *name) override
	{
		for (ConVar *var : m_Vars)
		{
			if (!strcmp(var->GetCommandName(), name))
				return var;
		}
		return nullptr;
	}
	ConCommand *FindCommand(const char *) override { return nullptr; }
	int GetCommandBaseCount() const override { return 0; }
	ConCommandBase *GetCommandBase(int) override { return nullptr; }
	void InstallGlobalChangeCallback(FnGlobalChangeCallback_t) override {}
	void RemoveGlobalChangeCallback(FnGlobalChangeCallback_t) override {}
	void CallGlobalChangeCallback(ConVar *, const char *) override {}
	const char *GetCommandLineValue(const char *) override { return nullptr; }

private:
	std::vector<ConVar *> m_Vars;
};

class CCvarScope
{
public:
	explicit CCvarScope(ICvar *cvar) : m_pPrevious(g_pCVar) { g_pCVar = cvar; }
	~CCvarScope() { g_pCVar = m_pPrevious; }

private:
	ICvar *m_pPrevious;
};
