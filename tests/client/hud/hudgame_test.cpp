// The game's status element: the compass marks by heading, enemy beacons by
// distance, the round-end image's fade and the MVP text, the scan counter,
// and the helpers' numbers (centredness, metres).
#include "client/hud/hudgame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client/core/cliententitylist.h"
#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "game_shared/player/zyrghost.h"
#include "client/game/zyrgamerules.h"
#include "client/game/zyrplayer.h"
#include "client/view/viewrender.h"
#include "client/world/playerresource.h"
#include "fakeengineclient.h"
#include "host/vgui/vguisurface.h"
#include "panels/controls.h"
#include "panels/paneltesthost.h"
#include "testglobals.h"

namespace
{
using Record = CHostVGuiSurface::DrawRecord;

// Each test gets a 640 by 480 CHudGame under the test root and a living local player of team 2.
// The engine pointer, the local player and the world-to-screen matrix are shared by the whole
// process, so SetUp saves or sets them and TearDown puts them back.
class HudGameTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_pEngineBefore = engine;
		engine = &m_Engine;
		// The scheme has to be loaded before the HUD is told to use "ClientScheme" below, and it
		// names the fonts the tests later find in m_hNumberFont and m_hMVPFont.
		System().Services().LoadScheme("ClientScheme",
			R"("Scheme" { "Fonts" { "ZHudOCRSmall" { "1" { "name" "DejaVu Sans" "tall" "12" } }
			"MVP" { "1" { "name" "DejaVu Sans" "tall" "16" } } "BOOT" { "1" { "name" "DejaVu Sans" "tall" "10" } } } })");
		m_pPlayer = new C_ZYRPlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		m_pPlayer->m_iHealth = 100;
		m_pPlayer->m_iTeamNum = 2;
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		m_pHud = new CHudGame("CHudGame");
		m_pHud->AttachToParent(Root());
		m_pHud->SetSchemeByName("ClientScheme");
		m_pHud->PlaceAndResize(0, 0, 640, 480);
		// LookAlongX overwrites this matrix, so the former one is kept for TearDown.
		m_WorldToScreenBefore = WorldToScreenMatrix();
	}
	void TearDown() override
	{
		SetWorldToScreenMatrix(m_WorldToScreenBefore);
		delete m_pHud;
		for (C_BaseEntity *entity : m_Others)
			entity->ReleaseObject();
		// The local player is cleared before the entity is released, so that nothing can reach a
		// released player through it.
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		m_pPlayer->ReleaseObject();
		engine = m_pEngineBefore;
		PanelTestHost::TearDown();
	}
	// The HUD's own records of one frame.
	std::vector<Record> Frame()
	{
		RunFrame();
		std::vector<Record> drawn;
		// Records of other kinds are dropped here, so the tests see only characters and textures,
		// in the order drawn.
		for (const Record &r : Journal())
		{
			if (r.m_Kind == CHostVGuiSurface::RECORD_CHAR || r.m_Kind == CHostVGuiSurface::RECORD_TEXTURE)
				drawn.push_back(r);
		}
		return drawn;
	}
	// A view looking along +x from the origin: a point straight ahead at
	// distance d projects to the screen centre.
	void LookAlongX()
	{
		// Rows that are not set stay zero. With w = x, a point at (1350, 0, 50) gets x = 0 and y =
		// 50 / 1350, so it lies on the vertical centre line, slightly off the middle.
		Matrix4x4 m{};
		m[0][1] = -1.0f; // screen x from -y
		m[1][2] = 1.0f;  // screen y from z
		m[3][0] = 1.0f;  // w = x
		SetWorldToScreenMatrix(m);
	}
	// The default team 3 differs from the local player's team 2; passing 2 makes a team-mate
	// instead. The entity goes into m_Others, which TearDown releases, so a test must not release
	// it itself.
	C_ZYRPlayer *Enemy(int index, const Vector &origin, int team = 3)
	{
		auto *other = new C_ZYRPlayer;
		other->InitNetworkedEntity(index, 1);
		other->m_iTeamNum = team;
		other->m_iHealth = 100;
		other->SetAbsoluteOrigin(origin);
		m_Others.push_back(other);
		return other;
	}

	CScopedTestGlobals m_Globals{gpGlobals, 100.0f, 0, 32};
	CFakeEngineClient m_Engine;
	IEngineClient *m_pEngineBefore = nullptr;
	C_ZYRGameRules m_Rules;
	C_ZYRPlayer *m_pPlayer = nullptr;
	CHudGame *m_pHud = nullptr;
	std::vector<C_BaseEntity *> m_Others;
	Matrix4x4 m_WorldToScreenBefore;
};

