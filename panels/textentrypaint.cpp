// vgui::TextEntry's scheme and painting: colours and fonts from the scheme,
// the background, text, selection, cursor, input-method composition and
// the input-language indicator, all drawn by PaintBackdrop.
#include <algorithm>
#include <cwctype>

#include "engine/vgui/ischeme.h"
#include "panels/controls.h"
#include "panels/textentry.h"
#include "tier1/strtools.h"

namespace vgui
{
namespace
{
// EllipsisEnd starts its sum here and PaintBackdrop starts drawing here, so both must use the same
// margin or the cut would not match what is drawn.
constexpr int kTextLeftMargin = 3;
// Ten characters and the terminator.
constexpr int kShortCodeChars = 11;
} // namespace

// The foreground has to be set before the selection text colour, which passes ForegroundColor() as
// its default. With a null scheme the colours are still looked up, but the border and both fonts
// stay as they were, since those calls go through the pointer.
void TextEntry::ApplyScheme(IScheme *scheme)
{
	Panel::ApplyScheme(scheme);
	SetForegroundColor(SchemeColorOrWhite("TextEntry.TextColor", scheme));
	SetBackgroundColor(SchemeColorOrWhite("TextEntry.BgColor", scheme));
	m_CursorColor = SchemeColorOrWhite("TextEntry.CursorColor", scheme);
	m_DisabledTextColor = SchemeColorOrWhite("TextEntry.DisabledTextColor", scheme);
	m_DisabledBgColor = SchemeColorOrWhite("TextEntry.DisabledBgColor", scheme);
	m_SelectionTextColor = SchemeColor("TextEntry.SelectedTextColor", ForegroundColor(), scheme);
	m_SelectionBgColor = SchemeColorOrWhite("TextEntry.SelectedBgColor", scheme);
	m_OutOfFocusSelectionBgColor = SchemeColorOrWhite("TextEntry.OutOfFocusSelectedBgColor", scheme);
	if (scheme)
	{
		SetBorderObject(scheme->GetBorder("ButtonDepressedBorder"));
		m_SmallFont = scheme->GetFont("DefaultVerySmall", IsProportionalLayout());
		SetEntryFont(scheme->GetFont("Default", IsProportionalLayout()));
	}
}

// Draws one character and returns its advance, which the caller adds to x. Control characters draw
// nothing and return 0, so a newline in the text takes no room.
int TextEntry::PaintCharacter(wchar character, FontId font, int index, int x, int y)
{
	if (iswcntrl(static_cast<wint_t>(character)))
		return 0;
	ISurface *surface = SurfaceService();
	int a = 0, b = 0, c = 0;
	surface->GetCharABCwide(font, character, a, b, c);
	const int wide = a + b + c;
	int start, end;
	if (SelectedRange(start, end))
	{
		// The range is half open: with start 2 and end 5, characters 2, 3 and 4 are highlighted.
		if (index >= start && index < end)
		{
			const EnginePanel focus = InputService()->GetFocus();
			// Focus on a child of this entry counts as well, so the selection keeps its focused
			// colour then.
			const bool focused = HasKeyFocus() || (focus && PanelService()->HasParent(focus, GetEnginePanel()));
			surface->DrawSetColor(focused ? m_SelectionBgColor : m_OutOfFocusSelectionBgColor);
			surface->DrawFilledRect(x, y, x + wide, y + FontTall() + 1);
			surface->DrawSetTextColor(m_SelectionTextColor);
		}
		else if (index == end)
			surface->DrawSetTextColor(ForegroundColor());
	}
	surface->DrawSetTextPos(x, y);
	surface->DrawUnicodeChar(character);
	return wide;
}

// The position comes from m_Cursor through CursorToPixel and the arguments are ignored. In the
// hidden half of the blink nothing is drawn and the result is false.
bool TextEntry::PaintCursor(int x, int y)
{
	(void)x;
	(void)y;
	if (m_bBlinkHidden)
		return false;
	int cx, cy;
	CursorToPixel(m_Cursor, cx, cy);
	ISurface *surface = SurfaceService();
	surface->DrawSetColor(m_CursorColor);
	surface->DrawFilledRect(cx, cy, cx + 1, cy + FontTall());
	return true;
}

// Returns the index at which "..." replaces the rest, or the character count when the whole text
// fits. A cut always gives less than the count, and that is how PaintBackdrop knows to draw the
// dots.
int TextEntry::EllipsisEnd(int availableWidth)
{
	const int count = m_Text.Count();
	int x = kTextLeftMargin;
	for (int i = 0; i < count; ++i)
	{
		x += CharWidth(m_Text[i]);
		if (x <= availableWidth)
			continue;
		// Step back over as many characters as "..." needs.
		const int dots = 3 * CharWidth(u'.');
		int end = i;
		int freed = x - availableWidth;
		while (end > 0 && freed < dots)
		{
			--end;
			freed += CharWidth(m_Text[end]);
		}
		// At least three characters make way for the three dots where the text has them: with 5
		// characters and a cut at 3, two would be left over, so the cut moves to 2.
		if (count - end <= 2)
			end = std::max(0, count - 3);
		return end;
	}
	return count;
}

// The order matters: the indicator's width is needed before the text is placed, and the cursor is
// drawn while the composition is still in m_Text. Nothing may return between the insertion and the
// removal near the end, or the composition would stay in the text.
void TextEntry::PaintBackdrop()
{
	ISurface *surface = SurfaceService();
	IInput *input = InputService();
	const bool enabled = IsEnabledState();
	const int wide = Width(), tall = Height();
	surface->DrawSetColor(enabled ? BackgroundColor() : m_DisabledBgColor);
	surface->DrawFilledRect(0, 0, wide, tall);

	int x = kTextLeftMargin;
	int y = TextTop();
	int areaWide = wide;
	int ellipsisWide = m_RecordedWidth;
	// Cleared on every paint, so that an indicator from an earlier language leaves no box behind.
	m_LanguageIndicatorWidth = 0;
	wchar shortCode[kShortCodeChars] = {0};
	if (m_bNonAsciiAllowed)
	{
		input->GetInputLanguageShortCode(shortCode, kShortCodeChars);
		// The loops over the code below stop at a zero, so one is forced at the end.
		shortCode[kShortCodeChars - 1] = 0;
		// A code of exactly "EN", in either case, shows no indicator; a third character makes it a
		// different code.
		if (shortCode[0] && !(towupper(shortCode[0]) == u'E' && towupper(shortCode[1]) == u'N' && !shortCode[2]))
		{
			int codeWide = 0;
			for (const wchar *at = shortCode; *at; ++at)
			{
				int a = 0, b = 0, c = 0;
				surface->GetCharABCwide(m_SmallFont, *at, a, b, c);
				codeWide += a + b + c;
			}
			// Two of the 4 pixels separate the box from the text and one pads each side of the
			// code: a code 14 wide reserves 18, the box is 16 and the letters start 1 pixel inside
			// it.
			m_LanguageIndicatorWidth = codeWide + 4;
			if (m_bLanguageIndicatorLeft)
				x += m_LanguageIndicatorWidth;
			areaWide -= m_LanguageIndicatorWidth;
			ellipsisWide -= m_LanguageIndicatorWidth;
		}
	}

	const Color textColor = enabled ? ForegroundColor() : m_DisabledTextColor;
	surface->DrawSetTextFont(m_Font);
	surface->DrawSetTextColor(textColor);
	int line;
	const int first = FirstVisibleIndex(line);

	// The composition is shown inside the text at the cursor while painting.
	const int savedCursor = m_Cursor;
	int compositionStart = -1, compositionLength = 0;
	if (m_bNonAsciiAllowed && m_Composition[0])
	{
		// Clamped so that the insertion index is valid. With "abc", the cursor at 1 and "xy" being
		// composed, the text becomes "axybc" and the cursor 3 until the end of the paint.
		compositionStart = std::clamp(m_Cursor, 0, m_Text.Count());
		for (; compositionLength < kCompositionChars - 1 && m_Composition[compositionLength]; ++compositionLength)
			m_Text.InsertAt(compositionStart + compositionLength, m_Composition[compositionLength]);
		m_Cursor = compositionStart + compositionLength;
	}

	const int count = m_Text.Count();
	int end = count;
	bool ellipsis = false;
	// Someone typing in the entry sees the text without dots; they appear when it is read-only or
	// out of focus.
	if (!m_bMultiline && !m_bHorizontalScrolling && !(IsEditable() && HasKeyFocus()))
	{
		end = EllipsisEnd(ellipsisWide);
		ellipsis = end < count;
	}
	const bool invert = compositionStart >= 0 && input->ShouldInvertCompositionString();
	int nextBreak = line;
	int caretX = x, caretY = y;
	for (int i = first; i < end; ++i)
	{
		// Breaks before the first visible character are passed over; a break equal to i means that
		// character i opens a new line.
		while (nextBreak < m_LineBreaks.Count() && m_LineBreaks[nextBreak] < i)
			++nextBreak;
		if (m_bMultiline && nextBreak < m_LineBreaks.Count() && m_LineBreaks[nextBreak] == i)
		{
			StartNextLine(x, y);
			++nextBreak;
		}
		const wchar shown = m_bHiddenText ? u'*' : m_Text[i];
		// Composed characters bypass PaintCharacter, so they get an underline and no selection
		// highlight.
		if (compositionStart >= 0 && i >= compositionStart && i < compositionStart + compositionLength)
		{
			int a = 0, b = 0, c = 0;
			surface->GetCharABCwide(m_Font, shown, a, b, c);
			const int charWide = a + b + c;
			if (invert)
			{
				surface->DrawSetColor(textColor);
				surface->DrawFilledRect(x, 0, x + charWide, tall);
				surface->DrawSetTextColor(BackgroundColor());
			}
			surface->DrawSetTextPos(x, y);
			surface->DrawUnicodeChar(shown);
			surface->DrawSetColor(textColor);
			surface->DrawFilledRect(x, tall - 2, x + charWide, tall - 1);
			x += charWide;
		}
		else
			x += PaintCharacter(shown, m_Font, i, x, y);
		// Undoes the selection or inverted colour before the next character.
		surface->DrawSetTextColor(textColor);
		// Kept apart from x, which the dots move on; the candidate window is placed from these.
		caretX = x;
		caretY = y;
	}
	if (ellipsis)
	{
		for (int dot = 0; dot < 3; ++dot)
		{
			surface->DrawSetTextPos(x, y);
			surface->DrawUnicodeChar(u'.');
			x += CharWidth(u'.');
		}
	}

	if (enabled && IsEditable() && HasKeyFocus())
	{
		PaintCursor(x, y);
		if (compositionStart >= 0)
		{
			int screenX = caretX, screenY = caretY;
			LocalToScreen(screenX, screenY);
			input->SetCandidateWindowPos(screenX, screenY);
		}
	}

	if (compositionStart >= 0)
	{
		// Takes out exactly what was inserted, so that the text and the cursor are as they were
		// before painting.
		m_Text.RemoveMultiple(compositionStart, compositionLength);
		m_Cursor = savedCursor;
	}

	if (HasKeyFocus() && m_bNonAsciiAllowed && m_LanguageIndicatorWidth > 0)
	{
		const int boxX = m_bLanguageIndicatorLeft ? 0 : areaWide;
		surface->DrawSetColor(textColor);
		surface->DrawFilledRect(boxX, 2, boxX + m_LanguageIndicatorWidth - 2, tall - 2);
		Color code = BackgroundColor();
		// Full alpha keeps the letters opaque when the background colour is translucent.
		code[3] = 255;
		surface->DrawSetTextFont(m_SmallFont);
		surface->DrawSetTextColor(code);
		surface->DrawSetTextPos(boxX + 1, 3);
		int length = 0;
		while (shortCode[length])
			++length;
		surface->DrawPrintText(shortCode, length);
	}
}
} // namespace vgui
