/*
 * Drives a combo box inside a hosted panel tree and checks the text it shows, the item ID it
 * reports and whether its list is open. A choice takes effect through posted messages, so the
 * tests call ActivateItem() or send a key, run frames through Changes(), and then read Text() and
 * ActiveItem(). The listener is an action target of the box, and its log tells a reported change
 * from a silent one. Clicks go through the host's input queue at screen coordinates instead, so
 * where they land matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/combobox.h"
#include "panels/menu.h"
#include "panels/menuitem.h"
#include "panels/paneltesthost.h"
#include "panels/scrollbar.h"
#include "tier1/keyvalues.h"

namespace
{
// Writes down the "TextChanged" texts it receives (8-bit).
struct CChangeLog : vgui::Panel
{
	using vgui::Panel::Panel;
	void DispatchMessage(KeyValues *message, vgui::EnginePanel sender) override
	{
		// A message without a "text" value is logged as "?", which keeps it apart from a change to
		// the empty text.
		if (std::string(message->GetKeyNameText()) == "TextChanged")
			m_Texts.push_back(message->ReadString("text", "?"));
		vgui::Panel::DispatchMessage(message, sender);
	}
	std::vector<std::string> m_Texts;
};

// A non-editable box at (100, 100), 120 x 20, with a listener; "Default"
// is 10 pixels tall.
class ComboBoxTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		ASSERT_EQ(System().Services().LoadScheme("Default", R"("Scheme"
{
	"Fonts" { "Default" { "1" { "tall" "10" } } "Marlett" { "1" { "tall" "12" } } }
})"),
			1u);
		m_pListener = new CChangeLog(Root(), "listener");
		m_pBox = new vgui::ComboBox(Root(), "box", 5, false);
		m_pBox->PlaceAndResize(100, 100, 120, 20);
		m_pBox->AddActionTarget(m_pListener);
		RunFrame();
	}
	void AddChoices(std::initializer_list<const char *> texts)
	{
		for (const char *text : texts)
			m_pBox->AddItem(text, nullptr);
	}
	std::string Text()
	{
		char text[256];
		m_pBox->CopyText(text, sizeof(text));
		return text;
	}
	// Delivers the posted messages (the chosen item's "SetText" and the
	// menu's "MenuItemSelected") and returns the "TextChanged" texts.
	std::vector<std::string> Changes()
	{
		RunFrame();
		RunFrame();
		// The log is copied and then emptied, so each call returns just the texts reported since
		// the one before.
		std::vector<std::string> texts = m_pListener->m_Texts;
		m_pListener->m_Texts.clear();
		return texts;
	}
	void Type(wchar character) { Send(m_pBox, new KeyValues("KeyTyped", "unichar", character)); }
	void Key(vgui::KeyCode code) { Send(m_pBox, new KeyValues("KeyCodeTyped", "code", code)); }

	CChangeLog *m_pListener = nullptr;
	vgui::ComboBox *m_pBox = nullptr;
};

TEST_F(ComboBoxTest, ChoosingSetsTheTextAndOnlyAChangeIsReported)
{
	AddChoices({"red", "green", "blue"});
	m_pBox->ActivateItem(1);
	EXPECT_EQ(Changes(), std::vector<std::string>{"green"});
	EXPECT_EQ(Text(), "green");
	EXPECT_EQ(m_pBox->ActiveItem(), 1);
	m_pBox->ActivateItem(1);
	EXPECT_TRUE(Changes().empty()) << "the shown entry chosen again";
	m_pBox->ActivateItem(2);
	EXPECT_EQ(Changes(), std::vector<std::string>{"blue"});
}

TEST_F(ComboBoxTest, AHashChoiceShowsItsLocalisedText)
{
	vgui::LocalizeService()->AddString("Colour_Red", u"Rouge", "test");
	int id = m_pBox->AddItem("#Colour_Red", nullptr);
	wchar shown[32];
	m_pBox->ItemText(id, shown, sizeof(shown));
	EXPECT_EQ(std::u16string(shown), u"Rouge") << "the list shows it too";
	m_pBox->ActivateItem(id);
	EXPECT_EQ(Changes(), std::vector<std::string>{"Rouge"});
	EXPECT_EQ(Text(), "Rouge");
	// A missing token is shown as written.
	m_pBox->ActivateItem(m_pBox->AddItem("#Colour_None", nullptr));
	Changes();
	EXPECT_EQ(Text(), "#Colour_None");
}

TEST_F(ComboBoxTest, TypingALetterTwiceAlternatesBetweenItsChoices)
{
	AddChoices({"apple", "banana", "cherry", "Blueberry"});
	const struct
	{
		// From no choice, 'b' finds row 1, the next 'b' goes on to row 3, and 'B' wraps round to
		// row 1, since case is ignored. 'z' matches nothing and leaves the text alone.
		wchar typed;
		const char *text;
	} steps[] = {{'b', "banana"}, {'b', "Blueberry"}, {'B', "banana"}, {'z', "banana"}, {'c', "cherry"}};
	for (const auto &step : steps)
	{
		Type(step.typed);
		Changes();
		EXPECT_EQ(Text(), step.text) << static_cast<char>(step.typed);
	}
}

TEST_F(ComboBoxTest, TheArrowKeysStepThroughTheChoicesAndStopAtTheEnds)
{
	AddChoices({"one", "two", "three"});
	Key(vgui::KEY_DOWN);
	EXPECT_EQ(Text(), "") << "a text that matches no choice: nothing";
	m_pBox->ActivateItem(1);
	Changes();
	// The new text is expected as soon as Send() returns, whereas ActivateItem() above needs
	// Changes() first. ActiveItem() is read after the frames have run.
	Key(vgui::KEY_DOWN);
	EXPECT_EQ(Text(), "three");
	Key(vgui::KEY_DOWN);
	EXPECT_EQ(Text(), "three") << "stays on the last";
	Changes();
	EXPECT_EQ(m_pBox->ActiveItem(), 2);
	// From row 2 the three presses give rows 1, 0 and 0 again.
	Key(vgui::KEY_UP);
	Key(vgui::KEY_UP);
	Key(vgui::KEY_UP);
	EXPECT_EQ(Text(), "one");
}

TEST_F(ComboBoxTest, AfterARemovalRowsAreTurnedIntoTheirItemIds)
{
	AddChoices({"alpha", "beta", "gamma", "delta"});
	// IDs are not renumbered: rows 0, 1, 2 now hold items 0, 2, 3. ActivateItem(2) therefore picks
	// "gamma" in row 1, and one step down reaches row 2, which is item 3.
	m_pBox->RemoveItem(1);
	m_pBox->RemoveItem(7); // no such item: nothing
	ASSERT_EQ(m_pBox->ItemCount(), 3);
	m_pBox->ActivateItem(2);
	Changes();
	Key(vgui::KEY_DOWN);
	Changes();
	EXPECT_EQ(Text(), "delta");
	EXPECT_EQ(m_pBox->ActiveItem(), 3) << "row 2 is item 3 now";
	Type('g');
	Changes();
	EXPECT_EQ(Text(), "gamma");
	EXPECT_EQ(m_pBox->ActiveItem(), 2);

	m_pBox->ShowMenu();
	EXPECT_EQ(m_pBox->MenuOf()->HighlightedItem(), 2) << "opening highlights the shown choice by its ID";
}

TEST_F(ComboBoxTest, TheListOpensBelowAsWideAsTheBoxAndRevealsTheShownChoice)
{
	// Nine entries against the five lines given to the constructor make the list overflow, so the
	// scroll bar has to appear.
	for (int i = 0; i < 9; ++i)
		m_pBox->AddItem(("choice number " + std::to_string(i)).c_str(), nullptr);
	m_pBox->ActivateItem(7);
	Changes();
	vgui::Menu *menu = m_pBox->MenuOf();
	EXPECT_FALSE(m_pBox->IsMenuOpen());
	Send(m_pBox, new KeyValues("Command", "command", "ButtonClicked"));
	ASSERT_TRUE(m_pBox->IsMenuOpen());
	EXPECT_EQ(menu->Width(), m_pBox->Width()) << "the 5-line list with its scroll bar";
	EXPECT_TRUE(menu->ScrollBarOf()->IsVisibleState());
	int x, y;
	menu->GetPlace(x, y);
	EXPECT_EQ(x, 100);
	// The box's top at 100, plus its height of 20, plus one pixel.
	EXPECT_EQ(y, 121);
	EXPECT_EQ(menu->HighlightedItem(), 7);
	// Nine rows less a window of five give 4 as the furthest scroll position, which shows rows 4
	// to 8.
	EXPECT_EQ(menu->ScrollBarOf()->ScrollValue(), 4) << "scrolled so that row 7 is in the window";
	EXPECT_TRUE(m_pBox->DropButton()->IsArmedState());

	Send(m_pBox, new KeyValues("Command", "command", "ButtonClicked"));
	EXPECT_FALSE(m_pBox->IsMenuOpen()) << "a second click closes it";

	// A short list is as wide as the box too.
	vgui::ComboBox *narrow = new vgui::ComboBox(Root(), "narrow", 5, true);
	narrow->PlaceAndResize(10, 10, 200, 20);
	narrow->AddItem("x", nullptr);
	RunFrame();
	narrow->ShowMenu();
	EXPECT_EQ(narrow->MenuOf()->Width(), 200);
}

TEST_F(ComboBoxTest, AClickOpensANonEditableListButOnlyTheButtonAnEditableOne)
{
	AddChoices({"one", "two"});
	// The fixed y of 110 is halfway down the box, which spans 100 to 120, so x alone decides which
	// part is hit.
	auto click = [&](int x) {
		System().QueueInput(CHostVGui::INPUT_CURSOR, x, 110);
		System().QueueInput(CHostVGui::INPUT_MOUSE_PRESS, vgui::MOUSE_LEFT);
		System().QueueInput(CHostVGui::INPUT_MOUSE_RELEASE, vgui::MOUSE_LEFT);
		System().DeliverInput();
	};
	click(110);
	EXPECT_TRUE(m_pBox->IsMenuOpen());
	// The frames after the click deliver whatever it posted, and none of that may close the list
	// again.
	RunFrame();
	EXPECT_TRUE(m_pBox->IsMenuOpen()) << "still open a frame later";
	RunFrame();
	EXPECT_TRUE(m_pBox->IsMenuOpen()) << "still open two frames later";
	click(110);
	EXPECT_FALSE(m_pBox->IsMenuOpen());

	m_pBox->SetEditable(true);
	click(110);
	EXPECT_FALSE(m_pBox->IsMenuOpen());
	// A point just inside the button is converted to screen coordinates. Only its x is used,
	// because click() supplies the y.
	int bx = 2, by = 2;
	m_pBox->DropButton()->LocalToScreen(bx, by);
	click(bx);
	RunFrame();
	EXPECT_TRUE(m_pBox->IsMenuOpen());
}

TEST_F(ComboBoxTest, UserDataAndUpdates)
{
	KeyValues *data = new KeyValues("data", "id", 42);
	int id = m_pBox->AddItem("one", data);
	// The caller's copy is gone before the data is read back, so the box must hold its own.
	data->Destroy();
	m_pBox->ActivateItem(id);
	Changes();
	ASSERT_NE(m_pBox->ActiveItemUserData(), nullptr);
	EXPECT_EQ(m_pBox->ActiveItemUserData()->ReadInt("id", 0), 42);
	EXPECT_FALSE(m_pBox->UpdateItem(9, "nine", nullptr));
	EXPECT_TRUE(m_pBox->UpdateItem(id, "uno", nullptr));
	EXPECT_EQ(m_pBox->ItemUserData(id)->ReadInt("id", 0), 42) << "kept without new data";
	// The ID is the same as before but its text now differs from the shown "one", so this choice
	// counts as a change.
	m_pBox->ActivateItem(id);
	EXPECT_EQ(Changes(), std::vector<std::string>{"uno"});
}
} // namespace
