/*
 * Draws the game's status display afresh on every paint, from the rules, the local player and the
 * objective lists. Each think first advances the ring phases, the pulse and the frame time, which
 * the drawing code then reads. Paint picks the displays by the rules' HUD state and game type; the
 * beacon displays project world positions to the screen and share helpers for textures, rings and
 * distance text. Armed flags are set in one state and spent in another, so that a sound or a new
 * hint image comes once per occasion. Round-end fades count from the paint that first sees a new
 * HUD state.
 */
#include "client/hud/hudgame.h"

#include <cmath>
#include <cstdio>

#include "client/core/cliententitylist.h"
#include "client/core/clientmode.h"
#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/game/zyrgamerules.h"
#include "client/game/zyrmodemanager.h"
#include "client/game/zyrobjectives.h"
#include "client/game/zyrplayer.h"
#include "client/hud/hud.h"
#include "client/menus/baseviewport.h"
#include "client/world/igameresources.h"
#include "engine/edict.h"
#include "game_shared/game/zyrteams.h"
#include "game_shared/player/zyrghost.h"
#include "game_shared/util/gametime.h"
#include "game_shared/game/zyrgamestate.h"
#include "game_shared/game/zyrweaponalias.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/messagemap.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

DECLARE_HUDELEMENT_DEPTH(CHudGame, 62);

namespace
{
// Serves both as the cut-off in DrawEnemyBeacons and as the full scale of EnemyFade, so a beacon
// has faded to 0 just where it stops being drawn.
constexpr float kEnemyRange = 1800.0f;

// Indexed by the Texture enum: both must keep the same order and length, since the constructor
// loads entry i into m_Textures[i]. The null entry gets a texture id but no file there.
const char *const kTextureFiles[] = {
	"vgui/hud/roundend_tie",
	"vgui/hud/roundend_vodadi",
	"vgui/hud/roundend_diz",
	"vgui/hud/ctg/g_beacon_circle",
	"vgui/hud/ctg/g_beacon_arrow_down",
	"vgui/hud/ctg/g_beacon_enemy",
	"vgui/hud/ctg/g_gscan_00",
	"vgui/hud/ctg/g_gscan_01",
	"vgui/hud/ctg/g_gscan_02",
	"vgui/hud/ctg/g_gscan_03",
	nullptr, // the hint image: loaded at each boot screen
};

// The scan image's frame for each scan counter value 0..30.
const int kScanFrames[31] = {0, 0, 1, 1, 1, 2, 3, 3, 3, 3, 2, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 3, 3, 0, 0,
	0, 1};

// One compass mark: it shows while the heading lies in lo..hi, at the
// fraction (heading - offset) / 90; below the wrap (headings 0..wrapHigh)
// the fraction is (heading + wrapAdd) / 90 instead.
struct CompassMark
{
	const wchar *label;
	int lo, hi, offset;
	int wrapHigh; // -1: no wrapped part
	int wrapAdd;
};
// The wrapped part carries a mark on across north without a jump. For "N", heading 350 gives 350 -
// 315 = 35, heading 0 gives 0 + 45 = 45 (the middle of the strip) and heading 10 gives 55, each
// out of 90.
const CompassMark kCompassMarks[16] = {
	{u"N", 315, 359, 315, 45, 45},
	{u"|", 338, 359, 338, 68, 23},
	{u"NW", 0, 90, 0, -1, 0},
	{u"|", 23, 113, 23, -1, 0},
	{u"W", 45, 135, 45, -1, 0},
	{u"|", 68, 158, 68, -1, 0},
	{u"SW", 90, 180, 90, -1, 0},
	{u"|", 113, 203, 112, -1, 0},
	{u"S", 135, 225, 135, -1, 0},
	{u"|", 158, 248, 158, -1, 0},
	{u"SE", 180, 270, 180, -1, 0},
	{u"|", 203, 293, 203, -1, 0},
	{u"E", 225, 315, 225, -1, 0},
	{u"|", 248, 338, 248, -1, 0},
	{u"NE", 270, 360, 270, 0, 90},
	{u"|", 293, 359, 292, 22, 68},
};

const char *const kBootTexts[29] = {
	".Init sequence started",
	".Muxing input signals",
	".Charging flux capacitor",
	".Downloading update",
	".ASSERT",
	".Zero divide warning",
	".Updating firmware",
	".Booting combat readiness systems",
	".Configuring firewalls",
	".Testing neural weapon link sequencing",
	".Compensating for combat network latency",
	".Boosting comm signal",
	".Repairing netsplit",
	".Staging interrupts",
	".Rebooting command module",
	".Checking ROE subsystem",
	".Initializing RUVODI(TM) system intercepts",
	".HHOS",
	".Linking to local systems",
	".Analyzing signal cross talk",
	".Loading runtime combat libraries",
	".Warning, this has been code depreciated",
	".Code 0x0",
	".Reconfiguring threads for optimal speed",
	".Reference count not zero",
	".Garbage collection",
	".Defraging memory",
	".Sleeping",
	".Entering critical section",
};

// The boot text shown and when it changes next: one for the process.
int s_iBootText = 0;
float s_flNextBootText = 0.0f;

int WideLength(const wchar *text)
{
	int length = 0;
	while (text[length])
		++length;
	return length;
}

vgui::Panel *HudParent()
{
	// The client mode's viewport once it is a panel.
	ClientModeZYRNormal *mode = GetClientModeZYRNormal();
	CBaseViewport *viewport = mode ? mode->GetViewportPanel() : nullptr;
	// Checked at run time: no mode, no viewport, or a viewport that is not a Panel all give a null
	// parent.
	return dynamic_cast<vgui::Panel *>(viewport);
}

// The accessors hand the animation variable code the address of a font member. The cast has to go
// through CHudGame because Panel is its second base, so the two pointers may differ; the panel
// passed in must really be a CHudGame.
void *AccessNumberFont(vgui::Panel *panel)
{
	return &static_cast<CHudGame *>(panel)->m_hNumberFont;
}
void *AccessMVPFont(vgui::Panel *panel)
{
	return &static_cast<CHudGame *>(panel)->m_hMVPFont;
}
void *AccessBootFont(vgui::Panel *panel)
{
	return &static_cast<CHudGame *>(panel)->m_hBootFont;
}
} // namespace

