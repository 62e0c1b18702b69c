/*
 * Draws a top-down map image in a HUD panel, with tracks, markers and players over it. Game events
 * and the game resources fill the player records, while markers are added and changed by id. Each
 * paint first settles the centre and angle of the map, then refreshes markers and players, and
 * only then draws. Drawn world positions pass through WorldToOverview into map units, whose middle
 * is (512, 512), and through OverviewToPanel into pixels, so the centre, angle and zoom must be
 * settled before the first drawing call.
 */
#include "client/menus/mapoverview.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "client/core/cliententitylist.h"
#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/hud/hudshared.h"
#include "client/menus/panelsystem.h"
#include "client/menus/spectatorgui.h"
#include "client/player/baseplayer.h"
#include "client/world/igameresources.h"
#include "engine/iengineclient.h"
#include "engine/ifilesystem.h"
#include "engine/vgui/ischeme.h"
#include "engine/vgui/isurface.h"
#include "game_shared/game/zyrteams.h"
#include "panels/animationcontroller.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/messagemap.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/clamptoint.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

// Set at the end of the constructor and cleared by the destructor. The console commands test it
// because they can be typed while no overview exists.
CMapOverview *g_pMapOverview = nullptr;

ConVar overview_health("overview_health", "1", FCVAR_ARCHIVE, "Show player's health in map overview.\n");
ConVar overview_names("overview_names", "1", FCVAR_ARCHIVE, "Show player's names in map overview.\n");
// Read as a number by RefreshSettings: 0 or less hides the tracks and a positive value shows them.
// The spacing of the samples is fixed in UpdateTracks.
ConVar overview_tracks("overview_tracks", "1", FCVAR_ARCHIVE, "Show player's tracks in map overview.\n");
// RefreshSettings turns the sense around: 0 here sets m_bFollowAngle, and the map then turns with
// the followed entity's view.
ConVar overview_locked("overview_locked", "1", FCVAR_ARCHIVE, "Locks map angle, doesn't follow view angle.\n");
ConVar overview_alpha("overview_alpha", "1.0", FCVAR_ARCHIVE, "Overview map translucency.\n");
// The server's value arrives by replication; the overview's visibility rules read it.
ConVar mp_forcecamera("mp_forcecamera", "0", FCVAR_REPLICATED, "Restricts spectator modes for dead players");

namespace
{
// The argument count includes the command's own name, so a count below 2 means no zoom was given.
// With the zoom at 3, "overview_zoom 2 0.5 rel" counts 4 and runs to 6 over half a second; without
// the last word it runs to 2.
void CC_OverviewZoom()
{
	if (!g_pMapOverview || !engine || engine->Cmd_Argc() < 2)
		return;
	float target = V_ParseFloat(engine->Cmd_Argv(1));
	const float time = engine->Cmd_Argc() > 2 ? V_ParseFloat(engine->Cmd_Argv(2)) : 0.0f;
	// Three words make the target relative, whatever the third one says.
	if (engine->Cmd_Argc() == 4)
		target *= g_pMapOverview->ZoomValue();
	if (vgui::AnimationController *animator = ActiveClientMode ? ActiveClientMode->GetViewportAnimator() : nullptr)
		animator->AnimateVariable(g_pMapOverview, "zoom", target, 0.0f, time,
			vgui::AnimationController::INTERPOLATOR_LINEAR);
}

void CC_OverviewMode()
{
	if (!g_pMapOverview || !engine)
		return;
	int mode;
	// Without an argument the command steps through 0, 1, 2 and back to 0.
	if (engine->Cmd_Argc() >= 2)
		mode = V_ParseInt(engine->Cmd_Argv(1));
	else
		mode = g_pMapOverview->OverviewMode() >= 2 ? 0 : g_pMapOverview->OverviewMode() + 1;
	g_pMapOverview->SetOverviewMode(mode);
}

ConCommand overview_zoom("overview_zoom", CC_OverviewZoom, "Sets overview map zoom: <zoom> [<time>] [rel]", 0);
ConCommand overview_mode("overview_mode", CC_OverviewMode, "Sets overview map mode off,small,large: <0|1|2>", 0);

// Gives the animation system the address of the zoom inside a panel, so sequences and
// overview_zoom can write it. The unchecked cast holds only because the variable is registered for
// CMapOverview alone.
void *ZoomMember(vgui::Panel *panel)
{
	return &static_cast<CMapOverview *>(panel)->m_fZoom;
}

bool DeclareOverviewClass()
{
	vgui::ChainPanelMessageMap("CMapOverview", "Panel", &CMapOverview::StaticClassName);
	vgui::DeclarePanelAnimClass("CMapOverview", "Panel", &CMapOverview::StaticClassName);
	vgui::AddPanelAnimVar("CMapOverview", {"zoom", "m_fZoom", "float", "1.0", &ZoomMember});
	return true;
}

// A map name that stays one file name under resource/overviews.
bool IsPlainMapName(const char *name)
{
	// The name goes into the path unchanged, so separators, colons and double dots are refused:
	// "harbor_2" passes, "../harbor" does not.
	return name && name[0] && !strpbrk(name, "/\\:") && !strstr(name, "..");
}

// Rests on a team numbering that puts the playing teams above TEAM_SPECTATOR.
bool IsOverviewPlayingTeam(int team)
{
	return team > TEAM_SPECTATOR;
}

void CopyOverviewText(char (&out)[32], const char *name)
{
	// Null becomes the empty text. The array is taken by reference, so sizeof gives its full 32
	// bytes and not the size of a pointer.
	V_CopyString(out, name ? name : "", sizeof(out));
}

// Truncation of a panel coordinate; far or non-finite points land off the panel.
int PanelPixel(float value)
{
	return ClampToInt(value);
}
} // namespace

