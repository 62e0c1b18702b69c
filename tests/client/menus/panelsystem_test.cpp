// The client's panel start-up: the HUD size, the overlay owners, the
// viewport's game system and the shutdown that deletes the viewport, the
// game viewport's scaled offset, and "cl_panelanimation".
#include "client/menus/panelsystem.h"

#include <gtest/gtest.h>

#include "client/core/clientmode.h"
#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/hud/zyrrootpanel.h"
#include "client/menus/zyrviewport.h"
#include "engine/ienginevgui.h"
#include "fakeengineclient.h"
#include "panels/paneltesthost.h"
#include "panels/viewportpanel.h"
#include "spewcapture.h"
#include "tier1/convar.h"

namespace
{
// The engine's panels of the panel system under test.
class CEngineVGuiOf final : public IEngineVGui
{
public:
	explicit CEngineVGuiOf(CHostVGui &system) : m_System(system) {}
	uintp GetPanel(int kind) override { return m_bNoPanels ? 0 : m_System.GetRootPanel(kind); }
	CHostVGui &m_System;
	bool m_bNoPanels = false;
};

class CTestMode final : public ClientModeShared
{
public:
	void SetUpViewport() override
	{
		m_pViewport = new ZYRViewport();
		m_pViewport->StartViewport(nullptr, nullptr);
	}
};

class PanelSystemTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_pEngineVGuiBefore = enginevgui;
		enginevgui = &m_EngineVGui;
		m_pModeBefore = ActiveClientMode;
		ActiveClientMode = &m_Mode;
		m_pEngineBefore = engine;
		engine = &m_Engine;
	}
	void TearDown() override
	{
		m_Mode.DestroyViewport();
		ActiveClientMode = m_pModeBefore;
		enginevgui = m_pEngineVGuiBefore;
		engine = m_pEngineBefore;
		PanelTestHost::TearDown();
	}

	CEngineVGuiOf m_EngineVGui{System()};
	CTestMode m_Mode;
	CFakeEngineClient m_Engine;
	IEngineVGui *m_pEngineVGuiBefore = nullptr;
	IClientMode *m_pModeBefore = nullptr;
	IEngineClient *m_pEngineBefore = nullptr;
};
} // namespace

TEST_F(PanelSystemTest, TheHudSizeIsTheClientRootPanelsOrTheScreensWithoutOne)
{
	vgui::PanelService()->SetSize(System().GetRootPanel(2), 800, 600);
	int width = 0, height = 0;
	GetHudSize(width, height);
	EXPECT_EQ(width, 800);
	EXPECT_EQ(height, 600);
	EXPECT_EQ(QueryScreenWidth(), 800);
	EXPECT_EQ(QueryScreenHeight(), 600);

	m_EngineVGui.m_bNoPanels = true;
	GetHudSize(width, height);
	EXPECT_EQ(width, 640);
	EXPECT_EQ(height, 480);
	EXPECT_EQ(ZyrRootPanelHandle(), 0u);
}