TEST(HudGameNumbers, CentrednessMetresFadesAndAlphas)
{
	// The value is 180 at the centre and 0 in a corner. Halfway from the centre to the left edge
	// (x = 160) a quarter is lost, which leaves 135.
	EXPECT_EQ(CHudGame::Centredness(320, 240, 640, 480), 180);
	EXPECT_EQ(CHudGame::Centredness(0, 0, 640, 480), 0);
	EXPECT_EQ(CHudGame::Centredness(-50, 900, 640, 480), 0) << "clamped into the screen";
	EXPECT_EQ(CHudGame::Centredness(160, 240, 640, 480), 135);
	EXPECT_EQ(CHudGame::Metres(1200.0f), 30);
	// Metres are cut, not rounded: 39 units, just short of a metre, give 0.
	EXPECT_EQ(CHudGame::Metres(39.0f), 0);
	EXPECT_FLOAT_EQ(CHudGame::EnemyFade(1350.0f), 1.0f);
	// 1575 lies halfway between 1350, where the fade is still 1, and 1800, past which no enemy is
	// drawn.
	EXPECT_FLOAT_EQ(CHudGame::EnemyFade(1575.0f), 0.5f);
	EXPECT_EQ(CHudGame::CompassAlpha(0.5f), 160);
	EXPECT_EQ(CHudGame::CompassAlpha(0.0f), 10);
	struct Case
	{
		float t;
		int alpha;
	};
	// The image is invisible up to t = 1 and again from t = 7. At 1.5 and 6.5 it is at half of its
	// full 155, and 77.5 is cut to 77.
	for (const Case &c : {Case{0.5f, 0}, Case{1.0f, 0}, Case{1.5f, 77}, Case{4.0f, 155}, Case{6.5f, 77},
			 Case{7.0f, 0}, Case{9.0f, 0}})
		EXPECT_EQ(CHudGame::RoundEndAlpha(c.t), c.alpha) << c.t;
}

TEST_F(HudGameTest, FacingSouthTheCompassCentresNorthWithItsNeighboursAtTheEnds)
{
	m_pPlayer->SetAbsoluteAngles(QAngle(0.0f, -180.0f, 0.0f));
	const std::vector<Record> drawn = Frame();
	// Each label's first character and its colour, in the order drawn.
	std::vector<std::string> labels;
	for (const Record &r : drawn)
	{
		if (r.m_Kind != CHostVGuiSurface::RECORD_CHAR)
			continue;
		// A character record carries its character in m_Texture, so a two-letter label adds two
		// entries: "NW" becomes "N", "W".
		labels.push_back(r.m_Texture);
	}
	// At heading 0: "N", the first tick, "NW", "NE" and the last tick.
	EXPECT_EQ(labels, (std::vector<std::string>{"N", "|", "N", "W", "N", "E", "|"}));

	vgui::ISurface *surface = vgui::SurfaceService();
	const vgui::FontId font = m_pHud->m_hNumberFont;
	ASSERT_NE(font, 0u);
	const int tw = MeasureWideTextWidth(font, u"TT");
	// The strip is 160 pixels wide around x = 320, moved right by half the width of "TT". A label
	// at fraction f of the strip is centred on 160 * f + left.
	const int left = 320 - 80 + tw / 2;
	// The text position of the record's first character.
	auto textX = [&](const Record &r) {
		// The record holds the glyph's left edge, which lies the "a" bearing to the right of the
		// text position, so the bearing is taken off again.
		int a = 0, b = 0, c = 0;
		surface->GetCharABCwide(font, r.m_Texture[0], a, b, c);
		return r.m_FullX0 - a;
	};
	std::vector<const Record *> chars;
	for (const Record &r : drawn)
	{
		if (r.m_Kind == CHostVGuiSurface::RECORD_CHAR)
			chars.push_back(&r);
	}
	ASSERT_EQ(chars.size(), 7u);
	EXPECT_EQ(chars[0]->m_Color.a(), 160) << "\"N\" at the centre";
	EXPECT_EQ(textX(*chars[0]), static_cast<int>(160.0f * 0.5f) + left - MeasureWideTextWidth(font, u"N") / 2);
	// 160 * 23 / 90 is 40.9 and is cut to 40 before the other terms are added; rounding the sum
	// instead could be a pixel off.
	EXPECT_EQ(textX(*chars[1]),
		static_cast<int>(160.0f * (23.0f / 90.0f)) + left - MeasureWideTextWidth(font, u"|") / 2)
		<< "the first tick at 23/90";
	EXPECT_EQ(textX(*chars[2]), left - MeasureWideTextWidth(font, u"NW") / 2) << "\"NW\" at 0";
	EXPECT_EQ(textX(*chars[4]), 160 + left - MeasureWideTextWidth(font, u"NE") / 2) << "\"NE\" at 1";
	EXPECT_EQ(chars[2]->m_Color.a(), 10);
	EXPECT_EQ(chars[4]->m_Color.a(), 10);
}

