/*
 * Builds and paints the framed boxes that read-outs derive from, with the small text and texture
 * helpers they share. The first constructor call of a class registers its maps, and for the two
 * displays the layout variables that supply fonts and positions for painting. A display paints
 * back to front: a dark fill, the number or bar, the backdrop texture and outline, and the label
 * last. The setters only store into ZHudDisplayState, so a change shows at the next paint.
 */
#include "client/hud/zhudnumericdisplay.h"

#include <cstdio>

#include "client/core/clientmode.h"
#include "client/core/clientutil.h"
#include "client/game/zyrmodemanager.h"
#include "client/menus/baseviewport.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/messagemap.h"
#include "tier1/strtools.h"

namespace zhud
{
// The dynamic_cast passes a missing viewport on as null, so a panel built without a client mode
// simply gets no parent.
vgui::Panel *ViewportPanel()
{
	ClientModeZYRNormal *mode = GetClientModeZYRNormal();
	CBaseViewport *viewport = mode ? mode->GetViewportPanel() : nullptr;
	return dynamic_cast<vgui::Panel *>(viewport);
}

// The text must be non-null and terminated. The surface moves the pen on after each character, so
// font, colour and position are set once beforehand.
void DrawWideText(const wchar *text)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	for (const wchar *c = text; *c; ++c)
		surface->DrawUnicodeChar(*c);
}

// The number passes through a 64-byte narrow buffer, so longer output is cut there first. The
// count is in characters while the conversion takes bytes, hence the multiplication.
void FormatWide(wchar *buffer, int count, const char *format, int value)
{
	char text[64];
	snprintf(text, sizeof(text), format, value);
	V_Utf8ToWideBounded(text, buffer, count * static_cast<int>(sizeof(wchar)));
}

// Each call makes another texture id, so call it once per panel, as the constructors do, and not
// while painting.
vgui::TextureId BoundTexture(const char *file)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return 0;
	const vgui::TextureId id = surface->CreateNewTextureID(false);
	surface->DrawSetTextureFile(id, file, true, false);
	return id;
}

int CharWidth(vgui::FontId font, wchar character)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	return surface ? surface->GetCharacterWidth(font, character) : 0;
}
} // namespace zhud

namespace
{
// A template because each accessor casts the panel to Display before taking the member's address,
// so the entries fit only panels of that class or one derived from it.
template <typename Display>
void DeclareDisplayVariables(const char *className, const char *numberFont, const char *glowFont)
{
	vgui::ChainPanelMessageMap(className, "Panel", &Display::StaticClassName);
	vgui::DeclarePanelAnimClass(className, "Panel", &Display::StaticClassName);
	const vgui::PanelAnimVarEntry entries[] = {
		{"Blur", "m_flBlur", "float", "0", ZHUD_MEMBER_ACCESSOR(Display, m_flBlur)},
		{"TextColor", "m_TextColor", "Color", "FgColor", ZHUD_MEMBER_ACCESSOR(Display, m_TextColor)},
		{"Ammo2Color", "m_Ammo2Color", "Color", "FgColor", ZHUD_MEMBER_ACCESSOR(Display, m_Ammo2Color)},
		{"NumberFont", "m_hNumberFont", "vgui::HFont", numberFont, ZHUD_MEMBER_ACCESSOR(Display, m_hNumberFont)},
		{"NumberGlowFont", "m_hNumberGlowFont", "vgui::HFont", glowFont,
			ZHUD_MEMBER_ACCESSOR(Display, m_hNumberGlowFont)},
		{"SmallNumberFont", "m_hSmallNumberFont", "vgui::HFont", "HudNumbersSmall",
			ZHUD_MEMBER_ACCESSOR(Display, m_hSmallNumberFont)},
		{"TextFont", "m_hTextFont", "vgui::HFont", "ZHudText", ZHUD_MEMBER_ACCESSOR(Display, m_hTextFont)},
		{"text_xpos", "text_xpos", "proportional_float", "8", ZHUD_MEMBER_ACCESSOR(Display, text_xpos)},
		{"text_ypos", "text_ypos", "proportional_float", "20", ZHUD_MEMBER_ACCESSOR(Display, text_ypos)},
		{"digit_xpos", "digit_xpos", "proportional_float", "50", ZHUD_MEMBER_ACCESSOR(Display, digit_xpos)},
		{"digit_ypos", "digit_ypos", "proportional_float", "2", ZHUD_MEMBER_ACCESSOR(Display, digit_ypos)},
		{"digit2_xpos", "digit2_xpos", "proportional_float", "98", ZHUD_MEMBER_ACCESSOR(Display, digit2_xpos)},
		{"digit2_ypos", "digit2_ypos", "proportional_float", "16", ZHUD_MEMBER_ACCESSOR(Display, digit2_ypos)},
	};
	for (const vgui::PanelAnimVarEntry &entry : entries)
		vgui::AddPanelAnimVar(className, entry);
}


// The frame around a read-out's contents: the backdrop texture over the
// panel in white, then a dark outline.
void DrawFrame(vgui::TextureId texture, int w, int h)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	surface->DrawSetColor(255, 255, 255, 255);
	surface->DrawSetTexture(texture);
	surface->DrawTexturedRect(0, 0, w, h);
	surface->DrawSetColor(0, 0, 0, 100);
	surface->DrawOutlinedRect(0, 0, w, h);
}

} // namespace

