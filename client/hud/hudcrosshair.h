// The aiming aids of the game's weapons.
// - CHudScope ("HudScope"): while the local player looks through a scoped
//   weapon ("AimType" 2, fully raised), the scope image of the weapon's
//   "ScopeStyle" over the whole screen with a one-pixel black cross.
// - CHudCrosshair ("HudCrosshair"): the crosshair image at the screen centre
//   while a weapon that shows one is raised, or a red mark half its size
//   while the player aims at a team-mate. The weapons' crosshair drawing
//   hands it an icon and colour; those are kept for the caller to read back
//   but the element alone decides what it draws.
#pragma once

#include "client/hud/hudelement.h"
#include "engine/vgui/vguitypes.h"
#include "panels/panel.h"
#include "tier1/color.h"

class CHudTexture;
class C_ZYRPlayer;
class ConVar;

// "crosshair": 0 hides the crosshair (not the scope).
extern ConVar crosshair;

class CHudScope : public CHudElement, public vgui::Panel
{
public:
	explicit CHudScope(const char *elementName);
	const char *ElementClassName() override { return "CHudScope"; }
	static const char *StaticClassName() { return "CHudScope"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	void InitElement() override { ResetElement(); }
	void InitForVideoMode() override { ResetElement(); }
	void ApplyScheme(vgui::IScheme *scheme) override;
	void HandleThink() override;
	void PaintBackdrop() override;
	void PaintContents() override {}

	// Whether a player's active weapon is scoped and fully raised.
	static bool IsScoped(C_ZYRPlayer *player);

	uint8 m_bScopeShown = 0;
	int m_iScopeStyle = 0;
	vgui::TextureId m_ScopeTextures[5] = {};
};

class CHudCrosshair : public CHudElement, public vgui::Panel
{
public:
	explicit CHudCrosshair(const char *elementName);
	const char *ElementClassName() override { return "CHudCrosshair"; }
	static const char *StaticClassName() { return "CHudCrosshair"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	void ApplyScheme(vgui::IScheme *scheme) override;
	void PaintContents() override;

	void SetCrosshair(CHudTexture *icon, const Color &colour)
	{
		m_pIcon = icon;
		m_Colour = colour;
	}
	void ResetCrosshair() { m_pIcon = nullptr; }
	CHudTexture *CrosshairIcon() const { return m_pIcon; }
	const Color &CrosshairColour() const { return m_Colour; }

	// Whether every condition for drawing the crosshair holds.
	bool ShouldDraw(C_ZYRPlayer *player);

	enum Texture
	{
		TEX_CROSSHAIR,
		TEX_TEAMMATE,
		TEX_DOTDOT,
		TEX_CIRCLE,
		TEX_CROSS,
		TEX_COUNT
	};
	vgui::TextureId m_Textures[TEX_COUNT] = {};

private:
	CHudTexture *m_pIcon = nullptr;
	Color m_Colour;
};
