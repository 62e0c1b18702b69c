// The close-caption display's layout and painting: items into runs, the box,
// the items' fades and scrolling, and the block grid.
#include <cmath>
#include <cstdio>

#include "client/core/engineinterfaces.h"
#include "client/hud/asynccaptionresourcemanager.h"
#include "client/hud/hudclosecaption.h"
#include "engine/vgui/isurface.h"
#include "panels/controls.h"
#include "tier1/convar.h"
#include "tier1/curves.h"
#include "tier1/strtools.h"

// The floor under PaintContents' trimming: old items are dropped for lack of room just while more
// than this many would stay.
extern ConVar cc_minvisibleitems;

namespace
{
bool IsLayoutSpace(wchar c)
{
	return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// The match is exact and case-sensitive, and both strings must end together: "cl" does not match
// "clr", and "i" is not the italic tag "I".
bool TagIs(const wchar *name, const char *tag)
{
	for (; *name && *tag; ++name, ++tag)
	{
		if (*name != static_cast<wchar>(*tag))
			return false;
	}
	return *name == 0 && *tag == 0;
}

// Without a surface the width is 0, so layout still runs but a caption wraps at nothing except its
// tags.
int CharWidth(vgui::FontId font, wchar c)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	return surface ? surface->GetCharacterWidth(font, c) : 0;
}

int FontTall(vgui::FontId font)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	return surface ? surface->GetFontTall(font) : 0;
}

float Clamp01(float value)
{
	return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// The colour stack of a layout: at most MAX_COLOUR_STACK colours.
struct ColourStack
{
	Color m_Colours[CHudCloseCaption::MAX_COLOUR_STACK];
	int m_nCount = 0;

	// A colour pushed onto a full stack is dropped without notice; the caller has already set it
	// on the cursor, so it still applies to the text that follows.
	void Push(Color colour)
	{
		if (m_nCount < CHudCloseCaption::MAX_COLOUR_STACK)
			m_Colours[m_nCount++] = colour;
	}
	// Drops the top and answers the new top; false with fewer than two.
	bool Pop(Color &top)
	{
		if (m_nCount < 2)
			return false;
		--m_nCount;
		top = m_Colours[m_nCount - 1];
		return true;
	}
};
} // namespace

// Turns the cursor's buffered text into a run that the item owns, then resets the buffer. Callers
// must emit before they change colour, bold or italic, because a run takes one style for all its
// text. An empty buffer adds no run, but a pending new line still moves the cursor, so two "cr"
// tags in a row leave a blank line.
void CHudCloseCaption::EmitTextRun(CaptionItem *item, CaptionLayoutCursor &cursor)
{
	cursor.m_szText[cursor.m_nPos] = 0;
	if (cursor.m_nPos > 0)
	{
		CaptionTextRun *run = new CaptionTextRun;
		run->m_nX = cursor.m_nX;
		run->m_nY = cursor.m_nY;
		run->m_nWidth = cursor.m_nRunWidth;
		run->m_nHeight = FontTall(cursor.m_hFont);
		run->m_flFadeStart = 0.0f;
		run->m_bBold = cursor.m_bBold;
		run->m_bItalic = cursor.m_bItalic;
		run->m_hFont = cursor.m_hFont;
		run->m_Colour = cursor.m_Colour;
		run->m_pText = new wchar[static_cast<size_t>(cursor.m_nPos) + 1];
		memcpy(run->m_pText, cursor.m_szText, (static_cast<size_t>(cursor.m_nPos) + 1) * sizeof(wchar));
		// The item's size is the far edge of its runs, so a line break after the last run adds no
		// height.
		if (run->m_nY + run->m_nHeight > item->m_nHeight)
			item->m_nHeight = run->m_nY + run->m_nHeight;
		if (run->m_nX + run->m_nWidth > item->m_nWidth)
			item->m_nWidth = run->m_nX + run->m_nWidth;
		item->m_Runs.AddToTail(run);
	}
	cursor.m_nPos = 0;
	cursor.m_szText[0] = 0;
	cursor.m_nX += cursor.m_nRunWidth;
	cursor.m_nRunWidth = 0;
	// The recorded white space indexes the buffer just emptied. Left set, it would make the next
	// wrap cut at a position from the old run.
	cursor.m_nLastWhiteSpace = -1;
	cursor.m_nLastWhiteSpaceWidth = 0;
	if (cursor.m_bNewLine)
	{
		cursor.m_bNewLine = false;
		cursor.m_nX = 0;
		cursor.m_nY += FontTall(cursor.m_hFont);
	}
}

