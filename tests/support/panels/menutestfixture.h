// MenuTest: a PanelTestHost fixture for menus. Its scheme's "Default" font
// is 10 pixels tall (characters 5 wide), "Marlett" 12 and "Fourteen" 14;
// menus are made under a logging parent ("owner") with a logging action
// target ("target"), and both write what they receive into one log, in
// order ("target Command Item1", "owner MenuItemSelected", ...).
//
//   TEST_F(MenuTest, X) { vgui::Menu *menu = MakeMenu(3); Open(menu); Key(menu, vgui::KEY_DOWN); }
#pragma once

#include <string>
#include <vector>

#include "panels/menu.h"
#include "panels/paneltesthost.h"
#include "tier1/keyvalues.h"

// One log shared by the panels of a test: each entry is "who message"
// (with the "itemID" of a highlight and the "command" of a command).
using CSharedLog = std::vector<std::string>;

inline std::string Describe(KeyValues *message)
{
	std::string entry = message->GetKeyNameText();
	if (entry == "MenuItemHighlight")
		entry += " " + std::to_string(message->ReadInt("itemID", -2));
	else if (entry == "Command")
		entry += std::string(" ") + message->ReadString("command", "");
	return entry;
}

struct CLogPanel : vgui::Panel
{
	CLogPanel(vgui::Panel *parent, const char *name, CSharedLog &log) : vgui::Panel(parent, name), m_Log(log) {}
	void DispatchMessage(KeyValues *message, vgui::EnginePanel sender) override
	{
		m_Log.push_back(std::string(PanelName()) + " " + Describe(message));
		vgui::Panel::DispatchMessage(message, sender);
	}
	CSharedLog &m_Log;
};

// A menu that writes down the messages it is sent.
struct CLogMenu : vgui::Menu
{
	CLogMenu(vgui::Panel *parent, const char *name, CSharedLog &log) : vgui::Menu(parent, name), m_Log(log) {}
	void DispatchMessage(KeyValues *message, vgui::EnginePanel sender) override
	{
		m_Log.push_back(std::string("menu ") + Describe(message));
		vgui::Menu::DispatchMessage(message, sender);
	}
	CSharedLog &m_Log;
};

// A scheme whose "Default" font is 10 pixels tall (characters 5 wide) and
// "Fourteen" 14 tall; menus are made under a logging parent ("owner") with
// a logging action target ("target").
class MenuTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		ASSERT_EQ(System().Services().LoadScheme("Default", R"("Scheme"
{
	"BaseSettings" { "Menu.TextColor" "200 200 200 255" "Menu.BgColor" "20 20 20 255"
		"Label.DisabledFgColor1" "10 10 10 255" "Label.DisabledFgColor2" "90 90 90 255" }
	"Fonts" { "Default" { "1" { "tall" "10" } } "Marlett" { "1" { "tall" "12" } } "Fourteen" { "1" { "tall" "14" } } }
})"),
			1u);
		m_pOwner = new CLogPanel(Root(), "owner", m_Log);
		m_pOwner->PlaceAndResize(0, 0, 640, 480);
		m_pTarget = new CLogPanel(Root(), "target", m_Log);
	}
	vgui::FontId Font(const char *name) { return System().Services().GetIScheme(1)->GetFont(name, false); }
	vgui::Menu *MakeMenu(int items)
	{
		auto *menu = new CLogMenu(m_pOwner, "menu", m_Log);
		menu->AddActionTarget(m_pTarget);
		for (int i = 0; i < items; ++i)
			menu->AddTextItem(("Item" + std::to_string(i)).c_str(), m_pTarget);
		return menu;
	}
	void Open(vgui::Menu *menu)
	{
		menu->SetVisibleState(true);
		RunFrame();
		menu->RequestLayout(true, false);
		m_Log.clear();
	}
	void Key(vgui::Panel *panel, vgui::KeyCode code) { Send(panel, new KeyValues("KeyCodeTyped", "code", code)); }
	void Input(CHostVGui::InputKind kind, int first, int second = 0)
	{
		System().QueueInput(kind, first, second);
		System().DeliverInput();
	}
	void ClickAt(int x, int y)
	{
		Input(CHostVGui::INPUT_CURSOR, x, y);
		Input(CHostVGui::INPUT_MOUSE_PRESS, vgui::MOUSE_LEFT);
		Input(CHostVGui::INPUT_MOUSE_RELEASE, vgui::MOUSE_LEFT);
	}
	int Count(const std::string &entry)
	{
		int count = 0;
		for (const std::string &logged : m_Log)
			count += logged == entry ? 1 : 0;
		return count;
	}

	CSharedLog m_Log;
	CLogPanel *m_pOwner = nullptr;
	CLogPanel *m_pTarget = nullptr;
};

