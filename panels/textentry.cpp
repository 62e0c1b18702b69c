/*
 * Keeps the text as a flat array of wide characters with a cursor index, a selection given by an
 * anchor and an end, and an ascending list of wrap positions closed by a sentinel. Typed
 * characters, key codes and mouse events arrive in the handlers, which move the cursor or edit the
 * text and then signal the action targets. An edit marks the wrap positions stale or discards
 * them; the layout pass rewraps the text and places the scroll bar. Drawing positions and hit
 * tests both walk the characters from the first visible index, adding up widths and stepping
 * through the same wrap list. The key handler saves and clears the flag for a cursor at a line's
 * end before it moves the cursor, so the movement methods rely on that copy having been made
 * first.
 */
#include "panels/textentry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <vector>

#include "panels/controls.h"
#include "panels/menu.h"
#include "panels/scrollbar.h"
#include "panels/settingkey.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace vgui
{
namespace
{
// Wrapping, cursor placement and hit testing start a line at this x, so they must share it to
// agree on where a character stands.
constexpr int kLeftMargin = 3;
constexpr int kBlinkMs = 400;
constexpr const char *kWarningSound = "Resource\\warning.wav";

bool IsSpace(wchar character)
{
	return iswspace(static_cast<wint_t>(character)) != 0;
}

bool IsControl(wchar character)
{
	return iswcntrl(static_cast<wint_t>(character)) != 0;
}

bool ShiftHeld()
{
	IInput *input = InputService();
	return input->IsKeyDown(KEY_LSHIFT) || input->IsKeyDown(KEY_RSHIFT);
}

// An 8-bit text as wide text, terminated: a text beginning with "#" that
// names a token gives the token's text; anything else is converted (UTF-8)
// into a buffer of 1024 characters.
std::vector<wchar> TokenOrWidened(const char *text)
{
	if (text[0] == '#')
	{
		// A token without a translation falls through to the conversion below, so it appears as
		// its literal text, "#" included.
		if (const wchar *found = LocalizeService()->Find(text))
		{
			const wchar *end = found;
			while (*end)
				++end;
			std::vector<wchar> wide(found, end);
			// The copy above stopped short of the terminator, and callers read the result up to a
			// zero.
			wide.push_back(0);
			return wide;
		}
	}
	constexpr int kBufferChars = 1024;
	std::vector<wchar> wide(static_cast<size_t>(kBufferChars), 0);
	// The size goes in as bytes, not characters: 1024 characters of two bytes make 2048.
	LocalizeService()->ConvertANSIToUnicode(text, wide.data(), kBufferChars * static_cast<int>(sizeof(wchar)));
	return wide;
}

// The constexpr constructor lets these be set up before any code runs, so start-up order does not
// matter. The symbol is looked up at a key's first read and kept in its mutable field, although
// the object is const.
const SettingKey kTextHidden("textHidden");
const SettingKey kEditable("editable");
const SettingKey kMaxChars("maxchars");
const SettingKey kNumericInputOnly("NumericInputOnly");
const SettingKey kUnicode("unicode");
} // namespace

TextEntry::TextEntry(Panel *parent, const char *name) : Panel(parent, name)
{
	// Runs when the first entry is constructed and not again: a function-local static is
	// initialized once, so later instances reuse the message map filled here.
	static bool s_Registered = [] {
		ChainPanelMessageMap("TextEntry", "Panel", &TextEntry::StaticClassName);
		PanelMessageMap *map = FindOrAddPanelMessageMap("TextEntry");
		AddPanelMessageEntry(map, "DoCutSelected", &TextEntry::CutSelection, 0);
		AddPanelMessageEntry(map, "DoCopySelected", &TextEntry::CopySelection, 0);
		AddPanelMessageEntry(map, "DoPaste", &TextEntry::PasteClipboard, 0);
		AddPanelMessageEntry(map, "DoLanguageChanged", &TextEntry::HandleLanguageChanged, 1, DATATYPE_INT, "handle");
		AddPanelMessageEntry(
			map, "DoConversionModeChanged", &TextEntry::HandleConversionModeChanged, 1, DATATYPE_INT, "handle");
		AddPanelMessageEntry(
			map, "DoSentenceModeChanged", &TextEntry::HandleSentenceModeChanged, 1, DATATYPE_INT, "handle");
		AddPanelMessageEntry(
			map, "DoCompositionString", &TextEntry::HandleCompositionString, 1, DATATYPE_CONSTWCHARPTR, "string");
		AddPanelMessageEntry(map, "DoShowIMECandidates", &TextEntry::ShowCandidateMenu, 0);
		AddPanelMessageEntry(map, "DoHideIMECandidates", &TextEntry::HideCandidateMenu, 0);
		AddPanelMessageEntry(map, "DoUpdateIMECandidates", &TextEntry::UpdateCandidateMenu, 0);
		AddPanelMessageEntry(map, "SetText", &TextEntry::HandleSetText, 1, DATATYPE_CONSTWCHARPTR, "text");
		AddPanelMessageEntry(map, "ScrollBarSliderMoved", &TextEntry::HandleSliderMoved, 0);
		AddPanelMessageEntry(map, "SetState", &TextEntry::HandleSetState, 1, DATATYPE_INT, "state");
		DeclarePanelAnimClass("TextEntry", "Panel", &TextEntry::StaticClassName);
		return true;
	}();
	(void)s_Registered;
	// The list must hold at least the sentinel, which has to compare greater than a text index.
	// Loops that look for the next break then stop by themselves, and the list's count is the
	// number of lines: breaks 10 and 20 plus the sentinel make three.
	m_LineBreaks.AddToTail(kLineBreakSentinel);
	m_Cursor = 0;
	m_bCursorWasAtLineEnd = false;
	m_bCursorAtLineEnd = false;
	m_UndoCursor = 0;
	m_bBlinkHidden = false;
	m_bHiddenText = false;
	m_bEditable = true;
	m_bMouseSelecting = false;
	m_bSelectingOutside = false;
	m_BlinkPeriod = kBlinkMs;
	m_NextBlinkTime = ClockMillisAfter(SystemService()->GetTimeMillis(), m_BlinkPeriod);
	// An anchor of -1 means nothing is selected; the end has a meaning only while the anchor is 0
	// or more.
	m_SelectionAnchor = -1;
	m_SelectionEnd = -1;
	// A negative limit means no limit: the length tests apply from 0 up.
	m_MaxChars = -1;
	m_Font = m_SmallFont = 0;
	m_bTextChanged = false;
	m_bMultiline = false;
	m_bVerticalScrollBarWanted = false;
	m_pScrollBar = nullptr;
	m_CursorColor = m_DisabledTextColor = m_DisabledBgColor = Color(0, 0, 0, 0);
	m_SelectionBgColor = m_SelectionTextColor = m_OutOfFocusSelectionBgColor = Color(0, 0, 0, 0);
	m_FirstVisibleLine = 0;
	m_FirstVisibleChar = 0;
	m_bHorizontalScrolling = true;
	m_bCatchEnterKey = false;
	m_bRollingMode = false;
	m_bSendNewLines = false;
	m_RecordedWidth = 0;
	m_pEditMenu = nullptr;
	m_BreakRecalcStart = 0;
	m_FocusSelectionFlags = 0;
	m_bNumericOnly = false;
	m_bNonAsciiAllowed = false;
	m_bAdvanceAtLimit = false;
	m_Composition[0] = 0;
	m_pCandidateMenu = nullptr;
	m_SavedInputLanguage = InputService()->GetEnglishInputLanguage();
	m_bLanguageIndicatorLeft = false;
	m_LanguageIndicatorWidth = 0;
	m_bRewrapPending = false;
	m_SingleInsertAt = -1;
	SetTriplePressAllowed(true);
	SetCursorShape(3);
	// Comes last because it reads the cursor, the break list, the scroll bar pointer and the
	// scrolling flags set above.
	MoveTextEnd();
}

TextEntry::~TextEntry()
{
	// Both pointers start as null, and deleting a null pointer does nothing, so menus that were
	// not built need no test.
	delete m_pEditMenu;
	delete m_pCandidateMenu;
}

PanelMessageMap *TextEntry::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("TextEntry");
	return s_pMap;
}

PanelAnimVarMap *TextEntry::ClassAnimationMap()
{
	static PanelAnimVarMap *s_pMap = FindOrAddPanelAnimationMap("TextEntry");
	return s_pMap;
}

