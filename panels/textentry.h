// vgui::TextEntry: the editable text field. One line that scrolls
// sideways, or several lines that wrap at word boundaries and scroll with
// an optional vertical scroll bar.
//
// Text model: the text is a vector of 16-bit characters without a
// terminator; carriage returns are never stored. The line-break list holds
// the text indices at which wrapped lines begin, ascending, and always ends
// with the sentinel 999999 (a single-line entry keeps only the sentinel).
// A cursor standing on a break index belongs to the end of the earlier line
// when "cursor at line end" is set. The selection is an anchor (-1 for none)
// and an end. Undo keeps one snapshot of the text and cursor, taken just
// before each key or paste edit.
//
// Limits: "maxchars" (-1 none; a character past it plays
// "Resource\\warning.wav" and is dropped), numeric-only (digits and "."),
// 7-bit (characters above 127 are dropped unless non-ASCII is allowed),
// hidden text (drawn and measured as "*", never copied). Carriage returns
// are always dropped; tabs, and line feeds in a single-line entry, too.
//
// Messages received: "DoCutSelected", "DoCopySelected", "DoPaste", the
// input-method messages ("DoLanguageChanged", "DoConversionModeChanged",
// "DoSentenceModeChanged" with "handle"; "DoCompositionString" with
// "string"; "DoShowIMECandidates", "DoHideIMECandidates",
// "DoUpdateIMECandidates"), "SetText" ("text"), "ScrollBarSliderMoved" and
// "SetState" ("state"). Action signals sent: "TextChanged" (after each
// handled key, typed character, paste, drop and whole-text insertion that
// changed the text, and on losing focus), "TextNewLine" (Enter, when asked)
// and "TextKillFocus".
//
// Layout settings: "textHidden", "editable", "maxchars",
// "NumericInputOnly", "unicode" (non-ASCII allowed), all integers.
//
// Painting draws everything in PaintBackdrop: the background (the disabled
// colour when disabled), the text from the first visible character, the
// selection, the blinking cursor (400 ms halves, only while enabled,
// editable and focused), input-method composition text and, with
// non-ASCII allowed and a language other than English, the language's
// short code in a box.
//
// Clipboard: copies put CR LF for each line feed of the selection; a paste
// fetches at most maxchars + 1 characters of a limited entry.
#pragma once

#include "panels/panel.h"

namespace vgui
{
class Menu;
class ScrollBar;

class TextEntry : public Panel
{
public:
	// The line-break list's sentinel.
	static constexpr int kLineBreakSentinel = 999999;
	// The composition string's size in characters, terminator included.
	static constexpr int kCompositionChars = 256;

	TextEntry(Panel *parent, const char *name);
	~TextEntry() override;

	static const char *StaticClassName() { return "TextEntry"; }

	virtual void AssignText(const char *text);
	virtual void AssignWideText(const wchar *text);
	virtual void CopyWideText(wchar *buffer, int bufferBytes);
	virtual void CopyText(char *buffer, int bufferBytes);
	virtual int TextLength() const { return m_Text.Count(); }
	virtual bool IsAllTextSelected();
	virtual void MoveCursorLeft();
	virtual void MoveCursorRight();
	virtual void MoveCursorUp();
	virtual void MoveCursorDown();
	virtual void MoveWordRight();
	virtual void MoveWordLeft();
	virtual void MoveLineStart();
	virtual void MoveLineEnd();
	virtual void MoveTextStart();
	virtual void MoveTextEnd();
	virtual void InsertCharacter(wchar character);
	virtual void InsertWideText(const wchar *text);
	virtual void InsertText(const char *text);
	virtual void DeleteBackward();
	virtual void DeleteForward();
	virtual void ClearSelection();
	virtual void OpenEditMenu();
	virtual void CutSelection();
	virtual void CopySelection();
	virtual void PasteClipboard();
	virtual void HandleLanguageChanged(int handle);
	virtual void HandleConversionModeChanged(int handle);
	virtual void HandleSentenceModeChanged(int handle);
	virtual void HandleCompositionString(const wchar *text);
	virtual void ShowCandidateMenu();
	virtual void HideCandidateMenu();
	virtual void UpdateCandidateMenu();
	virtual void DeleteSelection();
	virtual void UndoEdit();
	virtual void SaveUndoSnapshot();
	virtual void SetEntryFont(FontId font);
	virtual void SetTextHidden(bool state);
	virtual void SetEditable(bool state) { m_bEditable = state; }
	virtual bool IsEditable();
	virtual void MoveCursorToLine(int line, int pixelX);
	virtual void SetDisabledBackgroundColor(Color color) { m_DisabledBgColor = color; }
	virtual void SetMultiline(bool state) { m_bMultiline = state; }
	virtual void SetVerticalScrollBar(bool state);
	virtual void SetCatchEnterKey(bool state) { m_bCatchEnterKey = state; }
	virtual void SetSendNewLine(bool state) { m_bSendNewLines = state; }
	virtual void SetMaxChars(int count) { m_MaxChars = count; }
	virtual int MaxChars() { return m_MaxChars; }
	virtual void SetAdvanceAtLimit(bool state) { m_bAdvanceAtLimit = state; }
	virtual void SetRollingMode(bool state) { m_bRollingMode = state; }
	virtual void RecalculateLineBreaks();
	virtual void LayoutScrollBar();
	virtual void ResetCursorBlink();
	virtual int PaintCharacter(wchar character, FontId font, int index, int x, int y);
	virtual bool PaintCursor(int x, int y);
	virtual void SetCharAt(wchar character, int index);
	virtual void SendTextChanged();
	virtual bool SelectedRange(int &start, int &end);
	virtual void CursorToPixel(int index, int &x, int &y);
	virtual int PixelToCursor(int x, int y);
	virtual void StartNextLine(int &x, int &y);
	virtual int TextTop();
	virtual bool CheckSelection(bool fromMouse);
	virtual void HandleSetText(const wchar *text) { AssignWideText(text); }
	virtual void HandleSliderMoved() { Repaint(); }
	virtual int FirstVisibleIndex(int &line);
	virtual void HandleSetState(int state);
	virtual void BuildEditMenu();
	virtual void ChangeInputLanguage(bool forward);
	virtual void ToggleEnglishInput();
	virtual void SetLanguageIndicatorLeft(bool state) { m_bLanguageIndicatorLeft = state; }

