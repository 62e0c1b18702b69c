// "cmdlist" and "cvarlist": the console's own listing of what it knows, as
// engine consoles have. Each prints one line per entry, sorted by name
// (letter case ignored), then a count:
//
//   cmdlist [prefix]    <name> : <owner>[, <flag>...] : <help>
//                       "<n> commands"
//   cvarlist [prefix]   <name> : "<value>" : <owner>[, <flag>...] : <help>
//                       "<n> variables"
//
// The owner is "server", "client" or "shaders" for what a library
// registered and "host" for the host's own entries; "exec", "wait" and
// "quit", which the console runs itself, are listed with the host's
// commands. The flags are "cheat", "archive", "notify", "replicated",
// "userinfo" and "protected"; a protected variable's value is never shown
// (its value prints as "(protected)"). A prefix keeps the entries whose name
// starts with it (letter case ignored).
#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "engine/icvar.h"
#include "host/core/enginehost.h"
#include "host/core/hostconsole.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

// Entries belong to the libraries, which carry their own copies of the type
// information: the sanitizers' dynamic-type check cannot run on calls into
// them.
#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))

namespace
{
struct BuiltIn
{
	const char *m_pName;
	const char *m_pHelp;
};

// The commands the console runs itself (see hostconsole.h).
const BuiltIn kBuiltIns[] = {
	{"exec", "Run the commands of a script: exec <file> (cfg/<file>, \".cfg\" added without an extension)"},
	{"quit", "Stop running commands and end the run"},
	{"wait", "Run the rest of the command buffer later: wait [frames] (1 by default)"},
};

NO_DYNAMIC_TYPE_CHECK std::string FlagWords(const ConCommandBase *entry)
{
	std::string words;
	if (entry->HasFlags(FCVAR_GAMEDLL))
		words = "server";
	else if (entry->HasFlags(FCVAR_CLIENTDLL))
		words = "client";
	else if (entry->HasFlags(FCVAR_MATERIAL_SYSTEM))
		words = "shaders";
	else
		words = "host";
	static const struct
	{
		int m_nFlag;
		const char *m_pWord;
	} kFlags[] = {{FCVAR_CHEAT, "cheat"}, {FCVAR_ARCHIVE, "archive"}, {FCVAR_NOTIFY, "notify"},
		{FCVAR_REPLICATED, "replicated"}, {FCVAR_USERINFO, "userinfo"}, {FCVAR_PROTECTED, "protected"}};
	for (const auto &flag : kFlags)
	{
		if (entry->HasFlags(flag.m_nFlag))
			words.append(", ").append(flag.m_pWord);
	}
	return words;
}

bool LessByName(const std::string &a, const std::string &b)
{
	const int order = strcasecmp(a.c_str(), b.c_str());
	return order != 0 ? order < 0 : a < b;
}

// The prefix of the running command ("" for none).
const char *ListPrefix()
{
	CEngineHost *host = CEngineHost::GetActive();
	if (!host)
		return "";
	const CCommandArgs &args = host->GetConsole().CurrentArgs();
	return args.ArgC() >= 2 ? args.Arg(1) : "";
}

bool Matches(const char *name, const char *prefix)
{
	return strncasecmp(name, prefix, strlen(prefix)) == 0;
}

NO_DYNAMIC_TYPE_CHECK void ListCommands()
{
	const char *prefix = ListPrefix();
	std::vector<std::pair<std::string, std::string>> lines; // name, the whole line
	for (const BuiltIn &builtIn : kBuiltIns)
	{
		if (Matches(builtIn.m_pName, prefix))
			lines.emplace_back(builtIn.m_pName, std::string(builtIn.m_pName) + " : host : " + builtIn.m_pHelp);
	}
	ICvar *cvar = GetCVarIF();
	for (int i = 0; i < cvar->GetCommandBaseCount(); ++i)
	{
		const ConCommandBase *entry = cvar->GetCommandBase(i);
		if (!entry || !entry->IsExecutable() || !Matches(entry->GetCommandName(), prefix))
			continue;
		lines.emplace_back(entry->GetCommandName(),
			std::string(entry->GetCommandName()) + " : " + FlagWords(entry) + " : " + entry->GetHelpText());
	}
	std::sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) { return LessByName(a.first, b.first); });
	for (const auto &line : lines)
		Msg("%s\n", line.second.c_str());
	Msg("%d commands\n", static_cast<int>(lines.size()));
}

NO_DYNAMIC_TYPE_CHECK void ListVariables()
{
	const char *prefix = ListPrefix();
	std::vector<std::pair<std::string, std::string>> lines;
	ICvar *cvar = GetCVarIF();
	for (int i = 0; i < cvar->GetCommandBaseCount(); ++i)
	{
		ConCommandBase *entry = cvar->GetCommandBase(i);
		if (!entry || entry->IsExecutable() || !Matches(entry->GetCommandName(), prefix))
			continue;
		const ConVar *var = static_cast<const ConVar *>(entry);
		const std::string value =
			var->HasFlags(FCVAR_PROTECTED) ? std::string("(protected)") : "\"" + std::string(var->GetString()) + "\"";
		lines.emplace_back(var->GetCommandName(), std::string(var->GetCommandName()) + " : " + value + " : " +
													  FlagWords(var) + " : " + var->GetHelpText());
	}
	std::sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) { return LessByName(a.first, b.first); });
	for (const auto &line : lines)
		Msg("%s\n", line.second.c_str());
	Msg("%d variables\n", static_cast<int>(lines.size()));
}

ConCommand cmdlist_command("cmdlist", ListCommands,
	"List the console commands: cmdlist [prefix] (name : owner and flags : help)", FCVAR_UNLINKED);
ConCommand cvarlist_command("cvarlist", ListVariables,
	"List the console variables: cvarlist [prefix] (name : value : owner and flags : help)", FCVAR_UNLINKED);
} // namespace

void CEngineHost::RegisterListCommands(bool registering)
{
	if (registering)
	{
		GetCVarIF()->RegisterConCommandBase(&cmdlist_command);
		GetCVarIF()->RegisterConCommandBase(&cvarlist_command);
	}
	else
	{
		GetCVarIF()->UnregisterConCommandBase(&cmdlist_command);
		GetCVarIF()->UnregisterConCommandBase(&cvarlist_command);
	}
}
