/*
 * Shows read-only text with colours, indents and clickable passages, wrapped to the panel's width
 * and scrolled by lines. Text arrives through the assign and insert methods, which change the
 * character array and the span list beside it and mark the line breaks stale. Before drawing or
 * hit-testing, a walk rebuilds the breaks and hands numbered pieces of clickable passages to a
 * pool of child panels; painting repeats that walk's widths and numbering to place them. A click
 * comes back as a message carrying the passage's text index. The span list must hold at least one
 * span.
 */
#include "panels/richtext.h"
#include "panels/settingkey.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <cwctype>

#include "panels/controls.h"
#include "panels/menu.h"
#include "panels/scrollbar.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace vgui
{
namespace
{
bool IsLineEnd(wchar c)
{
	return c == '\r' || c == '\n';
}

bool IsSpace(wchar c)
{
	return iswspace(static_cast<wint_t>(c)) != 0;
}

bool IsControl(wchar c)
{
	return c < 32;
}

// The prefixes InsertTextWithLinks turns into clickable passages, and
// those of them the desktop is asked to open.
const char *const kLinkPrefixes[] = {"http://", "ftp://", "ziziv://", "steambeta://", "mailto:", "\\\\"};
const char *const kOpenablePrefixes[] = {"http://", "ftp://", "mailto:", "www."};

bool StartsWithNoCase(const char *text, const char *prefix)
{
	return V_CompareNoCaseN(text, prefix, V_StrLen(prefix)) == 0;
}

// Whether a link begins at text: one of the prefixes, or "www." with a "."
// somewhere after the fifth character from there.
bool LinkStartsAt(const char *text)
{
	for (const char *prefix : kLinkPrefixes)
	{
		if (StartsWithNoCase(text, prefix))
			return true;
	}
	if (!StartsWithNoCase(text, "www."))
		return false;
	// "www." is four characters: the fifth exists, so text + 5 is in bounds
	// only when text[4] is not the terminator.
	return text[4] != '\0' && strchr(text + 5, '.') != nullptr;
}

// The length of the longest prefix of text (at most limit bytes) that does
// not cut a UTF-8 sequence; at least one byte.
int Utf8Piece(const char *text, int length, int limit)
{
	if (length <= limit)
		return length;
	// Steps back over continuation bytes (binary 10xxxxxx) to the start of a sequence. With a
	// limit of 511 and a two-byte character at 510 and 511, the cut is 510. If there are just
	// continuation bytes, the full limit is returned so the caller still advances.
	int cut = limit;
	while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
		--cut;
	return cut > 0 ? cut : limit;
}

const SettingKey kMaxChars("maxchars"), kText("text"), kTextFile("textfile");
} // namespace

// ClickPanel

ClickPanel::ClickPanel(RichText *owner) : Panel(owner, nullptr)
{
	// The function-local static links the message map into the chain once, when the first object
	// is made.
	static bool s_Registered = ChainPanelMessageMap("ClickPanel", "Panel", &ClickPanel::StaticClassName);
	(void)s_Registered;
	SetPaintBackgroundFlag(false);
	SetPaintFlag(false);
	SetPaintBorderFlag(false);
	SetCursorShape(14);
	// The owner is the target, so a press on this panel reaches RichText::HandleClickPanel.
	AddActionTarget(owner);
}

PanelMessageMap *ClickPanel::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("ClickPanel");
	return s_pMap;
}

void ClickPanel::HandleMousePressed(MouseCode code)
{
	// The index is the start of the whole passage, not of the piece under the cursor. The line
	// walk sets it on each piece.
	if (code == MOUSE_LEFT)
		SignalActionTargets(new KeyValues("ClickPanel", "index", m_TextIndex));
}

// RichTextInterior

RichTextInterior::RichTextInterior(RichText *owner) : Panel(owner, nullptr), m_pOwner(owner)
{
	static bool s_Registered =
		ChainPanelMessageMap("RichTextInterior", "Panel", &RichTextInterior::StaticClassName);
	(void)s_Registered;
	// Takes no input and draws nothing, so it does not come between the mouse and the view.
	SetKeyboardInputAllowed(false);
	SetMouseInputAllowed(false);
	SetPaintBackgroundFlag(false);
	SetPaintFlag(false);
	SetPaintBorderFlag(false);
}

PanelMessageMap *RichTextInterior::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("RichTextInterior");
	return s_pMap;
}

// RichText

RichText::RichText(Panel *parent, const char *name) : Panel(parent, name)
{
	// Registers the message handlers once for the class. The edit menu, the scroll bar and the
	// click pieces reach the view through these names.
	static bool s_Registered = [] {
		ChainPanelMessageMap("RichText", "Panel", &RichText::StaticClassName);
		PanelMessageMap *map = FindOrAddPanelMessageMap("RichText");
		AddPanelMessageEntry(map, "DoCutSelected", &RichText::CutSelection, 0);
		AddPanelMessageEntry(map, "DoCopySelected", &RichText::CopySelection, 0);
		AddPanelMessageEntry(map, "SetText", &RichText::AssignWideText, 1, DATATYPE_CONSTWCHARPTR, "text");
		AddPanelMessageEntry(map, "ScrollBarSliderMoved", &RichText::HandleSliderMoved, 0);
		AddPanelMessageEntry(map, "ClickPanel", &RichText::HandleClickPanel, 1, DATATYPE_INT, "index");
		return true;
	}();
	(void)s_Registered;
	// Created before MoveTextEnd below, which already uses the bar.
	m_pScrollBar = new ScrollBar(this, "ScrollBar", true);
	m_pScrollBar->AddActionTarget(this);
	AddActionTarget(this);
	m_pInterior = new RichTextInterior(this);
	SetCursorShape(3);
	MoveTextEnd();
	// The list ends in a sentinel, so its count equals the number of lines: a text without breaks
	// has one.
	m_LineBreaks.AddToTail(kBreakSentinel);
	if (IsProportionalLayout())
	{
		int screenWide, screenTall, baseWide, baseTall;
		SurfaceService()->GetScreenSize(screenWide, screenTall);
		SurfaceService()->GetProportionalBase(baseWide, baseTall);
		// The margins grow with the screen: 1280 over a base of 640 gives a ratio of 2 and margins
		// of 6 and 2. A base of 0 falls back to 1 instead of dividing.
		const float ratio = baseWide > 0 ? static_cast<float>(screenWide) / static_cast<float>(baseWide) : 1.0f;
		SetDrawOffsets(static_cast<int>(3.0f * ratio), static_cast<int>(ratio));
	}
	else
		SetDrawOffsets(3, 1);
	// The first span starts at index 0. Methods that take the last span or search the list rely on
	// there being one.
	m_FormatStream.AddToTail(FormatSpan{m_DefaultColor, 0, false, UTL_INVAL_SYMBOL, 0});
}

RichText::~RichText()
{
	// Holds the text last loaded by ApplyControlSettings, or null, which delete[] accepts.
	delete[] m_pSourceText;
}