// Rebuilds the item's runs from its tagged text for the given width. Style tags flush the buffer
// before they change the cursor; other characters gather in it until a line is full. Unknown tags
// are skipped and draw nothing.
void CHudCloseCaption::LayoutCaptionItem(int availableWidth, CaptionItem *item)
{
	// The item owns its runs and their text arrays, so a second layout must free both before it
	// drops the pointers.
	for (CaptionTextRun *run : item->m_Runs)
	{
		delete[] run->m_pText;
		delete run;
	}
	item->m_Runs.RemoveAll();
	item->m_nWidth = item->m_nHeight = 0;

	CaptionLayoutCursor cursor;
	cursor.m_szText[0] = 0;
	ColourStack colours;
	wchar name[CAPTION_TAG_LENGTH + 1];
	wchar value[CAPTION_TAG_LENGTH + 1];
	for (const wchar *p = item->m_szText; *p;)
	{
		if (*p == u'<')
		{
			const wchar *end = ParseCaptionTag(p, name, CAPTION_TAG_LENGTH + 1, value, CAPTION_TAG_LENGTH + 1);
			// A UTF-16 unit takes at most three bytes in UTF-8, hence three per character and one
			// for the terminator.
			char narrow[CAPTION_TAG_LENGTH * 3 + 1];
			V_WideToUtf8Bounded(value, narrow, sizeof(narrow));
			if (TagIs(name, "cr"))
			{
				cursor.m_bNewLine = true;
				EmitTextRun(item, cursor);
			}
			else if (TagIs(name, "clr") || TagIs(name, "playerclr"))
			{
				EmitTextRun(item, cursor);
				int c[6];
				Color top;
				// An empty value closes a colour and returns to the one beneath it: after 255,0,0
				// and then 0,255,0, an empty "clr" goes back to red. A value that does not parse
				// leaves the colour alone.
				if (!value[0])
				{
					if (colours.Pop(top))
						cursor.m_Colour = top;
				}
				else if (TagIs(name, "clr") && sscanf(narrow, "%i,%i,%i", &c[0], &c[1], &c[2]) == 3)
				{
					// The mask keeps the low eight bits, so 256 becomes 0 instead of being limited
					// to 255.
					cursor.m_Colour = Color(c[0] & 0xFF, c[1] & 0xFF, c[2] & 0xFF, 255);
					colours.Push(cursor.m_Colour);
				}
				else if (TagIs(name, "playerclr") &&
						 sscanf(narrow, "%i,%i,%i:%i,%i,%i", &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]) == 6)
				{
					// The value holds two colours split by a colon: the first is for captions from
					// the player, the second for all others.
					const int *rgb = item->m_bFromPlayer ? c : c + 3;
					cursor.m_Colour = Color(rgb[0] & 0xFF, rgb[1] & 0xFF, rgb[2] & 0xFF, 255);
					colours.Push(cursor.m_Colour);
				}
			}
			else if (TagIs(name, "I"))
			{
				EmitTextRun(item, cursor);
				cursor.m_bItalic = !cursor.m_bItalic;
			}
			else if (TagIs(name, "B"))
			{
				EmitTextRun(item, cursor);
				cursor.m_bBold = !cursor.m_bBold;
			}
			// An end at the terminator means the text is used up; stepping past it would read
			// beyond the string.
			if (!*end)
				break;
			p = end + 1;
			continue;
		}

		const wchar c = *p++;
		cursor.m_hFont = CaptionFont(cursor.m_bBold, cursor.m_bItalic);
		const int w = CharWidth(cursor.m_hFont, c);
		// The test comes before the character is stored, so a line may fill the width exactly.
		// With 100 available and 10 per character, "hello world" overflows at the "d": "hello" is
		// emitted with width 60, "worl" moves down, and the "d" joins it there.
		if (cursor.m_nX + cursor.m_nRunWidth + w > availableWidth)
		{
			if (cursor.m_nLastWhiteSpace >= 0)
			{
				// The word after the last white space goes to the next line;
				// the white space is not drawn, yet the line's width counts it.
				wchar moved[CAPTION_TEXT_LENGTH + 1];
				const int from = cursor.m_nLastWhiteSpace + 1;
				const int count = cursor.m_nPos - from;
				memcpy(moved, cursor.m_szText + from, static_cast<size_t>(count) * sizeof(wchar));
				cursor.m_nPos = cursor.m_nLastWhiteSpace;
				cursor.m_nRunWidth = cursor.m_nLastWhiteSpaceWidth;
				cursor.m_bNewLine = true;
				EmitTextRun(item, cursor);
				int width = 0;
				for (int i = 0; i < count; ++i)
				{
					cursor.m_szText[cursor.m_nPos++] = moved[i];
					width += CharWidth(cursor.m_hFont, moved[i]);
				}
				cursor.m_nRunWidth = width;
			}
			else
			{
				// With no white space in this run the word itself is split, and the current
				// character starts the next line.
				cursor.m_bNewLine = true;
				EmitTextRun(item, cursor);
			}
		}
		// Characters past the limit are dropped, which leaves the last buffer element for the
		// terminator that EmitTextRun writes at m_nPos.
		if (cursor.m_nPos < CAPTION_TEXT_LENGTH)
		{
			cursor.m_szText[cursor.m_nPos++] = c;
			cursor.m_nRunWidth += w;
			if (IsLayoutSpace(c))
			{
				cursor.m_nLastWhiteSpace = cursor.m_nPos - 1;
				cursor.m_nLastWhiteSpaceWidth = cursor.m_nRunWidth;
			}
		}
	}
	cursor.m_bNewLine = true;
	EmitTextRun(item, cursor);
	item->m_bSizeComputed = true;
}

