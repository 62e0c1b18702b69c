/*
 * Fills four read-outs from the local player's side of the game: health with two energy bars, the
 * round clock, the weapon's ammunition and the range under the sights. HandleThink switches
 * painting on or off and, except for the clock, copies player and weapon state into members that
 * PaintContents then draws from; the clock reads its time from the game rules while painting.
 * PaintContents checks the surface and sets a text colour before it calls the row, name and glyph
 * helpers, and several of those rely on that. Numbers are right-aligned, so the x they are given
 * is their right edge before padding.
 */
#include "client/hud/zhudreadouts.h"

#include <cmath>
#include <cstdio>

#include "client/core/clientutil.h"
#include "client/game/zyrgamerules.h"
#include "client/game/zyrplayer.h"
#include "client/hud/hud.h"
#include "engine/contents.h"
#include "game_shared/player/zyrweaponbase.h"
#include "engine/ienginetrace.h"
#include "game_shared/util/traces.h"
#include "game_shared/game/zyrclassinfo.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/messagemap.h"
#include "tier1/strtools.h"

DECLARE_HUDELEMENT(CZHudHealthSection);
DECLARE_HUDELEMENT(CZHudRoundTimer);
DECLARE_HUDELEMENT(CZHudWeapon);
DECLARE_HUDELEMENT(CZHudRangeFinder);

namespace
{
// The range finder's sight line length.
constexpr float kRangeReach = 36000.0f;
// In metres, like m_flRange. The whole sight line spans Metres(36000) = 914.4, so it is the sky
// value that reaches the 999 at which the range finder's PaintValue switches to its fixed text.
constexpr float kSkyRange = 1000.0f;

// Registers a read-out class's maps over the numeric display's and adds
// its layout variables.
void DeclareReadout(const char *className, const char *(*classNameFunc)(), const vgui::PanelAnimVarEntry *entries,
	int count)
{
	// The numeric display's own maps are declared by then, because its constructor runs before the
	// body of the derived constructor that calls this. The class is declared before variables are
	// added to it by name.
	vgui::ChainPanelMessageMap(className, "CZHudNumericDisplay", classNameFunc);
	vgui::DeclarePanelAnimClass(className, "CZHudNumericDisplay", classNameFunc);
	for (int i = 0; i < count; ++i)
		vgui::AddPanelAnimVar(className, entries[i]);
}

// The weapon read-out's and the range finder's own positions (number,
// second number, bar, icon) and text colour, declared in that order.
template <typename C>
void DeclareWeaponStyleVariables(const char *className)
{
	// Some names repeat the numeric display's with other defaults, such as digit2_xpos with "0"
	// here and "98" there. The accessors cast to C, so className has to be C's own name.
	const vgui::PanelAnimVarEntry entries[] = {
		{"digit_xpos", "digit_xpos", "proportional_float", "50", ZHUD_MEMBER_ACCESSOR(C, digit_xpos)},
		{"digit_ypos", "digit_ypos", "proportional_float", "2", ZHUD_MEMBER_ACCESSOR(C, digit_ypos)},
		{"digit2_xpos", "digit2_xpos", "proportional_float", "0", ZHUD_MEMBER_ACCESSOR(C, digit2_xpos)},
		{"digit2_ypos", "digit2_ypos", "proportional_float", "0", ZHUD_MEMBER_ACCESSOR(C, digit2_ypos)},
		{"bar_xpos", "bar_xpos", "proportional_float", "0", ZHUD_MEMBER_ACCESSOR(C, bar_xpos)},
		{"bar_ypos", "bar_ypos", "proportional_float", "0", ZHUD_MEMBER_ACCESSOR(C, bar_ypos)},
		{"bar_width", "bar_width", "proportional_float", "2", ZHUD_MEMBER_ACCESSOR(C, bar_width)},
		{"bar_height", "bar_height", "proportional_float", "2", ZHUD_MEMBER_ACCESSOR(C, bar_height)},
		{"icon_xpos", "icon_xpos", "proportional_float", "0", ZHUD_MEMBER_ACCESSOR(C, icon_xpos)},
		{"icon_ypos", "icon_ypos", "proportional_float", "0", ZHUD_MEMBER_ACCESSOR(C, icon_ypos)},
		{"TextColor", "m_TextColor", "Color", "FgColor", ZHUD_MEMBER_ACCESSOR(C, m_TextColor)},
	};
	for (const vgui::PanelAnimVarEntry &entry : entries)
		vgui::AddPanelAnimVar(className, entry);
}

// The right-aligned text of a read-out's number in the current text colour:
// the narrow padding first, then the pen at x minus the text's width.
void PaintRightAligned(const CZHudNumericDisplay &display, vgui::FontId font, int x, int y, int value,
	const wchar *text)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	surface->DrawSetTextFont(font);
	surface->DrawSetTextPos(display.PaddedX(font, x, value) - MeasureWideTextWidth(font, text), y);
	zhud::DrawWideText(text);
}