PanelMessageMap *RichText::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("RichText");
	return s_pMap;
}

void RichText::SetDrawOffsets(int xOffset, int lineSpacing)
{
	m_XOffset = xOffset;
	m_LineSpacing = lineSpacing;
}

// Text.

void RichText::ResetLineBreaks()
{
	// Empties the breaks and the piece counts together, since the two lists run in parallel apart
	// from the sentinel.
	m_LineBreaks.RemoveAll();
	m_LineBreaks.AddToTail(kBreakSentinel);
	m_LineClickPieces.RemoveAll();
	m_bDrawStateDirty = true;
}

void RichText::InvalidateLineBreaks()
{
	ResetLineBreaks();
	// Zero sends the next walk to the top of the text. ResetLineBreaks alone leaves the start and
	// the request to its caller.
	m_BreakRecalcStart = 0;
	m_bBreaksNeeded = true;
}

void RichText::AssignWideText(const wchar *text)
{
	// Replaces text and formatting together. The new single span takes the current foreground
	// colour, and null counts as empty text.
	m_FormatStream.RemoveAll();
	m_FormatStream.AddToTail(FormatSpan{ForegroundColor(), 0, false, UTL_INVAL_SYMBOL, 0});
	m_Text.RemoveAll();
	if (text)
	{
		// Carriage returns never enter the text, whichever way it arrives.
		for (const wchar *c = text; *c; ++c)
		{
			if (*c != '\r')
				m_Text.AddToTail(*c);
		}
	}
	m_Cursor = 0;
	m_bScrollLayoutNeeded = true;
	m_pScrollBar->SetScrollValue(0);
	Repaint();
	// The old selection's indices mean nothing in the new text.
	m_SelectAnchor = -1;
	Repaint();
	InvalidateLineBreaks();
	RequestLayout(false, false);
}

void RichText::SetTextFromString(const char *text)
{
	if (!text)
		text = "";
	ILocalize *localize = LocalizeService();
	// A leading '#' is looked up as a localization token first. An unknown token is shown as
	// ordinary text.
	if (text[0] == '#' && localize)
	{
		if (const wchar *found = localize->Find(text))
		{
			AssignWideText(found);
			return;
		}
	}
	// Ordinary text passes through a buffer of 1024 characters, terminator included, while a
	// localized string goes in directly. Without the localization service the text becomes empty.
	wchar buffer[1024];
	buffer[0] = 0;
	if (localize)
		localize->ConvertANSIToUnicode(text, buffer, sizeof(buffer));
	AssignWideText(buffer);
}

void RichText::TruncateText()
{
	// Drops the oldest half of the limit at once, so that a long log is not cut again for every
	// new character. At a limit of 100 it removes 50, and at a limit of 1 it still removes one.
	int removed = m_MaxChars / 2;
	if (removed < 1)
		removed = 1;
	if (removed > m_Text.Count())
		removed = m_Text.Count();
	m_Text.RemoveMultiple(0, removed);
	// The span in force at the cut becomes the first; later spans follow
	// the text back.
	const int first = SpanAt(removed);
	// SpanAt returns a valid index, so at least one span stays. With spans at 0, 30 and 80 and 50
	// characters removed, the first goes, 30 becomes 0 and 80 becomes 30.
	m_FormatStream.RemoveMultiple(0, first);
	m_FormatStream[0].m_TextIndex = 0;
	for (int i = 1; i < m_FormatStream.Count(); ++i)
		m_FormatStream[i].m_TextIndex -= removed;
	ResetLineBreaks();
	// The recalculation start may still be an old one, but with just the sentinel left the next
	// walk finds it out of range and begins at the top.
	m_bBreaksNeeded = true;
	RequestLayout(false, false);
	m_bScrollLayoutNeeded = true;
}

// Appends one character; the wide and narrow insert methods end up here. Carriage returns are
// dropped, as in AssignWideText.
void RichText::InsertCharacter(wchar character)
{
	if (character == '\r')
		return;
	// Tested before the append, so the text can hold one character more than the limit. A limit of
	// zero or less means none.
	if (m_MaxChars > 0 && m_Text.Count() > m_MaxChars)
		TruncateText();
	m_Text.AddToTail(character);
	// Appending affects the last line alone, so the walk can resume at its break. With breaks 40,
	// 80 and the sentinel this is entry 1, the break at 80. Without a real break it is -1 and the
	// walk starts at the top.
	m_BreakRecalcStart = m_LineBreaks.Count() - 2;
	// Every change of the text is wrapped and scrolled before it is drawn.
	m_bBreaksNeeded = true;
	m_bScrollLayoutNeeded = true;
	Repaint();
}

void RichText::InsertWideText(const wchar *text)
{
	if (text)
	{
		for (; *text; ++text)
			InsertCharacter(*text);
	}
	RequestLayout(false, false);
	m_bBreaksNeeded = true;
	Repaint();
}

// Appends narrow text, looking up a '#' token as SetTextFromString does. Without the localization
// service the existing text stays as it is.
void RichText::InsertText(const char *text)
{
	if (!text)
		return;
	ILocalize *localize = LocalizeService();
	if (!localize)
		return;
	if (text[0] == '#')
	{
		if (const wchar *found = localize->Find(text))
		{
			InsertWideText(found);
			return;
		}
	}
	// Two bytes per wide character plus the terminator: 5 input bytes give 12 bytes, or 6
	// elements. A UTF-8 string does not need more units than it has bytes.
	const int bytes = 2 * V_StrLen(text) + 2;
	CUtlVector<wchar> buffer;
	buffer.SetCount(bytes / 2);
	localize->ConvertANSIToUnicode(text, buffer.Base(), bytes);
	InsertWideText(buffer.Base());
}

int RichText::SpanAt(int index) const
{
	// The spans ascend by text index: the last one at or before index.
	int low = 0, high = m_FormatStream.Count() - 1;
	while (low < high)
	{
		// The middle is rounded up because low = mid would otherwise repeat when two spans are
		// left. With spans at 0, 5 and 9, index 7 gives span 1.
		const int mid = (low + high + 1) / 2;
		if (m_FormatStream[mid].m_TextIndex <= index)
			low = mid;
		else
			high = mid - 1;
	}
	return low;
}

// The formatting change rule: nothing when the last span already has the
// value; a last span starting at the end takes it; otherwise a copy of the
// last span with the value starts at the end.
template <class T> void RichText::ChangeFormat(T FormatSpan::*field, T value)
{
	FormatSpan &last = m_FormatStream.Tail();
	if (last.*field == value)
		return;
	if (last.m_TextIndex == m_Text.Count())
	{
		last.*field = value;
		return;
	}
	// Copied before AddToTail, which may move the array and leave the reference to the last span
	// dangling.
	FormatSpan span = last;
	span.*field = value;
	span.m_TextIndex = m_Text.Count();
	m_FormatStream.AddToTail(span);
}