CMapOverview::CMapOverview(const char *elementName)
	: CHudElement(elementName), vgui::Panel(nullptr, elementName)
{
	static bool s_Declared = DeclareOverviewClass();
	(void)s_Declared;
	// An all-zero record is the empty one: its health of 0 keeps DrawPlayers from drawing it and
	// its zero track points end the track at once.
	memset(static_cast<void *>(m_Players), 0, sizeof(m_Players));
	ClearTeamTables();
	if (CBaseViewport *viewport = HudViewportPanel())
		AttachToParent(viewport);
	PlaceAndResize(0, 0, 256, 256);
	SetBackgroundColor(Color(0, 0, 0, 100));
	SetPaintBackgroundFlag(true);
	SetVisibleState(false);
	m_nMapTexture = -1;
	m_flScale = 1.0f;
	m_bFollowAngle = false;
	SetShown(false);
	PlaySequence("MapOff");
	m_nMode = 0;
	FitToSpectatorBar();
	m_fZoom = 3.0f;
	m_vMapCentre = m_vClampedCentre = Vector2D(512.0f, 512.0f);
	m_flMapAngle = 0.0f;
	m_flTrackInterval = 1.0f;
	m_bShowNames = m_bShowHealth = true;
	m_flPlayerIconSize = 64.0f;
	// Ids count up and a removed marker's id is not handed out again, so a caller that still holds
	// one changes no other marker.
	m_nNextObjectID = 1;
	m_flNextRefreshTime = 0.0f;
	g_pMapOverview = this;
}

CMapOverview::~CMapOverview()
{
	// The test keeps the destruction of an older overview from clearing the pointer to a newer
	// one.
	if (g_pMapOverview == this)
		g_pMapOverview = nullptr;
	FreeMapImage();
	ClearTeamTables();
	if (m_pMapKeys)
		m_pMapKeys->Destroy();
}

vgui::PanelMessageMap *CMapOverview::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CMapOverview");
	return s_pMap;
}

vgui::PanelAnimVarMap *CMapOverview::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CMapOverview");
	return s_pMap;
}

// Does nothing without a client mode or an animator; a mode change still takes effect then, just
// without its animation.
void CMapOverview::PlaySequence(const char *name)
{
	if (vgui::AnimationController *animator = ActiveClientMode ? ActiveClientMode->GetViewportAnimator() : nullptr)
		animator->PlaySequence(name);
}

void CMapOverview::InitElement()
{
	if (!gameeventmanager)
		return;
	// FireGameEvent tells these apart by name, so a name added here also needs a branch there.
	for (const char *name : {"game_newmap", "round_start", "player_connect", "player_info", "player_team",
			 "player_spawn", "player_death", "player_disconnect"})
		gameeventmanager->AddListener(this, name, false);
}

void CMapOverview::ResetElement()
{
	// Makes the refresh due at the next think instead of up to 0.2 seconds later.
	m_flNextRefreshTime = 0.0f;
}

bool CMapOverview::WantsToDraw()
{
	return m_nMode != 0 && CHudElement::WantsToDraw();
}

void CMapOverview::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Panel::ApplyScheme(scheme);
	if (scheme)
		m_hFont = scheme->GetFont("DefaultSmall", IsProportionalLayout());
	SetBackgroundColor(Color(0, 0, 0, 100));
	SetPaintBackgroundFlag(true);
}

// Settings are read about five times a second, not on every think. RefreshSettings also moves
// m_flTime, so marker lifetimes and track samples advance in these steps too.
void CMapOverview::HandleThink()
{
	if (!IsRefreshDue())
		return;
	RefreshSettings();
	m_flNextRefreshTime = HudCurTime() + 0.2f;
}

bool CMapOverview::IsRefreshDue()
{
	return m_flNextRefreshTime < HudCurTime();
}

void CMapOverview::RefreshSettings()
{
	m_bShowNames = overview_names.GetInt() != 0;
	m_bShowHealth = overview_health.GetInt() != 0;
	m_bFollowAngle = overview_locked.GetInt() == 0;
	m_flTrackInterval = overview_tracks.GetFloat();
	m_flTime = HudCurTime();
	if (C_BasePlayer *local = C_BasePlayer::LocalPlayer())
	{
		// Observer modes 3 and 4 follow the spectated target, the others the local player's own
		// entity. Without a local player the followed entity stays as it was.
		const int mode = local->GetObserverModeValue();
		m_nFollowEntity = (mode == 3 || mode == 4) ? GetSpectatorTarget() : local->GetEntityIndex();
	}
}