// Measuring.

int TextEntry::FontTall()
{
	// Without a font the height is 0. The line counts divide by this height plus one, which keeps
	// the divisor from being zero then.
	return m_Font ? SurfaceService()->GetFontTall(m_Font) : 0;
}

int TextEntry::CharWidth(wchar character)
{
	// Hidden text is measured as asterisks, control characters included, so positions do not
	// depend on the real characters. In plain text a control character takes no room, which is why
	// a line feed can sit at the head of a line without shifting it.
	if (m_bHiddenText)
		character = u'*';
	else if (IsControl(character))
		return 0;
	int a = 0, b = 0, c = 0;
	SurfaceService()->GetCharABCwide(m_Font, character, a, b, c);
	// The advance is the space before the glyph, the glyph and the space after it; the outer two
	// may be negative, so -1, 8 and 1 give 8.
	return a + b + c;
}

// Multiline text starts at the top edge; a single line is centered. A height of 24 with a font 13
// tall gives 12 - 6 = 6.
int TextEntry::TextTop()
{
	if (m_bMultiline)
		return 1;
	return Height() / 2 - FontTall() / 2;
}

void TextEntry::StartNextLine(int &x, int &y)
{
	x = kLeftMargin;
	y += FontTall() + 1;
}

// The text.

void TextEntry::AssignText(const char *text)
{
	// Null counts as empty text. The temporary vector lives until the end of this statement, so
	// its data stays valid during the call.
	AssignWideText(TokenOrWidened(text ? text : "").data());
}

// Replaces the whole text without a TextChanged signal and without an undo snapshot. The character
// limit and the numeric filter are not applied here; they belong to insertion.
void TextEntry::AssignWideText(const wchar *text)
{
	if (!text)
		text = u"";
	int length = 0;
	while (text[length])
		++length;
	m_Text.RemoveAll();
	m_Text.EnsureCapacity(length);
	for (int i = 0; i < length; ++i)
	{
		// Carriage returns are dropped, so "a\r\nb" is stored as three characters.
		if (text[i] == u'\r')
			continue;
		m_Text.AddToTail(text[i]);
		SetCharAt(text[i], m_Text.Count() - 1);
	}
	MoveTextStart();
	// Must follow the cursor move, which can plant a selection anchor when shift is held in a
	// focused entry.
	ClearSelection();
	// Storing the characters raised this flag; lowering it keeps an assignment by the program from
	// being reported as an edit.
	m_bTextChanged = false;
	ResetLineBreaks();
	RequestLayout(false, false);
}

void TextEntry::CopyWideText(wchar *buffer, int bufferBytes)
{
	// The size is in bytes and one character is kept for the terminator: 254 bytes leave room for
	// 126 characters. Longer text is cut off, and a buffer too small for the terminator is left
	// untouched.
	const int room = bufferBytes / static_cast<int>(sizeof(wchar)) - 1;
	if (!buffer || room < 0)
		return;
	const int count = std::min(room, m_Text.Count());
	for (int i = 0; i < count; ++i)
		buffer[i] = m_Text[i];
	buffer[count] = 0;
}

void TextEntry::CopyText(char *buffer, int bufferBytes)
{
	if (!buffer || bufferBytes <= 0)
		return;
	// The stored text has no terminator, so the converter gets a terminated copy.
	std::vector<wchar> wide(m_Text.begin(), m_Text.end());
	wide.push_back(0);
	LocalizeService()->ConvertUnicodeToANSI(wide.data(), buffer, bufferBytes);
}

bool TextEntry::IsAllTextSelected()
{
	return m_SelectionAnchor == 0 && m_SelectionEnd == m_Text.Count();
}

void TextEntry::SetCharAt(wchar character, int index)
{
	// A line feed changes where lines begin from here on, so the breaks are thrown away instead of
	// being patched.
	if (character == u'\n' || character == 0)
		ResetLineBreaks();
	if (index < 0)
		return;
	// Writing at the index equal to the count appends one character; rolling mode adds its
	// characters this way.
	if (index >= m_Text.Count())
		m_Text.SetCount(index + 1);
	m_Text[index] = character;
	m_bTextChanged = true;
}

// Leaves the text as one line until the next wrap, which then has to start from the first
// character. The single-insertion record goes too, because there are no old breaks left for it to
// shift.
void TextEntry::ResetLineBreaks()
{
	m_LineBreaks.RemoveAll();
	m_LineBreaks.AddToTail(kLineBreakSentinel);
	m_BreakRecalcStart = 0;
	m_SingleInsertAt = -1;
}

// Removes characters from start up to but not including end, and nothing else: cursor, selection
// and breaks are the caller's job. Both ends are clamped, so in a text of 5 the range 3 to 9
// removes two characters and a reversed range removes none.
void TextEntry::RemoveRange(int start, int end)
{
	start = std::clamp(start, 0, m_Text.Count());
	end = std::clamp(end, start, m_Text.Count());
	m_Text.RemoveMultiple(start, end - start);
}

// Filters one character, makes room if needed, stores it and records how much of the wrap is
// stale. A refused character leaves text and cursor as they were. The undo snapshot is left to the
// caller, so that a whole run of characters can share one.
void TextEntry::InsertCharacter(wchar character)
{
	if (character == u'\r')
		return;
	if ((character == u'\n' && !m_bMultiline) || character == u'\t')
		return;
	// Digits and the period pass; a minus sign, for example, gets the warning sound and is
	// dropped.
	if (m_bNumericOnly && !(character >= u'0' && character <= u'9') && character != u'.')
	{
		SurfaceService()->PlaySound(kWarningSound);
		return;
	}
	if (!m_bNonAsciiAllowed && character > 127)
		return;
	if (m_MaxChars >= 0 && m_Text.Count() >= m_MaxChars)
	{
		// At the limit, a multiline entry in rolling mode gives up old lines to make room; other
		// entries refuse the character.
		if (!(m_MaxChars >= 1 && m_bMultiline && m_bRollingMode))
		{
			SurfaceService()->PlaySound(kWarningSound);
			return;
		}
		DropOldestLines();
	}
	// Must be read after the oldest lines were dropped, since that shortens the text and moves the
	// cursor. Rolling mode appends at the end wherever the cursor stands.
	const int at = m_bRollingMode ? m_Text.Count() : m_Cursor;
	if (m_bRollingMode)
	{
		SetCharAt(character, m_Text.Count());
		m_Cursor = m_Text.Count();
	}
	else
	{
		// A zero opens the gap and SetCharAt then fills it, so the line feed handling there runs
		// for insertions as well.
		m_Text.InsertAt(m_Cursor, 0);
		SetCharAt(character, m_Cursor);
		++m_Cursor;
	}
	// Storing the line feed has just discarded the breaks, so the text is wrapped at once and the
	// cursor's line below is read from real breaks.
	if (character == u'\n')
		RecalculateLineBreaks();
	// An unlimited entry holds -1 as its limit, which a count cannot equal, so the focus moves on
	// only from a limited one.
	if (m_bAdvanceAtLimit && m_Text.Count() == m_MaxChars)
		FocusNextSibling(0);
	ScrollRight();
	m_bTextChanged = true;
	// Wrapping changes only from the line before the cursor's on. Breaks
	// after the first change since the last wrap are stale: a later
	// insertion never moves the start past an earlier one's.
	// The line is read from breaks made before the insertion, so a kept
	// break must also lie before the inserted character.
	int start = m_Cursor == m_Text.Count() ? std::max(0, m_LineBreaks.Count() - 2) : std::max(0, CursorLine() - 2);
	start = std::min(start, m_LineBreaks.Count() - 1);
	// Index 0 means wrapping from the first character. With breaks at 10, 20 and 30 and a
	// character appended at 35, start is 2: the break at 30 is kept and wrapping resumes there.
	// Had the character gone in at 30, the loop would step back to the break at 20.
	while (start > 0 && m_LineBreaks[start] >= at)
		--start;
	// Several insertions can come before the next wrap. The lowest start wins, because breaks
	// after the earliest change are already out of date.
	m_BreakRecalcStart = m_bRewrapPending ? std::min(m_BreakRecalcStart, start) : start;
	// Only a lone insertion since the last wrap leaves the old breaks usable.
	// (A line feed has rewrapped the text already.)
	m_SingleInsertAt = m_bRewrapPending || character == u'\n' ? -1 : at;
	m_bRewrapPending = true;
	LayoutScrollBar();
	ResetCursorBlink();
	Repaint();
}

