// The viewport: its registry of panels by name, the show and hide rule with
// the active and previous panels, the console commands, demo playback, the
// new-map event, a screen resize and the level-overview marker.
#include "client/menus/baseviewport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/hud/hudweaponselection.h"
#include "fakeengineclient.h"
#include "host/core/gameeventmanager.h"
#include "panels/animationcontroller.h"
#include "panels/paneltesthost.h"
#include "panels/viewportpanel.h"
#include "spewcapture.h"
#include "testpaths.h"
#include "tier1/convar.h"

namespace
{
// A viewport whose standard panels are the test's: each name of the list,
// an input panel unless it starts with "spec".
class CTestViewport final : public CBaseViewport
{
public:
	// Keeps the names without making a panel. CreateStandardPanels reads them once the viewport
	// starts, and they must stay unchanged because a screen resize makes the panels again.
	explicit CTestViewport(std::vector<std::string> names) : m_Names(std::move(names)) {}
	IViewPortPanel *MakeViewportPanel(const char *name) override
	{
		// The second argument marks an input panel. The first four letters decide it: "specgui"
		// gives false, while "scores" and "team" give true.
		return new CTestViewportPanel(name, strncmp(name, "spec", 4) != 0);
	}
	void CreateStandardPanels() override
	{
		for (const std::string &name : m_Names)
			AddStandardPanel(name.c_str());
	}
	// The unchecked cast holds because MakeViewportPanel creates nothing but CTestViewportPanel.
	// Tests use the result without a null check, so the name must be one of those given to Start.
	CTestViewportPanel *Panel(const char *name) { return static_cast<CTestViewportPanel *>(FindPanelByName(name)); }
	std::vector<std::string> m_Names;
};

class ViewportTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		// The host's own set-up comes first and the fake engine goes in last; TearDown undoes this
		// in reverse, so the viewport is destroyed while both are still there.
		PanelTestHost::SetUp();
		m_pEngineBefore = engine;
		engine = &m_Engine;
	}
	void TearDown() override
	{
		// A test that deletes the viewport itself must set m_pViewport to null, or this would
		// delete it a second time. Deleting null does nothing, so a test that never called Start
		// is fine too.
		delete m_pViewport;
		engine = m_pEngineBefore;
		PanelTestHost::TearDown();
	}
	// Creates and starts the viewport and leaves it in m_pViewport, where TearDown finds it. Call
	// it once per test: a second call would overwrite the pointer and leave the first viewport
	// undeleted.
	CTestViewport &Start(std::vector<std::string> names, IGameEventManager *events = nullptr)
	{
		m_pViewport = new CTestViewport(std::move(names));
		m_pViewport->StartViewport(nullptr, events);
		return *m_pViewport;
	}
	// Runs a console line without a console. Run() takes no arguments, so the words are put in the
	// fake engine's argument list first, the command's own name at index 0. The line needs at
	// least one word, and that word must name a registered command, since the lookup's result is
	// used unchecked. The list is emptied afterwards so that no words linger for later code.
	void Command(const std::string &line)
	{
		std::istringstream words(line);
		m_Engine.m_Args.clear();
		for (std::string word; words >> word;)
			m_Engine.m_Args.push_back(word);
		static_cast<ConCommand *>(ConVar_FindCommandBase(m_Engine.m_Args[0].c_str()))->Run();
		m_Engine.m_Args.clear();
	}
	// Joins the names of the shown panels with spaces, in registry order and not in the order they
	// were shown. In the demo test "specgui" is shown before "team", yet the result is "team
	// specgui".
	std::string Shown()
	{
		std::string shown;
		for (int i = 0; i < m_pViewport->PanelCount(); ++i)
		{
			if (m_pViewport->PanelAt(i)->IsShown())
				shown += std::string(shown.empty() ? "" : " ") + m_pViewport->PanelAt(i)->ViewportPanelName();
		}
		return shown;
	}
	// Turns a missing panel into "none", so that EXPECT_STREQ can compare it like a name.
	static const char *NameOf(IViewPortPanel *panel) { return panel ? panel->ViewportPanelName() : "none"; }

	CFakeEngineClient m_Engine;
	IEngineClient *m_pEngineBefore = nullptr;
	CTestViewport *m_pViewport = nullptr;
};
} // namespace

