// Console text through the host's console: the command buffer, the words of
// each command, "exec" and dispatch (unknown commands, the engine's own
// variables), and the text made of a command line's "+" commands. The frames
// a "wait" asks for pass until the buffer has run. Nothing may crash or
// overrun, the buffer must end empty and no command's words may linger
// afterwards.
// The host runs the build's server and client libraries as zyrhost does
// (a listen host), so that their console entries take the text too: the
// joystick's "joy_advaxis*" and "joyadvancedupdate", the camera's, the
// spectators'. It is started once, before the first input; every input
// starts from the game it started: after each one the game ends (with any
// level the input loaded, or after its "quit") and a new one starts, with
// the console variables as they were. The game libraries stay loaded for
// the whole run: libFuzzer reads their coverage counters after every input,
// so unloading them (as deleting the host would) leaves it reading freed
// memory.
// The heap is checked for leaks every thousandth input and at the end, not
// by libFuzzer after each one (see leakcheckevery.h): ending and starting a
// game keeps some of what it allocates (the journal's entries, the
// snapshot store's state), so libFuzzer ran nearly every input twice and
// scanned the heap after it, three quarters of the run's time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "endwithoutdestructors.h"
#include "engine/icvar.h"
#include "leakcheckevery.h"
#include "vstdlib/cvar.h"
#include "host/core/enginehost.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier0/icommandline.h"
#include "tier1/convar.h"

// The registry's entries are of the libraries that declare them: their type
// information stays there.
#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))

namespace
{
CEngineHost *s_pHost = nullptr;
// Every console variable with a value text, and the text it had when the
// first game started.
std::vector<std::pair<ConVar *, std::string>> s_StartValues;

NO_DYNAMIC_TYPE_CHECK void NoteStartValues()
{
	ICvar *cvar = GetCVarIF();
	for (int i = 0; i < cvar->GetCommandBaseCount(); ++i)
	{
		ConCommandBase *entry = cvar->GetCommandBase(i);
		if (!entry || entry->IsExecutable() || entry->HasFlags(FCVAR_NEVER_AS_STRING))
			continue;
		ConVar *var = static_cast<ConVar *>(entry);
		s_StartValues.emplace_back(var, var->GetString());
	}
}

NO_DYNAMIC_TYPE_CHECK void RestoreStartValues()
{
	for (const auto &[var, value] : s_StartValues)
	{
		if (strcmp(var->GetString(), value.c_str()) != 0)
			var->SetStringValue(value.c_str());
	}
}

void StartHost()
{
	s_pHost = new CEngineHost;
#if defined(ZYR_SERVER_LIBRARY) && defined(ZYR_CLIENT_LIBRARY)
	s_pHost->GetLocalClient().SetEnabled(true);
	if (!s_pHost->LoadServerLibrary(ZYR_SERVER_LIBRARY) || !s_pHost->InitServerLibrary() ||
		!s_pHost->LoadClientLibrary(ZYR_CLIENT_LIBRARY) || !s_pHost->InitClientLibrary() || !s_pHost->StartGame())
		abort();
#endif
	NoteStartValues();
	// At exit the game ends before the process unloads what its level
	// holds; then the process ends without the libraries' static
	// destructors, which would free containers whose contents only the
	// libraries' shutdown (never run here: the libraries stay loaded)
	// releases.
	EndFirstAtExit([] {
		CheckLeaksNow("fuzz_console");
		s_pHost->EndGame();
		EndWithoutDestructors();
	});
}

// The game the input played ends; a new one starts as the first did.
void StartAgain()
{
#if defined(ZYR_SERVER_LIBRARY) && defined(ZYR_CLIENT_LIBRARY)
	s_pHost->EndGame();
	RestoreStartValues();
	if (!s_pHost->StartGame())
		abort();
#else
	RestoreStartValues();
#endif
}
} // namespace

// The host starts before the first input, and loads the level the seeds
// name once: the first level a process loads writes the players' models
// from their sources (later ones take them as written), which would
// otherwise be timed as part of an input.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
	TurnOffPerInputChecks(argc, argv);
	SpewOutputFunc(QuietSpew);
	StartHost();
#if defined(ZYR_SERVER_LIBRARY) && defined(ZYR_CLIENT_LIBRARY)
	s_pHost->GetConsole().ExecuteText("map test_ctg");
	if (!s_pHost->IsLevelActive())
		abort();
	StartAgain();
#endif
	SpewOutputFunc(nullptr);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 64 * 1024)
		return 0;
	SpewOutputFunc(QuietSpew);
	if (!s_pHost)
		StartHost();
	CHostConsole &console = s_pHost->GetConsole();
	const std::string text(reinterpret_cast<const char *>(data), size);
	// The developer test commands stop the program on a missing argument or
	// entity when typed at the server's console, as they are meant to:
	// inputs naming one are passed over.
	static const char *const kStopping[] = {"test_ehandle", "test_proxytoggle_", "test_initrandomentityspawner",
		"test_spawnrandomentities", "test_randomizeinpvs", "test_removeallrandomentities", "test_createentity",
		"test_randomplayerposition"};
	for (const char *name : kStopping)
		if (strcasestr(text.c_str(), name))
		{
			SpewOutputFunc(nullptr);
			return 0;
		}

	console.AddText(text.c_str());
	console.Execute();
	// The frames each "wait" asks for pass, and the rest of the buffer runs
	// after them (unless a "quit" drops it).
	while (console.IsWaiting())
	{
		console.EndFrame();
		if (!console.IsWaiting())
			console.Execute();
	}
	if (console.GetBufferedSize() != 0 || console.CurrentArgs().ArgC() != 0)
		abort();

	CCommandArgs args;
	if (args.Tokenize(text.c_str()))
	{
		for (int i = 0; i < args.ArgC(); ++i)
			if (strlen(args.Arg(i)) > static_cast<size_t>(CCommandArgs::COMMAND_MAX_LENGTH))
				abort();
	}

	CommandLine_Tier0()->CreateCmdLine(text.c_str());
	const std::string commands = CHostConsole::CommandLineCommands(CommandLine_Tier0());
	console.ExecuteText(commands.c_str());
	CommandLine_Tier0()->CreateCmdLine("");
	if (console.IsWaiting() || console.CurrentArgs().ArgC() != 0)
		abort();

	// A console that was asked to quit ran nothing more of this input.
	console.ClearQuitRequest();
	StartAgain();
	CheckLeaksEvery("fuzz_console");
	SpewOutputFunc(nullptr);
	return 0;
}