void TextEntry::DropOldestLines()
{
	// Each pass drops the first line with the character at its break.
	while (m_Text.Count() > m_MaxChars)
	{
		// A start of 0 can mean the list holds just the sentinel, so the text is wrapped before
		// its first break is read.
		if (m_BreakRecalcStart == 0)
			RecalculateLineBreaks();
		int lineEnd = m_LineBreaks[0];
		// A first break beyond the text is the sentinel: either the text is one line or the breaks
		// are stale. Wrapping from the beginning settles which.
		if (lineEnd > m_Text.Count())
		{
			m_BreakRecalcStart = 0;
			RecalculateLineBreaks();
			lineEnd = m_LineBreaks[0];
		}
		// A first break at 10 drops eleven characters, indexes 0 to 10.
		const int dropped = lineEnd + 1;
		// Dropping the line would empty the text, so the loop ends and the character-wise trim
		// below takes over.
		if (dropped >= m_Text.Count())
			break;
		DropFront(dropped);
		RecalculateLineBreaks();
	}
	// A text that keeps no whole line to drop loses its oldest characters.
	const int excess = m_Text.Count() - m_MaxChars;
	// Seven characters with a limit of five lose the first two here.
	if (excess > 0)
		DropFront(excess);
}

// Shifts the indexes along with the text: after 11 characters go, an anchor at 12 becomes 1 and a
// cursor at 5 becomes 0. A selection end that would land at 0 or below becomes -1, and an anchor
// of -1 ends the selection. The breaks are discarded because their positions have moved.
void TextEntry::DropFront(int count)
{
	RemoveRange(0, count);
	m_SelectionAnchor = m_SelectionAnchor - count <= 0 ? -1 : m_SelectionAnchor - count;
	m_SelectionEnd = m_SelectionEnd - count <= 0 ? -1 : m_SelectionEnd - count;
	m_Cursor = std::max(0, m_Cursor - count);
	ResetLineBreaks();
}

void TextEntry::InsertWideText(const wchar *text)
{
	if (!text)
		return;
	// One snapshot before the loop makes a single undo take back the whole insertion, not just its
	// last character.
	SaveUndoSnapshot();
	for (const wchar *at = text; *at; ++at)
		InsertCharacter(*at);
	// If the filters refused the whole text and no earlier change is waiting, there is nothing to
	// report.
	if (m_bTextChanged)
		SendTextChanged();
}

void TextEntry::InsertText(const char *text)
{
	if (text)
		InsertWideText(TokenOrWidened(text).data());
}

// Removes the character before the cursor and ignores a selection; the key handler calls
// DeleteSelection instead when there is one.
void TextEntry::DeleteBackward()
{
	if (!IsEditable() || m_Cursor == 0 || m_Text.Count() == 0)
		return;
	SaveUndoSnapshot();
	m_Cursor = std::min(m_Cursor, m_Text.Count());
	m_Text.Remove(m_Cursor - 1);
	// With the cursor at the left edge the deletion would happen out of sight. Scrolling back six
	// characters, from 10 to 4 for instance, shows what comes before it.
	if (m_Cursor == m_FirstVisibleChar)
		m_FirstVisibleChar = std::max(0, m_FirstVisibleChar - 6);
	--m_Cursor;
	m_bTextChanged = true;
	// Unlike an insertion, a deletion does not reuse old breaks, so the next wrap starts over.
	ResetLineBreaks();
	LayoutScrollBar();
	ResetCursorBlink();
	Repaint();
}

void TextEntry::DeleteForward()
{
	if (!IsEditable() || m_Text.Count() == 0)
		return;
	int start, end;
	if (!SelectedRange(start, end))
	{
		// With nothing selected, the character at the cursor is treated as a range of one, so both
		// cases share EraseRange.
		if (m_Cursor >= m_Text.Count())
			return;
		start = m_Cursor;
		end = m_Cursor + 1;
	}
	EraseRange(start, end);
}

void TextEntry::DeleteSelection()
{
	int start, end;
	if (!IsEditable() || m_Text.Count() == 0 || !SelectedRange(start, end))
		return;
	EraseRange(start, end);
}

// Common end of the forward and selection deletions. The snapshot has to precede the removal. The
// cursor goes to the start of the range, which suits a selection made in either direction because
// SelectedRange puts the ends in order.
void TextEntry::EraseRange(int start, int end)
{
	SaveUndoSnapshot();
	RemoveRange(start, end);
	ClearSelection();
	ResetCursorBlink();
	m_Cursor = std::min(start, m_Text.Count());
	m_bTextChanged = true;
	ResetLineBreaks();
	LayoutScrollBar();
}

void TextEntry::ClearSelection()
{
	// The end may stay as it is: SelectedRange looks at the anchor first and reports no selection.
	m_SelectionAnchor = -1;
	Repaint();
}

// There is one level of undo: a new snapshot replaces the last one.
void TextEntry::SaveUndoSnapshot()
{
	m_UndoText = m_Text;
	m_UndoCursor = m_Cursor;
}

// The snapshot is not swapped with the current text, so there is no redo, and a second undo
// without an edit in between restores the same text.
void TextEntry::UndoEdit()
{
	// Held to the length of the text about to be put back, not the one being replaced.
	m_Cursor = std::min(m_UndoCursor, m_UndoText.Count());
	m_Text = m_UndoText;
	// The breaks kept from before belong to another text.
	ResetLineBreaks();
	RequestLayout(false, false);
	Repaint();
	ClearSelection();
}

bool TextEntry::SelectedRange(int &start, int &end)
{
	if (m_SelectionAnchor < 0)
		return false;
	// The end may lie before the anchor after a selection made leftwards: anchor 9 and end 4 give
	// 4 to 9. An anchor equal to the end still returns true, with an empty range.
	start = std::min(m_SelectionAnchor, m_SelectionEnd);
	end = std::max(m_SelectionAnchor, m_SelectionEnd);
	// Ends are held to the text: a stale end never reaches past it.
	start = std::clamp(start, 0, m_Text.Count());
	end = std::clamp(end, start, m_Text.Count());
	return true;
}

void TextEntry::SendTextChanged()
{
	SignalActionTargets(new KeyValues("TextChanged"));
	m_bTextChanged = false;
	// The layout pass asked for here is what brings stale breaks up to date after an edit.
	RequestLayout(false, false);
}

void TextEntry::SetEntryFont(FontId font)
{
	m_Font = font;
	// Widths change with the font: wrapping starts over.
	ResetLineBreaks();
	RequestLayout(false, false);
	Repaint();
}

void TextEntry::SetTextHidden(bool state)
{
	m_bHiddenText = state;
	Repaint();
}

bool TextEntry::IsEditable()
{
	return m_bEditable && IsEnabledState();
}

// Shows the cursor and restarts the period, so it stays visible for a full period after a move or
// an edit.
void TextEntry::ResetCursorBlink()
{
	m_bBlinkHidden = false;
	m_NextBlinkTime = ClockMillisAfter(SystemService()->GetTimeMillis(), m_BlinkPeriod);
}

void TextEntry::HandleSetState(int state)
{
	// The longest int, "-2147483648", needs 12 characters with its terminator.
	char text[32];
	snprintf(text, sizeof(text), "%d", state);
	AssignText(text);
}

void TextEntry::SelectAllOnNextFocus(bool state)
{
	// Bit 1 asks for a selection at the next focus, and HandleSetFocus clears it after use unless
	// bit 2 is set.
	m_FocusSelectionFlags = static_cast<unsigned char>(state ? (m_FocusSelectionFlags | 1) : (m_FocusSelectionFlags & ~1));
}

void TextEntry::SelectAllOnEveryFocus(bool state)
{
	// The value 3 sets both bits, so the request survives being served.
	m_FocusSelectionFlags = state ? 3 : 0;
}

void TextEntry::SelectAllText(bool resetCursor)
{
	if (resetCursor)
		m_Cursor = 0;
	// An empty text gets no anchor, so it does not count as selected.
	m_SelectionAnchor = m_Text.Count() == 0 ? -1 : 0;
	m_SelectionEnd = m_Text.Count();
}

void TextEntry::SelectNoText()
{
	m_SelectionAnchor = -1;
	m_SelectionEnd = 0;
}