TEST_F(ViewportTest, ShowingAllHidesEachInputPanelBehindTheNextAndKeepsTheLastTwo)
{
	CTestViewport &viewport = Start({"scores", "specgui", "team", "class"});
	EXPECT_EQ(g_pViewPort, static_cast<IViewPort *>(&viewport));
	EXPECT_EQ(Shown(), "");
	EXPECT_TRUE(viewport.IsViewportIdle());
	EXPECT_FALSE(viewport.Background()->IsVisibleState());

	Command("showpanel all");
	// "scores" is shown, then hidden by "team", which in turn is hidden by "class". "specgui"
	// takes no input, so it neither hides another panel nor gets hidden. That leaves "class"
	// active and "team" as the previous one.
	EXPECT_EQ(Shown(), "specgui class");
	EXPECT_STREQ(NameOf(viewport.ActivePanel()), "class");
	EXPECT_STREQ(NameOf(viewport.PreviousPanel()), "team");

	// Hiding the active panel brings the previous one back at once.
	Command("hidepanel active");
	EXPECT_EQ(Shown(), "specgui team");
	EXPECT_STREQ(NameOf(viewport.ActivePanel()), "team");
	// The history is one panel deep: "team" used up the previous slot, and "scores" from before it
	// is not remembered.
	EXPECT_STREQ(NameOf(viewport.PreviousPanel()), "none");

	Command("hidepanel all");
	// Hiding everything must not bring a previous panel back, as hiding just the active one does.
	EXPECT_EQ(Shown(), "");
	EXPECT_TRUE(viewport.IsViewportIdle());
}

// The background stands behind the active menu (the menus show it): hiding
// a menu with another to return to, or a panel that is not the active one,
// leaves it; hiding the last menu takes it away (a class menu the server hid
// left it over every frame).
TEST_F(ViewportTest, HidingTheLastMenuTakesTheBackgroundAway)
{
	CTestViewport &viewport = Start({"scores", "team", "class"});
	Command("showpanel team");
	// The test panels leave the background alone, so the test shows it by hand in place of a menu.
	viewport.ShowBackground(true);
	Command("showpanel class");
	Command("hidepanel class");
	EXPECT_STREQ(NameOf(viewport.ActivePanel()), "team");
	EXPECT_TRUE(viewport.Background()->IsVisibleState());
	Command("showpanel scores");
	Command("hidepanel scores");
	EXPECT_TRUE(viewport.Background()->IsVisibleState());

	// With no earlier menu to return to, the viewport goes idle and the background goes with it.
	Command("hidepanel team");
	EXPECT_TRUE(viewport.IsViewportIdle());
	EXPECT_FALSE(viewport.Background()->IsVisibleState());
}

TEST_F(ViewportTest, AMenuThatClosesItselfGivesTheInputBackOnTheNextThink)
{
	CTestViewport &viewport = Start({"team", "class"});
	Command("showpanel class");
	Command("showpanel team");
	EXPECT_EQ(Shown(), "team");
	EXPECT_STREQ(NameOf(viewport.PreviousPanel()), "class");

	// Hides the panel directly, without telling the viewport, which finds out in HandleThink and
	// then shows the previous panel, "class".
	viewport.Panel("team")->SetVisibleState(false);
	viewport.HandleThink();
	EXPECT_EQ(Shown(), "class");
	EXPECT_STREQ(NameOf(viewport.ActivePanel()), "class");
	EXPECT_STREQ(NameOf(viewport.PreviousPanel()), "none");

	// This time there is no previous panel, so the same think step ends with an idle viewport.
	viewport.Panel("class")->SetVisibleState(false);
	viewport.HandleThink();
	EXPECT_TRUE(viewport.IsViewportIdle());
}

TEST_F(ViewportTest, TheCommandsTakeExactlyOneNameComparedExactly)
{
	CTestViewport &viewport = Start({"scores", "team"});
	// In turn: a name in the wrong case, no name, two names, an unknown name, and "active" while
	// no panel is active, for hiding and for showing. Each must leave the viewport as it was.
	for (const char *ignored : {"showpanel Scores", "showpanel", "showpanel scores team", "showpanel nothing",
			 "hidepanel active", "showpanel active"})
	{
		Command(ignored);
		EXPECT_EQ(Shown(), "") << ignored;
		EXPECT_TRUE(viewport.IsViewportIdle()) << ignored;
	}
	Command("showpanel scores");
	EXPECT_EQ(Shown(), "scores");
	// Deleted here to check that the global pointer is cleared. The command itself outlives the
	// viewport, so it must cope with there being none.
	delete m_pViewport;
	m_pViewport = nullptr;
	EXPECT_EQ(g_pViewPort, nullptr);
	Command("showpanel scores"); // no viewport: nothing
}

