// Command menus from key-value files: which entries a file makes under its
// rules, what choosing each kind does, and how deep nesting is stopped.
#include "client/menus/commandmenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamemenutest.h"
#include "panels/menuitem.h"
#include "spewcapture.h"
#include "testcvar.h"
#include "tier1/appsystems.h"
#include "tier1/keyvalues.h"

namespace
{
// A parent that notes the names of the messages it gets.
class CMessageNotingPanel final : public vgui::Panel
{
public:
	using vgui::Panel::Panel;
	// Notes the name before passing the message on, so the panel still handles it as usual and the
	// list keeps the order of arrival.
	void DispatchMessage(KeyValues *message, vgui::EnginePanel sender) override
	{
		m_Names.push_back(message->GetKeyNameText());
		vgui::Panel::DispatchMessage(message, sender);
	}
	std::vector<std::string> m_Names;
};

// Loads menus from text held in memory and works them through their items, so the tests see the
// same message path as a real choice.
class CommandMenuTest : public GameMenuTest
{
protected:
	void SetUp() override
	{
		GameMenuTest::SetUp();
		m_pFileSystemBefore = g_pFullFileSystem;
		g_pFullFileSystem = &m_FileSystem;
	}
	void TearDown() override
	{
		g_pFullFileSystem = m_pFileSystemBefore;
		GameMenuTest::TearDown();
	}
	// Returns the menu even when loading fails, so a test can look at what was loaded before the
	// stop; m_bLoaded holds the result of the latest call. The menu is made under Root(), and the
	// tests don't delete it.
	CommandMenu *Load(const std::string &text)
	{
		m_FileSystem.AddFile("resource/cmdmenu.txt", text);
		auto *menu = new CommandMenu(Root(), "menu", &m_Viewport);
		m_bLoaded = menu->LoadFromFile("resource/cmdmenu.txt");
		return menu;
	}
	// The labels of a menu's items in order.
	static std::vector<std::string> Labels(vgui::Menu *menu)
	{
		std::vector<std::string> labels;
		// Rows are display positions and are turned into item ids first, so the labels come out in
		// the order a player sees them.
		for (int row = 0; row < menu->DisplayCount(); ++row)
		{
			char text[64];
			menu->ItemTextNarrow(menu->ItemIdAtRow(row), text, sizeof(text));
			labels.push_back(text);
		}
		return labels;
	}
	void Choose(CommandMenu *menu, int entry)
	{
		// Entry numbers run across all nested menus, so the item has to be activated on the menu
		// that holds it, which may be a sub-menu.
		menu->EntryMenu(entry)->ActivateItem(menu->EntryItem(entry));
		// The item's message reaches the menu, then the menu's the parent.
		RunFrame();
		RunFrame();
	}

	bool m_bLoaded = false;

private:
	IFileSystem *m_pFileSystemBefore = nullptr;
};

// Covers a plain value, an entry with no rule, a team and a map rule, a rule name the menu doesn't
// know, and a sub-menu.
const char kRuledMenu[] = R"("menu"
{
	"ignored" "a plain value"
	"1" { "label" "Everyone" "command" "say hi" }
	"2" { "label" "Team two" "command" "say two" "rule" "team" "ruledata" "2" }
	"3" { "label" "Other map" "command" "say map" "rule" "map" "ruledata" "nomap" }
	"4" { "label" "Odd rule" "command" "say odd" "rule" "weather" "ruledata" "rain" }
	"5" { "label" "Options" "name" "options"
		"1" { "label" "Deep" "command" "say deep" }
	}
})";
} // namespace

TEST_F(CommandMenuTest, RulesChooseTheEntriesAndPlainValuesAreIgnored)
{
	CommandMenu *noPlayer = Load(kRuledMenu);
	EXPECT_TRUE(m_bLoaded);
	EXPECT_STREQ(noPlayer->TeamRuleText(), "0");
	// An unknown rule does not hide its entry: "Odd rule" stays, while the team and map entries
	// are dropped because their data doesn't match.
	EXPECT_EQ(Labels(noPlayer), (std::vector<std::string>{"Everyone", "Odd rule", "Options"}));

	// The player is set before loading because the rules are applied while the file is read; the
	// menu made earlier is not looked at again.
	LocalPlayer(2, 1);
	CommandMenu *teamTwo = Load(kRuledMenu);
	EXPECT_STREQ(teamTwo->TeamRuleText(), "2");
	EXPECT_EQ(Labels(teamTwo), (std::vector<std::string>{"Everyone", "Team two", "Odd rule", "Options"}));
	// The sub-menu holds its own entry.
	ASSERT_EQ(teamTwo->EntryCount(), 5);
	// Entries are numbered in file order, leaving out those the rules drop: Everyone 0, Team two
	// 1, Odd rule 2, Options 3 and, inside it, Deep 4.
	vgui::Menu *options = teamTwo->EntryMenu(4);
	EXPECT_STREQ(options->PanelName(), "options");
	EXPECT_EQ(Labels(options), (std::vector<std::string>{"Deep"}));

	LocalPlayer(3, 1);
	EXPECT_EQ(Labels(Load(kRuledMenu)), (std::vector<std::string>{"Everyone", "Odd rule", "Options"}));

	CommandMenu *missing = new CommandMenu(Root(), "missing", &m_Viewport);
	EXPECT_FALSE(missing->LoadFromFile("resource/nofile.txt"));
	EXPECT_EQ(missing->DisplayCount(), 0);
}

