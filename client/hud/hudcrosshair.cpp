/*
 * Draws the local player's aiming marks: a full-screen scope picture with hairlines, or a small
 * crosshair at the screen's centre. The scope copies the weapon's state during think and paints
 * from that copy, while the crosshair asks the player and weapon afresh at each paint. Both rely
 * on CHudScope::IsScoped, which makes the crosshair give way once a scoped weapon is fully aimed.
 */
#include "client/hud/hudcrosshair.h"

#include "client/core/clientmode.h"
#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/game/zyrplayer.h"
#include "client/hud/zhudnumericdisplay.h"
#include "engine/iengineclient.h"
#include "engine/ivrenderview.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/player/zyrweaponbase.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/messagemap.h"
#include "tier1/convar.h"

DECLARE_HUDELEMENT_DEPTH(CHudScope, 60);
DECLARE_HUDELEMENT(CHudCrosshair);

// Zero turns the crosshair off but leaves the scope alone; the archive flag saves the setting with
// the player's configuration.
ConVar crosshair("crosshair", "1", FCVAR_ARCHIVE);

namespace
{
void DrawTextureRect(vgui::TextureId texture, Color colour, int x0, int y0, int x1, int y1)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	surface->DrawSetColor(colour);
	surface->DrawSetTexture(texture);
	surface->DrawTexturedRect(x0, y0, x1, y1);
}
} // namespace

// ---- Scope ----

CHudScope::CHudScope(const char *elementName) : CHudElement(elementName), vgui::Panel(zhud::ViewportPanel(), "HudScope")
{
	static bool s_Declared = [] {
		vgui::ChainPanelMessageMap("CHudScope", "Panel", &CHudScope::StaticClassName);
		vgui::DeclarePanelAnimClass("CHudScope", "Panel", &CHudScope::StaticClassName);
		return true;
	}();
	(void)s_Declared;
	// The constructor fills slot 0 alone; the other styles keep whatever the array was initialised
	// with.
	m_ScopeTextures[0] = zhud::BoundTexture("vgui/hud/scopes/scope01");
}

vgui::PanelMessageMap *CHudScope::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CHudScope");
	return s_pMap;
}

vgui::PanelAnimVarMap *CHudScope::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CHudScope");
	return s_pMap;
}

void CHudScope::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Panel::ApplyScheme(scheme);
	// Sizing here makes the panel take the current screen size whenever the scheme is applied.
	PlaceAndResize(0, 0, QueryScreenWidth(), QueryScreenHeight());
}

// Accepts a null player or one without a weapon. The weapon must be of the scope type and have
// finished aiming, so the scope does not appear during the move into aim.
bool CHudScope::IsScoped(C_ZYRPlayer *player)
{
	C_WeaponZYRBase *weapon = player ? player->ActiveZYRWeapon() : nullptr;
	return weapon && weapon->m_iAimType == ZYR_AIM_TYPE_SCOPE && weapon->m_iAimState == ZYR_AIM_AIMED;
}

void CHudScope::HandleThink()
{
	C_ZYRPlayer *player = C_ZYRPlayer::LocalZYRPlayer();
	if (!IsScoped(player))
	{
		m_bScopeShown = 0;
		return;
	}
	m_bScopeShown = 1;
	// The weapon needs no null check here, because IsScoped has just found one.
	m_iScopeStyle = player->ActiveZYRWeapon()->m_iScopeStyle;
}

void CHudScope::PaintBackdrop()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface || !m_bScopeShown)
		return;
	int w = 0, h = 0;
	GetExtent(w, h);
	// A style outside the five slots has no texture: the scope is drawn
	// without one.
	const vgui::TextureId texture = m_iScopeStyle >= 0 && m_iScopeStyle < 5 ? m_ScopeTextures[m_iScopeStyle] : 0;
	DrawTextureRect(texture, Color(255, 255, 255, 255), 0, 0, w, h);
	surface->DrawSetColor(0, 0, 0, 255);
	// The hairlines are one pixel thick: at a width of 1920 the upright one covers 960 to 961.
	surface->DrawFilledRect(w / 2, 0, w / 2 + 1, h);
	surface->DrawFilledRect(0, h / 2, w, h / 2 + 1);
}