void CMapOverview::ApplyOverviewData(KeyValues *data)
{
	if (!data)
		return;
	// The present values serve as defaults, so a key missing from the record changes nothing.
	m_fZoom = data->ReadFloat("zoom", m_fZoom);
	m_nFollowEntity = data->ReadInt("entity", m_nFollowEntity);
}

void CMapOverview::SetShown(bool state)
{
	SetVisibleState(state);
}

void CMapOverview::SetPlayerPlacement(int record, const Vector &position, const QAngle &angles)
{
	// Records count from 0 and player entities from 1: entity 1 is record 0. Callers subtract the
	// one, and an index outside the table is ignored here.
	if (record < 0 || record >= kMaxPlayers)
		return;
	m_Players[record].m_vPosition = position;
	m_Players[record].m_vAngles = angles;
}

// Modes 1 and 2 start their sequence only when entered from another mode, so asking for the small
// map twice does not restart its zoom. That comparison needs the old mode, which is why m_nMode is
// written after the switch.
void CMapOverview::SetOverviewMode(int mode)
{
	switch (mode)
	{
	case 0:
		SetShown(false);
		PlaySequence("MapOff");
		break;
	case 1:
		if (C_BasePlayer *local = C_BasePlayer::LocalPlayer())
			m_nFollowEntity = local->GetEntityIndex();
		SetShown(true);
		if (m_nMode != 1)
			PlaySequence("MapZoomToSmall");
		break;
	case 2:
		m_nFollowEntity = 0;
		SetShown(true);
		if (m_nMode != 2)
			PlaySequence("MapZoomToLarge");
		break;
	default:
		break;
	}
	m_nMode = mode;
	FitToSpectatorBar();
}

// Players hold copies of the colour, so a change reaches a record when TakeTeam next runs for it.
// While game resources exist, each paint does that for connected members of playing teams.
bool CMapOverview::SetTeamColour(int team, Color colour)
{
	if (team < 0 || team >= kMaxTeams)
		return false;
	m_TeamColors[team] = colour;
	return true;
}

// Keeps the panel between the spectator bars while they are visible. With a screen 720 tall and
// bars of 60 and 80, 580 remain: a panel at y 0 and 720 tall moves to y 60 and shrinks to 580,
// while one 256 tall keeps its height.
void CMapOverview::FitToSpectatorBar()
{
	if (!g_pSpectatorBar || !g_pSpectatorBar->IsVisibleState())
		return;
	int screenWide = 0, screenTall = 0;
	GetHudSize(screenWide, screenTall);
	const int top = g_pSpectatorBar->TopBarHeight();
	const int available = screenTall - top - g_pSpectatorBar->BottomBarHeight();
	int x, y, wide, tall;
	GetPlacement(x, y, wide, tall);
	PlaceAndResize(x, y < top ? top : y, wide, tall < available ? tall : available);
}

void CMapOverview::LoadMapOverview(const char *mapName)
{
	// Markers hold texture ids from the icon cache, so they are emptied before ClearTeamTables
	// destroys those textures. Both happen even when the same map is named again.
	m_Markers.Purge();
	m_flNextTrackTime = 0.0f;
	ClearTeamTables();
	if (!mapName)
		mapName = "";
	// The record's name tells which map was asked for last. A map without an overview file leaves
	// its named record behind too, so asking for it again returns here without another search.
	if (m_pMapKeys && strcmp(m_pMapKeys->GetKeyNameText(), mapName) == 0)
		return;
	// Another overview: the last one's image goes.
	FreeMapImage();
	if (m_pMapKeys)
		m_pMapKeys->Destroy();
	m_pMapKeys = new KeyValues(mapName);
	char path[260];
	snprintf(path, sizeof(path), "resource/overviews/%s.txt", mapName);
	++m_nLoads;
	// A name that would leave the folder loads nothing, like a missing file.
	const bool plain = IsPlainMapName(mapName);
	if (!plain || !g_pFullFileSystem || !g_pFullFileSystem->FileExists(path, "GAME"))
	{
		DevMsg(1, "Error! CMapOverview::SetMap: couldn't load file %s.\n", path);
		m_nMapTexture = -1;
		return;
	}
	// A syntax error keeps the keys that parsed.
	m_pMapKeys->ReadFromFile(g_pFullFileSystem, path, "GAME");

	vgui::ISurface *surface = vgui::SurfaceService();
	int wide = 0, tall = 0;
	if (surface)
	{
		m_nMapTexture = surface->CreateNewTextureID(false);
		surface->DrawSetTextureFile(m_nMapTexture, m_pMapKeys->ReadString("material", ""), true, false);
		surface->DrawGetTextureSize(m_nMapTexture, wide, tall);
	}
	// The image is stretched over a square of map units, so unequal sides would distort it.
	// FreeMapImage sets the texture id back to -1, which makes DrawMapImage draw nothing.
	if (!surface || wide != tall)
	{
		DevMsg(1, "Error! CMapOverview::SetMap: map image must be a square.\n");
		FreeMapImage();
		return;
	}
	// The origin is the world position that falls on the image's top left corner, and the scale is
	// the number of world units in one map unit.
	m_vOrigin.x = static_cast<float>(m_pMapKeys->ReadInt("pos_x", 0));
	m_vOrigin.y = static_cast<float>(m_pMapKeys->ReadInt("pos_y", 0));
	m_flScale = m_pMapKeys->ReadFloat("scale", 1.0f);
	m_bRotateMap = m_pMapKeys->ReadInt("rotate", 0) != 0;
	m_flFullZoom = m_pMapKeys->ReadFloat("zoom", 1.0f);
}

