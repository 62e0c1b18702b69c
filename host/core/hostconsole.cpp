// The host's console: command buffer, words, "exec" and dispatch.
#include "host/core/hostconsole.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/icvar.h"
#include "engine/ifilesystem.h"
#include "tier0/dbg.h"
#include "tier0/icommandline.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

// Commands and variables belong to the libraries, which carry their own
// copies of the type information: the sanitizers' dynamic-type check cannot
// run on calls into them.
#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))

namespace
{
// Blanks between words: every control character and the space.
inline bool IsBlank(char c)
{
	return c != '\0' && static_cast<unsigned char>(c) <= ' ';
}

// A command-line word that needs quotes to stay one word in console text.
bool NeedsQuotes(const char *word)
{
	if (!*word)
		return true;
	for (const char *p = word; *p; ++p)
	{
		if (IsBlank(*p) || *p == ';' || (p[0] == '/' && p[1] == '/'))
			return true;
	}
	return false;
}

// Console text cannot hold a quote inside a quoted word, nor a line end.
bool CanQuote(const char *word)
{
	return !strpbrk(word, "\"\r\n");
}
} // namespace

// ---------------------------------------------------------------------------
// CCommandArgs

CCommandArgs::CCommandArgs()
{
	Reset();
}

void CCommandArgs::Reset()
{
	m_nArgc = 0;
	m_Words[0] = '\0';
	m_ArgS[0] = '\0';
}

const char *CCommandArgs::Arg(int index) const
{
	if (index < 0 || index >= m_nArgc)
		return "";
	return m_ppArgv[index];
}

bool CCommandArgs::Tokenize(const char *command)
{
	Reset();
	if (!command)
		return true;
	if (strlen(command) > static_cast<size_t>(COMMAND_MAX_LENGTH))
		return false;

	const char *p = command;
	const char *afterFirst = nullptr;
	char *out = m_Words;
	for (;;)
	{
		while (IsBlank(*p))
			++p;
		if (!*p)
			break;
		if (m_nArgc == COMMAND_MAX_ARGC)
		{
			Reset();
			return false;
		}
		m_ppArgv[m_nArgc++] = out;
		if (*p == '"')
		{
			++p;
			while (*p && *p != '"')
				*out++ = *p++;
			if (*p == '"')
				++p;
		}
		else
		{
			while (*p && !IsBlank(*p) && *p != '"')
				*out++ = *p++;
		}
		*out++ = '\0';
		if (!afterFirst)
			afterFirst = p;
	}

	if (afterFirst)
	{
		while (IsBlank(*afterFirst))
			++afterFirst;
		size_t length = strlen(afterFirst);
		while (length > 0 && IsBlank(afterFirst[length - 1]))
			--length;
		memcpy(m_ArgS, afterFirst, length);
		m_ArgS[length] = '\0';
	}
	return true;
}

// ---------------------------------------------------------------------------
// CHostConsole

CHostConsole::CHostConsole(IFileSystem *fileSystem) : m_pFileSystem(fileSystem), m_pCurrentArgs(&m_NoArgs)
{
}

void CHostConsole::AddText(const char *text)
{
	if (!text)
		return;
	const size_t length = strlen(text);
	if (m_Buffer.size() + length > static_cast<size_t>(COMMAND_BUFFER_SIZE))
	{
		Warning("Command buffer overflow: %d characters dropped\n", static_cast<int>(length));
		return;
	}
	m_Buffer.append(text, length);
}

void CHostConsole::AddTypedText(const char *text)
{
	if (!text)
		return;
	const size_t length = strlen(text);
	if (m_Buffer.size() + m_TypedText.size() + length > static_cast<size_t>(COMMAND_BUFFER_SIZE))
	{
		Warning("Command buffer overflow: %d characters dropped\n", static_cast<int>(length));
		return;
	}
	m_TypedText.append(text, length);
}

void CHostConsole::Execute()
{
	// Commands may add text while they run: it runs after the current batch.
	// What a "wait" leaves of the batch goes back in front of that text;
	// typed text goes in front of all of it.
	while ((!m_Buffer.empty() || !m_TypedText.empty()) && !MustStop(true))
	{
		if (!m_TypedText.empty())
		{
			m_Buffer.insert(0, m_TypedText);
			m_TypedText.clear();
		}
		std::string batch;
		batch.swap(m_Buffer);
		const size_t stop = ExecuteRange(batch.data(), batch.size(), 0, true);
		if (m_bQuitRequested)
		{
			m_Buffer.clear();
			m_TypedText.clear();
			m_HeldScriptText.clear();
		}
		else if (stop < batch.size() || !m_HeldScriptText.empty())
		{
			// The held-back text ends its last command before the text after it.
			if (batch.back() != '\n')
				batch += '\n';
			std::string held;
			held.swap(m_HeldScriptText);
			held.append(batch, stop, std::string::npos);
			m_Buffer.insert(0, held);
		}
	}
}