CHudGame::CHudGame(const char *elementName) : CHudElement(elementName), vgui::Panel(HudParent(), "HudGame")
{
	// The static initialiser runs once per process, at the first construction, so further
	// instances do not register the message map and the font variables again.
	static bool s_Registered = [] {
		vgui::ChainPanelMessageMap("CHudGame", "Panel", &CHudGame::StaticClassName);
		vgui::DeclarePanelAnimClass("CHudGame", "Panel", &CHudGame::StaticClassName);
		vgui::AddPanelAnimVar("CHudGame", {"NumberFont", "m_hNumberFont", "vgui::HFont", "ZHudOCRSmall",
											  &AccessNumberFont});
		vgui::AddPanelAnimVar("CHudGame", {"MVPFont", "m_hMVPFont", "vgui::HFont", "MVP", &AccessMVPFont});
		vgui::AddPanelAnimVar("CHudGame", {"BootFont", "m_hBootFont", "vgui::HFont", "BOOT", &AccessBootFont});
		return true;
	}();
	(void)s_Registered;
	SetHideFlags(HUD_HIDE_ALL);
	m_flPrevThinkTime = Now();
	vgui::ISurface *surface = vgui::SurfaceService();
	for (int i = 0; i < TEX_COUNT; ++i)
	{
		m_Textures[i] = surface ? surface->CreateNewTextureID(false) : -1;
		if (surface && kTextureFiles[i])
			surface->DrawSetTextureFile(m_Textures[i], kTextureFiles[i], true, false);
	}
}

CHudGame::~CHudGame() = default;

vgui::PanelMessageMap *CHudGame::ClassMessageMap()
{
	// Looked up once and kept. The name has to match the one the constructor registers, or this
	// would be a different map.
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CHudGame");
	return s_pMap;
}