// Works in three passes: choose the items that fit and drop the oldest, ease the box's height and
// opacity towards what they need, then draw box and items. It also changes item lifetimes, so
// painting is not free of side effects.
void CHudCloseCaption::PaintContents()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	if (m_bPaintDebugInfo)
		DrawBlockGrid();
	int w = 0, h = 0;
	GetExtent(w, h);
	const float t = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	const int availableWidth = w - 2 * TEXT_INSET;
	const int availableHeight = h - m_nTopOffset - 2 * TEXT_INSET;

	struct Visible
	{
		int height;
		int width;
		CaptionItem *item;
	};
	// At most every item once; kept between paints so a frame allocates
	// nothing once it has grown.
	static CUtlVector<Visible> s_Visible;
	// The static list still holds the last paint's item pointers, which may be gone by now; it is
	// emptied before anything reads it.
	s_Visible.RemoveAll();
	int first = 0;
	int total = 0;
	for (CaptionItem *item : m_Items)
	{
		if (item->m_flPreDisplayTime > 0.0f)
			continue;
		// Layout is kept until m_bSizeComputed is cleared, so a change of panel width does not
		// reach an item that is already laid out.
		if (!item->m_bSizeComputed)
			LayoutCaptionItem(availableWidth, item);
		total += item->m_nHeight;
		s_Visible.AddToTail(Visible{item->m_nHeight, item->m_nWidth, item});
		// With room for 100, a minimum of 1 and three items of 40, the third brings the total to
		// 120, so the first goes and 80 remains. Dropped items stay in the list below first. An
		// item too tall by itself drops nothing, since removing others could not make it fit.
		if (item->m_nHeight <= availableHeight)
		{
			// The oldest go (they expire at the next tick) while the rest is too tall.
			while (total > availableHeight && s_Visible.Count() - first > cc_minvisibleitems.GetInt())
			{
				total -= s_Visible[first].height;
				s_Visible[first].item->m_flTimeToLive = 0.0f;
				++first;
			}
		}
	}
	const int visibleCount = s_Visible.Count() - first;
	const float desiredAlpha = visibleCount > 0 ? 1.0f : 0.0f;
	// The goal is at least one line, so the box does not shrink to nothing when the last item
	// leaves.
	if (total < m_nLineHeight)
		total = m_nLineHeight;
	// Any change of goal restarts the timing from now, and the box goes on from its current height
	// without a jump.
	if (total != m_nGoalHeight)
	{
		m_nGoalHeight = total;
		m_flGoalHeightStartTime = t;
		m_flGoalHeightFinishTime = t + m_flGrowTime;
	}
	if (desiredAlpha != m_flGoalAlpha)
	{
		m_flGoalAlpha = desiredAlpha;
		m_flGoalHeightStartTime = t;
		m_flGoalHeightFinishTime = t + m_flGrowTime;
	}
	// The box is left undrawn only once it is empty and both height and opacity have arrived;
	// until then an empty box goes on fading. Zero times mean that nothing is moving.
	if (visibleCount == 0 && m_nCurrentHeight == m_nGoalHeight && m_flCurrentAlpha == m_flGoalAlpha)
	{
		m_flGoalHeightStartTime = m_flGoalHeightFinishTime = 0.0f;
		return;
	}

	bool growingDown = false;
	if (m_flGoalHeightStartTime != 0.0f && m_flGoalHeightFinishTime != 0.0f &&
		m_flGoalHeightFinishTime > m_flGoalHeightStartTime)
	{
		const int toGo = m_nGoalHeight - m_nCurrentHeight;
		growingDown = toGo < 0;
		// The fraction applies to what is left now, not to the starting distance, so the motion
		// speeds up: with 40 to go, a paint at 0.25 adds 10 and one at 0.5 adds 15 of the
		// remaining 30. At 1 the goal is met exactly, whatever was lost to rounding.
		const float fraction =
			Clamp01((t - m_flGoalHeightStartTime) / (m_flGoalHeightFinishTime - m_flGoalHeightStartTime));
		m_nCurrentHeight += static_cast<int>(static_cast<float>(toGo) * fraction);
		m_flCurrentAlpha = Clamp01(m_flCurrentAlpha + (m_flGoalAlpha - m_flCurrentAlpha) * fraction);
	}
	else
	{
		m_nCurrentHeight = m_nGoalHeight;
		m_flCurrentAlpha = m_flGoalAlpha;
	}

	const int boxTop = h - m_nCurrentHeight - 2 * TEXT_INSET;
	Color box = BackgroundColor();
	box = Color(box.r(), box.g(), box.b(), static_cast<int>(static_cast<unsigned char>(static_cast<int>(m_flBackgroundAlpha))));
	const int top = boxTop > 0 ? boxTop : 0;
	DrawBoxTextureCorners(0, top, w, h - top, box, m_flCurrentAlpha, false);
	if (visibleCount == 0)
		return;

	// While the box grows, the text rises with its top edge. While it shrinks, the text is placed
	// at its final height at once, so it does not lag above the items' real total.
	const int textHeight = growingDown ? total : m_nCurrentHeight;
	int runningTop = h - textHeight - TEXT_INSET;
	// The window is the room the text has at the bottom of the panel, below
	// the top offset: items stack up from its bottom, a tall item scrolls
	// from its top, and runs below it fade out.
	const int windowTop = m_nTopOffset + TEXT_INSET;
	// DrawCaptionItem reads just the top and bottom of this window.
	const TextRect window{0, windowTop, availableWidth, windowTop + availableHeight};
	for (int i = first; i < s_Visible.Count(); ++i)
	{
		const Visible &entry = s_Visible[i];
		CaptionItem *item = entry.item;
		// Only the oldest visible item gives up its added time, and zeroing the field keeps the
		// next paint from taking it off again.
		if (i == first && item->m_flAddedTime > 0.0f)
		{
			item->m_flTimeToLive -= item->m_flAddedTime;
			if (item->m_flTimeToLive < 0.0f)
				item->m_flTimeToLive = 0.0f;
			item->m_flAddedTime = 0.0f;
		}
		int fadeLine = -1;
		float fadeLineAlpha = 1.0f;
		int itemTop = runningTop;
		if (entry.height > availableHeight)
		{
			// Taller than the box: the lines scroll up over the item's life.
			const int runs = item->m_Runs.Count();
			int lines = runs;
			// Counts the runs that must leave before the rest fits. With room for 100 and ten runs
			// of 20, the overflow is 100 and lines is 5.
			const int overflow = item->m_nHeight - availableHeight;
			int sum = 0;
			for (int r = 0; r < runs; ++r)
			{
				sum += item->m_Runs[r]->m_nHeight;
				if (sum >= overflow)
				{
					lines = r + 1;
					break;
				}
			}
			int offset = 0;
			if (lines > 0)
			{
				const float perLine = item->m_flInitialLifeSpan / static_cast<float>(lines);
				const float elapsed = item->m_flInitialLifeSpan - item->m_flTimeToLive;
				const float p = perLine > 0.0f ? elapsed / perLine : 0.0f;
				const float whole = std::floor(p);
				int n = 0;
				// The limit is tested as a float, before the cast, so a huge quotient is never
				// converted to int.
				if (whole > static_cast<float>(lines))
					n = lines;
				else if (whole > 0.0f)
					n = static_cast<int>(whole);
				if (n > runs)
					n = runs;
				if (n > 0)
				{
					int before = 0;
					for (int r = 0; r < n - 1; ++r)
						before += item->m_Runs[r]->m_nHeight;
					const int through = before + item->m_Runs[n - 1]->m_nHeight;
					// Seconds since run n was due to leave. It fades in place for the first half
					// second, then the text slides up over a quarter second. With runs of 20 and n
					// of 2, a rest of 0.625 gives f of 0.5 and an offset of 30, halfway from 20 to
					// 40.
					const float rest = elapsed - static_cast<float>(n) * perLine;
					if (rest < 0.5f)
					{
						fadeLine = n - 1;
						CaptionTextRun *leaving = item->m_Runs[fadeLine];
						// Zero means the fade has not begun; the time is stored on the run so that
						// later paints measure from the same start.
						if (leaving->m_flFadeStart == 0.0f)
							leaving->m_flFadeStart = t;
						fadeLineAlpha = Clamp01(1.0f - (t - leaving->m_flFadeStart) * 2.0f);
						offset = before;
					}
					else if (rest < 1.0f)
					{
						const float f = Clamp01((rest - 0.5f) * 4.0f);
						offset = static_cast<int>(std::ceil(f * static_cast<float>(through - before))) + before;
					}
					else
						offset = through;
				}
			}
			itemTop = windowTop + 2 - offset;
		}
		const TextRect text{TEXT_INSET, itemTop, TEXT_INSET + entry.width + 6, itemTop + entry.height};
		DrawCaptionItem(text, window, item, fadeLine, fadeLineAlpha);
		runningTop = text.bottom;
		// Items further down would lie wholly below the panel.
		if (text.bottom >= h)
			break;
	}
}

