/*
 * Builds a tree of menus from key values and carries out the entries the player picks. Loading
 * walks the record recursively: m_pCurrentMenu is the menu now being filled, and m_MenuStack holds
 * the menus to return to. Every added item is also noted in m_Entries with its menu and a copy of
 * its keys, which UpdateMenu uses to bring check marks and custom entries up to date. Items in
 * submenus send their messages to this top menu, so DispatchMessage handles picks from any depth.
 */
#include "client/menus/commandmenu.h"

#include <cstring>
#include <strings.h>

#include "client/core/engineinterfaces.h"
#include "client/player/baseplayer.h"
#include "engine/icvar.h"
#include "engine/iengineclient.h"
#include "game_shared/core/gamesystem.h"
#include "panels/animvars.h"
#include "panels/messagemap.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace
{
ConVar *CommandMenuVariable(const char *name)
{
	// The result is null without a console variable service, for a null or empty name, and for an
	// unknown variable, so callers have to test it.
	return g_pCVar && name && name[0] ? g_pCVar->FindVar(name) : nullptr;
}

// An absent key and an empty one count the same.
bool EntryHasText(KeyValues *entry, const char *key)
{
	return entry->ReadString(key, "")[0] != 0;
}
} // namespace

CommandMenu::CommandMenu(vgui::Panel *parent, const char *name, IViewPort *viewport) : vgui::Menu(parent, name)
{
	static bool s_Declared = [] {
		vgui::ChainPanelMessageMap("CommandMenu", "Menu", &CommandMenu::StaticClassName);
		vgui::DeclarePanelAnimClass("CommandMenu", "Menu", &CommandMenu::StaticClassName);
		return true;
	}();
	(void)s_Declared;
	// Without a viewport the current menu is left for LoadFromRecord to set.
	if (viewport)
	{
		m_pViewPort = viewport;
		SetVisibleState(false);
		m_pCurrentMenu = this;
	}
}

CommandMenu::~CommandMenu()
{
	// The records are copies made by RecordEntry and belong to this menu; the menus the entries
	// point to are not deleted here.
	for (Entry &entry : m_Entries)
		entry.record->Destroy();
	m_Entries.Purge();
	if (m_pKeyValues)
		m_pKeyValues->Destroy();
}

vgui::PanelMessageMap *CommandMenu::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CommandMenu");
	return s_pMap;
}

vgui::PanelAnimVarMap *CommandMenu::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CommandMenu");
	return s_pMap;
}

bool CommandMenu::LoadFromFile(const char *fileName)
{
	if (!fileName)
		return false;
	KeyValues *record = new KeyValues(fileName);
	bool loaded = false;
	if (record->ReadFromFile(g_pFullFileSystem, fileName, "GAME"))
		loaded = LoadFromRecord(record);
	// This can go even after a successful load, because LoadFromRecord works from its own
	// duplicate.
	record->Destroy();
	return loaded;
}

bool CommandMenu::LoadFromRecord(KeyValues *record)
{
	if (!record)
		return false;
	// The rule texts are set before any entry is read, since CheckRule compares against them. The
	// team is kept as text, "0" without a local player, and the map as its base name:
	// "maps/example.bsp" becomes "example".
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	V_FormatToBuffer(m_szTeamRule, sizeof(m_szTeamRule), "%i", player ? player->GetTeamNumberValue() : 0);
	const char *level = GameSystems_GetLevelName();
	V_FileBaseName(level ? level : "", m_szMapRule, sizeof(m_szMapRule));

	// A caller may pass the record already held. Destroying it then would leave the loop below
	// reading freed memory.
	if (record != m_pKeyValues)
	{
		if (m_pKeyValues)
			m_pKeyValues->Destroy();
		m_pKeyValues = record->Duplicate();
	}
	if (!m_pCurrentMenu)
		m_pCurrentMenu = this;
	for (KeyValues *entry = m_pKeyValues->FirstBlockChild(); entry; entry = entry->NextBlockSibling())
	{
		if (!LoadFromKeyValueInternal(entry, 0))
		{
			// The menus pushed on the way down are left behind.
			m_pCurrentMenu = this;
			m_MenuStack.RemoveAll();
			return false;
		}
	}
	UpdateMenu();
	return true;
}

// An entry passes if either text is empty or the rule's name is unknown, so only "team" and "map"
// can reject one. The comparison is case-sensitive.
bool CommandMenu::CheckRule(const char *rule, const char *ruleData)
{
	if (!rule || !ruleData || !rule[0] || !ruleData[0])
		return true;
	if (strcmp(rule, "team") == 0)
		return strcmp(ruleData, m_szTeamRule) == 0;
	if (strcmp(rule, "map") == 0)
		return strcmp(ruleData, m_szMapRule) == 0;
	return true;
}