// A single pass without glow, in the text colour the caller has set. The value travels along with
// the text because the padding depends on the number, not on the characters.
void PaintNumber(const CZHudNumericDisplay &display, vgui::FontId font, int x, int y, int value)
{
	wchar text[32];
	zhud::FormatWide(text, 32, "%d", value);
	PaintRightAligned(display, font, x, y, value, text);
}

// A read-out whose local player is missing paints nothing at all.
void SetPainting(vgui::Panel &panel, bool state)
{
	// Both flags change together, so neither the background nor the contents is left showing
	// alone.
	panel.SetPaintFlag(state);
	panel.SetPaintBackgroundFlag(state);
}

// Truncates, so 12.9 gives 12 and 0.7 gives 0. Anything not above zero, NaN included, gives 0; a
// positive value has to fit an int.
int WholePositive(float value)
{
	return value > 0.0f ? static_cast<int>(value) : 0;
}

// T serves only to give each class its own static. Without it the classes would share one map,
// that of whichever class asked first.
template <typename T>
vgui::PanelMessageMap *MessageMapOf(const char *name)
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap(name);
	return s_pMap;
}
// One static per T, for the same reason as in MessageMapOf.
template <typename T>
vgui::PanelAnimVarMap *AnimationMapOf(const char *name)
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap(name);
	return s_pMap;
}
} // namespace

// ---- Health section ----

