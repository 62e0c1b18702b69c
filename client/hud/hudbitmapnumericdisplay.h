// CHudBitmapNumericDisplay: a whole number drawn from the ten digit icons
// "number_0" .. "number_9", stretched to "digit_height", the number ending
// at "digit_xpos". Values above 99999 show 99999, negative ones 0. Its
// parent is the client mode's viewport, whatever parent the caller passes.
// A building block for HUD elements: nothing registers it.
#pragma once

#include "panels/panel.h"
#include "tier1/color.h"

class CHudTexture;

class CHudBitmapNumericDisplay : public vgui::Panel
{
public:
	CHudBitmapNumericDisplay(vgui::Panel *parent, const char *name);

	static const char *StaticClassName() { return "CHudBitmapNumericDisplay"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	void SetDisplayValue(int value) { m_iValue = value; }
	void SetShouldDisplayValue(bool state) { m_bDisplayValue = state; }

	void PaintBackdrop() override;
	void PaintContents() override;
	// Draws the value's digits ending at x; nothing until the icon of digit
	// 0 exists (looked for again each time).
	virtual void PaintNumbers(int x, int y, int value, Color colour);

	CHudTexture *m_pNumbers[10] = {};
	int m_iValue = 0;
	bool m_bDisplayValue = true;

	float m_flAlphaOverride = 255.0f;
	Color m_TextColor = Color(0, 0, 0, 0);
	float m_flBlur = 0.0f;
	float digit_xpos = 0.0f;
	float digit_ypos = 0.0f;
	float digit_height = 16.0f;
};
