// The map overview: its map file, transforms, commands, player events,
// visibility rules and what it draws.
#include "client/menus/mapoverview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "gamemenutest.h"
#include "hud/animatedmode.h"
#include "panels/animationcontroller.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"

namespace
{
// A player event: integer and text keys.
class COverviewEvent final : public IGameEvent
{
public:
	explicit COverviewEvent(const char *name) : m_Name(name) {}
	const char *GetName() const override { return m_Name.c_str(); }
	int GetInt(const char *key, int fallback) const override
	{
		auto it = m_Ints.find(key);
		return it == m_Ints.end() ? fallback : it->second;
	}
	const char *GetString(const char *key, const char *fallback) const override
	{
		auto it = m_Texts.find(key);
		return it == m_Texts.end() ? fallback : it->second.c_str();
	}
	float GetFloat(const char *, float fallback) const override { return fallback; }
	void SetInt(const char *key, int value) override { m_Ints[key] = value; }
	void SetString(const char *key, const char *value) override { m_Texts[key] = value; }
	void SetBool(const char *, bool) override {}
	void SetFloat(const char *, float) override {}

	std::string m_Name;
	std::map<std::string, int> m_Ints;
	std::map<std::string, std::string> m_Texts;
};

class MapOverviewTest : public GameMenuTest
{
protected:
	void SetUp() override
	{
		GameMenuTest::SetUp();
		m_pFileSystemBefore = g_pFullFileSystem;
		g_pFullFileSystem = &m_FileSystem;
		m_pGlobalsBefore = gpGlobals;
		gpGlobals = &m_Globals;
		m_Globals.m_flCurTime = 10.0f;
		m_Globals.m_nMaxClients = 32;
		m_pModeBefore = ActiveClientMode;
		// Panels go before the panel system does (tear-down).
		m_pClientViewport = new CAnimatedViewport;
		m_pMode = new CAnimatedMode(m_pClientViewport);
		ActiveClientMode = m_pMode;
		m_pAnimator = new vgui::AnimationController(Root());
		m_pClientViewport->m_pController = m_pAnimator;
		System().Surface().DefineTexture("overviews/hall", 256, 256);
		System().Surface().DefineTexture("overviews/wide", 256, 128);
		m_FileSystem.AddFile("resource/overviews/hall.txt",
			"hall { material overviews/hall pos_x -512 pos_y 512 scale 2.0 rotate 0 zoom 1.5 }");
		m_pOverview = new CMapOverview("CMapOverview");
		m_pOverview->AttachToParent(Root());
		m_pOverview->PlaceAndResize(0, 0, 256, 256);
	}
	void TearDown() override
	{
		delete m_pOverview;
		ActiveClientMode = m_pModeBefore;
		delete m_pMode;
		delete m_pClientViewport;
		gpGlobals = m_pGlobalsBefore;
		g_pFullFileSystem = m_pFileSystemBefore;
		static_cast<ConVar *>(ConVar_FindCommandBase("mp_forcecamera"))->SetStringValue("0");
		GameMenuTest::TearDown();
	}
	void Command(const std::vector<std::string> &words)
	{
		m_Engine.m_Args = words;
		static_cast<ConCommand *>(ConVar_FindCommandBase(words[0].c_str()))->Run();
		m_Engine.m_Args.clear();
	}
	void Fire(const char *name, std::map<std::string, int> ints, std::map<std::string, std::string> texts = {})
	{
		COverviewEvent event(name);
		event.m_Ints = std::move(ints);
		event.m_Texts = std::move(texts);
		m_pOverview->FireGameEvent(&event);
	}
	// A player of that index and user id, joined to the team with the colour.
	void Join(int index, int userId, int team, Color colour)
	{
		m_pOverview->SetTeamColour(team, colour);
		Fire("player_connect", {{"index", index}, {"userid", userId}}, {{"name", "p" + std::to_string(index)}});
		Fire("player_team", {{"userid", userId}, {"team", team}});
		Fire("player_spawn", {{"userid", userId}});
	}
	std::vector<const CHostVGuiSurface::DrawRecord *> Records(CHostVGuiSurface::RecordKind kind)
	{
		std::vector<const CHostVGuiSurface::DrawRecord *> found;
		for (const CHostVGuiSurface::DrawRecord &record : Journal())
		{
			if (record.m_Kind == kind)
				found.push_back(&record);
		}
		return found;
	}

	CEngineGlobals m_Globals{};
	CAnimatedViewport *m_pClientViewport = nullptr;
	CAnimatedMode *m_pMode = nullptr;
	vgui::AnimationController *m_pAnimator = nullptr;
	CMapOverview *m_pOverview = nullptr;

private:
	IFileSystem *m_pFileSystemBefore = nullptr;
	CEngineGlobals *m_pGlobalsBefore = nullptr;
	IClientMode *m_pModeBefore = nullptr;
};
} // namespace

