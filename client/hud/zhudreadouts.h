// The game's read-out elements over CZHudNumericDisplay:
// - CZHudHealthSection ("ZHudHealth"): rows "INTEGRITY", "THERM-OPTIC" and
//   "AUX POWER", each a label, a bar and a number (a Support sees only the
//   first); shown while the local player has a class and is not the VIP.
// - CZHudRoundTimer ("ZHudRoundTimer"): the rules' time left as "%d:%.2d".
// - CZHudWeapon ("ZHudWeapon"): the clip as a row of round glyphs (at most
//   30, spent ones dim), the reserve in magazines (rounds for a weapon that
//   cannot aim) beside the weapon's glyph, and the weapon's name.
// - CZHudRangeFinder ("ZHudRangeFinder"): while the weapon is fully aimed,
//   the metres to what the sight line meets ("000m" for the sky and for 999
//   or more).
// Each reads the local game player every frame and sends nothing.
#pragma once

#include "client/hud/hudelement.h"
#include "client/hud/zhudnumericdisplay.h"
#include "client/core/entity/ehandle.h"

class CZHudHealthSection : public CHudElement, public CZHudNumericDisplay
{
public:
	explicit CZHudHealthSection(const char *elementName);
	const char *ElementClassName() override { return "CZHudHealthSection"; }
	static const char *StaticClassName() { return "CZHudHealthSection"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	void InitElement() override;
	void InitForVideoMode() override {}
	void HandleThink() override;
	void PaintContents() override;
	// The value's text in the current colour, right edge at x.
	void PaintValue(vgui::FontId font, int x, int y, int value) override;

	int m_iClass = 0;
	int m_iHealth = 100;
	int m_iThermoptic = 100;
	int m_iAux = 100;
	float m_flThermopticMax[5] = {0.0f, 13.0f, 8.0f, 0.0f, 15.0f};

	float healthtext_xpos = 0, healthtext_ypos = 0, healthbar_xpos = 0, healthbar_ypos = 0;
	float healthbar_w = 0, healthbar_h = 0, healthnum_xpos = 0, healthnum_ypos = 0;
	float camotext_xpos = 0, camotext_ypos = 0, camobar_xpos = 0, camobar_ypos = 0;
	float camobar_w = 0, camobar_h = 0, camonum_xpos = 0, camonum_ypos = 0;
	float sprinttext_xpos = 0, sprinttext_ypos = 0, sprintbar_xpos = 0, sprintbar_ypos = 0;
	float sprintbar_w = 0, sprintbar_h = 0, sprintnum_xpos = 0, sprintnum_ypos = 0;
	vgui::FontId m_hTFont = 0;
	vgui::FontId m_hNumberFont = 0;

private:
	void PaintRow(const char *label, float textX, float textY, float barX, float barY, float barW, float barH,
		float fraction, float numX, float numY, int value);
};

class CZHudRoundTimer : public CHudElement, public CZHudNumericDisplay
{
public:
	explicit CZHudRoundTimer(const char *elementName);
	const char *ElementClassName() override { return "CZHudRoundTimer"; }
	static const char *StaticClassName() { return "CZHudRoundTimer"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	void InitElement() override {}
	void InitForVideoMode() override {}
	void HandleThink() override;
	void PaintContents() override;
	void PaintValue(vgui::FontId font, int x, int y, int value) override;

	// The text of a time left: "%d:%.2d" of whole seconds, 0 when not
	// positive (at most count - 1 characters).
	static void FormatTimeLeft(float seconds, wchar *buffer, int count);

	float timer_xpos = 0.0f;
	float timer_ypos = 0.0f;
	vgui::FontId m_hTFont = 0;
	vgui::FontId m_hNumberFont = 0;
};

class CZHudWeapon : public CHudElement, public CZHudNumericDisplay
{
public:
	explicit CZHudWeapon(const char *elementName);
	const char *ElementClassName() override { return "CZHudWeapon"; }
	static const char *StaticClassName() { return "CZHudWeapon"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	void InitElement() override;
	void InitForVideoMode() override {}
	void HandleThink() override;
	void PaintContents() override;
	void PaintValue(vgui::FontId font, int x, int y, int value) override;

	// size glyphs ending at x: the first size - clip spent, the rest loaded.
	void PaintRounds(vgui::FontId font, int x, int y, int clip, int size);
	void PaintWeaponName(vgui::FontId font);
	void PaintWeaponGlyph();

	// The reserve read-out of a count: magazines of clipSize rounds for a
	// weapon that can aim (no count for a clip size of 0 or less), rounds
	// otherwise.
	static int ReserveReadout(int rounds, int clipSize, bool canAim);

	CHandle<C_BaseEntity> m_hTrackedWeapon;
	int m_nClip = -1;
	int m_nClipSize = -1;
	int m_nReserve = -1;
	wchar m_chRoundGlyph = u'a';
	wchar m_chWeaponGlyph = u'h';
	bool m_bUsesClip = false;

	float digit_xpos = 0, digit_ypos = 0, digit2_xpos = 0, digit2_ypos = 0;
	float bar_xpos = 0, bar_ypos = 0, bar_width = 0, bar_height = 0, icon_xpos = 0, icon_ypos = 0;
	Color m_TextColor = Color(0, 0, 0, 0);
	vgui::FontId m_hTFont = 0;
	vgui::FontId m_hNumberFont = 0;
	vgui::FontId m_hNumberGlowFont = 0;
	vgui::FontId m_hBulletFont = 0;
};

class CZHudRangeFinder : public CHudElement, public CZHudNumericDisplay
{
public:
	explicit CZHudRangeFinder(const char *elementName);
	const char *ElementClassName() override { return "CZHudRangeFinder"; }
	static const char *StaticClassName() { return "CZHudRangeFinder"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	void InitElement() override;
	void InitForVideoMode() override {}
	void HandleThink() override;
	void PaintContents() override;
	void PaintValue(vgui::FontId font, int x, int y, int value) override;

	// The metres of a distance in units (inches).
	static float Metres(float units);

	float m_flRange = 0.0f;
	bool m_bRangeActive = false;

	float digit_xpos = 0, digit_ypos = 0, digit2_xpos = 0, digit2_ypos = 0;
	float bar_xpos = 0, bar_ypos = 0, bar_width = 0, bar_height = 0, icon_xpos = 0, icon_ypos = 0;
	Color m_TextColor = Color(0, 0, 0, 0);
	vgui::FontId m_hNumberFont = 0;
};
