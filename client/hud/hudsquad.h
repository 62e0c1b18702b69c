// The team read-outs over the world.
// - CZyrHudTargetID ("TargetID"): the name of the team-mate under the
//   crosshair (the local player's identified target, kept 0.5 s after the
//   crosshair leaves him), with his health and squad when he is outside the
//   local player's own squad.
// - CHudStarInfo ("HudGame"): the local squad's banner and its members'
//   lines (rank, class, health or "DEAD"), or the joining hints without a
//   squad; a star marker over each living member of the squad, with his
//   name fading in near the screen centre.
// Networked class, rank and star numbers outside the name tables pick no
// name: a line shows "" for them and a star outside 0..5 has no banner.
#pragma once

#include "client/hud/hudelement.h"
#include "engine/vgui/vguitypes.h"
#include "panels/panel.h"
#include "tier1/color.h"

class C_ZYRPlayer;
class ConVar;

// "hud_centerid": 0 moves the target's name line to the lower left.
extern ConVar hud_centerid;

class CZyrHudTargetID : public CHudElement, public vgui::Panel
{
public:
	explicit CZyrHudTargetID(const char *elementName);
	const char *ElementClassName() override { return "CZyrHudTargetID"; }
	static const char *StaticClassName() { return "CZyrHudTargetID"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	void InitElement() override {}
	void InitForVideoMode() override;
	void ApplyScheme(vgui::IScheme *scheme) override;
	void PaintContents() override;

	int m_nLastTarget = 0;
	float m_flLastTargetTime = 0.0f;
	vgui::FontId m_hNumberFont = 0;
};

class CHudStarInfo : public CHudElement, public vgui::Panel
{
public:
	explicit CHudStarInfo(const char *elementName);
	const char *ElementClassName() override { return "CHudStarInfo"; }
	static const char *StaticClassName() { return "CHudStarInfo"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	void InitElement() override { ResetElement(); }
	void InitForVideoMode() override;
	void ResetElement() override;
	void ApplyScheme(vgui::IScheme *scheme) override;
	void HandleThink() override {}
	void PaintBackdrop() override {}
	void PaintContents() override;

	// The alpha of a marker's name at a centredness (0 at or below 150).
	static int NameAlpha(int centredness);

	uint8 m_bHintToggle = 0;
	float m_flHintTimer = 5.0f;
	vgui::FontId m_hNumberFont = 0;

	enum Texture
	{
		TEX_STAR,
		TEX_NON_STAR,
		TEX_BANNER0, // star_none, then alpha … echo
		TEX_COUNT = TEX_BANNER0 + 6
	};
	vgui::TextureId m_Textures[TEX_COUNT] = {};

private:
	void PaintSquadList(C_ZYRPlayer *local, int star, int team, int lineHeight);
	void PaintMarkers(C_ZYRPlayer *local, int star, int team, const Color &teamColour);
};
