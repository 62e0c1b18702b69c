/*
 * Copies a title, a message, a content type and an exit command into fixed buffers and shows the
 * message in a text entry or an HTML view. SetContents and ResetContents store first and then call
 * UpdateContents, which hides both views and lets the type pick a Show method. Those methods feed
 * one another: a table entry can end as a page, a text or a temporary file, and a file as a page
 * or a text. When one gives up early, both views stay hidden. On "okay" the stored exit command
 * goes through SafeExitCommand before the engine gets it, and the viewport then hides the window.
 */
#include "client/menus/textwindow.h"

#include <cstring>
#include <string>
#include <vector>
#include <strings.h>

#include "client/core/engineinterfaces.h"
#include "client/core/hlclient.h"
#include "client/menus/baseviewport.h"
#include "engine/icvar.h"
#include "engine/iengineclient.h"
#include "engine/ifilesystem.h"
#include "engine/inetworkstringtable.h"
#include "engine/vgui/ilocalize.h"
#include "panels/animvars.h"
#include "panels/button.h"
#include "panels/controls.h"
#include "panels/html.h"
#include "panels/label.h"
#include "panels/messagemap.h"
#include "panels/textentry.h"
#include "tier0/dbg.h"
#include "tier0/platform.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace
{
// The name has to contain ".htm", since that is what makes ShowFile open it as a page and not as
// text.
constexpr const char *kTextWindowTempFile = "textwindow_temp.html";
// At most this many bytes of a file are shown as text.
constexpr int kTextWindowFileBytes = 2047;

// Commands of the host that a server must never make a client run.
constexpr const char *kTextWindowRefused[] = {"quit", "exec", "bind", "screenshot"};

// "showinfo <type> <title> <message> [<command>]".
void CC_ShowInfo()
{
	// The count includes the command's own name, so 4 means that type, title and message are all
	// there.
	if (!g_pViewPort || !engine || engine->Cmd_Argc() < 4)
		return;
	IViewPortPanel *panel = g_pViewPort->FindPanelByName("info");
	if (!panel)
	{
		Msg("Couldn't find info panel.\n");
		return;
	}
	// The keys the panel reads ("msg", "cmd"), so that the message and the
	// command reach it.
	KeyValues *data = new KeyValues("data");
	data->WriteInt("type", V_ParseInt(engine->Cmd_Argv(1)));
	data->WriteString("title", engine->Cmd_Argv(2));
	data->WriteString("msg", engine->Cmd_Argv(3));
	// The command must be a single argument: showinfo 0 Hello Welcome "say hi" has 5 arguments and
	// passes it on, while the same line without the quotes has 6 and passes none.
	if (engine->Cmd_Argc() == 5)
		data->WriteString("cmd", engine->Cmd_Argv(4));
	panel->ApplyPanelData(data);
	// CTextWindow copies the strings into its own buffers, so the record can be destroyed before
	// the panel is shown.
	data->Destroy();
	g_pViewPort->ShowPanelObject(panel, true);
}
ConCommand showinfo("showinfo", CC_ShowInfo, "Shows a info panel: <type> <title> <message> [<command>]", 0);
} // namespace

CTextWindow::CTextWindow(IViewPort *viewport) : vgui::Frame(nullptr, "info"), m_pViewPort(viewport)
{
	static bool s_Declared = [] {
		vgui::ChainPanelMessageMap("CTextWindow", "Frame", &CTextWindow::StaticClassName);
		vgui::DeclarePanelAnimClass("CTextWindow", "Frame", &CTextWindow::StaticClassName);
		return true;
	}();
	(void)s_Declared;
	SetSchemeByName("ClientScheme");
	SetSizable(false);
	SetMovable(false);
	SetProportionalLayout(true);
	ShowCaptionBar(false);

	m_pTextMessage = new vgui::TextEntry(this, "TextMessage");
	m_pHTMLMessage = new vgui::HTML(this, "HTMLMessage");
	m_pTitleLabel = new vgui::Label(this, "MessageTitle", "Message Title");
	m_pOK = new vgui::Button(this, "ok", "#PropertyDialog_OK");
	// HandleCommand compares this text exactly, letter case included, so the two strings must stay
	// the same.
	m_pOK->SetActionCommand("okay");
	m_pTextMessage->SetMultiline(true);

	LoadSettingsAndFocus("Resource/UI/TextWindow.res");
	// This has to come after the child panels are made, because UpdateContents uses the label and
	// both views without a null test.
	ResetContents();
}

CTextWindow::~CTextWindow()
{
	if (g_pFullFileSystem)
		g_pFullFileSystem->RemoveFile(kTextWindowTempFile, "GAME");
}

vgui::PanelMessageMap *CTextWindow::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CTextWindow");
	return s_pMap;
}

