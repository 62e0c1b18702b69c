/*
 * Drives a menu button with simulated clicks and key messages, and checks when its menu opens and
 * closes and what the action target hears of it. The tests share the owner, target and message log
 * of the fixture. Frames are run between the steps so that posted messages are delivered before
 * the next check reads the log or the menu's state.
 */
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
	// The button ends at 100 + 24 = 124 and the menu opens one pixel further down.
	EXPECT_EQ(y, 125) << "below the button";
	RunFrame();
	// Emptied here so that the count at the end covers the second click alone.
	m_Log.clear();

	ClickAt(120, 110);
	EXPECT_FALSE(menu->IsVisibleState());
	EXPECT_FALSE(button->IsDepressedState());
	RunFrame();
	// The close goes from the menu to the button and from there to the target, so two frames leave
	// room for both steps.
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

	// x = 110 is 10 pixels into the button and hits the text; x = 178 is 2 pixels short of its
	// right edge at 180 and hits the arrow.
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

namespace
{
TEST_F(MenuButtonTest, EnterWithoutModifiersOpensTheMenuAndLosingFocusClosesIt)
{
	auto *button = new vgui::MenuButton(m_pOwner, "button", "Pick");
	button->PlaceAndResize(100, 100, 80, 24);
	auto *menu = new vgui::Menu(nullptr, "menu");
	menu->AddTextItem("One", m_pTarget);
	button->SetMenu(menu);
	RunFrame();
	// Any one held modifier, or the drop arrow style on its own, keeps Enter from opening the
	// menu.
	const struct
	{
		vgui::KeyCode held;
		bool dropArrow;
		bool opens;
	} cases[] = {
		{vgui::KEY_NONE, false, true},
		{vgui::KEY_LSHIFT, false, false},
		{vgui::KEY_RCONTROL, false, false},
		{vgui::KEY_LALT, false, false},
		{vgui::KEY_NONE, true, false},
	};
	for (const auto &c : cases)
	{
		button->SetDropArrowStyle(c.dropArrow);
		System().Services().SetKeyDown(c.held, c.held != vgui::KEY_NONE);
		Send(button, new KeyValues("KeyCodeTyped", "code", vgui::KEY_ENTER));
		System().Services().SetKeyDown(c.held, false);
		EXPECT_EQ(menu->IsVisibleState(), c.opens) << c.held << " " << c.dropArrow;
		// Closes what an opening case left open; otherwise the next case would start with a
		// visible menu.
		button->HideMenu();
	}

	// Focus leaving for a panel outside the menu closes it.
	button->SetDropArrowStyle(false);
	Send(button, new KeyValues("KeyCodeTyped", "code", vgui::KEY_ENTER));
	ASSERT_TRUE(menu->IsVisibleState());
	// The input service is told first, so it already names the owner as the focus while KillFocus
	// is handled.
	System().Services().SetFocus(m_pOwner->GetEnginePanel());
	Send(button, new KeyValues("KillFocus"));
	EXPECT_FALSE(menu->IsVisibleState());
	EXPECT_FALSE(button->IsDepressedState());
}
} // namespace