TEST_F(CommandMenuTest, ChoosingACommandRunsItAndAToggleFlipsItsVariable)
{
	// The variable starts at 5 to show that any non-zero value counts as on. The first toggle
	// takes it to 0 and the second to 1, so the 5 does not come back.
	ConVar toggled("cl_cmdmenu_toggle", "5", FCVAR_UNLINKED);
	CTestCvar cvars;
	cvars.Add(&toggled);
	// Puts the test's variables in place before the menu is loaded, since the check mark is
	// already read from the variable right after loading.
	CCvarScope scope(&cvars);
	auto *parent = new CMessageNotingPanel(Root(), "parent");
	m_FileSystem.AddFile("resource/cmdmenu.txt", R"("menu"
	{
		"1" { "label" "Hi" "command" "say hi" }
		"2" { "label" "Toggle" "toggle" "cl_cmdmenu_toggle" }
		"3" { "label" "Missing" "toggle" "cl_no_such_var" "typedata" "the missing one" }
		"Delete" { "label" "Named like a message" "command" "say named" }
	})");
	auto *menu = new CommandMenu(parent, "menu", &m_Viewport);
	ASSERT_TRUE(menu->LoadFromFile("resource/cmdmenu.txt"));
	EXPECT_TRUE(menu->IsItemChecked(menu->EntryItem(1))) << "5 shows checked";

	Choose(menu, 0);
	EXPECT_EQ(m_Engine.m_ClientCommands, (std::vector<std::string>{"say hi"}));
	EXPECT_EQ(menu->ParentPanel(), parent);
	// The parent first gets the item's selection passed up, then the notice that the menu closed.
	EXPECT_EQ(parent->m_Names, (std::vector<std::string>{"MenuItemSelected", "CommandMenuClosed"}));

	Choose(menu, 1);
	EXPECT_EQ(toggled.GetInt(), 0);
	EXPECT_FALSE(menu->IsItemChecked(menu->EntryItem(1)));
	Choose(menu, 1);
	EXPECT_EQ(toggled.GetInt(), 1);
	EXPECT_TRUE(menu->IsItemChecked(menu->EntryItem(1)));

	CSpewCapture spew;
	Choose(menu, 2);
	// The warning names the "typedata" text and not the variable in "toggle", so the two are given
	// different values here.
	EXPECT_EQ(spew.Text(), "CommandComboBox::OnMessage: cvar the missing one not found.\n");

	// An entry's key name never reaches the panel as a message of its own.
	Choose(menu, 3);
	EXPECT_EQ(m_Engine.m_ClientCommands.back(), "say named");
	EXPECT_EQ(menu->EntryCount(), 4);
	// Gives any message still waiting one more frame to arrive before the menu is looked up under
	// its parent.
	RunFrame();
	EXPECT_EQ(parent->FindChildNamed("menu"), menu) << "still there";
}

TEST_F(CommandMenuTest, NestingPast100StopsLoadingAndKeepsWhatLoaded)
{
	std::string text = "\"menu\"\n{\n\"first\" { \"label\" \"First\" \"command\" \"say 1\" }\n";
	// Opens 102 nested levels, d0 to d101, so the last is one past the deepest allowed; the second
	// loop closes the same number.
	for (int depth = 0; depth <= 101; ++depth)
		text += "\"d" + std::to_string(depth) + "\" { \"label\" \"Level\" ";
	for (int depth = 0; depth <= 101; ++depth)
		text += "}";
	text += "\n\"after\" { \"label\" \"After\" \"command\" \"say 2\" }\n}\n";
	CSpewCapture spew;
	CommandMenu *menu = Load(text);
	EXPECT_FALSE(m_bLoaded);
	EXPECT_NE(spew.Text().find("CommandMenu::LoadFromKeyValueInternal: depth > 100.\n"), std::string::npos)
		<< spew.Text();
	// Just the top level is listed: "First" and d0. "After" is missing because going too deep ends
	// the whole load, not just that branch.
	EXPECT_EQ(Labels(menu), (std::vector<std::string>{"First", "Level"}));
	// "First" plus d0 to d100 makes 1 + 101 = 102, so d101 added no entry.
	EXPECT_EQ(menu->EntryCount(), 102) << "the entry and levels 0 to 100";
}