TEST_F(ViewportTest, ADemoOutsideABroadcastShowsNoInputPanels)
{
	CTestViewport &viewport = Start({"team", "specgui"});
	m_Engine.m_bPlayingDemo = true;
	Command("showpanel all");
	EXPECT_EQ(Shown(), "specgui");
	EXPECT_TRUE(viewport.IsViewportIdle());

	// The demo flag stays set; the broadcast flag alone lifts the ban. The same viewport obeys the
	// change at the next command, so the flags are read when a panel is shown and not kept from
	// the start.
	m_Engine.m_bHLTV = true;
	Command("showpanel team");
	EXPECT_EQ(Shown(), "team specgui");
	EXPECT_STREQ(NameOf(viewport.ActivePanel()), "team");
}

TEST_F(ViewportTest, RefusedPanelsAreReportedAndADuplicateMadeAtStartIsDeleted)
{
	// The capture must exist before Start, because the duplicate is reported while the standard
	// panels are being made.
	CSpewCapture spew;
	CTestViewport &viewport = Start({"team", "team", "scores"});
	EXPECT_EQ(viewport.PanelCount(), 2);
	// Three panels were made for the three names. A live count of 2 shows that the refused one was
	// freed and not merely left out of the registry.
	EXPECT_EQ(CTestViewportPanel::LiveCount(), 2);
	EXPECT_TRUE(spew.Contains("CBaseViewport::AddNewPanel: panel with name 'team' already exists.\n"));

	spew.Clear();
	EXPECT_FALSE(viewport.AddNewPanel(nullptr));
	EXPECT_TRUE(spew.Contains("CBaseViewport::AddNewPanel: NULL panel.\n"));
	// A registered panel hangs under the viewport.
	EXPECT_EQ(viewport.Panel("scores")->ParentHandle(), viewport.GetEnginePanel());

	delete m_pViewport;
	m_pViewport = nullptr;
	// The registered panels belong to the viewport and go with it.
	EXPECT_EQ(CTestViewportPanel::LiveCount(), 0);
}

TEST_F(ViewportTest, ANewMapHidesEveryPanelAndTheViewportLeavesTheEventManagerWhenItGoes)
{
	CGameEventManager events(nullptr);
	ASSERT_EQ(events.LoadEventsFromBuffer("events.res", R"("e" { "game_newmap" { "mapname" "string" } })"), 1);
	CTestViewport &viewport = Start({"team", "specgui"}, &events);
	EXPECT_TRUE(events.FindListener(&viewport, "game_newmap"));
	EXPECT_TRUE(viewport.IsStarted());

	Command("showpanel all");
	events.FireEventClientSide(events.CreateEvent("game_newmap"));
	EXPECT_EQ(Shown(), "");
	EXPECT_TRUE(viewport.IsViewportIdle());

	// In a broadcast view the spectator bar comes back.
	m_Engine.m_bHLTV = true;
	events.FireEventClientSide(events.CreateEvent("game_newmap"));
	EXPECT_EQ(Shown(), "specgui");

	// The listener pointer is taken while the viewport still exists, because the conversion to a
	// base class needs a live object. Afterwards it serves just as the address to look for.
	IGameEventListener2 *listener = m_pViewport;
	// The event manager is a local of this test and would be gone before TearDown runs, so the
	// viewport has to be deleted here, while it can still take itself off the manager's list.
	delete m_pViewport;
	m_pViewport = nullptr;
	EXPECT_FALSE(events.FindListener(listener, "game_newmap"));
	// A later new map reaches no deleted viewport.
	events.FireEventClientSide(events.CreateEvent("game_newmap"));
}

TEST_F(ViewportTest, AResizeRecreatesThePanelsHiddenAndShownPanelsUpdateEachThink)
{
	CTestViewport &viewport = Start({"team", "specgui"});
	viewport.Panel("specgui")->m_bWantsUpdates = true;
	Command("showpanel all");
	// The count is taken after the show command, so the check measures the one think step whatever
	// happened before it.
	const int updates = viewport.Panel("specgui")->m_nUpdates;
	viewport.HandleThink();
	EXPECT_EQ(viewport.Panel("specgui")->m_nUpdates, updates + 1);

	// The panels are deleted and made anew, so pointers from before the call are stale and must be
	// looked up again by name. The live count of 2 shows that the old pair did not stay behind.
	viewport.HandleScreenSizeChanged(640, 480);
	EXPECT_EQ(viewport.PanelCount(), 2);
	EXPECT_EQ(CTestViewportPanel::LiveCount(), 2);
	EXPECT_EQ(Shown(), "");
	EXPECT_TRUE(viewport.IsViewportIdle());
	ASSERT_NE(viewport.Background(), nullptr);
	EXPECT_FALSE(viewport.Background()->IsVisibleState());
	viewport.ShowBackground(true);
	EXPECT_TRUE(viewport.Background()->IsVisibleState());
}

