// CHudNumericDisplay: the HUD's numeric panel: a number with an optional
// glow, an optional second number and a label, all in the panel's
// foreground colour. Its parent is the client mode's viewport, whatever
// parent the caller passes. The glow repeats the number in the glow font
// "Blur" times, the last pass at the fraction of the colour's alpha left
// ("Blur" 2.5: two full passes and one at half alpha). CHudBaseTimer
// (hudbasetimer.h) derives it.
#pragma once

#include "panels/panel.h"
#include "tier1/color.h"

class CHudNumericDisplay : public vgui::Panel
{
public:
	// The parent is ignored: the viewport is the parent.
	CHudNumericDisplay(vgui::Panel *parent, const char *name);

	static const char *StaticClassName() { return "CHudNumericDisplay"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	void SetValue(int value) { m_nValue = value; }
	void SetSecondValue(int value) { m_nSecondValue = value; }
	void ShowValue(bool state) { m_bShowValue = state; }
	void ShowSecondValue(bool state) { m_bShowSecondValue = state; }
	void SetPadNarrow(bool state) { m_bPadNarrow = state; }
	// Keeps at most 31 characters, always terminated.
	void SetLabel(const wchar *label);
	const wchar *Label() const { return m_wszLabel; }

	virtual void ResetDisplay() { m_flBlur = 0.0f; }
	// The label in the text font at the text position, in the foreground colour.
	virtual void PaintLabelText();
	// The value in decimal, left-aligned at (x, y) in the current text
	// colour; with narrow padding one '0' width further right below 100, again
	// below 10.
	virtual void PaintValue(vgui::FontId font, int x, int y, int value);

	void PaintContents() override;

	int m_nValue = 0;
	int m_nSecondValue = 0;
	wchar m_wszLabel[32] = {};
	bool m_bShowValue = true;
	bool m_bShowSecondValue = false;
	bool m_bPadNarrow = false;

	float m_flBlur = 0.0f;
	Color m_TextColor = Color(0, 0, 0, 0);
	Color m_Ammo2Color = Color(0, 0, 0, 0);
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
