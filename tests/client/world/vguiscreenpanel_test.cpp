// The in-world screen panel: its size and screen entity from the screen
// type's keys, its children from a cached layout file, and the panel type
// "vgui_screen_panel" through the meta-class manager.
#include "client/world/vguiscreenpanel.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "client/core/entity/baseentity.h"
#include "client/world/vguiscreen.h"
#include "panels/label.h"
#include "panels/paneltesthost.h"
#include "tier1/appsystems.h"

namespace
{
class VGuiScreenPanelTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_pFilesBefore = g_pFullFileSystem;
		g_pFullFileSystem = &m_FileSystem;
		ClearKeyValuesFileCache();
	}
	void TearDown() override
	{
		ClearKeyValuesFileCache();
		g_pFullFileSystem = m_pFilesBefore;
		PanelTestHost::TearDown();
	}
	// A screen type's keys from the text inside its block.
	static KeyValues *Keys(const char *text)
	{
		KeyValues *keys = new KeyValues("screen");
		EXPECT_TRUE(keys->LoadFromText("screen", ("\"screen\" { " + std::string(text) + " }").c_str()));
		return keys;
	}
	IFileSystem *m_pFilesBefore = nullptr;
};
} // namespace

// The size keys (240 by 160 when absent); a size of 0 or below refuses the
// panel.
TEST_F(VGuiScreenPanelTest, TheSizeKeysSizeThePanelAndZeroOrBelowRefusesIt)
{
	struct Case
	{
		const char *keys;
		bool accepted;
		int wide, tall;
	} cases[] = {
		{"", true, 240, 160},
		{"\"pixelswide\" \"480\" \"pixelshigh\" \"200\"", true, 480, 200},
		{"\"pixelswide\" \"1\"", true, 1, 160},
		{"\"pixelswide\" \"0\"", false, 0, 0},
		{"\"pixelshigh\" \"-4\"", false, 0, 0},
	};
	for (const Case &c : cases)
	{
		KeyValues *keys = Keys(c.keys);
		auto *panel = new CVGuiScreenPanel(Root(), "screen");
		EXPECT_EQ(panel->Init(keys, nullptr), c.accepted) << c.keys;
		if (c.accepted)
		{
			int x, y, wide, tall;
			panel->GetPlacement(x, y, wide, tall);
			EXPECT_EQ(std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(wide) + " " +
						  std::to_string(tall),
				"0 0 " + std::to_string(c.wide) + " " + std::to_string(c.tall))
				<< c.keys;
		}
		delete panel;
		keys->Destroy();
	}
	// No keys at all: the defaults.
	auto *panel = new CVGuiScreenPanel(Root(), "screen");
	EXPECT_TRUE(panel->Init(nullptr, nullptr));
	EXPECT_STREQ(panel->GetDeclaredClassName(), "CVGuiScreenPanel");
	delete panel;
}

// Through the meta-class manager: the type makes the panel named after its
// meta class, with its children from "resfile" and the screen entity of the
// init record; a refused panel is deleted and none is made.
TEST_F(VGuiScreenPanelTest, ThePanelTypeMakesAScreenPanelWithItsLayoutAndEntity)
{
	m_FileSystem.AddFile("scripts/screens.txt", R"("VGUI_Screens"
{
	"test_screen" { "type" "VGUI_Screen_Panel" "resfile" "resource/UI/TestScreen.res" "pixelswide" "320" }
	"flat_screen" { "type" "vgui_screen_panel" "pixelshigh" "0" }
})");
	m_FileSystem.AddFile("resource/UI/TestScreen.res",
		R"("screen" { "Readout" { "ControlName" "Label" "fieldName" "Readout" "labelText" "42" "wide" "50" } })");
	IPanelMetaClassMgr *manager = GetPanelMetaClassManager();
	manager->LoadDefinitionFile("scripts/screens.txt");
	C_BaseEntity *screen = new C_BaseEntity;
	screen->InitNetworkedEntity(200, 1);
	VGuiScreenInitData_t init;
	init.m_pScreenEntity = screen;

	vgui::Panel *made = manager->CreatePanel("test_screen", 3, &init, Root(), nullptr);
	auto *panel = dynamic_cast<CVGuiScreenPanel *>(made);
	ASSERT_NE(panel, nullptr);
	EXPECT_STREQ(panel->PanelName(), "test_screen");
	EXPECT_EQ(panel->ScreenEntity(), screen);
	int x, y, wide, tall;
	panel->GetPlacement(x, y, wide, tall);
	EXPECT_EQ(wide, 320);
	EXPECT_EQ(tall, 160);
	auto *readout = dynamic_cast<vgui::Label *>(panel->FindChildNamed("Readout", false));
	ASSERT_NE(readout, nullptr);
	char text[8];
	readout->CopyText(text, sizeof(text));
	EXPECT_STREQ(text, "42");
	manager->DestroyPanel(panel);

	EXPECT_EQ(manager->CreatePanel("flat_screen", 0, nullptr, Root(), nullptr), nullptr);
	screen->ReleaseObject();
}

// "acceptsinput" (1 when absent) decides whether the screen it is made for
// can be looked at and clicked; a plain entity has no such setting.
TEST_F(VGuiScreenPanelTest, AcceptsInputSwitchesTheScreensInput)
{
	C_VGuiScreen *screen = new C_VGuiScreen;
	screen->InitNetworkedEntity(201, 1);
	VGuiScreenInitData_t init;
	init.m_pScreenEntity = screen;
	for (const auto &[keys, takesInput] : {std::pair<const char *, bool>{"\"acceptsinput\" \"0\"", false},
			 {"", true}, {"\"acceptsinput\" \"2\"", true}})
	{
		KeyValues *screenKeys = Keys(keys);
		auto *panel = new CVGuiScreenPanel(Root(), "screen");
		ASSERT_TRUE(panel->Init(screenKeys, &init));
		EXPECT_EQ(screen->TakesInput(), takesInput) << keys;
		delete panel;
		screenKeys->Destroy();
	}
	screen->ReleaseObject();
}

// A layout file is read once for any letter case of its name; a missing one
// gives an empty tree, kept too; clearing the cache reads files again.
TEST_F(VGuiScreenPanelTest, LayoutFilesAreReadOnceForAnyLetterCaseUntilTheCacheIsCleared)
{
	m_FileSystem.AddFile("resource/ui/panel.res", R"("panel" { "Knob" { "ControlName" "Label" } })");
	KeyValues *first = LoadCachedKeyValues("resource/ui/panel.res");
	ASSERT_NE(first, nullptr);
	EXPECT_NE(first->LookupKey("Knob"), nullptr);
	EXPECT_EQ(LoadCachedKeyValues("Resource/UI/Panel.res"), first);

	m_FileSystem.AddFile("resource/ui/panel.res", R"("panel" { "Dial" { "ControlName" "Label" } })");
	EXPECT_EQ(LoadCachedKeyValues("resource/ui/panel.res")->LookupKey("Dial"), nullptr) << "the cached tree";

	KeyValues *missing = LoadCachedKeyValues("resource/ui/none.res");
	ASSERT_NE(missing, nullptr);
	EXPECT_EQ(missing->FirstChild(), nullptr);
	EXPECT_EQ(LoadCachedKeyValues("resource/ui/none.res"), missing);

	ClearKeyValuesFileCache();
	EXPECT_NE(LoadCachedKeyValues("resource/ui/panel.res")->LookupKey("Dial"), nullptr);
}