TEST_F(MapOverviewTest, MapFileLoadsOnceAndBadFilesLeaveNoPicture)
{
	m_FileSystem.AddFile("resource/overviews/wide.txt", "wide { material overviews/wide }");
	m_FileSystem.AddFile("resource/overviews/secret.txt", "secret { material overviews/hall }");
	struct Case
	{
		const char *map;
		std::string message;
	};
	const Case cases[] = {
		{"nomap", "Error! CMapOverview::SetMap: couldn't load file resource/overviews/nomap.txt.\n"},
		{"wide", "Error! CMapOverview::SetMap: map image must be a square.\n"},
		// Names that would leave the folder load nothing, even where a file answers.
		{"../overviews/secret", "Error! CMapOverview::SetMap: couldn't load file resource/overviews/../overviews/secret.txt.\n"},
		{"sub/secret", "Error! CMapOverview::SetMap: couldn't load file resource/overviews/sub/secret.txt.\n"},
		{"c:secret", "Error! CMapOverview::SetMap: couldn't load file resource/overviews/c:secret.txt.\n"},
		{"x\\secret", "Error! CMapOverview::SetMap: couldn't load file resource/overviews/x\\secret.txt.\n"},
	};
	for (const Case &c : cases)
	{
		CSpewCapture spew;
		m_pOverview->LoadMapOverview(c.map);
		EXPECT_EQ(spew.DevText(), c.message) << c.map;
		EXPECT_EQ(m_pOverview->MapTexture(), -1) << c.map;
	}

	m_pOverview->AddMarker("icons/flag", 0, 0.0f);
	m_pOverview->LoadMapOverview("hall");
	EXPECT_NE(m_pOverview->MapTexture(), -1);
	EXPECT_EQ(m_pOverview->Scale(), 2.0f);
	EXPECT_EQ(m_pOverview->FullZoom(), 1.5f);
	EXPECT_EQ(m_pOverview->Markers().Count(), 0) << "a load empties the markers";
	const Vector2D at = m_pOverview->WorldToOverview(Vector(-312.0f, 312.0f, 0.0f));
	EXPECT_EQ(at.x, 100.0f);
	EXPECT_EQ(at.y, 100.0f);
	const int loads = m_pOverview->LoadCount();
	m_pOverview->LoadMapOverview("hall");
	EXPECT_EQ(m_pOverview->LoadCount(), loads) << "the same map is not read again";
}

// Each overview's image and icons are texture ids of the overview's own:
// they are freed when another overview is loaded and when the level ends,
// so loading overviews again and again leaves the surface's ids as they were.
TEST_F(MapOverviewTest, TheImageAndIconTexturesAreFreedWhenTheOverviewChangesOrTheLevelEnds)
{
	m_FileSystem.AddFile("resource/overviews/yard.txt", "yard { material overviews/hall }");
	CHostVGuiSurface &surface = System().Surface();
	const int before = surface.TextureIdCount();
	for (int round = 0; round < 3; ++round)
	{
		SCOPED_TRACE(round);
		m_pOverview->LoadMapOverview("hall");
		m_pOverview->AddMarker("icons/flag", 0, 0.0f);
		m_pOverview->AddMarker("icons/bomb", 0, 0.0f);
		ASSERT_NE(m_pOverview->MapTexture(), -1);
		EXPECT_EQ(surface.TextureIdCount(), before + 3) << "the image and two icons";
		m_pOverview->LoadMapOverview("yard");
		EXPECT_EQ(surface.TextureIdCount(), before + 1) << "the other overview's image only";
		m_pOverview->HandleLevelEnd();
		EXPECT_EQ(m_pOverview->MapTexture(), -1);
		EXPECT_EQ(surface.TextureIdCount(), before);
	}
	// After the level's end the same map loads its image again.
	m_pOverview->LoadMapOverview("yard");
	EXPECT_NE(m_pOverview->MapTexture(), -1);
}

TEST_F(MapOverviewTest, ScaleAndZoomThatWouldDivideByZeroCountAsOne)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	for (const char *scale : {"0", "nan", "inf"})
	{
		m_FileSystem.AddFile(std::string("resource/overviews/s") + scale + ".txt",
			std::string("m { material overviews/hall scale ") + scale + " zoom 0 }");
		m_pOverview->LoadMapOverview((std::string("s") + scale).c_str());
		const Vector2D at = m_pOverview->WorldToOverview(Vector(10.0f, 20.0f, 0.0f));
		EXPECT_EQ(at.x, 10.0f) << scale;
		EXPECT_EQ(at.y, -20.0f) << scale;
		// Full zoom 0 times zoom 3: the centre clamp works with a zoom of 1.
		m_pOverview->SetMapCentre(Vector2D(0.0f, 2000.0f));
		EXPECT_EQ(m_pOverview->ClampedMapCentre().x, 512.0f) << scale;
		EXPECT_EQ(m_pOverview->ClampedMapCentre().y, 512.0f) << scale;
		m_pOverview->m_fZoom = nan;
		m_pOverview->SetMapCentre(Vector2D(0.0f, 0.0f));
		EXPECT_TRUE(std::isfinite(m_pOverview->OverviewToPanel(Vector2D(1.0f, 1.0f)).x)) << scale;
		m_pOverview->m_fZoom = 3.0f;
	}
}

