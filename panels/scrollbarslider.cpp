/*
 * Converts between a scroll value and the pixels of a draggable nob. SetScrollValue clamps the
 * value, places the nob from it and posts a message when the value changed. During a drag the flow
 * runs the other way: the cursor moves the nob and ValueFromNobPlace works out the value. Both
 * directions use Measure, so they agree on the track length and nob size.
 */
#include "panels/scrollbarslider.h"

#include <cmath>

#include "panels/controls.h"
#include "tier1/keyvalues.h"

namespace vgui
{
ScrollBarSlider::ScrollBarSlider(Panel *parent, const char *name, bool vertical)
	: Panel(parent, name), m_bVertical(vertical)
{
	static bool s_Registered = [] {
		ChainPanelMessageMap("ScrollBarSlider", "Panel", &ScrollBarSlider::StaticClassName);
		DeclarePanelAnimClass("ScrollBarSlider", "Panel", &ScrollBarSlider::StaticClassName);
		return true;
	}();
	(void)s_Registered;
	PlaceNobFromValue();
	SetDragChainBlocked(true);
}

PanelMessageMap *ScrollBarSlider::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("ScrollBarSlider");
	return s_pMap;
}

PanelAnimVarMap *ScrollBarSlider::ClassAnimationMap()
{
	static PanelAnimVarMap *s_pMap = FindOrAddPanelAnimationMap("ScrollBarSlider");
	return s_pMap;
}

void ScrollBarSlider::SetScrollValue(int value)
{
	const int old = m_Value;
	// Held in 64 bits: the range comes from the owner and may span the int range.
	const int64 highest = static_cast<int64>(m_RangeMax) - m_RangeWindow;
	// The minimum is applied last so that it wins when the window exceeds the range: range 0..50
	// with window 80 gives a highest value of -30, and the value ends at 0.
	int64 v = value;
	if (v > highest)
		v = highest;
	if (v < m_RangeMin)
		v = m_RangeMin;
	m_Value = static_cast<int>(v);
	PlaceNobFromValue();
	if (m_Value != old)
		SendSliderMoved();
}

// A maximum below the minimum becomes an empty range at the minimum. The old value is clamped
// again using the current window, which SetRangeWindow stores without clamping, so set the window
// first when both change. The clamp can post a movement message back to the owner.
void ScrollBarSlider::SetScrollRange(int minimum, int maximum)
{
	if (maximum < minimum)
		maximum = minimum;
	m_RangeMin = minimum;
	m_RangeMax = maximum;
	SetScrollValue(m_Value);
	RequestLayout(false, false);
}

void ScrollBarSlider::ResizeSlider(int wide, int tall)
{
	Resize(wide, tall);
	PlaceNobFromValue();
}

// The range must not be zero; both callers raise it to 1 first. A vertical paint size of 17 by 101
// gives length 100 and breadth 16: window 30 of range 120 makes a nob of 25, while window 5 would
// make about 4 and is raised to 16.
void ScrollBarSlider::Measure(float &length, float &nobSize, float range)
{
	int wide, tall;
	PaintAreaSize(wide, tall);
	const float w = static_cast<float>(wide - 1), h = static_cast<float>(tall - 1);
	const float breadth = m_bVertical ? w : h;
	length = m_bVertical ? h : w;
	nobSize = length * static_cast<float>(m_RangeWindow) / range;
	if (nobSize < breadth)
		nobSize = breadth;
}

void ScrollBarSlider::PlaceNobFromValue()
{
	float range = static_cast<float>(m_RangeMax) - static_cast<float>(m_RangeMin);
	const float window = static_cast<float>(m_RangeWindow);
	// A window equal to the range would divide by zero. With range 0..120, window 30, value 45,
	// length 100 and nob 25, the fraction is 0.5 and the nob runs from 37 to 62.
	const float fraction =
		range == window ? 0.0f : (static_cast<float>(m_Value) - static_cast<float>(m_RangeMin)) / (range - window);
	if (m_RangeWindow > 0)
	{
		if (range <= 0.0f)
			range = 1.0f;
		float length, nobSize;
		Measure(length, nobSize, range);
		const float first = (length - nobSize) * fraction;
		m_NobStart = static_cast<int>(first);
		m_NobEnd = static_cast<int>(first + nobSize);
		// Reached when the nob is longer than the track: window 80 over range 50 on length 100
		// gives a nob of 160, placed from -60 to 100. PaintContents draws no nob in that case.
		if (static_cast<float>(m_NobEnd) > length)
		{
			m_NobStart = static_cast<int>(length - nobSize);
			m_NobEnd = static_cast<int>(length);
		}
	}
	Repaint();
}

