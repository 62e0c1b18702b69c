/*
 * Turns mouse drags on a frame's handles into moves and new sizes of the frame, and runs the
 * buttons of its caption. A press records the cursor and the frame's bounds and captures the
 * mouse; cursor moves during the drag hand the whole offset since the press to the virtual
 * ApplyDrag, which sizes the frame for a plain grip and moves it for the caption grip. Clipping
 * comes after snapping, so the screen limit has the last word. The buttons keep two looks read
 * from the scheme and switch between them through a setter, which runs again when a scheme
 * arrives.
 */
#include "panels/framegrips.h"

#include <cstdlib>

#include "panels/controls.h"
#include "panels/frame.h"
#include "tier1/keyvalues.h"

namespace vgui
{
// A direction of -1 ties the grip to the left or top edge, 1 to the right or bottom one, and 0
// leaves that axis alone.
GripPanel::GripPanel(Frame *frame, const char *name, int xDirection, int yDirection)
	: Panel(frame, name), m_pFrame(frame), m_XDirection(xDirection), m_YDirection(yDirection)
{
	SetPaintFlag(false);
	SetPaintBackgroundFlag(false);
	SetPaintBorderFlag(false);
	// The bottom right corner is the one grip that shows, so it needs both flags back: its two
	// glyphs come from PaintBackdrop and PaintContents.
	if (xDirection == 1 && yDirection == 1)
	{
		SetPaintFlag(true);
		SetPaintBackgroundFlag(true);
	}
	SetDragChainBlocked(true);
}

void GripPanel::ApplyScheme(IScheme *scheme)
{
	Panel::ApplyScheme(scheme);
	if (scheme)
		m_GlyphFont = scheme->GetFont(m_pFrame->UsesSmallCaption() ? "MarlettSmall" : "Marlett", IsProportionalLayout());
	SetForegroundColor(SchemeColorOrWhite("FrameGrip.Color1", scheme));
	SetBackgroundColor(SchemeColorOrWhite("FrameGrip.Color2", scheme));
	// An absent or empty setting keeps the present range, 10 at first. Text that does not start
	// with a number gives 0, which turns the caption's snapping off.
	const char *range = scheme ? scheme->GetResourceString("Frame.AutoSnapRange") : "";
	if (range && *range)
		m_SnapRange = atoi(range);
}

void GripPanel::HandleMousePressed(MouseCode code)
{
	if (code != MOUSE_LEFT)
	{
		m_pFrame->HandleMousePressed(code);
		return;
	}
	// The drag is measured from these start values and not from the previous move, so clipping at
	// one step does not add up: a cursor back at its start brings the frame back too.
	m_bDragging = true;
	IInput *input = InputService();
	input->GetCursorPos(m_StartCursorX, m_StartCursorY);
	m_pFrame->GetPlace(m_StartX, m_StartY);
	m_pFrame->GetExtent(m_StartWide, m_StartTall);
	// The capture keeps cursor moves coming after the cursor has left the thin grip.
	input->SetMouseCapture(GetEnginePanel());
	const EnginePanel focus = input->GetFocus();
	const EnginePanel frame = m_pFrame->GetEnginePanel();
	// Focus on the frame or on something below it stays where it is, so a drag does not take the
	// keyboard from a child in use.
	if (!focus || (focus != frame && !PanelService()->HasParent(focus, frame)))
		m_pFrame->RequestFocusHere(0);
	m_pFrame->Repaint();
}

void GripPanel::HandleMouseDoublePressed(MouseCode code)
{
	m_pFrame->HandleMousePressed(code);
}

void GripPanel::HandleCursorMoved(int x, int y)
{
	if (!m_bDragging)
		return;
	IInput *input = InputService();
	// Ends a drag whose release never reached this grip; otherwise the frame would go on following
	// the cursor with no button held.
	if (!input->IsMouseDown(MOUSE_LEFT))
	{
		HandleMouseReleased(MOUSE_LEFT);
		return;
	}
	int cursorX, cursorY;
	// The handler's own x and y go unused: the start came from GetCursorPos, and both ends of the
	// offset must have the same source.
	input->GetCursorPos(cursorX, cursorY);
	ApplyDrag(cursorX - m_StartCursorX, cursorY - m_StartCursorY);
	m_pFrame->Repaint();
}

void GripPanel::HandleMouseReleased(MouseCode code)
{
	m_bDragging = false;
	InputService()->SetMouseCapture(0);
}

// The right and bottom tests come last and win: a frame 800 wide on a screen 640 wide ends at x =
// -160, its right edge on the screen's.
void GripPanel::ClipToScreen(int &x, int &y)
{
	if (!m_pFrame->FrameValueB())
		return;
	if (x < 0)
		x = 0;
	if (y < 0)
		y = 0;
	int screenWide, screenTall, wide, tall;
	SurfaceService()->GetScreenSize(screenWide, screenTall);
	m_pFrame->GetExtent(wide, tall);
	if (x + wide > screenWide)
		x = screenWide - wide;
	if (y + tall > screenTall)
		y = screenTall - tall;
}

void GripPanel::ApplyDrag(int dx, int dy)
{
	if (!m_pFrame->IsSizable())
		return;
	int x = m_StartX, y = m_StartY;
	// A left grip dragged by dx = -30 adds 30 to the width, and x moves by -30 below, so the right
	// edge stays put.
	int wide = m_StartWide + m_XDirection * dx;
	int tall = m_StartTall + m_YDirection * dy;
	int minWide, minTall;
	m_pFrame->GetMinimumSize(minWide, minTall);
	if (m_XDirection == -1)
	{
		// Keeps a left edge that is dragged too far from pushing the frame along. Start 200 wide,
		// minimum 100, dx 150: the width would be 50, so dx is cut to 100 and x stops there.
		if (wide < minWide)
			dx = m_StartWide - minWide;
		x += dx;
	}
	if (m_YDirection == -1)
	{
		if (tall < minTall)
			dy = m_StartTall - minTall;
		y += dy;
	}
	ClipToScreen(x, y);
	m_pFrame->MoveTo(x, y);
	m_pFrame->Resize(wide, tall);
	m_pFrame->RequestLayout(false, false);
	m_pFrame->Repaint();
}

// Writes the first of two glyphs laid over each other, in the background colour; PaintContents
// puts the second at the same spot in the foreground colour.
void GripPanel::PaintBackdrop()
{
	ISurface *surface = SurfaceService();
	surface->DrawSetTextFont(m_GlyphFont);
	surface->DrawSetTextColor(BackgroundColor());
	surface->DrawSetTextPos(0, 0);
	surface->DrawUnicodeChar(u'o');
}

void GripPanel::PaintContents()
{
	ISurface *surface = SurfaceService();
	surface->DrawSetTextFont(m_GlyphFont);
	surface->DrawSetTextColor(ForegroundColor());
	surface->DrawSetTextPos(0, 0);
	surface->DrawUnicodeChar(u'p');
}

void CaptionGripPanel::ApplyDrag(int dx, int dy)
{
	if (!m_pFrame->IsMovable())
		return;
	int x = m_StartX + dx, y = m_StartY + dy;
	if (m_SnapRange != 0)
	{
		// The workspace comes first, so a popup edge within range of the result can still change
		// it.
		SnapInside(x, y);
		DockToWindows(SurfaceService()->GetEmbeddedPanel(), x, y);
	}
	ClipToScreen(x, y);
	m_pFrame->MoveTo(x, y);
}

// The nearer edge on each axis is tested before the far one, and a distance equal to the range
// does not snap. With a workspace from 0 to 1024, a frame 300 wide at x = 720 ends at 1020, 4
// short, and moves to 724.
void CaptionGripPanel::SnapInside(int &x, int &y)
{
	int wx, wy, ww, wt;
	SurfaceService()->GetWorkspaceBounds(wx, wy, ww, wt);
	int fw, fh;
	m_pFrame->GetExtent(fw, fh);
	if (abs(x - wx) < m_SnapRange)
		x = wx;
	else if (abs(x + fw - (wx + ww)) < m_SnapRange)
		x = wx + ww - fw;
	if (abs(y - wy) < m_SnapRange)
		y = wy;
	else if (abs(y + fh - (wy + wt)) < m_SnapRange)
		y = wy + wt - fh;
}

bool CaptionGripPanel::DockToWindows(EnginePanel panel, int &x, int &y)
{
	IPanelService *panels = PanelService();
	const int count = panels->GetChildCount(panel);
	bool snapped = false;
	for (int i = 0; i < count; ++i)
	{
		const EnginePanel child = panels->GetChild(panel, i);
		// Passing over the frame leaves out its whole subtree, so it does not snap to popups below
		// itself.
		if (child == m_pFrame->GetEnginePanel())
			continue;
		if (panels->IsVisible(child) && panels->IsPopup(child))
		{
			int left, top, wide, tall;
			panels->GetAbsPos(child, left, top);
			panels->GetSize(child, wide, tall);
			if (SnapOutside(left, top, wide, tall, x, y))
			{
				snapped = true;
				// The search does not go below a popup that snapped, but later siblings are still
				// tried from the new place, so the last match wins.
				continue;
			}
		}
		snapped |= DockToWindows(child, x, y);
	}
	return snapped;
}

bool CaptionGripPanel::SnapOutside(int left, int top, int wide, int tall, int &x, int &y)
{
	const int right = left + wide, bottom = top + tall;
	int fw, fh;
	m_pFrame->GetExtent(fw, fh);
	const int fx = x, fy = y;
	// An edge counts only where the two windows share rows (vertical) or columns (horizontal).
	// Without this a frame would jump sideways to line up with a window far above it.
	const bool vertical = (top < fy && fy < bottom) || (top < fy + fh && fy + fh < bottom) || (fy < top && bottom < fy + fh);
	const bool horizontal =
		(left < fx && fx < right) || (left < fx + fw && fx + fw < right) || (fx < left && right < fx + fw);
	if (!vertical && !horizontal)
		return false;
	bool snapped = false;
	// With range 10 and a window from 300 to 500, a frame at x = 508 moves to 500, and one 200
	// wide at x = 95 moves to 100. A distance equal to the range still snaps.
	if (abs(fx - right) <= m_SnapRange && vertical)
	{
		x = right;
		snapped = true;
	}
	else if (abs(fx + fw - left) <= m_SnapRange && vertical)
	{
		x = left - fw;
		snapped = true;
	}
	if (abs(fy - bottom) <= m_SnapRange && horizontal)
	{
		y = bottom;
		snapped = true;
	}
	else if (abs(fy + fh - top) <= m_SnapRange && horizontal)
	{
		y = top - fh;
		snapped = true;
	}
	return snapped;
}

FrameButton::FrameButton(Frame *frame, const char *name, const char *glyph) : Button(frame, name, glyph)
{
	m_ActiveText = m_ActiveBackground = m_InactiveText = m_InactiveBackground = Color(0, 0, 0, 0);
	const int side = ButtonSide(frame);
	Resize(side, side);
	SetAlignment(a_northwest);
	SetTextInset(2, 1);
	SetDragChainBlocked(true);
}

// A null frame counts as one with the full caption.
int FrameButton::ButtonSide(Frame *frame)
{
	return frame && frame->UsesSmallCaption() ? 12 : 18;
}

void FrameButton::SetInactiveLook(bool state)
{
	m_bInactiveLook = state;
	const Color text = state ? m_InactiveText : m_ActiveText;
	const Color background = state ? m_InactiveBackground : m_ActiveBackground;
	// The three button states share one pair of colours, so a press shows through the border that
	// ChooseBorder picks.
	SetNormalColors(text, background);
	SetArmedColors(text, background);
	SetDepressedColors(text, background);
}

void FrameButton::ApplyScheme(IScheme *scheme)
{
	Button::ApplyScheme(scheme);
	m_ActiveText = SchemeColorOrWhite("FrameTitleButton.FgColor", scheme);
	m_ActiveBackground = SchemeColorOrWhite("FrameTitleButton.BgColor", scheme);
	m_InactiveText = SchemeColorOrWhite("FrameTitleButton.DisabledFgColor", scheme);
	m_InactiveBackground = SchemeColorOrWhite("FrameTitleButton.DisabledBgColor", scheme);
	if (scheme)
	{
		m_pNormalBorder = scheme->GetBorder("TitleButtonBorder");
		m_pDepressedBorder = scheme->GetBorder("TitleButtonDepressedBorder");
		m_pInactiveBorder = scheme->GetBorder("TitleButtonDisabledBorder");
	}
	SetInactiveLook(m_bInactiveLook);
}

// Button's own handler is not called: a press selects the button and captures the mouse but asks
// for no focus.
void FrameButton::HandleMousePressed(MouseCode code)
{
	if (!IsEnabledState() || !IsMouseButtonClickable(code) || !CapturesMouseOnPress())
		return;
	SetSelectedState(true);
	Repaint();
	InputService()->SetMouseCapture(GetEnginePanel());
}

void FrameButton::DoLayout()
{
	Button::DoLayout();
	Repaint();
}

IBorder *FrameButton::ChooseBorder(bool depressed, bool armed, bool selected, bool keyFocus)
{
	// The inactive look wins over a press. Until a scheme has supplied borders the answer is null.
	if (m_bInactiveLook)
		return m_pInactiveBorder;
	return depressed ? m_pDepressedBorder : m_pNormalBorder;
}

FrameSystemButton::FrameSystemButton(Frame *frame, const char *name) : MenuButton(frame, name, "")
{
	// The initializer runs with the first button built and not again, so the class is chained to
	// its base once.
	static bool s_Registered = [] {
		ChainPanelMessageMap("FrameSystemButton", "MenuButton", &FrameSystemButton::StaticClassName);
		DeclarePanelAnimClass("FrameSystemButton", "MenuButton", &FrameSystemButton::StaticClassName);
		return true;
	}();
	(void)s_Registered;
	// SetEnabledState reads these colours, so they need values before it is called. The icons are
	// still null then, and no image is set.
	m_EnabledColor = m_DisabledColor = Color(0, 0, 0, 0);
	SetEnabledState(false);
	SetMouseButtonClickable(MOUSE_RIGHT, true);
	SetDragChainBlocked(true);
}

PanelMessageMap *FrameSystemButton::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("FrameSystemButton");
	return s_pMap;
}