CZHudHealthSection::CZHudHealthSection(const char *elementName)
	: CHudElement(elementName), CZHudNumericDisplay(nullptr, "ZHudHealth")
{
	using C = CZHudHealthSection;
	// Runs once, for the first instance. "TextFont" is bound to m_hTFont here, not to the
	// m_hTextFont that the numeric display uses for its label.
	static bool s_Declared = [] {
		const vgui::PanelAnimVarEntry entries[] = {
			{"healthtext_xpos", "healthtext_xpos", "proportional_float", "8", ZHUD_MEMBER_ACCESSOR(C, healthtext_xpos)},
			{"healthtext_ypos", "healthtext_ypos", "proportional_float", "20", ZHUD_MEMBER_ACCESSOR(C, healthtext_ypos)},
			{"healthbar_xpos", "healthbar_xpos", "proportional_float", "8", ZHUD_MEMBER_ACCESSOR(C, healthbar_xpos)},
			{"healthbar_ypos", "healthbar_ypos", "proportional_float", "20", ZHUD_MEMBER_ACCESSOR(C, healthbar_ypos)},
			{"healthbar_w", "healthbar_w", "proportional_float", "8", ZHUD_MEMBER_ACCESSOR(C, healthbar_w)},
			{"healthbar_h", "healthbar_h", "proportional_float", "20", ZHUD_MEMBER_ACCESSOR(C, healthbar_h)},
			{"healthnum_xpos", "healthnum_xpos", "proportional_float", "8", ZHUD_MEMBER_ACCESSOR(C, healthnum_xpos)},
			{"healthnum_ypos", "healthnum_ypos", "proportional_float", "20", ZHUD_MEMBER_ACCESSOR(C, healthnum_ypos)},
			{"camotext_xpos", "camotext_xpos", "proportional_float", "8", ZHUD_MEMBER_ACCESSOR(C, camotext_xpos)},
			{"camotext_ypos", "camotext_ypos", "proportional_float", "20", ZHUD_MEMBER_ACCESSOR(C, camotext_ypos)},
			{"camobar_xpos", "camobar_xpos", "proportional_float", "8", ZHUD_MEMBER_ACCESSOR(C, camobar_xpos)},
			{"camobar_ypos", "camobar_ypos", "proportional_float", "20", ZHUD_MEMBER_ACCESSOR(C, camobar_ypos)},
			{"camobar_w", "camobar_w", "proportional_float", "8", ZHUD_MEMBER_ACCESSOR(C, camobar_w)},
			{"camobar_h", "camobar_h", "proportional_float", "20", ZHUD_MEMBER_ACCESSOR(C, camobar_h)},
			{"camonum_xpos", "camonum_xpos", "proportional_float", "8", ZHUD_MEMBER_ACCESSOR(C, camonum_xpos)},
			{"camonum_ypos", "camonum_ypos", "proportional_float", "20", ZHUD_MEMBER_ACCESSOR(C, camonum_ypos)},
			{"sprinttext_xpos", "sprinttext_xpos", "proportional_float", "8", ZHUD_MEMBER_ACCESSOR(C, sprinttext_xpos)},
			{"sprinttext_ypos", "sprinttext_ypos", "proportional_float", "20", ZHUD_MEMBER_ACCESSOR(C, sprinttext_ypos)},
			{"sprintbar_xpos", "sprintbar_xpos", "proportional_float", "8", ZHUD_MEMBER_ACCESSOR(C, sprintbar_xpos)},
			{"sprintbar_ypos", "sprintbar_ypos", "proportional_float", "20", ZHUD_MEMBER_ACCESSOR(C, sprintbar_ypos)},
			{"sprintbar_w", "sprintbar_w", "proportional_float", "8", ZHUD_MEMBER_ACCESSOR(C, sprintbar_w)},
			{"sprintbar_h", "sprintbar_h", "proportional_float", "20", ZHUD_MEMBER_ACCESSOR(C, sprintbar_h)},
			{"sprintnum_xpos", "sprintnum_xpos", "proportional_float", "8", ZHUD_MEMBER_ACCESSOR(C, sprintnum_xpos)},
			{"sprintnum_ypos", "sprintnum_ypos", "proportional_float", "20", ZHUD_MEMBER_ACCESSOR(C, sprintnum_ypos)},
			{"TextFont", "m_hTFont", "vgui::HFont", "ZHudOCRSmall", ZHUD_MEMBER_ACCESSOR(C, m_hTFont)},
			{"NumberFont", "m_hNumberFont", "vgui::HFont", "ZHudOCR", ZHUD_MEMBER_ACCESSOR(C, m_hNumberFont)},
		};
		DeclareReadout("CZHudHealthSection", &C::StaticClassName, entries, static_cast<int>(std::size(entries)));
		return true;
	}();
	(void)s_Declared;
	// The timer's 25 and the 0x19 of the weapon and range finder are the same mask; 57 is that
	// mask plus the bit 32.
	SetHideFlags(57);
}

vgui::PanelMessageMap *CZHudHealthSection::ClassMessageMap()
{
	return MessageMapOf<CZHudHealthSection>("CZHudHealthSection");
}
vgui::PanelAnimVarMap *CZHudHealthSection::ClassAnimationMap()
{
	return AnimationMapOf<CZHudHealthSection>("CZHudHealthSection");
}

void CZHudHealthSection::InitElement()
{
	m_iHealth = 100;
	m_iThermoptic = 100;
	m_iAux = 100;
	// Indexed by m_iClassType and used as the value of a full thermoptic bar: 13 for class 1, 8
	// for class 2, 15 for class 4. A 0 means no scale, and the bar is then drawn empty.
	const float maxima[5] = {0.0f, 13.0f, 8.0f, 0.0f, 15.0f};
	for (int i = 0; i < 5; ++i)
		m_flThermopticMax[i] = maxima[i];
}

