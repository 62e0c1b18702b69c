/*
 * Paints a whole number from digit icons, right-aligned, with optional glow passes. PaintContents
 * fades the colour, then calls PaintNumbers once for the number and once more for each blur pass.
 * PaintNumbers fetches the icons on first use, clamps the value and gives all digits the size
 * worked out from digit 0. The constructor declares the class's maps once and attaches the panel
 * to the HUD viewport if there is one.
 */
#include "client/hud/hudbitmapnumericdisplay.h"

#include <cstdio>

#include "client/hud/hud.h"
#include "client/hud/hudshared.h"
#include "client/hud/hudtexture.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/messagemap.h"

namespace
{
bool DeclareBitmapNumericDisplayClass()
{
	using B = CHudBitmapNumericDisplay;
	vgui::ChainPanelMessageMap("CHudBitmapNumericDisplay", "Panel", &B::StaticClassName);
	vgui::DeclarePanelAnimClass("CHudBitmapNumericDisplay", "Panel", &B::StaticClassName);
	const vgui::PanelAnimVarEntry entries[] = {
		{"Alpha", "m_flAlphaOverride", "float", "255", &vgui::PanelAnimVarMember<&B::m_flAlphaOverride>},
		{"TextColor", "m_TextColor", "Color", "FgColor", &vgui::PanelAnimVarMember<&B::m_TextColor>},
		{"Blur", "m_flBlur", "float", "0", &vgui::PanelAnimVarMember<&B::m_flBlur>},
		{"digit_xpos", "digit_xpos", "proportional_float", "0", &vgui::PanelAnimVarMember<&B::digit_xpos>},
		{"digit_ypos", "digit_ypos", "proportional_float", "0", &vgui::PanelAnimVarMember<&B::digit_ypos>},
		{"digit_height", "digit_height", "proportional_float", "16", &vgui::PanelAnimVarMember<&B::digit_height>},
	};
	for (const vgui::PanelAnimVarEntry &entry : entries)
		vgui::AddPanelAnimVar("CHudBitmapNumericDisplay", entry);
	return true;
}

Color Faded(Color colour, float fraction)
{
	return Color(colour.r(), colour.g(), colour.b(), static_cast<int>(static_cast<float>(colour.a()) * fraction));
}
} // namespace

CHudBitmapNumericDisplay::CHudBitmapNumericDisplay(vgui::Panel *, const char *name)
	: vgui::Panel(nullptr, name)
{
	static bool s_Declared = DeclareBitmapNumericDisplayClass();
	(void)s_Declared;
	if (vgui::Panel *viewport = HudViewportPanel())
		AttachToParent(viewport);
}

vgui::PanelMessageMap *CHudBitmapNumericDisplay::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CHudBitmapNumericDisplay");
	return s_pMap;
}

vgui::PanelAnimVarMap *CHudBitmapNumericDisplay::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CHudBitmapNumericDisplay");
	return s_pMap;
}

void CHudBitmapNumericDisplay::PaintBackdrop()
{
	SetBackgroundColor(Faded(BackgroundColor(), m_flAlphaOverride / 255.0f));
	vgui::Panel::PaintBackdrop();
}

void CHudBitmapNumericDisplay::PaintContents()
{
	const Color colour = Faded(ForegroundColor(), m_flAlphaOverride / 255.0f);
	SetForegroundColor(colour);
	if (!m_bDisplayValue)
		return;
	const int x = static_cast<int>(digit_xpos);
	const int y = static_cast<int>(digit_ypos);
	PaintNumbers(x, y, m_iValue, colour);
	// A blur of 1.5 repaints the number once in the full colour and once at half its alpha.
	for (float blur = m_flBlur; blur > 0.0f; blur -= 1.0f)
		PaintNumbers(x, y, m_iValue, blur >= 1.0f ? colour : Faded(colour, blur));
}

void CHudBitmapNumericDisplay::PaintNumbers(int x, int y, int value, Color colour)
{
	// Digit 0 stands for the whole set: once it is found the search is not repeated, so another
	// digit missing at that moment stays blank.
	if (!m_pNumbers[0])
	{
		for (int i = 0; i < 10; ++i)
		{
			char name[16];
			snprintf(name, sizeof(name), "number_%d", i);
			m_pNumbers[i] = gHUD.LookupIcon(name);
		}
		if (!m_pNumbers[0])
			return;
	}
	// The digits are drawn for 0 .. 99999.
	if (value > 99999)
		value = 99999;
	if (value < 0)
		value = 0;
	const int iconHeight = m_pNumbers[0]->Height();
	if (iconHeight <= 0)
		return;
	// An icon 32 tall and 20 wide with a digit_height of 16 gives a scale of 0.5 and digits of 10
	// by 16 pixels.
	const float scale = digit_height / static_cast<float>(iconHeight);
	const int w = static_cast<int>(static_cast<float>(m_pNumbers[0]->Width()) * scale);
	const int h = static_cast<int>(static_cast<float>(iconHeight) * scale);
	int digits = 1;
	for (int rest = value / 10; rest > 0; rest /= 10)
		++digits;
	// The start moves left by the number's full width: 305 at 10 pixels a digit begins 30 pixels
	// before x.
	x -= digits * w;
	bool drawing = false;
	// For 305 the two leading zeros are skipped, then 3, 0 and 5 are drawn; the test for divisor 1
	// lets a plain 0 show. The clamp above keeps the first digit within the ten icons.
	for (int divisor = 10000; divisor > 0; divisor /= 10)
	{
		const int digit = value / divisor;
		value %= divisor;
		if (digit == 0 && !drawing && divisor > 1)
			continue;
		drawing = true;
		if (CHudTexture *icon = m_pNumbers[digit])
			icon->DrawStretched(x, y, w, h, colour);
		x += w;
	}
}
