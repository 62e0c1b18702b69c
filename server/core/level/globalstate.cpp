// Global states.
#include "server/core/level/globalstate.h"

#include <cstdio>

#include "game_shared/save/saverestore.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

// Keeps a list of named states, each with a value and the map that set it, and carries that list
// through saved games. Names and map names are entered in one symbol table, and the list entries
// hold only the symbols, so the list and the table are filled and emptied together. The free
// functions at the end forward to the single object defined here. Saving walks the data
// descriptions, whose symbol fields pass through the operations object that turns a symbol into
// text and back.
CGlobalState gGlobalState;
// Defined after gGlobalState because it is bound to that object's symbol table.
CUtlSymbolDataOps CGlobalState::s_SymbolDataOps(gGlobalState.m_nameList);

namespace
{
CUtlVectorDataOps<globalentity_t> s_GlobalEntityVectorOps;

// The number of texts a symbol table holds (its lookup tree's count).
struct CSymbolTableCount : CUtlSymbolPool
{
	// The member pointer is named through the derived struct, which gives access to m_Lookup, yet
	// its type belongs to the base, so it applies to a plain CUtlSymbolPool without a cast.
	static int Of(const CUtlSymbolPool &table) { return (table.*(&CSymbolTableCount::m_Lookup)).Count(); }
};

// The longest symbol text a saved game gives back, terminator included.
constexpr int MAX_SAVED_SYMBOL_TEXT = 1024;
} // namespace

// Writes the text, not the number: a symbol is only meaningful in the table that issued it, and
// Reset() clears that table before a restore.
void CUtlSymbolDataOps::Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save)
{
	save->WriteString(m_pSymbolTable->GetString(*static_cast<const UtlSymId_t *>(fieldInfo.pField)));
}

void CUtlSymbolDataOps::Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore)
{
	char text[MAX_SAVED_SYMBOL_TEXT];
	// Leaves an empty text if the read stores nothing.
	text[0] = '\0';
	restore->ReadString(text, sizeof(text), 0);

	UtlSymId_t symbol = m_pSymbolTable->FindSymbol(text);
	// Only a new text needs room, so a text already entered is still found when the table is full.
	if (symbol == UTL_INVAL_SYMBOL)
	{
		if (CSymbolTableCount::Of(*m_pSymbolTable) >= CUtlSymbolPool::MAX_SYMBOLS)
			Warning("Saved game names more texts than a symbol table holds: \"%.64s\" is dropped\n", text);
		else
			symbol = m_pSymbolTable->AddString(text);
	}
	*static_cast<UtlSymId_t *>(fieldInfo.pField) = symbol;
}

BEGIN_SIMPLE_DATADESC(globalentity_t)
	DEFINE_CUSTOM_FIELD(name, &CGlobalState::s_SymbolDataOps),
	DEFINE_CUSTOM_FIELD(levelName, &CGlobalState::s_SymbolDataOps),
	DEFINE_FIELD(state, FIELD_INTEGER),
END_DATADESC()

BEGIN_SIMPLE_DATADESC(CGlobalState)
	DEFINE_CUSTOM_FIELD(m_list, &s_GlobalEntityVectorOps),
END_DATADESC()

CGlobalState::CGlobalState() : CAutoGameSystem("CGlobalState"), m_nameList(0, 32, false), m_disableStateUpdates(false)
{
}

// FindSymbol enters nothing, so asking for unknown names does not grow the table.
int CGlobalState::IndexOf(const char *name)
{
	const UtlSymId_t symbol = m_nameList.FindSymbol(name);
	if (symbol == UTL_INVAL_SYMBOL)
		return -1;
	for (int i = m_list.Count() - 1; i >= 0; --i)
	{
		if (m_list[i].name == symbol)
			return i;
	}
	return -1;
}

// Both texts are entered before the duplicate check. For example, adding "a" with map "m1" and
// GLOBAL_ON to an empty list gives 0; adding "a" again with "m2" and GLOBAL_OFF also gives 0, and
// the entry keeps "m1" and GLOBAL_ON, though "m2" is now in the table. The update lock is not
// consulted here.
int CGlobalState::Add(const char *name, const char *mapName, GLOBALESTATE state)
{
	const UtlSymId_t nameSymbol = m_nameList.AddString(name);
	const UtlSymId_t mapSymbol = m_nameList.AddString(mapName);
	for (int i = m_list.Count() - 1; i >= 0; --i)
	{
		if (m_list[i].name == nameSymbol)
			return i;
	}

	globalentity_t entry;
	entry.name = nameSymbol;
	entry.levelName = mapSymbol;
	entry.state = state;
	return m_list.AddToTail(entry);
}

