// vgui::ScrollBarSlider: a scroll bar's track with its draggable nob. It
// keeps the integer range, the range window (units shown at once) and the
// value, kept so that minimum <= value and value <= maximum - window unless
// that is below the minimum. Clicking the track pages by one window,
// dragging the nob maps its pixels back to a value; every movement posts
// "ScrollBarSliderMoved" ("position") to the action-signal targets.
#pragma once

#include "panels/panel.h"

namespace vgui
{
class ScrollBarSlider : public Panel
{
public:
	ScrollBarSlider(Panel *parent, const char *name, bool vertical);

	static const char *StaticClassName() { return "ScrollBarSlider"; }

	virtual void SetScrollValue(int value);
	virtual int ScrollValue() { return m_Value; }
	virtual bool IsVertical() { return m_bVertical; }
	virtual void SetScrollRange(int minimum, int maximum);
	virtual void GetScrollRange(int &minimum, int &maximum)
	{
		minimum = m_RangeMin;
		maximum = m_RangeMax;
	}
	virtual void SetRangeWindow(int units) { m_RangeWindow = units; }
	virtual int RangeWindow() { return m_RangeWindow; }
	virtual void ResizeSlider(int wide, int tall);
	virtual void GetNobExtent(int &start, int &end)
	{
		start = m_NobStart;
		end = m_NobEnd;
	}
	virtual bool HasFullRange();
	virtual void SetButtonOffset(int pixels) { m_ButtonOffset = pixels; }
	virtual void PlaceNobFromValue();
	virtual void ValueFromNobPlace();
	virtual void SendSliderMoved();

	bool IsDragging() const { return m_bDragging; }

	PanelMessageMap *ClassMessageMap() override;
	PanelAnimVarMap *ClassAnimationMap() override;
	void ApplyScheme(IScheme *scheme) override;
	void HandleCursorMoved(int x, int y) override;
	void HandleMousePressed(MouseCode code) override;
	void HandleMouseDoublePressed(MouseCode code) override { HandleMousePressed(code); }
	void HandleMouseReleased(MouseCode code) override;
	void PaintBackdrop() override;
	void PaintContents() override;
	void DoLayout() override { PlaceNobFromValue(); }

private:
	// The track's breadth and length and the nob's size, from the paint size.
	void Measure(float &length, float &nobSize, float range);

	bool m_bVertical;
	bool m_bDragging = false;
	int m_NobStart = 0, m_NobEnd = 0;
	int m_DragNobStart = 0, m_DragNobEnd = 0;
	int m_DragX = 0, m_DragY = 0;
	int m_RangeMin = 0, m_RangeMax = 0;
	int m_Value = 0;
	int m_RangeWindow = 0;
	int m_ButtonOffset = 0;
	IBorder *m_pNobBorder = nullptr;
};
} // namespace vgui
