/*
 * Draws who the local player is looking at and who fights in his squad, reading the players and
 * the game resources afresh at each paint. CZyrHudTargetID remembers the last target's index and
 * time, so a name outlives the look that found it. CHudStarInfo paints in a fixed order: banner,
 * then member lines or a joining hint, then the markers over the world. Both classes register
 * their message map and font variable once, in their first constructor, and both stop painting
 * when there is no local player or surface.
 */
#include "client/hud/hudsquad.h"

#include <cstdio>

#include "client/core/cliententitylist.h"
#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/game/zyrplayer.h"
#include "client/hud/hud.h"
#include "client/hud/hudgame.h"
#include "client/hud/zhudnumericdisplay.h"
#include "client/world/igameresources.h"
#include "engine/edict.h"
#include "game_shared/util/gametime.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/messagemap.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

DECLARE_HUDELEMENT(CZyrHudTargetID);
DECLARE_HUDELEMENT_DEPTH(CHudStarInfo, 62);

ConVar hud_centerid("hud_centerid", "1");
ConVar hud_showtargetid("hud_showtargetid", "1");

namespace
{
// Indexed by a player's m_iStar. Entry 0 is empty on purpose: the target read-out takes an empty
// name to mean that no squad line is drawn.
const char *const kSquadNames[6] = {"", "Alpha Star", "Bravo Star", "Charlie Star", "Delta Star", "Echo Star"};
const char *const kClassNames[5] = {"Unassigned", "Recon", "Assault", "Support", "Operator"};
const char *const kRankNames[6] = {"Fng", "Pvt", "Cpl", "Sgt", "Lt", "Maj"};
// Same order as kSquadNames, because a star number picks both the name and the banner.
const char *const kBannerFiles[6] = {"vgui/hud/star_none", "vgui/hud/star_alpha", "vgui/hud/star_bravo",
	"vgui/hud/star_charlie", "vgui/hud/star_delta", "vgui/hud/star_echo"};
// Seconds, compared with differences in game time.
constexpr float kLingerTime = 0.5f;
constexpr float kHintPeriod = 5.0f;

// A table's entry for a networked number; "" outside the table.
template <int N>
const char *NameIn(const char *const (&table)[N], int index)
{
	// N comes from the table itself, so adding a row widens the accepted range. Index 5 gives
	// "Maj" in kRankNames but "" in kClassNames, which has five rows.
	return index >= 0 && index < N ? table[index] : "";
}

int MaxClients()
{
	// With 0 the loops over clients, which start at 1, do not run at all.
	return gpGlobals ? gpGlobals->m_nMaxClients : 0;
}

// Needs a surface: the painters have checked for one before they call this. The font and colour
// stay set on the surface afterwards.
void DrawWideAt(vgui::FontId font, Color colour, int x, int y, const wchar *text)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	surface->DrawSetTextFont(font);
	surface->DrawSetTextColor(colour);
	surface->DrawSetTextPos(x, y);
	zhud::DrawWideText(text);
}

Color WithAlpha(const Color &colour, int alpha)
{
	return Color(colour.r(), colour.g(), colour.b(), alpha);
}

// Never answers null, since the results go straight into "%s" arguments.
const char *ResourceName(IGameResources *resources, int index)
{
	const char *name = resources ? resources->PlayerNameOf(index) : nullptr;
	return name ? name : "";
}
} // namespace

// ---- Target identification ----

CZyrHudTargetID::CZyrHudTargetID(const char *elementName)
	: CHudElement(elementName), vgui::Panel(zhud::ViewportPanel(), "TargetID")
{
	using C = CZyrHudTargetID;
	// The static's initialiser runs for the first element built and not again, so the class is
	// registered once however many elements exist.
	static bool s_Declared = [] {
		vgui::ChainPanelMessageMap("CZyrHudTargetID", "Panel", &C::StaticClassName);
		vgui::DeclarePanelAnimClass("CZyrHudTargetID", "Panel", &C::StaticClassName);
		vgui::AddPanelAnimVar("CZyrHudTargetID", {"NumberFont", "m_hNumberFont", "vgui::HFont", "ZHudOCRSmall",
													 ZHUD_MEMBER_ACCESSOR(C, m_hNumberFont)});
		return true;
	}();
	(void)s_Declared;
	SetHideFlags(0x19);
}

