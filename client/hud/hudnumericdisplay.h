// CHudNumericDisplay: the HUD's numeric panel: a number with an optional
// glow, an optional second number and a label, all in the panel's
// foreground colour. Its parent is the client mode's viewport, whatever
// parent the caller passes. The glow repeats the number in the glow font
// "Blur" times, the last pass at the fraction of the colour's alpha left
// ("Blur" 2.5: two full passes and one at half alpha). CHudBaseTimer
// (hudbasetimer.h) derives it. Its values, label and layout variables are
// the fields the game's read-outs carry too (ZHudDisplayState).
#pragma once

#include "client/hud/zhudnumericdisplay.h"
#include "panels/panel.h"
#include "tier1/color.h"

class CHudNumericDisplay : public vgui::Panel, public ZHudDisplayState
{
public:
	// The parent is ignored: the viewport is the parent.
	CHudNumericDisplay(vgui::Panel *parent, const char *name);

	static const char *StaticClassName() { return "CHudNumericDisplay"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	virtual void ResetDisplay() { m_flBlur = 0.0f; }
	// The label in the text font at the text position, in the foreground colour.
	virtual void PaintLabelText();
	// The value in decimal, left-aligned at (x, y) in the current text
	// colour, after the narrow padding.
	virtual void PaintValue(vgui::FontId font, int x, int y, int value);

	void PaintContents() override;
};
