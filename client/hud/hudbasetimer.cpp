/*
 * Paints a minutes-and-seconds readout and publishes its colours, fonts and positions as animation
 * variables. The first construction declares the class's message and animation maps, which the two
 * map getters then hand out by name. The setters just store their numbers; PaintContents formats
 * them afresh at each paint, draws the digits, lays the glow over them and leaves the label to the
 * base class.
 */
#include "client/hud/hudbasetimer.h"

#include <cstdio>

#include "engine/vgui/isurface.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/messagemap.h"
#include "tier1/strtools.h"

namespace
{
bool DeclareTimerClass()
{
	using T = CHudBaseTimer;
	vgui::ChainPanelMessageMap("CHudBaseTimer", "CHudNumericDisplay", &T::StaticClassName);
	vgui::DeclarePanelAnimClass("CHudBaseTimer", "CHudNumericDisplay", &T::StaticClassName);
	const vgui::PanelAnimVarEntry entries[] = {
		{"Blur", "m_flBlur", "float", "0", &vgui::PanelAnimVarMember<&T::m_flBlur>},
		{"Alpha", "m_flAlphaOverride", "float", "255", &vgui::PanelAnimVarMember<&T::m_flAlphaOverride>},
		{"TextColor", "m_TextColor", "Color", "FgColor", &vgui::PanelAnimVarMember<&T::m_TextColor>},
		{"SecondaryColor", "m_FlashColor", "Color", "FgColor", &vgui::PanelAnimVarMember<&T::m_FlashColor>},
		{"NumberFont", "m_hNumberFont", "vgui::HFont", "HudNumbers", &vgui::PanelAnimVarMember<&T::m_hNumberFont>},
		{"NumberGlowFont", "m_hNumberGlowFont", "vgui::HFont", "HudNumbersGlow",
			&vgui::PanelAnimVarMember<&T::m_hNumberGlowFont>},
		{"SmallNumberFont", "m_hSmallNumberFont", "vgui::HFont", "HudNumbersSmall",
			&vgui::PanelAnimVarMember<&T::m_hSmallNumberFont>},
		{"TextFont", "m_hTextFont", "vgui::HFont", "Default", &vgui::PanelAnimVarMember<&T::m_hTextFont>},
		{"text_xpos", "text_xpos", "proportional_float", "8", &vgui::PanelAnimVarMember<&T::text_xpos>},
		{"text_ypos", "text_ypos", "proportional_float", "20", &vgui::PanelAnimVarMember<&T::text_ypos>},
		{"digit_xpos", "digit_xpos", "proportional_float", "50", &vgui::PanelAnimVarMember<&T::digit_xpos>},
		{"digit_ypos", "digit_ypos", "proportional_float", "2", &vgui::PanelAnimVarMember<&T::digit_ypos>},
		{"digit2_xpos", "digit2_xpos", "proportional_float", "98", &vgui::PanelAnimVarMember<&T::digit2_xpos>},
		{"digit2_ypos", "digit2_ypos", "proportional_float", "16", &vgui::PanelAnimVarMember<&T::digit2_ypos>},
	};
	for (const vgui::PanelAnimVarEntry &entry : entries)
		vgui::AddPanelAnimVar("CHudBaseTimer", entry);
	return true;
}
} // namespace

CHudBaseTimer::CHudBaseTimer(vgui::Panel *parent, const char *name) : CHudNumericDisplay(parent, name)
{
	// The initializer of a static local runs once, so the first instance declares the class and
	// later ones don't add the variables a second time.
	static bool s_Declared = DeclareTimerClass();
	(void)s_Declared;
	SetLabel(u"");
}

vgui::PanelMessageMap *CHudBaseTimer::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CHudBaseTimer");
	return s_pMap;
}

vgui::PanelAnimVarMap *CHudBaseTimer::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CHudBaseTimer");
	return s_pMap;
}

void CHudBaseTimer::PaintContents()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	Color colour = ForegroundColor();
	colour = Color(colour.r(), colour.g(), colour.b(),
		static_cast<int>(static_cast<float>(colour.a()) * (m_flAlphaOverride / 255.0f)));
	SetForegroundColor(colour);

	char narrow[32];
	// Minutes and seconds are printed as given, with no carry: 5 and 7 give "5:07", 0 and 75 give
	// "0:75". The precision in the format pads the seconds to two digits.
	snprintf(narrow, sizeof(narrow), "%d:%.2d", m_iMinutes, m_iSeconds);
	wchar text[32];
	// The bound passed here is the buffer's size in bytes, not in characters.
	V_Utf8ToWideBounded(narrow, text, static_cast<int>(sizeof(text)));
	const int length = V_WideLen(text);
	const int x = static_cast<int>(digit_xpos);
	const int y = static_cast<int>(digit_ypos);
	surface->DrawSetTextColor(colour);
	surface->DrawSetTextFont(m_hNumberFont);
	surface->DrawSetTextPos(x, y);
	surface->DrawPrintText(text, length);
	// A blur of 2.5 makes three passes over the digits: two at full opacity, then one at half for
	// the remaining 0.5. Zero or less draws no glow.
	for (float blur = m_flBlur; blur > 0.0f; blur -= 1.0f)
	{
		// Only the last pass can fall below 1, so the text colour set for the digits still serves
		// the passes before it.
		if (blur < 1.0f)
			surface->DrawSetTextColor(
				Color(colour.r(), colour.g(), colour.b(), static_cast<int>(static_cast<float>(colour.a()) * blur)));
		surface->DrawSetTextFont(m_hNumberGlowFont);
		surface->DrawSetTextPos(x, y);
		surface->DrawPrintText(text, length);
	}
	CHudNumericDisplay::PaintLabelText();
}
