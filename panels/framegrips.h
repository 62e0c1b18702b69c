// The children a vgui::Frame makes for itself: GripPanel, the eight
// invisible handles along its edges and corners that resize it;
// CaptionGripPanel, over the caption bar, that moves it and snaps it to
// the workspace edges (closer than the snap range) and to other popups (no
// farther than the snap range); and vgui::FrameButton, the caption buttons.
// The frame owns the flags they consult (sizable, movable, clip to screen).
#pragma once

#include "panels/button.h"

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
} // namespace vgui