Vector2D CMapOverview::WorldToOverview(const Vector &world)
{
	// A scale of 0 or no number would divide into infinities: take it as 1.
	const float scale = (std::isfinite(m_flScale) && m_flScale != 0.0f) ? m_flScale : 1.0f;
	// World y grows upwards and map y downwards, hence the minus. With origin (-2000, 3000) and
	// scale 4, the world point (0, 1000) becomes (500, 500).
	return Vector2D((world.x - m_vOrigin.x) / scale, -(world.y - m_vOrigin.y) / scale);
}

// Joins the zoom from the overview file with the animated one: 1.5 and 3 give 4.5. SetMapCentre
// divides by the result, so zero, negative and non-finite products are replaced by 1.
float CMapOverview::ZoomProduct() const
{
	const float zoom = m_flFullZoom * m_fZoom;
	return (std::isfinite(zoom) && zoom > 0.0f) ? zoom : 1.0f;
}

// Takes the offset from the clamped centre, turns it, scales it and puts it at the panel's middle.
// Both axes scale by the panel's height, so a wide panel shows more map without stretching it. If
// kOverviewSize is 1024, a height of 256 and a zoom product of 2 give half a pixel per map unit:
// unturned, a point 100 units right of the centre lands at x 250 in a panel 400 wide.
Vector2D CMapOverview::OverviewToPanel(const Vector2D &point)
{
	Vector offset(point.x - m_vClampedCentre.x, point.y - m_vClampedCentre.y, 0.0f);
	float angle;
	if (m_bFollowAngle)
		angle = m_flMapAngle - 90.0f;
	else
		angle = m_bRotateMap ? 90.0f : 0.0f;
	Vector turned;
	VectorRotateYaw(offset, angle, turned);
	const float s = ZoomProduct() / kOverviewSize;
	const float wide = static_cast<float>(Width()), tall = static_cast<float>(Height());
	return Vector2D(tall * s * turned.x + wide / 2.0f, tall * s * turned.y + tall / 2.0f);
}

// Keeps the visible part inside the image by holding the centre at least half the visible height
// from each edge. If kOverviewSize is 1024, a zoom product of 2 gives r = 256, so a requested 100
// becomes 256 and 900 becomes 768. The unclamped centre is kept as well, since DrawViewMarker
// needs the true spot.
void CMapOverview::SetMapCentre(const Vector2D &centre)
{
	m_vMapCentre = centre;
	if (m_fZoom <= 1.0f)
	{
		m_vClampedCentre = Vector2D(512.0f, 512.0f);
		return;
	}
	const int r = ClampToInt(kOverviewSize / (ZoomProduct() * 2.0f));
	const float lo = static_cast<float>(r), hi = kOverviewSize - static_cast<float>(r);
	auto clamp = [lo, hi](float v) { return v < lo ? lo : v > hi ? hi : v; };
	// A centre that is no number stays in the middle.
	m_vClampedCentre.x = std::isfinite(centre.x) ? clamp(centre.x) : 512.0f;
	m_vClampedCentre.y = std::isfinite(centre.y) ? clamp(centre.y) : 512.0f;
}

// Converts two world points that lie size apart and measures the pixels between them, so scale,
// zoom and rotation are all included and the map's offset cancels out. The squares are taken as
// doubles because clamped pixel distances could overflow an int.
int CMapOverview::IconPixelRadius(float size)
{
	const Vector2D a = OverviewToPanel(WorldToOverview(Vector(size, 0.0f, 0.0f)));
	const Vector2D b = OverviewToPanel(WorldToOverview(Vector(0.0f, 0.0f, 0.0f)));
	const double dx = PanelPixel(a.x - b.x), dy = PanelPixel(a.y - b.y);
	return ClampToInt(std::sqrt(dx * dx + dy * dy));
}

// Each file gets one texture, shared by all markers that name it; null counts as the empty name.
// The cache owns the ids and ClearTeamTables destroys them, so users of an id must not free it.
int CMapOverview::IconTexture(const char *file)
{
	if (!file)
		file = "";
	auto found = m_IconTextures.find(file);
	if (found != m_IconTextures.end())
		return found->second;
	int id = -1; // none without a surface
	if (vgui::ISurface *surface = vgui::SurfaceService())
	{
		id = surface->CreateNewTextureID(false);
		surface->DrawSetTextureFile(id, file, true, false);
	}
	m_IconTextures.emplace(file, id);
	return id;
}

// The pointer leads into m_Markers and holds only until a marker is added or removed. The setters
// below do nothing for an unknown id.
CMapOverview::MapObject *CMapOverview::MarkerByID(int id)
{
	for (int i = 0; i < m_Markers.Count(); ++i)
	{
		if (m_Markers[i].m_iObjectID == id)
			return &m_Markers[i];
	}
	return nullptr;
}

