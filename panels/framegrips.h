// The children a vgui::Frame makes for itself: GripPanel, the eight
// invisible handles along its edges and corners that resize it;
// CaptionGripPanel, over the caption bar, that moves it and snaps it to
// the workspace edges (closer than the snap range) and to other popups (no
// farther than the snap range); vgui::FrameButton, the caption buttons; and
// vgui::FrameSystemButton, the menu button at the caption's left that
// opens the frame's system menu (also with the right mouse button) and
// closes the frame on a double click.
// The frame owns the flags they consult (sizable, movable, clip to screen).
#pragma once

#include "panels/button.h"
#include "panels/menubutton.h"

namespace vgui
{
class Frame;

class GripPanel : public Panel
{
public:
	GripPanel(Frame *frame, const char *name, int xDirection, int yDirection);

	virtual void ApplyDrag(int dx, int dy);

	bool IsDragging() const { return m_bDragging; }
	int SnapRange() const { return m_SnapRange; }

	void ApplyScheme(IScheme *scheme) override;
	void HandleMouseCaptureLost() override { m_bDragging = false; }
	void HandleCursorMoved(int x, int y) override;
	void HandleMousePressed(MouseCode code) override;
	void HandleMouseDoublePressed(MouseCode code) override;
	void HandleMouseReleased(MouseCode code) override;
	void PaintBackdrop() override;
	void PaintContents() override;

protected:
	// Holds a new place within the screen when the frame clips to it.
	void ClipToScreen(int &x, int &y);

	Frame *m_pFrame;
	int m_XDirection, m_YDirection;
	bool m_bDragging = false;
	int m_StartX = 0, m_StartY = 0, m_StartWide = 0, m_StartTall = 0;
	int m_StartCursorX = 0, m_StartCursorY = 0;
	int m_SnapRange = 10;
	FontId m_GlyphFont = 0;
};

class CaptionGripPanel : public GripPanel
{
public:
	CaptionGripPanel(Frame *frame, const char *name) : GripPanel(frame, name, 0, 0) {}

	void ApplyDrag(int dx, int dy) override;

	// The frame at (x, y) snapped to the workspace edges.
	void SnapInside(int &x, int &y);
	// Snaps (x, y) to the popups of panel's subtree; true when one snapped.
	bool DockToWindows(EnginePanel panel, int &x, int &y);
	// Snaps (x, y) outside one window; true when it moved.
	bool SnapOutside(int left, int top, int wide, int tall, int &x, int &y);
};

class FrameButton : public Button
{
public:
	FrameButton(Frame *frame, const char *name, const char *glyph);

	virtual void SetInactiveLook(bool state);
	bool HasInactiveLook() const { return m_bInactiveLook; }
	// The caption buttons' side: 12 with the small caption, else 18.
	static int ButtonSide(Frame *frame);

	void ApplyScheme(IScheme *scheme) override;
	void HandleMousePressed(MouseCode code) override;
	void DoLayout() override;
	IBorder *ChooseBorder(bool depressed, bool armed, bool selected, bool keyFocus) override;

private:
	IBorder *m_pNormalBorder = nullptr, *m_pDepressedBorder = nullptr, *m_pInactiveBorder = nullptr;
	Color m_ActiveText, m_ActiveBackground, m_InactiveText, m_InactiveBackground;
	bool m_bInactiveLook = true;
};
class FrameSystemButton : public MenuButton
{
public:
	FrameSystemButton(Frame *frame, const char *name);

	static const char *StaticClassName() { return "FrameSystemButton"; }

	// An unresponsive button ignores presses (a message box's frame).
	void SetResponsive(bool state) { m_bResponsive = state; }
	bool IsResponsive() const { return m_bResponsive; }

	PanelMessageMap *ClassMessageMap() override;
	PanelAnimVarMap *ClassAnimationMap() override;
	void SetEnabledState(bool state) override;
	void ApplyScheme(IScheme *scheme) override;
	void HandleMousePressed(MouseCode code) override;
	void HandleMouseDoublePressed(MouseCode code) override;
	IBorder *ChooseBorder(bool depressed, bool armed, bool selected, bool keyFocus) override { return nullptr; }

private:
	IImage *m_pEnabledIcon = nullptr;
	IImage *m_pDisabledIcon = nullptr;
	Color m_EnabledColor, m_DisabledColor;
	bool m_bResponsive = true;
};
} // namespace vgui