void CommandMenu::RecordEntry(vgui::Menu *menu, int itemID, KeyValues *entry)
{
	// The duplicate keeps the entry usable after its source record has been replaced or destroyed.
	Entry recorded = {menu, itemID, entry->Duplicate()};
	m_Entries.AddToTail(recorded);
}

bool CommandMenu::LoadFromKeyValueInternal(KeyValues *entry, int depth)
{
	if (depth > kMaxDepth)
	{
		Msg("CommandMenu::LoadFromKeyValueInternal: depth > 100.\n");
		return false;
	}
	const char *label = entry->ReadString("label", "");
	// Custom entries are added before the rule test, so a rule does not filter them at this point.
	if (EntryHasText(entry, "custom"))
	{
		RecordEntry(m_pCurrentMenu, AddCustomEntry(entry, m_pCurrentMenu), entry);
		return true;
	}
	// Absent keys read as empty texts, which CheckRule takes as no rule.
	if (!CheckRule(entry->ReadString("rule", ""), entry->ReadString("ruledata", "")))
		return true;
	if (EntryHasText(entry, "toggle") || EntryHasText(entry, "command"))
	{
		// The message is the whole entry under another name, so DispatchMessage can later read its
		// "toggle" or "command" key. An entry with both becomes a checkable item.
		KeyValues *message = entry->Duplicate();
		message->SetName(kEntryMessage);
		const int itemID = EntryHasText(entry, "toggle") ? m_pCurrentMenu->AddCheckableTextMessageItem(label, message, this)
													: m_pCurrentMenu->AddTextMessageItem(label, message, this);
		RecordEntry(m_pCurrentMenu, itemID, entry);
		return true;
	}

	vgui::Menu *subMenu = new vgui::Menu(this, entry->ReadString("name", ""));
	const int itemID = m_pCurrentMenu->AddCascadingTextMessageItem(label, new KeyValues("CommandSubMenu"), this, subMenu);
	RecordEntry(m_pCurrentMenu, itemID, entry);
	// The parent menu is pushed, the children fill the submenu, and the pop below restores the
	// parent so that the next sibling lands beside this item.
	m_MenuStack.AddToTail(m_pCurrentMenu);
	m_pCurrentMenu = subMenu;
	for (KeyValues *child = entry->FirstBlockChild(); child; child = child->NextBlockSibling())
	{
		if (!LoadFromKeyValueInternal(child, depth + 1))
			return false;
	}
	m_pCurrentMenu = m_MenuStack.Tail();
	m_MenuStack.Remove(m_MenuStack.Count() - 1);
	return true;
}

void CommandMenu::UpdateMenu()
{
	for (Entry &entry : m_Entries)
	{
		if (EntryHasText(entry.record, "custom"))
		{
			UpdateCustomEntry(entry.record, entry.itemID);
			continue;
		}
		if (!EntryHasText(entry.record, "toggle"))
			continue;
		// An item whose variable does not exist keeps the check mark it has.
		if (ConVar *variable = CommandMenuVariable(entry.record->ReadString("toggle", "")))
			entry.menu->SetItemChecked(entry.itemID, variable->GetInt() != 0);
	}
}

void CommandMenu::SetVisibleState(bool state)
{
	// The old state has to be read before the base class changes it. Refreshing only on the change
	// from hidden to shown picks up variables altered while the menu was closed.
	const bool wasShown = IsVisibleState();
	vgui::Menu::SetVisibleState(state);
	if (state && !wasShown)
		UpdateMenu();
}

void CommandMenu::DispatchMessage(KeyValues *message, vgui::EnginePanel sender)
{
	if (message && strcmp(message->GetKeyNameText(), kEntryMessage) == 0)
	{
		bool handled = false;
		if (EntryHasText(message, "toggle"))
		{
			const char *name = message->ReadString("toggle", "");
			if (ConVar *variable = CommandMenuVariable(name))
			{
				// Any non-zero value turns to 0 and 0 turns to 1, so a variable at 5 goes to 0 and
				// then to 1, not back to 5.
				variable->SetIntValue(variable->GetInt() != 0 ? 0 : 1);
				UpdateMenu();
			}
			else
			{
				Msg("CommandComboBox::OnMessage: cvar %s not found.\n", message->ReadString("typedata", ""));
			}
			handled = true;
		}
		else if (EntryHasText(message, "command"))
		{
			if (engine)
				engine->ClientCmd(message->ReadString("command", ""));
			handled = true;
		}
		else if (EntryHasText(message, "custom"))
		{
			// Custom entries leave handled false, so the parent gets no "CommandMenuClosed" for
			// them from here.
			HandleCustomEntry(message);
		}
		if (handled && ParentPanel())
			PostMessageToPanel(ParentPanel(), new KeyValues("CommandMenuClosed"));
	}
	// The base class receives every message, including the ones acted on above.
	vgui::Menu::DispatchMessage(message, sender);
}