void TextEntry::SizeToText()
{
	if (m_bMultiline)
		return;
	RequestLayout(true, false);
	// Three characters 8 wide in a font 13 tall give a panel of 30 by 17: 6 + 24 wide and 13 + 4
	// tall.
	int wide = 6;
	for (wchar character : m_Text)
		wide += CharWidth(character);
	Resize(wide, FontTall() + 4);
	RequestLayout(true, false);
}

void TextEntry::SizeToLines()
{
	RequestLayout(true, false);
	// The sentinel stands for the last line, so the count of the list is the count of lines. Three
	// lines in a font 13 tall give 3 * 14 + 3 = 45.
	SetHeight(m_LineBreaks.Count() * (FontTall() + 1) + 3);
	RequestLayout(true, false);
}

// Lines.

bool TextEntry::IsLineBreak(int index)
{
	for (int i = 0; i < m_LineBreaks.Count(); ++i)
	{
		if (m_LineBreaks[i] == index)
			return true;
		// The breaks ascend, so the search can stop at the first larger one.
		if (m_LineBreaks[i] > index)
			return false;
	}
	return false;
}

int TextEntry::CursorLine()
{
	int line = 0;
	for (int i = 0; i < m_LineBreaks.Count() && m_LineBreaks[i] <= m_Cursor; ++i)
		++line;
	// The end of the text is left out because moving there sets the flag too, though the cursor
	// really is on the last line.
	if (m_bCursorAtLineEnd && m_Cursor != m_Text.Count() && line > 0)
		--line;
	return line;
}

int TextEntry::CurrentLineStart()
{
	if (!m_bMultiline)
		return m_FirstVisibleChar;
	int start = 0;
	for (int i = 0; i < m_LineBreaks.Count(); ++i)
	{
		const int lineBreak = m_LineBreaks[i];
		// The saved flag is read, since the key handler has cleared the live one by now. A cursor
		// at the end of a wrapped line must not take the break under it for its own start.
		if (lineBreak > m_Cursor || (lineBreak == m_Cursor && m_bCursorWasAtLineEnd))
			break;
		start = lineBreak;
	}
	return std::min(start, m_Text.Count());
}

int TextEntry::CurrentLineEnd()
{
	// Already at the end of a wrapped line: searching for the next larger break would jump to the
	// end of the line below.
	if (IsLineBreak(m_Cursor) && m_bCursorWasAtLineEnd)
		return m_Cursor;
	for (int i = 0; i < m_LineBreaks.Count(); ++i)
	{
		if (m_LineBreaks[i] > m_Cursor)
			return std::min(m_LineBreaks[i], m_Text.Count());
	}
	return m_Text.Count();
}

// Rebuilds the break list by walking the text and adding up widths. It keeps the breaks before the
// recorded start and, after one typed character, reuses old ones past the next line feed. A word
// that does not fit moves to the next line; a word too long for a line is split.
void TextEntry::RecalculateLineBreaks()
{
	// These texts are not wrapped. Returning here leaves the list and the pending mark alone.
	if (!m_bMultiline || m_bHiddenText || m_Text.Count() == 0)
		return;
	// A panel 100 wide with a scroll bar of 15 leaves 83 for the text.
	int usable = Width() - 2;
	if (m_pScrollBar && m_bVerticalScrollBarWanted)
		usable -= m_pScrollBar->Width();
	int start = 0;
	// After one typed character the old breaks past it still hold, one
	// place on, from the first line feed beyond it: wrapping resumes the
	// same from every line feed.
	const int typedAt = m_bRewrapPending ? m_SingleInsertAt : -1;
	CUtlVector<int> &oldBreaks = m_OldBreaks;
	oldBreaks.RemoveAll();
	// Breaks before the recalculation start still hold; a start past the
	// real breaks or past the text starts over.
	if (m_BreakRecalcStart > 0 && m_BreakRecalcStart < m_LineBreaks.Count() - 1 &&
		m_LineBreaks[m_BreakRecalcStart] <= m_Text.Count())
	{
		// Copies the breaks past the start without the sentinel. For breaks 10, 20, 30, 40 with a
		// start of 1, the list counts 5, so 5 - 1 - 2 = 2 are copied: 30 and 40.
		if (typedAt >= 0)
			oldBreaks.AddMultipleToTail(m_LineBreaks.Count() - m_BreakRecalcStart - 2,
				m_LineBreaks.Base() + m_BreakRecalcStart + 1);
		m_LineBreaks.RemoveMultiple(m_BreakRecalcStart + 1, m_LineBreaks.Count() - m_BreakRecalcStart - 1);
		start = m_LineBreaks[m_BreakRecalcStart];
	}
	else
	{
		if (typedAt >= 0 && m_LineBreaks.Count() > 1)
			oldBreaks.AddMultipleToTail(m_LineBreaks.Count() - 1, m_LineBreaks.Base());
		m_LineBreaks.RemoveAll();
	}
	int nextOld = 0;
	const int count = m_Text.Count();
	int lineStart = start;
	// A kept break at a line feed is already in the list; walking over that character again would
	// add it twice.
	if (start < count && (m_Text[start] == u'\r' || m_Text[start] == u'\n'))
		++start;
	int x = kLeftMargin;
	// Holds -1 between words. Together with wordBeganLine it tells whether a word can be moved
	// down whole or already had a line to itself.
	int wordStart = -1;
	bool lineJustStarted = true;
	bool wordBeganLine = true;
	for (int i = start; i < count; ++i)
	{
		const wchar character = m_Text[i];
		if (IsSpace(character))
			wordStart = -1;
		else if (wordStart < 0)
		{
			wordStart = i;
			wordBeganLine = lineJustStarted;
		}
		const bool control = IsControl(character);
		const int w = control ? 0 : CharWidth(character);
		if (!control)
			lineJustStarted = false;
		const bool newLine = character == u'\r' || character == u'\n';
		// The test against lineStart gives a line at least one character, so the wrap moves on
		// even when a glyph is wider than the panel.
		if (newLine || (x + w >= usable && i > lineStart))
		{
			x = kLeftMargin;
			// The break goes right at this character for a line feed, for a space, or in the
			// middle of a word that already fills its line, since moving such a word down would
			// gain nothing.
			if (newLine || wordStart < 0 || wordBeganLine || wordStart <= lineStart)
			{
				m_LineBreaks.AddToTail(i);
				lineStart = i;
				// A line feed takes no room, so the next word still counts as beginning the line;
				// a visible character has used that place.
				lineJustStarted = control;
				// The inserted character moved the rest one place on, so this line feed stood at i
				// - 1 before. With old breaks 10, 25 and 40 and a character typed at 5, the feed
				// is met at 26 and matches 25. The old break at 40 is then added as 41 and the
				// walk ends.
				if (newLine && typedAt >= 0 && i - 1 >= typedAt)
				{
					while (nextOld < oldBreaks.Count() && oldBreaks[nextOld] < i - 1)
						++nextOld;
					if (nextOld < oldBreaks.Count() && oldBreaks[nextOld] == i - 1)
					{
						for (int k = nextOld + 1; k < oldBreaks.Count(); ++k)
							m_LineBreaks.AddToTail(oldBreaks[k] + 1);
						break;
					}
				}
			}
			else
			{
				// The word moves whole to the next line.
				m_LineBreaks.AddToTail(wordStart);
				// Goes back to the word's first character, counts its width here and resumes with
				// the second. With 8-pixel characters and 50 usable, "ab cdef" overflows at index
				// 5; the word began at 3, so 3 becomes the break and x is 11 after "c". Marking
				// the word as the line's beginning makes a further overflow split it instead of
				// moving it again, which would not end.
				lineStart = wordStart;
				wordBeganLine = true;
				lineJustStarted = false;
				i = wordStart;
				x += CharWidth(m_Text[i]);
				continue;
			}
		}
		x += w;
	}
	m_LineBreaks.AddToTail(kLineBreakSentinel);
	// Cleared when a wrap runs to its end; until then, further insertions keep lowering the start.
	m_bRewrapPending = false;
	m_SingleInsertAt = -1;
	LayoutScrollBar();
}

// Scrolling.