void RichText::InsertColorChange(Color color)
{
	ChangeFormat(&FormatSpan::m_Color, color);
}

void RichText::InsertIndentChange(int pixels)
{
	// Indents are clamped to 0 to 255 pixels.
	ChangeFormat(&FormatSpan::m_Indent, pixels < 0 ? 0 : (pixels > 255 ? 255 : pixels));
}

void RichText::InsertClickableTextStart(const char *clickAction)
{
	FormatSpan &last = m_FormatStream.Tail();
	// A start inside an open passage does nothing, so passages do not nest.
	if (last.m_bClickable)
		return;
	if (last.m_TextIndex == m_Text.Count())
		last.m_bClickable = true;
	else
	{
		FormatSpan span = last;
		span.m_bClickable = true;
		span.m_ClickAction = clickAction ? static_cast<UtlSymId_t>(CGlobalSymbol(clickAction)) : UTL_INVAL_SYMBOL;
		span.m_TextIndex = m_Text.Count();
		m_FormatStream.AddToTail(span);
	}
	// The line walk hands out the click pieces, so a new passage calls for a fresh walk.
	InvalidateLineBreaks();
	RequestLayout(false, false);
}

void RichText::InsertClickableTextEnd()
{
	ChangeFormat(&FormatSpan::m_bClickable, false);
}

void RichText::InsertTextWithLinks(const char *text, Color linkColor, Color normalColor)
{
	InsertColorChange(normalColor);
	if (!text)
		return;
	const int length = V_StrLen(text);
	// Runs go through a 512-byte buffer; a longer run is inserted in
	// pieces (cut between UTF-8 sequences), never cut short.
	char buffer[512];
	auto insertRun = [&](int start, int end) {
		while (start < end)
		{
			// One byte of the buffer is kept for the terminator, so a piece has at most 511 bytes.
			const int piece = Utf8Piece(text + start, end - start, static_cast<int>(sizeof(buffer)) - 1);
			memcpy(buffer, text + start, piece);
			buffer[piece] = '\0';
			InsertText(buffer);
			start += piece;
		}
	};
	int position = 0;
	while (position < length)
	{
		int link = position;
		while (link < length && !LinkStartsAt(text + link))
			++link;
		if (link > position)
		{
			// Plain text up to the link (or the end).
			insertRun(position, link);
			position = link;
			continue;
		}
		// The link runs to the next white space. No link prefix starts with one, so at least one
		// character is consumed and the outer loop moves on.
		int end = position;
		while (end < length && !isspace(static_cast<unsigned char>(text[end])))
			++end;
		InsertClickableTextStart(nullptr);
		InsertColorChange(linkColor);
		insertRun(position, end);
		// The colour change starts a new span at the end of the text, and the clickable end then
		// alters that same span in place, so one span closes the link.
		InsertColorChange(normalColor);
		InsertClickableTextEnd();
		position = end;
	}
}

void RichText::CopyWideText(int start, wchar *buffer, int bufferBytes)
{
	// The size is in bytes, two to a character, with one character kept for the terminator: 1024
	// bytes hold 511 characters. A buffer too small for the terminator is left untouched.
	const int room = bufferBytes / 2 - 1;
	if (!buffer || room < 0)
		return;
	if (start < 0)
		start = 0;
	int count = 0;
	for (int i = start; i < m_Text.Count() && count < room; ++i)
		buffer[count++] = m_Text[i];
	buffer[count] = 0;
}

void RichText::CopyText(int start, char *buffer, int bufferBytes)
{
	if (!buffer || bufferBytes <= 0)
		return;
	// At most 4095 characters pass through here, however large the caller's buffer is.
	wchar wide[4096];
	CopyWideText(start, wide, sizeof(wide));
	buffer[0] = '\0';
	if (ILocalize *localize = LocalizeService())
		localize->ConvertUnicodeToANSI(wide, buffer, bufferBytes);
}

// Look.

void RichText::SetRichFont(FontId font)
{
	m_Font = font;
	RequestLayout(false, false);
	// Every line's breaks depend on the font, not only the last line's.
	InvalidateLineBreaks();
	Repaint();
}

void RichText::SetForegroundColor(Color color)
{
	// A lone span that still has a standard colour follows the change. Text with several spans, or
	// a colour of its own, keeps what it has. The test has to precede the base call, which
	// replaces the colour compared against.
	if (m_FormatStream.Count() == 1 &&
		(m_FormatStream[0].m_Color == m_DefaultColor || m_FormatStream[0].m_Color == ForegroundColor()))
		m_FormatStream[0].m_Color = color;
	Panel::SetForegroundColor(color);
}

void RichText::SetVerticalScrollBar(bool state)
{
	if (m_pScrollBar->IsVisibleState() != state)
	{
		m_pScrollBar->SetVisibleState(state);
		// The text area's width changes with the bar.
		InvalidateLineBreaks();
	}
	RequestLayout(false, false);
}

bool RichText::IsScrollBarVisible()
{
	return m_pScrollBar->IsVisibleState();
}

int RichText::LineCount()
{
	// Wraps the text first if that is pending. The sentinel counts as the last line, so empty text
	// has one line.
	ComputeBreaksIfNeeded();
	return m_LineBreaks.Count();
}

void RichText::SizeToLines()
{
	RequestLayout(true, false);
	const int fontTall = SurfaceService()->GetFontTall(m_Font);
	// One spacing above, a font height and spacing per line, and 2 more pixels: 3 lines of font
	// height 14 with spacing 1 give 1 + 45 + 2 = 48.
	SetHeight(m_LineSpacing + LineCount() * (m_LineSpacing + fontTall) + 2);
	RequestLayout(true, false);
}

int RichText::CharWidth(wchar character)
{
	return SurfaceService()->GetCharacterWidth(m_Font, character);
}

int RichText::TabStop(int x)
{
	const int stop = 8 * CharWidth(' ');
	if (stop <= 0)
		return x;
	// Stops lie every eight blanks. With a stop of 40, x 50 goes to 80, and x 40, already on a
	// stop, also goes on to 80. A font without a blank width leaves x unchanged.
	return (x / stop + 1) * stop;
}

ClickPanel *RichText::ClickPanelFor(int counter)
{
	// Grows the pool up to the number asked for. New panels stay hidden until painting places
	// them, and later walks reuse them by the same numbers.
	while (m_ClickPanels.Count() <= counter)
	{
		ClickPanel *panel = new ClickPanel(this);
		panel->SetVisibleState(false);
		m_ClickPanels.AddToTail(panel);
	}
	return m_ClickPanels[counter];
}

void RichText::ComputeBreaksIfNeeded()
{
	if (!m_bBreaksNeeded)
		return;
	// The breaks come before the bar, whose range is the number of lines.
	RecalculateLineBreaks();
	if (m_bScrollLayoutNeeded)
		LayoutScrollBar();
}

