#include <gtest/gtest.h>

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
	vgui::Menu *menu = new CLogMenu(m_pOwner, "menu", m_Log);
	int check = menu->AddCheckableTextItem("Check", m_pTarget);
	Open(menu);
	menu->MoveTo(100, 100);
	RunFrame();
	m_Log.clear();
	ClickAt(110, 110);
	RunFrame();
	RunFrame();
	EXPECT_TRUE(menu->IsItemChecked(check));
	const std::vector<std::string> expected = {
		"menu MenuItemSelected", "target Command Check", "owner MenuItemSelected"};
	std::vector<std::string> selections;
	for (const std::string &entry : m_Log)
	{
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
	EXPECT_EQ(menu->Width(), before + 6 * 5 + 5);
	RunFrame();
	vgui::MenuItem *item = menu->ItemAt(0);
	ASSERT_FALSE(item->IsLayoutPending());
	menu->SetItemKeyText(0, "Ctrl+K");
	EXPECT_FALSE(item->IsLayoutPending()) << "the same text asks for nothing";
	menu->SetItemKeyText(0, "Ctrl+L");
	EXPECT_TRUE(item->IsLayoutPending());
	menu->SetItemKeyText(0, nullptr);
	EXPECT_EQ(item->KeyTextImage(), nullptr);
}
} // namespace
