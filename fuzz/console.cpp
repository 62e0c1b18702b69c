// Console text through the host's console: the command buffer, the words of
// each command, "exec" and dispatch (unknown commands, the engine's own
// variables), and the text made of a command line's "+" commands. The frames
// a "wait" asks for pass until the buffer has run. Nothing may crash or
// overrun, the buffer must end empty and no command's words may linger
// afterwards; after a "quit" the game ends and the next input starts a new
// game on the same host. The game libraries stay loaded for the whole run:
// libFuzzer reads their coverage counters after every input, so unloading
// them (as deleting the host would) leaves it reading freed memory.
// The host runs the build's server and client libraries as zyrhost does
// (a listen host), so that their console entries take the text too: the
// joystick's "joy_advaxis*" and "joyadvancedupdate", the camera's, the
// spectators'.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "endwithoutdestructors.h"
#include "host/core/enginehost.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier0/icommandline.h"

namespace
{
CEngineHost *s_pHost = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 64 * 1024)
		return 0;
	SpewOutputFunc(QuietSpew);
	if (!s_pHost)
	{
		s_pHost = new CEngineHost;
#if defined(ZYR_SERVER_LIBRARY) && defined(ZYR_CLIENT_LIBRARY)
		s_pHost->GetLocalClient().SetEnabled(true);
		if (!s_pHost->LoadServerLibrary(ZYR_SERVER_LIBRARY) || !s_pHost->InitServerLibrary() ||
			!s_pHost->LoadClientLibrary(ZYR_CLIENT_LIBRARY) || !s_pHost->InitClientLibrary() ||
			!s_pHost->StartGame())
			abort();
#endif
	}
	// At exit the game ends before the process unloads what its level holds;
	// then the process ends without the libraries' static destructors, which
	// would free containers whose contents only the libraries' shutdown
	// (never run here: the libraries stay loaded) releases. Registered again
	// with every input, so that it runs before any exit handler the
	// libraries registered while running one.
	atexit([] {
		s_pHost->EndGame();
		EndWithoutDestructors();
	});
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

	// A console that was asked to quit runs nothing more of this input: the
	// game ends as zyrhost ends it, and the next input gets a new one.
	if (console.IsQuitRequested())
	{
		console.ClearQuitRequest();
#if defined(ZYR_SERVER_LIBRARY) && defined(ZYR_CLIENT_LIBRARY)
		s_pHost->EndGame();
		if (!s_pHost->StartGame())
			abort();
#endif
	}
	SpewOutputFunc(nullptr);
	return 0;
}
