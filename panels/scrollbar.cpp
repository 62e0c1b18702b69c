/*
 * Joins two arrow buttons and a slider into one bar and relays their movement to the bar's owner.
 * The slider holds the range, window and value; the bar listens to it as an action target and
 * signals the same message on to its own targets. A held arrow works by polling: the button only
 * marks itself selected and passes its mouse-focus ticks up, and the bar reads the depressed state
 * on those ticks to step the slider. The repeat deadline and gate link the tick handler with
 * StepByArrow.
 */
#include "panels/scrollbar.h"

#include <cstdlib>

#include "panels/controls.h"
#include "tier1/keyvalues.h"

namespace vgui
{
ScrollBarButton::ScrollBarButton(Panel *parent, const char *name, const char *text) : Button(parent, name, text)
{
	SetActivationMode(ACTIVATE_ONPRESSED);
	SetAlignment(a_center);
}

void ScrollBarButton::ApplyScheme(IScheme *scheme)
{
	Button::ApplyScheme(scheme);
	if (scheme)
	{
		SetLabelFont(scheme->GetFont("Marlett", IsProportionalLayout()));
		SetNormalBorder(scheme->GetBorder("ScrollBarButtonBorder"));
		SetDepressedBorder(scheme->GetBorder("ScrollBarButtonDepressedBorder"));
	}
	SetNormalColors(
		SchemeColorOrWhite("ScrollBarButton.FgColor", scheme), SchemeColorOrWhite("ScrollBarButton.BgColor", scheme));
	SetArmedColors(SchemeColorOrWhite("ScrollBarButton.ArmedFgColor", scheme),
		SchemeColorOrWhite("ScrollBarButton.ArmedBgColor", scheme));
	SetDepressedColors(SchemeColorOrWhite("ScrollBarButton.DepressedFgColor", scheme),
		SchemeColorOrWhite("ScrollBarButton.DepressedBgColor", scheme));
}

void ScrollBarButton::HandleMousePressed(MouseCode code)
{
	if (!IsEnabledState() || !IsMouseButtonClickable(code) || !CapturesMouseOnPress())
		return;
	SetSelectedState(true);
	Repaint();
	// The capture brings the release back here even when the pointer has left the arrow; without
	// it the arrow could stay selected and the bar would go on stepping.
	InputService()->SetMouseCapture(GetEnginePanel());
}

void ScrollBarButton::HandleMouseReleased(MouseCode code)
{
	if (!IsEnabledState() || !IsMouseButtonClickable(code) || !CapturesMouseOnPress())
		return;
	SetSelectedState(false);
	Repaint();
	InputService()->SetMouseCapture(0);
}

void ScrollBarButton::HandleMouseFocusTicked()
{
	SendToParentNow(new KeyValues("MouseFocusTicked"));
}

ScrollBar::ScrollBar(Panel *parent, const char *name, bool vertical) : Panel(parent, name)
{
	// A function-local static is initialised a single time, so the message entry is added with the
	// first bar built and not again for later ones.
	static bool s_Registered = [] {
		ChainPanelMessageMap("ScrollBar", "Panel", &ScrollBar::StaticClassName);
		AddPanelMessageEntry(FindOrAddPanelMessageMap("ScrollBar"), "ScrollBarSliderMoved",
			&ScrollBar::HandleSliderMoved, 1, DATATYPE_INT, "position");
		DeclarePanelAnimClass("ScrollBar", "Panel", &ScrollBar::StaticClassName);
		return true;
	}();
	(void)s_Registered;
	// The slider has to exist before the arrows are set: UpdateButtonOffset returns early without
	// one, and IsVertical dereferences it unchecked.
	SetSliderPanel(new ScrollBarSlider(nullptr, nullptr, vertical));
	Button *first = new ScrollBarButton(nullptr, nullptr, vertical ? "t" : "w");
	Button *second = new ScrollBarButton(nullptr, nullptr, vertical ? "u" : "4");
	SetArrowButton(first, 0);
	SetArrowButton(second, 1);
	if (vertical)
	{
		first->SetTextInset(0, 1);
		second->SetTextInset(0, -1);
		Resize(17, 64);
	}
	else
	{
		first->SetTextInset(0, 0);
		second->SetTextInset(0, 0);
		Resize(64, 17);
	}
	// The bar's own flags: the overrides pass these to the slider.
	Panel::SetPaintBorderFlag(true);
	Panel::SetPaintBackgroundFlag(false);
	Panel::SetPaintFlag(true);
	SetArrowStep(20);
	SetDragChainBlocked(true);
	UpdateButtonOffset();
}

PanelMessageMap *ScrollBar::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("ScrollBar");
	return s_pMap;
}

PanelAnimVarMap *ScrollBar::ClassAnimationMap()
{
	static PanelAnimVarMap *s_pMap = FindOrAddPanelAnimationMap("ScrollBar");
	return s_pMap;
}

void ScrollBar::SetArrowButton(Button *button, int index)
{
	if (index < 0 || index > 1)
		return;
	// The button being replaced is only detached from the bar; nothing here deletes it.
	if (Panel *previous = m_Buttons[index].Resolve())
		previous->AttachToParent(nullptr);
	m_Buttons[index].Assign(button);
	if (button)
	{
		button->AttachToParent(this);
		button->AddActionTarget(this);
		button->SetActionMessage(new KeyValues("ScrollButtonPressed", "index", index));
	}
	UpdateButtonOffset();
}