vgui::PanelAnimVarMap *CHudGame::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CHudGame");
	return s_pMap;
}

void CHudGame::InitForVideoMode()
{
	ResetElement();
	PlaceAndResize(0, 0, QueryScreenWidth(), QueryScreenHeight());
}

// Spreads the four rings over the cycle so that they do not grow in step. The armed flags, the
// scan counter and the round-end time keep their values.
void CHudGame::ResetElement()
{
	for (int i = 0; i < 4; ++i)
		m_flRingPhase[i] = 0.2f * static_cast<float>(i + 1);
	m_flPrevThinkTime = Now();
	m_flPulse = 0.0f;
	m_flPulseRate = 0.333f;
}

void CHudGame::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Panel::ApplyScheme(scheme);
	PlaceAndResize(0, 0, QueryScreenWidth(), QueryScreenHeight());
}

void CHudGame::UpdateBeaconAnimation()
{
	const float now = Now();
	// The raw gap is stored, because the ghost scan adds it up; only the ring and pulse animation
	// uses the limited step.
	m_flFrameTime = now - m_flPrevThinkTime;
	const float step = m_flFrameTime > 1.0f ? 0.1f : m_flFrameTime;
	for (float &phase : m_flRingPhase)
	{
		// A ring takes 2 s from centre to full size. The step is at most 1 s, so a phase grows by
		// at most 0.5 and one subtraction is enough to bring it back into range.
		phase += step * 0.5f;
		if (phase > 1.0f)
			phase -= 1.0f;
	}
	m_flPulse += step * m_flPulseRate;
	if (m_flPulse > 1.0f)
	{
		// The pulse is put back on the limit before the rate turns round. Left beyond it, a
		// shorter next step could fail to bring it back inside, and the rate would flip again and
		// stick there. One way takes about 3 s.
		m_flPulse = 1.0f;
		m_flPulseRate = -m_flPulseRate;
	}
	else if (m_flPulse < 0.0f)
	{
		m_flPulse = 0.0f;
		m_flPulseRate = -m_flPulseRate;
	}
	m_flPrevThinkTime = now;
}

// Brightest in the middle of the strip: fraction 0.5 gives 160, 0.25 gives 85, and the ends 0 and
// 1 give 10. Fractions outside 0..1 would soon turn negative, which the mark table prevents.
int CHudGame::CompassAlpha(float fraction)
{
	return static_cast<int>(160.0f - std::fabs(fraction - 0.5f) * 300.0f);
}

// Hidden for the first second, up to 155 during the next, held until 6 s, then gone by 7 s. For
// example 1.5 s and 6.5 s both give 77. Later times go negative and are held at 0.
int CHudGame::RoundEndAlpha(float t)
{
	float alpha;
	if (t <= 1.0f)
		alpha = 0.0f;
	else if (t < 2.0f)
		alpha = 155.0f * (t - 1.0f);
	else if (t <= 6.0f)
		alpha = 155.0f;
	else
		alpha = 155.0f - (t - 6.0f) * 155.0f;
	const int value = static_cast<int>(alpha);
	return value < 0 ? 0 : value;
}

// Goes from inches to feet to yards to metres and drops the remainder: 1800 inches are 150 feet,
// 50 yards, 45.72 metres, so 45.
int CHudGame::Metres(float inches)
{
	return static_cast<int>(inches * 0.083333336f * 0.33333334f * 0.9144f);
}

// Each axis adds up to 90, falling linearly from the middle to the edges. On a 640 by 480 screen
// the point (160, 240) gets 45 + 90 = 135. A screen without width or height gives 0, which also
// avoids dividing by zero.
int CHudGame::Centredness(int x, int y, int wide, int tall)
{
	x = x < 0 ? 0 : (x > wide ? wide : x);
	y = y < 0 ? 0 : (y > tall ? tall : y);
	const float halfWide = static_cast<float>(wide) * 0.5f;
	const float halfTall = static_cast<float>(tall) * 0.5f;
	if (halfWide <= 0.0f || halfTall <= 0.0f)
		return 0;
	const int cx = x <= wide / 2 ? static_cast<int>(static_cast<float>(x) / halfWide * 90.0f)
								 : static_cast<int>((1.0f - (static_cast<float>(x) - halfWide) / halfWide) * 90.0f);
	const float cy = y <= tall / 2 ? static_cast<float>(y) / halfTall * 90.0f
								   : (1.0f - (static_cast<float>(y) - halfTall) / halfTall) * 90.0f;
	return static_cast<int>(static_cast<float>(cx) + cy);
}

