// vgui::RichText: a read-only, scrollable view of wide text with colour,
// indent and clickable changes inside the text. Text is appended piece by
// piece; a positive maximum ("maxchars", 65536 at first) drops the older
// half of the text, keeping the formatting of what remains, when an append
// finds the text already over it. Lines wrap at word boundaries; a word
// wider than the view breaks inside itself. Wrapping runs lazily before the
// next paint or think, and after an append only from the start of the last
// wrapped line, so appending to a long text costs what appending to a
// short one does.
//
// Format stream: spans in text order, each {colour, indent 0..255 pixels,
// clickable, click action, text index}; the first starts at 0. A clickable
// passage is covered, piece by piece (one piece per wrapped line), by
// invisible vgui::ClickPanel children; pressing one with the primary button
// posts "TextClicked" ("text": the passage, or its click action when the
// passage has one) to the view's action targets. InsertTextWithLinks makes
// passages of the addresses it finds ("http://", "ftp://", "ziziv://",
// "steambeta://", "mailto:", "\\\\" and "www." with a later "."); the desktop
// is asked to open a clicked passage only when it is a web or mail address
// ("http://", "ftp://", "mailto:", "www."): peer text must not make the
// client open game links or network paths.
//
// Drawing: runs of equal formatting in one text call; a tab advances to the
// next multiple of eight space widths (from the panel's left edge); other
// control characters take no room. The selection ([smaller, larger) of the
// anchor and the end) is drawn in the selection colours and copied with a
// carriage return before every line feed, by the keys or by the edit menu
// a secondary press opens at the pointer ("C&opy", enabled with a
// selection). Carriage returns never enter the
// text.
#pragma once

#include "panels/panel.h"
#include "tier1/utlsymbolpool.h"

namespace vgui
{
class Menu;
class ScrollBar;
class RichText;

// An invisible child covering one piece of a clickable passage; it reports
// a primary press as "ClickPanel" ("index": the passage's text index) to
// its action targets, the rich text.
class ClickPanel : public Panel
{
public:
	ClickPanel(RichText *owner);

	static const char *StaticClassName() { return "ClickPanel"; }
	PanelMessageMap *ClassMessageMap() override;

	void SetTextIndex(int index) { m_TextIndex = index; }
	int TextIndex() const { return m_TextIndex; }

	void HandleMousePressed(MouseCode code) override;

private:
	int m_TextIndex = 0;
};

// The text area: sized to the view less its scroll bar, takes no input and
// paints nothing.
class RichTextInterior : public Panel
{
public:
	RichTextInterior(RichText *owner);

	static const char *StaticClassName() { return "RichTextInterior"; }
	PanelMessageMap *ClassMessageMap() override;
	RichText *Owner() { return m_pOwner; }

private:
	RichText *m_pOwner;
};

class RichText : public Panel
{
public:
	struct FormatSpan
	{
		Color m_Color;
		int m_Indent;            // pixels, 0..255
		bool m_bClickable;
		UtlSymId_t m_ClickAction; // library-wide symbol, UTL_INVAL_SYMBOL for none
		int m_TextIndex;         // where the span starts
	};
	// The line-break list ends with this index.
	static constexpr int kBreakSentinel = 999999;

	RichText(Panel *parent, const char *name);
	~RichText() override;

	static const char *StaticClassName() { return "RichText"; }

	// Added operations, in slot order.
	virtual void CutSelection();
	virtual void CopySelection();
	virtual void SetDrawOffsets(int xOffset, int lineSpacing);
	virtual void AssignWideText(const wchar *text);
	virtual void HandleSliderMoved();
	virtual void HandleClickPanel(int index);
	virtual void OpenClickedText(const wchar *text);

	// Text.
	void SetTextFromString(const char *text);
	void InsertCharacter(wchar character);
	void InsertWideText(const wchar *text);
	void InsertText(const char *text);
	void InsertColorChange(Color color);
	void InsertIndentChange(int pixels);
	void InsertClickableTextStart(const char *clickAction = nullptr);
	void InsertClickableTextEnd();
	void InsertTextWithLinks(const char *text, Color linkColor, Color normalColor);
	void SetMaxChars(int maxChars) { m_MaxChars = maxChars; }
	int MaxChars() const { return m_MaxChars; }
	int TextLength() const { return m_Text.Count(); }
	// Copies at most bufferBytes / 2 - 1 characters from start, terminated.
	void CopyWideText(int start, wchar *buffer, int bufferBytes);
	// The same through a wide buffer of 4096 characters, as 8-bit text.
	void CopyText(int start, char *buffer, int bufferBytes);