TEST_F(PanelSystemTest, OverlaysAreMadeAndDestroyedInAnyStateAndShutdownDeletesTheViewport)
{
	// Destroying owners that never made a panel is harmless, twice over.
	ShutdownClientPanels();
	CreateGlobalOverlays();
	// The overlays make their panels.
	for (IOverlayPanelOwner *owner : std::initializer_list<IOverlayPanelOwner *>{g_pTextMessage, g_pCenterPrint,
			 g_pMessageChars, g_pFPSPanel, g_pNetGraphPanel, g_pDebugOverlayPanel})
		EXPECT_NE(owner->OverlayPanel(), nullptr);

	// Start-up makes the game root panel first; the viewport hangs under it.
	CreateZyrRootPanel();
	m_Mode.SetUpViewport();
	ASSERT_NE(g_pViewPort, nullptr);
	// The game system lays the viewport out over the game root panel.
	EXPECT_TRUE(ViewportClientSystem()->InitSystem());
	int x, y, wide, tall;
	m_Mode.GetViewportPanel()->GetPlacement(x, y, wide, tall);
	EXPECT_EQ(wide, 640);
	EXPECT_EQ(tall, 480);

	// A panel queued for deletion goes in the frame the shutdown runs.
	struct CNotedPanel : vgui::Panel
	{
		explicit CNotedPanel(bool &deleted) : vgui::Panel(nullptr, "noted"), m_bDeleted(deleted) {}
		~CNotedPanel() override { m_bDeleted = true; }
		bool &m_bDeleted;
	};
	bool deleted = false;
	(new CNotedPanel(deleted))->QueueForDeletion();
	ShutdownClientPanels();
	EXPECT_TRUE(deleted);
	EXPECT_EQ(m_Mode.GetViewportPanel(), nullptr);
	EXPECT_EQ(g_pViewPort, nullptr);
	EXPECT_EQ(ZyrRootPanelHandle(), 0u);
	for (IOverlayPanelOwner *owner : std::initializer_list<IOverlayPanelOwner *>{g_pTextMessage, g_pCenterPrint,
			 g_pMessageChars})
		EXPECT_EQ(owner->OverlayPanel(), nullptr);
}

TEST_F(PanelSystemTest, TheGameViewportAddsTheShownSpectatorBarsHeightToItsOffset)
{
	m_Mode.SetUpViewport();
	CBaseViewport *viewport = m_Mode.GetViewportPanel();
	EXPECT_EQ(viewport->ScaledViewportValue(), 2);
	EXPECT_EQ(viewport->ScaledViewportValue(), 2);
	viewport->ShowPanelByName("specgui", true);
	EXPECT_EQ(viewport->ScaledViewportValue(), 2 + 52);
	System().SetScreenSize(800, 600);
	EXPECT_EQ(viewport->ScaledViewportValue(), 67); // 2.5 + 65, truncated
	System().SetScreenSize(640, 480);
}

TEST_F(PanelSystemTest, PanelAnimationPrintsOneClassOrNamesAnUnknownOne)
{
	m_Mode.SetUpViewport(); // the viewport's class is declared by then
	ConCommand *command = static_cast<ConCommand *>(ConVar_FindCommandBase("cl_panelanimation"));
	ASSERT_NE(command, nullptr);
	CSpewCapture spew;
	m_Engine.m_Args = {"cl_panelanimation", "NoSuchPanel"};
	command->Run();
	EXPECT_EQ(spew.Text(), "No such Panel Animation class NoSuchPanel\n");
	spew.Clear();
	m_Engine.m_Args = {"cl_panelanimation"};
	command->Run();
	EXPECT_NE(spew.Text().find("CBaseViewport\n"), std::string::npos);
	m_Engine.m_Args.clear();
}

TEST_F(PanelSystemTest, StartUpNeedsTheInternalInputAndMakesTheGameRootPanel)
{
	vgui::IInputInternal *before = g_pInputInternal;
	EXPECT_TRUE(StartClientPanels(&PanelTestHost::Factory));
	EXPECT_NE(g_pInputInternal, nullptr);
	ASSERT_NE(ZyrRootPanel(), nullptr);
	EXPECT_EQ(ZyrRootPanel()->ParentHandle(), System().GetRootPanel(2));
	// Without the engine's client panel the root panel still has a handle of its
	// own; starting again replaces it rather than leaking the first.
	m_EngineVGui.m_bNoPanels = true;
	EXPECT_TRUE(StartClientPanels(&PanelTestHost::Factory));
	EXPECT_NE(ZyrRootPanelHandle(), 0u);
	m_EngineVGui.m_bNoPanels = false;
	EXPECT_FALSE(StartClientPanels(&PanelTestHost::NoService));
	// The fixture's own connection again, for its tear-down.
	EXPECT_TRUE(StartClientPanels(&PanelTestHost::Factory));
	DestroyZyrRootPanel();
	EXPECT_EQ(ZyrRootPanelHandle(), 0u);
	g_pInputInternal = before;
}