void CHudCloseCaption::DrawCaptionItem(const TextRect &text, const TextRect &window, CaptionItem *item, int fadeLine,
	float fadeLineAlpha)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	const float itemAlpha = item->ComputeAlpha(m_flItemHiddenTime, m_flItemFadeInTime, m_flItemFadeOutTime);
	for (int j = 0; j < item->m_Runs.Count(); ++j)
	{
		const CaptionTextRun *run = item->m_Runs[j];
		const int x = text.left + run->m_nX + 3;
		const int y = text.top + run->m_nY;
		const int right = x + run->m_nWidth;
		const int bottom = y + run->m_nHeight;
		float a = itemAlpha;
		// The leaving run skips the window tests below and has its own fade instead.
		if (j == fadeLine)
			a = itemAlpha * fadeLineAlpha;
		else
		{
			// A run that starts above the window is left out whole, not clipped.
			if (y < window.top)
				continue;
			if (y > window.bottom)
			{
				const float height = static_cast<float>(run->m_nHeight) * 0.25f;
				// The fade spans a quarter of the run's height: for a run of 20, d reaches 1 when
				// it starts 5 below the window. A zero height gives 2 instead of a division by
				// zero.
				const float d = height > 0.0f ? static_cast<float>(y - window.bottom) / height : 2.0f;
				const float b = BiasCurve(d, 0.2f);
				if (b > 1.0f)
					continue;
				a = itemAlpha * (1.0f - b);
			}
		}
		const int alpha = static_cast<int>(a * 255.0f);
		Color textColour;
		if (!item->m_bValid)
		{
			surface->DrawSetColor(Color(100, 100, 40, alpha));
			surface->DrawFilledRect(x, y, right + 2, bottom);
			textColour = Color(255, 255, 255, alpha);
		}
		else
		{
			const Color c = run->m_Colour;
			// The run's own alpha is scaled too: 255 at half opacity gives 127.
			textColour = Color(c.r(), c.g(), c.b(), static_cast<int>(static_cast<float>(c.a()) * a));
		}
		surface->DrawSetTextFont(run->m_hFont);
		surface->DrawSetTextPos(x, y);
		surface->DrawSetTextColor(textColour);
		surface->DrawPrintText(run->m_pText, V_WideLen(run->m_pText));
	}
}

