// The class menu: the variant pictures of the local player's class and
// team, the commands it sends, when it closes, and what showing it sends
// and does to the viewport.
#include "client/menus/zyrclassmenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamemenutest.h"

namespace
{
// The first button's name has no number, so names and variants are one apart: Model_ImagePanel2
// sends "SetVariant 1" and Model_ImagePanel3 "SetVariant 2".
const char kClassMenuLayout[] = R"("Resource/UI/ClassMenu.res"
{
	"class" { "ControlName" "CZyrClassMenu" "fieldName" "class" "wide" "300" "tall" "200" }
	"Model_ImagePanel" { "ControlName" "ZImageButton" "fieldName" "Model_ImagePanel" "command" "SetVariant 0" }
	"Model_ImagePanel2" { "ControlName" "ZImageButton" "fieldName" "Model_ImagePanel2" "command" "SetVariant 1" }
	"Model_ImagePanel3" { "ControlName" "ZImageButton" "fieldName" "Model_ImagePanel3" "command" "SetVariant 2" }
})";

class ZyrClassMenuTest : public GameMenuTest
{
protected:
	void SetUp() override
	{
		GameMenuTest::SetUp();
		// The layout is in place before the menu is made, so it can be found whenever the menu
		// loads it.
		m_FileSystem.AddFile("Resource/UI/ClassMenu.res", kClassMenuLayout);
		m_pMenu = new CZyrClassMenu(&m_Viewport);
	}
	void TearDown() override
	{
		// The menu was given the address of the fixture's viewport, so it goes before the base
		// class tears down.
		delete m_pMenu;
		GameMenuTest::TearDown();
	}
	// The three pictures, variants 0..2.
	std::vector<std::string> Pictures()
	{
		std::vector<std::string> out;
		for (const char *name : {"Model_ImagePanel", "Model_ImagePanel2", "Model_ImagePanel3"})
		{
			// A missing child and a control of another type both give "(none)", so the result has
			// three entries in any case and Pictures()[0] can be read without a check.
			auto *button = dynamic_cast<vgui::CZImageButton *>(m_pMenu->FindChildNamed(name));
			out.push_back(button ? TextureFile(button->ImageTexture()) : "(none)");
		}
		return out;
	}
	bool Closed() const
	{
		// Only the newest viewport call counts. A test that has already closed the menu must empty
		// m_Calls before asking again, or the old call answers for the new one.
		return !m_Viewport.m_Calls.empty() && m_Viewport.m_Calls.back() == "background off";
	}

	CZyrClassMenu *m_pMenu = nullptr;
};
} // namespace

TEST_F(ZyrClassMenuTest, ShowingAPlayerWithoutAClassSendsSetclass1AndShowsItsPictures)
{
	// Team 2 with class 0, which is no class: the menu picks class 1 for the player, and the
	// pictures are the scout's of team 2.
	LocalPlayer(2, 0);
	m_pMenu->ShowOrHide(true);
	EXPECT_TRUE(m_pMenu->IsShown());
	EXPECT_EQ(m_Engine.m_ClientCommands, (std::vector<std::string>{"setclass 1"}));
	EXPECT_EQ(m_Viewport.m_Calls, (std::vector<std::string>{"hide scores", "background on"}));
	EXPECT_EQ(Pictures(),
		(std::vector<std::string>{"vgui/cm/vodadi_scout01", "vgui/cm/vodadi_scout02", "vgui/cm/vodadi_scout03"}));
	EXPECT_TRUE(m_pMenu->ClassChosen());

	// The scores key is swallowed; showing again only hides "scores".
	m_pMenu->HandleKeyCodePressed(vgui::KEY_TAB);
	// The player's class is still 0 here, yet no second "setclass 1" goes out, because the menu is
	// already shown.
	m_pMenu->ShowOrHide(true);
	EXPECT_EQ(m_Engine.m_ClientCommands.size(), 1u);
	EXPECT_EQ(m_Viewport.m_Calls.back(), "hide scores");

	// A player who has a class sends nothing on showing.
	m_pMenu->ShowOrHide(false);
	EXPECT_FALSE(m_pMenu->IsShown());
	// The player changes while the menu is hidden; the next showing picks up team 3 and class 3,
	// the heavy.
	LocalPlayer(3, 3);
	m_pMenu->ShowOrHide(true);
	EXPECT_EQ(m_Engine.m_ClientCommands.size(), 1u);
	EXPECT_EQ(Pictures(), (std::vector<std::string>{"vgui/cm/diz_heavy01", "vgui/cm/diz_heavy02", "vgui/cm/diz_heavy03"}));
}

