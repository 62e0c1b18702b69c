/*
 * Keeps a short list of recent kills and paints it right-aligned, one row per kill. FireGameEvent
 * turns a "player_death" event into a record at the tail of m_Notices and prints the console line;
 * PaintContents draws the records oldest first and then removes those whose time is over.
 * InitForVideoMode has to run before anything shows, because it looks up the skull icon that
 * painting requires. The constructor loads the kill-type pictures, which records refer to by
 * index.
 */
#include "client/hud/huddeathnotice.h"

#include <cstdio>
#include <cstring>

#include "client/hud/hudshared.h"
#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/hud/hudtexture.h"
#include "client/menus/baseviewport.h"
#include "client/world/igameresources.h"
#include "engine/iengineclient.h"
#include "engine/igameevents.h"
#include "engine/vgui/ilocalize.h"
#include "engine/vgui/isurface.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/messagemap.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

DECLARE_HUDELEMENT(CHudDeathNotice);

ConVar hud_deathnotice_time("hud_deathnotice_time", "6", 0);

namespace
{
// Indexed by a record's m_iKillType, so the two kill-type constants below must match the positions
// here. The null entry gets no texture in the constructor and no picture in PaintContents.
const char *const kKillTypeTextures[CHudDeathNotice::kKillTypes] = {"vgui/hud/kill_kill", "vgui/hud/kill_gun",
	"vgui/hud/kill_headshot", nullptr, "vgui/hud/kill_explode", "vgui/hud/kill_melee", "vgui/hud/kill_shortbus"};
constexpr int kKillTypeSuicide = 6;
constexpr int kKillTypeHeadshot = 2;
constexpr int kPictureSize = 48;

bool DeclareDeathNoticeClass()
{
	using D = CHudDeathNotice;
	vgui::ChainPanelMessageMap("CHudDeathNotice", "Panel", &D::StaticClassName);
	vgui::DeclarePanelAnimClass("CHudDeathNotice", "Panel", &D::StaticClassName);
	const vgui::PanelAnimVarEntry entries[] = {
		{"LineHeight", "m_flLineHeight", "proportional_float", "48", &vgui::PanelAnimVarMember<&D::m_flLineHeight>},
		{"MaxDeathNotices", "m_flMaxDeathNotices", "float", "4", &vgui::PanelAnimVarMember<&D::m_flMaxDeathNotices>},
		{"RightJustify", "m_bRightJustify", "bool", "0", &vgui::PanelAnimVarMember<&D::m_bRightJustify>},
		{"NumberFont", "m_hTextFont", "vgui::HFont", "ZHudOCRSmall", &vgui::PanelAnimVarMember<&D::m_hTextFont>},
	};
	for (const vgui::PanelAnimVarEntry &entry : entries)
		vgui::AddPanelAnimVar("CHudDeathNotice", entry);
	return true;
}



// The resource's name of a player index, empty for none.
void PlayerName(IGameResources *resources, int index, char *out, int size)
{
	// Terminating the buffer first leaves a valid empty name for index 0, the case of a death
	// without a player as killer.
	out[0] = '\0';
	if (index > 0)
		V_CopyString(out, resources->PlayerNameOf(index), size);
}

} // namespace

CHudDeathNotice::CHudDeathNotice(const char *elementName)
	: CHudElement(elementName), vgui::Panel(HudViewportPanel(), "HudDeathNotice")
{
	static bool s_Declared = DeclareDeathNoticeClass();
	(void)s_Declared;
	SetHideFlags(64);
	if (vgui::ISurface *surface = vgui::SurfaceService())
	{
		for (int i = 0; i < kKillTypes; ++i)
		{
			if (!kKillTypeTextures[i])
				continue;
			m_KillTypeTextures[i] = surface->CreateNewTextureID(false);
			surface->DrawSetTextureFile(m_KillTypeTextures[i], kKillTypeTextures[i], true, false);
		}
	}
}