// Walks the text once, recording the index at which each new line starts and how many click pieces
// were handed out by then. It measures as PaintContents and PixelToCursor do, so a change to
// widths, tabs or indents has to be made in all three.
void RichText::RecalculateLineBreaks()
{
	m_bBreaksNeeded = false;
	m_bDrawStateDirty = true;
	const int length = m_Text.Count();
	if (length == 0)
		return;
	int usable = Width();
	// A visible scroll bar takes its width from the lines, so showing or hiding it makes the
	// breaks stale.
	if (m_pScrollBar->IsVisibleState())
		usable -= m_pScrollBar->Width();

	// From the start of a kept line, or from the top.
	int start = 0;
	int entry = m_BreakRecalcStart;
	// Resuming needs a real break inside the text that has a recorded piece count. Otherwise the
	// walk starts from the top.
	const bool partial = entry > 0 && entry < m_LineBreaks.Count() - 1 && entry < m_LineClickPieces.Count() &&
						 m_LineBreaks[entry] < length;
	int span = 0, indent = 0, pieces = 0, passage = 0;
	bool clickable = false;
	if (partial)
	{
		start = m_LineBreaks[entry];
		m_LineBreaks.SetCount(entry + 1);
		m_LineClickPieces.SetCount(entry + 1);
		// Restores the state the full walk would have at this break. SpanAt includes a span
		// starting on that very character, so the walk goes on with the next one.
		const int inForce = SpanAt(start);
		span = inForce + 1;
		indent = m_FormatStream[inForce].m_Indent;
		clickable = m_FormatStream[inForce].m_bClickable;
		pieces = m_LineClickPieces[entry];
		// In a running passage the last piece handed out knows where the passage began, and pieces
		// on later lines need that index.
		passage = clickable && pieces > 0 ? ClickPanelFor(pieces - 1)->TextIndex() : start;
	}
	else
	{
		m_LineBreaks.RemoveAll();
		m_LineClickPieces.RemoveAll();
	}
	int x = indent + m_XOffset;
	bool lineStarted = true;
	// The word being walked, and the walk's state where it began, to go
	// back to when the word moves whole to the next line.
	bool inWord = false, wordOnNewLine = true;
	struct WalkState
	{
		int span, indent, pieces, passage;
		bool clickable;
	} word = {span, indent, pieces, passage, clickable};
	auto widthAt = [&](wchar c, int at) { return c == '\t' ? TabStop(at) - at : (IsControl(c) ? 0 : CharWidth(c)); };
	int wordStart = start;
	auto rememberWord = [&](int index, bool onNewLine) {
		inWord = true;
		wordStart = index;
		wordOnNewLine = onNewLine;
		word = {span, indent, pieces, passage, clickable};
	};
	// The character a break moved to the start of its line stands there:
	// a line feed takes no room, a tab goes to its first stop.
	auto placeFirst = [&](int index) {
		const wchar c = m_Text[index];
		x += widthAt(c, x);
		if (IsSpace(c))
			inWord = false;
		else
			rememberWord(index, true);
	};
	int i = start;
	// A resumed line begins with the character its break was set on, which is placed without being
	// tested for a break again. From the top, a leading line feed is passed over without starting
	// a new line.
	if (partial && i < length)
		placeFirst(i++);
	else if (i < length && IsLineEnd(m_Text[i]))
		++i;
	for (; i < length; ++i)
	{
		while (span < m_FormatStream.Count() && m_FormatStream[span].m_TextIndex <= i)
		{
			const FormatSpan &format = m_FormatStream[span++];
			// A new indent moves the position to the indent at once, even in the middle of a line.
			if (format.m_Indent != indent)
			{
				indent = format.m_Indent;
				x = indent + m_XOffset;
			}
			// A passage takes a piece where it begins. The number counts up through the text,
			// which lets painting find the same panel again.
			if (format.m_bClickable && !clickable)
			{
				ClickPanelFor(pieces++)->SetTextIndex(i);
				passage = i;
			}
			clickable = format.m_bClickable;
		}
		const wchar c = m_Text[i];
		const bool space = IsSpace(c);
		if (space)
			inWord = false;
		else if (!inWord)
			rememberWord(i, lineStarted);
		if (!IsControl(c))
			lineStarted = false;
		const int w = widthAt(c, x);
		// The comparison is strict: a character that would end exactly on the usable width goes to
		// the next line.
		if (x + w < usable && !IsLineEnd(c))
		{
			x += w;
			continue;
		}
		// With 10-pixel characters, offset 3 and width 80, "hello world" overflows at the "o" of
		// "world", and the walk returns to index 6. A word that already began its line is cut at
		// the character instead, since moving it again would never end.
		if (!IsLineEnd(c) && !wordOnNewLine && !space)
		{
			// The word moves whole to the next line: the walk goes back to
			// its first character with the formatting it had there.
			i = wordStart;
			span = word.span;
			indent = word.indent;
			pieces = word.pieces;
			passage = word.passage;
			clickable = word.clickable;
		}
		// The break is the index of the next line's first character. For a line feed that is the
		// line feed itself, so "ab\ncd" breaks at 2.
		m_LineBreaks.AddToTail(i);
		// A passage crossing the break goes on with a new piece.
		if (clickable)
			ClickPanelFor(pieces++)->SetTextIndex(passage);
		// Entry k holds the number of pieces used once break k is set, including the one that
		// continues a passage. Painting uses it to start in the middle of the text.
		m_LineClickPieces.AddToTail(pieces);
		x = indent + m_XOffset;
		lineStarted = true;
		// Consumes the character at the break before the loop steps on, so even a character wider
		// than the line moves the walk forward.
		placeFirst(i);
	}
	m_LineBreaks.AddToTail(kBreakSentinel);
	m_bScrollLayoutNeeded = true;
}

void RichText::LayoutScrollBar()
{
	m_bScrollLayoutNeeded = false;
	if (!m_pScrollBar->IsVisibleState())
		return;
	int minimum, maximum;
	m_pScrollBar->GetScrollRange(minimum, maximum);
	const int value = m_pScrollBar->ScrollValue();
	// Has to be read before the range changes. With 30 lines, a window of 10 and value 20 the view
	// is at the bottom, and if the text grows to 32 lines the value becomes 22. A reader who has
	// scrolled up is not moved.
	const bool atBottom = maximum != 0 && value + minimum + m_pScrollBar->RangeWindow() == maximum;
	int left, top, right, bottom;
	GetInsetMargins(left, top, right, bottom);
	const int barWide = m_pScrollBar->Width();
	m_pScrollBar->PlaceAndResize(Width() - right - barWide - 1, top - 1, barWide, Height() - top - bottom);
	const int lineTall = SurfaceService()->GetFontTall(m_Font) + m_LineSpacing;
	// A font without height would divide by zero, so it counts as no lines shown.
	const int shown = lineTall > 0 ? Height() / lineTall : 0;
	const int lines = m_LineBreaks.Count();
	if (lines > shown)
	{
		m_pScrollBar->SetScrollRange(0, lines);
		m_pScrollBar->SetRangeWindow(shown);
		m_pScrollBar->SetEnabledState(true);
		m_pScrollBar->SetArrowStep(1);
		if (atBottom)
			m_pScrollBar->SetScrollValue(lines - shown);
		m_pScrollBar->RequestLayout(false, false);
		m_pScrollBar->Repaint();
	}
	else
	{
		// When the text fits, the bar stays visible but disabled and the view returns to the first
		// line.
		m_pScrollBar->SetEnabledState(false);
		m_pScrollBar->SetScrollRange(0, lines);
		m_pScrollBar->SetRangeWindow(lines);
		m_pScrollBar->SetScrollValue(0);
	}
}