// The new marker shows no status bar, because -1 lies outside the 0 to 1 that DrawIconRecord
// accepts. A lifetime of 5 at time 100 ends it after 105; zero or less stores -1, which
// PaintContents never expires. With an entity index above 0 the marker follows that entity,
// otherwise it stays where SetMarkerPlacement puts it.
int CMapOverview::AddMarker(const char *iconFile, int entityIndex, float lifetime)
{
	MapObject marker;
	memset(static_cast<void *>(&marker), 0, sizeof(marker));
	marker.m_iObjectID = m_nNextObjectID++;
	marker.m_iEntityIndex = entityIndex;
	marker.m_iIcon = IconTexture(iconFile);
	marker.m_flSize = m_flPlayerIconSize;
	marker.m_flStatus = -1.0f;
	marker.m_flEndTime = lifetime > 0.0f ? m_flTime + lifetime : -1.0f;
	m_Markers.AddToTail(marker);
	return marker.m_iObjectID;
}

void CMapOverview::SetMarkerIcon(int id, const char *iconFile, float size)
{
	if (MapObject *marker = MarkerByID(id))
	{
		marker->m_iIcon = IconTexture(iconFile);
		marker->m_flSize = size;
	}
}

void CMapOverview::SetMarkerText(int id, const char *text, Color colour)
{
	if (MapObject *marker = MarkerByID(id))
	{
		CopyOverviewText(marker->m_szText, text);
		marker->m_Color = colour;
	}
}

void CMapOverview::SetMarkerStatus(int id, float status, Color colour)
{
	if (MapObject *marker = MarkerByID(id))
	{
		marker->m_flStatus = status;
		marker->m_StatusColor = colour;
	}
}

void CMapOverview::SetMarkerPlacement(int id, const Vector &position, const QAngle &angles)
{
	if (MapObject *marker = MarkerByID(id))
	{
		marker->m_vPosition = position;
		marker->m_vAngles = angles;
	}
}

// Can only switch bits on; clearing one takes SetMarkerFlags, which replaces the whole set.
void CMapOverview::AddMarkerFlags(int id, int bits)
{
	if (MapObject *marker = MarkerByID(id))
		marker->m_iFlags |= bits;
}

void CMapOverview::SetMarkerFlags(int id, int flags)
{
	if (MapObject *marker = MarkerByID(id))
		marker->m_iFlags = flags;
}

void CMapOverview::RemoveMarker(int id)
{
	for (int i = 0; i < m_Markers.Count(); ++i)
	{
		if (m_Markers[i].m_iObjectID == id)
		{
			m_Markers.Remove(i);
			return;
		}
	}
}

// Takes away the first marker bound to the entity and stops, so an entity with several markers
// needs one call for each.
void CMapOverview::RemoveEntityMarker(int entityIndex)
{
	for (int i = 0; i < m_Markers.Count(); ++i)
	{
		if (m_Markers[i].m_iEntityIndex == entityIndex)
		{
			m_Markers.Remove(i);
			return;
		}
	}
}

// The local player is left out, its index compared one higher because records count from 0. A
// local player outside the playing teams sees everybody else, while one on a playing team sees no
// spectators. Among playing teams mp_forcecamera decides: 2 hides all, 1 shows only the local
// player's team, other values show all.
bool CMapOverview::CanSeePlayer(const MapPlayer *player)
{
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	if (!player || !local || player->m_iIndex + 1 == local->GetEntityIndex())
		return false;
	if (!IsOverviewPlayingTeam(local->m_iTeamNum))
		return true;
	if (!IsOverviewPlayingTeam(player->m_iTeam))
		return false;
	switch (mp_forcecamera.GetInt())
	{
	case 2:
		return false;
	case 1:
		return player->m_iTeam == local->m_iTeamNum;
	default:
		return true;
	}
}

// Only an mp_forcecamera of 0 reveals the other team's health to a playing local player.
// DrawPlayers asks CanSeePlayer first, so a player hidden there never gets this far.
bool CMapOverview::CanSeePlayerHealth(const MapPlayer *player)
{
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	if (!player || !local)
		return false;
	if (!IsOverviewPlayingTeam(local->m_iTeamNum) || mp_forcecamera.GetInt() == 0)
		return true;
	return player->m_iTeam == local->m_iTeamNum;
}

bool CMapOverview::CanSeePlayerName(const MapPlayer *player)
{
	return CanSeePlayerHealth(player);
}

void CMapOverview::ClearTeamTables()
{
	for (int i = 0; i < kMaxTeams; ++i)
	{
		m_TeamColors[i] = Color(0, 0, 0, 0);
		m_TeamIcons[i] = 0;
	}
	// The cache's texture ids are the overview's own: they are freed with it.
	vgui::ISurface *surface = vgui::SurfaceService();
	for (const auto &[file, id] : m_IconTextures)
	{
		if (surface && id >= 0)
			surface->DestroyTextureID(id);
	}
	m_IconTextures.clear();
}

// The -1 marks that no image is held, so a second call destroys nothing.
void CMapOverview::FreeMapImage()
{
	if (vgui::ISurface *surface = vgui::SurfaceService(); surface && m_nMapTexture >= 0)
		surface->DestroyTextureID(m_nMapTexture);
	m_nMapTexture = -1;
}