// The last quarter of the range fades out: at 1575 units the range is 0.875, giving 1 - 0.125 * 4
// = 0.5. Beyond 1800 the result would be negative, so the caller skips such enemies first.
float CHudGame::EnemyFade(float distance)
{
	const float range = distance / kEnemyRange;
	return range < 0.75f ? 1.0f : 1.0f - (range - 0.75f) * 4.0f;
}

void CHudGame::DrawTexture(Texture texture, Color colour, int x0, int y0, int x1, int y1)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	surface->DrawSetColor(colour);
	surface->DrawSetTexture(m_Textures[texture]);
	surface->DrawTexturedRect(x0, y0, x1, y1);
}

void CHudGame::DrawText(vgui::FontId font, Color colour, int x, int y, const wchar *text, int length)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	surface->DrawSetTextFont(font);
	surface->DrawSetTextColor(colour);
	surface->DrawSetTextPos(x, y);
	surface->DrawPrintText(text, length);
}

// A ring grows to a 64 pixel radius while it fades out: at phase 0.5 the radius is 32 and the
// alpha 100 times the pulse scale. That scale never drops below 0.33, so the rings do not vanish
// when the pulse is at 0.
void CHudGame::DrawRings(Texture texture, Color colour, int x, int y)
{
	const float k = PulseScale();
	for (float phase : m_flRingPhase)
	{
		const int r = static_cast<int>(phase * 64.0f);
		const int alpha = static_cast<int>((200.0f - phase * 200.0f) * k);
		DrawTexture(texture, Color(colour.r(), colour.g(), colour.b(), alpha), x - r, y - r, x + r, y + r);
	}
}

// Shows the text only when the beacon is near the middle of the screen. The alpha rises by 6 per
// point above 150, before the pulse scale: 160 gives 60, the maximum of 180 gives 180. The format
// must take exactly one int.
void CHudGame::DrawDistanceText(const char *format, float distance, int x, int y, int centredness)
{
	if (centredness <= 150)
		return;
	char text[128];
	snprintf(text, sizeof(text), format, Metres(distance));
	wchar wide[128];
	// The limit passed is the buffer's size in bytes, not in characters.
	V_Utf8ToWideBounded(text, wide, static_cast<int>(sizeof(wide)));
	const int alpha = static_cast<int>(static_cast<float>(static_cast<int>((centredness - 150) * 6)) * PulseScale());
	DrawText(m_hNumberFont, Color(200, 200, 200, alpha), x - MeasureWideTextWidth(m_hNumberFont, wide) / 2, y + 64,
		wide, WideLength(wide));
}

// Without a player resource the colour is fully transparent black. DrawRings and the arrow drawing
// replace the alpha, so their shapes then come out black rather than hidden.
Color CHudGame::LocalTeamColour(int team)
{
	IGameResources *resources = GetGameResources();
	return resources ? resources->TeamColourOf(team) : Color(0, 0, 0, 0);
}