// ---- Crosshair ----

CHudCrosshair::CHudCrosshair(const char *elementName)
	: CHudElement(elementName), vgui::Panel(zhud::ViewportPanel(), "HudCrosshair")
{
	static bool s_Declared = [] {
		vgui::ChainPanelMessageMap("CHudCrosshair", "Panel", &CHudCrosshair::StaticClassName);
		vgui::DeclarePanelAnimClass("CHudCrosshair", "Panel", &CHudCrosshair::StaticClassName);
		return true;
	}();
	(void)s_Declared;
	SetHideFlags(272);
	// The order must match the TEX_ indices, since the loop stores each name's texture under its
	// position.
	const char *const files[TEX_COUNT] = {
		"vgui/hud/crosshair", "vgui/hud/x1", "vgui/hud/dotdot", "vgui/hud/circle3", "vgui/hud/cross"};
	for (int i = 0; i < TEX_COUNT; ++i)
		m_Textures[i] = zhud::BoundTexture(files[i]);
}

vgui::PanelMessageMap *CHudCrosshair::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CHudCrosshair");
	return s_pMap;
}

vgui::PanelAnimVarMap *CHudCrosshair::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CHudCrosshair");
	return s_pMap;
}

void CHudCrosshair::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Panel::ApplyScheme(scheme);
	SetPaintBackgroundFlag(false);
}

// Each test can only veto. The weapon test comes first because it also rules out a null player,
// which the later lines dereference.
bool CHudCrosshair::ShouldDraw(C_ZYRPlayer *player)
{
	C_WeaponZYRBase *weapon = player ? player->ActiveZYRWeapon() : nullptr;
	if (!weapon || !weapon->ShowsCrosshair() || CHudScope::IsScoped(player))
		return false;
	if (player->m_iSprint == 1 || !crosshair.GetInt())
		return false;
	if (!ActiveClientMode || !ActiveClientMode->AllowsCrosshairDraw())
		return false;
	if (!m_Textures[TEX_DOTDOT] || !m_Textures[TEX_CIRCLE])
		return false;
	if (engine && (engine->IsLevelMainMenuBackground() || engine->IsInEditMode()))
		return false;
	// A dead player gets past this only while watching through another player's eyes.
	if (!player->IsAlive() && player->m_iObserverMode != OBS_MODE_IN_EYE)
		return false;
	if (player->m_fFlags & FL_FROZEN)
		return false;
	// The engine's view entity; -1 (none set) is the local player's own view.
	const int viewEntity = render ? render->GetViewEntity() : -1;
	if (viewEntity != -1 && viewEntity != player->EntityIndex())
		return false;
	// The last condition: without bAimed there is no crosshair, even if everything above allows
	// one.
	return weapon->bAimed;
}

void CHudCrosshair::PaintContents()
{
	C_ZYRPlayer *player = C_ZYRPlayer::LocalZYRPlayer();
	if (!ShouldDraw(player))
		return;
	// The centre comes from the screen and not from the panel, so the panel must start at the
	// screen's origin for the mark to be centred. At 1920 by 1080 it is 960, 540; the friendly
	// mark spans 64 pixels and the normal one 128.
	const int cx = QueryScreenWidth() / 2;
	const int cy = QueryScreenHeight() / 2;
	if (player->m_bHasFriendlyTarget)
		DrawTextureRect(m_Textures[TEX_TEAMMATE], Color(255, 0, 0, 200), cx - 32, cy - 32, cx + 32, cy + 32);
	else
		DrawTextureRect(m_Textures[TEX_CROSSHAIR], Color(255, 255, 255, 200), cx - 64, cy - 64, cx + 64, cy + 64);
}