void CHostConsole::EndFrame()
{
	if (m_nWaitFrames > 0)
		--m_nWaitFrames;
}

void CHostConsole::ExecuteText(const char *text)
{
	if (text)
		ExecuteRange(text, strlen(text), 0);
}

bool CHostConsole::ExecScript(const char *name)
{
	return RunScript(name, 1);
}

size_t CHostConsole::ExecuteRange(const char *text, size_t length, int depth, bool buffered)
{
	char command[CCommandArgs::COMMAND_MAX_LENGTH + 1];
	size_t used = 0;
	bool tooLong = false;
	bool inQuote = false;

	auto finish = [&]() {
		if (tooLong)
			Warning("Command longer than %d characters skipped\n", CCommandArgs::COMMAND_MAX_LENGTH);
		else if (used)
		{
			command[used] = '\0';
			RunCommand(command, depth, buffered);
		}
		used = 0;
		tooLong = false;
		inQuote = false;
	};

	for (size_t i = 0; i < length; ++i)
	{
		const char c = text[i];
		if (c == '\n' || (!inQuote && c == ';'))
		{
			finish();
			if (MustStop(buffered))
				return i + 1;
			continue;
		}
		if (!inQuote && c == '/' && i + 1 < length && text[i + 1] == '/')
		{
			// A comment: skip to the line end, which ends the command.
			while (i + 1 < length && text[i + 1] != '\n')
				++i;
			continue;
		}
		if (c == '"')
			inQuote = !inQuote;
		if (used < static_cast<size_t>(CCommandArgs::COMMAND_MAX_LENGTH))
			command[used++] = c ? c : ' ';
		else
			tooLong = true;
	}
	finish();
	return length;
}

NO_DYNAMIC_TYPE_CHECK void CHostConsole::RunCommand(const char *command, int depth, bool buffered)
{
	CCommandArgs args;
	if (!args.Tokenize(command))
	{
		Warning("Command with more than %d words skipped\n", CCommandArgs::COMMAND_MAX_ARGC);
		return;
	}
	if (args.ArgC() == 0)
		return;

	const CCommandArgs *previous = m_pCurrentArgs;
	m_pCurrentArgs = &args;
	const char *name = args.Arg(0);
	ICvar *cvar = GetCVarIF();
	if (strcasecmp(name, "exec") == 0)
		RunExec(args, depth, buffered);
	else if (strcasecmp(name, "wait") == 0)
		RunWait(args, buffered);
	else if (strcasecmp(name, "quit") == 0)
		m_bQuitRequested = true;
	else if (ConCommand *cmd = cvar->FindCommand(name))
	{
		if (m_CommandRunner)
			m_CommandRunner(*cmd);
		else
			cmd->Run();
	}
	else if (ConVar *var = cvar->FindVar(name))
	{
		if (args.ArgC() == 1 && var->HasFlags(FCVAR_PROTECTED))
			Msg("\"%s\" is protected\n", var->GetCommandName());
		else if (args.ArgC() == 1)
			Msg("\"%s\" = \"%s\"\n", var->GetCommandName(), var->GetString());
		else
			var->SetStringValue(args.ArgC() == 2 ? args.Arg(1) : args.ArgS());
	}
	else if (!m_UnknownCommandHandler || !m_UnknownCommandHandler(command))
		Warning("Unknown command \"%s\"\n", name);
	m_pCurrentArgs = previous;
}

void CHostConsole::RunExec(const CCommandArgs &args, int depth, bool buffered)
{
	if (args.ArgC() != 2)
	{
		Msg("exec <filename>: runs the commands of a script file in cfg/\n");
		return;
	}
	RunScript(args.Arg(1), depth + 1, buffered);
}