void CZHudHealthSection::HandleThink()
{
	C_ZYRPlayer *player = C_ZYRPlayer::LocalZYRPlayer();
	// A missing player, class 0 and the VIP all hide the panel. The copied values stay as they
	// were, which does not show while painting is off.
	if (!player || player->m_iClassType == 0 || player->m_bIsVIP)
	{
		SetPainting(*this, false);
		return;
	}
	SetPainting(*this, true);
	m_iClass = player->m_iClassType;
	// Held at 0 so that negative health is neither printed nor turned into a bar running left of
	// its outline.
	m_iHealth = player->m_iHealth > 0 ? player->m_iHealth : 0;
	m_iThermoptic = WholePositive(player->m_fThermopticNRG);
	m_iAux = WholePositive(player->m_fSprintNRG);
}

// The caller must have checked the surface and set the text colour, which the label and the number
// both use; the bar sets its own draw colours. With barW 80 and a fraction of 0.75 the fill is 60
// pixels wide.
void CZHudHealthSection::PaintRow(const char *label, float textX, float textY, float barX, float barY, float barW,
	float barH, float fraction, float numX, float numY, int value)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	wchar text[128];
	// Without the localisation service the label is converted directly, so the row keeps its text.
	// Both calls are given the buffer's size in bytes.
	if (vgui::ILocalize *localize = vgui::LocalizeService())
		localize->ConvertANSIToUnicode(label, text, sizeof(text));
	else
		V_Utf8ToWideBounded(label, text, sizeof(text));
	surface->DrawSetTextFont(m_hTFont);
	surface->DrawSetTextPos(static_cast<int>(textX), static_cast<int>(textY));
	zhud::DrawWideText(text);

	const int x = static_cast<int>(barX), y = static_cast<int>(barY);
	const int w = static_cast<int>(barW), h = static_cast<int>(barH);
	surface->DrawSetColor(255, 255, 255, 50);
	surface->DrawOutlinedRect(x, y, x + w, y + h);
	surface->DrawSetColor(255, 255, 255, 150);
	// A fraction above 1 draws past the outline: the bar shows the overflow.
	surface->DrawFilledRect(x, y, static_cast<int>(static_cast<float>(w) * fraction) + x, y + h);

	PaintValue(m_hTFont, static_cast<int>(numX), static_cast<int>(numY), value);
}

void CZHudHealthSection::PaintContents()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	int w = 0, h = 0;
	GetExtent(w, h);
	// Starts half a panel width to the left, at -100 for a panel 200 wide, so the box's left
	// corners fall outside the panel.
	DrawBoxTextureCorners(-(w / 2), 0, w + w / 2, h, Color(200, 200, 200, 40), 1.0f, false);
	surface->DrawSetTextColor(255, 255, 255, 100);
	PaintRow("INTEGRITY", healthtext_xpos, healthtext_ypos, healthbar_xpos, healthbar_ypos, healthbar_w, healthbar_h,
		static_cast<float>(m_iHealth) * 0.01f, healthnum_xpos, healthnum_ypos, m_iHealth);
	// The support class gets the first row only: this return leaves out the auxiliary row as well
	// as the thermoptic one.
	C_ZYRPlayer *player = C_ZYRPlayer::LocalZYRPlayer();
	if (!player || player->m_iClassType == ZYR_CLASS_SUPPORT)
		return;
	// The class picks the thermoptic scale; a class outside the table has
	// no scale, like the classes whose scale is 0.
	const float maximum = m_iClass >= 0 && m_iClass < 5 ? m_flThermopticMax[m_iClass] : 0.0f;
	// Class 2 with a value of 6 gives 6 / 8 = 0.75. The test keeps a scale of 0 from becoming a
	// divisor; the number beside the bar is painted either way.
	const float camo = maximum > 0.0f ? static_cast<float>(m_iThermoptic) / maximum : 0.0f;
	PaintRow("THERM-OPTIC", camotext_xpos, camotext_ypos, camobar_xpos, camobar_ypos, camobar_w, camobar_h, camo,
		camonum_xpos, camonum_ypos, m_iThermoptic);
	// The auxiliary value is taken as a percentage, so 100 fills the bar.
	PaintRow("AUX POWER", sprinttext_xpos, sprinttext_ypos, sprintbar_xpos, sprintbar_ypos, sprintbar_w, sprintbar_h,
		static_cast<float>(m_iAux) * 0.01f, sprintnum_xpos, sprintnum_ypos, m_iAux);
}