void TextEntry::SetVerticalScrollBar(bool state)
{
	m_bVerticalScrollBarWanted = state;
	if (state)
	{
		// Made on first use and afterwards just shown or hidden. The pointer alone does not tell
		// that the bar is in use, which is why other methods test the wanted flag as well.
		if (!m_pScrollBar)
		{
			m_pScrollBar = new ScrollBar(this, "ScrollBar", true);
			m_pScrollBar->AddActionTarget(this);
		}
		m_pScrollBar->SetVisibleState(true);
	}
	else if (m_pScrollBar)
		m_pScrollBar->SetVisibleState(false);
	RequestLayout(false, false);
}

void TextEntry::LayoutScrollBar()
{
	if (!m_pScrollBar || !m_bVerticalScrollBarWanted)
		return;
	int left, top, right, bottom;
	GetInsetMargins(left, top, right, bottom);
	const int barWide = m_pScrollBar->Width();
	m_pScrollBar->PlaceAndResize(Width() - right - barWide, 0, barWide, Height() - top - bottom);
	// A height of 100 with a font 13 tall shows 100 / 14 = 7 lines.
	const int shown = Height() / (FontTall() + 1);
	const int lines = m_LineBreaks.Count();
	if (lines <= shown)
	{
		m_pScrollBar->SetEnabledState(false);
		m_pScrollBar->SetScrollRange(0, lines);
		m_pScrollBar->SetRangeWindow(lines);
		m_pScrollBar->SetScrollValue(0);
	}
	else
	{
		m_pScrollBar->SetScrollRange(0, lines);
		m_pScrollBar->SetRangeWindow(shown);
		m_pScrollBar->SetEnabledState(true);
		m_pScrollBar->SetArrowStep(1);
		const int line = CursorLine();
		int value = m_pScrollBar->ScrollValue();
		if (line < value)
			value = line;
		else if (line >= value + shown)
			value = line - shown + 1;
		m_pScrollBar->SetScrollValue(value);
	}
	m_pScrollBar->RequestLayout(false, false);
	m_pScrollBar->Repaint();
}

void TextEntry::MoveScrollBar(int steps)
{
	// Positive steps scroll towards the top, three lines for each.
	if (m_pScrollBar)
		m_pScrollBar->SetScrollValue(m_pScrollBar->ScrollValue() - steps * 3);
}

// Returns the index of the first character to show and sets its line. It is more than a query: it
// also updates the stored scroll position, so measuring a position can scroll the text.
int TextEntry::FirstVisibleIndex(int &line)
{
	const bool hasBar = m_pScrollBar && m_bVerticalScrollBarWanted;
	// The scroll bar decides, except while a drag selects outside the panel; then the view has to
	// follow the cursor.
	if (hasBar && !m_bSelectingOutside)
		m_FirstVisibleLine = m_pScrollBar->ScrollValue();
	else
	{
		const int shown = Height() / (FontTall() + 1);
		const int lines = m_LineBreaks.Count();
		if (lines <= shown)
		{
			if (!m_bMultiline)
			{
				m_FirstVisibleChar = std::clamp(m_FirstVisibleChar, 0, m_Text.Count());
				if (m_Cursor < m_FirstVisibleChar)
					m_FirstVisibleChar = m_Cursor;
				// Advance until the text up to the cursor is narrower than
				// the panel.
				for (;;)
				{
					int wide = kLeftMargin;
					for (int i = m_FirstVisibleChar; i < m_Cursor && i < m_Text.Count(); ++i)
						wide += CharWidth(m_Text[i]);
					if (wide < Width() || m_FirstVisibleChar >= m_Cursor)
						break;
					++m_FirstVisibleChar;
				}
				// A panel without width fits nothing: the walk stopped at the
				// cursor, and the character before it stays first.
				if (Width() <= 0 && m_FirstVisibleChar > 0)
					--m_FirstVisibleChar;
			}
			m_FirstVisibleLine = 0;
		}
		else
		{
			const int cursorLine = CursorLine();
			if (hasBar)
			{
				// Moves three lines per call towards the cursor, so a drag held outside keeps
				// scrolling from tick to tick.
				if (cursorLine < m_FirstVisibleLine)
					MoveScrollBar(1);
				else if (cursorLine >= m_FirstVisibleLine + shown)
					MoveScrollBar(-1);
				m_FirstVisibleLine = m_pScrollBar->ScrollValue();
			}
			else if (cursorLine < m_FirstVisibleLine)
				m_FirstVisibleLine = cursorLine;
			else if (cursorLine >= m_FirstVisibleLine + shown)
				m_FirstVisibleLine = cursorLine - shown + 1;
		}
	}
	m_FirstVisibleLine = std::clamp(m_FirstVisibleLine, 0, std::max(0, m_LineBreaks.Count() - 1));
	line = m_FirstVisibleLine;
	if (!m_bHorizontalScrolling)
		return 0;
	if (m_bMultiline)
		return line == 0 ? 0 : std::min(m_LineBreaks[line - 1], m_Text.Count());
	return std::clamp(m_FirstVisibleChar, 0, m_Text.Count());
}

void TextEntry::ScrollRight()
{
	if (!m_bHorizontalScrolling || m_bMultiline || Width() <= 0)
		return;
	int x, y;
	CursorToPixel(m_Cursor, x, y);
	// The position depends on the first visible character, so it is measured again after each
	// step. The walk ends at the latest when the cursor's own character comes first.
	while (x >= Width() - 1 && m_FirstVisibleChar < m_Cursor)
	{
		++m_FirstVisibleChar;
		CursorToPixel(m_Cursor, x, y);
	}
}

// Needs no measuring: a cursor before the first visible character simply becomes the first one
// shown.
void TextEntry::ScrollLeft()
{
	if (m_Cursor < m_FirstVisibleChar)
		m_FirstVisibleChar = std::max(0, m_Cursor);
}

void TextEntry::ScrollLeftForResize()
{
	if (m_bMultiline)
		return;
	// Measured directly: the cursor's pixel walk would scroll on its own.
	const int cursor = std::clamp(m_Cursor, 0, m_Text.Count());
	m_FirstVisibleChar = std::clamp(m_FirstVisibleChar, 0, cursor);
	int wide = kLeftMargin;
	for (int i = m_FirstVisibleChar; i < cursor; ++i)
		wide += CharWidth(m_Text[i]);
	// Brings hidden characters back while they fit to the left of the cursor. With 60 pixels used,
	// a width of 100 and characters 8 wide, four return, reaching 92; a fifth would make 100,
	// which is not below 99.
	while (m_FirstVisibleChar > 0)
	{
		const int grown = wide + CharWidth(m_Text[m_FirstVisibleChar - 1]);
		if (grown >= Width() - 1)
			break;
		wide = grown;
		--m_FirstVisibleChar;
	}
}

// Geometry.

void TextEntry::CursorToPixel(int index, int &x, int &y)
{
	int line;
	const int first = FirstVisibleIndex(line);
	x = kLeftMargin;
	y = TextTop();
	// The break with the same number as a line is the one that ends it.
	int nextBreak = line;
	const int count = m_Text.Count();
	for (int i = first; i < count; ++i)
	{
		// Tested before the break, so an index on a break is placed at the end of the upper line,
		// unless it is the first visible character.
		if (i == index)
			break;
		while (nextBreak < m_LineBreaks.Count() && m_LineBreaks[nextBreak] < i)
			++nextBreak;
		if (m_bMultiline && nextBreak < m_LineBreaks.Count() && m_LineBreaks[nextBreak] == i)
		{
			StartNextLine(x, y);
			++nextBreak;
		}
		x += CharWidth(m_Text[i]);
	}
	if (m_bLanguageIndicatorLeft)
		x += m_LanguageIndicatorWidth;
}

