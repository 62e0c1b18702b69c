// The framework's buy menu: pages opened from layout files (reused once
// loaded), commands that close it, and the item pages of its buttons.
#include "client/menus/buymenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/menus/mouseoverbutton.h"
#include "gamemenutest.h"
#include "tier1/appsystems.h"

namespace
{
// Swaps the global file system for one held in memory, so the menu's layouts come from the text
// given here.
class BuyMenuTest : public GameMenuTest
{
protected:
	void SetUp() override
	{
		GameMenuTest::SetUp();
		// The pointer is global to the process, so the old value is kept and put back in TearDown;
		// otherwise later tests would go on using this fixture's file system.
		m_pFileSystemBefore = g_pFullFileSystem;
		g_pFullFileSystem = &m_FileSystem;
		m_FileSystem.AddFile("Resource/UI/MainBuyMenu.res", R"("Resource/UI/MainBuyMenu.res"
		{
			"pistols" { "ControlName" "Button" "fieldName" "pistols" "command" "Resource/UI/BuyPistols.res" }
			"first" { "ControlName" "MouseOverPanelButton" "fieldName" "first" "command" "buy vest" }
			"second" { "ControlName" "MouseOverPanelButton" "fieldName" "second" "command" "buy helmet" }
		})");
		m_FileSystem.AddFile("Resource/UI/BuyPistols.res", R"("Resource/UI/BuyPistols.res"
		{
			"pistol" { "ControlName" "Button" "fieldName" "pistol" "command" "buy pistol" }
		})");
	}
	void TearDown() override
	{
		g_pFullFileSystem = m_pFileSystemBefore;
		GameMenuTest::TearDown();
	}

private:
	IFileSystem *m_pFileSystemBefore = nullptr;
};
} // namespace

TEST_F(BuyMenuTest, APageOpenedBeforeIsReusedAndACommandClosesTheMenu)
{
	auto *menu = new CBuyMenu(&m_Viewport);
	menu->AttachToParentHandle(Root()->GetEnginePanel());
	EXPECT_STREQ(menu->ViewportPanelName(), "buy");
	CBuySubMenu *main = menu->MainPage();
	EXPECT_FALSE(main->IsVisibleState());

	menu->ShowOrHide(true);
	EXPECT_TRUE(menu->IsShown());
	EXPECT_EQ(menu->CurrentPage(), main);
	ASSERT_NE(main->FirstItemButton(), nullptr);
	EXPECT_TRUE(main->FirstItemButton()->Page()->IsVisibleState()) << "the first item's page shows with its page";

	// The path is written in a different case from the file's name on purpose: pages must be found
	// without regard to case.
	main->HandleCommand("resource/ui/buypistols.RES");
	RunFrame();
	auto *pistols = dynamic_cast<CBuySubMenu *>(menu->CurrentPage());
	ASSERT_NE(pistols, nullptr);
	EXPECT_NE(pistols, main);
	EXPECT_NE(pistols->FindChildNamed("pistol"), nullptr);
	// This count is the real proof of reuse: it has to stay at 1 when the same file is opened
	// again below.
	EXPECT_EQ(main->LoadedPageCount(), 1);

	// Back on the main page, the same file (any case) opens the same page.
	menu->HandleClose();
	// Hiding and showing again is what brings the menu back to its main page, so the next command
	// starts from there and not from the pistols page.
	menu->ShowOrHide(false);
	menu->ShowOrHide(true);
	EXPECT_EQ(menu->CurrentPage(), main);
	main->HandleCommand("Resource/UI/BuyPistols.res");
	RunFrame();
	EXPECT_EQ(menu->CurrentPage(), pistols);
	EXPECT_EQ(main->LoadedPageCount(), 1);

	// A missing file gives an empty page.
	menu->ShowOrHide(false);
	menu->ShowOrHide(true);
	main->HandleCommand("Resource/UI/NoSuchPage.res");
	RunFrame();
	// The command still leaves the main page, so a failed load is seen as a page without the
	// expected buttons and not as a refusal to move.
	EXPECT_NE(menu->CurrentPage(), main);
	EXPECT_EQ(menu->CurrentPage()->FindChildNamed("pistol"), nullptr);

	// The pistols page is not the current one by now, yet its commands still work. Opening pages
	// and "vguicancel" must add nothing to the engine's list, which is why a single entry is
	// expected.
	pistols->HandleCommand("buy pistol");
	pistols->HandleCommand("vguicancel");
	EXPECT_EQ(m_Engine.m_ClientCommands, (std::vector<std::string>{"buy pistol"}));
	delete menu;
}
