// The chat element's base: six message lines stacked upwards from the
// bottom of the panel (newest lowest), each flashing when it arrives and
// fading over the last second before "hud_saytext_time" runs out, and the
// input line the client mode opens for "say" and "say_team". The game's
// chat (CHudChat) adds the server's messages and the sender's colours.
//
// CBaseHudChatLine: one message line, a rich text that keeps its start and
// expiry times. CBaseHudChatInputLine: the prompt label and the entry.
// CBaseHudChatEntry: the text entry; Enter sends, Escape closes.
#pragma once

#include <cstdio>
#include <string>

#include "client/hud/hudelement.h"
#include "panels/editablepanel.h"
#include "panels/richtext.h"
#include "panels/textentry.h"

namespace vgui
{
class Label;
}
class CBaseHudChat;

class CBaseHudChatLine : public vgui::RichText
{
public:
	CBaseHudChatLine(vgui::Panel *parent, const char *name);

	void ApplyScheme(vgui::IScheme *scheme) override;
	// Rewrites the text in this frame's colour: the arrival flash, then the
	// fade-out over the last second.
	virtual void UpdateFade();

	// Start time now, expiry after "hud_saytext_time"; the line takes the
	// next number of the printed-line counter.
	void SetExpireTime();
	float StartTime() const { return m_flStartTime; }
	float ExpireTime() const { return m_flExpireTime; }
	int Count() const { return m_nCount; }
	void SetNameEnd(int nameEnd) { m_iNameEnd = nameEnd; }
	int NameEnd() const { return m_iNameEnd; }
	void SetTextColour(Color colour) { m_TextColour = colour; }
	Color TextColour() const { return m_TextColour; }
	vgui::FontId LineFont() const { return m_hFont; }

protected:
	int m_iNameEnd = 0;
	vgui::FontId m_hFont = 0;
	Color m_TextColour;
	float m_flExpireTime = 0.0f;
	float m_flStartTime = 0.0f;
	int m_nCount = 0;
	vgui::FontId m_hFontMarlett = 0;
};

class CBaseHudChatEntry : public vgui::TextEntry
{
public:
	CBaseHudChatEntry(vgui::Panel *parent, const char *name, CBaseHudChat *chat);
	void ApplyScheme(vgui::IScheme *scheme) override;
	void HandleKeyCodeTyped(vgui::KeyCode code) override;

private:
	CBaseHudChat *m_pChat;
};

class CBaseHudChatInputLine : public vgui::Panel
{
public:
	CBaseHudChatInputLine(CBaseHudChat *parent, const char *name);
	void ApplyScheme(vgui::IScheme *scheme) override;
	void DoLayout() override;
	vgui::Label *Prompt() { return m_pPrompt; }
	CBaseHudChatEntry *Entry() { return m_pEntry; }

protected:
	vgui::Label *m_pPrompt;
	CBaseHudChatEntry *m_pEntry;
};

class CBaseHudChat : public CHudElement, public vgui::EditablePanel
{
public:
	static constexpr int kChatLines = 6;

	explicit CBaseHudChat(const char *elementName);

	const char *ElementClassName() override { return "CBaseHudChat"; }
	static const char *StaticClassName() { return "CBaseHudChat"; }
	vgui::PanelMessageMap *ClassMessageMap() override;

	void InitElement() override;
	void HandleLevelEnd() override { Clear(); }
	void ResetElement() override;
	void FireGameEvent(IGameEvent *event) override;

	virtual void CreateChatInputLine();
	// The input line (null until made).
	CBaseHudChatInputLine *ChatInputLine() const { return m_pChatInput; }
	virtual void CreateChatLines();
	// A message for the lines (and the console): "#name" formats are looked
	// up in the title texts; a newline or a text wider than a line splits it.
	virtual void Printf(const char *format, ...) __attribute__((format(printf, 2, 3)));
	// A message on behalf of a player; nothing in the base.
	virtual void ChatPrintf(int playerIndex, const char *format, ...) __attribute__((format(printf, 3, 4))) {}
	virtual int ChatInputOffset() { return m_iLineHeight; }

	void ApplyScheme(vgui::IScheme *scheme) override;
	// Ticked by the core every frame.
	void HandleTick() override;
	void PaintContents() override;

	// Hides the input and every line.
	void Clear();
	// Closes the input; the lines stay.
	void StopMessageMode();
	// Sends the entry's text as "say" (mode 1) or "say_team", then empties it.
	void SendMessage();
	vgui::TextEntry *InputEntry();

	// The first hidden line, null when all six show.
	CBaseHudChatLine *FindFreeChatLine();
	// Hides the showing line printed first.
	void ExpireOldestLine();
	CBaseHudChatLine *ChatLine(int index) { return m_ChatLines[index]; }
	int VisibleHeight() const { return m_iVisibleHeight; }
	int LineHeight() const { return m_iLineHeight; }

	// The client mode's side of the input: the mode (1 everyone, 2 the team;
	// 0 while closed), the prompt, the entry's text and whether it shows.
	void SetMessageMode(int mode) { m_nMessageMode = mode; }
	int GetMessageMode() const { return m_nMessageMode; }
	void ClearInput();
	std::string InputText();
	void SetPrompt(const char *prompt);
	const std::string &Prompt() const { return m_Prompt; }
	// Shows the input line with keyboard input and the focus on it.
	void ShowInput();
	bool IsInputVisible() const { return m_bInputVisible; }
	// A level starts (its map name) or ends: the chat forgets its prompt and lines.
	void LevelInit(const char *mapName);
	void LevelShutdown();

protected:
	// The input line and the six lines "ChatLine00" .. "ChatLine05" of a
	// class, hidden.
	template <class InputLine> void MakeChatInputLine()
	{
		m_pChatInput = new InputLine(this, "ChatInputLine");
		m_pChatInput->SetVisibleState(false);
	}
	template <class Line> void MakeChatLines()
	{
		for (int i = 0; i < kChatLines; ++i)
		{
			char name[16];
			snprintf(name, sizeof(name), "ChatLine%02i", i);
			m_ChatLines[i] = new Line(this, name);
			m_ChatLines[i]->SetVisibleState(false);
		}
	}
	// Prints one piece of plain text (no format) on a line of its own.
	void PrintLine(const char *text);
	// Where a text must break to fit the width (0: it fits).
	int BreakPosition(const char *text, int width);

	CBaseHudChatInputLine *m_pChatInput = nullptr;
	CBaseHudChatLine *m_ChatLines[kChatLines] = {};
	int m_iLineHeight = 0;
	int m_nMessageMode = 0;
	int m_iVisibleHeight = 0;
	std::string m_Prompt;
	bool m_bInputVisible = false;
};