vgui::PanelMessageMap *CZyrHudTargetID::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CZyrHudTargetID");
	return s_pMap;
}

vgui::PanelAnimVarMap *CZyrHudTargetID::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CZyrHudTargetID");
	return s_pMap;
}

// Forgets the remembered target, so no name lingers across a change of video mode.
void CZyrHudTargetID::InitForVideoMode()
{
	m_nLastTarget = 0;
	m_flLastTargetTime = 0.0f;
}

void CZyrHudTargetID::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Panel::ApplyScheme(scheme);
	// Set after the base class has applied the scheme, so that this setting has the last word.
	SetPaintBackgroundFlag(false);
}

void CZyrHudTargetID::PaintContents()
{
	C_ZYRPlayer *local = C_ZYRPlayer::LocalZYRPlayer();
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!local || !surface)
		return;
	// The target index counts only while the flag is set; 0 stands for nobody.
	int idx = local->m_bHasFriendlyTarget ? local->FriendlyTarget() : 0;
	const float now = Now();
	if (idx == 0)
	{
		// A time of 0 means nothing is remembered. A target last seen at 10.0 is still painted at
		// 10.5 and is dropped at the first paint after that.
		if (m_flLastTargetTime != 0.0f && m_flLastTargetTime + kLingerTime < now)
		{
			m_nLastTarget = 0;
			m_flLastTargetTime = 0.0f;
			return;
		}
		idx = m_nLastTarget;
	}
	else
	{
		// Each paint with a target restarts the linger time.
		m_nLastTarget = idx;
		m_flLastTargetTime = now;
	}
	if (idx == 0 || !IsClientIndex(idx))
		return;
	// Looked up again at every paint, as a lingering index may no longer belong to a player.
	C_ZYRPlayer *target = ToZYRPlayer(cl_entitylist ? cl_entitylist->GetEntityAtIndex(idx) : nullptr);
	IGameResources *resources = GetGameResources();
	if (!target || !resources)
		return;

	const Color colour = WithAlpha(resources->TeamColourOf(target->GetTeamNumberValue()), 200);
	char name[32];
	V_CopyString(name, ResourceName(resources, idx), sizeof(name));
	char line[256];
	bool withSquad = false;
	if (target->InSameTeamAs(local))
	{
		// Members of the local player's own squad get no line here; CHudStarInfo lists and marks
		// them. Star 0 is no squad, so two team-mates without one still see each other's line.
		if (target->m_iStar == local->m_iStar && target->m_iStar != 0)
			return;
		char health[10];
		snprintf(health, sizeof(health), "%.0f%%", static_cast<float>(target->GetHealthValue()) / target->SpareQueryQ());
		snprintf(line, sizeof(line), "%s : %s", name, health);
		withSquad = true;
	}
	else
	{
		// A player of another team shows his name alone, without health or squad.
		snprintf(line, sizeof(line), "%s", name);
	}
	wchar wide[256];
	// The size passed is in bytes, not characters.
	V_Utf8ToWideBounded(line, wide, sizeof(wide));

	const int screenWide = QueryScreenWidth(), screenTall = QueryScreenHeight();
	// Positions are laid out on a 640 by 480 screen and scaled: at 1920 by 1080, y becomes 585 and
	// x becomes 30.
	int y = screenTall * 260 / 480;
	int x = screenWide * 10 / 640;
	const int lineWidth = MeasureWideTextWidth(m_hNumberFont, wide);
	// The centred form needs the measured width: a 300-pixel line on a 1920-pixel screen starts at
	// 810.
	if (hud_centerid.GetInt() == 0)
		y = screenTall * 420 / 480;
	else
		x = (screenWide - lineWidth) / 2;
	DrawWideAt(m_hNumberFont, colour, x, y, wide);

	const char *squad = NameIn(kSquadNames, target->m_iStar);
	if (withSquad && squad[0])
	{
		wchar squadWide[32];
		V_Utf8ToWideBounded(squad, squadWide, sizeof(squadWide));
		const int squadWidth = MeasureWideTextWidth(m_hNumberFont, squadWide);
		// One font height below the name line, wherever that was put.
		DrawWideAt(m_hNumberFont, colour, (screenWide - squadWidth) / 2, y + surface->GetFontTall(m_hNumberFont),
			squadWide);
	}
}