// Cursor and selection.

void RichText::ClearSelection()
{
	m_SelectAnchor = -1;
	Repaint();
}

bool RichText::SelectedRange(int &start, int &end)
{
	// An anchor of -1 means no selection. Anchor and end may come in either order and are sorted
	// here. Equal ends still return true with an empty range, which painting tests for separately.
	if (m_SelectAnchor == -1)
		return false;
	start = m_SelectAnchor < m_SelectEnd ? m_SelectAnchor : m_SelectEnd;
	end = m_SelectAnchor < m_SelectEnd ? m_SelectEnd : m_SelectAnchor;
	return true;
}

void RichText::SelectAllText()
{
	m_Cursor = 0;
	m_SelectAnchor = 0;
	// The end is one past the last selected character.
	m_SelectEnd = m_Text.Count();
	Repaint();
}

void RichText::SelectNoText()
{
	m_SelectAnchor = 0;
	m_SelectEnd = 0;
	Repaint();
}

void RichText::MoveTextStart()
{
	m_Cursor = 0;
	m_pScrollBar->SetScrollValue(0);
	m_bScrollLayoutNeeded = true;
}

void RichText::MoveTextEnd()
{
	// The bar's range may still describe the text before the last insertions, so its layout is
	// requested as well.
	m_Cursor = m_Text.Count();
	int minimum, maximum;
	m_pScrollBar->GetScrollRange(minimum, maximum);
	m_pScrollBar->SetScrollValue(maximum);
	m_bScrollLayoutNeeded = true;
}

void RichText::MoveWordRight()
{
	const int length = m_Text.Count();
	// Skips the rest of the word and the white space after it: from 0 in "one two" the cursor goes
	// to 4. At the end of the text it stays there.
	int i = m_Cursor < length ? m_Cursor + 1 : length;
	while (i < length && !IsSpace(m_Text[i]))
		++i;
	if (i < length)
		++i;
	while (i < length && IsSpace(m_Text[i]))
		++i;
	m_Cursor = i;
	Repaint();
}

void RichText::MoveWordLeft()
{
	if (m_Cursor <= 0)
		return;
	// The cursor is first brought back into the text. From 7 in "one two" it goes to 4, and from 4
	// over the blank to 0.
	int i = m_Cursor > m_Text.Count() ? m_Text.Count() : m_Cursor;
	--i;
	while (i > 0 && IsSpace(m_Text[i]))
		--i;
	while (i > 0 && !IsSpace(m_Text[i - 1]))
		--i;
	m_Cursor = i;
	Repaint();
}

int RichText::FirstVisibleLine()
{
	int line = m_pScrollBar->ScrollValue();
	const int last = m_LineBreaks.Count() - 1;
	// The bar's value can be past the last line when the text has shrunk, so it is limited to the
	// existing lines.
	if (line > last)
		line = last;
	return line < 0 ? 0 : line;
}

int RichText::LineOf(int index) const
{
	// The real breaks (the sentinel aside) at or before index.
	int low = 0, high = m_LineBreaks.Count() - 1;
	while (low < high)
	{
		const int mid = (low + high) / 2;
		if (m_LineBreaks[mid] <= index)
			low = mid + 1;
		else
			high = mid;
	}
	return low;
}

// Finds the line from y, then walks that line from its start, adding up widths as painting does,
// until the character under x is reached. Coordinates outside the panel are clamped, so a drag
// beyond the edge still gives a valid index.
int RichText::PixelToCursor(int x, int y)
{
	const int length = m_Text.Count();
	if (length == 0)
		return 0;
	ComputeBreaksIfNeeded();
	if (x < 0)
		x = 0;
	else if (x > Width() + 100)
		x = Width() + 100;
	if (y < 0)
		y = 0;
	else if (y > Height())
		y = Height();
	const int lineTall = SurfaceService()->GetFontTall(m_Font) + m_LineSpacing;
	int line = FirstVisibleLine();
	// With spacing 1 and a line height of 15, y 31 lies two lines below the first visible one. The
	// margin above the text belongs to that first line.
	if (y >= m_LineSpacing && lineTall > 0)
		line += (y - m_LineSpacing) / lineTall;
	const int last = m_LineBreaks.Count() - 1;
	if (line > last)
		line = last;
	const int start = LineStart(line);
	const int end = line < last ? m_LineBreaks[line] : length;
	int span = SpanAt(start);
	// The indent in force at the line's first character, as painting starts it.
	int indent = m_FormatStream[span].m_Indent;
	++span;
	int cx = indent + m_XOffset;
	if (x < cx)
		return start;
	for (int i = start; i < end && i < length; ++i)
	{
		while (span < m_FormatStream.Count() && m_FormatStream[span].m_TextIndex <= i)
		{
			if (m_FormatStream[span].m_Indent != indent)
			{
				indent = m_FormatStream[span].m_Indent;
				cx = indent + m_XOffset;
			}
			++span;
		}
		const wchar c = m_Text[i];
		const int w = c == '\t' ? TabStop(cx) - cx : (IsControl(c) ? 0 : CharWidth(c));
		// The middle of a character decides: left of it the cursor goes before the character,
		// right of it after.
		if (x < cx + w / 2)
			return i;
		cx += w;
	}
	return end < length ? end : length;
}

void RichText::SelectWordAt(int index)
{
	const int length = m_Text.Count();
	int start = index < length ? index : length;
	// Grows in both directions to white space. On white space with no word next to it the result
	// is an empty range.
	int end = start;
	while (start > 0 && !IsSpace(m_Text[start - 1]))
		--start;
	while (end < length && !IsSpace(m_Text[end]))
		++end;
	m_SelectAnchor = start;
	m_SelectEnd = end;
	m_Cursor = end;
	Repaint();
}

