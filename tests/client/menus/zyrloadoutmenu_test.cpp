// The loadout menus: which buttons a rank and class enable and what they
// show, the commands each menu sends or drops, the developer menu's preview
// and its confirmation button.
#include "client/menus/zyrloadoutmenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamemenutest.h"
#include "panels/button.h"
#include "panels/imagepanel.h"

namespace
{
// Twelve picture buttons (the loadout menu), fourteen text buttons and the
// preview (the developer menu).
std::string Layout(const char *file, const char *buttonClass, int buttons, bool developer)
{
	// The file's own path is the root key. Its closing brace comes only with the return, so
	// everything appended in between lands inside that one block.
	std::string text = std::string("\"") + file + "\"\n{\n";
	for (int i = 1; i <= buttons; ++i)
	{
		const std::string name = "Button" + std::to_string(i);
		// Names count from 1 but commands from 0: Button1 carries "loadout 0" and Button12
		// "loadout 11".
		text += "\"" + name + "\" { \"ControlName\" \"" + buttonClass + "\" \"fieldName\" \"" + name +
				"\" \"command\" \"loadout " + std::to_string(i - 1) + "\" }\n";
	}
	if (developer)
		text += "\"Weapon_ImagePanel\" { \"ControlName\" \"ImagePanel\" \"fieldName\" \"Weapon_ImagePanel\" }\n"
				"\"Done_Button\" { \"ControlName\" \"Button\" \"fieldName\" \"Done_Button\" \"command\" \"playerready\" }\n";
	return text + "}\n";
}

class ZyrLoadoutMenuTest : public GameMenuTest
{
protected:
	void SetUp() override
	{
		// The base fixture is set up first because the file system filled below belongs to it.
		// Both layouts are in place before a test body makes its menu.
		GameMenuTest::SetUp();
		m_FileSystem.AddFile("Resource/UI/LoadoutMenu.res", Layout("Resource/UI/LoadoutMenu.res", "ZImageButton", 12, false).c_str());
		m_FileSystem.AddFile("Resource/UI/LoadoutMenu_Dev.res",
			Layout("Resource/UI/LoadoutMenu_Dev.res", "Button", 14, true).c_str());
	}
	// Each button as "picture" or "picture disabled".
	std::vector<std::string> Buttons(vgui::Panel *menu)
	{
		std::vector<std::string> out;
		for (int i = 1; i <= 12; ++i)
		{
			// A button that is missing or of another class empties the whole result, so a
			// comparison with twelve entries fails instead of reading through a null pointer.
			auto *button = dynamic_cast<vgui::CZImageButton *>(menu->FindChildNamed(("Button" + std::to_string(i)).c_str()));
			if (!button)
				return {};
			out.push_back(TextureFile(button->ImageTexture()) + (button->IsEnabledState() ? "" : " disabled"));
		}
		return out;
	}
};
} // namespace

TEST_F(ZyrLoadoutMenuTest, ButtonsFollowTheRankAndTheClassList)
{
	auto *menu = new CZyrLoadoutMenu(&m_Viewport);
	EXPECT_STREQ(menu->ViewportPanelName(), "loadout");
	EXPECT_STREQ(menu->PanelName(), "class");
	LocalPlayer(2, 1, 0);
	menu->ShowOrHide(true);
	// Rank 0 enables only the first entry. The other eight of the nine-entry list show their "_no"
	// picture, and buttons 10 to 12, past the list's end, show "none": 1 + 8 + 3 = 12.
	std::vector<std::string> expected = {"vgui/loadout/loadout_mpn"};
	for (const char *picture : {"srm", "dodoz", "srms", "jittes", "ru68l", "ru68c", "supa7", "mosokl"})
		expected.push_back(std::string("vgui/loadout/loadout_") + picture + "_no disabled");
	for (int i = 0; i < 3; ++i)
		expected.push_back("vgui/loadout/loadout_none disabled");
	EXPECT_EQ(Buttons(menu), expected);
	EXPECT_EQ(m_Viewport.m_Calls, (std::vector<std::string>{"hide scores", "background on"}));

	// A rank gained while closed shows on the next showing.
	menu->ShowOrHide(false);
	LocalPlayer(2, 1, 1);
	menu->ShowOrHide(true);
	// The result counts from 0, so index 2 is Button3, which rank 1 enables, and index 3 is
	// Button4, still locked.
	EXPECT_EQ(Buttons(menu)[2], "vgui/loadout/loadout_dodoz");
	EXPECT_EQ(Buttons(menu)[3], "vgui/loadout/loadout_srms_no disabled");

	// A class without a list: every button shows the empty picture.
	menu->ShowOrHide(false);
	LocalPlayer(2, 4, 5);
	menu->ShowOrHide(true);
	EXPECT_EQ(Buttons(menu), std::vector<std::string>(12, "vgui/loadout/loadout_none disabled"));
	delete menu;
}