TEST_F(MapOverviewTest, CentreIsClampedByZoomAndPinnedAtZoomOne)
{
	struct Case
	{
		float zoom;
		Vector2D given, clamped;
	};
	// Full zoom 1: r = truncate(1024 / (zoom * 2)).
	const Case cases[] = {
		{1.0f, {100.0f, 900.0f}, {512.0f, 512.0f}},
		{0.5f, {0.0f, 0.0f}, {512.0f, 512.0f}},
		{2.0f, {100.0f, 900.0f}, {256.0f, 768.0f}},
		{3.0f, {100.0f, 600.0f}, {170.0f, 600.0f}},
	};
	for (const Case &c : cases)
	{
		m_pOverview->m_fZoom = c.zoom;
		m_pOverview->SetMapCentre(c.given);
		EXPECT_EQ(m_pOverview->ClampedMapCentre().x, c.clamped.x) << c.zoom;
		EXPECT_EQ(m_pOverview->ClampedMapCentre().y, c.clamped.y) << c.zoom;
		EXPECT_EQ(m_pOverview->MapCentre().x, c.given.x) << "the given centre is kept";
	}
}

TEST_F(MapOverviewTest, ModeCommandCyclesAndZoomCommandAnimates)
{
	std::vector<int> modes;
	for (int i = 0; i < 3; ++i)
	{
		Command({"overview_mode"});
		modes.push_back(m_pOverview->OverviewMode());
	}
	EXPECT_EQ(modes, (std::vector<int>{1, 2, 0}));
	EXPECT_FALSE(m_pOverview->IsVisibleState());
	Command({"overview_mode", "2"});
	EXPECT_TRUE(m_pOverview->IsVisibleState());
	EXPECT_EQ(m_pOverview->FollowEntity(), 0) << "the large map follows no one";

	// Three words: twice the current zoom, whatever the third one says.
	m_pOverview->m_fZoom = 3.0f;
	Command({"overview_zoom", "2", "1", "x"});
	m_pAnimator->AdvanceTo(m_pAnimator->CurrentTime() + 1.0f);
	EXPECT_FLOAT_EQ(m_pOverview->m_fZoom, 6.0f);
	Command({"overview_zoom", "2"});
	m_pAnimator->AdvanceTo(m_pAnimator->CurrentTime() + 0.01f);
	EXPECT_FLOAT_EQ(m_pOverview->m_fZoom, 2.0f);

	// Without an overview the commands do nothing.
	delete m_pOverview;
	m_pOverview = nullptr;
	EXPECT_EQ(g_pMapOverview, nullptr);
	Command({"overview_mode"});
	Command({"overview_zoom", "4"});
}

TEST_F(MapOverviewTest, PlayerEventsFillRecordsAndIgnoreBadIndicesAndUnknownUsers)
{
	for (int index : {-1, 32, 40, 200})
		Fire("player_connect", {{"index", index}, {"userid", 77}}, {{"name", "ghost"}});
	for (int i = 0; i < CMapOverview::kMaxPlayers; ++i)
		EXPECT_EQ(m_pOverview->PlayerRecord(i).m_iUserID, 0) << i;

	Fire("player_connect", {{"index", 4}, {"userid", 9}}, {{"name", std::string(200, 'n')}});
	EXPECT_EQ(std::string(m_pOverview->PlayerRecord(4).m_szName), std::string(31, 'n'));
	Fire("player_info", {{"index", 5}, {"userid", 10}});
	EXPECT_STREQ(m_pOverview->PlayerRecord(5).m_szName, "unknown");

	m_pOverview->SetTeamColour(2, Color(200, 40, 40, 255));
	EXPECT_FALSE(m_pOverview->SetTeamColour(32, Color(1, 2, 3, 4)));
	Fire("player_team", {{"userid", 9}, {"team", 2}});
	Fire("player_team", {{"userid", 99}, {"team", 3}}); // no such user
	Fire("player_team", {{"userid", 10}, {"team", 4000}}); // no such team: no colour
	EXPECT_EQ(m_pOverview->PlayerRecord(4).m_iTeam, 2);
	EXPECT_EQ(m_pOverview->PlayerRecord(4).m_Color, Color(200, 40, 40, 255));
	EXPECT_EQ(m_pOverview->PlayerRecord(5).m_Color, Color(0, 0, 0, 0));

	Fire("player_spawn", {{"userid", 9}});
	EXPECT_EQ(m_pOverview->PlayerRecord(4).m_iHealth, 100);
	Fire("player_death", {{"userid", 9}});
	EXPECT_EQ(m_pOverview->PlayerRecord(4).m_iHealth, 0);
	Fire("player_disconnect", {{"userid", 9}});
	EXPECT_EQ(m_pOverview->PlayerRecord(4).m_iUserID, 0);
	EXPECT_EQ(m_pOverview->PlayerRecord(4).m_szName[0], '\0');
}

