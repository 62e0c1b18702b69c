// The host's console: a command buffer of console text, the words of the
// command that runs, the "exec" command, and dispatch to the commands and
// variables registered with the console-variable registry (vstdlib's
// GetCVarIF()).
//
// Console text holds commands separated by ';' or a line end. Words are
// separated by blanks; a word in double quotes keeps its blanks and ';'
// (there is no escape: a quote always opens or closes). "//" outside quotes
// starts a comment that runs to the line end. A command longer than
// COMMAND_MAX_LENGTH characters or with more than COMMAND_MAX_ARGC words is
// reported and skipped.
//
// The first word names the command:
//   "exec <file>"     runs the commands of cfg/<file> (".cfg" appended when the
//                     name has no extension) through the host's file system;
//   "wait [frames]"   leaves the rest of the command buffer for a later frame
//                     (1 to MAX_WAIT_FRAMES frames, default 1): Execute runs
//                     nothing until EndFrame has been called that often. Only
//                     commands of the buffer wait; elsewhere (a script that
//                     exec runs, ExecuteText) "wait" is reported and skipped;
//   "quit"            stops running commands, drops the buffer and marks the
//                     console as asked to quit (the program running the host
//                     ends);
//   a registered command runs with these words as its arguments (commands
//                     read them through the engine server interface);
//   a registered variable with a value sets it (the second word, or the text
//                     after the name when there are more words); alone it
//                     prints its value.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "host/core/hostapi.h"

class ConCommand;
class ICommandLine;
class IFileSystem;

// The words of one command.
class HOST_API CCommandArgs
{
public:
	static constexpr int COMMAND_MAX_LENGTH = 1024;
	static constexpr int COMMAND_MAX_ARGC = 64;

	CCommandArgs();

	// Splits one command (without separators) into words; false, leaving no
	// words, when there are more than COMMAND_MAX_ARGC of them or the text is
	// longer than COMMAND_MAX_LENGTH.
	bool Tokenize(const char *command);
	void Reset();

	int ArgC() const { return m_nArgc; }
	// A word; "" outside 0..ArgC()-1.
	const char *Arg(int index) const;
	// The text after the first word, as written (quotes kept), without the
	// blanks around it.
	const char *ArgS() const { return m_ArgS; }

private:
	int m_nArgc;
	const char *m_ppArgv[COMMAND_MAX_ARGC];
	char m_Words[COMMAND_MAX_LENGTH * 2 + 2];
	char m_ArgS[COMMAND_MAX_LENGTH + 1];
};

class HOST_API CHostConsole
{
public:
	// Most bytes the command buffer holds; text that would overflow it is
	// reported and dropped whole.
	static constexpr int COMMAND_BUFFER_SIZE = 256 * 1024;
	// Largest script "exec" reads.
	static constexpr int MAX_SCRIPT_SIZE = 1024 * 1024;
	// Deepest nesting of "exec" within scripts.
	static constexpr int MAX_EXEC_DEPTH = 16;
	// Most frames one "wait" lasts.
	static constexpr int MAX_WAIT_FRAMES = 1000000;

	explicit CHostConsole(IFileSystem *fileSystem);
	CHostConsole(const CHostConsole &) = delete;
	CHostConsole &operator=(const CHostConsole &) = delete;

	// Appends console text to the buffer (callers end commands with '\n' or ';').
	void AddText(const char *text);
	// Text as typed at the console (the client's ClientCmd): it runs at the
	// next Execute that may run commands, before what the buffer holds then
	// (a script waiting its frames does not keep typed commands behind its
	// rest); typed texts keep their order.
	void AddTypedText(const char *text);
	// Runs the buffered commands in order until the buffer is empty (commands
	// added meanwhile run too), a "wait" leaves the rest for later frames, or
	// "quit" runs. Does nothing while waiting.
	void Execute();
	// One frame has passed: counts down a "wait".
	void EndFrame();
	bool IsWaiting() const { return m_nWaitFrames > 0; }
	bool IsQuitRequested() const { return m_bQuitRequested; }
	// Takes a "quit" back, for a host that goes on after it (the console's
	// fuzz target starts a new game instead of ending the process).
	void ClearQuitRequest() { m_bQuitRequested = false; }
	// Runs every command of the text at once, bypassing the buffer.
	void ExecuteText(const char *text);
	// Runs the script cfg/<name> at once; false when it cannot be read.
	bool ExecScript(const char *name);

	int GetBufferedSize() const { return static_cast<int>(m_Buffer.size()); }

	// A command that is neither a console command nor a variable goes to the
	// handler (its whole text); when there is none, or it answers false,
	// "Unknown command \"%s\"\n" is warned. The engine host forwards such
	// commands to the server as its local client's.
	void SetUnknownCommandHandler(std::function<bool(const char *command)> handler)
	{
		m_UnknownCommandHandler = std::move(handler);
	}

	// Every registered console command runs through the runner when there
	// is one (the engine host runs the server library's commands typed at
	// its console as its local client's); without one a command just runs.
	void SetCommandRunner(std::function<void(ConCommand &command)> runner) { m_CommandRunner = std::move(runner); }

	// The command that is running (no words outside a command).
	const CCommandArgs &CurrentArgs() const { return *m_pCurrentArgs; }

	// Console text for the command line's "+" commands: each parameter that
	// starts with '+' begins a command, and the parameters after it up to the
	// next one starting with '+' or with '-' and a letter are its arguments
	// (quoted where needed). A command whose name or arguments cannot be
	// written as console text (quotes, line ends) is reported and left out.
	static std::string CommandLineCommands(const ICommandLine *commandLine);
	// Splits such text (a command a line) after the first line whose command
	// is `name` (any case): answers the lines after it and leaves the text up
	// to and with it; answers "" and leaves the text whole when no line runs
	// that command.
	static std::string SplitAfterCommand(std::string &text, const char *name);

	// Prints text through Msg whole, however long: the spew formats each
	// message into a fixed buffer (about 8 KB) and cuts what is longer, so
	// a listing goes out in pieces that fit.
	static void PrintLong(const std::string &text);

private:
	// Runs the commands of the text; answers where it stopped (length when
	// it ran to the end). Text of the buffer (buffered) stops at a "wait".
	size_t ExecuteRange(const char *text, size_t length, int depth, bool buffered = false);
	void RunCommand(const char *command, int depth, bool buffered);
	void RunWait(const CCommandArgs &args, bool buffered);
	// Whether a running range must stop after its current command.
	bool MustStop(bool buffered) const { return m_bQuitRequested || (buffered && m_nWaitFrames > 0); }
	void RunExec(const CCommandArgs &args, int depth, bool buffered);
	// A script run from the buffer (buffered) stops at a "wait" like the
	// buffer's own text: what it leaves is held for the buffer's front.
	bool RunScript(const char *name, int depth, bool buffered = false);

	IFileSystem *m_pFileSystem;
	std::string m_Buffer;
	// What scripts stopped by a "wait" left, the innermost first: it goes
	// back in front of the rest of the batch that ran them.
	std::string m_HeldScriptText;
	CCommandArgs m_NoArgs;
	const CCommandArgs *m_pCurrentArgs;
	int m_nWaitFrames = 0;
	bool m_bQuitRequested = false;
	std::function<bool(const char *)> m_UnknownCommandHandler;
	std::function<void(ConCommand &)> m_CommandRunner;
	std::string m_TypedText;
};
