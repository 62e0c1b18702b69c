/*
 * Holds one zero-terminated buffer of wide characters and walks it to measure, wrap, shorten and
 * draw the text. The line breaks and the ellipsis start are pointers into that buffer, so
 * assigning a text clears them. The ellipsis is found lazily: changes to text, font or width set a
 * flag, and the next PaintImage recalculates. Line breaks have no such flag: MeasureText renews
 * them when wrapping is on, and painting uses whatever is stored, so a wrapped text must be
 * measured, or RecalculateLineBreaks called, after a change and before it is drawn.
 */
#include "panels/textimage.h"

#include <cwctype>

#include "panels/controls.h"
#include "tier1/strtools.h"

namespace vgui
{
TextImage::TextImage(const char *text)
{
	AssignText(text);
}

TextImage::TextImage(const wchar *text)
{
	AssignWideText(text);
}

TextImage::~TextImage()
{
	delete[] m_pText;
}

int TextImage::CharWidth(wchar c)
{
	int a, b, cc;
	SurfaceService()->GetCharABCwide(m_Font, c, a, b, cc);
	return a + b + cc;
}

void TextImage::AssignWideText(const wchar *text)
{
	if (!text)
		text = u"";
	int length = 0;
	while (text[length] && length < MAX_TEXT_LENGTH)
		++length;
	// The capacity includes the terminator, so a text of 10 needs 11. The buffer grows but never
	// shrinks, and the largest capacity, 32767, still fits a short.
	if (length >= m_Capacity)
	{
		delete[] m_pText;
		m_pText = new wchar[length + 1];
		m_Capacity = static_cast<short>(length + 1);
	}
	// These point into the old text and would dangle or mark wrong places in the new one.
	m_LineBreaks.RemoveAll();
	m_pEllipsisStart = nullptr;
	for (int i = 0; i < length; ++i)
		m_pText[i] = text[i];
	m_pText[length] = 0;
	m_Length = static_cast<short>(length);
	m_bEllipsisPending = true;
}

// A known token is replaced by its localised value. An unknown one falls through and is shown as
// written, with its '#'.
void TextImage::AssignText(const char *text)
{
	if (!text)
		text = "";
	ILocalize *localize = LocalizeService();
	if (*text == '#')
	{
		m_TokenIndex = localize ? localize->FindIndex(text + 1) : -1;
		if (m_TokenIndex >= 0)
		{
			AssignWideText(localize->GetValueByIndex(m_TokenIndex));
			return;
		}
	}
	// An 8-bit text is bounded by this buffer, well below MAX_TEXT_LENGTH. Without the
	// localisation service it stays empty.
	wchar converted[1024];
	converted[0] = 0;
	if (localize)
		localize->ConvertANSIToUnicode(text, converted, sizeof(converted));
	AssignWideText(converted);
}

void TextImage::CopyWideText(wchar *buffer, int bufferBytes)
{
	const int capacity = bufferBytes / static_cast<int>(sizeof(wchar));
	if (!buffer || capacity < 1)
		return;
	int count = m_Length < capacity - 1 ? m_Length : capacity - 1;
	for (int i = 0; i < count; ++i)
		buffer[i] = m_pText[i];
	buffer[count] = 0;
}

void TextImage::CopyText(char *buffer, int bufferBytes)
{
	if (!buffer || bufferBytes < 1)
		return;
	// Leaves a valid empty string when there is no localisation service to convert with.
	buffer[0] = '\0';
	if (ILocalize *localize = LocalizeService())
		localize->ConvertUnicodeToANSI(m_pText, buffer, bufferBytes);
}

void TextImage::CopyUnlocalizedText(char *buffer, int bufferBytes)
{
	if (!buffer || bufferBytes < 1)
		return;
	ILocalize *localize = LocalizeService();
	const char *name = localize && m_TokenIndex >= 0 ? localize->GetNameByIndex(m_TokenIndex) : nullptr;
	if (m_TokenIndex >= 0)
	{
		V_FormatToBuffer(buffer, bufferBytes, "#%s", name ? name : "");
		return;
	}
	CopyText(buffer, bufferBytes);
}

// The image width also becomes the draw width, so a different draw width has to be set after this
// call.
void TextImage::SetImageSize(int wide, int tall)
{
	Image::SetImageSize(wide, tall);
	m_DrawWidth = wide;
	m_bEllipsisPending = true;
}

void TextImage::SetDrawWidth(int width)
{
	m_DrawWidth = width;
	m_bEllipsisPending = true;
}

void TextImage::SetFontHandle(FontId font)
{
	m_Font = font;
	m_bEllipsisPending = true;
}

void TextImage::SizeToContent()
{
	int wide, tall;
	ContentSize(wide, tall);
	SetImageSize(wide, tall);
}

// Wrapping uses the current draw width, so that must be set first. Without a font or a text both
// results are 0; an empty text with a font is still one line tall.
void TextImage::MeasureText(int &wide, int &tall)
{
	wide = tall = 0;
	if (!m_Font || !m_pText)
		return;
	if (m_bWrap)
		RecalculateLineBreaks();
	const int fontTall = SurfaceService()->GetFontTall(m_Font);
	tall = fontTall;
	int lineWidth = 0, widest = 0, nextBreak = 0;
	for (int i = 0; i < m_Length; ++i)
	{
		// "&x" measures x; an '&' at the very end measures itself.
		if (m_pText[i] == '&' && m_pText[i + 1] != 0)
			++i;
		const wchar c = m_pText[i];
		lineWidth += CharWidth(c);
		bool lineEnds = c == '\n';
		if (m_bWrap)
		{
			while (nextBreak < m_LineBreaks.Count() && m_LineBreaks[nextBreak] < &m_pText[i])
				++nextBreak;
			if (nextBreak < m_LineBreaks.Count() && m_LineBreaks[nextBreak] == &m_pText[i])
				lineEnds = true;
		}
		// The height starts at one line and grows by one for each line end, so "a\nb" is two lines
		// tall.
		if (lineEnds)
		{
			tall += fontTall;
			if (lineWidth > widest)
				widest = lineWidth;
			lineWidth = 0;
		}
	}
	// The last line has no line end after it, so it is compared here.
	wide = lineWidth > widest ? lineWidth : widest;
}

// Stores the first character of each line that wrapping starts. A '\n' adds no entry, because
// MeasureText and PaintImage act on it themselves.
void TextImage::RecalculateLineBreaks()
{
	m_LineBreaks.RemoveAll();
	if (!m_pText || m_Length == 0)
		return;
	const wchar *p = m_pText;
	if (*p == '\r' || *p == '\n')
		++p;
	int x = 0;
	bool inWord = false;
	bool lineJustStarted = true;
	bool wordStartedOnNewLine = true;
	const wchar *wordStart = m_pText;
	// Where the current line starts: a word moves to the next line only when
	// it starts after it, so that every break lies past the one before and
	// the walk ends (a word that began on an earlier line, seen again at a
	// space past the edge, would send it back for ever).
	const wchar *lineStart = p;
	for (; *p; ++p)
	{
		const wchar c = *p;
		if (iswspace(c))
			inWord = false;
		else if (!inWord)
		{
			wordStart = p;
			wordStartedOnNewLine = lineJustStarted;
			inWord = true;
		}
		const int w = CharWidth(c);
		if (c >= 32)
			lineJustStarted = false;
		if (x + w > m_DrawWidth || c == '\r' || c == '\n')
		{
			inWord = false;
			lineJustStarted = true;
			if (c != '\r' && c != '\n')
			{
				// With 10-pixel characters and a width of 50, "ab cdef" overflows at 'e' and the
				// break goes before 'c'. A ten-letter word filling the line from its start breaks
				// before its sixth letter instead.
				if (wordStartedOnNewLine || wordStart <= lineStart)
				{
					// The word is longer than a line: break inside it.
					m_LineBreaks.AddToTail(p);
					lineStart = p;
				}
				else
				{
					// The word moves whole to the next line.
					m_LineBreaks.AddToTail(wordStart);
					p = wordStart;
					lineStart = p;
				}
			}
			else
				lineStart = p + 1;
			x = 0;
			continue;
		}
		x += w;
	}
}

// Finds the character where the dots begin, or none. Wrapped texts and those with a '\n' are never
// shortened.
void TextImage::RecalculateEllipsis()
{
	m_pEllipsisStart = nullptr;
	m_bEllipsisPending = false;
	if (m_bWrap || !m_pText)
		return;
	for (int i = 0; i < m_Length; ++i)
	{
		if (m_pText[i] == '\n')
			return;
	}
	const int dots = 3 * CharWidth('.');
	int sum = 0;
	// The first character is never replaced and not counted.
	for (int i = 1; i < m_Length; ++i)
	{
		if (m_pText[i] == '\r')
			continue;
		if (m_pText[i] == '&')
		{
			if (m_pText[i + 1] != '&')
				continue;
			++i;
		}
		const int w = CharWidth(m_pText[i]);
		if (sum + w + dots <= m_DrawWidth)
		{
			sum += w;
			continue;
		}
		// Too little room for the dots matters only if the rest does not fit either. With a width
		// of 50, 10-pixel characters and 4-pixel dots, the check fails at index 4, where sum is
		// 30: six characters total 50 and stay whole, while seven total 60 and are cut there.
		int total = sum;
		for (int j = i; j < m_Length; ++j)
			total += CharWidth(m_pText[j]);
		if (total > m_DrawWidth)
		{
			m_pEllipsisStart = &m_pText[i];
			return;
		}
		sum += w;
	}
}

void TextImage::PaintImage()
{
	if (!m_pText || !m_Font)
		return;
	if (m_bEllipsisPending)
		RecalculateEllipsis();
	SetTextColorValue(m_Color);
	SetTextFont(m_Font);
	const int lineTall = SurfaceService()->GetFontTall(m_Font);
	int penX = 0, penY = 0, lineIndex = 0;
	for (int i = 0; i < m_Length; ++i)
	{
		wchar c = m_pText[i];
		if (c == '\r')
			continue;
		if (c == '\n')
		{
			penX = 0;
			penY += lineTall;
			continue;
		}
		if (c == '&')
		{
			if (m_pText[i + 1] != '&')
				continue;
			++i;
		}
		// Taken after the marker is skipped, as in RecalculateEllipsis, so that both name the same
		// character of a "&&" pair.
		const wchar *at = &m_pText[i];
		if (at == m_pEllipsisStart)
		{
			for (int dot = 0; dot < 3; ++dot)
			{
				PrintCharAt(penX, penY, '.');
				penX += CharWidth('.');
			}
			return;
		}
		// Breaks are used up in order, so this relies on their being stored in ascending order.
		if (lineIndex < m_LineBreaks.Count() && at == m_LineBreaks[lineIndex])
		{
			penY += lineTall;
			penX = 0;
			++lineIndex;
		}
		if (c != ' ')
			PrintCharAt(penX, penY, c);
		penX += CharWidth(c);
	}
}
} // namespace vgui