void CMapOverview::HandleLevelEnd()
{
	// The level's image and icons go with it; the next level loads its own
	// overview again, even of the same map.
	FreeMapImage();
	ClearTeamTables();
	if (m_pMapKeys)
		m_pMapKeys->Destroy();
	m_pMapKeys = nullptr;
	CHudElement::HandleLevelEnd();
}

// Copies the team's icon and colour into the record, from which drawing takes them. A team number
// outside the tables gets icon 0 and a fully transparent colour.
void CMapOverview::TakeTeam(MapPlayer &player, int team)
{
	player.m_iTeam = team;
	const bool known = team >= 0 && team < kMaxTeams;
	player.m_iIcon = known ? m_TeamIcons[team] : 0;
	player.m_Color = known ? m_TeamColors[team] : Color(0, 0, 0, 0);
}

// The point (0, 0) stands for no sample, and DrawTracks stops at the first one it meets.
void CMapOverview::ClearTrack(MapPlayer &player)
{
	for (Vector2D &point : player.m_Track)
		point.Init(0.0f, 0.0f);
}

CMapOverview::MapPlayer *CMapOverview::PlayerByUserID(int userId)
{
	for (MapPlayer &player : m_Players)
	{
		if (player.m_iUserID == userId)
			return &player;
	}
	return nullptr;
}

void CMapOverview::ResetRoundState()
{
	for (MapPlayer &player : m_Players)
	{
		if (player.m_iTeam > TEAM_SPECTATOR)
			player.m_iHealth = 100;
		ClearTrack(player);
		player.m_vPosition.Init(0.0f, 0.0f, 0.0f);
	}
	m_Markers.Purge();
}

// The connect and info events carry the record's index and fill in the user id. The other player
// events find the record by that id, so they have no effect until one of those two has come.
void CMapOverview::FireGameEvent(IGameEvent *event)
{
	if (!event)
		return;
	const char *name = event->GetName();
	if (!name)
		return;
	if (strcmp(name, "game_newmap") == 0)
	{
		LoadMapOverview(event->GetString("mapname", ""));
		return;
	}
	if (strcmp(name, "round_start") == 0)
	{
		ResetRoundState();
		return;
	}
	const bool connect = strcmp(name, "player_connect") == 0;
	if (connect || strcmp(name, "player_info") == 0)
	{
		const int index = event->GetInt("index", -1);
		if (index < 0 || index >= kMaxPlayers)
			return;
		MapPlayer &player = m_Players[index];
		player.m_iIndex = index;
		player.m_iUserID = event->GetInt("userid", 0);
		CopyOverviewText(player.m_szName, event->GetString("name", "unknown"));
		// A connecting player starts afresh, while player_info changes only identity and name and
		// leaves team, health and track alone.
		if (connect)
		{
			ClearTrack(player);
			player.m_iTeam = TEAM_UNASSIGNED;
			player.m_iHealth = 0;
		}
		return;
	}
	MapPlayer *player = PlayerByUserID(event->GetInt("userid", 0));
	if (!player)
		return;
	if (strcmp(name, "player_team") == 0)
		TakeTeam(*player, event->GetInt("team", 0));
	else if (strcmp(name, "player_death") == 0)
	{
		player->m_iHealth = 0;
		ClearTrack(*player);
	}
	else if (strcmp(name, "player_spawn") == 0)
	{
		player->m_iHealth = 100;
		ClearTrack(*player);
	}
	else if (strcmp(name, "player_disconnect") == 0)
		memset(static_cast<void *>(player), 0, sizeof(*player));
}

void CMapOverview::UpdateTracks()
{
	if (m_flNextTrackTime > m_flTime)
		return;
	m_flNextTrackTime = m_flTime + 1.0f;
	for (MapPlayer &player : m_Players)
	{
		if (player.m_iTeam <= TEAM_SPECTATOR || player.m_iHealth <= 0)
			continue;
		// The newest sample comes first: with three slots, C B A becomes C C B, and the new point
		// then replaces the first C. The ranges overlap, so this must be memmove and not memcpy.
		memmove(&player.m_Track[1], &player.m_Track[0], sizeof(player.m_Track) - sizeof(player.m_Track[0]));
		player.m_Track[0] = WorldToOverview(player.m_vPosition);
	}
}