// Finds the text index nearest to a point in the panel by the same walk as CursorToPixel. It also
// sets m_bCursorAtLineEnd, so callers that need the old value must save it beforehand.
int TextEntry::PixelToCursor(int x, int y)
{
	x = std::clamp(x, 0, Width() + 100);
	y = std::clamp(y, 0, Height());
	m_bCursorAtLineEnd = false;
	int line;
	const int first = FirstVisibleIndex(line);
	const int top = TextTop();
	const int band = FontTall() + 1;
	int cx = kLeftMargin, cy = top;
	bool onLine = y < cy + band;
	int nextBreak = line;
	const int count = m_Text.Count();
	for (int i = first; i < count; ++i)
	{
		while (nextBreak < m_LineBreaks.Count() && m_LineBreaks[nextBreak] < i)
			++nextBreak;
		if (m_bMultiline && nextBreak < m_LineBreaks.Count() && m_LineBreaks[nextBreak] == i)
		{
			// The line under the pointer ended before x was reached: the click was to the right of
			// its text. The flag keeps the cursor on this line, not at the start of the next.
			if (onLine)
			{
				m_bCursorAtLineEnd = true;
				return i;
			}
			StartNextLine(cx, cy);
			++nextBreak;
			onLine = y >= cy && y < cy + band;
		}
		if (onLine)
		{
			if (x < kLeftMargin || y < top)
				return i;
			// The nearer edge wins: for a character at 20 that is 8 wide, x = 23 goes before it
			// and x = 24 after it.
			const int w = CharWidth(m_Text[i]);
			if (x < cx + w / 2)
				return i;
			cx += w;
			continue;
		}
		cx += CharWidth(m_Text[i]);
	}
	// Reached for a point past the end of the last line or below it.
	return count;
}

// Cursor movements.

bool TextEntry::CheckSelection(bool fromMouse)
{
	// With shift, the first move plants the anchor where the cursor stands, so this has to be
	// called before the cursor moves. Later moves find the anchor set and just extend the
	// selection.
	if (HasKeyFocus() && ShiftHeld())
	{
		if (m_SelectionAnchor < 0)
			m_SelectionAnchor = m_Cursor;
		return true;
	}
	// A press inside the selection of a drag source keeps the selection: a
	// drag may start from it.
	if (fromMouse && IsDragAllowed() && FindDragSource() == this)
		return false;
	m_SelectionAnchor = -1;
	return true;
}

void TextEntry::AdjustLeft()
{
	if (m_bMultiline || !m_bHorizontalScrolling)
		return;
	if (m_Cursor < m_FirstVisibleChar)
		m_FirstVisibleChar = std::max(0, m_Cursor);
}

void TextEntry::AdjustRight()
{
	if (!m_bHorizontalScrolling || m_bMultiline || Width() == 0)
		return;
	int x, y;
	CursorToPixel(m_Cursor, x, y);
	if (x >= Width() - 1)
	{
		// The first step shows one more character even if that is not enough; ScrollRight
		// continues until the cursor fits.
		m_FirstVisibleChar = std::min(m_FirstVisibleChar + 1, m_Cursor);
		ScrollRight();
	}
}

void TextEntry::MoveCursorLeft()
{
	CheckSelection(false);
	// From the start of a wrapped line, the first press changes just the side of the break. With a
	// break at 10 the stops are 11, 10 on the lower line, 10 on the upper line, then 9.
	if (IsLineBreak(m_Cursor) && !m_bCursorWasAtLineEnd)
		m_bCursorAtLineEnd = true;
	else
		m_Cursor = std::max(0, m_Cursor - 1);
	AdjustLeft();
	if (!m_bMultiline && m_bHorizontalScrolling)
		LayoutScrollBar();
	ResetCursorBlink();
	Repaint();
}

void TextEntry::MoveCursorRight()
{
	CheckSelection(false);
	const int count = m_Text.Count();
	// The mirror of moving left: from 9 the stops are 10 at the end of the upper line, 10 at the
	// start of the lower one, then 11.
	if (IsLineBreak(m_Cursor) && m_bCursorWasAtLineEnd)
		m_bCursorAtLineEnd = false;
	else if (IsLineBreak(m_Cursor))
		m_Cursor = std::min(count, m_Cursor + 1);
	else
	{
		m_Cursor = std::min(count, m_Cursor + 1);
		if (IsLineBreak(m_Cursor) && !m_bCursorWasAtLineEnd)
			m_bCursorAtLineEnd = true;
	}
	AdjustRight();
	if (m_bHorizontalScrolling)
		LayoutScrollBar();
	ResetCursorBlink();
	Repaint();
}

void TextEntry::MoveCursorUp()
{
	CheckSelection(false);
	if (m_bCursorWasAtLineEnd)
	{
		if (CursorLine() == 1)
		{
			m_bCursorAtLineEnd = true;
			return;
		}
		// One step back puts the index inside the line the cursor is shown on, so the line number
		// and the x below refer to that line.
		m_Cursor = std::max(0, m_Cursor - 1);
	}
	int x, y;
	CursorToPixel(m_Cursor, x, y);
	MoveCursorToLine(CursorLine() - 1, x);
}

void TextEntry::MoveCursorDown()
{
	CheckSelection(false);
	if (m_bCursorWasAtLineEnd)
		m_Cursor = std::max(0, m_Cursor - 1);
	int x, y;
	CursorToPixel(m_Cursor, x, y);
	MoveCursorToLine(CursorLine() + 1, x);
	// Gives back the step taken above when the cursor lands short of the new line's end.
	if (m_bCursorWasAtLineEnd && !m_bCursorAtLineEnd)
		m_Cursor = std::min(m_Text.Count(), m_Cursor + 1);
	LayoutScrollBar();
}

void TextEntry::MoveCursorToLine(int line, int pixelX)
{
	// Holding the line to the list makes a move up from the top or down from the bottom stay on
	// the same line.
	line = std::clamp(line, 0, std::max(0, m_LineBreaks.Count() - 1));
	m_bCursorAtLineEnd = false;
	int x = kLeftMargin;
	int current = 0;
	int nextBreak = 0;
	const int count = m_Text.Count();
	bool placed = false;
	for (int i = 0; i < count && !placed; ++i)
	{
		// The break that ends the wanted line came before pixelX was reached, so the line is
		// shorter than the old column and the cursor stops at its end.
		while (m_bMultiline && nextBreak < m_LineBreaks.Count() && m_LineBreaks[nextBreak] == i)
		{
			if (current == line)
			{
				m_Cursor = i;
				m_bCursorAtLineEnd = true;
				placed = true;
				break;
			}
			++current;
			++nextBreak;
			x = kLeftMargin;
		}
		if (placed)
			break;
		const int w = CharWidth(m_Text[i]);
		if (current == line && x + w / 2 > pixelX)
		{
			m_Cursor = i;
			placed = true;
			break;
		}
		x += w;
	}
	// The last line has no real break after it, so a column beyond its text ends up here.
	if (!placed)
		MoveTextEnd();
	LayoutScrollBar();
	ResetCursorBlink();
	Repaint();
}

void TextEntry::MoveWordRight()
{
	CheckSelection(false);
	const int count = m_Text.Count();
	// In "one two" from 0, this steps to 1, the loop reaches the space at 3, and the step after it
	// lands on 4, the start of "two".
	m_Cursor = std::min(count, m_Cursor + 1);
	while (m_Cursor < count && !IsSpace(m_Text[m_Cursor]))
		++m_Cursor;
	m_Cursor = std::min(count, m_Cursor + 1);
	while (m_Cursor < count && IsSpace(m_Text[m_Cursor]))
		++m_Cursor;
	AdjustRight();
	LayoutScrollBar();
	ResetCursorBlink();
	Repaint();
}

void TextEntry::MoveWordLeft()
{
	if (m_Cursor <= 0)
		return;
	CheckSelection(false);
	const int from = m_Cursor;
	// In "one two" from 7, this goes to 6 and the loops stop on the space at 3; the last step
	// forward then gives 4. The second bound keeps the index inside the text if the cursor lies
	// past it.
	m_Cursor = std::min(m_Cursor - 1, m_Text.Count() - 1);
	while (m_Cursor > 0 && IsSpace(m_Text[m_Cursor]))
		--m_Cursor;
	while (m_Cursor > 0 && !IsSpace(m_Text[m_Cursor]))
		--m_Cursor;
	// Stop on the word's first character.
	if (m_Cursor >= 0 && m_Cursor < m_Text.Count() && IsSpace(m_Text[m_Cursor]) && m_Cursor + 1 < from)
		++m_Cursor;
	m_Cursor = std::max(0, m_Cursor);
	AdjustLeft();
	LayoutScrollBar();
	ResetCursorBlink();
	Repaint();
}

void TextEntry::MoveLineStart()
{
	CheckSelection(false);
	m_Cursor = CurrentLineStart();
	m_FirstVisibleChar = m_Cursor;
	m_bCursorAtLineEnd = false;
	LayoutScrollBar();
	ResetCursorBlink();
	Repaint();
}

