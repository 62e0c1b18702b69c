/*
 * Draws a number with an optional glow, an optional second number and a label, in fonts, colours
 * and positions registered as named animation variables. The first construction registers the
 * class's message map and variables under the name that the two map getters look up. PaintContents
 * is in charge of the colour of the numbers, since PaintValue sets only font and position, and it
 * finishes with PaintLabelText, which sets its own colour. Both painters are virtual, so a derived
 * class can replace either part.
 */
#include "client/hud/hudnumericdisplay.h"

#include <cstdio>

#include "client/hud/hudshared.h"
#include "engine/vgui/isurface.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/messagemap.h"
#include "tier1/strtools.h"

namespace
{
bool DeclareNumericDisplayClass()
{
	using N = CHudNumericDisplay;
	vgui::ChainPanelMessageMap("CHudNumericDisplay", "Panel", &N::StaticClassName);
	vgui::DeclarePanelAnimClass("CHudNumericDisplay", "Panel", &N::StaticClassName);
	// Each row ties a script name to a member, its type and its default as text; the type name has
	// to suit the member that the accessor reaches.
	const vgui::PanelAnimVarEntry entries[] = {
		{"Blur", "m_flBlur", "float", "0", ZHUD_MEMBER_ACCESSOR(N, m_flBlur)},
		{"TextColor", "m_TextColor", "Color", "FgColor", ZHUD_MEMBER_ACCESSOR(N, m_TextColor)},
		{"Ammo2Color", "m_Ammo2Color", "Color", "FgColor", ZHUD_MEMBER_ACCESSOR(N, m_Ammo2Color)},
		{"NumberFont", "m_hNumberFont", "vgui::HFont", "HudNumbers", ZHUD_MEMBER_ACCESSOR(N, m_hNumberFont)},
		{"NumberGlowFont", "m_hNumberGlowFont", "vgui::HFont", "HudNumbersGlow",
			ZHUD_MEMBER_ACCESSOR(N, m_hNumberGlowFont)},
		{"SmallNumberFont", "m_hSmallNumberFont", "vgui::HFont", "HudNumbersSmall",
			ZHUD_MEMBER_ACCESSOR(N, m_hSmallNumberFont)},
		{"TextFont", "m_hTextFont", "vgui::HFont", "Default", ZHUD_MEMBER_ACCESSOR(N, m_hTextFont)},
		{"text_xpos", "text_xpos", "proportional_float", "8", ZHUD_MEMBER_ACCESSOR(N, text_xpos)},
		{"text_ypos", "text_ypos", "proportional_float", "20", ZHUD_MEMBER_ACCESSOR(N, text_ypos)},
		{"digit_xpos", "digit_xpos", "proportional_float", "50", ZHUD_MEMBER_ACCESSOR(N, digit_xpos)},
		{"digit_ypos", "digit_ypos", "proportional_float", "2", ZHUD_MEMBER_ACCESSOR(N, digit_ypos)},
		{"digit2_xpos", "digit2_xpos", "proportional_float", "98", ZHUD_MEMBER_ACCESSOR(N, digit2_xpos)},
		{"digit2_ypos", "digit2_ypos", "proportional_float", "16", ZHUD_MEMBER_ACCESSOR(N, digit2_ypos)},
	};
	for (const vgui::PanelAnimVarEntry &entry : entries)
		vgui::AddPanelAnimVar("CHudNumericDisplay", entry);
	return true;
}
} // namespace

CHudNumericDisplay::CHudNumericDisplay(vgui::Panel *, const char *name) : vgui::Panel(HudViewportPanel(), name)
{
	// The static makes the declaration run once, however many panels are built.
	static bool s_Declared = DeclareNumericDisplayClass();
	(void)s_Declared;
}

vgui::PanelMessageMap *CHudNumericDisplay::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CHudNumericDisplay");
	return s_pMap;
}

vgui::PanelAnimVarMap *CHudNumericDisplay::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CHudNumericDisplay");
	return s_pMap;
}

void CHudNumericDisplay::PaintValue(vgui::FontId font, int x, int y, int value)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	// Room for any 32-bit int: -2147483648 takes 11 characters and a terminator.
	wchar text[16];
	zhud::FormatWide(text, 16, "%d", value);
	surface->DrawSetTextFont(font);
	surface->DrawSetTextPos(PaddedX(font, x, value), y);
	surface->DrawPrintText(text, V_WideLen(text));
}

void CHudNumericDisplay::PaintLabelText()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	surface->DrawSetTextFont(m_hTextFont);
	surface->DrawSetTextColor(ForegroundColor());
	surface->DrawSetTextPos(static_cast<int>(text_xpos), static_cast<int>(text_ypos));
	surface->DrawPrintText(m_wszLabel, V_WideLen(m_wszLabel));
}

void CHudNumericDisplay::PaintContents()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	if (m_bShowValue)
	{
		const Color colour = ForegroundColor();
		surface->DrawSetTextColor(colour);
		const int x = static_cast<int>(digit_xpos);
		const int y = static_cast<int>(digit_ypos);
		PaintValue(m_hNumberFont, x, y, m_nValue);
		// Only the last pass can start below 1, so the passes before it use the full colour set
		// above. With a blur of 1.25 and alpha 200 there is one full pass and one at alpha 50; 0
		// or less gives none.
		for (float blur = m_flBlur; blur > 0.0f; blur -= 1.0f)
		{
			if (blur < 1.0f)
				surface->DrawSetTextColor(
					Color(colour.r(), colour.g(), colour.b(), static_cast<int>(static_cast<float>(colour.a()) * blur)));
			PaintValue(m_hNumberGlowFont, x, y, m_nValue);
		}
	}
	if (m_bShowSecondValue)
	{
		// Set again because the last glow pass may have left a reduced alpha, and with the first
		// value hidden this paint has not set a colour yet.
		surface->DrawSetTextColor(ForegroundColor());
		PaintValue(m_hSmallNumberFont, static_cast<int>(digit2_xpos), static_cast<int>(digit2_ypos), m_nSecondValue);
	}
	PaintLabelText();
}
