// CMapOverview: a top-down picture of the current map with the players on
// it (team-coloured icons with name and health bar), fading tracks behind
// them and markers for other objects. A HUD element and a panel in one
// object; its panel always answers the name "overview".
//
// Coordinates: world units; overview pixels of the map picture scaled to
// 1024 x 1024 (x right, y down, (512, 512) the centre); panel pixels.
//
// The map file "resource/overviews/<map>.txt" (path id "GAME") gives
// "material" (a square picture), "pos_x"/"pos_y" (world x of the picture's
// left edge, world y of its top edge, integers), "scale" (world units per
// overview pixel, 1.0), "rotate" (non-zero: turned by 90 degrees while the
// map angle is locked) and "zoom" (the map's full zoom, 1.0). A map name
// with '/', '\\', ':' or ".." loads nothing; a scale of 0 or one that is no
// number, and a full zoom times zoom of 0 or less or no number, count as
// 1.0, so that no transform divides by zero or truncates infinity.
//
// There is one overview at a time (g_pMapOverview, set by the constructor,
// cleared by the destructor); "overview_zoom" and "overview_mode" address
// it and do nothing without one. The game's client mode makes one HUD
// element "CMapOverview". Player events with an index outside 0..31 or an
// unknown user id are ignored; names are cut to 31 characters.
#pragma once

#include "client/hud/hudelement.h"
#include "panels/panel.h"
#include "tier1/color.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"
#include "tier1/vector2d.h"

#include <map>
#include <string>

class KeyValues;
class C_BasePlayer;

class CMapOverview : public CHudElement, public vgui::Panel
{
public:
	static constexpr int kMaxPlayers = 32;
	static constexpr int kMaxTeams = 32;
	static constexpr int kTrackLength = 30;
	static constexpr int kMarkerRotated = 1; // marker flag: fixed yaw 90 on a rotated map
	static constexpr float kOverviewSize = 1024.0f;

	struct MapPlayer
	{
		int m_iIndex; // entity index - 1, as the player events give it
		int m_iUserID;
		int m_iIcon;
		Color m_Color;
		char m_szName[32];
		int m_iTeam;
		int m_iHealth;
		Vector m_vPosition;
		QAngle m_vAngles;
		Vector2D m_Track[kTrackLength]; // [0] newest; (0, 0) ends the track
	};

	// A marker, and the drawing record of a player icon.
	struct MapObject
	{
		int m_iObjectID;
		int m_iEntityIndex; // 0: follows no entity
		int m_iIcon;
		Color m_Color;
		char m_szText[32];
		Vector m_vPosition;
		QAngle m_vAngles;
		float m_flEndTime; // game time; -1 for none
		float m_flSize;	   // half the icon's edge, world units
		float m_flStatus;  // -1 none; 0..1 draws a bar
		Color m_StatusColor;
		int m_iFlags;
		const char *m_pDrawText; // drawing records only
	};

	explicit CMapOverview(const char *elementName);
	~CMapOverview() override;