void CHudGame::Paint()
{
	C_ZYRPlayer *player = C_ZYRPlayer::LocalZYRPlayer();
	C_ZYRGameRules *rules = ZYRGameRules();
	if (!player || !rules)
		return;
	DrawCompass(player);
	const float now = Now();
	// Has to come before the switch, since the round-end image and the MVP text take their fade
	// from this time. An early return above leaves the last state alone, so the change is noticed
	// at the next full paint.
	if (rules->m_iGameHud != m_iLastGameHud)
		m_flStateChangeTime = now;
	switch (rules->m_iGameHud)
	{
	case ZYR_HUD_NONE:
		if (rules->m_iGameType == ZYR_GAMETYPE_CTG)
			DrawGhostDisplay(player);
		else if (rules->m_iGameType == ZYR_GAMETYPE_VIP)
		{
			// Any attacking team other than TEAM_VODADI makes TEAM_VODADI the defender. The
			// attackers get no escape point beacons.
			const int defending = rules->m_iAttackingTeam == TEAM_VODADI ? TEAM_DIZ : TEAM_VODADI;
			if (player->GetTeamNumberValue() == defending)
				DrawEscapePointBeacons(player);
		}
		break;
	case ZYR_HUD_DRAW:
		DrawRoundEnd(player, "HUD.Draw", TEX_ROUNDEND_TIE);
		break;
	case ZYR_HUD_TEAM2_WON:
		DrawRoundEnd(player, "HUD.VodadiWin", TEX_ROUNDEND_VODADI);
		DrawMVPMessage(rules);
		break;
	case ZYR_HUD_TEAM3_WON:
		DrawRoundEnd(player, "HUD.DIZWin", TEX_ROUNDEND_DIZ);
		DrawMVPMessage(rules);
		break;
	default:
		break;
	}
	// The freeze period arms the round-end sound, and time outside it arms a new hint. Each round
	// therefore gets one sound and each boot screen one image. A player without an active weapon
	// counts as outside the freeze period here.
	if (rules->m_bFreezePeriod && player->ActiveZYRWeapon())
	{
		m_bRoundEndSoundArmed = true;
		DrawBootScreen();
	}
	else
		m_bNewHintArmed = true;
	m_iLastGameHud = rules->m_iGameHud;
}

void CHudGame::DrawCompass(C_ZYRPlayer *player)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	const int wide = Width();
	const int tall = Height();
	const int quarter = wide / 4;
	// A yaw of -180..180 becomes a heading of 0..360, the range the mark table is written for.
	const int heading = static_cast<int>(player->GetAbsoluteAngles()[1] + 180.0f);

	const int tw = MeasureWideTextWidth(m_hNumberFont, u"TT");
	const int th = surface->GetFontTall(m_hNumberFont);
	// The strip is a quarter of the screen wide and centred at the bottom. The box reaches one
	// "TT" width further, half on each side, so that marks centred on the strip's ends still lie
	// inside it.
	const int left = wide / 2 - quarter / 2 + tw / 2;
	const int line = tall - th - 8;
	DrawBoxTextureCorners(left - tw, tall - th - 10, quarter + tw, th + 2, Color(200, 200, 200, 28), 1.0f, false);

	for (const CompassMark &mark : kCompassMarks)
	{
		int along;
		if (heading >= mark.lo && heading <= mark.hi)
			along = heading - mark.offset;
		else if (mark.wrapHigh >= 0 && heading >= 0 && heading <= mark.wrapHigh)
			along = heading + mark.wrapAdd;
		else
			continue;
		const float fraction = static_cast<float>(along) / 90.0f;
		const int x = static_cast<int>(static_cast<float>(quarter) * fraction) + left -
			MeasureWideTextWidth(m_hNumberFont, mark.label) / 2;
		DrawText(m_hNumberFont, Color(255, 255, 255, CompassAlpha(fraction)), x, line, mark.label,
			WideLength(mark.label));
	}
}