	// Drag and drop: the selection is dragged as "text" (the first 255
	// characters of its 8-bit form; a press inside the selection may start
	// a drag when dragging is allowed); one dropped record with a "text" is
	// taken with the command "replace" (or "default"), "append" or
	// "prepend", which the drop menu offers.
	bool AcceptsDrop(CUtlVector<KeyValues *> &records) override;
	void HandleDropped(CUtlVector<KeyValues *> &records) override;
	bool FillDropMenu(Menu *menu, CUtlVector<KeyValues *> &records) override;
	void FillDragData(KeyValues *record) override;
	Panel *FindDragSource() override;

	void SelectAllOnNextFocus(bool state);
	void SelectAllOnEveryFocus(bool state);
	void SetHorizontalScrolling(bool state) { m_bHorizontalScrolling = state; }
	void SetDrawWidth(int wide) { m_RecordedWidth = wide; }
	void SetNumericOnly(bool state) { m_bNumericOnly = state; }
	void SetNonAsciiAllowed(bool state) { m_bNonAsciiAllowed = state; }
	void SelectAllText(bool resetCursor);
	void SelectNoText();
	void SizeToText();
	void SizeToLines();
	bool IsLineBreak(int index);
	int CursorLine();
	int CurrentLineStart();
	int CurrentLineEnd();
	void ScrollLeft();
	void ScrollRight();
	void ScrollLeftForResize();
	void MoveScrollBar(int steps);

	// Read-only views for callers and tests.
	int CursorPosition() const { return m_Cursor; }
	int SelectionAnchor() const { return m_SelectionAnchor; }
	int SelectionEnd() const { return m_SelectionEnd; }
	const CUtlVector<int> &LineBreaks() const { return m_LineBreaks; }
	bool IsCursorAtLineEnd() const { return m_bCursorAtLineEnd; }
	bool IsBlinkHidden() const { return m_bBlinkHidden; }
	bool IsMultiline() const { return m_bMultiline; }
	bool IsTextHidden() const { return m_bHiddenText; }
	bool IsNumericOnly() const { return m_bNumericOnly; }
	bool IsNonAsciiAllowed() const { return m_bNonAsciiAllowed; }
	FontId EntryFont() const { return m_Font; }
	ScrollBar *VerticalScrollBar() { return m_pScrollBar; }
	Menu *EditMenu() { return m_pEditMenu; }
	Menu *CandidateMenu() { return m_pCandidateMenu; }
	const wchar *CompositionString() const { return m_Composition; }
	int LanguageIndicatorWidth() const { return m_LanguageIndicatorWidth; }

