// The "bind" console command over the host's bind table, and a key no panel
// took running its binding:
//   bind <KEY_name>             prints "\"KEY_name\" = \"command\"\n" (or
//                               "\"KEY_name\" is not bound\n")
//   bind <KEY_name> <command>   binds the key; more words are joined by
//                               blanks ("bind KEY_F1 say hello")
#include <string>

#include "engine/icvar.h"
#include "game/ibaseclientdll.h"
#include "host/core/enginehost.h"
#include "host/core/hostconsole.h"
#include "host/input/inputsystem.h"
#include "host/vgui/vguicommands.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

namespace
{
void BindCommand()
{
	CEngineHost *host = CEngineHost::GetActive();
	if (!host)
		return;
	const CCommandArgs &args = host->GetConsole().CurrentArgs();
	const int code = args.ArgC() >= 2 ? KeyCodeOfName(args.Arg(1)) : -1;
	if (code <= 0)
	{
		Msg("Usage: bind <KEY_name> [command]\n");
		return;
	}
	CHostGameUIFuncs &bindings = host->GetGameUIFuncs();
	if (args.ArgC() == 2)
	{
		const char *bound = bindings.BindingOf(code);
		if (*bound)
			Msg("\"%s\" = \"%s\"\n", args.Arg(1), bound);
		else
			Msg("\"%s\" is not bound\n", args.Arg(1));
		return;
	}
	// The words after the key name, joined by blanks.
	std::string command = args.Arg(2);
	for (int i = 3; i < args.ArgC(); ++i)
		command.append(" ").append(args.Arg(i));
	bindings.SetBinding(code, command.c_str());
}

ConCommand bind_command("bind", BindCommand, "Bind a key to a command: bind <KEY_name> [command]", FCVAR_UNLINKED);
} // namespace

void CEngineHost::RegisterBindCommand(bool registering)
{
	if (registering)
		GetCVarIF()->RegisterConCommandBase(&bind_command);
	else
		GetCVarIF()->UnregisterConCommandBase(&bind_command);
}

void CEngineHost::RunKeyBinding(int code, bool down)
{
	const std::string binding = m_GameUIFuncs.BindingOf(code);
	if (m_pClientDLL && m_bClientInitialised &&
		m_pClientDLL->FilterKeyEvent(down ? 1 : 0, code, binding.empty() ? nullptr : binding.c_str()) == 0)
		return;
	if (binding.empty())
		return;
	// A "+" command runs its "-" half when the key comes up; others run on
	// the press only.
	if (down)
		m_Console.AddText((binding + "\n").c_str());
	else if (binding[0] == '+')
		m_Console.AddText(("-" + binding.substr(1) + "\n").c_str());
}
