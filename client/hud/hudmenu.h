// CHudMenu: the numbered text menu the server sends ("ShowMenu"): a box at
// the left edge of the screen, vertically centred, one text line per menu
// line; "->N" before a line makes it item N. A number key (through the
// weapon selection's slot commands) chooses an item whose bit is set in the
// menu's valid-slot bits and sends "menuselect N\n"; the chosen item pulses
// ("MenuPulse") while the menu closes ("MenuClose").
//
// "ShowMenu" payload: valid-slot bits (16 bits), display time (signed
// byte, seconds; above 0 the menu closes on its own), more-to-come (byte),
// then, unless the bits are 0, the text (terminated). A menu may come in
// parts: each part with more-to-come 1 is appended, the last one (0) lays
// the whole text out. Bits 0 close the menu.
#pragma once

#include "client/hud/hudelement.h"
#include "panels/panel.h"
#include "tier1/color.h"
#include "tier1/utlvector.h"

class CBitReader;

class CHudMenu : public CHudElement, public vgui::Panel
{
public:
	// The raw text kept (8-bit, before localisation) and the wide display
	// text, each with its terminator.
	static constexpr int kMenuTextSize = 512;

	explicit CHudMenu(const char *elementName);
	~CHudMenu() override;

	const char *ElementClassName() override { return "CHudMenu"; }
	void InitElement() override;
	void InitForVideoMode() override {}
	void ResetElement() override;
	bool WantsToDraw() override;

	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;
	void ApplyScheme(vgui::IScheme *scheme) override;
	void HandleThink() override {}
	void PaintContents() override;
	static const char *StaticClassName() { return "CHudMenu"; }

	void HandleShowMenu(CBitReader &message);
	// Opens a menu locally with the text (at most 511 characters kept).
	void OpenWithText(const char *text, int validSlots);
	// Takes item only when item >= 1 and bit (item - 1) modulo 32 of the
	// valid-slot bits is set.
	void ChooseItem(int item);
	void CloseMenu();
	bool IsTakingInput() const { return m_bMenuDisplayed && m_bMenuTakesInput; }
	void LayOutLines();

	struct MenuLine
	{
		int m_nItem;       // 0 for a plain text line
		int m_nStart;      // index of the first character in the display text
		int m_nLength;     // characters
		int m_nWidth;      // pixels
		int m_nHeight;     // pixels
	};
	const CUtlVector<MenuLine> &Lines() const { return m_Lines; }
	int WidestLine() const { return m_nMaxPixels; }
	int TotalHeight() const { return m_nHeight; }
	bool IsDisplayed() const { return m_bMenuDisplayed; }
	int ValidSlots() const { return m_bitsValidSlots; }
	float ShutoffTime() const { return m_flShutoffTime; }
	int WaitingForMore() const { return m_fWaitingForMore; }
	int SelectedItem() const { return m_nSelectedItem; }
	// The library's shared texts (one menu exists).
	static const char *RawText();
	static const wchar *DisplayText();

	// Animatable variables (script names in the class's map).
	float m_flOpenCloseTime = 1.0f;
	float m_flBlur = 0.0f;
	float m_flTextScan = 1.0f;
	float m_flAlphaOverride = 255.0f;
	float m_flSelectionAlphaOverride = 255.0f;
	vgui::FontId m_hTextFont = 0;
	vgui::FontId m_hItemFont = 0;
	vgui::FontId m_hItemFontPulsing = 0;
	Color m_MenuColor;
	Color m_ItemColor;
	Color m_BoxColor;

private:
	// Localises the raw text into the display text and lays it out (the
	// steps a complete menu text takes).
	void ShowCompleteText();
	void DrawTextRun(const wchar *text, int length, vgui::FontId font, int x, int y);
	static void HandleShowMenuMessage(CBitReader &message);

	CUtlVector<MenuLine> m_Lines;
	int m_nMaxPixels = 0;
	int m_nHeight = 0;
	bool m_bMenuDisplayed = false;
	int m_bitsValidSlots = 0;
	float m_flShutoffTime = -1.0f;
	int m_fWaitingForMore = 0;
	int m_nSelectedItem = -1;
	bool m_bMenuTakesInput = false;
};

// Turns every carriage return of text into a newline, in place; answers text.
char *ConvertReturnsToNewlines(char *text);