// A null label gives an empty text. With 40 characters the loop stops at i = 31, the array's last
// place, which takes the terminator.
void ZHudDisplayState::SetLabel(const wchar *label)
{
	int i = 0;
	for (; label && label[i] && i < 31; ++i)
		m_wszLabel[i] = label[i];
	m_wszLabel[i] = 0;
}

// With '0' 12 pixels wide and x = 50, the value 7 starts from 74, 42 from 62 and 100 from 50. The
// width comes from the font passed in, so pass the one the number is drawn with.
int ZHudDisplayState::PaddedX(vgui::FontId font, int x, int value) const
{
	if (!m_bPadNarrow)
		return x;
	const int d = zhud::CharWidth(font, u'0');
	if (value < 100)
		x += d;
	if (value < 10)
		x += d;
	return x;
}

// Leaves the surface's font, colour and pen changed, so text painted afterwards has to set its
// own.
void ZHudDisplayState::DrawLabel() const
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	surface->DrawSetTextFont(m_hTextFont);
	surface->DrawSetTextColor(218, 225, 233, 200);
	surface->DrawSetTextPos(static_cast<int>(text_xpos), static_cast<int>(text_ypos));
	zhud::DrawWideText(m_wszLabel);
}

CZHudNumericDisplay::CZHudNumericDisplay(vgui::Panel *, const char *name) : vgui::Panel(zhud::ViewportPanel(), name)
{
	// Runs for the first instance only, and before the constructor body of a derived read-out,
	// whose maps chain to this class by name.
	static bool s_Declared = [] {
		DeclareDisplayVariables<CZHudNumericDisplay>("CZHudNumericDisplay", "ZHudNumbers", "ZHudNumbersBlur");
		return true;
	}();
	(void)s_Declared;
	m_nBackdropTexture = zhud::BoundTexture("vgui/hud/hudgrad");
}

vgui::PanelMessageMap *CZHudNumericDisplay::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CZHudNumericDisplay");
	return s_pMap;
}

vgui::PanelAnimVarMap *CZHudNumericDisplay::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CZHudNumericDisplay");
	return s_pMap;
}

void CZHudNumericDisplay::PaintContents()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	int w = 0, h = 0;
	GetExtent(w, h);
	surface->DrawSetColor(0, 0, 0, 100);
	surface->DrawFilledRect(0, 0, w, h);
	if (m_bShowValue)
	{
		surface->DrawSetTextColor(255, 255, 255, 255);
		PaintValue(m_hNumberFont, static_cast<int>(digit_xpos), static_cast<int>(digit_ypos), m_nValue);
	}
	if (m_bShowSecondValue)
	{
		surface->DrawSetTextColor(ForegroundColor());
		PaintValue(m_hSmallNumberFont, static_cast<int>(digit2_xpos), static_cast<int>(digit2_ypos), m_nSecondValue);
	}
	// The backdrop texture goes over the numbers and under the label; moving this call changes
	// what it covers.
	DrawFrame(m_nBackdropTexture, w, h);
	PaintLabelText();
}