// Replaces the base's glow and number passes, which set their own opaque colours; here the number
// keeps the translucent white set in PaintContents.
void CZHudHealthSection::PaintValue(vgui::FontId font, int x, int y, int value)
{
	PaintNumber(*this, font, x, y, value);
}

// ---- Round timer ----

CZHudRoundTimer::CZHudRoundTimer(const char *elementName)
	: CHudElement(elementName), CZHudNumericDisplay(nullptr, "ZHudRoundTimer")
{
	using C = CZHudRoundTimer;
	static bool s_Declared = [] {
		const vgui::PanelAnimVarEntry entries[] = {
			{"timer_xpos", "timer_xpos", "proportional_float", "8", ZHUD_MEMBER_ACCESSOR(C, timer_xpos)},
			{"timer_ypos", "timer_ypos", "proportional_float", "20", ZHUD_MEMBER_ACCESSOR(C, timer_ypos)},
			{"TextFont", "m_hTFont", "vgui::HFont", "ZHudOCRSmall", ZHUD_MEMBER_ACCESSOR(C, m_hTFont)},
			{"NumberFont", "m_hNumberFont", "vgui::HFont", "ZHudOCR", ZHUD_MEMBER_ACCESSOR(C, m_hNumberFont)},
		};
		DeclareReadout("CZHudRoundTimer", &C::StaticClassName, entries, static_cast<int>(std::size(entries)));
		return true;
	}();
	(void)s_Declared;
	SetHideFlags(25);
}

vgui::PanelMessageMap *CZHudRoundTimer::ClassMessageMap()
{
	return MessageMapOf<CZHudRoundTimer>("CZHudRoundTimer");
}
vgui::PanelAnimVarMap *CZHudRoundTimer::ClassAnimationMap()
{
	return AnimationMapOf<CZHudRoundTimer>("CZHudRoundTimer");
}

// Only visibility is decided here. The time is not copied, so each paint shows what the game rules
// hold at that moment.
void CZHudRoundTimer::HandleThink()
{
	C_ZYRPlayer *player = C_ZYRPlayer::LocalZYRPlayer();
	SetPainting(*this, player && player->m_iClassType != 0);
}

void CZHudRoundTimer::FormatTimeLeft(float seconds, wchar *buffer, int count)
{
	// Whole seconds; NaN and anything not positive read 0, and a time beyond
	// the int range is held at its end.
	int t = 0;
	// 2147483520 is the largest float below 2^31; converting a greater one to int would be
	// undefined.
	if (seconds > 0.0f)
		t = seconds >= 2147483520.0f ? 2147483520 : static_cast<int>(seconds);
	char text[32];
	// 125.9 has become 125 and prints as "2:05". Minutes are not split into hours, so 3725 prints
	// as "62:05". The longest result, "35791392:00", fits the buffer.
	snprintf(text, sizeof(text), "%d:%.2d", t / 60, t % 60);
	V_Utf8ToWideBounded(text, buffer, count * static_cast<int>(sizeof(wchar)));
}

void CZHudRoundTimer::PaintContents()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	C_ZYRGameRules *rules = ZYRGameRules();
	// Without game rules there is no time to read, so nothing is painted even while painting is
	// switched on.
	if (!surface || !rules)
		return;
	surface->DrawSetTextColor(255, 255, 255, 100);
	wchar text[32];
	FormatTimeLeft(rules->m_fRoundTimeLeft, text, 32);
	surface->DrawSetTextFont(m_hNumberFont);
	surface->DrawSetTextPos(static_cast<int>(timer_xpos), static_cast<int>(timer_ypos));
	zhud::DrawWideText(text);
}

void CZHudRoundTimer::PaintValue(vgui::FontId font, int x, int y, int value)
{
	PaintNumber(*this, font, x, y, value);
}

// ---- Weapon and ammunition ----

