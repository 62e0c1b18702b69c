// vgui::ScrollBar: two arrow buttons and a ScrollBarSlider. The owner sets
// the range, the range window and reads the value; every movement reaches
// it as "ScrollBarSliderMoved" ("position"). Holding an arrow steps the
// value on the engine's mouse-focus ticks: once at the start of a hold,
// then after 400 ms once every 50 ms. An arrow step reports the unclamped
// new position (beyond maximum - window at the end of the range) while the
// slider's value stays clamped; owners rely on the position to keep
// scrolling at the ends.
#pragma once

#include "panels/button.h"
#include "panels/scrollbarslider.h"

namespace vgui
{
// An arrow of a scroll bar: draws a "Marlett" glyph, fires on press and
// never sends its action from the mouse; its mouse-focus ticks go straight
// to the scroll bar.
class ScrollBarButton : public Button
{
public:
	ScrollBarButton(Panel *parent, const char *name, const char *text);

	void ApplyScheme(IScheme *scheme) override;
	void HandleMousePressed(MouseCode code) override;
	void HandleMouseReleased(MouseCode code) override;
	void HandleMouseFocusTicked() override;
};

class ScrollBar : public Panel
{
public:
	ScrollBar(Panel *parent, const char *name, bool vertical);

	static const char *StaticClassName() { return "ScrollBar"; }

	virtual void SetScrollValue(int value) { m_pSlider->SetScrollValue(value); }
	virtual int ScrollValue() { return m_pSlider->ScrollValue(); }
	virtual void SetScrollRange(int minimum, int maximum) { m_pSlider->SetScrollRange(minimum, maximum); }
	virtual void GetScrollRange(int &minimum, int &maximum) { m_pSlider->GetScrollRange(minimum, maximum); }
	virtual void SetRangeWindow(int units) { m_pSlider->SetRangeWindow(units); }
	virtual int RangeWindow() { return m_pSlider->RangeWindow(); }
	virtual bool IsVertical() { return m_pSlider->IsVertical(); }
	virtual bool HasFullRange() { return m_pSlider->HasFullRange(); }
	virtual void SetArrowButton(Button *button, int index);
	virtual Button *ArrowButton(int index);
	virtual void SetSliderPanel(ScrollBarSlider *slider);
	virtual ScrollBarSlider *SliderPanel() { return m_pSlider; }
	virtual void SetArrowStep(int units) { m_ArrowStep = units; }
	virtual void UpdateButtonOffset();
	virtual void SendSliderMoved(int position);
	virtual void HandleSliderMoved(int position);
	virtual void StepByArrow(int direction);

	PanelMessageMap *ClassMessageMap() override;
	PanelAnimVarMap *ClassAnimationMap() override;
	void HandleSizeChanged(int newWide, int newTall) override;
	void SetPaintBorderFlag(bool state) override;
	void SetPaintBackgroundFlag(bool state) override;
	void SetPaintFlag(bool state) override;
	void ApplyScheme(IScheme *scheme) override;
	void HandleMouseFocusTicked() override;
	void DoLayout() override;

private:
	PanelHandle m_Buttons[2];
	ScrollBarSlider *m_pSlider = nullptr;
	int m_ArrowStep = 20;
	uint32 m_RepeatTime = 400;
	bool m_bRepeatGate = true;
};
} // namespace vgui