TEST_F(HudGameTest, TheGhostCarriersScanShowsEnemiesWithinRangeFadingWithDistance)
{
	m_Rules.m_iGameType = 1;
	m_Rules.m_iGameHud = 0;
	LookAlongX();
	m_pPlayer->SetAbsoluteAngles(QAngle(0.0f, -180.0f, 0.0f));
	Enemy(2, Vector(1350.0f, 0.0f, 0.0f));
	Enemy(3, Vector(1575.0f, 0.0f, 0.0f));
	Enemy(4, Vector(1900.0f, 0.0f, 0.0f));
	Enemy(5, Vector(1000.0f, 0.0f, 0.0f), 2); // a team-mate
	// A counter already at 30 makes the reset visible: the first frame has to bring it back to 0.
	m_pHud->m_iScanCounter = 30;
	// Every call runs a frame, so it also advances or resets the scan. Call it just once per
	// intended step.
	auto enemyAlphas = [&] {
		std::vector<int> alphas;
		for (const Record &r : Frame())
		{
			if (r.m_Texture == "vgui/hud/ctg/g_beacon_enemy")
				alphas.push_back(r.m_Color.a());
		}
		return alphas;
	};
	EXPECT_TRUE(enemyAlphas().empty()) << "without the ghost no enemy is shown";
	EXPECT_EQ(m_pHud->m_iScanCounter, 0) << "not owning the ghost resets the scan";

	auto *ghost = new C_WeaponGhost;
	ghost->InitNetworkedEntity(20, 1);
	// The owner, the weapon slot and the active weapon are all set up before HasGhost is asked.
	ghost->m_hOwner = m_pPlayer->GetRefEHandle();
	m_Others.push_back(ghost);
	m_pPlayer->m_hMyWeapons[0] = ghost;
	m_pPlayer->m_hActiveWeapon = ghost;
	ASSERT_TRUE(m_pPlayer->HasGhost());
	// One scan step per frame of at least 0.1 s: the enemies show from the
	// thirtieth on.
	for (int step = 1; step < 30; ++step)
	{
		// 0.125 is above the 0.1 s step and exact in binary, so adding it repeatedly builds up no
		// rounding error and each frame counts as one step.
		m_Globals->m_flCurTime += 0.125f;
		EXPECT_TRUE(enemyAlphas().empty()) << step;
		EXPECT_EQ(m_pHud->m_iScanCounter, step);
	}
	m_Globals->m_flCurTime += 0.125f;
	std::vector<int> expected;
	for (float distance : {1350.0f, 1575.0f})
	{
		int x = 0, y = 0;
		// The beacon is expected 50 units above the enemy's origin, so the point projected here is
		// raised by the same amount before its centredness is taken.
		const Vector raise(0.0f, 0.0f, 50.0f);
		ASSERT_TRUE(ProjectToScreenPixels(Vector(distance, 0.0f, 0.0f), x, y, &raise));
		// The product is cut to an integer: at 1350 the alpha is the centredness itself, at 1575
		// half of it.
		expected.push_back(static_cast<int>(static_cast<float>(CHudGame::Centredness(x, y, 640, 480)) *
			CHudGame::EnemyFade(distance)));
	}
	EXPECT_EQ(enemyAlphas(), expected) << "fade 1 at 1350, 0.5 at 1575, none past 1800 or of the own team";
	// The ghost stays in the weapon slot here; that it is no longer the active weapon is enough to
	// reset the scan.
	m_pPlayer->m_hActiveWeapon = nullptr;
	Frame();
	EXPECT_EQ(m_pHud->m_iScanCounter, 0) << "putting the ghost away resets the scan";
	// TearDown releases the ghost before the player, so the player's slot is emptied first.
	m_pPlayer->m_hMyWeapons[0] = nullptr;
}

