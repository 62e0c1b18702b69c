// Global states: named on/off/dead switches that outlive a level and are
// kept in saved games. An entity with a global name checks its state when it
// spawns; map logic changes states by name. Indexes are positions in the
// state list; a name that was never added has index -1.
#pragma once

#include "game_shared/core/gamesystem.h"
#include "server/core/save/datadesc.h"
#include "tier0/platform.h"
#include "tier1/utlsymbolpool.h"
#include "tier1/utlvector.h"

class CSaveRestoreBuffer;

enum GLOBALESTATE : int32
{
	GLOBAL_OFF = 0,
	GLOBAL_ON = 1,
	GLOBAL_DEAD = 2
};

// Save/restore operations of a 16-bit symbol field bound to one symbol
// table: a symbol is saved as its text and restored by entering the text
// (at most 1024 bytes) into the table; the empty value is UTL_INVAL_SYMBOL.
class CUtlSymbolDataOps : public CDefSaveRestoreOps
{
public:
	explicit CUtlSymbolDataOps(CUtlSymbolPool &symbolTable) : m_pSymbolTable(&symbolTable) {}

	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override;
	// A table that has no room for another text (a damaged saved game can
	// name more texts than symbols exist) is reported and the field keeps
	// the empty value.
	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override;
	bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		return *static_cast<const UtlSymId_t *>(fieldInfo.pField) == UTL_INVAL_SYMBOL;
	}
	void MakeEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		*static_cast<UtlSymId_t *>(fieldInfo.pField) = UTL_INVAL_SYMBOL;
	}

	CUtlSymbolPool *SymbolTable() const { return m_pSymbolTable; }

private:
	CUtlSymbolPool *m_pSymbolTable;
};

// One state: its name and the map that last set it, as symbols of the
// global-state symbol table (UTL_INVAL_SYMBOL for none), and its value.
// Saved by the description "globalentity_t": "name" and "levelName" through
// the symbol operations, "state" as an integer.
struct globalentity_t
{
	UtlSymId_t name = UTL_INVAL_SYMBOL;
	UtlSymId_t levelName = UTL_INVAL_SYMBOL;
	int32 state = GLOBAL_OFF;

	DECLARE_DATADESC_MAP()
};

// The state list, a game system that keeps states from being changed while
// a level's entities are deleted.
class CGlobalState : public CAutoGameSystem
{
public:
	CGlobalState();

	// Between these two, state changes are ignored.
	void OnLevelUnloadBeforeEntities() override { m_disableStateUpdates = true; }
	void OnLevelUnloadAfterEntities() override { m_disableStateUpdates = false; }

	int IndexOf(const char *name);
	int Add(const char *name, const char *mapName, GLOBALESTATE state);
	void SetState(int index, GLOBALESTATE state);
	GLOBALESTATE StateAt(int index) const;
	void SetMap(int index, const char *mapName);
	const char *NameAt(int index) const;
	const char *MapAt(int index) const;
	int Count() const { return m_list.Count(); }
	void EnableUpdates(bool enable) { m_disableStateUpdates = !enable; }
	// Empties the list and the symbol table.
	void Reset();

	// The listing of "dump_globals".
	void Dump() const;

private:
	bool IsValidIndex(int index) const { return index >= 0 && index < m_list.Count(); }

	// Global names and map names (case-sensitive).
	CUtlSymbolPool m_nameList;
	bool m_disableStateUpdates;

public:
	// The states, in the order they were added: the object's one saved
	// field ("m_list" of the description "CGlobalState").
	CUtlVector<globalentity_t> m_list;

	// The symbol operations bound to this list's symbol table.
	static CUtlSymbolDataOps s_SymbolDataOps;

	DECLARE_DATADESC_MAP()
};

// The library's one state list (an automatic game system).
extern CGlobalState gGlobalState;

// The index of the state of that name, or -1; adds nothing.
int GlobalState_IndexOf(const char *name);
// Whether a state of that name is listed.
bool GlobalState_IsKnown(const char *name);
// Adds a state and answers its index; for a name already listed, answers
// its index and changes nothing.
int GlobalState_Add(const char *name, const char *mapName, GLOBALESTATE state);
// Ignored while updates are disabled and for an index outside the list.
void GlobalState_SetState(int index, GLOBALESTATE state);
// GLOBAL_OFF for an index outside the list.
GLOBALESTATE GlobalState_StateAt(int index);
// The map that set the state (null: the empty text); ignored for an index
// outside the list.
void GlobalState_SetMap(int index, const char *mapName);
// The state's name and map name; null for an index outside the list.
const char *GlobalState_NameAt(int index);
const char *GlobalState_MapAt(int index);
// The number of states (indexes 0 to count - 1).
int GlobalState_Count();
// Disables (false) or enables (true) state changes.
void GlobalState_EnableUpdates(bool enable);
// Forgets every state and name (a game starts or ends).
void GlobalState_Reset();

// The saved-game record "GLOBAL": the state list by the description
// "CGlobalState". Saving answers whether the record was written whole;
// restoring empties the list and the symbol table first and answers whether
// the record was read (a damaged record keeps the states read before the
// damage).
bool GlobalState_Save(CSaveRestoreBuffer *saveData);
bool GlobalState_Restore(CSaveRestoreBuffer *saveData);