void RichText::CopySelection()
{
	int start, end;
	if (SelectedRange(start, end))
	{
		// TruncateText shortens the text without touching the selection, so the ends are fitted to
		// the text before they are used as indices.
		if (start < 0)
			start = 0;
		if (end > m_Text.Count())
			end = m_Text.Count();
		CUtlVector<wchar> buffer;
		for (int i = start; i < end; ++i)
		{
			// Line feeds go out as carriage return and line feed: "a\nb" becomes four characters.
			// The count passed on leaves out the terminator.
			if (m_Text[i] == '\n')
				buffer.AddToTail('\r');
			buffer.AddToTail(m_Text[i]);
		}
		const int count = buffer.Count();
		buffer.AddToTail(0);
		if (ISystem *system = SystemService())
			system->SetClipboardText(buffer.Base(), count);
	}
	RequestFocusHere(0);
}

void RichText::CutSelection()
{
	// The text is read-only, so cutting copies and removes nothing.
	CopySelection();
	RequestFocusHere(0);
}

// Clicks.

void RichText::HandleClickPanel(int index)
{
	// The index arrives in a message and the text may have changed since, so it is checked first.
	const int length = m_Text.Count();
	if (index < 0 || index >= length)
		return;
	// At most 1023 characters of the passage, from its start.
	wchar text[1024];
	int count = 0;
	int span = SpanAt(index);
	for (int i = index; i < length && count < 1023; ++i)
	{
		// The passage ends at the first span that is not clickable. A colour change inside it does
		// not end it.
		while (span + 1 < m_FormatStream.Count() && m_FormatStream[span + 1].m_TextIndex <= i)
			++span;
		if (!m_FormatStream[span].m_bClickable)
			break;
		text[count++] = m_Text[i];
	}
	text[count] = 0;
	const UtlSymId_t action = m_FormatStream[SpanAt(index)].m_ClickAction;
	// An action given with the passage replaces its visible text, both in the message and in what
	// is opened.
	if (action != UTL_INVAL_SYMBOL)
	{
		// The action's text, through 1024 bytes.
		if (ILocalize *localize = LocalizeService())
			localize->ConvertANSIToUnicode(CGlobalSymbol(action).GetText(), text, 1024);
	}
	KeyValues *message = new KeyValues("TextClicked");
	message->WriteWideString("text", text);
	SignalActionTargets(message);
	OpenClickedText(text);
}

void RichText::OpenClickedText(const wchar *text)
{
	if (!text)
		return;
	char address[512];
	address[0] = '\0';
	// Without the localization service the address stays empty, matches no prefix, and nothing is
	// opened.
	if (ILocalize *localize = LocalizeService())
		localize->ConvertUnicodeToANSI(text, address, sizeof(address));
	// Passages come from peers' text: only web and mail addresses go to the
	// desktop, never game links or network paths.
	bool openable = false;
	for (const char *prefix : kOpenablePrefixes)
		openable = openable || StartsWithNoCase(address, prefix);
	if (!openable)
		return;
	if (ISystem *system = SystemService())
		system->ShellExecute("open", address);
}

void RichText::HandleSliderMoved()
{
	m_bDrawStateDirty = true;
	Repaint();
}

// Input.

Menu *RichText::EditMenu()
{
	// The cast holds because OpenEditMenu alone assigns this handle, and with a Menu. A menu that
	// is gone resolves to null.
	return static_cast<Menu *>(m_EditMenu.Resolve());
}

void RichText::OpenEditMenu()
{
	// Drops the menu of an earlier click; deleting null does nothing when there is none.
	delete EditMenu();
	Menu *menu = new Menu(this, "EditMenu");
	m_EditMenu.Assign(menu);
	menu->AddTextMessageItem("C&opy", new KeyValues("DoCopySelected"), this);
	menu->SetVisibleState(false);
	menu->AddActionTarget(this);
	int start, end;
	const bool selection = SelectedRange(start, end);
	// Both entries act on the selection, so they are enabled just when there is one.
	menu->EnableItemsNamed("&Cut", selection);
	menu->EnableItemsNamed("C&opy", selection);
	Menu::PlaceAtCursor(this, menu);
}

void RichText::HandleMousePressed(MouseCode code)
{
	if (code == MOUSE_RIGHT)
	{
		OpenEditMenu();
		return;
	}
	if (code != MOUSE_LEFT)
		return;
	m_SelectAnchor = -1;
	int x, y;
	InputService()->GetCursorPos(x, y);
	// The input service gives screen coordinates, while PixelToCursor expects the panel's own.
	ScreenToLocal(x, y);
	m_Cursor = PixelToCursor(x, y);
	// Capture keeps the mouse messages coming here when the drag leaves the panel, until the
	// release gives it back.
	InputService()->SetMouseCapture(GetEnginePanel());
	m_bMouseSelecting = true;
	if (m_SelectAnchor == -1)
		m_SelectAnchor = m_Cursor;
	m_SelectEnd = m_Cursor;
	RequestFocusHere(0);
	Repaint();
}

void RichText::HandleMouseDoublePressed(MouseCode code)
{
	if (code != MOUSE_LEFT)
		return;
	// The single press places the cursor and starts the drag, and the word around that cursor is
	// then selected.
	HandleMousePressed(code);
	SelectWordAt(m_Cursor);
}

void RichText::HandleMouseReleased(MouseCode code)
{
	if (!m_bMouseSelecting || code != MOUSE_LEFT)
		return;
	m_bMouseSelecting = false;
	InputService()->SetMouseCapture(0);
	// A click without a drag leaves both ends equal, which is turned back into no selection.
	if (m_SelectAnchor == m_SelectEnd)
		m_SelectAnchor = -1;
	Repaint();
}

void RichText::HandleCursorMoved(int x, int y)
{
	if (!m_bMouseSelecting)
		return;
	m_Cursor = PixelToCursor(x, y);
	// Repaints when the character under the pointer changes, not for each movement.
	if (m_SelectEnd != m_Cursor)
	{
		m_SelectEnd = m_Cursor;
		Repaint();
	}
}

void RichText::HandleCursorEntered()
{
	m_bSelectingOutside = false;
}

void RichText::HandleCursorExited()
{
	// Remembered so that the focus tick can keep extending the selection while the pointer is
	// outside.
	if (m_bMouseSelecting)
		m_bSelectingOutside = true;
}

void RichText::FollowPointerWhileSelecting()
{
	int x, y;
	InputService()->GetCursorPos(x, y);
	ScreenToLocal(x, y);
	HandleCursorMoved(x, y);
}

void RichText::HandleMouseFocusTicked()
{
	if (m_bSelectingOutside && m_bMouseSelecting)
		FollowPointerWhileSelecting();
}

void RichText::HandleMouseWheeled(int delta)
{
	if (!m_pScrollBar->IsVisibleState())
		return;
	// Three lines per wheel step: a delta of 1 takes value 20 to 17, towards the start of the
	// text.
	m_pScrollBar->SetScrollValue(m_pScrollBar->ScrollValue() - 3 * delta);
	m_bDrawStateDirty = true;
	Repaint();
}