TEST_F(HudGameTest, ARoundEndDrawsItsImageFadingAndTheMVPTextOnlyForAWin)
{
	C_PlayerResource *resource = new C_PlayerResource;
	resource->InitNetworkedEntity(50, 1);
	// Slot 1 is connected here and named "Ace" in the fake engine, and m_iMVP points at the same
	// slot; the MVP text takes its name from there.
	resource->m_bConnected[1] = true;
	EnginePlayerInfo info{};
	// Just the three letters are copied; the terminator comes from the zeroed record.
	memcpy(info.m_szName, "Ace", 3);
	m_Engine.m_Players.emplace_back(1, info);
	m_Rules.m_iGameType = 1;
	m_Rules.m_iMVP = 1;
	struct Case
	{
		int gameHud;
		const char *image;
		bool mvpText; // "Ace retrieved the ghost!" (spaces draw nothing)
	};
	const Case cases[] = {
		{3, "vgui/hud/roundend_tie", false},
		{4, "vgui/hud/roundend_vodadi", true},
		{5, "vgui/hud/roundend_diz", true},
		{7, nullptr, false}, // out of range: nothing more than the compass
	};
	for (const Case &c : cases)
	{
		m_Rules.m_iGameHud = c.gameHud;
		// The clock goes back to 100 for each case. The frame run at 100 notes the new state, so
		// the one at 104 is t = 4, where the alpha is the full 155. Neighbouring cases need
		// different gameHud values, or there would be no change to note.
		m_Globals->m_flCurTime = 100.0f;
		Frame(); // the state changes now
		m_Globals->m_flCurTime = 104.0f;
		std::vector<Record> drawn = Frame();
		std::string image;
		int imageAlpha = -1;
		std::string mvp;
		for (const Record &r : drawn)
		{
			if (r.m_Kind == CHostVGuiSurface::RECORD_TEXTURE && r.m_Texture.rfind("vgui/hud/roundend", 0) == 0)
			{
				image = r.m_Texture;
				imageAlpha = r.m_Color.a();
			}
			// The font tells the MVP text apart from the compass labels, which are characters too.
			if (r.m_Kind == CHostVGuiSurface::RECORD_CHAR && r.m_Font == m_pHud->m_hMVPFont)
				mvp += r.m_Texture;
		}
		EXPECT_EQ(image, c.image ? c.image : "") << c.gameHud;
		if (c.image)
		{
			EXPECT_EQ(imageAlpha, 155) << c.gameHud;
		}
		mvp.erase(std::remove(mvp.begin(), mvp.end(), ' '), mvp.end());
		EXPECT_EQ(mvp, c.mvpText ? "Aceretrievedtheghost!" : "") << c.gameHud;
		m_Globals->m_flCurTime = 107.0f;
		// At t = 7 the image may be left out or drawn with alpha 0; both satisfy this loop.
		for (const Record &r : Frame())
		{
			if (r.m_Kind == CHostVGuiSurface::RECORD_TEXTURE && r.m_Texture.rfind("vgui/hud/roundend", 0) == 0)
			{
				EXPECT_EQ(r.m_Color.a(), 0) << "the image has faded out at t = 7 (" << c.gameHud << ")";
			}
		}
	}
	// The resource is not in m_Others, so the test releases it itself.
	resource->ReleaseObject();
}
} // namespace