void CHostConsole::RunWait(const CCommandArgs &args, bool buffered)
{
	int frames = 1;
	if (args.ArgC() == 2)
	{
		const char *text = args.Arg(1);
		char *end = nullptr;
		const long value = strtol(text, &end, 10);
		frames = (*text && *end == '\0' && value >= 1 && value <= MAX_WAIT_FRAMES) ? static_cast<int>(value) : 0;
	}
	if (args.ArgC() > 2 || frames == 0)
	{
		Msg("wait [frames]: leaves the rest of the command buffer for 1 to %d frames\n", MAX_WAIT_FRAMES);
		return;
	}
	if (!buffered)
	{
		Warning("wait: only commands of the command buffer can wait\n");
		return;
	}
	m_nWaitFrames = frames;
}

bool CHostConsole::RunScript(const char *name, int depth, bool buffered)
{
	if (!name || !*name)
		return false;
	if (depth > MAX_EXEC_DEPTH)
	{
		Warning("exec %s: scripts nested too deeply\n", name);
		return false;
	}
	std::string path = "cfg/";
	path += name;
	const size_t lastSeparator = path.find_last_of("/\\");
	if (path.find('.', lastSeparator + 1) == std::string::npos)
		path += ".cfg";

	FileHandle_t file = m_pFileSystem ? m_pFileSystem->Open(path.c_str(), "rb") : FILESYSTEM_INVALID_HANDLE;
	if (!file)
	{
		Warning("exec: couldn't exec %s\n", name);
		return false;
	}
	const unsigned int size = m_pFileSystem->Size(file);
	if (size > static_cast<unsigned int>(MAX_SCRIPT_SIZE))
	{
		m_pFileSystem->Close(file);
		Warning("exec: %s is larger than %d bytes\n", name, MAX_SCRIPT_SIZE);
		return false;
	}
	std::string text(size, '\0');
	const int read = size ? m_pFileSystem->Read(text.data(), static_cast<int>(size), file) : 0;
	m_pFileSystem->Close(file);
	if (read != static_cast<int>(size))
	{
		Warning("exec: couldn't read %s\n", name);
		return false;
	}
	DevMsg(1, "execing %s\n", name);
	const size_t stop = ExecuteRange(text.data(), text.size(), depth, buffered);
	if (stop < text.size() && !m_bQuitRequested)
	{
		// Held after what scripts it ran held; its last command ends its text.
		m_HeldScriptText.append(text, stop, std::string::npos);
		if (m_HeldScriptText.back() != '\n')
			m_HeldScriptText += '\n';
	}
	return true;
}

std::string CHostConsole::CommandLineCommands(const ICommandLine *commandLine)
{
	std::string text;
	if (!commandLine)
		return text;
	const int count = commandLine->ParmCount();
	int i = 1;
	while (i < count)
	{
		const char *parm = commandLine->GetParm(i++);
		if (parm[0] != '+' || !parm[1])
			continue;
		const char *name = parm + 1;
		bool ok = CanQuote(name) && !NeedsQuotes(name);
		std::string command = name;
		while (i < count)
		{
			const char *word = commandLine->GetParm(i);
			if (word[0] == '+' ||
				(word[0] == '-' && ((word[1] >= 'a' && word[1] <= 'z') || (word[1] >= 'A' && word[1] <= 'Z'))))
				break;
			++i;
			if (!CanQuote(word))
			{
				ok = false;
				continue;
			}
			command += ' ';
			if (NeedsQuotes(word))
			{
				command += '"';
				command += word;
				command += '"';
			}
			else
				command += word;
		}
		if (!ok)
		{
			Warning("Command line command \"%s\" skipped: it cannot be written as console text\n", parm);
			continue;
		}
		text += command;
		text += '\n';
	}
	return text;
}

std::string CHostConsole::SplitAfterCommand(std::string &text, const char *name)
{
	const size_t nameLength = name ? strlen(name) : 0;
	size_t line = 0;
	while (nameLength > 0 && line < text.size())
	{
		size_t end = text.find('\n', line);
		end = end == std::string::npos ? text.size() : end + 1;
		size_t word = line;
		while (word < end && IsBlank(text[word]))
			++word;
		const size_t after = word + nameLength;
		if (after <= end && strncasecmp(text.c_str() + word, name, nameLength) == 0 &&
			(after == end || IsBlank(text[after]) || text[after] == ';'))
		{
			std::string rest = text.substr(end);
			text.resize(end);
			return rest;
		}
		line = end;
	}
	return std::string();
}

void CHostConsole::PrintLong(const std::string &text)
{
	constexpr size_t kPiece = 1024;
	for (size_t at = 0; at < text.size(); at += kPiece)
		Msg("%.*s", static_cast<int>(std::min(kPiece, text.size() - at)), text.c_str() + at);
}
