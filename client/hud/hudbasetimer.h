// CHudBaseTimer: a numeric display that shows minutes and seconds as
// "m:ss" in the HUD number font, with the glow of its "Blur" and the
// opacity of its "Alpha". It declares its own variables under the numeric
// display's names, so layouts and animations reach its members (the
// numeric display's keep their defaults). A building block for HUD
// elements: nothing registers it.
#pragma once

#include "client/hud/hudnumericdisplay.h"

class CHudBaseTimer : public CHudNumericDisplay
{
public:
	CHudBaseTimer(vgui::Panel *parent, const char *name);

	static const char *StaticClassName() { return "CHudBaseTimer"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	void SetMinutes(int minutes) { m_iMinutes = minutes; }
	void SetSeconds(int seconds) { m_iSeconds = seconds; }
	void UsePrimaryColor() { SetForegroundColor(m_TextColor); }
	void UseSecondaryColor() { SetForegroundColor(m_FlashColor); }

	void PaintContents() override;

	int m_iMinutes = 0;
	int m_iSeconds = 0;

	float m_flBlur = 0.0f;
	float m_flAlphaOverride = 255.0f;
	Color m_TextColor = Color(0, 0, 0, 0);
	Color m_FlashColor = Color(0, 0, 0, 0);
	vgui::FontId m_hNumberFont = 0;
	vgui::FontId m_hNumberGlowFont = 0;
	vgui::FontId m_hSmallNumberFont = 0;
	vgui::FontId m_hTextFont = 0;
	float text_xpos = 0.0f;
	float text_ypos = 0.0f;
	float digit_xpos = 0.0f;
	float digit_ypos = 0.0f;
	float digit2_xpos = 0.0f;
	float digit2_ypos = 0.0f;
};