// ---- Squad list and markers ----

CHudStarInfo::CHudStarInfo(const char *elementName) : CHudElement(elementName), vgui::Panel(zhud::ViewportPanel(), "HudGame")
{
	using C = CHudStarInfo;
	static bool s_Declared = [] {
		vgui::ChainPanelMessageMap("CHudStarInfo", "Panel", &C::StaticClassName);
		vgui::DeclarePanelAnimClass("CHudStarInfo", "Panel", &C::StaticClassName);
		vgui::AddPanelAnimVar("CHudStarInfo", {"NumberFont", "m_hNumberFont", "vgui::HFont", "ZHudOCRSmall",
												  ZHUD_MEMBER_ACCESSOR(C, m_hNumberFont)});
		return true;
	}();
	(void)s_Declared;
	SetHideFlags(57);
	m_Textures[TEX_STAR] = zhud::BoundTexture("vgui/hud/star");
	m_Textures[TEX_NON_STAR] = zhud::BoundTexture("vgui/hud/non_star");
	// Banner i goes to slot TEX_BANNER0 + i, so painting can add the star number to TEX_BANNER0
	// without a further table.
	for (int i = 0; i < 6; ++i)
		m_Textures[TEX_BANNER0 + i] = zhud::BoundTexture(kBannerFiles[i]);
}

vgui::PanelMessageMap *CHudStarInfo::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CHudStarInfo");
	return s_pMap;
}

vgui::PanelAnimVarMap *CHudStarInfo::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CHudStarInfo");
	return s_pMap;
}

// Starts again with the joining hint and a full period before the first swap.
void CHudStarInfo::ResetElement()
{
	m_bHintToggle = 0;
	m_flHintTimer = kHintPeriod;
}

void CHudStarInfo::InitForVideoMode()
{
	ResetElement();
	// The panel covers the whole screen because the markers are drawn at projected screen
	// positions, not just in the corner with the list.
	PlaceAndResize(0, 0, QueryScreenWidth(), QueryScreenHeight());
}

void CHudStarInfo::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Panel::ApplyScheme(scheme);
	PlaceAndResize(0, 0, QueryScreenWidth(), QueryScreenHeight());
}

// Rises by 8.5 for each step above 150 and drops the fraction: 151 gives 8, 160 gives 85 and 180
// gives 255. The result is not capped here, so it fits an alpha only up to a centredness of 180.
int CHudStarInfo::NameAlpha(int centredness)
{
	return centredness > 150 ? static_cast<int>(static_cast<float>(centredness - 150) * 8.5f) : 0;
}

void CHudStarInfo::PaintContents()
{
	C_ZYRPlayer *local = C_ZYRPlayer::LocalZYRPlayer();
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!local || !surface)
		return;
	// Counts down by frame time, so the hints swap about every five seconds whatever the frame
	// rate.
	m_flHintTimer -= gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
	if (m_flHintTimer < 0.0f)
	{
		m_flHintTimer = kHintPeriod;
		m_bHintToggle = !m_bHintToggle;
	}
	const int star = local->m_iStar;
	const int team = local->GetTeamNumberValue();
	IGameResources *resources = GetGameResources();
	// White stands in for the team colour when there are no game resources.
	const Color teamColour = resources ? resources->TeamColourOf(team) : Color(255, 255, 255, 255);
	// The banner of the squad; a networked star outside 0..5 has none.
	if (star >= 0 && star <= 5)
	{
		// Grey and faint without a squad, the team's colour with one.
		surface->DrawSetColor(star == 0 ? Color(128, 128, 128, 96) : WithAlpha(teamColour, 155));
		surface->DrawSetTexture(m_Textures[TEX_BANNER0 + star]);
		surface->DrawTexturedRect(0, 0, 192, 48);
	}
	surface->DrawSetTextFont(m_hNumberFont);
	const int lineHeight = surface->GetFontTall(m_hNumberFont);
	if (star != 0)
	{
		PaintSquadList(local, star, team, lineHeight);
	}
	else
	{
		// Starts at y 48, directly under the 48-pixel banner, in the place the member list takes
		// when there is a squad.
		const wchar *hint = m_bHintToggle ? u"EACH SQUAD HAS A LIMIT OF 7" : u"PRESS 5-9 TO JOIN A SQUAD, OR 0 FOR NO SQUAD";
		DrawWideAt(m_hNumberFont, Color(255, 255, 255, 55), 10, 48, hint);
	}
	// Called for star 0 as well; PaintMarkers returns at once in that case.
	PaintMarkers(local, star, team, teamColour);
}