TEST_F(ZyrClassMenuTest, CommandsAreSentAsTheyComeAndVariantsCloseOnlyOnceAClassIsChosen)
{
	// The player has class 1, but no class was chosen through this menu, and that is what counts:
	// variant 2 is stored in the player, nothing is sent and the menu stays open.
	C_ZYRPlayer *player = LocalPlayer(2, 1);
	// Before any showing or class: the variant is only taken.
	m_pMenu->HandleCommand("SetVariant 2");
	EXPECT_EQ(player->m_iVariant, 2);
	EXPECT_TRUE(m_Engine.m_ClientCommands.empty());
	EXPECT_FALSE(Closed());

	m_pMenu->HandleCommand("SETCLASS 2");
	EXPECT_EQ(Pictures(), (std::vector<std::string>{"vgui/cm/vodadi_assault01", "vgui/cm/vodadi_assault02",
							  "vgui/cm/vodadi_assault03"}))
		<< "letter case ignored";
	// The number 7 names no class, so the pictures stay with the assault, yet the command is still
	// sent.
	m_pMenu->HandleCommand("setclass 7");
	EXPECT_EQ(Pictures()[0], "vgui/cm/vodadi_assault01") << "not a class command: the pictures stay";
	m_pMenu->HandleCommand("vguicancel");
	EXPECT_TRUE(Closed());
	// Without this the "background off" left by "vguicancel" would make the next check of Closed()
	// true by itself.
	m_Viewport.m_Calls.clear();
	m_pMenu->HandleCommand("SetVariant 1");
	EXPECT_EQ(player->m_iVariant, 1);
	EXPECT_TRUE(Closed()) << "a class was chosen: the variant closes the menu";
	m_pMenu->HandleCommand("playerready");
	// The early "SetVariant 2" and "vguicancel" are missing from the list, and "SETCLASS 2" keeps
	// its capitals.
	EXPECT_EQ(m_Engine.m_ClientCommands,
		(std::vector<std::string>{"SETCLASS 2", "setclass 7", "SetVariant 1", "playerready"}));
}

TEST_F(ZyrClassMenuTest, ASpectatorSeesNoPicturesUntilHisTeamArrives)
{
	// The player has class 2 already; it is team 1, the spectators, that leaves the pictures
	// empty.
	LocalPlayer(1, 2);
	m_pMenu->ShowOrHide(true);
	EXPECT_EQ(Pictures(), (std::vector<std::string>{"vgui/cm/none", "vgui/cm/none", "vgui/cm/none"}));
	EXPECT_TRUE(m_pMenu->WantsUpdates());
	m_pMenu->UpdateContents();
	EXPECT_TRUE(m_pMenu->WantsUpdates()) << "still no playing team";

	// Only the team differs from before. The next update finds the pictures for team 3 and class
	// 2, and the menu then stops asking for updates.
	LocalPlayer(3, 2);
	m_pMenu->UpdateContents();
	EXPECT_FALSE(m_pMenu->WantsUpdates());
	EXPECT_EQ(Pictures(),
		(std::vector<std::string>{"vgui/cm/diz_assault01", "vgui/cm/diz_assault02", "vgui/cm/diz_assault03"}));
}
