#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/menu.h"
#include "panels/menubutton.h"
#include "panels/menuitem.h"
#include "panels/menutestfixture.h"

namespace
{
class MenuButtonTest : public MenuTest
{
};

TEST_F(MenuButtonTest, ASecondClickClosesTheOpenMenu)
{
	auto *button = new vgui::MenuButton(m_pOwner, "button", "Pick");
	button->PlaceAndResize(100, 100, 80, 24);
	button->AddActionTarget(m_pTarget);
	auto *menu = new vgui::Menu(nullptr, "menu");
	menu->AddTextItem("One", m_pTarget);
	button->SetMenu(menu);
	EXPECT_EQ(menu->ParentPanel(), button);
	RunFrame();

	ClickAt(120, 110);
	EXPECT_TRUE(menu->IsVisibleState());
	EXPECT_TRUE(button->IsDepressedState());
	int x, y;
	menu->GetPlace(x, y);
	EXPECT_EQ(x, 100);
	EXPECT_EQ(y, 125) << "below the button";
	RunFrame();
	m_Log.clear();

	ClickAt(120, 110);
	EXPECT_FALSE(menu->IsVisibleState());
	EXPECT_FALSE(button->IsDepressedState());
	RunFrame();
	RunFrame();
	EXPECT_EQ(Count("target MenuClose"), 1) << "the button passes its menu's close on";
}

TEST_F(MenuButtonTest, InDropArrowStyleTheTextPartIsAnOrdinaryButton)
{
	struct CDropButton : vgui::MenuButton
	{
		using vgui::MenuButton::MenuButton;
		int DropMenuItemCount() override { return 2; }
	};
	auto *button = new CDropButton(m_pOwner, "button", "Pick");
	button->PlaceAndResize(100, 100, 80, 24);
	button->SetActionCommand("plain");
	button->AddActionTarget(m_pTarget);
	vgui::Menu *menu = MakeMenu(2);
	button->SetMenu(menu);
	button->SetDropArrowStyle(true);
	EXPECT_TRUE(button->IsDropArrowStyle());
	RunFrame();

	ClickAt(110, 110);
	RunFrame();
	EXPECT_EQ(Count("target Command plain"), 1);
	EXPECT_FALSE(menu->IsVisibleState());
	ClickAt(178, 110);
	EXPECT_TRUE(menu->IsVisibleState());
	button->SetDropArrowStyle(false);
	EXPECT_FALSE(button->IsDropArrowStyle());
}
} // namespace
