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
template <class T, T CHudNumericDisplay::*Member> void *MemberOf(vgui::Panel *panel)
{
	return &(static_cast<CHudNumericDisplay *>(panel)->*Member);
}

bool DeclareNumericDisplayClass()
{
	using N = CHudNumericDisplay;
	vgui::ChainPanelMessageMap("CHudNumericDisplay", "Panel", &N::StaticClassName);
	vgui::DeclarePanelAnimClass("CHudNumericDisplay", "Panel", &N::StaticClassName);
	const vgui::PanelAnimVarEntry entries[] = {
		{"Blur", "m_flBlur", "float", "0", &MemberOf<float, &N::m_flBlur>},
		{"TextColor", "m_TextColor", "Color", "FgColor", &MemberOf<Color, &N::m_TextColor>},
		{"Ammo2Color", "m_Ammo2Color", "Color", "FgColor", &MemberOf<Color, &N::m_Ammo2Color>},
		{"NumberFont", "m_hNumberFont", "vgui::HFont", "HudNumbers", &MemberOf<vgui::FontId, &N::m_hNumberFont>},
		{"NumberGlowFont", "m_hNumberGlowFont", "vgui::HFont", "HudNumbersGlow",
			&MemberOf<vgui::FontId, &N::m_hNumberGlowFont>},
		{"SmallNumberFont", "m_hSmallNumberFont", "vgui::HFont", "HudNumbersSmall",
			&MemberOf<vgui::FontId, &N::m_hSmallNumberFont>},
		{"TextFont", "m_hTextFont", "vgui::HFont", "Default", &MemberOf<vgui::FontId, &N::m_hTextFont>},
		{"text_xpos", "text_xpos", "proportional_float", "8", &MemberOf<float, &N::text_xpos>},
		{"text_ypos", "text_ypos", "proportional_float", "20", &MemberOf<float, &N::text_ypos>},
		{"digit_xpos", "digit_xpos", "proportional_float", "50", &MemberOf<float, &N::digit_xpos>},
		{"digit_ypos", "digit_ypos", "proportional_float", "2", &MemberOf<float, &N::digit_ypos>},
		{"digit2_xpos", "digit2_xpos", "proportional_float", "98", &MemberOf<float, &N::digit2_xpos>},
		{"digit2_ypos", "digit2_ypos", "proportional_float", "16", &MemberOf<float, &N::digit2_ypos>},
	};
	for (const vgui::PanelAnimVarEntry &entry : entries)
		vgui::AddPanelAnimVar("CHudNumericDisplay", entry);
	return true;
}
} // namespace

CHudNumericDisplay::CHudNumericDisplay(vgui::Panel *, const char *name) : vgui::Panel(HudViewportPanel(), name)
{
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

void CHudNumericDisplay::SetLabel(const wchar *label)
{
	int i = 0;
	for (; label && label[i] && i < 31; ++i)
		m_wszLabel[i] = label[i];
	m_wszLabel[i] = 0;
}

void CHudNumericDisplay::PaintValue(vgui::FontId font, int x, int y, int value)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	char narrow[16];
	snprintf(narrow, sizeof(narrow), "%d", value);
	wchar text[16];
	V_Utf8ToWideBounded(narrow, text, static_cast<int>(sizeof(text)));
	if (m_bPadNarrow)
	{
		const int zero = surface->GetCharacterWidth(font, u'0');
		if (value < 100)
			x += zero;
		if (value < 10)
			x += zero;
	}
	surface->DrawSetTextFont(font);
	surface->DrawSetTextPos(x, y);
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
		surface->DrawSetTextColor(ForegroundColor());
		PaintValue(m_hSmallNumberFont, static_cast<int>(digit2_xpos), static_cast<int>(digit2_ypos), m_nSecondValue);
	}
	PaintLabelText();
}