void RichText::HandleKillFocus()
{
	int start, end;
	// Losing focus clears the selection, except when the right button is down over the selected
	// lines, because the edit menu takes the focus and still needs it.
	if (InputService()->IsMouseDown(MOUSE_RIGHT) && SelectedRange(start, end))
	{
		// A secondary click on the selected lines keeps the selection for
		// the edit menu.
		int x, y;
		InputService()->GetCursorPos(x, y);
		ScreenToLocal(x, y);
		const int lineTall = SurfaceService()->GetFontTall(m_Font) + m_LineSpacing;
		const int first = FirstVisibleLine();
		const int top = m_LineSpacing + (LineOf(start) - first) * lineTall;
		const int bottom = m_LineSpacing + (LineOf(end) - first + 1) * lineTall;
		if (y >= top && y < bottom)
			return;
	}
	m_SelectAnchor = -1;
	Repaint();
}

void RichText::HandleKeyCodeTyped(KeyCode code)
{
	IInput *input = InputService();
	const bool shift = input->IsKeyDown(KEY_LSHIFT) || input->IsKeyDown(KEY_RSHIFT);
	const bool control = input->IsKeyDown(KEY_LCONTROL) || input->IsKeyDown(KEY_RCONTROL);
	const bool alt = input->IsKeyDown(KEY_LALT) || input->IsKeyDown(KEY_RALT);
	bool passOn = false;
	// Control combinations are tested before Alt, so with both held the control commands apply.
	if (control)
	{
		switch (code)
		{
		case KEY_C:
		case KEY_X:
		case KEY_INSERT:
			CopySelection();
			break;
		case KEY_HOME:
		case KEY_PAGEUP:
			MoveTextStart();
			break;
		case KEY_END:
		case KEY_PAGEDOWN:
			MoveTextEnd();
			break;
		default:
			passOn = true;
			break;
		}
	}
	else if (alt)
		passOn = true;
	else
	{
		switch (code)
		{
		case KEY_ENTER:
		case KEY_TAB:
		case KEY_ESCAPE:
		case KEY_LSHIFT:
		case KEY_RSHIFT:
			passOn = true;
			break;
		case KEY_DELETE:
			// Shift and Delete is the old key for cutting, which here copies. Delete alone changes
			// nothing.
			if (shift)
				CopySelection();
			break;
		case KEY_HOME:
			MoveTextStart();
			break;
		case KEY_END:
			MoveTextEnd();
			break;
		case KEY_PAGEUP:
		case KEY_PAGEDOWN:
			if (m_pScrollBar->IsVisibleState())
			{
				const int value = m_pScrollBar->ScrollValue(), window = m_pScrollBar->RangeWindow();
				// Moves by the window plus one line: with a window of 10, page down takes value 5
				// to 16.
				m_pScrollBar->SetScrollValue(code == KEY_PAGEUP ? value - window - 1 : value + window + 1);
			}
			break;
		default:
			// Characters arrive as typed keys; a read-only view ignores them.
			return;
		}
	}
	// Moves the selection's end to the cursor. With an anchor of -1 there is still no selection,
	// and ignored keys have returned before this.
	m_SelectEnd = m_Cursor;
	Repaint();
	if (passOn)
		Panel::HandleKeyCodeTyped(code);
}

// Size, think, scheme and settings.

void RichText::HandleSizeChanged(int newWide, int newTall)
{
	Panel::HandleSizeChanged(newWide, newTall);
	m_bScrollLayoutNeeded = true;
	// The width decides the wrapping, so a new size calls for a full walk.
	InvalidateLineBreaks();
	RequestLayout(false, false);
	const int barWide = m_pScrollBar->IsVisibleState() ? m_pScrollBar->Width() : 0;
	m_pInterior->PlaceAndResize(0, 0, newWide - barWide, newTall);
}

void RichText::HandleThink()
{
	// Wraps new text on the next think, so many insertions between two thinks cost one walk.
	ComputeBreaksIfNeeded();
}

void RichText::DoLayout()
{
	Panel::DoLayout();
	Repaint();
}

void RichText::ApplyScheme(IScheme *scheme)
{
	// The base goes first because it sets the general panel colours and clears the pending flag;
	// this view's own colours then replace them.
	Panel::ApplyScheme(scheme);
	if (scheme)
		SetRichFont(scheme->GetFont("Default", IsProportionalLayout()));
	SetForegroundColor(SchemeColorOrWhite("RichText.TextColor", scheme));
	SetBackgroundColor(SchemeColorOrWhite("RichText.BgColor", scheme));
	// Falls back to the foreground colour, so it has to follow the call that sets it.
	m_SelectionText = SchemeColor("RichText.SelectedTextColor", ForegroundColor(), scheme);
	m_SelectionBackground = SchemeColorOrWhite("RichText.SelectedBgColor", scheme);
	if (scheme)
		SetBorderObject(scheme->GetBorder("ButtonDepressedBorder"));
}

void RichText::ApplyControlSettings(KeyValues *record)
{
	Panel::ApplyControlSettings(record);
	if (!record)
		return;
	// Without the key the value is -1, which InsertCharacter takes as no limit.
	SetMaxChars(kMaxChars.ReadInt(record, -1));
	const char *text = kText.ReadString(record, "");
	// Inline text wins over a file, which is not even opened then.
	if (*text)
	{
		delete[] m_pSourceText;
		m_pSourceText = V_DuplicateN(text, -1);
		SetTextFromString(m_pSourceText);
		return;
	}
	const char *fileName = kTextFile.ReadString(record, "");
	if (!*fileName)
		return;
	IFileSystem *fileSystem = FileSystemService();
	FileHandle_t file = fileSystem ? fileSystem->Open(fileName, "rt") : FILESYSTEM_INVALID_HANDLE;
	if (file == FILESYSTEM_INVALID_HANDLE)
	{
		Warning("RichText: textfile parameter '%s' not found.\n", fileName);
		return;
	}
	const unsigned int size = fileSystem->Size(file);
	char *contents = new char[size + 1];
	const int read = fileSystem->Read(contents, static_cast<int>(size), file);
	// Ended at the number of bytes read, because text mode may deliver fewer than the file's size.
	// A failed read gives empty text.
	contents[read > 0 ? read : 0] = '\0';
	fileSystem->Close(file);
	delete[] m_pSourceText;
	// The contents are kept, not the file name, so WriteControlSettings saves a file's text under
	// "text".
	m_pSourceText = contents;
	SetTextFromString(m_pSourceText);
}

void RichText::WriteControlSettings(KeyValues *record)
{
	Panel::WriteControlSettings(record);
	if (!record)
		return;
	record->WriteInt("maxchars", m_MaxChars);
	if (m_pSourceText)
		record->WriteString("text", m_pSourceText);
}

const char *RichText::SettingsDescription()
{
	// The buffer is shared and rewritten on each call, so the returned pointer belongs to this
	// function.
	static char s_Description[1024];
	V_FormatToBuffer(s_Description, sizeof(s_Description), "%s, string text", Panel::SettingsDescription());
	return s_Description;
}