CZHudWeapon::CZHudWeapon(const char *elementName) : CHudElement(elementName), CZHudNumericDisplay(nullptr, "ZHudWeapon")
{
	using C = CZHudWeapon;
	static bool s_Declared = [] {
		const vgui::PanelAnimVarEntry entries[] = {
			{"TextFont", "m_hTFont", "vgui::HFont", "ZHudOCRSmall", ZHUD_MEMBER_ACCESSOR(C, m_hTFont)},
			{"NumberFont", "m_hNumberFont", "vgui::HFont", "ZHudOCR", ZHUD_MEMBER_ACCESSOR(C, m_hNumberFont)},
			{"NumberGlowFont", "m_hNumberGlowFont", "vgui::HFont", "ZHudOCRBlur",
				ZHUD_MEMBER_ACCESSOR(C, m_hNumberGlowFont)},
			{"HudBulletsFont", "m_hBulletFont", "vgui::HFont", "ZHudBullets", ZHUD_MEMBER_ACCESSOR(C, m_hBulletFont)},
		};
		// Passing no entries registers the maps only; with a count of 0 the null pointer is not
		// read. This call comes first because the variables below are added to the class by name.
		DeclareReadout("CZHudWeapon", &C::StaticClassName, nullptr, 0);
		DeclareWeaponStyleVariables<C>("CZHudWeapon");
		for (const vgui::PanelAnimVarEntry &entry : entries)
			vgui::AddPanelAnimVar("CZHudWeapon", entry);
		return true;
	}();
	(void)s_Declared;
	SetHideFlags(0x19);
}

vgui::PanelMessageMap *CZHudWeapon::ClassMessageMap()
{
	return MessageMapOf<CZHudWeapon>("CZHudWeapon");
}
vgui::PanelAnimVarMap *CZHudWeapon::ClassAnimationMap()
{
	return AnimationMapOf<CZHudWeapon>("CZHudWeapon");
}

void CZHudWeapon::InitElement()
{
	// The -1 values mean that no weapon has been read yet; PaintRounds draws nothing for a size
	// that is not positive.
	m_nClip = -1;
	m_nClipSize = -1;
	m_nReserve = -1;
	m_chRoundGlyph = u'a';
	m_chWeaponGlyph = u'h';
}

// With 95 rounds and a clip of 30, a weapon that can aim reads 3, the 5 loose rounds being
// dropped, while one that cannot aim reads 95.
int CZHudWeapon::ReserveReadout(int rounds, int clipSize, bool canAim)
{
	if (!canAim)
		return rounds;
	// Whole magazines; a weapon that aims but has no clip (0 or -1) has no
	// magazine count.
	return clipSize > 0 ? rounds / clipSize : 0;
}

void CZHudWeapon::HandleThink()
{
	C_ZYRPlayer *player = C_ZYRPlayer::LocalZYRPlayer();
	C_WeaponZYRBase *weapon = player ? player->ActiveZYRWeapon() : nullptr;
	// A negative type leaves nothing to count, and testing it here keeps it from reaching
	// AmmoCount below.
	if (!weapon || weapon->GetPrimaryAmmoType() < 0)
	{
		SetPainting(*this, false);
		return;
	}
	SetPainting(*this, true);
	const int reserve =
		ReserveReadout(player->AmmoCount(weapon->GetPrimaryAmmoType()), weapon->GetClipSize(), weapon->CanAim());
	// While the weapon stays the same, only the figures that change in use are refreshed. The
	// weapon is non-null here, so an empty handle cannot match and leads to the full read below.
	if (m_hTrackedWeapon.Get() == weapon)
	{
		m_nClip = weapon->m_iClip1;
		m_nReserve = reserve;
		m_chWeaponGlyph = static_cast<wchar>(weapon->GetBulletCharacter());
		return;
	}
	// Clip size, round glyph and clip use are read only when the weapon changes. If a held weapon
	// could alter one of them, it would have to be refreshed in the branch above as well.
	m_hTrackedWeapon = weapon;
	m_nClip = weapon->m_iClip1;
	m_nClipSize = weapon->GetClipSize();
	m_nReserve = reserve;
	m_chRoundGlyph = static_cast<wchar>(weapon->WeaponScriptData().m_wcBulletCharacter);
	m_bUsesClip = weapon->UsesPrimaryClip();
}