void TextEntry::MoveLineEnd()
{
	CheckSelection(false);
	m_Cursor = CurrentLineEnd();
	// Without the flag, a cursor on a wrap would be taken for the start of the next line.
	m_bCursorAtLineEnd = true;
	AdjustRight();
	LayoutScrollBar();
	ResetCursorBlink();
	Repaint();
}

void TextEntry::MoveTextStart()
{
	CheckSelection(false);
	m_Cursor = 0;
	m_FirstVisibleChar = 0;
	m_bCursorAtLineEnd = false;
	LayoutScrollBar();
	ResetCursorBlink();
	Repaint();
}

void TextEntry::MoveTextEnd()
{
	CheckSelection(false);
	m_Cursor = m_Text.Count();
	m_bCursorAtLineEnd = true;
	AdjustRight();
	LayoutScrollBar();
	ResetCursorBlink();
	Repaint();
}

// Keyboard.

void TextEntry::SendNewLine()
{
	if (m_bSendNewLines)
		SignalActionTargets(new KeyValues("TextNewLine"));
}

// Runs the editing and movement keys, then a common tail extends the selection, reports changes
// and passes unused keys to the base class.
void TextEntry::HandleKeyCodeTyped(KeyCode code)
{
	// The movement methods read the saved copy to know which side of a break the cursor was on,
	// and set the live flag anew where it applies.
	m_bCursorWasAtLineEnd = m_bCursorAtLineEnd;
	m_bCursorAtLineEnd = false;
	IInput *input = InputService();
	const bool shift = input->IsKeyDown(KEY_LSHIFT) || input->IsKeyDown(KEY_RSHIFT);
	const bool control = input->IsKeyDown(KEY_LCONTROL) || input->IsKeyDown(KEY_RCONTROL);
	const bool alt = input->IsKeyDown(KEY_LALT) || input->IsKeyDown(KEY_RALT);
	bool passOn = false;
	bool newLine = false;
	if (control)
	{
		switch (code)
		{
		case KEY_A:
			m_SelectionAnchor = m_Text.Count() == 0 ? -1 : 0;
			m_SelectionEnd = m_Cursor = m_Text.Count();
			Repaint();
			break;
		case KEY_C:
		case KEY_INSERT:
			CopySelection();
			break;
		case KEY_V:
			DeleteSelection();
			PasteClipboard();
			break;
		case KEY_X:
			// The copy must come first, since the deletion clears the selection.
			CopySelection();
			DeleteSelection();
			break;
		case KEY_Z:
			UndoEdit();
			break;
		case KEY_ENTER:
			if (m_bMultiline)
			{
				DeleteSelection();
				SaveUndoSnapshot();
				InsertCharacter(u'\n');
				newLine = true;
			}
			break;
		case KEY_HOME:
			MoveTextStart();
			break;
		case KEY_END:
			MoveTextEnd();
			break;
		case KEY_PAGEUP:
		case KEY_PAGEDOWN:
			if (m_bNonAsciiAllowed)
				ChangeInputLanguage(code == KEY_PAGEUP);
			break;
		case KEY_UP:
		case KEY_DOWN:
			if (m_bNonAsciiAllowed)
				ToggleEnglishInput();
			else
				passOn = true;
			break;
		case KEY_LEFT:
			MoveWordLeft();
			break;
		case KEY_RIGHT:
			MoveWordRight();
			break;
		default:
			passOn = true;
			break;
		}
	}
	else if (alt)
	{
		// Alt + back quote is the input method's own switch.
		if (!(code == KEY_BACKQUOTE && m_bNonAsciiAllowed))
			passOn = true;
	}
	else
	{
		switch (code)
		{
		case KEY_ENTER:
			// Otherwise the key goes on to the base class. The new-line signal is tried in both
			// cases, before the key is passed on.
			if (m_bMultiline && m_bCatchEnterKey)
			{
				DeleteSelection();
				SaveUndoSnapshot();
				InsertCharacter(u'\n');
			}
			else
				passOn = true;
			newLine = true;
			break;
		case KEY_BACKSPACE:
		{
			int start, end;
			if (SelectedRange(start, end))
				DeleteSelection();
			else
				DeleteBackward();
			break;
		}
		case KEY_INSERT:
			if (shift)
			{
				DeleteSelection();
				PasteClipboard();
			}
			else
				passOn = true;
			break;
		case KEY_DELETE:
			if (shift)
			{
				CopySelection();
				DeleteSelection();
			}
			else
				DeleteForward();
			break;
		case KEY_HOME:
			if (m_bMultiline)
				MoveLineStart();
			else
				MoveTextStart();
			break;
		case KEY_END:
			MoveLineEnd();
			break;
		case KEY_PAGEUP:
		case KEY_PAGEDOWN:
		{
			const bool hasBar = m_pScrollBar && m_bVerticalScrollBarWanted;
			if (m_bMultiline)
			{
				const int before = hasBar ? m_pScrollBar->ScrollValue() : 0;
				const int steps = Height() / (FontTall() + 1);
				for (int i = 0; i < steps; ++i)
				{
					if (code == KEY_PAGEUP)
						MoveCursorUp();
					else
						MoveCursorDown();
				}
				if (hasBar)
				{
					const int after = m_pScrollBar->ScrollValue();
					const int window = m_pScrollBar->RangeWindow();
					m_pScrollBar->SetScrollValue(
						code == KEY_PAGEUP ? 2 * before - after - window - 1 : 2 * before - after + window + 1);
				}
			}
			else if (!hasBar)
				passOn = true;
			break;
		}
		case KEY_UP:
		case KEY_DOWN:
			if (!m_bMultiline)
				passOn = true;
			else if (code == KEY_UP)
				MoveCursorUp();
			else
				MoveCursorDown();
			break;
		case KEY_LEFT:
			MoveCursorLeft();
			break;
		case KEY_RIGHT:
			MoveCursorRight();
			break;
		case KEY_TAB:
		case KEY_ESCAPE:
		case KEY_LSHIFT:
		case KEY_RSHIFT:
			passOn = true;
			break;
		default:
			if (code >= KEY_F1 && code <= KEY_F12)
			{
				passOn = true;
				break;
			}
			// Characters arrive as typed characters: nothing happens here.
			m_bCursorAtLineEnd = m_bCursorWasAtLineEnd;
			// Skips the tail below, which would pull the selection's end to the cursor. After
			// SelectAllText(true) the cursor is at 0, so the selection would shrink to nothing
			// before the typed character could replace it.
			return;
		}
	}
	// Extends a shift selection to the new cursor; without an anchor the value has no effect.
	m_SelectionEnd = m_Cursor;
	if (m_bTextChanged)
		SendTextChanged();
	if (newLine)
		SendNewLine();
	if (passOn)
	{
		// The key was not used here, so the cursor returns to the side of the break it was on.
		m_bCursorAtLineEnd = m_bCursorWasAtLineEnd;
		Panel::HandleKeyCodeTyped(code);
	}
}

void TextEntry::HandleKeyTyped(wchar character)
{
	m_bCursorWasAtLineEnd = m_bCursorAtLineEnd;
	m_bCursorAtLineEnd = false;
	// Keys such as backspace and enter also produce control characters; the key code handler does
	// their work, so they are dropped here.
	if (IsControl(character) || character == u'\t')
	{
		m_bCursorAtLineEnd = m_bCursorWasAtLineEnd;
		return;
	}
	if (!IsEditable())
	{
		m_bCursorAtLineEnd = m_bCursorWasAtLineEnd;
		Panel::HandleKeyTyped(character);
		return;
	}
	if (character != 0)
	{
		// Typing replaces the selection: it goes first, and the character is then inserted where
		// it began.
		DeleteSelection();
		SaveUndoSnapshot();
		InsertCharacter(character);
	}
	m_SelectionEnd = m_Cursor;
	if (m_bTextChanged)
		SendTextChanged();
}

// Mouse.

void TextEntry::HandleMousePressed(MouseCode code)
{
	m_bCursorWasAtLineEnd = m_bCursorAtLineEnd;
	if (code == MOUSE_LEFT)
	{
		// The press may begin a drag of the selected text, so cursor and selection stay as they
		// are.
		if (!CheckSelection(true))
			return;
		int x, y;
		InputService()->GetCursorPos(x, y);
		ScreenToLocal(x, y);
		m_Cursor = PixelToCursor(x, y);
		// Index 0 cannot be the end of a line above.
		if (m_Cursor == 0)
			m_bCursorAtLineEnd = false;
		// With the capture, moves and the release still arrive when the pointer leaves the panel.
		InputService()->SetMouseCapture(GetEnginePanel());
		m_bMouseSelecting = true;
		// With shift held the anchor may exist already, and keeping it makes the click extend the
		// selection.
		if (m_SelectionAnchor < 0)
			m_SelectionAnchor = m_Cursor;
		m_SelectionEnd = m_Cursor;
		ResetCursorBlink();
		RequestFocusHere(0);
		Repaint();
	}
	else if (code == MOUSE_RIGHT)
	{
		BuildEditMenu();
		OpenEditMenu();
	}
}