vgui::PanelAnimVarMap *CTextWindow::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CTextWindow");
	return s_pMap;
}

void CTextWindow::ApplyPanelData(KeyValues *data)
{
	if (!data)
		return;
	// A missing key falls back to type 0, plain text, or to an empty string.
	SetContents(data->ReadInt("type", 0), data->ReadString("title", ""), data->ReadString("msg", ""),
		data->ReadString("cmd", ""));
}

void CTextWindow::ResetContents()
{
	V_CopyString(m_szTitle, "This could be your Title.", sizeof(m_szTitle));
	V_CopyString(m_szMessage, "Just for 10 Euros a week!", sizeof(m_szMessage));
	// Dropping the old command means that "ok" after a reset sends nothing.
	m_szExitCommand[0] = 0;
	m_nContentType = TYPE_TEXT;
	UpdateContents();
}

void CTextWindow::SetContents(int type, const char *title, const char *message, const char *command)
{
	V_CopyString(m_szTitle, title ? title : "", sizeof(m_szTitle));
	V_CopyString(m_szMessage, message ? message : "", sizeof(m_szMessage));
	V_CopyString(m_szExitCommand, command ? command : "", sizeof(m_szExitCommand));
	// The type is stored unchecked; UpdateContents logs a value it does not know and leaves both
	// views hidden under the new title.
	m_nContentType = type;
	UpdateContents();
}

void CTextWindow::UpdateContents()
{
	SetTitle(m_szTitle, false);
	m_pTitleLabel->AssignText(m_szTitle);
	m_pHTMLMessage->SetVisibleState(false);
	m_pTextMessage->SetVisibleState(false);
	switch (m_nContentType)
	{
	case TYPE_TEXT:
		ShowText(m_szMessage);
		break;
	case TYPE_INDEX:
		ShowTableEntry(m_szMessage);
		break;
	case TYPE_URL:
		ShowWebPage(m_szMessage);
		break;
	case TYPE_FILE:
		ShowFile(m_szMessage);
		break;
	default:
		DevMsg("CTextWindow::Update: unknown content type %i\n", m_nContentType);
		break;
	}
}

void CTextWindow::ShowText(const char *text)
{
	if (!text)
		text = "";
	m_pTextMessage->SetVisibleState(true);
	vgui::ILocalize *localize = vgui::LocalizeService();
	// Only text that starts with '#' is looked up as a token. When the lookup finds nothing, the
	// text is shown literally, '#' included.
	const wchar *token = text[0] == '#' && localize ? localize->Find(text) : nullptr;
	if (token)
	{
		m_pTextMessage->AssignWideText(token);
	}
	else if (localize)
	{
		// Widened here in full: a message of the day or a file runs past the
		// entry's own text conversion buffer.
		const int bytes = static_cast<int>((strlen(text) + 1) * sizeof(wchar));
		// The conversion takes its output size in bytes, not characters: "hello" needs 6 wide
		// characters, which is 12 bytes. One wide character for each input byte is always enough.
		std::vector<wchar> wide(strlen(text) + 1, 0);
		localize->ConvertANSIToUnicode(text, wide.data(), bytes);
		m_pTextMessage->AssignWideText(wide.data());
	}
	m_pTextMessage->MoveTextStart();
}

void CTextWindow::ShowWebPage(const char *address)
{
	m_pHTMLMessage->SetVisibleState(true);
	m_pHTMLMessage->OpenURL(address ? address : "");
}

void CTextWindow::ShowFile(const char *name)
{
	if (!name || !g_pFullFileSystem)
		return;
	// The search ignores letter case and accepts ".htm" anywhere in the name, so "motd.htm" and
	// "MOTD.HTML" both open as pages.
	if (V_FindNoCase(name, ".htm"))
	{
		char path[MAX_PATH];
		if (!g_pFullFileSystem->GetLocalPath(name, path, sizeof(path)))
			return;
		char address[MAX_PATH + 8];
		V_FormatToBuffer(address, sizeof(address), "file://%s", path);
		ShowWebPage(address);
		return;
	}
	FileHandle_t file = g_pFullFileSystem->Open(name, "rb", "GAME");
	if (!file)
		return;
	char text[kTextWindowFileBytes + 1];
	const unsigned int size = g_pFullFileSystem->Size(file);
	// The comparison is made unsigned, before the cast, so a huge size cannot turn negative. A
	// file of 300 bytes asks for 300, one of 5000 for 2047.
	const int wanted = size < static_cast<unsigned int>(kTextWindowFileBytes) ? static_cast<int>(size) : kTextWindowFileBytes;
	int read = g_pFullFileSystem->Read(text, wanted, file);
	if (read < 0)
		read = 0;
	// At most 2047 bytes were read, so this index is at the furthest the array's last element.
	text[read] = 0;
	g_pFullFileSystem->Close(file);
	ShowText(text);
}

