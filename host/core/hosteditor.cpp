/*
 * Plays the part of the map editor's message window. While running, the window is registered under
 * a fixed name with the object as its context, so a data-copy message reaches WindowProc, which
 * checks the record and passes its text to Receive for the verdict. The console command adds
 * refused prefixes through two file-level pointers, which RegisterCommands sets and
 * UnregisterCommands clears.
 */
#include "host/core/hosteditor.h"

#include <cstring>

#include "engine/icvar.h"
#include "host/core/hostconsole.h"
#include "host/core/journal.h"
#include "tier0/dbg.h"
#include "tier0/sys.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

namespace
{
// The data-copy message's record, as the editor bridge sends it: a tag, the
// byte count (the text and its terminating zero) and the bytes.
struct DataCopyRecord
{
	uintp tag;
	uint32 byteCount;
	const void *data;
};

// The longest request the stand-in reads; the bridge formats at most 2048.
constexpr uint32 kMaxRequestBytes = 4096;

CHostEditor *s_pCommandEditor = nullptr;
const CCommandArgs *(*s_pCommandArgs)() = nullptr;

void EditorRefuseCommand()
{
	const CCommandArgs *args = s_pCommandArgs ? s_pCommandArgs() : nullptr;
	if (!s_pCommandEditor || !args)
		return;
	if (args->ArgC() < 2 || !args->Arg(1)[0])
	{
		Msg("Usage: host_editor_refuse <prefix>\n");
		return;
	}
	// One word is taken without its quotes, so "map load" in quotes gives the prefix map load.
	// Several words are taken as typed, with the blanks and any quotes between them.
	s_pCommandEditor->AddRefusedPrefix(args->ArgC() == 2 ? args->Arg(1) : args->ArgS());
}

ConCommand host_editor_refuse_command("host_editor_refuse", EditorRefuseCommand,
	"The map editor stand-in (-editor) refuses requests beginning with the prefix: host_editor_refuse <prefix>",
	FCVAR_UNLINKED);
} // namespace

CHostEditor::~CHostEditor()
{
	SetRunning(false);
}

void CHostEditor::SetRunning(bool running)
{
	// A repeated state changes nothing, so the destructor's call does no more work when the window
	// was never opened.
	if (running == m_bRunning)
		return;
	m_bRunning = running;
	// The window keeps this object's address, so the object must not move while running and must
	// close the window before it goes.
	if (running)
		Sys_RegisterWindow(WINDOW_NAME, WINDOW_NAME, WindowProc, this);
	else if (Sys_FindWindow(WINDOW_NAME, WINDOW_NAME))
		Sys_RegisterWindow(WINDOW_NAME, WINDOW_NAME, nullptr, nullptr);
}

void CHostEditor::AddRefusedPrefix(const std::string &prefix)
{
	// An empty prefix would match the start of every request and refuse them all.
	if (!prefix.empty())
		m_RefusedPrefixes.push_back(prefix);
}

bool CHostEditor::Receive(const char *text)
{
	const std::string request = text ? text : "";
	bool accepted = true;
	for (const std::string &prefix : m_RefusedPrefixes)
	{
		// The comparison minds letter case, and a request shorter than the prefix does not match.
		if (request.compare(0, prefix.size(), prefix) == 0)
		{
			accepted = false;
			break;
		}
	}
	Msg("editor: %s\n", request.c_str());
	if (m_pJournal)
	{
		CHostJournal::Entry &entry = m_pJournal->Add("editor");
		entry.Set("text", request);
		if (!accepted)
			entry.Set("refused", 1);
	}
	return accepted;
}

intp CHostEditor::WindowProc(void *context, unsigned int msg, uintp, intp lparam)
{
	CHostEditor *editor = static_cast<CHostEditor *>(context);
	if (!editor || msg != DATA_COPY_MESSAGE || !lparam)
		return 0;
	const DataCopyRecord *record = reinterpret_cast<const DataCopyRecord *>(lparam);
	// A record without bytes or above the limit answers 0, the same as a refused request, but is
	// neither printed nor journaled.
	if (!record->data || record->byteCount == 0 || record->byteCount > kMaxRequestBytes)
		return 0;
	// The text ends at its zero or at the byte count, whichever comes first.
	const char *bytes = static_cast<const char *>(record->data);
	const std::string text(bytes, strnlen(bytes, record->byteCount));
	return editor->Receive(text.c_str()) ? 1 : 0;
}

void CHostEditor::RegisterCommands(CHostEditor *editor, const CCommandArgs *(*args)())
{
	s_pCommandEditor = editor;
	s_pCommandArgs = args;
	GetCVarIF()->RegisterConCommandBase(&host_editor_refuse_command);
}

void CHostEditor::UnregisterCommands()
{
	GetCVarIF()->UnregisterConCommandBase(&host_editor_refuse_command);
	s_pCommandEditor = nullptr;
	s_pCommandArgs = nullptr;
}
