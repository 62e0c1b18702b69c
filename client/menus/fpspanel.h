// CFPSPanel: the frame-rate and position read-out at the top right of the
// screen, an engine overlay under the tool parent made by its owner CFPS
// (g_pFPSPanel). "cl_showfps" 1 prints "%3i fps on %s" (the frame's rate
// and the level), 2 a rate smoothed 0.9/0.1 with the lowest and highest
// whole rates since smoothing started; the colour is green, yellow or red
// by thresholds that follow the graphics hardware's support level (20/15
// below 80, 30/25 from 80, 60/50 from 90). "cl_showpos" adds the view's
// position and angles and the local player's speed below it. The first
// paint after start has no previous frame and prints no rate.
#pragma once

#include "panels/panel.h"
#include "tier1/color.h"

class CFPSPanel : public vgui::Panel
{
public:
	explicit CFPSPanel(vgui::EnginePanel parent);

	static const char *StaticClassName() { return "CFPSPanel"; }
	vgui::PanelMessageMap *ClassMessageMap() override;

	// ("cl_showfps" set and a frame time above 0) or "cl_showpos" set.
	virtual bool ShouldDraw();

	void ApplyScheme(vgui::IScheme *scheme) override;
	// Ticked by the core every 250 ms.
	void HandleTick() override;
	void PaintContents() override;
	void HandleScreenSizeChanged(int oldWide, int oldTall) override;

	// The colour of a whole frame rate at a hardware support level.
	static Color RateColour(int rate, int supportLevel);
	// Forgets the previous frame and the smoothing (a new start).
	static void ResetReadout();

private:
	// (W - 300, 0), 300 wide, four lines of the font + 10 tall.
	void Place();

	vgui::FontId m_hFont = 0;
};