void CGlobalState::SetState(int index, GLOBALESTATE state)
{
	if (m_disableStateUpdates || !IsValidIndex(index))
		return;
	m_list[index].state = state;
}

GLOBALESTATE CGlobalState::StateAt(int index) const
{
	if (!IsValidIndex(index))
		return GLOBAL_OFF;
	return static_cast<GLOBALESTATE>(m_list[index].state);
}

// Unlike SetState, this works while state updates are disabled.
void CGlobalState::SetMap(int index, const char *mapName)
{
	if (!IsValidIndex(index))
		return;
	m_list[index].levelName = m_nameList.AddString(mapName ? mapName : "");
}

// The text belongs to the symbol table, so the pointer must not be kept across Reset().
const char *CGlobalState::NameAt(int index) const
{
	if (!IsValidIndex(index))
		return nullptr;
	return m_nameList.GetString(m_list[index].name);
}

const char *CGlobalState::MapAt(int index) const
{
	if (!IsValidIndex(index))
		return nullptr;
	return m_nameList.GetString(m_list[index].levelName);
}

// Both must go together, since an entry left behind would hold symbols of a cleared table. The
// update lock keeps its setting.
void CGlobalState::Reset()
{
	m_list.Purge();
	m_nameList.Clear();
}

void CGlobalState::Dump() const
{
	static const char *const s_StateNames[] = {"Off", "On", "Dead"};

	Msg("-- Globals --\n");
	for (int i = 0; i < m_list.Count(); ++i)
	{
		const globalentity_t &entry = m_list[i];
		// A state that is none of the three (only a damaged saved game could
		// give one) is shown as its number instead of reading past the names.
		char number[16];
		// May point into number, which is therefore declared outside the else branch. Its 16 bytes
		// hold the longest value, "-2147483648", at 12 with the terminator.
		const char *stateName;
		if (entry.state >= GLOBAL_OFF && entry.state <= GLOBAL_DEAD)
			stateName = s_StateNames[entry.state];
		else
		{
			snprintf(number, sizeof(number), "%d", static_cast<int>(entry.state));
			stateName = number;
		}
		Msg("%s: %s (%s)\n", m_nameList.GetString(entry.name), m_nameList.GetString(entry.levelName), stateName);
	}
}

int GlobalState_IndexOf(const char *name)
{
	return gGlobalState.IndexOf(name);
}

bool GlobalState_IsKnown(const char *name)
{
	return GlobalState_IndexOf(name) >= 0;
}

int GlobalState_Add(const char *name, const char *mapName, GLOBALESTATE state)
{
	return gGlobalState.Add(name, mapName, state);
}

void GlobalState_SetState(int index, GLOBALESTATE state)
{
	gGlobalState.SetState(index, state);
}

GLOBALESTATE GlobalState_StateAt(int index)
{
	return gGlobalState.StateAt(index);
}

void GlobalState_SetMap(int index, const char *mapName)
{
	gGlobalState.SetMap(index, mapName);
}

const char *GlobalState_NameAt(int index)
{
	return gGlobalState.NameAt(index);
}

const char *GlobalState_MapAt(int index)
{
	return gGlobalState.MapAt(index);
}

int GlobalState_Count()
{
	return gGlobalState.Count();
}

void GlobalState_EnableUpdates(bool enable)
{
	gGlobalState.EnableUpdates(enable);
}

void GlobalState_Reset()
{
	gGlobalState.Reset();
}

bool GlobalState_Save(CSaveRestoreBuffer *saveData)
{
	if (!saveData)
		return false;
	CSave saveHelper(saveData);
	const DataDescMap *map = CGlobalState::BuildDataDescMap();
	const bool written = saveHelper.WriteFields("GLOBAL", &gGlobalState, map, map->fields, map->fieldCount);
	return written && !saveHelper.HasFailed();
}

// The reset comes before the null check, so a call without a buffer returns false and still leaves
// the list empty.
bool GlobalState_Restore(CSaveRestoreBuffer *saveData)
{
	// The record replaces the whole list.
	gGlobalState.Reset();
	if (!saveData)
		return false;
	CRestore restoreHelper(saveData);
	const DataDescMap *map = CGlobalState::BuildDataDescMap();
	return restoreHelper.ReadFields("GLOBAL", &gGlobalState, map, map->fields, map->fieldCount);
}

static void DumpGlobals_f()
{
	gGlobalState.Dump();
}

static ConCommand dump_globals("dump_globals", DumpGlobals_f, "Dump all global entities/states", FCVAR_CHEAT);
