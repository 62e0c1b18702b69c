// The framework's general class menu and its mouse-over buttons: what a
// choice sends, and which class page is visible.
#include "client/menus/classmenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/menus/mouseoverbutton.h"
#include "gamemenutest.h"
#include "panels/editablepanel.h"
#include "panels/label.h"
#include "tier1/convar.h"
#include "tier1/appsystems.h"

namespace
{
// Mixes three mouse-over buttons with the menu's own entry and a "ClassInfo" panel, whose size the
// class pages take.
const char kClassMenuLayout[] = R"("Resource/UI/ClassMenu.res"
{
	"class" { "ControlName" "CClassMenu" "fieldName" "class" "wide" "400" "tall" "300" }
	"ClassInfo" { "ControlName" "EditablePanel" "fieldName" "ClassInfo" "xpos" "200" "ypos" "20" "wide" "180" "tall" "200" }
	"recon" { "ControlName" "MouseOverPanelButton" "fieldName" "recon" "command" "setclass 1" }
	"assault" { "ControlName" "MouseOverPanelButton" "fieldName" "assault" "command" "setclass 2" }
	"support" { "ControlName" "MouseOverPanelButton" "fieldName" "support" "command" "setclass 3" }
})";

// Gives the menu a layout and two class pages in memory. There is a page file for "recon" but none
// for "assault" or "support", so the own-file path and the fallback to the default file are both
// covered.
class ClassMenuTest : public GameMenuTest
{
protected:
	void SetUp() override
	{
		GameMenuTest::SetUp();
		m_pFileSystemBefore = g_pFullFileSystem;
		g_pFullFileSystem = &m_FileSystem;
		m_FileSystem.AddFile("Resource/UI/ClassMenu.res", kClassMenuLayout);
		m_FileSystem.AddFile("classes/recon.res",
			R"("classes/recon.res" { "title" { "ControlName" "Label" "fieldName" "title" "labelText" "Recon" } })");
		m_FileSystem.AddFile("classes/default.res",
			R"("classes/default.res" { "title" { "ControlName" "Label" "fieldName" "title" "labelText" "Any" } })");
	}
	void TearDown() override
	{
		g_pFullFileSystem = m_pFileSystemBefore;
		GameMenuTest::TearDown();
	}
	// Reads the title from the button's page to tell which file it was loaded from. If the label
	// is missing or of another type the cast gives null and "(none)" comes back, so the comparison
	// fails with a readable text instead of a crash.
	static std::string PageTitle(MouseOverButton *button)
	{
		auto *label = dynamic_cast<vgui::Label *>(button->Page()->FindChildNamed("title"));
		char text[32] = "(none)";
		if (label)
			label->CopyText(text, sizeof(text));
		return text;
	}
	// Counts over all the buttons, because checking that the wanted page is visible would not
	// notice a second one left showing.
	static int VisiblePages(CClassMenu *menu)
	{
		int count = 0;
		for (int i = 0; i < menu->ButtonCount(); ++i)
			count += menu->ButtonAt(i)->Page()->IsVisibleState() ? 1 : 0;
		return count;
	}

private:
	IFileSystem *m_pFileSystemBefore = nullptr;
};
} // namespace

TEST_F(ClassMenuTest, CrossingButtonsLeavesOnePageVisibleAndDisabledButtonsShowNone)
{
	auto *menu = new CClassMenu(&m_Viewport);
	// The layout has five entries, but the menu and the "ClassInfo" panel are not buttons.
	ASSERT_EQ(menu->ButtonCount(), 3);
	EXPECT_EQ(PageTitle(menu->ButtonAt(0)), "Recon") << "the button's own file";
	EXPECT_EQ(PageTitle(menu->ButtonAt(1)), "Any") << "the default file";
	int x = 0, y = 0, wide = 0, tall = 0;
	menu->ButtonAt(1)->Page()->GetPlacement(x, y, wide, tall);
	// Compared with the live panel and not with the 180 in the layout, so the check holds even if
	// layout sizes are scaled.
	EXPECT_EQ(wide, menu->FindChildNamed("ClassInfo")->Width()) << "the template's size";

	menu->ShowOrHide(true);
	EXPECT_TRUE(menu->ButtonAt(0)->Page()->IsVisibleState());
	EXPECT_EQ(VisiblePages(menu), 1);
	menu->ButtonAt(1)->HandleCursorEntered();
	// Button 2 is entered with no exit event for button 1, so entering a button must itself hide
	// the page shown before.
	menu->ButtonAt(2)->HandleCursorEntered();
	EXPECT_EQ(VisiblePages(menu), 1);
	EXPECT_TRUE(menu->ButtonAt(2)->Page()->IsVisibleState());

	menu->ButtonAt(0)->SetEnabledState(false);
	menu->ButtonAt(0)->HandleCursorEntered();
	EXPECT_TRUE(menu->ButtonAt(2)->Page()->IsVisibleState()) << "a disabled button changes nothing";
	EXPECT_EQ(VisiblePages(menu), 1);

	// Resetting goes back to the first button's page even though that button was disabled above.
	menu->ResetContents();
	EXPECT_TRUE(menu->ButtonAt(0)->Page()->IsVisibleState());
	EXPECT_EQ(VisiblePages(menu), 1);
	delete menu;
}

TEST_F(ClassMenuTest, AChoiceIsSentThenKillWhileAutoKillIsOnAndCancelSendsNothing)
{
	auto *autokill = static_cast<ConVar *>(ConVar_FindCommandBase("hud_classautokill"));
	ASSERT_NE(autokill, nullptr);
	// Checks the starting value first, since the "kill" expected below depends on it.
	EXPECT_STREQ(autokill->GetString(), "1");

	auto *menu = new CClassMenu(&m_Viewport);
	KeyValues *data = new KeyValues("data", "team", 3);
	menu->ApplyPanelData(data);
	data->Destroy();
	EXPECT_EQ(menu->Team(), 3);

	menu->ShowOrHide(true);
	menu->HandleCommand("setclass 2");
	// The order matters: the class choice has to reach the engine before the kill.
	EXPECT_EQ(m_Engine.m_ClientCommands, (std::vector<std::string>{"setclass 2", "kill"}));
	menu->ShowOrHide(true);
	// The cancel command is matched without regard to case. The size stays at 2 because closing
	// the menu sends nothing to the engine.
	menu->HandleCommand("VGUICANCEL");
	EXPECT_EQ(m_Engine.m_ClientCommands.size(), 2u);
	EXPECT_EQ(m_Viewport.m_Calls.back(), "background off");
	EXPECT_FALSE(menu->IsShown());

	autokill->SetStringValue("0");
	// The menu is hidden by now, but the command is still sent. The variable is shared by the
	// whole process, so it is set back to "1" right after for the tests that follow.
	menu->HandleCommand("setclass 3");
	autokill->SetStringValue("1");
	EXPECT_EQ(m_Engine.m_ClientCommands.back(), "setclass 3") << "no kill after it";
	delete menu;
}