	// Panel overrides.
	PanelMessageMap *ClassMessageMap() override;
	PanelAnimVarMap *ClassAnimationMap() override;
	void HandleSizeChanged(int newWide, int newTall) override;
	bool AnswerInfoRequest(KeyValues *request) override;
	void SetEnabledState(bool state) override;
	void ApplyScheme(IScheme *scheme) override;
	void PaintBackdrop() override;
	void ApplyControlSettings(KeyValues *record) override;
	void WriteControlSettings(KeyValues *record) override;
	const char *SettingsDescription() override;
	void HandleMouseCaptureLost() override { m_bMouseSelecting = false; }
	void HandleSetFocus() override;
	void HandleKillFocus() override;
	void HandleCursorMoved(int x, int y) override;
	void HandleCursorEntered() override;
	void HandleCursorExited() override;
	void HandleMousePressed(MouseCode code) override;
	void HandleMouseDoublePressed(MouseCode code) override;
	void HandleMouseReleased(MouseCode code) override;
	void HandleMouseWheeled(int delta) override;
	void HandleMouseTriplePressed(MouseCode code) override;
	void HandleKeyCodeTyped(KeyCode code) override;
	void HandleKeyTyped(wchar character) override;
	void HandleKeyFocusTicked() override;
	void HandleMouseFocusTicked() override;
	void DoLayout() override;

private:
	// The advance of a character in the entry's font ("*" for hidden text,
	// 0 for control characters).
	int CharWidth(wchar character);
	int FontTall();
	// Text changed, line breaks back to the sentinel, recalculation from the
	// start.
	void ResetLineBreaks();
	// The left and right scroll adjustments of the cursor movements.
	void AdjustLeft();
	void AdjustRight();
	// Removes [start, end) from the text.
	void RemoveRange(int start, int end);
	// Removes [start, end) as an edit: undo snapshot, selection cleared,
	// cursor at start.
	void EraseRange(int start, int end);
	// Rolling mode at the limit: drops whole first lines.
	void DropOldestLines();
	// Drops the first count characters, moving the cursor and selection back.
	void DropFront(int count);
	// The range a single-line entry without horizontal scrolling draws
	// when it is not being edited (ellipsis shown when it ends early).
	int EllipsisEnd(int availableWidth);
	// Adds the edit menu's cascading sub-menu of input languages (kind 0),
	// conversion modes (1) or sentence modes (2) when the input service
	// lists any.
	void AddInputMethodMenu(int kind);
	// Writes the candidate rows of the current page into the candidate menu
	// (made with pageSize rows) and highlights the selected one.
	void RefreshCandidateRows();
	void SendNewLine();
	void PostKillFocus();

	CUtlVector<wchar> m_Text;
	CUtlVector<wchar> m_UndoText;
	CUtlVector<int> m_LineBreaks;
	int m_Cursor;
	bool m_bCursorWasAtLineEnd;
	bool m_bCursorAtLineEnd;
	int m_UndoCursor;
	bool m_bBlinkHidden;
	bool m_bHiddenText;
	bool m_bEditable;
	bool m_bMouseSelecting;
	bool m_bSelectingOutside;
	int m_NextBlinkTime;
	int m_BlinkPeriod;
	int m_SelectionAnchor;
	int m_SelectionEnd;
	int m_MaxChars;
	FontId m_Font, m_SmallFont;
	bool m_bTextChanged;
	bool m_bMultiline;
	bool m_bVerticalScrollBarWanted;
	ScrollBar *m_pScrollBar;
	Color m_CursorColor;
	Color m_DisabledTextColor;
	Color m_DisabledBgColor;
	Color m_SelectionBgColor;
	Color m_SelectionTextColor;
	Color m_OutOfFocusSelectionBgColor;
	int m_FirstVisibleLine;
	int m_FirstVisibleChar;
	bool m_bHorizontalScrolling;
	bool m_bCatchEnterKey;
	bool m_bRollingMode;
	bool m_bSendNewLines;
	int m_RecordedWidth;
	Menu *m_pEditMenu;
	int m_BreakRecalcStart;
	unsigned char m_FocusSelectionFlags;
	bool m_bNumericOnly;
	bool m_bNonAsciiAllowed;
	bool m_bAdvanceAtLimit;
	wchar m_Composition[kCompositionChars];
	Menu *m_pCandidateMenu;
	int m_SavedInputLanguage;
	bool m_bLanguageIndicatorLeft;
	int m_LanguageIndicatorWidth;
	// Insertions since the last wrap: the recalculation start only moves back.
	bool m_bRewrapPending;
	// The index of the one character inserted since the last wrap, -1 when
	// there were none, several, or the breaks were reset.
	int m_SingleInsertAt;
	// The breaks a rewrap replaces (kept between wraps to spare allocations).
	CUtlVector<int> m_OldBreaks;
};
} // namespace vgui