vgui::PanelMessageMap *CHudDeathNotice::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CHudDeathNotice");
	return s_pMap;
}

vgui::PanelAnimVarMap *CHudDeathNotice::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CHudDeathNotice");
	return s_pMap;
}

void CHudDeathNotice::InitElement()
{
	// No matching removal is needed here: the destructor of CHudElement ends the subscription.
	if (gameeventmanager)
		gameeventmanager->AddListener(this, "player_death", false);
}

void CHudDeathNotice::InitForVideoMode()
{
	m_pSkullIcon = gHUD.LookupIcon("d_skull");
	// Records hold icon pointers from earlier lookups, so the list is emptied when the icons are
	// looked up anew.
	m_Notices.Purge();
}

bool CHudDeathNotice::WantsToDraw()
{
	return CHudElement::WantsToDraw() && m_Notices.Count() > 0;
}

void CHudDeathNotice::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Panel::ApplyScheme(scheme);
	SetPaintBackgroundFlag(false);
}

void CHudDeathNotice::FireGameEvent(IGameEvent *event)
{
	IGameResources *resources = GetGameResources();
	// A time of 0 switches off the whole feature, including the console line.
	if (!event || !resources || hud_deathnotice_time.GetFloat() == 0.0f)
		return;
	const int killer = engine ? engine->GetPlayerForUserID(event->GetInt("attacker")) : 0;
	const int victim = engine ? engine->GetPlayerForUserID(event->GetInt("userid")) : 0;
	const char *weapon = event->GetString("weapon", "");
	if (!weapon)
		weapon = "";

	char iconName[128] = "";
	if (weapon[0])
		snprintf(iconName, sizeof(iconName), "death_%s", weapon);

	// Room is made before the new record goes in: with a limit of 4 and 4 notices, the oldest
	// leaves and the count returns to 4. The test for a non-empty list keeps Remove(0) off an
	// empty one if the limit is 0.
	if (m_Notices.Count() > 0 && m_Notices.Count() >= static_cast<int>(m_flMaxDeathNotices))
		m_Notices.Remove(0);

	DeathNoticeRecord record{};
	PlayerName(resources, killer, record.m_szKiller, sizeof(record.m_szKiller));
	PlayerName(resources, victim, record.m_szVictim, sizeof(record.m_szVictim));
	record.m_iKiller = killer;
	record.m_iVictim = victim;
	// The end time is fixed here: a kill at 100 with a setting of 6 goes after 106, and later
	// changes of the setting affect new notices only.
	record.m_flDisplayTime = HudCurTime() + hud_deathnotice_time.GetFloat();
	// A death with no player as killer counts as a suicide too, which overrides the kill type sent
	// with the event.
	record.m_bSuicide = killer == 0 || killer == victim;
	record.m_pIcon = gHUD.LookupIcon(iconName);
	record.m_iKillType = event->GetInt("icon");
	if (record.m_bSuicide)
		record.m_iKillType = kKillTypeSuicide;
	// A weapon without an icon of its own falls back to the skull, so the record still passes the
	// icon test in PaintContents.
	if (!record.m_pIcon || record.m_bSuicide)
		record.m_pIcon = m_pSkullIcon;
	m_Notices.AddToTail(record);

	// The console line; the weapon's name is the icon name after "death_".
	char line[512];
	if (record.m_bSuicide)
		snprintf(line, sizeof(line), "%s suicided.\n", record.m_szVictim);
	else
	{
		const char *verb = record.m_iKillType == kKillTypeHeadshot ? "headshot'd" : "killed";
		int length = snprintf(line, sizeof(line), "%s %s %s", record.m_szKiller, verb, record.m_szVictim);
		// snprintf answers the length it wanted, which may exceed the buffer; the check keeps the
		// remaining size from wrapping round. "A killed B" has 10 characters, so the weapon is
		// written at offset 10 with 502 bytes left.
		if (weapon[0] && length >= 0 && length < static_cast<int>(sizeof(line)))
			snprintf(line + length, sizeof(line) - length, " with a %s.\n", iconName + 6);
	}
	Msg("%s", line);
}

