// CommandMenu: a pop-up menu built from a key-value file. The file's top
// record holds one sub-record per entry (plain values at any level are
// ignored); an entry's keys:
//   "label"     its text;
//   "command"   a console command run when the entry is chosen;
//   "toggle"    a console variable shown as a check mark and flipped
//               between 0 and 1 when chosen ("typedata" is printed when the
//               variable does not exist);
//   "custom"    an entry made by AddCustomEntry (a derived menu's);
//   "rule", "ruledata"  the entry exists only while the rule holds: "team"
//               the local player's team number (0 without one) as text,
//               "map" the current map's base name; other rules always hold;
//   "name"      the panel name of a sub-menu.
// An entry with none of "custom", "toggle" and "command" is a sub-menu whose
// sub-records are its entries. Nesting deeper than 100 stops loading with a
// message; what loaded so far stays. The spectator bar loads its command
// menu through this class.
#pragma once

#include "client/menus/iviewport.h"
#include "panels/menu.h"
#include "tier1/utlvector.h"

class KeyValues;

class CommandMenu : public vgui::Menu
{
public:
	static constexpr int kMaxDepth = 100;
	// The name of every chosen entry's message (a copy of the entry): the
	// entry's own key name comes from the file and must not name a panel
	// message ("Delete", "Close"). Custom entries send it too.
	static constexpr const char *kEntryMessage = "CommandMenuEntry";

	CommandMenu(vgui::Panel *parent, const char *name, IViewPort *viewport);
	~CommandMenu() override;
	static const char *StaticClassName() { return "CommandMenu"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	// Reads the file from "GAME" and loads it; false when it cannot be read
	// or does not load.
	bool LoadFromFile(const char *fileName);
	// False for no record or when an entry fails; keeps a copy of the
	// record.
	bool LoadFromRecord(KeyValues *record);

	// A derived menu's own entries: the base adds nothing (item 0), updates
	// and handles nothing.
	virtual int AddCustomEntry(KeyValues *entry, vgui::Menu *menu) { return 0; }
	virtual void UpdateCustomEntry(KeyValues *entry, int itemID) {}
	virtual void HandleCustomEntry(KeyValues *entry) {}
	// True when rule or data is missing, for "team" and "map" when the data
	// equals the current text, and for every other rule.
	virtual bool CheckRule(const char *rule, const char *ruleData);

	// Sets every toggle's check mark from its variable and updates the
	// custom entries.
	void UpdateMenu();

	// Becoming visible refreshes the toggles.
	void SetVisibleState(bool state) override;
	// A chosen entry's message: flips a toggle, runs a command or hands a
	// custom entry on, then tells the parent "CommandMenuClosed".
	void DispatchMessage(KeyValues *message, vgui::EnginePanel sender) override;

	const char *TeamRuleText() const { return m_szTeamRule; }
	const char *MapRuleText() const { return m_szMapRule; }
	int EntryCount() const { return m_Entries.Count(); }
	vgui::Menu *EntryMenu(int index) { return m_Entries[index].menu; }
	int EntryItem(int index) const { return m_Entries[index].itemID; }

protected:
	bool LoadFromKeyValueInternal(KeyValues *entry, int depth);
	void RecordEntry(vgui::Menu *menu, int itemID, KeyValues *entry);

	struct Entry
	{
		vgui::Menu *menu;
		int itemID;
		KeyValues *record; // owned copy of the entry
	};

	IViewPort *m_pViewPort = nullptr;
	vgui::Menu *m_pCurrentMenu = nullptr;
	char m_szTeamRule[4] = "0";
	char m_szMapRule[256] = "";
	KeyValues *m_pKeyValues = nullptr;
	CUtlVector<vgui::Menu *> m_MenuStack;
	CUtlVector<Entry> m_Entries;
};