void CZHudWeapon::PaintContents()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	int w = 0, h = 0;
	GetExtent(w, h);
	// Reaches one and a half panel widths across, 300 for a panel 200 wide, so the box's right
	// corners fall outside the panel.
	DrawBoxTextureCorners(0, 0, w + w / 2, h, Color(200, 200, 200, 40), 1.0f, false);
	C_ZYRPlayer *player = C_ZYRPlayer::LocalZYRPlayer();
	C_WeaponZYRBase *weapon = player ? player->ActiveZYRWeapon() : nullptr;
	if (!weapon)
		return;
	const bool show = weapon->ShowsAmmoCounter();
	surface->DrawSetTextColor(255, 255, 255, 150);
	// At most 30 glyphs are drawn. Clip and size are capped separately: 45 of 50 becomes 30 of 30,
	// all bright, and 20 of 50 becomes 20 of 30, with ten dim.
	if (show)
		PaintRounds(m_hBulletFont, static_cast<int>(digit_xpos), static_cast<int>(digit_ypos),
			m_nClip < 30 ? m_nClip : 30, m_nClipSize < 30 ? m_nClipSize : 30);
	if (m_bUsesClip && show)
	{
		surface->DrawSetTextColor(255, 255, 255, 100);
		PaintValue(m_hNumberFont, static_cast<int>(digit2_xpos), static_cast<int>(digit2_ypos), m_nReserve);
		PaintWeaponGlyph();
	}
	wchar name[64];
	// The conversion takes the buffer's size in bytes. SetLabel then keeps 31 characters, so a
	// longer print name is cut.
	V_Utf8ToWideBounded(weapon->GetPrintName(), name, sizeof(name));
	SetLabel(name);
	// No colour is set for the name: it takes what the steps above left behind, which is alpha 100
	// after PaintWeaponGlyph.
	PaintWeaponName(m_hTFont);
}

void CZHudWeapon::PaintValue(vgui::FontId font, int x, int y, int value)
{
	PaintNumber(*this, font, x, y, value);
}

void CZHudWeapon::PaintRounds(vgui::FontId font, int x, int y, int clip, int size)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface || size <= 0)
		return;
	const int gw = zhud::CharWidth(font, m_chRoundGlyph);
	// The row is laid out to end at x: with glyphs 6 pixels wide, size 30 and x = 200 it starts at
	// 20. The glyph 'd' starts one width further left, at 14.
	const int start = m_chRoundGlyph == u'd' ? x - gw * (size + 1) : x - gw * size;
	surface->DrawSetTextFont(font);
	surface->DrawSetTextPos(start, y);
	// Spent rounds are drawn first, so the row dims from the left: 20 of 30 leaves i = 0 to 9 dim.
	// A clip of -1 dims every glyph, and a clip above the size gives a negative count and dims
	// none.
	const int spent = size - clip;
	for (int i = 0; i < size; ++i)
	{
		if (i < spent)
			surface->DrawSetTextColor(255, 255, 255, 50);
		else
			surface->DrawSetTextColor(255, 255, 255, 150);
		surface->DrawUnicodeChar(m_chRoundGlyph);
	}
}

// The name ends at text_xpos, without the narrow padding that numbers get. The caller must have
// checked the surface.
void CZHudWeapon::PaintWeaponName(vgui::FontId font)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	surface->DrawSetTextFont(font);
	surface->DrawSetTextPos(static_cast<int>(text_xpos) - MeasureWideTextWidth(font, Label()),
		static_cast<int>(text_ypos));
	zhud::DrawWideText(Label());
}

void CZHudWeapon::PaintWeaponGlyph()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	surface->DrawSetTextPos(static_cast<int>(icon_xpos), static_cast<int>(icon_ypos));
	// PaintValue has just left the number font selected, so the bullet font has to be chosen again
	// for the glyph.
	surface->DrawSetTextFont(m_hBulletFont);
	surface->DrawSetTextColor(255, 255, 255, 100);
	surface->DrawUnicodeChar(m_chWeaponGlyph);
}

// ---- Range finder ----