TEST_F(ViewportTest, TheLevelOverviewMarkerDrawsTwoRedLinesEndingAtItsSize)
{
	CTestViewport &viewport = Start({});
	// Start gives the viewport no parent, so it is hung under the host's root here to be painted
	// by RunFrame.
	viewport.AttachToParentHandle(Root()->GetEnginePanel());
	viewport.PlaceAndResize(0, 0, 640, 480);
	ConVar *marker = static_cast<ConVar *>(ConVar_FindCommandBase("cl_leveloverviewmarker"));
	ASSERT_NE(marker, nullptr);
	marker->SetStringValue("128");
	RunFrame();
	// The variable is global and outlives the test; it is set back so that later tests draw no
	// marker. The lines already drawn stay in the journal.
	marker->SetStringValue("0");
	std::vector<std::vector<int>> lines;
	for (const auto &record : Journal())
	{
		if (record.m_Kind == CHostVGuiSurface::RECORD_LINE && record.m_Color == Color(255, 0, 0, 255))
			lines.push_back({record.m_X0, record.m_Y0, record.m_X1, record.m_Y1});
	}
	// A vertical line at x 128 and a horizontal one at y 128, both ending at the corner (128,
	// 128).
	EXPECT_EQ(lines, (std::vector<std::vector<int>>{{128, 0, 128, 128}, {0, 128, 128, 128}}));
	EXPECT_EQ(viewport.ScaledViewportValue(), 2);
}

TEST_F(ViewportTest, ReloadingTheHudLayoutRereadsTheAnimationsAndTheLayoutFile)
{
	// The file must be there before Start, which reads it; the count of 1 below depends on that.
	m_FileSystem.AddFile("scripts/HudAnimations.txt", "event One { }");
	CTestViewport &viewport = Start({});
	ASSERT_NE(viewport.AnimationControllerOf(), nullptr);
	EXPECT_EQ(viewport.AnimationControllerOf()->EventCount(), 1);

	// The name has to match the block in HudLayout.res, as that is how the layout finds the
	// element to place.
	vgui::Panel *element = new vgui::Panel(&viewport, "HudThing");
	m_FileSystem.AddFile("scripts/HudAnimations.txt", "event One { } event Two { }");
	m_FileSystem.AddFile("scripts/HudLayout.res", R"("Layout" { "HudThing" { "xpos" "12" "ypos" "34" } })");
	viewport.ReloadHudLayout(nullptr);
	// "One" is in both versions of the file, and 2 rather than 3 shows that a reload does not
	// count it twice.
	EXPECT_EQ(viewport.AnimationControllerOf()->EventCount(), 2);
	int x = 0, y = 0;
	element->GetPlace(x, y);
	EXPECT_EQ(x, 12);
	EXPECT_EQ(y, 34);
}

// The viewport reads the client's scheme file into the scheme named
// "ClientScheme" and takes it as its own.
TEST_F(ViewportTest, TheViewportReadsClientSchemeResAsTheClientScheme)
{
	m_FileSystem.AddFile("resource/ClientScheme.res", R"("Scheme" { "Colors" { "Hud" "7 8 9 255" } })");
	CTestViewport &viewport = Start({});
	const vgui::SchemeId scheme = System().Services().GetScheme("ClientScheme");
	// A handle of 0 means that no scheme has that name.
	ASSERT_NE(scheme, 0u);
	EXPECT_EQ(viewport.SchemeHandle(), scheme);
	EXPECT_EQ(System().Services().GetIScheme(scheme)->GetColor("Hud", Color()), Color(7, 8, 9, 255));
}

