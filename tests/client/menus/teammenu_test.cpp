// The framework's general team menu: which description of the map it
// shows, and what its keys do.
#include "client/menus/teammenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamemenutest.h"
#include "host/vgui/htmlwindow.h"
#include "panels/html.h"
#include "panels/richtext.h"
#include "tier1/appsystems.h"

namespace
{
class TeamMenuTest : public GameMenuTest
{
protected:
	// The base set-up runs first; the German interface language then makes hall_german.html the
	// language page for the map "hall".
	void SetUp() override
	{
		GameMenuTest::SetUp();
		m_Engine.m_UILanguage = "german";
		// The global file system is borrowed: the old pointer is kept so that TearDown can put it
		// back, since m_FileSystem dies with the test.
		m_pFileSystemBefore = g_pFullFileSystem;
		g_pFullFileSystem = &m_FileSystem;
	}
	void TearDown() override
	{
		g_pFullFileSystem = m_pFileSystemBefore;
		GameMenuTest::TearDown();
	}
	// "page <address>" or "text <text>".
	std::string Shown(CTeamMenu *menu)
	{
		// The page panel is asked first, so a result of "text ..." also tells that the page is
		// hidden. The text comes back empty when no file was found.
		if (menu->MapInfoHTML()->IsVisibleState())
		{
			// A visible panel without a host window gives "(no window)", which fails the
			// comparison instead of reading through a null pointer.
			CHostHTMLWindow *window = m_System.Surface().HTMLWindowOf(menu->MapInfoHTML()->GetEnginePanel());
			return "page " + (window ? window->CurrentURL() : std::string("(no window)"));
		}
		char text[256] = "";
		menu->MapInfo()->CopyText(0, text, sizeof(text));
		return std::string("text ") + text;
	}

private:
	IFileSystem *m_pFileSystemBefore = nullptr;
};
} // namespace

TEST_F(TeamMenuTest, TheLanguagePageBeatsTheEnglishOneWhichBeatsTheTextFile)
{
	// Files are added from the weakest source to the strongest and stay in place, so each new one
	// has to beat those before it: default.txt, hall.txt, the English page, the German page.
	auto *menu = new CTeamMenu(&m_Viewport);
	menu->ShowMapInfo("hall");
	EXPECT_EQ(Shown(menu), "text ") << "no file at all: an empty text";
	m_FileSystem.AddFile("maps/default.txt", "Any map");
	menu->ShowMapInfo("hall");
	EXPECT_EQ(Shown(menu), "text Any map");
	m_FileSystem.AddFile("maps/hall.txt", "The hall");
	menu->ShowMapInfo("hall");
	EXPECT_EQ(Shown(menu), "text The hall");
	m_FileSystem.AddFile("resource/maphtml/hall_english.html", "<p>hall</p>");
	menu->ShowMapInfo("hall");
	EXPECT_EQ(Shown(menu), "page file:///memory/resource/maphtml/hall_english.html");
	m_FileSystem.AddFile("resource/maphtml/hall_german.html", "<p>Halle</p>");
	menu->ShowMapInfo("hall");
	EXPECT_EQ(Shown(menu), "page file:///memory/resource/maphtml/hall_german.html");
	EXPECT_FALSE(menu->MapInfo()->IsVisibleState());
	EXPECT_STREQ(menu->MapName(), "hall");

	// A UTF-16 text with its byte-order mark shows without the mark.
	const char wide[] = "\xFF\xFE" "H\0a\0l\0l\0e\0";
	// The explicit length keeps the zero bytes inside the text: 2 bytes of mark and 5 letters of 2
	// bytes make 12, without the literal's own terminator.
	m_FileSystem.AddFile("maps/halle.txt", std::string(wide, sizeof(wide) - 1));
	menu->ShowMapInfo("halle");
	EXPECT_EQ(Shown(menu), "text Halle");
	delete menu;
}

TEST_F(TeamMenuTest, TheJumpKeyJoinsAnyTeamAndTheScoreKeyShowsTheScores)
{
	auto *menu = new CTeamMenu(&m_Viewport);
	EXPECT_STREQ(menu->ViewportPanelName(), "team");
	EXPECT_EQ(menu->JumpKey(), -1);
	menu->ShowOrHide(true);
	EXPECT_EQ(menu->JumpKey(), vgui::KEY_SPACE);
	EXPECT_EQ(menu->ScoreKey(), vgui::KEY_TAB);
	menu->HandleKeyCodePressed(vgui::KEY_SPACE);
	menu->HandleKeyCodePressed(vgui::KEY_TAB);
	// Both lists are compared whole: space reaches the engine as a command, while tab goes to the
	// viewport and sends nothing.
	EXPECT_EQ(m_Engine.m_ClientCommands, (std::vector<std::string>{"jointeam 0"}));
	EXPECT_EQ(m_Viewport.m_Calls, (std::vector<std::string>{"background on", "show scores"}));
	menu->ShowOrHide(false);
	EXPECT_FALSE(menu->IsShown());
	EXPECT_EQ(m_Viewport.m_Calls.back(), "background off");
	delete menu;
}