TEST_F(MapOverviewTest, VisibilityFollowsTeamsAndForcedCamera)
{
	ConVar *forceCamera = static_cast<ConVar *>(ConVar_FindCommandBase("mp_forcecamera"));
	ASSERT_NE(forceCamera, nullptr);
	CMapOverview::MapPlayer friendOf{}, enemy{}, spectator{}, self{};
	friendOf.m_iIndex = 1, friendOf.m_iTeam = 2;
	enemy.m_iIndex = 2, enemy.m_iTeam = 3;
	spectator.m_iIndex = 3, spectator.m_iTeam = 1;
	self.m_iIndex = 0, self.m_iTeam = 2; // entity 1: the local player
	struct Case
	{
		int localTeam, forceCamera;
		const CMapOverview::MapPlayer *player;
		bool sees, seesHealth;
	};
	const Case cases[] = {
		{1, 2, &enemy, true, true}, // a local player on no playing team sees all
		{1, 2, &spectator, true, true},
		{2, 0, &spectator, false, true}, // others on no playing team are never drawn
		{2, 0, &enemy, true, true},
		{2, 1, &enemy, false, false},
		{2, 1, &friendOf, true, true},
		{2, 2, &friendOf, false, true},
		{2, 0, &self, false, true},
		{2, 0, nullptr, false, false},
	};
	for (const Case &c : cases)
	{
		LocalPlayer(c.localTeam, 0);
		forceCamera->SetIntValue(c.forceCamera);
		EXPECT_EQ(m_pOverview->CanSeePlayer(c.player), c.sees) << c.localTeam << " " << c.forceCamera;
		EXPECT_EQ(m_pOverview->CanSeePlayerHealth(c.player), c.seesHealth) << c.localTeam << " " << c.forceCamera;
		EXPECT_EQ(m_pOverview->CanSeePlayerName(c.player), c.seesHealth);
	}
}

TEST_F(MapOverviewTest, DrawsPictureIconsBarsAndTracksButNoJump)
{
	LocalPlayer(1, 0);
	m_pOverview->LoadMapOverview("hall");
	Command({"overview_mode", "2"});
	m_pOverview->m_fZoom = 1.0f;
	Join(3, 14, 2, Color(255, 0, 0, 255));
	// Three samples a second apart: a short step, then a jump of 129 panel
	// pixels. Full zoom 1.5 on a panel 256 tall: one overview pixel is 0.375
	// panel pixels, one world unit (scale 2) 0.1875.
	const float jump = 129.0f / 0.1875f;
	const float steps[] = {0.0f, 40.0f, 40.0f + jump};
	for (int i = 0; i < 3; ++i)
	{
		m_pOverview->SetPlayerPlacement(3, Vector(steps[i], 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f));
		m_pOverview->SetOverviewTime(1.0f + static_cast<float>(i));
		m_pOverview->UpdateTracks();
	}
	// The frame's refresh takes the game time, before the next sample is due.
	m_Globals.m_flCurTime = 3.5f;
	RunFrame();
	// The map picture and one icon are polygons; the bar is a black and a green fill.
	const auto polygons = Records(CHostVGuiSurface::RECORD_POLYGON);
	ASSERT_EQ(polygons.size(), 2u);
	EXPECT_EQ(polygons[0]->m_Texture, "overviews/hall");
	int green = 0;
	for (const auto *fill : Records(CHostVGuiSurface::RECORD_FILL))
		green += fill->m_Color == Color(0, 255, 0, 255);
	EXPECT_EQ(green, 1);
	// Of the two segments only the short step (the second, fainter) is
	// drawn; the jump is left out.
	const auto lines = Records(CHostVGuiSurface::RECORD_LINE);
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0]->m_Color.r(), 255);
	EXPECT_EQ(lines[0]->m_Color.a(), 246);
	// The red view marker sits at the panel point of the centre.
	EXPECT_EQ(Records(CHostVGuiSurface::RECORD_FILL).back()->m_Color, Color(255, 0, 0, 255));
}
