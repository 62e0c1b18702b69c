// The viewport: its registry of panels by name, the show and hide rule with
// the active and previous panels, the console commands, demo playback, the
// new-map event, a screen resize and the level-overview marker.
#include "client/menus/baseviewport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "fakeengineclient.h"
#include "host/core/gameeventmanager.h"
#include "panels/paneltesthost.h"
#include "spewcapture.h"
#include "tier1/convar.h"

namespace
{
int s_nLivePanels = 0;

// A managed panel: an editable panel whose visibility is its shown state.
class CTestViewportPanel final : public vgui::EditablePanel, public IViewPortPanel
{
public:
	CTestViewportPanel(const char *name, bool takesInput)
		: vgui::EditablePanel(nullptr, name), m_Name(name), m_bTakesInput(takesInput)
	{
		SetVisibleState(false);
		++s_nLivePanels;
	}
	~CTestViewportPanel() override { --s_nLivePanels; }

	const char *ViewportPanelName() override { return m_Name.c_str(); }
	void ApplyPanelData(KeyValues *) override {}
	void ResetContents() override {}
	void UpdateContents() override { ++m_nUpdates; }
	bool WantsUpdates() override { return m_bWantsUpdates; }
	bool TakesInput() override { return m_bTakesInput; }
	void ShowOrHide(bool show) override { SetVisibleState(show); }
	vgui::EnginePanel PanelHandle() override { return GetEnginePanel(); }
	bool IsShown() override { return IsVisibleState(); }
	void AttachToParentHandle(vgui::EnginePanel parent) override { vgui::EditablePanel::AttachToParentHandle(parent); }

	std::string m_Name;
	bool m_bTakesInput;
	bool m_bWantsUpdates = false;
	int m_nUpdates = 0;
};

// A viewport whose standard panels are the test's: each name of the list,
// an input panel unless it starts with "spec".
class CTestViewport final : public CBaseViewport
{
public:
	explicit CTestViewport(std::vector<std::string> names) : m_Names(std::move(names)) {}
	IViewPortPanel *MakeViewportPanel(const char *name) override
	{
		return new CTestViewportPanel(name, strncmp(name, "spec", 4) != 0);
	}
	void CreateStandardPanels() override
	{
		for (const std::string &name : m_Names)
			AddStandardPanel(name.c_str());
	}
	CTestViewportPanel *Panel(const char *name) { return static_cast<CTestViewportPanel *>(FindPanelByName(name)); }
	std::vector<std::string> m_Names;
};

class ViewportTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_pEngineBefore = engine;
		engine = &m_Engine;
	}
	void TearDown() override
	{
		delete m_pViewport;
		engine = m_pEngineBefore;
		PanelTestHost::TearDown();
	}
	CTestViewport &Start(std::vector<std::string> names, IGameEventManager *events = nullptr)
	{
		m_pViewport = new CTestViewport(std::move(names));
		m_pViewport->StartViewport(nullptr, events);
		return *m_pViewport;
	}
	void Command(const std::string &line)
	{
		std::istringstream words(line);
		m_Engine.m_Args.clear();
		for (std::string word; words >> word;)
			m_Engine.m_Args.push_back(word);
		static_cast<ConCommand *>(ConVar_FindCommandBase(m_Engine.m_Args[0].c_str()))->Run();
		m_Engine.m_Args.clear();
	}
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
	EXPECT_EQ(Shown(), "specgui class");
	EXPECT_STREQ(NameOf(viewport.ActivePanel()), "class");
	EXPECT_STREQ(NameOf(viewport.PreviousPanel()), "team");

	// Hiding the active panel brings the previous one back at once.
	Command("hidepanel active");
	EXPECT_EQ(Shown(), "specgui team");
	EXPECT_STREQ(NameOf(viewport.ActivePanel()), "team");
	EXPECT_STREQ(NameOf(viewport.PreviousPanel()), "none");

	Command("hidepanel all");
	EXPECT_EQ(Shown(), "");
	EXPECT_TRUE(viewport.IsViewportIdle());
}

