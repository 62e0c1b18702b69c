// The game's in-world control panel: made by "zyr_control_panel" through the
// meta-class manager, drawn with the game frame's look, its layout's buttons
// game buttons, and its commands printed as text and passed on.
#include "client/menus/zyrcontrolpanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/menus/zyrframe.h"
#include "panels/label.h"
#include "panels/paneltesthost.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"

namespace
{
// Writes down the messages it is sent.
struct CCommandLog : vgui::Panel
{
	using vgui::Panel::Panel;
	std::vector<std::string> m_Received;
	void DispatchMessage(KeyValues *message, vgui::EnginePanel sender) override
	{
		m_Received.push_back(message->GetKeyNameText());
		vgui::Panel::DispatchMessage(message, sender);
	}
};

class ZYRControlPanelTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_pFilesBefore = g_pFullFileSystem;
		g_pFullFileSystem = &m_FileSystem;
		ClearKeyValuesFileCache();
		m_FileSystem.AddFile("scripts/vgui_screens.txt", R"("VGUI_Screens"
{
	"control_screen" { "type" "zyr_control_panel" "resfile" "resource/ControlScreen.res" "pixelswide" "100" "pixelshigh" "50" }
	"broken_screen" { "type" "zyr_control_panel" "pixelswide" "-1" }
})");
		m_FileSystem.AddFile("resource/ControlScreen.res", R"("screen"
{
	"Open" { "ControlName" "Button" "fieldName" "Open" "command" "open" }
	"Status" { "ControlName" "Label" "fieldName" "Status" "labelText" "ready" }
})");
		GetPanelMetaClassManager()->LoadDefinitionFile("scripts/vgui_screens.txt");
	}
	void TearDown() override
	{
		ClearKeyValuesFileCache();
		g_pFullFileSystem = m_pFilesBefore;
		PanelTestHost::TearDown();
	}
	IFileSystem *m_pFilesBefore = nullptr;
};
} // namespace

// The panel type makes the control panel at the meta class's size, without
// a cursor, ticked every frame, its "Button" a game button; a refused size
// makes none.
TEST_F(ZYRControlPanelTest, ThePanelTypeMakesTheControlPanelWithGameButtons)
{
	IPanelMetaClassMgr *manager = GetPanelMetaClassManager();
	const int ticked = System().TickSignalCount();
	vgui::Panel *made = manager->CreatePanel("control_screen", 0, nullptr, Root(), nullptr);
	auto *panel = dynamic_cast<CZYRControlPanel *>(made);
	ASSERT_NE(panel, nullptr);
	EXPECT_EQ(System().TickSignalCount(), ticked + 1);
	EXPECT_STREQ(panel->GetDeclaredClassName(), "CZYRControlPanel");
	EXPECT_EQ(panel->CursorShape(), 1);
	int x, y, wide, tall;
	panel->GetPlacement(x, y, wide, tall);
	EXPECT_EQ(wide, 100);
	EXPECT_EQ(tall, 50);
	EXPECT_NE(dynamic_cast<vgui::CZButton *>(panel->FindChildNamed("Open", false)), nullptr);
	EXPECT_NE(dynamic_cast<vgui::Label *>(panel->FindChildNamed("Status", false)), nullptr);
	vgui::Panel *other = panel->MakeControlByClassName("ZImageButton");
	EXPECT_EQ(dynamic_cast<vgui::CZImageButton *>(other), nullptr) << "only buttons are the game's own here";
	delete other;
	manager->DestroyPanel(panel);

	EXPECT_EQ(manager->CreatePanel("broken_screen", 0, nullptr, Root(), nullptr), nullptr);
}

// It paints the game frame's corner, title bar and body with the black edge.
TEST_F(ZYRControlPanelTest, ItPaintsTheGameFramesLook)
{
	vgui::Panel *panel = GetPanelMetaClassManager()->CreatePanel("control_screen", 0, nullptr, Root(), nullptr);
	ASSERT_NE(panel, nullptr);
	RunFrame();
	std::vector<std::string> parts;
	for (const CHostVGuiSurface::DrawRecord &rec : Journal())
	{
		const std::string place = std::to_string(rec.m_X0) + " " + std::to_string(rec.m_Y0) + " " +
								  std::to_string(rec.m_X1) + " " + std::to_string(rec.m_Y1);
		if (rec.m_Kind == CHostVGuiSurface::RECORD_TEXTURE && rec.m_Texture.rfind("vgui/zgui_", 0) == 0)
			parts.push_back(rec.m_Texture + " " + place);
		else if (rec.m_Kind == CHostVGuiSurface::RECORD_FILL && rec.m_Color == Color(0, 0, 0, 255))
			parts.push_back("edge " + place);
	}
	EXPECT_EQ(parts, (std::vector<std::string>{"vgui/zgui_corner 0 0 16 16", "vgui/zgui_titlebar 16 0 100 16",
						 "vgui/zgui_body 0 16 100 50", "edge 0 49 100 50", "edge 99 0 100 50"}));
	GetPanelMetaClassManager()->DestroyPanel(panel);
}

// A command is printed as text (a '%' in it is no format) and reaches the
// panel's action targets.
TEST_F(ZYRControlPanelTest, ACommandIsPrintedAsTextAndPassedToTheActionTargets)
{
	auto *panel = static_cast<CZYRControlPanel *>(
		GetPanelMetaClassManager()->CreatePanel("control_screen", 0, nullptr, Root(), nullptr));
	ASSERT_NE(panel, nullptr);
	auto *log = new CCommandLog(Root(), "log");
	panel->AddActionTarget(log);
	{
		CSpewCapture spew;
		panel->HandleCommand("open %s%n 100%");
		EXPECT_EQ(spew.DevText(), "open %s%n 100%\n");
	}
	RunFrame();
	EXPECT_EQ(log->m_Received, (std::vector<std::string>{"open %s%n 100%"}));
	GetPanelMetaClassManager()->DestroyPanel(panel);
}