void CTextWindow::ShowTableEntry(const char *key)
{
	if (!g_pStringTableInfoPanel || !key)
		return;
	const int index = g_pStringTableInfoPanel->FindStringIndex(key);
	if (index == INVALID_STRING_INDEX)
		return;
	int length = 0;
	const char *data = static_cast<const char *>(g_pStringTableInfoPanel->GetStringUserData(index, &length));
	if (!data || length <= 0)
		return;
	// The length is tested first because the data has no terminator, and a shorter entry must not
	// be read past its end.
	if (length >= 7 && strncmp(data, "http://", 7) == 0)
	{
		// The data is not terminated: the address is its bytes up to the
		// first zero.
		char address[kMaxText * 4];
		// The buffer is 4 * 256 = 1024 bytes, so at most 1023 bytes of the address are kept and
		// the terminator still fits.
		const int count = length < static_cast<int>(sizeof(address)) - 1 ? length : static_cast<int>(sizeof(address)) - 1;
		memcpy(address, data, static_cast<size_t>(count));
		address[count] = 0;
		ShowWebPage(address);
		return;
	}
	if (data[0] != '<')
	{
		// The string adds the terminator that the table data lacks; ShowText then reads up to the
		// first zero byte.
		const std::string text(data, static_cast<size_t>(length));
		ShowText(text.c_str());
		return;
	}
	if (!g_pFullFileSystem)
		return;
	FileHandle_t file = g_pFullFileSystem->Open(kTextWindowTempFile, "wb", "GAME");
	if (!file)
		return;
	g_pFullFileSystem->Write(data, length, file);
	g_pFullFileSystem->Close(file);
	// A size that differs from the entry's length means the write was incomplete, and the page is
	// then not shown.
	if (g_pFullFileSystem->GetFileSize(kTextWindowTempFile, "GAME") == length)
		ShowFile(kTextWindowTempFile);
}

void CTextWindow::ShowOrHide(bool show)
{
	ShowOrHideViewportFrame(*this, m_pViewPort, show, [this] { BringUp(); });
}

// Finds the end of the first command, copies it to out and then checks the name in that copy. For
// example, say "a;b" ; quit gives say "a;b": the first semicolon lies inside quotes, the second
// ends the scan, and the blank before it is trimmed.
bool CTextWindow::SafeExitCommand(const char *command, char *out, int outBytes)
{
	if (!out || outBytes <= 0)
		return false;
	// From here on out is a valid string on every return. A null command gives an empty string and
	// true.
	out[0] = 0;
	if (!command)
		return true;
	while (*command == ' ' || *command == '\t')
		++command;
	int end = 0;
	bool quoted = false;
	for (; command[end]; ++end)
	{
		const char c = command[end];
		// Quotes protect a semicolon but not a line end, which closes the command even inside an
		// open quote.
		if (c == '"')
			quoted = !quoted;
		else if (c == '\n' || c == '\r' || (c == ';' && !quoted))
			break;
	}
	while (end > 0 && (command[end - 1] == ' ' || command[end - 1] == '\t'))
		--end;
	const int count = end < outBytes - 1 ? end : outBytes - 1;
	memcpy(out, command, static_cast<size_t>(count));
	out[count] = 0;

	// The command's name as the console reads it: a quoted word runs to its
	// closing quote (or the end), a bare word to a blank or a quote (so
	// exec"file" names exec).
	char name[64];
	// The name is read from out, after any shortening, so the text tested is the text the caller
	// receives.
	const char *start = out;
	const bool quotedName = *start == '"';
	if (quotedName)
		++start;
	int length = 0;
	while (start[length] && start[length] != '"' &&
		   (quotedName || (start[length] != ' ' && start[length] != '\t')) &&
		   length < static_cast<int>(sizeof(name)) - 1)
	{
		name[length] = start[length];
		++length;
	}
	name[length] = 0;
	for (const char *refused : kTextWindowRefused)
	{
		// Letter case is ignored, so "EXEC" is refused like "exec". The warning must print out
		// before it is emptied.
		if (strcasecmp(name, refused) == 0)
		{
			Warning("CTextWindow: refused the server's command \"%s\".\n", out);
			out[0] = 0;
			return false;
		}
	}
	return true;
}

void CTextWindow::HandleCommand(const char *command)
{
	if (command && strcmp(command, "okay") == 0)
	{
		char safe[kMaxText];
		// The test of safe[0] covers a command made only of blanks, which SafeExitCommand accepts
		// but returns as an empty string.
		if (m_szExitCommand[0] && SafeExitCommand(m_szExitCommand, safe, sizeof(safe)) && safe[0] && engine)
			engine->ClientCmd(safe);
		if (m_pViewPort)
			m_pViewPort->ShowPanelObject(this, false);
	}
	vgui::Frame::HandleCommand(command);
}