void CMapOverview::PaintContents()
{
	FitToSpectatorBar();

	// Follow the entity's eyes, or show the whole map.
	if (m_nFollowEntity != 0)
	{
		// When the followed entity cannot be found, the centre and angle of the last paint stay in
		// use.
		C_BaseEntity *entity = cl_entitylist ? cl_entitylist->GetEntityAtIndex(m_nFollowEntity) : nullptr;
		if (entity)
		{
			const Vector eye = entity->GetEyePoint();
			const QAngle angles = entity->GetEyeOrientation();
			if (m_nFollowEntity <= kMaxPlayers)
				SetPlayerPlacement(m_nFollowEntity - 1, eye, angles);
			SetMapCentre(WorldToOverview(eye));
			m_flMapAngle = angles.y;
		}
	}
	else
	{
		SetMapCentre(Vector2D(512.0f, 512.0f));
		m_flMapAngle = 0.0f;
	}

	// Runs backwards because removing a marker shifts those after it, which have already been
	// visited.
	for (int i = m_Markers.Count() - 1; i >= 0; --i)
	{
		MapObject &marker = m_Markers[i];
		if (marker.m_flEndTime > 0.0f && marker.m_flEndTime < m_flTime)
		{
			m_Markers.Remove(i);
			continue;
		}
		if (marker.m_iEntityIndex <= 0 || !cl_entitylist)
			continue;
		// A marker whose entity cannot be found keeps its last placement.
		if (C_BaseEntity *entity = cl_entitylist->GetEntityAtIndex(marker.m_iEntityIndex))
		{
			marker.m_vPosition = entity->GetAbsoluteOrigin();
			marker.m_vAngles = entity->GetAbsoluteAngles();
		}
	}

	if (IGameResources *resources = GetGameResources())
	{
		// Clearing health and team first keeps slots without a connected player from being drawn.
		// It also makes the comparison below differ for members of playing teams, so they take
		// their team's current icon and colour on each paint.
		for (MapPlayer &player : m_Players)
		{
			player.m_iHealth = 0;
			player.m_iTeam = TEAM_SPECTATOR;
		}
		const int maxClients = gpGlobals ? gpGlobals->m_nMaxClients : 0;
		for (int i = 1; i <= maxClients && i <= kMaxPlayers; ++i)
		{
			MapPlayer &player = m_Players[i - 1];
			if (resources->IsPlayerConnected(i))
			{
				player.m_iHealth = resources->IsPlayerAlive(i) ? resources->PlayerHealthOf(i) : 0;
				const int team = resources->PlayerTeamOf(i);
				if (team != player.m_iTeam)
					TakeTeam(player, team);
			}
			C_BasePlayer *entity = GetClientPlayerByIndex(i);
			// A dormant player sends no fresh position, so the record keeps the last one known.
			if (entity && !entity->IsDormantNow())
				SetPlayerPlacement(i - 1, entity->GetEyePoint(), entity->GetEyeOrientation());
		}
	}

	// Tracks are sampled after the positions above are fresh. The drawing order is the stacking
	// order: the image lies at the bottom and the view marker on top.
	UpdateTracks();
	DrawMapImage();
	DrawTracks();
	DrawMarkers();
	DrawPlayers();
	DrawViewMarker();
}

void CMapOverview::DrawMapImage()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (m_nMapTexture < 0 || !surface)
		return;
	// Each row holds a corner's x and y in map units, then its texture coordinates.
	static const float kCorners[4][4] = {
		{0.0f, 0.0f, 0.0f, 0.0f}, {1023.0f, 0.0f, 1.0f, 0.0f}, {1023.0f, 1023.0f, 1.0f, 1.0f}, {0.0f, 1023.0f, 0.0f, 1.0f}};
	vgui::SurfaceVertex points[4];
	for (int i = 0; i < 4; ++i)
	{
		const Vector2D at = OverviewToPanel(Vector2D(kCorners[i][0], kCorners[i][1]));
		points[i] = {at.x, at.y, kCorners[i][2], kCorners[i][3]};
	}
	surface->DrawSetTexture(m_nMapTexture);
	// An overview_alpha of 0.5 gives 127.
	surface->DrawSetColor(255, 255, 255, ClampToInt(overview_alpha.GetFloat() * 255.0f));
	surface->DrawTexturedPolygon(4, points);
}

void CMapOverview::DrawTracks()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (m_flTrackInterval <= 0.0f || !surface)
		return;
	for (MapPlayer &player : m_Players)
	{
		if (!CanSeePlayer(&player))
			continue;
		// The first point is the current position, not the last sample, so the line reaches the
		// player between samples.
		player.m_Track[0] = WorldToOverview(player.m_vPosition);
		for (int i = 0; i < kTrackLength - 1; ++i)
		{
			const Vector2D &next = player.m_Track[i + 1];
			if (next.x == 0.0f && next.y == 0.0f)
				break;
			const Vector2D a = OverviewToPanel(player.m_Track[i]);
			const Vector2D b = OverviewToPanel(next);
			// The distance is in panel pixels, and 16384 is 128 squared. The negated test also
			// skips a distance that is no number. Older pieces beyond a skipped one are still
			// drawn.
			const float dx = a.x - b.x, dy = a.y - b.y;
			// A jump (a respawn) is no track.
			if (!(dx * dx + dy * dy < 16384.0f))
				continue;
			const Color &c = player.m_Color;
			// The track fades with age: piece 0 has alpha 255, piece 10 has 170 and piece 30
			// reaches 0.
			surface->DrawSetColor(c.r(), c.g(), c.b(), static_cast<int>(255.0f - 8.5f * static_cast<float>(i)));
			surface->DrawLine(PanelPixel(a.x), PanelPixel(a.y), PanelPixel(b.x), PanelPixel(b.y));
		}
	}
}

