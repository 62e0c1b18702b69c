// Console text through the host's console: the command buffer, the words of
// each command, "exec" and dispatch (unknown commands, the engine's own
// variables), and the text made of a command line's "+" commands. Nothing may
// crash or overrun, the buffer must end empty and no command's words may
// linger afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/core/enginehost.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier0/icommandline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 64 * 1024)
		return 0;
	SpewOutputFunc(QuietSpew);
	static CEngineHost *s_pHost = new CEngineHost;
	CHostConsole &console = s_pHost->GetConsole();
	const std::string text(reinterpret_cast<const char *>(data), size);

	console.AddText(text.c_str());
	console.Execute();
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
	SpewOutputFunc(nullptr);
	return 0;
}