Button *ScrollBar::ArrowButton(int index)
{
	return index == 0 || index == 1 ? static_cast<Button *>(m_Buttons[index].Resolve()) : nullptr;
}

void ScrollBar::SetSliderPanel(ScrollBarSlider *slider)
{
	if (m_pSlider)
		m_pSlider->AttachToParent(nullptr);
	m_pSlider = slider;
	if (slider)
	{
		slider->AddActionTarget(this);
		slider->AttachToParent(this);
	}
	UpdateButtonOffset();
}

// Tells the slider how many pixels the visible arrows take along the bar: two arrows 17 pixels
// tall give 34. HasFullRange adds this to the track length.
void ScrollBar::UpdateButtonOffset()
{
	if (!m_pSlider)
		return;
	int offset = 0;
	for (int i = 0; i < 2; ++i)
	{
		Button *button = ArrowButton(i);
		if (button && button->IsVisibleState())
			offset += m_pSlider->IsVertical() ? button->Height() : button->Width();
	}
	m_pSlider->SetButtonOffset(offset);
}

void ScrollBar::SendSliderMoved(int position)
{
	SignalActionTargets(new KeyValues("ScrollBarSliderMoved", "position", position));
}

void ScrollBar::HandleSliderMoved(int position)
{
	SendSliderMoved(position);
}

// Takes -1 or 1 from the tick handler. With range 0..100, window 30, value 60 and step 20 the
// slider keeps 70 and reports that itself, and the bar then also signals the unclamped 80.
void ScrollBar::StepByArrow(int direction)
{
	if (!m_bRepeatGate)
		return;
	// In 64 bits: the step may carry the value past the int range.
	const int64 wanted = static_cast<int64>(m_pSlider->ScrollValue()) + static_cast<int64>(direction) * m_ArrowStep;
	const int value = static_cast<int>(wanted < INT32_MIN ? INT32_MIN : (wanted > INT32_MAX ? INT32_MAX : wanted));
	m_pSlider->SetScrollValue(value);
	SendSliderMoved(value);
}

void ScrollBar::HandleMouseFocusTicked()
{
	Button *up = ArrowButton(0);
	Button *down = ArrowButton(1);
	int direction = 0;
	if (up && up->IsDepressedState())
		direction = -1;
	else if (down && down->IsDepressedState())
		direction = 1;
	const uint32 now = SystemService()->GetTimeMillis();
	// With no arrow down, each tick opens the gate and moves the deadline ahead, so the first tick
	// of the next hold steps at once.
	if (direction == 0)
	{
		m_RepeatTime = now + 400;
		m_bRepeatGate = true;
		return;
	}
	StepByArrow(direction);
	// Runs after the step, so the gate set here governs the following tick. With a deadline of
	// 1400, the tick at 1000 steps and closes the gate, ticks up to 1400 do nothing, the first one
	// past it reopens the gate, and the tick after that steps.
	if (m_RepeatTime < now)
	{
		m_RepeatTime = now + 50;
		m_bRepeatGate = true;
	}
	else
		m_bRepeatGate = false;
}

void ScrollBar::HandleSizeChanged(int newWide, int newTall)
{
	RequestLayout(false, false);
	if (m_pSlider)
		m_pSlider->RequestLayout(false, false);
	Panel::HandleSizeChanged(newWide, newTall);
}

void ScrollBar::SetPaintBorderFlag(bool state)
{
	if (m_pSlider)
		m_pSlider->SetPaintBorderFlag(state);
}

void ScrollBar::SetPaintBackgroundFlag(bool state)
{
	if (m_pSlider)
		m_pSlider->SetPaintBackgroundFlag(state);
}

void ScrollBar::SetPaintFlag(bool state)
{
	if (m_pSlider)
		m_pSlider->SetPaintFlag(state);
}

void ScrollBar::ApplyScheme(IScheme *scheme)
{
	Panel::ApplyScheme(scheme);
	const char *text = scheme ? scheme->GetResourceString("ScrollBar.Wide") : "";
	// A missing or empty setting leaves the current breadth alone.
	if (!text || !*text)
		return;
	int breadth = atoi(text);
	if (IsProportionalLayout())
		breadth = SchemeService()->GetProportionalScaledValue(SchemeHandle(), breadth);
	if (IsVertical())
		SetWidth(breadth);
	else
		SetHeight(breadth);
}

void ScrollBar::DoLayout()
{
	if (m_pSlider)
	{
		int wide, tall;
		PaintAreaSize(wide, tall);
		Button *first = ArrowButton(0);
		Button *second = ArrowButton(1);
		if (IsVertical())
		{
			// The arrows are as long as the bar is broad and the slider fills the rest. In a paint
			// area of 17 by 100 the slider starts at 17 and is 67 tall, so it ends at 84 and
			// overlaps the second arrow, which starts at 83, by one pixel.
			m_pSlider->PlaceAndResize(0, wide, wide, tall - 2 * wide + 1);
			if (first)
				first->PlaceAndResize(0, 0, wide - 1, wide);
			if (second)
				second->PlaceAndResize(0, tall - wide, wide - 1, wide);
		}
		else
		{
			m_pSlider->PlaceAndResize(tall, -1, wide - 2 * tall + 1, tall + 1);
			if (first)
				first->PlaceAndResize(0, 0, tall, tall);
			if (second)
				second->PlaceAndResize(wide - tall, 0, tall, tall);
		}
		m_pSlider->RequestLayout(false, false);
	}
	Panel::DoLayout();
}
} // namespace vgui