PanelAnimVarMap *FrameSystemButton::ClassAnimationMap()
{
	static PanelAnimVarMap *s_pMap = FindOrAddPanelAnimationMap("FrameSystemButton");
	return s_pMap;
}

void FrameSystemButton::SetEnabledState(bool state)
{
	MenuButton::SetEnabledState(state);
	IImage *icon = state ? m_pEnabledIcon : m_pDisabledIcon;
	const Color color = state ? m_EnabledColor : m_DisabledColor;
	// With no icon for the new state the present image stays.
	if (icon)
		SetImageAt(0, icon, 0);
	SetBackgroundColor(color);
	SetNormalColors(color, color);
	SetArmedColors(color, color);
	SetDepressedColors(color, color);
}

void FrameSystemButton::ApplyScheme(IScheme *scheme)
{
	MenuButton::ApplyScheme(scheme);
	m_EnabledColor = SchemeColorOrWhite("FrameSystemButton.FgColor", scheme);
	m_DisabledColor = SchemeColorOrWhite("FrameSystemButton.BgColor", scheme);
	if (scheme)
	{
		ISchemeManager *schemes = SchemeService();
		const char *icon = scheme->GetResourceString("FrameSystemButton.Icon");
		const char *disabledIcon = scheme->GetResourceString("FrameSystemButton.DisabledIcon");
		m_pEnabledIcon = icon && *icon ? schemes->GetImage(icon, false) : nullptr;
		m_pDisabledIcon = disabledIcon && *disabledIcon ? schemes->GetImage(disabledIcon, false) : nullptr;
	}
	SetTextInset(0, 0);
	// Puts the new icons and colours to use; until this call they are only stored.
	SetEnabledState(IsEnabledState());
}

void FrameSystemButton::HandleMousePressed(MouseCode code)
{
	if (m_bResponsive)
		MenuButton::HandleMousePressed(code);
}

void FrameSystemButton::HandleMouseDoublePressed(MouseCode code)
{
	if (m_bResponsive && code == MOUSE_LEFT)
		PostMessageToPanel(ParentPanel(), new KeyValues("CloseFrameButtonPressed"));
}
} // namespace vgui
