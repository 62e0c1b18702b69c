// CHudDeathNotice ("HudDeathNotice"): the recent kills in the top-right
// corner, one line each: the killer's name, the kill-type picture and the
// victim's name, each name in its team's colour. It hears the game event
// "player_death", keeps at most "MaxDeathNotices" notices (the oldest goes
// first), drops each after "hud_deathnotice_time" seconds and prints a line
// about the kill to the console.
#pragma once

#include "client/hud/hudelement.h"
#include "panels/panel.h"
#include "tier1/utlvector.h"

class CHudTexture;

class CHudDeathNotice : public CHudElement, public vgui::Panel
{
public:
	struct DeathNoticeRecord
	{
		char m_szKiller[32];
		int m_iKiller;
		char m_szVictim[32];
		int m_iVictim;
		CHudTexture *m_pIcon; // none: not drawn
		bool m_bSuicide;
		float m_flDisplayTime; // when the notice goes
		int m_iKillType;
	};
	static constexpr int kKillTypes = 7;

	explicit CHudDeathNotice(const char *elementName);

	const char *ElementClassName() override { return "CHudDeathNotice"; }
	static const char *StaticClassName() { return "CHudDeathNotice"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	void InitElement() override;
	void InitForVideoMode() override;
	bool WantsToDraw() override;
	void FireGameEvent(IGameEvent *event) override;
	void ApplyScheme(vgui::IScheme *scheme) override;
	void PaintContents() override;

	const CUtlVector<DeathNoticeRecord> &Notices() const { return m_Notices; }
	int KillTypeTexture(int killType) const { return m_KillTypeTextures[killType]; }

	float m_flLineHeight = 48.0f;
	float m_flMaxDeathNotices = 4.0f;
	bool m_bRightJustify = false;
	vgui::FontId m_hTextFont = 0;

private:
	// The name's width in the text font, and drawing it from (x, y) in the
	// colour; the text position after it.
	int NameWidth(const wchar *name);
	int DrawName(int x, int y, const wchar *name, Color colour);

	CHudTexture *m_pSkullIcon = nullptr;
	int m_KillTypeTextures[kKillTypes] = {};
	CUtlVector<DeathNoticeRecord> m_Notices;
};