void TextEntry::HandleMouseDoublePressed(MouseCode code)
{
	if (code != MOUSE_LEFT)
		return;
	HandleMousePressed(code);
	// Going one word left and then one right finds the word under the pointer. In "one two", a
	// press at 1 gives 0 and then 4; stepping back over the space selects 0 to 3.
	MoveWordLeft();
	const int start = m_Cursor;
	MoveWordRight();
	// The word without the space that follows it.
	if (m_Cursor > start && IsSpace(m_Text[m_Cursor - 1]))
		--m_Cursor;
	// Set outright, because the two word moves can have changed the anchor.
	m_SelectionAnchor = start;
	m_SelectionEnd = m_Cursor;
	Repaint();
}

void TextEntry::HandleMouseTriplePressed(MouseCode code)
{
	if (code != MOUSE_LEFT)
		return;
	HandleMousePressed(code);
	m_Cursor = m_Text.Count();
	SelectAllText(false);
	Repaint();
}

void TextEntry::HandleMouseReleased(MouseCode code)
{
	(void)code;
	m_bMouseSelecting = false;
	InputService()->SetMouseCapture(0);
	// A click without a drag leaves both ends equal; clearing it keeps an empty range from
	// counting as a selection.
	if (m_SelectionAnchor >= 0 && m_SelectionAnchor == m_SelectionEnd)
		ClearSelection();
}

void TextEntry::HandleCursorMoved(int x, int y)
{
	if (!m_bMouseSelecting)
		return;
	m_Cursor = PixelToCursor(x, y);
	// In a single line, a drag that reaches the left edge uncovers one more character per call.
	if (m_Cursor == m_FirstVisibleChar && m_Cursor > 0 && !m_bMultiline)
	{
		--m_Cursor;
		ScrollLeft();
	}
	if (m_SelectionEnd != m_Cursor)
	{
		m_SelectionEnd = m_Cursor;
		Repaint();
	}
}

void TextEntry::HandleCursorEntered()
{
	m_bSelectingOutside = false;
}

void TextEntry::HandleCursorExited()
{
	if (m_bMouseSelecting)
		m_bSelectingOutside = true;
}

// Repeats the last part of a drag on each tick, so the text goes on scrolling while the pointer
// rests outside and sends no moves.
void TextEntry::HandleMouseFocusTicked()
{
	if (!m_bSelectingOutside)
		return;
	int x, y;
	InputService()->GetCursorPos(x, y);
	ScreenToLocal(x, y);
	HandleCursorMoved(x, y);
}

void TextEntry::HandleMouseWheeled(int delta)
{
	if (m_pScrollBar && m_bVerticalScrollBarWanted)
	{
		m_pScrollBar->SetScrollValue(m_pScrollBar->ScrollValue() - 3 * delta);
		Repaint();
		return;
	}
	Panel::HandleMouseWheeled(delta);
}

// Focus.

void TextEntry::HandleSetFocus()
{
	if (m_FocusSelectionFlags & 1)
	{
		m_Cursor = m_Text.Count();
		SelectAllText(false);
		if (!(m_FocusSelectionFlags & 2))
			m_FocusSelectionFlags = static_cast<unsigned char>(m_FocusSelectionFlags & ~1);
	}
	else if (InputService()->IsKeyDown(KEY_TAB))
	{
		MoveTextEnd();
		// Comes after the cursor move, which can plant an anchor when shift is held, as it is when
		// tabbing backwards.
		ClearSelection();
	}
	Panel::HandleSetFocus();
}

void TextEntry::HandleKillFocus()
{
	m_Composition[0] = 0;
	HideCandidateMenu();
	// A change not yet reported goes out before the notice that the focus is lost.
	if (m_bTextChanged)
		SendTextChanged();
	// A right click inside opens the edit menu, which takes the focus: the
	// selection stays for its commands.
	const bool editMenuClick = InputService()->IsMouseDown(MOUSE_RIGHT) && IsMouseInside();
	if (!editMenuClick)
	{
		ClearSelection();
		SignalActionTargets(new KeyValues("TextKillFocus"));
		Repaint();
	}
}

void TextEntry::HandleKeyFocusTicked()
{
	const uint32 now = SystemService()->GetTimeMillis();
	if (ClockMillisPast(now, m_NextBlinkTime) > 0)
	{
		m_bBlinkHidden = !m_bBlinkHidden;
		m_NextBlinkTime = ClockMillisAfter(now, m_BlinkPeriod);
		Repaint();
	}
}

// Size, layout, state.

void TextEntry::HandleSizeChanged(int newWide, int newTall)
{
	Panel::HandleSizeChanged(newWide, newTall);
	// Wrapping depends on the width, so the old breaks no longer hold.
	ResetLineBreaks();
	// Only added width can make room for characters hidden on the left.
	if (newWide > m_RecordedWidth)
		ScrollLeftForResize();
	m_RecordedWidth = newWide;
	RequestLayout(false, false);
}

void TextEntry::DoLayout()
{
	RecalculateLineBreaks();
	// The wrap returns early for single-line, hidden or empty text, before it places the bar
	// itself.
	if (m_bVerticalScrollBarWanted)
		LayoutScrollBar();
	Repaint();
}

void TextEntry::SetEnabledState(bool state)
{
	Panel::SetEnabledState(state);
	Repaint();
}

bool TextEntry::AnswerInfoRequest(KeyValues *request)
{
	// A null request yields an empty name, which matches neither test, so it goes to the base
	// class.
	const char *name = request ? request->GetKeyNameText() : "";
	if (V_CompareNoCase(name, "GetText") == 0)
	{
		// Holds 126 characters and the terminator; longer text is answered cut off.
		wchar text[127];
		CopyWideText(text, static_cast<int>(sizeof(text)));
		request->WriteWideString("text", text);
		return true;
	}
	if (V_CompareNoCase(name, "GetState") == 0)
	{
		wchar wide[64];
		CopyWideText(wide, static_cast<int>(sizeof(wide)));
		char text[256];
		LocalizeService()->ConvertUnicodeToANSI(wide, text, static_cast<int>(sizeof(text)));
		// Text that does not begin with a number gives 0.
		request->WriteInt("state", atoi(text));
		return true;
	}
	return Panel::AnswerInfoRequest(request);
}

void TextEntry::ApplyControlSettings(KeyValues *record)
{
	Panel::ApplyControlSettings(record);
	// A setting missing from the record takes the default given here instead of keeping its
	// present value; without "maxchars", for example, the limit is lifted.
	SetTextHidden(kTextHidden.ReadInt(record, 0) != 0);
	SetEditable(kEditable.ReadInt(record, 1) != 0);
	SetMaxChars(kMaxChars.ReadInt(record, -1));
	SetNumericOnly(kNumericInputOnly.ReadInt(record, 0) != 0);
	SetNonAsciiAllowed(kUnicode.ReadInt(record, 0) != 0);
}

void TextEntry::WriteControlSettings(KeyValues *record)
{
	Panel::WriteControlSettings(record);
	record->WriteInt("textHidden", m_bHiddenText ? 1 : 0);
	record->WriteInt("editable", IsEditable() ? 1 : 0);
	record->WriteInt("maxchars", m_MaxChars);
	record->WriteInt("NumericInputOnly", m_bNumericOnly ? 1 : 0);
	record->WriteInt("unicode", m_bNonAsciiAllowed ? 1 : 0);
}

const char *TextEntry::SettingsDescription()
{
	// One static buffer serves all instances: the returned pointer stays valid, but a later call
	// writes over its text.
	static char s_Description[1024];
	V_FormatToBuffer(s_Description, sizeof(s_Description),
		"%s, bool textHidden, bool editable, bool unicode, bool NumericInputOnly, int maxchars",
		Panel::SettingsDescription());
	return s_Description;
}
} // namespace vgui