// Both passes start at the same x, measured in the number's font and not the glow font, so they
// line up. With x = 50, no padding and a text 24 pixels wide, both start at 26.
void CZHudNumericDisplay::PaintValue(vgui::FontId font, int x, int y, int value)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	wchar text[32];
	zhud::FormatWide(text, 32, "%d", value);
	const int start = PaddedX(font, x, value) - MeasureWideTextWidth(font, text);
	surface->DrawSetTextFont(m_hNumberGlowFont);
	surface->DrawSetTextColor(128, 128, 128, 255);
	surface->DrawSetTextPos(start, y);
	zhud::DrawWideText(text);
	surface->DrawSetTextFont(font);
	surface->DrawSetTextColor(255, 255, 255, 255);
	// The glow pass has moved the pen, so it is set back before the number is drawn on top.
	surface->DrawSetTextPos(start, y);
	zhud::DrawWideText(text);
}

void CZHudNumericDisplay::PaintLabelText()
{
	DrawLabel();
}

CZHudBarDisplay::CZHudBarDisplay(vgui::Panel *, const char *name) : vgui::Panel(zhud::ViewportPanel(), name)
{
	static bool s_Declared = [] {
		DeclareDisplayVariables<CZHudBarDisplay>("CZHudBarDisplay", "HudNumbers", "HudNumbersGlow");
		return true;
	}();
	(void)s_Declared;
	m_nBackdropTexture = zhud::BoundTexture("vgui/hud/hudgrad");
	// The bar display starts three quarters full.
	m_nValue = 75;
}

vgui::PanelMessageMap *CZHudBarDisplay::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CZHudBarDisplay");
	return s_pMap;
}

vgui::PanelAnimVarMap *CZHudBarDisplay::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CZHudBarDisplay");
	return s_pMap;
}

// The value shows here only as the bar; the show flags and the second value are not consulted, and
// a derived class that wants a number has to call PaintValue itself.
void CZHudBarDisplay::PaintContents()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	int w = 0, h = 0;
	GetExtent(w, h);
	surface->DrawSetColor(0, 0, 0, 100);
	surface->DrawFilledRect(0, 0, w, h);
	PaintBar();
	DrawFrame(m_nBackdropTexture, w, h);
	PaintLabelText();
}

void CZHudBarDisplay::PaintBar()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	int w = 0, h = 0;
	GetExtent(w, h);
	const int x0 = static_cast<int>(digit_xpos);
	// For a panel 200 by 40 with digit_xpos 50 and value 75, the track runs from 50 to 192 and the
	// fill is 142 * 0.75, cut to 106 pixels, ending at 156; both span y 20 to 35. The value is not
	// clamped, so 120 would run past the track.
	const int fill = static_cast<int>(static_cast<float>(w - x0 - 8) * static_cast<float>(m_nValue) * 0.01f);
	const int top = static_cast<int>(static_cast<float>(h) * 0.5f);
	const int bottom = static_cast<int>(static_cast<float>(h) * 0.5f + static_cast<float>(top) - 5.0f);
	surface->DrawSetColor(255, 255, 255, 55);
	surface->DrawFilledRect(x0, top, w - 8, bottom);
	surface->DrawSetColor(255, 255, 255, 255);
	surface->DrawFilledRect(x0, top, fill + x0, bottom);
}

void CZHudBarDisplay::PaintValue(vgui::FontId font, int x, int y, int value)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	wchar text[32];
	zhud::FormatWide(text, 32, "%d", value);
	surface->DrawSetTextFont(font);
	surface->DrawSetTextPos(PaddedX(font, x, value), y);
	zhud::DrawWideText(text);
}

void CZHudBarDisplay::PaintLabelText()
{
	DrawLabel();
}

CZHudBrackets::CZHudBrackets(vgui::Panel *, const char *name) : vgui::Panel(zhud::ViewportPanel(), name)
{
	static bool s_Declared = [] {
		vgui::ChainPanelMessageMap("CZHudBrackets", "Panel", &CZHudBrackets::StaticClassName);
		vgui::DeclarePanelAnimClass("CZHudBrackets", "Panel", &CZHudBrackets::StaticClassName);
		return true;
	}();
	(void)s_Declared;
}

vgui::PanelMessageMap *CZHudBrackets::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CZHudBrackets");
	return s_pMap;
}

vgui::PanelAnimVarMap *CZHudBrackets::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CZHudBrackets");
	return s_pMap;
}

void CZHudBrackets::PaintBackdrop()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	int w = 0, h = 0;
	GetExtent(w, h);
	// A panel of 100 by 40 is filled from (6, 3) to (94, 37).
	surface->DrawSetColor(0, 0, 0, 155);
	surface->DrawFilledRect(6, 3, w - 6, h - 3);
}