bool RichText::AnswerInfoRequest(KeyValues *request)
{
	if (request && V_CompareNoCase(request->GetKeyNameText(), "GetText") == 0)
	{
		// The answer is written into the request itself and holds at most the first 511
		// characters.
		wchar text[512];
		CopyWideText(0, text, sizeof(text));
		request->WriteWideString("text", text);
		return true;
	}
	return Panel::AnswerInfoRequest(request);
}

// Painting.

void RichText::PaintContents()
{
	ISurface *surface = SurfaceService();
	const int wide = Width(), tall = Height();
	surface->DrawSetColor(BackgroundColor());
	surface->DrawFilledRect(0, 0, wide, tall);
	surface->DrawSetTextFont(m_Font);
	// Hidden first and shown again by the walk as it reaches them, so pieces scrolled out of view
	// take no clicks. This precedes the return for empty text, whose old pieces must go too.
	for (ClickPanel *panel : m_ClickPanels)
		panel->SetVisibleState(false);
	const int length = m_Text.Count();
	if (length == 0)
		return;
	// The first visible line and its start depend on current breaks.
	ComputeBreaksIfNeeded();
	const int fontTall = surface->GetFontTall(m_Font);

	const int line = FirstVisibleLine();
	int i = LineStart(line);
	DrawState &state = m_CachedDrawState;
	// The state at the top line is kept between paints and rebuilt after scrolling or rewrapping.
	// The locals below are copies, so the walk does not alter it.
	if (m_bDrawStateDirty || state.m_Line != line)
	{
		state = DrawState();
		state.m_Line = line;
		state.m_Color = m_FormatStream[0].m_Color;
		// One before the first span, so the walk begins by applying span 0.
		state.m_FormatIndex = -1;
		if (line > 0)
		{
			// The formatting in force at the line's first character; the
			// spans starting on it come in the walk below.
			const FormatSpan &format = m_FormatStream[SpanAt(i)];
			state.m_FormatIndex = SpanAt(i);
			state.m_Color = format.m_Color;
			state.m_Indent = format.m_Indent;
			state.m_bClickable = format.m_bClickable;
			// The count stored with the break that starts this line. Numbering goes on from there
			// without walking the hidden lines.
			state.m_ClickPiece = line - 1 < m_LineClickPieces.Count() ? m_LineClickPieces[line - 1] : 0;
		}
		m_bDrawStateDirty = false;
	}
	Color color = state.m_Color;
	int indent = state.m_Indent;
	bool clickable = state.m_bClickable;
	int span = state.m_FormatIndex + 1;
	int piece = state.m_ClickPiece;
	m_LineIndent = indent;

	int x = indent + m_XOffset, y = m_LineSpacing;
	// The click piece being placed: where it starts.
	ClickPanel *open = nullptr;
	int openX = 0;
	auto openPiece = [&](ClickPanel *panel) {
		open = panel;
		openX = x;
		if (open)
			open->MoveTo(x, y);
	};
	auto closePiece = [&] {
		if (!open)
			return;
		// The width is known only now that the passage, or its part on this line, has been drawn.
		open->Resize(x - openX, fontTall);
		open->SetVisibleState(true);
		open = nullptr;
	};
	// A line that starts inside a passage belongs to the piece already counted at its break, which
	// is the number before the next one.
	if (clickable && piece > 0 && piece - 1 < m_ClickPanels.Count())
		openPiece(m_ClickPanels[piece - 1]);
	auto nextPiece = [&]() -> ClickPanel * {
		const int index = piece++;
		// A piece without a panel gives null, and openPiece and closePiece then do nothing.
		return index < m_ClickPanels.Count() ? m_ClickPanels[index] : nullptr;
	};

	int breakEntry = line;
	// The sentinel is turned into INT_MAX, so the last line runs to the end of the text.
	auto breakAt = [&](int entry) { return entry < m_LineBreaks.Count() - 1 ? m_LineBreaks[entry] : INT_MAX; };
	int nextBreak = breakAt(breakEntry);
	int selStart = 0, selEnd = 0;
	const bool selection = SelectedRange(selStart, selEnd) && selStart < selEnd;

	while (i < length && y < tall)
	{
		// Spans are applied before the break test, in the same order as in RecalculateLineBreaks.
		// Swapping the two would shift the piece numbers and place the wrong panels.
		while (span < m_FormatStream.Count() && m_FormatStream[span].m_TextIndex <= i)
		{
			const FormatSpan &format = m_FormatStream[span++];
			color = format.m_Color;
			if (format.m_Indent != indent)
			{
				indent = format.m_Indent;
				x = indent + m_XOffset;
			}
			if (format.m_bClickable && !clickable)
				openPiece(nextPiece());
			else if (!format.m_bClickable && clickable)
				closePiece();
			clickable = format.m_bClickable;
		}
		m_LineIndent = indent;
		if (i >= nextBreak)
		{
			// The piece is closed while x still marks the end of the old line. A passage that goes
			// on takes its next piece at the start of the new one.
			closePiece();
			x = indent + m_XOffset;
			y += fontTall + m_LineSpacing;
			nextBreak = breakAt(++breakEntry);
			if (y >= tall)
				break;
			if (clickable)
				openPiece(nextPiece());
		}
		const wchar c = m_Text[i];
		if (IsControl(c))
		{
			// A tab moves the position, and the other control characters, line feeds among them,
			// are passed over without drawing.
			if (c == '\t')
				x = TabStop(x);
			++i;
			continue;
		}
		// One run: up to the next break, span change, control character or
		// selection boundary.
		int end = length;
		if (nextBreak < end)
			end = nextBreak;
		if (span < m_FormatStream.Count() && m_FormatStream[span].m_TextIndex < end)
			end = m_FormatStream[span].m_TextIndex;
		// With 3 to 6 selected in a line of ten characters, three runs are drawn: 0 to 3, 3 to 6
		// and 6 to 10.
		const bool selected = selection && i >= selStart && i < selEnd;
		if (selection)
		{
			if (selected && selEnd < end)
				end = selEnd;
			else if (!selected && i < selStart && selStart < end)
				end = selStart;
		}
		int runWide = 0;
		int k = i;
		// Adds up the same character widths the line walk used and stops at a control character,
		// which the next round handles.
		for (; k < end && !IsControl(m_Text[k]); ++k)
			runWide += CharWidth(m_Text[k]);
		end = k;
		if (selected)
		{
			surface->DrawSetColor(m_SelectionBackground);
			surface->DrawFilledRect(x, y, x + runWide, y + fontTall + 1);
			surface->DrawSetTextColor(m_SelectionText);
		}
		else
			surface->DrawSetTextColor(color);
		surface->DrawSetTextPos(x, y);
		surface->DrawPrintText(m_Text.Base() + i, end - i);
		x += runWide;
		i = end;
	}
	// Closes a piece still open at the end of the text; after a stop at the bottom edge nothing is
	// open and this does nothing.
	closePiece();
}
} // namespace vgui