// Lists the other members of the squad from the game resources, one line each. Expects a non-zero
// star, as 0 would match every team-mate without a squad.
void CHudStarInfo::PaintSquadList(C_ZYRPlayer *local, int star, int team, int lineHeight)
{
	IGameResources *resources = GetGameResources();
	if (!resources)
		return;
	int y = 48;
	for (int i = 1; i <= MaxClients(); ++i)
	{
		if (i == local->EntityIndex() || resources->PlayerTeamOf(i) != team || resources->PlayerStarOf(i) != star)
			continue;
		// The resources may name a slot for which no player object is found; such a slot gets no
		// line.
		if (!ToZYRPlayer(GetClientPlayerByIndex(i)))
			continue;
		char line[512];
		Color colour;
		if (resources->IsPlayerAlive(i))
		{
			snprintf(line, sizeof(line), "%s\t%s  [%s]  Integrity %d", ResourceName(resources, i),
				NameIn(kRankNames, resources->PlayerRankOf(i)), NameIn(kClassNames, resources->PlayerClassOf(i)),
				resources->PlayerHealthOf(i));
			colour = Color(255, 255, 255, 125);
		}
		else
		{
			snprintf(line, sizeof(line), "%s  [%s]  DEAD", ResourceName(resources, i),
				NameIn(kClassNames, resources->PlayerClassOf(i)));
			colour = Color(255, 255, 255, 55);
		}
		wchar wide[512];
		V_Utf8ToWideBounded(line, wide, sizeof(wide));
		DrawWideAt(m_hNumberFont, colour, 10, y, wide);
		// Moves down only after a line is drawn, so skipped clients leave no gaps.
		y += lineHeight;
	}
}

// Uses the surface without a check of its own, relying on PaintContents to have made it.
void CHudStarInfo::PaintMarkers(C_ZYRPlayer *local, int star, int team, const Color &teamColour)
{
	IGameResources *resources = GetGameResources();
	if (!resources || star == 0)
		return;
	vgui::ISurface *surface = vgui::SurfaceService();
	const int wide = QueryScreenWidth(), tall = QueryScreenHeight();
	for (int i = 1; i <= MaxClients(); ++i)
	{
		if (i == local->EntityIndex())
			continue;
		C_ZYRPlayer *member = ToZYRPlayer(GetClientPlayerByIndex(i));
		if (!member || resources->PlayerTeamOf(i) != team || !resources->IsPlayerAlive(i) ||
			resources->PlayerStarOf(i) != star)
			continue;
		int x = 0, y = 0;
		const Vector raise(0.0f, 0.0f, 50.0f);
		// A member whose position cannot be projected gets no marker in this paint.
		if (!ProjectToScreenPixels(member->GetAbsoluteOrigin(), x, y, &raise))
			continue;
		// A position outside the screen is held to its edge, so the marker still shows the
		// direction: x -40 becomes 0. The centredness below is taken from the held position.
		x = x < 0 ? 0 : (x > wide ? wide : x);
		y = y < 0 ? 0 : (y > tall ? tall : y);
		const int c = CHudGame::Centredness(x, y, wide, tall);
		// The same threshold as in NameAlpha, below which the name would be invisible; testing it
		// first spares the conversion and measuring.
		if (c > 150)
		{
			wchar name[250];
			const char *memberName = member->PlayerName();
			V_Utf8ToWideBounded(memberName ? memberName : "", name, sizeof(name));
			// Centred on the marker by half the name's width, and level with the icon's lower
			// edge.
			DrawWideAt(m_hNumberFont, WithAlpha(teamColour, NameAlpha(c)),
				x - MeasureWideTextWidth(m_hNumberFont, name) / 2, y + 16, name);
		}
		surface->DrawSetColor(WithAlpha(teamColour, 225));
		surface->DrawSetTexture(m_Textures[TEX_STAR]);
		// A 32-pixel square centred on the projected point.
		surface->DrawTexturedRect(x - 16, y - 16, x + 16, y + 16);
	}
}