// The reverse of PlaceNobFromValue, exact only to the pixel: a nob start of 37 on length 100 with
// nob 25, range 0..120 and window 30 gives 44.4, so the 45 that placed it comes back as 44.
void ScrollBarSlider::ValueFromNobPlace()
{
	float range = static_cast<float>(m_RangeMax) - static_cast<float>(m_RangeMin);
	const float window = static_cast<float>(m_RangeWindow);
	float x = static_cast<float>(m_Value) - static_cast<float>(m_RangeMin);
	if (m_RangeWindow > 0)
	{
		if (range <= 0.0f)
			range = 1.0f;
		float length, nobSize;
		Measure(length, nobSize, range);
		// A track no longer than the nob leaves no room to move: the value stays.
		if (length - nobSize != 0.0f)
			x = static_cast<float>(m_NobStart) / (length - nobSize) * (range - window);
	}
	const float top = static_cast<float>(m_RangeMax) - window;
	int64 value;
	// Whole pixels may miss the end by a little, so a result within one percent of the range from
	// it becomes the exact end: with range 120 and window 30, 89 counts as 90.
	if (std::abs(static_cast<float>(m_RangeMin) + x + window - static_cast<float>(m_RangeMax)) < 0.01f * range)
		value = static_cast<int64>(m_RangeMax) - m_RangeWindow;
	else
	{
		const float v = static_cast<float>(m_RangeMin) + x + 0.5f;
		value = v >= 2147483647.0f ? INT32_MAX : (v <= -2147483648.0f ? INT32_MIN : static_cast<int64>(v));
	}
	if (static_cast<float>(value) > top)
		value = static_cast<int64>(m_RangeMax) - m_RangeWindow;
	m_Value = static_cast<int>(value < INT32_MIN ? INT32_MIN : (value > INT32_MAX ? INT32_MAX : value));
}

void ScrollBarSlider::SendSliderMoved()
{
	KeyValues *message = new KeyValues("ScrollBarSliderMoved");
	message->WriteInt("position", m_Value);
	SignalActionTargets(message);
}

bool ScrollBarSlider::HasFullRange()
{
	int wide, tall;
	PaintAreaSize(wide, tall);
	const int length = m_bVertical ? tall : wide;
	return m_RangeWindow > 0 && m_RangeWindow <= length + m_ButtonOffset;
}

void ScrollBarSlider::ApplyScheme(IScheme *scheme)
{
	Panel::ApplyScheme(scheme);
	SetForegroundColor(SchemeColorOrWhite("ScrollBarSlider.FgColor", scheme));
	SetBackgroundColor(SchemeColorOrWhite("ScrollBarSlider.BgColor", scheme));
	m_pNobBorder = scheme ? scheme->GetBorder("ButtonBorder") : nullptr;
}

void ScrollBarSlider::HandleCursorMoved(int x, int y)
{
	if (!m_bDragging)
		return;
	int wide, tall;
	PaintAreaSize(wide, tall);
	if (m_bVertical)
	{
		// Measured from where the drag began, not from the last move, so rounding does not build
		// up during the drag.
		m_NobStart = m_DragNobStart + (y - m_DragY);
		m_NobEnd = m_DragNobEnd + (y - m_DragY);
		if (m_NobEnd > tall)
		{
			// The start is set first, while the difference still gives the nob's length. On a
			// track of 101, a nob at 85..110 becomes 76..101.
			m_NobStart = tall - (m_NobEnd - m_NobStart);
			m_NobEnd = tall;
			SetScrollValue(m_RangeMax - m_RangeWindow);
		}
	}
	else
	{
		m_NobStart = m_DragNobStart + (x - m_DragX);
		m_NobEnd = m_DragNobEnd + (x - m_DragX);
		if (m_NobEnd > wide)
		{
			m_NobStart = wide - (m_NobEnd - m_NobStart);
			m_NobEnd = wide;
		}
	}
	if (m_NobStart < 0)
	{
		m_NobEnd -= m_NobStart;
		m_NobStart = 0;
		SetScrollValue(0);
	}
	RequestLayout(false, false);
	ValueFromNobPlace();
	// Posts on every drag move, even when the new pixels give the same value.
	SendSliderMoved();
}

void ScrollBarSlider::HandleMousePressed(MouseCode code)
{
	int x, y;
	InputService()->GetCursorPos(x, y);
	ScreenToLocal(x, y);
	const int p = m_bVertical ? y : x;
	if (p >= m_NobStart && p < m_NobEnd)
	{
		m_bDragging = true;
		InputService()->SetMouseCapture(GetEnginePanel());
		m_DragNobStart = m_NobStart;
		m_DragNobEnd = m_NobEnd;
		m_DragX = x;
		m_DragY = y;
	}
	else if (p < m_NobStart)
		SetScrollValue(m_Value - m_RangeWindow);
	else
		SetScrollValue(m_Value + m_RangeWindow);
}

void ScrollBarSlider::HandleMouseReleased(MouseCode code)
{
	m_bDragging = false;
	InputService()->SetMouseCapture(0);
}

void ScrollBarSlider::PaintBackdrop()
{
	int wide, tall;
	GetExtent(wide, tall);
	ISurface *surface = SurfaceService();
	surface->DrawSetColor(BackgroundColor());
	surface->DrawFilledRect(0, 0, wide - 1, tall - 1);
}

void ScrollBarSlider::PaintContents()
{
	const int64 range = static_cast<int64>(m_RangeMax) - m_RangeMin;
	if (range <= 0 || range <= m_RangeWindow)
		return;
	int wide, tall;
	GetExtent(wide, tall);
	ISurface *surface = SurfaceService();
	surface->DrawSetColor(ForegroundColor());
	if (m_bVertical)
	{
		surface->DrawFilledRect(0, m_NobStart, wide - 1, m_NobEnd);
		if (m_pNobBorder)
			m_pNobBorder->PaintRect(0, m_NobStart, wide - 1, m_NobEnd);
	}
	else
	{
		surface->DrawFilledRect(m_NobStart, 0, m_NobEnd, tall);
		if (m_pNobBorder)
			m_pNobBorder->PaintRect(m_NobStart - 1, 1, m_NobEnd, tall);
	}
}
} // namespace vgui