TEST_F(ZyrLoadoutMenuTest, TheLoadoutMenuSendsLoadoutChoicesWithPlayerreadyAndDropsTheRest)
{
	auto *menu = new CZyrLoadoutMenu(&m_Viewport);
	LocalPlayer(3, 2, 0);
	menu->ShowOrHide(true);
	menu->HandleCommand("jointeam 2");
	EXPECT_TRUE(m_Engine.m_ClientCommands.empty()) << "dropped silently";
	EXPECT_TRUE(menu->IsShown());
	// The upper-case command shows that the match ignores case while the text goes out as typed,
	// with "playerready" after it.
	menu->HandleCommand("LOADOUT 0");
	EXPECT_EQ(m_Engine.m_ClientCommands, (std::vector<std::string>{"LOADOUT 0", "playerready"}));
	EXPECT_EQ(m_Viewport.m_Calls.back(), "background off");
	menu->HandleCommand("playerstate_reverse");
	menu->HandleCommand("Close");
	EXPECT_EQ(m_Engine.m_ClientCommands.back(), "playerstate_reverse");
	// Three in all: the loadout choice, its "playerready" and "playerstate_reverse". "Close" adds
	// none.
	EXPECT_EQ(m_Engine.m_ClientCommands.size(), 3u);
	delete menu;
}

TEST_F(ZyrLoadoutMenuTest, TheDeveloperMenuPreviewsAnEntryAndConfirmsWithDone)
{
	auto *menu = new CZyrLoadoutMenu_Dev(&m_Viewport);
	EXPECT_STREQ(menu->ViewportPanelName(), "loadout_dev");
	LocalPlayer(2, 1, 4);
	menu->ShowOrHide(true);
	auto *preview = dynamic_cast<vgui::ImagePanel *>(menu->FindChildNamed("Weapon_ImagePanel"));
	vgui::Panel *done = menu->FindChildNamed("Done_Button");
	ASSERT_NE(preview, nullptr);
	ASSERT_NE(done, nullptr);
	// Nothing is chosen yet, so the preview holds its placeholder and Done stays disabled until an
	// entry is picked.
	EXPECT_STREQ(preview->ImageName(), "loadout/none");
	EXPECT_FALSE(done->IsEnabledState());
	auto Button = [&](int n) { return dynamic_cast<vgui::Button *>(menu->FindChildNamed(("Button" + std::to_string(n)).c_str())); };
	char text[64];
	Button(9)->CopyText(text, sizeof(text));
	EXPECT_STREQ(text, "Vazez (with scope)");
	EXPECT_TRUE(Button(9)->IsVisibleState());
	EXPECT_FALSE(Button(10)->IsVisibleState()) << "the recon list has nine entries";
	EXPECT_FALSE(Button(10)->IsEnabledState());

	// The number after the first 8 characters; "loadout" alone is entry 0.
	const struct
	{
		const char *command;
		const char *picture;
	} cases[] = {
		{"loadout 5", "vgui/loadout/loadout_ru68l"},
		{"loadout", "vgui/loadout/loadout_mpn"},
		{"loadout  +2x", "vgui/loadout/loadout_dodoz"},
		{"loadout 99999999999", ""},
	};
	// "loadout " fills the 8 characters, so "loadout 5" gives entry 5, counted from 0. In "loadout
	// +2x" the second space and the sign are accepted and reading stops at the x, giving 2. The
	// last number lies beyond the list and empties the picture.
	for (const auto &c : cases)
	{
		menu->HandleCommand(c.command);
		EXPECT_STREQ(preview->ImageName(), c.picture) << c.command;
		// The choice itself is the last command sent: unlike the loadout menu, this one adds no
		// "playerready" and stays open until Done's command arrives.
		EXPECT_EQ(m_Engine.m_ClientCommands.back(), c.command);
	}
	EXPECT_TRUE(done->IsEnabledState());
	EXPECT_TRUE(menu->IsShown());
	menu->HandleCommand("playerready");
	EXPECT_EQ(m_Engine.m_ClientCommands.back(), "playerready");
	EXPECT_EQ(m_Viewport.m_Calls.back(), "background off");
	delete menu;
}
