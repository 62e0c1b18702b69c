// CHudGame ("HudGame"): the game's status element over the whole screen.
// Every frame it draws the compass strip from the local player's yaw; while
// a round runs, the objective beacons of the game type (ghost, retrieval
// zones and — for the ghost's carrier once the scan completes — enemies
// within 1800 units; escape points for the defending team of a VIP round);
// at a round end the result image with its sound and the MVP text; during
// the freeze period a boot screen with a hint image and flickering text.
// It reads the game's rules, the local player, the player resource and the
// ghost, retrieval and escape point lists, and sends nothing.
//
// Time is the client's game time. Draws nothing without a local game
// player or the game's rules; networked values that pick a table entry
// (`m_iGameHud`, `m_iMVP`, teams) are range-checked first.
#pragma once

#include "client/hud/hudelement.h"
#include "engine/vgui/vguitypes.h"
#include "panels/panel.h"
#include "tier1/color.h"
#include "tier1/vector.h"

class C_ZYRPlayer;
class C_ZYRGameRules;

class CHudGame : public CHudElement, public vgui::Panel
{
public:
	explicit CHudGame(const char *elementName);
	~CHudGame() override;

	const char *ElementClassName() override { return "CHudGame"; }
	static const char *StaticClassName() { return "CHudGame"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	void InitElement() override { ResetElement(); }
	// Reset, then the whole screen.
	void InitForVideoMode() override;
	// Ring phases 0.2, 0.4, 0.6, 0.8; the pulse at 0 rising at 0.333 a
	// second; the previous think now.
	void ResetElement() override;

	void ApplyScheme(vgui::IScheme *scheme) override;
	void HandleThink() override { UpdateBeaconAnimation(); }
	void PaintBackdrop() override {}
	void PaintContents() override { Paint(); }

	// The beacon rings and the pulse advance by the time since the last
	// think (a gap above 1 s counts as 0.1 s).
	void UpdateBeaconAnimation();
	void Paint();

	// The compass marks' text alpha for a fraction across the strip.
	static int CompassAlpha(float fraction);
	// The round-end image's alpha t seconds after the round ended.
	static int RoundEndAlpha(float t);
	// The whole metres of a distance in inches.
	static int Metres(float inches);
	// The centredness of a screen point clamped into the screen: 0 at the
	// edges, 180 at the centre.
	static int Centredness(int x, int y, int wide, int tall);
	// Beacon fade of an enemy at that distance: 1 within 1350, then down to
	// 0 at 1800.
	static float EnemyFade(float distance);

	// The fonts from the layout ("NumberFont", "MVPFont", "BootFont").
	vgui::FontId m_hNumberFont = 0;
	vgui::FontId m_hMVPFont = 0;
	vgui::FontId m_hBootFont = 0;

	float m_flFrameTime = 0.0f;
	float m_flPrevThinkTime = 0.0f;
	float m_flRingPhase[4] = {0.2f, 0.4f, 0.6f, 0.8f};
	float m_flPulse = 0.0f;
	float m_flPulseRate = 0.333f;
	int m_iScanCounter = 0;
	float m_flScanTime = 0.0f;
	int m_iLastGameHud = -1;
	float m_flStateChangeTime = 0.0f;
	bool m_bRoundEndSoundArmed = false;
	bool m_bGhostPickupArmed = false;
	bool m_bGhostEquipArmed = false;
	bool m_bNewHintArmed = true;

private:
	enum Texture
	{
		TEX_ROUNDEND_TIE,
		TEX_ROUNDEND_VODADI,
		TEX_ROUNDEND_DIZ,
		TEX_BEACON_CIRCLE,
		TEX_BEACON_ARROW,
		TEX_BEACON_ENEMY,
		TEX_SCAN0,
		TEX_SCAN1,
		TEX_SCAN2,
		TEX_SCAN3,
		TEX_HINT,
		TEX_COUNT
	};

	void DrawCompass(C_ZYRPlayer *player);
	void DrawGhostDisplay(C_ZYRPlayer *player);
	void DrawGhostScan();
	void DrawEnemyBeacons(C_ZYRPlayer *player);
	void DrawGhostBeacons(C_ZYRPlayer *player);
	void DrawRetrievalZoneBeacons(C_ZYRPlayer *player);
	void DrawEscapePointBeacons(C_ZYRPlayer *player);
	void DrawRoundEnd(C_ZYRPlayer *player, const char *sound, Texture image);
	void DrawMVPMessage(C_ZYRGameRules *rules);
	void DrawBootScreen();

	void DrawTexture(Texture texture, Color colour, int x0, int y0, int x1, int y1);
	void DrawRings(Texture texture, Color colour, int x, int y);
	// The distance text under a beacon whose centredness is above 150.
	void DrawDistanceText(const char *format, float distance, int x, int y, int centredness);
	void DrawText(vgui::FontId font, Color colour, int x, int y, const wchar *text, int length);
	// The local team's colour from the player resource.
	Color LocalTeamColour(int team);
	float PulseScale() const { return m_flPulse < 0.33f ? 0.33f : m_flPulse; }

	vgui::TextureId m_Textures[TEX_COUNT];
};