void CHudGame::DrawGhostDisplay(C_ZYRPlayer *player)
{
	if (player->HasGhost())
	{
		C_WeaponZYRBase *active = player->ActiveZYRWeapon();
		if (active && active->GetWeaponId() == ZYR_WEAPON_GHOST)
		{
			if (m_bGhostEquipArmed)
			{
				m_bGhostEquipArmed = false;
				player->EmitSound("HUD.GhostEquip");
			}
			// Steps the scan once per 0.1 s at most and drops the excess, so a long frame still
			// counts as one step. Reaching 30 takes at least 3 s with the ghost in hand; from then
			// on enemies are drawn.
			m_flScanTime += m_flFrameTime;
			if (m_flScanTime >= 0.1f)
			{
				if (m_iScanCounter < 30)
					++m_iScanCounter;
				m_flScanTime = 0.0f;
			}
			if (m_iScanCounter == 30)
				DrawEnemyBeacons(player);
			DrawGhostScan();
		}
		else
		{
			// Switching to another weapon restarts the scan and arms the equip sound for the next
			// time the ghost is drawn.
			m_bGhostEquipArmed = true;
			m_iScanCounter = 0;
			m_flScanTime = 0.0f;
		}
	}
	else
	{
		// A player who carries the ghost gets no ghost beacon, only the retrieval zones below.
		// Losing it also restarts the scan.
		DrawGhostBeacons(player);
		m_iScanCounter = 0;
		m_flScanTime = 0.0f;
	}
	DrawRetrievalZoneBeacons(player);
}

void CHudGame::DrawGhostScan()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	// Keeps the index inside kScanFrames. Adding the frame to TEX_SCAN0 relies on the four scan
	// textures being neighbours in the enum.
	const int counter = m_iScanCounter < 0 ? 0 : (m_iScanCounter > 30 ? 30 : m_iScanCounter);
	const int th = surface->GetFontTall(m_hNumberFont);
	const int wide = Width();
	const int tall = Height();
	DrawTexture(static_cast<Texture>(TEX_SCAN0 + kScanFrames[counter]), Color(255, 55, 55, 155), wide / 2 - 64,
		tall - 2 * th - 69, wide / 2 + 64, tall - 2 * th - 5);
}

void CHudGame::DrawEnemyBeacons(C_ZYRPlayer *player)
{
	const int maxClients = gpGlobals ? gpGlobals->m_nMaxClients : 0;
	const int wide = Width();
	const int tall = Height();
	const int localTeam = player->GetTeamNumberValue();
	const Vector &origin = player->GetAbsoluteOrigin();
	for (int i = 1; i <= maxClients; ++i)
	{
		auto *other = ToZYRPlayer(GetClientPlayerByIndex(i));
		// Skips empty slots, the player, teammates and the dead. Slots count from 1, so the loop
		// includes maxClients.
		if (!other || other == player || other->GetTeamNumberValue() == localTeam || !other->IsAlive())
			continue;
		const float distance = (other->GetAbsoluteOrigin() - origin).Length();
		if (distance > kEnemyRange)
			continue;
		const float fade = EnemyFade(distance);
		int x = 0, y = 0;
		// Lifts the projected point 50 units above the enemy's origin.
		const Vector raise(0.0f, 0.0f, 50.0f);
		if (!ProjectToScreenPixels(other->GetAbsoluteOrigin(), x, y, &raise))
			continue;
		// Clamped before Centredness and drawing. A beacon fades with its distance from the middle
		// as well as from the player: centredness 120 at 1575 units gives alpha 120 * 0.5 = 60.
		x = x < 0 ? 0 : (x > wide ? wide : x);
		y = y < 0 ? 0 : (y > tall ? tall : y);
		const int centredness = Centredness(x, y, wide, tall);
		const Color colour(255, 255, 255, static_cast<int>(static_cast<float>(centredness) * fade));
		DrawTexture(TEX_BEACON_ENEMY, colour, x - 32, y - 32, x + 32, y + 32);
		char text[32];
		snprintf(text, sizeof(text), "%d m", Metres(distance));
		wchar wideText[32];
		V_Utf8ToWideBounded(text, wideText, static_cast<int>(sizeof(wideText)));
		DrawText(m_hNumberFont, colour, x + 32, y - 32, wideText, WideLength(wideText));
	}
}