// Adds up single character widths. The surface is not tested here or in DrawName; PaintContents
// has done so before calling either.
int CHudDeathNotice::NameWidth(const wchar *name)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	int width = 0;
	for (; *name; ++name)
		width += surface->GetCharacterWidth(m_hTextFont, *name);
	return width;
}

int CHudDeathNotice::DrawName(int x, int y, const wchar *name, Color colour)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	surface->DrawSetTextFont(m_hTextFont);
	surface->DrawSetTextColor(colour);
	surface->DrawSetTextPos(x, y);
	for (; *name; ++name)
		surface->DrawUnicodeChar(*name);
	// Drawing each character advances the surface's text position, so reading it back gives the x
	// at which the picture starts.
	int endX = x, endY = y;
	surface->DrawGetTextPos(endX, endY);
	return endX;
}

void CHudDeathNotice::PaintContents()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	// This return also skips the removal loop at the end, so notices do not expire while the skull
	// icon is missing.
	if (!m_pSkullIcon || !surface)
		return;
	CBaseViewport *viewport = HudViewportPanel();
	int y = viewport ? viewport->ScaledViewportValue() : 0;
	IGameResources *resources = GetGameResources();
	for (int i = 0; i < m_Notices.Count(); ++i, y += 50)
	{
		const DeathNoticeRecord &record = m_Notices[i];
		// The icon only decides whether the row is drawn; the picture comes from the kill type. A
		// skipped row still takes up its 50 pixels, as the loop header advances y.
		if (!record.m_pIcon)
			continue;
		const int killerTeam = resources ? resources->PlayerTeamOf(record.m_iKiller) : 0;
		const int victimTeam = resources ? resources->PlayerTeamOf(record.m_iVictim) : 0;
		// Without game resources the colour has alpha 0.
		const Color killerColour = resources ? resources->TeamColourOf(killerTeam) : Color(0, 0, 0, 0);
		const Color victimColour = resources ? resources->TeamColourOf(victimTeam) : Color(0, 0, 0, 0);
		wchar killer[256], victim[256];
		WidenText(record.m_szKiller, killer, sizeof(killer));
		WidenText(record.m_szVictim, victim, sizeof(victim));
		const int killerWidth = NameWidth(killer);
		const int victimWidth = NameWidth(victim);

		// The row is measured first so that it ends at the right edge. In a panel 640 wide, with
		// names of 100 and 80, it starts at 412; the picture covers 512 to 560 and the victim's
		// name ends at 640.
		int x = Width() - victimWidth - kPictureSize - killerWidth;
		x = DrawName(x, y + 12, killer, killerColour);
		// Kill type 3 and kill types outside the table (they come from the
		// server) have no texture: their place stays empty rather than show
		// whichever texture holds the identifier 0.
		const int killType = record.m_iKillType;
		if (killType >= 0 && killType < kKillTypes && kKillTypeTextures[killType])
		{
			surface->DrawSetTexture(m_KillTypeTextures[killType]);
			surface->DrawSetColor(record.m_bSuicide ? Color(255, 192, 0, 255) : Color(255, 255, 255, 200));
			surface->DrawTexturedRect(x, y, x + kPictureSize, y + kPictureSize);
		}
		x += kPictureSize;
		DrawName(x, y + 12, victim, victimColour);
	}
	const float now = HudCurTime();
	// Expired notices go after drawing, so each is painted once more in the frame that removes it.
	// Walking backwards keeps the indices still to be visited valid when Remove shifts the later
	// records down.
	for (int i = m_Notices.Count() - 1; i >= 0; --i)
	{
		if (m_Notices[i].m_flDisplayTime < now)
			m_Notices.Remove(i);
	}
}
