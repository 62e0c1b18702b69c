// The host's stand-in for the map editor (Vavedodori): the editor and its
// message window do not exist here. With -editor the host starts it: the
// engine then reports edit mode ("VEngineServer021" IsInEditMode) and the
// editor's message window ("Vavedodori_ShellMessageWnd") is found by the
// server's editor bridge. The stand-in applies nothing: each request it gets
// (a data-copy message carrying one line of text) is printed as
// "editor: <text>", journaled (kind "editor", field "text") and accepted,
// unless it begins with a prefix given to "host_editor_refuse <prefix>"
// (then it is refused, and journaled with "refused" 1). Without -editor no
// window is found.
#pragma once

#include <string>
#include <vector>

#include "host/core/hostapi.h"
#include "tier0/platform.h"

class CCommandArgs;
class CHostJournal;

class HOST_API CHostEditor
{
public:
	// The window's class and title, and the data-copy message it answers.
	static constexpr const char *WINDOW_NAME = "Vavedodori_ShellMessageWnd";
	static constexpr unsigned int DATA_COPY_MESSAGE = 74;

	~CHostEditor();

	void SetJournal(CHostJournal *journal) { m_pJournal = journal; }
	// Opens (true) or closes the editor's message window.
	void SetRunning(bool running);
	bool IsRunning() const { return m_bRunning; }

	// Requests beginning with the prefix are refused from now on (an empty
	// prefix is ignored).
	void AddRefusedPrefix(const std::string &prefix);
	const std::vector<std::string> &RefusedPrefixes() const { return m_RefusedPrefixes; }
	void ClearRefusedPrefixes() { m_RefusedPrefixes.clear(); }

	// One request: printed, journaled; true when accepted.
	bool Receive(const char *text);

	// Registers (or removes) "host_editor_refuse", which acts on the editor
	// given and takes its words from the function given.
	static void RegisterCommands(CHostEditor *editor, const CCommandArgs *(*args)());
	static void UnregisterCommands();

private:
	// The window procedure: a data-copy message's text goes to Receive;
	// anything else is not delivered (0).
	static intp WindowProc(void *context, unsigned int msg, uintp wparam, intp lparam);

	CHostJournal *m_pJournal = nullptr;
	bool m_bRunning = false;
	std::vector<std::string> m_RefusedPrefixes;
};