void CHudCloseCaption::DrawBlockGrid()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	// A file may claim more blocks than the panel can show: the grid stops
	// at the panel's bottom.
	int w = 0, h = 0;
	GetExtent(w, h);
	int y = 0;
	for (int f = 0; f < m_AsyncCaptions.Count() && y < h; ++f)
	{
		// Cells of 8 step by 9 from 50, so a row holds 39: the last starts at 392, and the next x,
		// 401, wraps.
		int x = 50;
		const int blocks = m_AsyncCaptions[f].m_Header.blockCount;
		for (int b = 0; b < blocks && y < h; ++b)
		{
			bool requested = false, pending = false, loaded = false;
			g_AsyncCaptionResourceManager.GetBlockState(f, b, requested, pending, loaded);
			// The first state that matches wins: black for not requested, blue for pending, green
			// for loaded, yellow for requested but neither.
			if (!requested)
				surface->DrawSetColor(0, 0, 0, 127);
			else if (pending)
				surface->DrawSetColor(0, 0, 255, 127);
			else if (loaded)
				surface->DrawSetColor(0, 255, 0, 127);
			else
				surface->DrawSetColor(255, 255, 0, 127);
			surface->DrawFilledRect(x, y, x + 8, y + 8);
			x += 9;
			if (x >= 400)
			{
				x = 50;
				y += 9;
			}
		}
		y += 9;
	}
}