TEST_F(ViewportTest, AMenuThatClosesItselfGivesTheInputBackOnTheNextThink)
{
	CTestViewport &viewport = Start({"team", "class"});
	Command("showpanel class");
	Command("showpanel team");
	EXPECT_EQ(Shown(), "team");
	EXPECT_STREQ(NameOf(viewport.PreviousPanel()), "class");

	viewport.Panel("team")->SetVisibleState(false);
	viewport.HandleThink();
	EXPECT_EQ(Shown(), "class");
	EXPECT_STREQ(NameOf(viewport.ActivePanel()), "class");
	EXPECT_STREQ(NameOf(viewport.PreviousPanel()), "none");

	viewport.Panel("class")->SetVisibleState(false);
	viewport.HandleThink();
	EXPECT_TRUE(viewport.IsViewportIdle());
}

TEST_F(ViewportTest, TheCommandsTakeExactlyOneNameComparedExactly)
{
	CTestViewport &viewport = Start({"scores", "team"});
	for (const char *ignored : {"showpanel Scores", "showpanel", "showpanel scores team", "showpanel nothing",
			 "hidepanel active", "showpanel active"})
	{
		Command(ignored);
		EXPECT_EQ(Shown(), "") << ignored;
		EXPECT_TRUE(viewport.IsViewportIdle()) << ignored;
	}
	Command("showpanel scores");
	EXPECT_EQ(Shown(), "scores");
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

	m_Engine.m_bHLTV = true;
	Command("showpanel team");
	EXPECT_EQ(Shown(), "team specgui");
	EXPECT_STREQ(NameOf(viewport.ActivePanel()), "team");
}

TEST_F(ViewportTest, RefusedPanelsAreReportedAndADuplicateMadeAtStartIsDeleted)
{
	CSpewCapture spew;
	CTestViewport &viewport = Start({"team", "team", "scores"});
	EXPECT_EQ(viewport.PanelCount(), 2);
	EXPECT_EQ(s_nLivePanels, 2);
	EXPECT_TRUE(spew.Contains("CBaseViewport::AddNewPanel: panel with name 'team' already exists.\n"));

	spew.Clear();
	EXPECT_FALSE(viewport.AddNewPanel(nullptr));
	EXPECT_TRUE(spew.Contains("CBaseViewport::AddNewPanel: NULL panel.\n"));
	// A registered panel hangs under the viewport.
	EXPECT_EQ(viewport.Panel("scores")->ParentHandle(), viewport.GetEnginePanel());

	delete m_pViewport;
	m_pViewport = nullptr;
	EXPECT_EQ(s_nLivePanels, 0);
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

	IGameEventListener2 *listener = m_pViewport;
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
	const int updates = viewport.Panel("specgui")->m_nUpdates;
	viewport.HandleThink();
	EXPECT_EQ(viewport.Panel("specgui")->m_nUpdates, updates + 1);

	viewport.HandleScreenSizeChanged(640, 480);
	EXPECT_EQ(viewport.PanelCount(), 2);
	EXPECT_EQ(s_nLivePanels, 2);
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
	viewport.AttachToParentHandle(Root()->GetEnginePanel());
	viewport.PlaceAndResize(0, 0, 640, 480);
	ConVar *marker = static_cast<ConVar *>(ConVar_FindCommandBase("cl_leveloverviewmarker"));
	ASSERT_NE(marker, nullptr);
	marker->SetStringValue("128");
	RunFrame();
	marker->SetStringValue("0");
	std::vector<std::vector<int>> lines;
	for (const auto &record : Journal())
	{
		if (record.m_Kind == CHostVGuiSurface::RECORD_LINE && record.m_Color == Color(255, 0, 0, 255))
			lines.push_back({record.m_X0, record.m_Y0, record.m_X1, record.m_Y1});
	}
	EXPECT_EQ(lines, (std::vector<std::vector<int>>{{128, 0, 128, 128}, {0, 128, 128, 128}}));
	EXPECT_EQ(viewport.ScaledViewportValue(), 2);
}