CZHudRangeFinder::CZHudRangeFinder(const char *elementName)
	: CHudElement(elementName), CZHudNumericDisplay(nullptr, "ZHudRangeFinder")
{
	using C = CZHudRangeFinder;
	static bool s_Declared = [] {
		const vgui::PanelAnimVarEntry entries[] = {
			{"NumberFont", "m_hNumberFont", "vgui::HFont", "ZHudOCRSmall", ZHUD_MEMBER_ACCESSOR(C, m_hNumberFont)},
		};
		DeclareReadout("CZHudRangeFinder", &C::StaticClassName, nullptr, 0);
		DeclareWeaponStyleVariables<C>("CZHudRangeFinder");
		for (const vgui::PanelAnimVarEntry &entry : entries)
			vgui::AddPanelAnimVar("CZHudRangeFinder", entry);
		return true;
	}();
	(void)s_Declared;
	SetHideFlags(0x19);
}

vgui::PanelMessageMap *CZHudRangeFinder::ClassMessageMap()
{
	return MessageMapOf<CZHudRangeFinder>("CZHudRangeFinder");
}
vgui::PanelAnimVarMap *CZHudRangeFinder::ClassAnimationMap()
{
	return AnimationMapOf<CZHudRangeFinder>("CZHudRangeFinder");
}

void CZHudRangeFinder::InitElement()
{
	// The label does not change later, so it is set once here and PaintContents only reads it
	// back.
	SetLabel(u"RANGE");
}

// Goes from units to feet, feet to yards and yards to metres, with a unit counted as an inch: 3600
// units are 100 yards, or 91.44 metres.
float CZHudRangeFinder::Metres(float units)
{
	return units * (1.0f / 12.0f) * (1.0f / 3.0f) * 0.9144f;
}

void CZHudRangeFinder::HandleThink()
{
	C_ZYRPlayer *player = C_ZYRPlayer::LocalZYRPlayer();
	if (!player)
	{
		SetPainting(*this, false);
		return;
	}
	SetPainting(*this, true);
	C_WeaponZYRBase *weapon = player->ActiveZYRWeapon();
	if (!weapon)
	{
		SetPainting(*this, false);
		return;
	}
	// Without aiming the panel stays switched on, but PaintContents returns at once and the cost
	// of the trace is spared. m_flRange keeps its last value meanwhile.
	if (weapon->m_iAimState != ZYR_AIM_AIMED)
	{
		m_bRangeActive = false;
		return;
	}
	m_bRangeActive = true;
	Vector forward;
	player->EyeAxes(&forward, nullptr, nullptr);
	const Vector start = player->GetEyePoint();
	CTraceResult trace;
	// The line starts at the player's own eye, so the player is passed as the entity to ignore;
	// otherwise the trace could end on the player's body.
	UTIL_TraceLineIgnore(start, start + forward * kRangeReach, MASK_SHOT, player, 0, &trace);
	// Sky gets the fixed range instead of the distance to its surface. A line that hits nothing
	// ends at full reach and reads 914.
	if (trace.m_Surface.m_nFlags & TRACE_SURF_SKY)
		m_flRange = kSkyRange;
	else
		m_flRange = Metres((trace.m_vecEnd - start).Length());
}

void CZHudRangeFinder::PaintContents()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface || !m_bRangeActive)
		return;
	surface->DrawSetTextFont(m_hNumberFont);
	surface->DrawSetTextColor(255, 255, 255, 100);
	surface->DrawSetTextPos(static_cast<int>(text_xpos), static_cast<int>(text_ypos));
	zhud::DrawWideText(Label());
	// The range is truncated, so 57.8 reads "57m".
	PaintValue(m_hNumberFont, static_cast<int>(digit_xpos), static_cast<int>(digit_ypos), static_cast<int>(m_flRange));
}

void CZHudRangeFinder::PaintValue(vgui::FontId font, int x, int y, int value)
{
	wchar text[32];
	// From 999 up the text is fixed, while the padding still goes by the real value and so adds
	// nothing. Below that the "m" counts towards the measured width, so it is the "m" that ends at
	// the padded x, not the last digit.
	if (value >= 999)
		V_CopyWide(text, u"000m", sizeof(text));
	else
		zhud::FormatWide(text, 32, "%dm", value);
	PaintRightAligned(*this, font, x, y, value, text);
}