TEST_F(ViewportTest, ReloadingWithASchemeFileGivesTheViewportAndItsAnimationsTheSchemeReadFromIt)
{
	m_FileSystem.AddFile("resource/scheme.res", R"("Scheme" { "Colors" { "Hud" "9 9 9 255" } })");
	ASSERT_EQ(System().Services().LoadSchemeFile("Default", "resource/scheme.res"), 1u);
	CTestViewport &viewport = Start({});
	const vgui::SchemeId before = viewport.SchemeHandle();
	vgui::AnimationController *animations = viewport.AnimationControllerOf();
	ASSERT_NE(animations, nullptr);
	// The animation controller holds a scheme handle of its own, so it is checked apart from the
	// viewport's in every step.
	const vgui::SchemeId animationsBefore = animations->SchemeHandle();

	// A file that cannot be read loads nothing and changes no scheme.
	viewport.ReloadHudLayout("resource/missing.res");
	EXPECT_EQ(System().Services().GetScheme("HudScheme"), 0u);
	EXPECT_EQ(viewport.SchemeHandle(), before);
	EXPECT_EQ(animations->SchemeHandle(), animationsBefore);

	m_FileSystem.AddFile("resource/HudScheme.res", R"("Scheme" { "Colors" { "Hud" "1 2 3 255" } })");
	viewport.ReloadHudLayout("resource/HudScheme.res");
	const vgui::SchemeId hud = System().Services().GetScheme("HudScheme");
	ASSERT_NE(hud, 0u);
	EXPECT_NE(hud, before);
	EXPECT_EQ(viewport.SchemeHandle(), hud);
	EXPECT_EQ(animations->SchemeHandle(), hud);
	EXPECT_TRUE(viewport.IsProportionalLayout());
	EXPECT_EQ(System().Services().GetIScheme(hud)->GetColor("Hud", Color()), Color(1, 2, 3, 255));

	// The file is read again by the next reload, into the same scheme.
	m_FileSystem.AddFile("resource/HudScheme.res", R"("Scheme" { "Colors" { "Hud" "4 5 6 255" } })");
	viewport.ReloadHudLayout("resource/HudScheme.res");
	// The handle stays the same while the colour behind it changes, so handles taken before the
	// reload remain good.
	EXPECT_EQ(System().Services().GetScheme("HudScheme"), hud);
	EXPECT_EQ(System().Services().GetIScheme(hud)->GetColor("Hud", Color()), Color(4, 5, 6, 255));
}

// The game's own layout file reaches a HUD element through the viewport:
// the weapon selection's block places and sizes it, its colour keys resolve
// through the game's scheme, and its "visible" key shows or hides it.
TEST_F(ViewportTest, TheGamesHudLayoutPlacesTheWeaponSelectionAndSetsItsVariables)
{
	auto read = [](const char *path) {
		std::ifstream file(std::string(ZYR_SOURCE_DIR) + path);
		return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	};
	const std::string scheme = read("/game/resource/ClientScheme.res");
	ASSERT_EQ(System().Services().LoadScheme("Default", scheme.c_str()), 1u);
	std::string layout = read("/game/scripts/HudLayout.res");
	// A file that cannot be opened reads as an empty string, so this stops the test with a clear
	// cause instead of odd positions later.
	ASSERT_FALSE(layout.empty());
	CTestViewport &viewport = Start({});
	auto *selection = new CHudWeaponSelection("CHudWeaponSelection");
	selection->AttachToParent(&viewport);
	m_FileSystem.AddFile("scripts/HudLayout.res", layout.c_str());
	viewport.ReloadHudLayout(nullptr);
	// The position starts at -1 because 0 is the expected x; a call that set nothing would
	// otherwise pass for it.
	int x = -1, y = -1, wide = 0, tall = 0;
	selection->GetPlacement(x, y, wide, tall);
	// The top at 16 plus the height of 464 ends at 480.
	EXPECT_EQ(std::vector<int>({x, y, wide, tall}), std::vector<int>({0, 16, 640, 464}));
	EXPECT_EQ(selection->m_SelectedBoxColor, Color(0, 0, 0, 190)) << "\"SelectedBoxClor\" from the scheme";
	EXPECT_EQ(selection->m_NumberColor, Color(255, 220, 0, 255));
	EXPECT_TRUE(selection->IsVisibleState());

	// The same file with the selection's block hidden.
	const size_t block = layout.find("\"HudWeaponSelection\"");
	ASSERT_NE(block, std::string::npos);
	// The search begins at the selection's block, because other blocks may have the same key. It
	// matches one tab between key and value, so a change of spacing in the game's file stops the
	// test at the assertion below.
	const size_t visible = layout.find("\"visible\"\t\"1\"", block);
	ASSERT_NE(visible, std::string::npos);
	layout.replace(visible, 14, "\"visible\"\t\"0\"");
	m_FileSystem.AddFile("scripts/HudLayout.res", layout.c_str());
	viewport.ReloadHudLayout(nullptr);
	EXPECT_FALSE(selection->IsVisibleState());
	// The element is deleted before TearDown deletes the viewport it hangs under.
	delete selection;
}
