// CTextWindow: the viewport panel "info", a frame showing a titled message
// (the server's message of the day, or what "showinfo" asks for). The
// message is, by content type: 0 the text itself, 1 the key of an entry of
// the networked string table "InfoPanel", 2 a web address, 3 a file name
// under "GAME". Text shows in the multi-line "TextMessage", pages in the
// HTML view "HTMLMessage"; a table entry starting with '<' is a page given
// inline, written to "textwindow_temp.html" under "GAME" and shown from
// there (the file is removed with the window).
//
// Title, message and exit command keep at most 255 characters each; a file
// shown as text is cut at 2047 bytes. Pressing "ok" runs the exit command
// and closes the window. The exit command comes from the server, so only its
// first command runs (up to an unquoted ';' or line end), and the host's own
// commands ("quit", "exec", "bind", "screenshot") are refused with a
// warning.
#pragma once

#include "client/menus/iviewport.h"
#include "panels/frame.h"

namespace vgui
{
class TextEntry;
class HTML;
class Label;
class Button;
} // namespace vgui

class CTextWindow : public vgui::Frame, public IViewPortPanel
{
public:
	// Content types.
	enum
	{
		TYPE_TEXT = 0,
		TYPE_INDEX = 1,
		TYPE_URL = 2,
		TYPE_FILE = 3,
	};
	static constexpr int kMaxText = 256;

	explicit CTextWindow(IViewPort *viewport);
	~CTextWindow() override;
	static const char *StaticClassName() { return "CTextWindow"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	virtual void SetContents(int type, const char *title, const char *message, const char *command);
	virtual void ShowFile(const char *name);
	virtual void ShowText(const char *text);
	virtual void ShowWebPage(const char *address);
	virtual void ShowTableEntry(const char *key);

	// IViewPortPanel.
	const char *ViewportPanelName() override { return "info"; }
	// Reads "type", "title", "msg" and "cmd".
	void ApplyPanelData(KeyValues *data) override;
	void ResetContents() override;
	void UpdateContents() override;
	bool WantsUpdates() override { return false; }
	bool TakesInput() override { return true; }
	void ShowOrHide(bool show) override;
	vgui::EnginePanel PanelHandle() override { return GetEnginePanel(); }
	bool IsShown() override { return IsVisibleState(); }
	void AttachToParentHandle(vgui::EnginePanel parent) override { vgui::Panel::AttachToParentHandle(parent); }

	// "okay" runs the exit command and closes the window; every command then
	// goes to the frame.
	void HandleCommand(const char *command) override;

	const char *Title() const { return m_szTitle; }
	const char *Message() const { return m_szMessage; }
	const char *ExitCommand() const { return m_szExitCommand; }
	int ContentType() const { return m_nContentType; }
	vgui::TextEntry *TextMessage() { return m_pTextMessage; }
	vgui::HTML *HTMLMessage() { return m_pHTMLMessage; }

	// The part of a server-given command that may run on the client: its
	// first command (up to an unquoted ';' or line end, surrounding blanks
	// dropped); false, with a warning, when that names a host command. The
	// output keeps at most outBytes - 1 characters.
	static bool SafeExitCommand(const char *command, char *out, int outBytes);

protected:
	IViewPort *m_pViewPort;
	char m_szTitle[kMaxText] = "";
	char m_szMessage[kMaxText] = "";
	char m_szExitCommand[kMaxText] = "";
	int m_nContentType = TYPE_TEXT;
	vgui::TextEntry *m_pTextMessage = nullptr;
	vgui::HTML *m_pHTMLMessage = nullptr;
	vgui::Label *m_pTitleLabel = nullptr;
	vgui::Button *m_pOK = nullptr;
};
