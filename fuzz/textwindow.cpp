// The information window from bytes: the server's "info" panel data and
// "InfoPanel" string-table entries. Byte 0 picks the content type (-1 to 9),
// byte 1 the road: even bytes give panel data whose "title", "msg" and "cmd"
// are the input's next three lines; odd bytes make the rest of the input the
// table entry "motd" (zeros, text, an inline page from '<', a web address)
// shown as type 1 with the type's own message beside it. Then "ok" is
// pressed. Whatever the bytes: nothing crashes, the stored texts keep at
// most 255 characters, the exit command's safe form holds no unquoted ';'
// and never names a host command, and no panel is left behind.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "client/core/hlclient.h"
#include "client/menus/textwindow.h"
#include "engine/inetworkstringtable.h"
#include "fuzzcheck.h"
#include "panels/panelprogram.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"
#include "tier1/keyvalues.h"

namespace
{

// One entry, "motd", holding the input's bytes.
class CFuzzInfoTable final : public INetworkStringTable
{
public:
	int FindStringIndex(const char *text) override { return strcmp(text, "motd") == 0 ? 0 : INVALID_STRING_INDEX; }
	int AddString(const char *) override { return INVALID_STRING_INDEX; }
	const char *GetString(int index) override { return index == 0 ? "motd" : nullptr; }
	const void *GetStringUserData(int index, int *length) override
	{
		*length = index == 0 ? static_cast<int>(m_Data.size()) : 0;
		return index == 0 ? m_Data.data() : nullptr;
	}
	std::string m_Data;
};

std::string Line(const std::string &text, size_t &pos)
{
	if (pos >= text.size())
		return std::string();
	const size_t end = text.find('\n', pos);
	const std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
	pos = end == std::string::npos ? text.size() : end + 1;
	return line;
}

void CheckSafeCommand(const char *command)
{
	char safe[CTextWindow::kMaxText];
	const bool allowed = CTextWindow::SafeExitCommand(command, safe, sizeof(safe));
	if (strlen(safe) >= sizeof(safe))
		FuzzFail("textwindow", "the safe command overran");
	bool quoted = false;
	for (const char *c = safe; *c; ++c)
	{
		if (*c == '"')
			quoted = !quoted;
		else if (*c == '\n' || *c == '\r' || (*c == ';' && !quoted))
			FuzzFail("textwindow", "the safe command holds a second command");
	}
	if (!allowed && safe[0])
		FuzzFail("textwindow", "a refused command kept its text");
	// The command's name as the console reads it: a quoted word runs to its
	// closing quote (or the end), a bare word to a blank or a quote.
	const bool quotedName = safe[0] == '"';
	const char *name = quotedName ? safe + 1 : safe;
	const size_t length = quotedName ? strcspn(name, "\"") : strcspn(name, " \t\"");
	for (const char *host : {"quit", "exec", "bind", "screenshot"})
	{
		if (length == strlen(host) && strncasecmp(name, host, length) == 0)
			FuzzFail("textwindow", "a host command passed");
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static CSpewCapture *s_pQuiet = new CSpewCapture(false);
	static CFuzzInfoTable *s_pTable = new CFuzzInfoTable;
	static PanelProgramHost &s_Host = []() -> PanelProgramHost & {
		PanelProgramHost &host = ConnectPanelProgram("textwindow");
		host.system.Services().SetFileSystem(&host.fileSystem);
		host.fileSystem.AddFile("motd.txt", "Rules of the server");
		host.fileSystem.AddFile("motd.html", "<html><body>Welcome</body></html>");
		g_pFullFileSystem = &host.fileSystem;
		g_pStringTableInfoPanel = s_pTable;
		return host;
	}();
	s_pQuiet->Clear();
	if (size < 2)
		return 0;
	const int baseline = s_Host.system.LivePanelCount();
	const int type = static_cast<int>(data[0] % 11) - 1;
	const std::string rest(reinterpret_cast<const char *>(data + 2), size - 2);

	CTextWindow *window = new CTextWindow(nullptr);
	window->AttachToParentHandle(s_Host.system.GetRootPanel(2));
	std::string command;
	if ((data[1] & 1) == 0)
	{
		size_t pos = 0;
		KeyValues *info = new KeyValues("info");
		info->WriteInt("type", type);
		info->WriteString("title", Line(rest, pos).c_str());
		info->WriteString("msg", Line(rest, pos).c_str());
		command = Line(rest, pos);
		info->WriteString("cmd", command.c_str());
		window->ApplyPanelData(info);
		info->Destroy();
	}
	else
	{
		s_pTable->m_Data = rest;
		window->SetContents(1, "Message of the day", "motd", nullptr);
		const char *messages[] = {"motd.txt", "motd.html", "textwindow_temp.html", "http://x/", "", "missing"};
		window->SetContents(type, "t", messages[data[1] / 2 % 6], nullptr);
		command = rest.substr(0, 300);
	}
	if (strlen(window->Title()) > 255 || strlen(window->Message()) > 255 || strlen(window->ExitCommand()) > 255)
		FuzzFail("textwindow", "a stored text passed 255 characters");
	window->ShowOrHide(true);
	s_Host.system.RunFrame();
	CheckSafeCommand(command.c_str());
	window->HandleCommand("okay");
	delete window;
	CheckNothingLeftBehind(s_Host, baseline, "textwindow");
	return 0;
}