void CHudGame::DrawGhostBeacons(C_ZYRPlayer *player)
{
	const int localTeam = player->GetTeamNumberValue();
	for (int i = 0; i < g_Ghosts.Count(); ++i)
	{
		C_WeaponGhost *ghost = g_Ghosts[i];
		int x = 0, y = 0;
		if (!ghost || !ProjectToScreenPixels(ghost->GetAbsoluteOrigin(), x, y))
			continue;
		const int carrier = ghost->OwnerTeam();
		Color colour(200, 200, 200, 255);
		bool enemy = false;
		// With no team on the ghost, or a local player outside the two teams, the beacon stays
		// grey and the pick-up sound is armed. The next paint that finds a carrier's team plays it
		// once, whichever side that is.
		if (carrier < TEAM_VODADI || localTeam < TEAM_VODADI)
			m_bGhostPickupArmed = true;
		else
		{
			enemy = carrier != localTeam;
			colour = enemy ? Color(255, 0, 0, 255) : LocalTeamColour(localTeam);
			if (m_bGhostPickupArmed)
			{
				m_bGhostPickupArmed = false;
				player->EmitSound("HUD.GhostPickUp");
			}
		}
		DrawRings(TEX_BEACON_CIRCLE, colour, x, y);
		// A ghost held by the other team shows red rings but no distance. The return also ends the
		// loop, so ghosts later in the list are not drawn in that paint.
		if (enemy)
			return;
		DrawDistanceText("GHOST DISTANCE: %dm", (ghost->GetAbsoluteOrigin() - player->GetEyePoint()).Length(), x, y,
			Centredness(x, y, Width(), Height()));
	}
}

void CHudGame::DrawRetrievalZoneBeacons(C_ZYRPlayer *player)
{
	const int localTeam = player->GetTeamNumberValue();
	for (int i = 0; i < g_GhostRetrievalPoints.Count(); ++i)
	{
		C_ZyrGhostRetrievalPoint *point = g_GhostRetrievalPoints[i];
		int x = 0, y = 0;
		if (!point || !ProjectToScreenPixels(point->m_Position, x, y))
			continue;
		// Zones of the player's own team take the team colour, others red. The arrow over the
		// rings pulses between alpha 0 and 200.
		const bool friendly = point->m_OwningTeamNumber == localTeam;
		const Color colour = friendly ? LocalTeamColour(localTeam) : Color(255, 0, 0, 255);
		DrawRings(TEX_BEACON_ARROW, colour, x, y);
		DrawTexture(TEX_BEACON_ARROW, Color(colour.r(), colour.g(), colour.b(), static_cast<int>(m_flPulse * 200.0f)),
			x - 64, y - 64, x + 64, y + 64);
		DrawDistanceText(friendly ? "RETRIEVAL ZONE DISTANCE: %dm" : "ENEMY RETRIEVAL ZONE DISTANCE: %dm",
			(point->m_Position - player->GetEyePoint()).Length(), x, y, Centredness(x, y, Width(), Height()));
	}
}

void CHudGame::DrawEscapePointBeacons(C_ZYRPlayer *player)
{
	// The colour is found once for all points, because Paint calls this only for the defending
	// team and escape points carry no side of their own here.
	const Color colour = LocalTeamColour(player->GetTeamNumberValue());
	for (int i = 0; i < g_EscapePoints.Count(); ++i)
	{
		C_ZyrEscapePoint *point = g_EscapePoints[i];
		int x = 0, y = 0;
		if (!point || !ProjectToScreenPixels(point->m_Position, x, y))
			continue;
		DrawRings(TEX_BEACON_ARROW, colour, x, y);
		DrawTexture(TEX_BEACON_ARROW, Color(colour.r(), colour.g(), colour.b(), static_cast<int>(m_flPulse * 200.0f)),
			x - 64, y - 64, x + 64, y + 64);
		DrawDistanceText("ESCAPE POINT DISTANCE: %dm", (point->m_Position - player->GetEyePoint()).Length(), x, y,
			Centredness(x, y, Width(), Height()));
	}
}

void CHudGame::DrawRoundEnd(C_ZYRPlayer *player, const char *sound, Texture image)
{
	// Armed only by a freeze period seen in Paint, so a player who joins during a round end sees
	// the image but hears nothing.
	if (m_bRoundEndSoundArmed)
	{
		m_bRoundEndSoundArmed = false;
		player->EmitSound(sound);
	}
	const int alpha = RoundEndAlpha(Now() - m_flStateChangeTime);
	const int wide = Width();
	const int y = static_cast<int>(static_cast<float>(Height()) * 0.3076923f);
	DrawTexture(image, Color(255, 255, 255, alpha), wide / 2 - 256, y - 128, wide / 2 + 256, y + 128);
}