void CMapOverview::DrawMarkers()
{
	if (vgui::ISurface *surface = vgui::SurfaceService())
		surface->DrawSetTextFont(m_hFont);
	for (int i = 0; i < m_Markers.Count(); ++i)
	{
		// Works on a copy, so the values set only for drawing do not get into the stored marker.
		// The text pointer leads into this copy and is good for this pass of the loop.
		MapObject record = m_Markers[i];
		record.m_pDrawText = record.m_szText[0] ? record.m_szText : nullptr;
		record.m_StatusColor = record.m_Color;
		// The marker's yaw of 90 cancels the quarter turn a rotated map gets in OverviewToPanel,
		// so the icon stands upright while the map angle is locked.
		if ((record.m_iFlags & kMarkerRotated) && m_bRotateMap)
			record.m_vAngles.y = 90.0f;
		DrawIconRecord(record);
	}
}

void CMapOverview::DrawPlayers()
{
	if (vgui::ISurface *surface = vgui::SurfaceService())
		surface->DrawSetTextFont(m_hFont);
	for (const MapPlayer &player : m_Players)
	{
		if (!CanSeePlayer(&player) || player.m_iHealth <= 0)
			continue;
		MapObject record;
		memset(static_cast<void *>(&record), 0, sizeof(record));
		record.m_iIcon = player.m_iIcon;
		record.m_Color = player.m_Color;
		record.m_vPosition = player.m_vPosition;
		record.m_vAngles = player.m_vAngles;
		record.m_flSize = m_flPlayerIconSize;
		// A health of 75 becomes a bar filled to 0.75, and -1 leaves the bar out.
		record.m_flStatus = (m_bShowHealth && CanSeePlayerHealth(&player)) ? static_cast<float>(player.m_iHealth) * 0.01f
																		   : -1.0f;
		record.m_StatusColor = Color(0, 255, 0, 255);
		record.m_pDrawText = (m_bShowNames && CanSeePlayerName(&player)) ? player.m_szName : nullptr;
		DrawIconRecord(record);
	}
}

void CMapOverview::DrawViewMarker()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	// Uses the unclamped centre, so near the edge of the map this small square moves away from the
	// panel's middle.
	const Vector2D at = OverviewToPanel(m_vMapCentre);
	surface->DrawSetColor(255, 0, 0, 255);
	surface->DrawFilledRect(PanelPixel(at.x - 2.0f), PanelPixel(at.y - 2.0f), PanelPixel(at.x + 2.0f), PanelPixel(at.y + 2.0f));
}

// Only the centre decides whether a record is drawn: outside the panel nothing appears and false
// is returned. The condition is negated as a whole so that a centre that is no number is refused
// as well.
bool CMapOverview::DrawIconRecord(const MapObject &record)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	const Vector2D centre = OverviewToPanel(WorldToOverview(record.m_vPosition));
	if (!surface || !(centre.x >= 0.0f && centre.x < static_cast<float>(Width()) && centre.y >= 0.0f &&
						 centre.y < static_cast<float>(Height())))
		return false;

	static const float kCorners[4][4] = {
		{-1.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, -1.0f, 1.0f, 1.0f}, {-1.0f, -1.0f, 0.0f, 1.0f}};
	vgui::SurfaceVertex points[4];
	for (int i = 0; i < 4; ++i)
	{
		// The size is half the icon's side in world units, so 64 covers 128. Corners are turned
		// and converted as world points, which makes icons grow and shrink with the map.
		Vector corner(kCorners[i][0] * record.m_flSize, kCorners[i][1] * record.m_flSize, 0.0f), turned;
		VectorRotateYaw(corner, record.m_vAngles.y, turned);
		const Vector2D at = OverviewToPanel(WorldToOverview(record.m_vPosition + turned));
		points[i] = {at.x, at.y, kCorners[i][2], kCorners[i][3]};
	}
	surface->DrawSetTexture(record.m_iIcon);
	surface->DrawSetColor(255, 255, 255, 255);
	surface->DrawTexturedPolygon(4, points);

	const int x = PanelPixel(centre.x), y = PanelPixel(centre.y);
	const int r = IconPixelRadius(record.m_flSize);
	// Text goes under the icon: with y 100 and radius 8 it starts at 112, or at 115 when a bar is
	// drawn.
	int textY = y + r + 4;
	if (record.m_flStatus >= 0.0f && record.m_flStatus <= 1.0f)
	{
		surface->DrawSetColor(0, 0, 0, 255);
		surface->DrawFilledRect(x - r, y - 1, x + r, y + 1);
		surface->DrawSetColor(record.m_StatusColor);
		// Fills from the left over the black bar: with r 8 and status 0.5, 8 of the 16 pixels are
		// coloured.
		surface->DrawFilledRect(x - r, y - 1, x - r + static_cast<int>(2.0f * r * record.m_flStatus), y + 1);
		textY += 3;
	}
	if (record.m_pDrawText)
	{
		wchar text[64];
		WidenText(record.m_pDrawText, text, sizeof(text));
		const int length = WideTextLength(text);
		const int textX = x - MeasureWideTextWidth(m_hFont, text) / 2;
		surface->DrawSetTextFont(m_hFont);
		// The text is printed twice, first in black one pixel to the right as a shadow, then in
		// its own colour on top.
		surface->DrawSetTextColor(0, 0, 0, 255);
		surface->DrawSetTextPos(textX + 1, textY);
		surface->DrawPrintText(text, length);
		surface->DrawSetTextColor(record.m_Color);
		surface->DrawSetTextPos(textX, textY);
		surface->DrawPrintText(text, length);
	}
	return true;
}