	const char *ElementClassName() override { return "CMapOverview"; }
	static const char *StaticClassName() { return "CMapOverview"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	// CHudElement.
	void FireGameEvent(IGameEvent *event) override;
	void InitElement() override;
	void ResetElement() override;
	bool WantsToDraw() override;

	virtual void ApplyOverviewData(KeyValues *data);
	virtual void RefreshSettings();
	virtual bool IsRefreshDue();
	virtual bool OverviewQuery() { return false; }
	virtual void SetShown(bool state);
	virtual float ZoomValue() { return m_fZoom; }
	virtual int OverviewMode() { return m_nMode; }
	virtual void SetShowNames(bool state) { m_bShowNames = state; }
	virtual void SetShowHealth(bool state) { m_bShowHealth = state; }
	virtual void SetTrackInterval(float interval) { m_flTrackInterval = interval; }
	virtual void SetPlayerPlacement(int record, const Vector &position, const QAngle &angles);
	virtual void LoadMapOverview(const char *mapName);
	virtual void SetOverviewTime(float time) { m_flTime = time; }
	virtual void SetOverviewMode(int mode);
	virtual bool SetTeamColour(int team, Color colour);
	virtual void SetFollowViewAngle(bool state) { m_bFollowAngle = state; }
	virtual void SetFollowEntity(int entityIndex) { m_nFollowEntity = entityIndex; }
	virtual void SetMapCentre(const Vector2D &centre);
	virtual void SetMapAngle(float angle) { m_flMapAngle = angle; }
	virtual Vector2D WorldToOverview(const Vector &world);
	virtual int AddMarker(const char *iconFile, int entityIndex, float lifetime);
	virtual void SetMarkerIcon(int id, const char *iconFile, float size);
	virtual void SetMarkerText(int id, const char *text, Color colour);
	virtual void SetMarkerStatus(int id, float status, Color colour);
	virtual void SetMarkerPlacement(int id, const Vector &position, const QAngle &angles);
	virtual void AddMarkerFlags(int id, int bits);
	virtual void SetMarkerFlags(int id, int flags);
	virtual void RemoveMarker(int id);
	virtual void RemoveEntityMarker(int entityIndex);
	virtual bool CanSeePlayer(const MapPlayer *player);
	virtual bool CanSeePlayerHealth(const MapPlayer *player);
	virtual bool CanSeePlayerName(const MapPlayer *player);
	virtual void DrawViewMarker();
	virtual void DrawMarkers();
	virtual void DrawMapImage();
	virtual void DrawPlayers();
	virtual void DrawTracks();
	virtual void UpdateTracks();
	virtual void ResetRoundState();
	virtual void ClearTeamTables();
	virtual void FitToSpectatorBar();
	virtual bool DrawIconRecord(const MapObject &record);

	// vgui::Panel.
	const char *PanelName() override { return "overview"; }
	void ApplyScheme(vgui::IScheme *scheme) override;
	void HandleThink() override;
	void HandleMousePressed(vgui::MouseCode) override {}
	void PaintContents() override;

	// Overview point to panel point, with the panel's size.
	Vector2D OverviewToPanel(const Vector2D &point);
	// The icon's radius in panel pixels for a size in world units.
	int IconPixelRadius(float size);

	// What the overview holds, for its callers and tests.
	const MapPlayer &PlayerRecord(int index) const { return m_Players[index]; }
	const CUtlVector<MapObject> &Markers() const { return m_Markers; }
	int MapTexture() const { return m_nMapTexture; }
	const Vector2D &MapCentre() const { return m_vMapCentre; }
	const Vector2D &ClampedMapCentre() const { return m_vClampedCentre; }
	float FullZoom() const { return m_flFullZoom; }
	float Scale() const { return m_flScale; }
	int FollowEntity() const { return m_nFollowEntity; }
	bool FollowsViewAngle() const { return m_bFollowAngle; }
	bool ShowsNames() const { return m_bShowNames; }
	bool ShowsHealth() const { return m_bShowHealth; }
	float TrackInterval() const { return m_flTrackInterval; }
	int LoadCount() const { return m_nLoads; }

	float m_fZoom; // animatable as "zoom"

	// The level's overview image and icons are freed when it ends.
	void HandleLevelEnd() override;

private:
	// Frees the map image's texture id (none then: -1).
	void FreeMapImage();
	MapPlayer *PlayerByUserID(int userId);
	MapObject *MarkerByID(int id);
	int IconTexture(const char *file);
	// The record's team, icon and colour from the team tables.
	void TakeTeam(MapPlayer &player, int team);
	static void ClearTrack(MapPlayer &player);
	// s = full zoom * zoom, 1.0 when that is 0 or less or no number.
	float ZoomProduct() const;
	void PlaySequence(const char *name);

	MapPlayer m_Players[kMaxPlayers];
	CUtlVector<MapObject> m_Markers;
	int m_nNextObjectID = 1;
	int m_nMode = 0;
	float m_flPlayerIconSize = 64.0f;
	vgui::FontId m_hFont = 0;
	int m_nMapTexture = -1;
	KeyValues *m_pMapKeys = nullptr;
	Vector2D m_vOrigin{0.0f, 0.0f};
	float m_flScale = 1.0f;
	bool m_bRotateMap = false;
	float m_flFullZoom = 1.0f;
	int m_nFollowEntity = 0;
	bool m_bFollowAngle = false;
	Vector2D m_vMapCentre{512.0f, 512.0f};
	Vector2D m_vClampedCentre{512.0f, 512.0f};
	float m_flMapAngle = 0.0f;
	bool m_bShowNames = true;
	bool m_bShowHealth = true;
	float m_flTrackInterval = 1.0f;
	float m_flTime = 0.0f;
	float m_flNextTrackTime = 0.0f;
	float m_flNextRefreshTime = 0.0f;
	Color m_TeamColors[kMaxTeams];
	int m_TeamIcons[kMaxTeams];
	std::map<std::string, int> m_IconTextures;
	int m_nLoads = 0;
};

extern CMapOverview *g_pMapOverview;
