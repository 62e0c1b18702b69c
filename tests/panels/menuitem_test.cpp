/*
 * Checks the items of a menu: the order of the messages a selection sends, submenus opened by key,
 * the width a key text adds, and how a check mark is drawn. The message tests read one log shared
 * by menu, target and owner, while the drawing test reads the records of the last frame. Both need
 * a frame to run between the action and the check.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "panels/menu.h"
#include "panels/menubutton.h"
#include "panels/menuitem.h"
#include "panels/menutestfixture.h"

namespace
{
class MenuItemTest : public MenuTest
{
};

TEST_F(MenuItemTest, ACheckableItemSendsMenuItemSelectedBeforeItsCommandAndTogglesOnce)
{
	// This menu writes into the same log as the target and the owner, so the order of entries
	// across all three can be compared.
	vgui::Menu *menu = new CLogMenu(m_pOwner, "menu", m_Log);
	int check = menu->AddCheckableTextItem("Check", m_pTarget);
	Open(menu);
	menu->MoveTo(100, 100);
	RunFrame();
	m_Log.clear();
	ClickAt(110, 110);
	RunFrame();
	RunFrame();
	// The item starts unchecked, so a second toggle by the same click would leave it unchecked
	// again and fail here.
	EXPECT_TRUE(menu->IsItemChecked(check));
	const std::vector<std::string> expected = {
		"menu MenuItemSelected", "target Command Check", "owner MenuItemSelected"};
	std::vector<std::string> selections;
	for (const std::string &entry : m_Log)
	{
		// Other entries are dropped, so the test fixes the order of the selection and command
		// messages and nothing else.
		if (entry.find("MenuItemSelected") != std::string::npos || entry.find("Command") != std::string::npos)
			selections.push_back(entry);
	}
	EXPECT_EQ(selections, expected);
	EXPECT_FALSE(menu->IsVisibleState()) << "a selection closes the menu";
	EXPECT_EQ(menu->ActiveItem(), check);
}

TEST_F(MenuItemTest, ACascadingItemFiresNothingFromTheMouseAndOpensItsMenuFromTheKeyboard)
{
	vgui::Menu *menu = MakeMenu(0);
	auto *sub = new vgui::Menu(nullptr, "sub");
	sub->AddTextItem("Inner", m_pTarget);
	int cascade = menu->AddCascadingTextItem("More", m_pTarget, sub);
	// The submenu was made without a parent; adding it to the menu makes the cascading item its
	// parent.
	EXPECT_EQ(sub->ParentPanel(), menu->ItemAt(cascade));
	Open(menu);
	menu->ItemAt(cascade)->PressButton();
	RunFrame();
	EXPECT_EQ(Count("target Command More"), 0);
	EXPECT_FALSE(sub->IsVisibleState());

	Send(menu, new KeyValues("KeyCodePressed", "code", vgui::KEY_RIGHT));
	menu->SetHighlightedItem(cascade);
	Key(menu, vgui::KEY_RIGHT);
	EXPECT_TRUE(sub->IsVisibleState());
	EXPECT_TRUE(sub->IsCascading());
	// The key goes to the submenu itself, which closes in answer to it.
	Key(sub, vgui::KEY_LEFT);
	EXPECT_FALSE(sub->IsVisibleState());
}

TEST_F(MenuItemTest, AKeyTextWidensItsItemByItsWidthPlusFive)
{
	vgui::Menu *menu = MakeMenu(1);
	Open(menu);
	int before = menu->Width();
	menu->SetItemKeyText(0, "Ctrl+K");
	RunFrame();
	menu->RequestLayout(true, false);
	// The six characters of "Ctrl+K" are 5 pixels wide each and the gap adds 5, so the menu grows
	// by 35.
	EXPECT_EQ(menu->Width(), before + 6 * 5 + 5);
	// Finishes the outstanding layouts. The checks below only mean something if the item starts
	// with none pending.
	RunFrame();
	vgui::MenuItem *item = menu->ItemAt(0);
	ASSERT_FALSE(item->IsLayoutPending());
	menu->SetItemKeyText(0, "Ctrl+K");
	EXPECT_FALSE(item->IsLayoutPending()) << "the same text asks for nothing";
	menu->SetItemKeyText(0, "Ctrl+L");
	EXPECT_TRUE(item->IsLayoutPending());
	// A null text removes the image instead of leaving an empty one.
	menu->SetItemKeyText(0, nullptr);
	EXPECT_EQ(item->KeyTextImage(), nullptr);
}
} // namespace

namespace
{
TEST_F(MenuItemTest, ACheckMarkIsDrawnOverItsBoxAndEmbossedWhenDisabled)
{
	vgui::Menu *menu = MakeMenu(0);
	int id = menu->AddCheckableTextItem("Check", m_pTarget);
	Open(menu);
	// The marks ("a") the last frame printed: "x y r".
	auto marks = [&] {
		std::vector<std::string> out;
		for (const CHostVGuiSurface::DrawRecord &rec : Journal())
		{
			if (rec.m_Kind == CHostVGuiSurface::RECORD_CHAR && rec.m_Texture == "a")
				out.push_back(std::to_string(rec.m_X0) + " " + std::to_string(rec.m_Y0) + " " +
							  std::to_string(rec.m_Color.r()));
		}
		return out;
	};
	RunFrame();
	EXPECT_TRUE(marks().empty()) << "unchecked: the box only";
	menu->SetItemChecked(id, true);
	RunFrame();
	const std::vector<std::string> enabled = marks();
	ASSERT_EQ(enabled.size(), 1u);
	// The part after the last space is the red value.
	EXPECT_EQ(enabled[0].substr(enabled[0].rfind(' ') + 1), "200") << "in the text colour";

	menu->EnableItem(id, false);
	RunFrame();
	const std::vector<std::string> disabled = marks();
	// A disabled mark is drawn twice: first one pixel right and down with red 10, then over it at
	// its own place with red 90.
	ASSERT_EQ(disabled.size(), 2u);
	int x0, y0, r0, x1, y1, r1;
	ASSERT_EQ(sscanf(disabled[0].c_str(), "%d %d %d", &x0, &y0, &r0), 3);
	ASSERT_EQ(sscanf(disabled[1].c_str(), "%d %d %d", &x1, &y1, &r1), 3);
	EXPECT_EQ(x0, x1 + 1);
	EXPECT_EQ(y0, y1 + 1);
	EXPECT_EQ(r0, 10);
	EXPECT_EQ(r1, 90);
	// The menu's scheme comes before its items' fonts; a later pass raises
	// the check column to the sized check image and its offset.
	int wide, tall;
	menu->ItemAt(id)->CheckImageWidth(wide, tall);
	EXPECT_GT(wide, 6);
	menu->ApplyScheme(System().Services().GetIScheme(1));
	EXPECT_EQ(menu->CheckColumnWidth(), wide);
}
} // namespace