	// Look.
	void SetRichFont(FontId font);
	FontId RichFont() const { return m_Font; }
	void SetVerticalScrollBar(bool state);
	bool IsScrollBarVisible();
	ScrollBar *VerticalScrollBar() { return m_pScrollBar; }
	// Wrapped lines (the line-break list's entries, the sentinel included),
	// wrapping first when it is due.
	int LineCount();
	void SizeToLines();
	void InvalidateLineBreaks();
	void RecalculateLineBreaks();
	void LayoutScrollBar();

	// Cursor and selection.
	void ClearSelection();
	bool SelectedRange(int &start, int &end);
	void SelectAllText();
	void SelectNoText();
	void MoveTextStart();
	void MoveTextEnd();
	void MoveWordLeft();
	void MoveWordRight();
	int CursorIndex() const { return m_Cursor; }
	// The text index under a point of the panel.
	int PixelToCursor(int x, int y);

	// What the format stream and the wrapping hold (tests, the chat).
	const CUtlVector<FormatSpan> &FormatStream() const { return m_FormatStream; }
	const CUtlVector<int> &LineBreaks() const { return m_LineBreaks; }
	const CUtlVector<wchar> &Text() const { return m_Text; }
	int ClickPanelCount() const { return m_ClickPanels.Count(); }
	ClickPanel *ClickPanelAt(int index) { return m_ClickPanels[index]; }
	RichTextInterior *Interior() { return m_pInterior; }
	// The edit menu of the last secondary press (none before one).
	Menu *EditMenu();

	// Panel overrides.
	PanelMessageMap *ClassMessageMap() override;
	void HandleSizeChanged(int newWide, int newTall) override;
	bool AnswerInfoRequest(KeyValues *request) override;
	void SetForegroundColor(Color color) override;
	void ApplyScheme(IScheme *scheme) override;
	void ApplyControlSettings(KeyValues *record) override;
	void WriteControlSettings(KeyValues *record) override;
	const char *SettingsDescription() override;
	void HandleMouseCaptureLost() override { m_bMouseSelecting = false; }
	void HandleSetFocus() override { Repaint(); }
	void HandleKillFocus() override;
	void HandleThink() override;
	void HandleCursorMoved(int x, int y) override;
	void HandleCursorEntered() override;
	void HandleCursorExited() override;
	void HandleMousePressed(MouseCode code) override;
	void HandleMouseDoublePressed(MouseCode code) override;
	void HandleMouseReleased(MouseCode code) override;
	void HandleMouseWheeled(int delta) override;
	void HandleKeyCodeTyped(KeyCode code) override;
	void HandleMouseFocusTicked() override;
	void PaintContents() override;
	void DoLayout() override;

private:
	template <class T> void ChangeFormat(T FormatSpan::*field, T value);
	// Removes the older half of the text (at least one character).
	void TruncateText();
	// The last span starting at or before a text index.
	int SpanAt(int index) const;
	// The first line shown (the scroll value held to the lines).
	int FirstVisibleLine();
	int LineStart(int line) const { return line <= 0 ? 0 : m_LineBreaks[line - 1]; }
	// The line holding a text index (the last line for the end).
	int LineOf(int index) const;
	int CharWidth(wchar character);
	int TabStop(int x);
	ClickPanel *ClickPanelFor(int counter);
	void ResetLineBreaks();
	void ComputeBreaksIfNeeded();
	void FollowPointerWhileSelecting();
	void SelectWordAt(int index);
	// The secondary press: a new edit menu ("C&opy"), opened at the pointer.
	void OpenEditMenu();

	CUtlVector<wchar> m_Text;
	CUtlVector<int> m_LineBreaks;
	// For each real line break, the click pieces placed before the line it
	// starts (the next piece to place there); kept beside the break list.
	CUtlVector<int> m_LineClickPieces;
	CUtlVector<FormatSpan> m_FormatStream;
	bool m_bBreaksNeeded = true;
	int m_BreakRecalcStart = 0;
	bool m_bScrollLayoutNeeded = true;
	int m_Cursor = 0;
	bool m_bMouseSelecting = false;
	bool m_bSelectingOutside = false;
	int m_SelectAnchor = -1;
	int m_SelectEnd = -1;
	int m_LineIndent = 0;
	int m_MaxChars = 65536;
	FontId m_Font = 0;
	Color m_SelectionBackground;
	Color m_SelectionText;
	CUtlVector<ClickPanel *> m_ClickPanels;
	Color m_DefaultColor;
	int m_XOffset = 3;
	int m_LineSpacing = 1;
	RichTextInterior *m_pInterior = nullptr;
	ScrollBar *m_pScrollBar = nullptr;
	PanelHandle m_EditMenu;
	char *m_pSourceText = nullptr;
	bool m_bDrawStateDirty = true;
	// The formatting in force at the first visible line.
	struct DrawState
	{
		Color m_Color;
		int m_Indent = 0;
		bool m_bClickable = false;
		int m_FormatIndex = 0;
		int m_ClickPiece = 0;
		int m_Line = -1;
	} m_CachedDrawState;
};
} // namespace vgui