void CHudGame::DrawMVPMessage(C_ZYRGameRules *rules)
{
	IGameResources *resources = GetGameResources();
	vgui::ISurface *surface = vgui::SurfaceService();
	// An index below 1 means there is no player to name. Game types other than the two handled
	// below have no message either.
	if (rules->m_iMVP < 1 || !resources || !surface)
		return;
	const char *format;
	if (rules->m_iGameType == ZYR_GAMETYPE_CTG)
		format = "%s retrieved the ghost!";
	else if (rules->m_iGameType == ZYR_GAMETYPE_VIP)
	{
		// A win by the attacking team means the VIP was killed; otherwise the defenders won and
		// the named player escaped. Paint calls this for the two team wins only, not for a draw.
		const bool assassinated = (rules->m_iGameHud == ZYR_HUD_TEAM2_WON && rules->m_iAttackingTeam == TEAM_VODADI) ||
			(rules->m_iGameHud == ZYR_HUD_TEAM3_WON && rules->m_iAttackingTeam == TEAM_DIZ);
		format = assassinated ? "%s assassinated the VIP!" : "%s escaped!";
	}
	else
		return;
	// The name answers "ERRORNAME" for an index past the player slots.
	char text[512];
	snprintf(text, sizeof(text), format, resources->PlayerNameOf(rules->m_iMVP));
	wchar wide[512];
	V_Utf8ToWideBounded(text, wide, static_cast<int>(sizeof(wide)));
	const int tw = MeasureWideTextWidth(m_hMVPFont, wide);
	const int th = surface->GetFontTall(m_hMVPFont);
	const int alpha = RoundEndAlpha(Now() - m_flStateChangeTime);
	DrawText(m_hMVPFont, Color(200, 200, 200, alpha), Width() / 2 - tw / 2, Height() - 4 * th, wide,
		WideLength(wide));
}

void CHudGame::DrawBootScreen()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface)
		return;
	const float now = Now();
	// Runs on the first paint of a boot screen: loads one of 23 hint images into the shared hint
	// texture and shows text 0 for a second. Without a random stream the hint is number 0.
	if (m_bNewHintArmed)
	{
		m_bNewHintArmed = false;
		s_flNextBootText = now + 1.0f;
		s_iBootText = 0;
		const int hint = random_stream ? random_stream->RandomInt(0, 22) : 0;
		char file[64];
		snprintf(file, sizeof(file), "vgui/hud/hints/hint%d", hint);
		surface->DrawSetTextureFile(m_Textures[TEX_HINT], file, true, true);
	}
	// Picks from 1 to 28, so text 0 appears only as the opening line. Each later text stays for
	// 0.25 to 0.75 s.
	if (s_flNextBootText < now)
	{
		s_flNextBootText = now + RandomFloat(0.25f, 0.75f);
		s_iBootText = RandomInt(1, 28);
	}
	const int wide = Width();
	const int tall = Height();
	// The image is twice as high as wide, with a right margin of a twentieth of the screen. At
	// 1280 by 720 the side is 284, so it spans x 932 to 1216 and y 36 to 604.
	const int side = static_cast<int>(static_cast<float>(wide) * 0.5f * 0.4444444f);
	const int x0 = wide - wide / 20 - side;
	const int y0 = tall / 2 - side - 40;
	DrawTexture(TEX_HINT, Color(0, 0, 0, 255), x0, y0, x0 + side, y0 + 2 * side);
	const int index = s_iBootText < 0 || s_iBootText > 28 ? 0 : s_iBootText;
	wchar text[64];
	V_Utf8ToWideBounded(kBootTexts[index], text, static_cast<int>(sizeof(text)));
	DrawText(m_hBootFont, Color(255, 255, 255, 100), 16, tall - tall / 8, text, WideLength(text));
}
