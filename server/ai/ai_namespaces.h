// The numbering of schedules, tasks, conditions and squad slots.
//
// Code of one NPC class (or behaviour) names these things by small
// class-local ids; the running level knows each of them under one global id,
// unique across all classes, and under one name. Global ids start at
// 1000000000; any other value but -1 is a class-local id; -1 means "none" in
// both forms and always translates to -1.
//
// CAI_GlobalNamespace is one case-insensitive name table per kind, with the
// next free global id (1000000000 after construction and after every Clear).
// CAI_IdSpace is one block of ids of one class: the local range [local base,
// local top] maps in order onto [global base, global top]; a space without
// a fixed base (local base 9999) and its parent chain are asked in turn, so
// a derived class also translates its base class's ids. CAI_ClassIdSpaces
// holds a class's schedule, task and condition spaces under its scheduling
// name, which every registration message shows.
//
// Global ids are handed out in blocks in the order classes bind their spaces
// (Init takes the namespace's next free id as the global base), so they are
// valid for one level: the AI's game system clears the namespaces at every
// level start and end, and everything that outlives a level refers to names.
#pragma once

#include "game_shared/util/stringiddictionary.h"

// The first global id of every kind.
#define GLOBAL_IDS_BASE 1000000000
// A local base that is not fixed yet.
#define AI_ID_UNFIXED_BASE 9999
// At most this many conditions in all (the condition sets are 256 bits).
#define MAX_CONDITIONS 256

class CAI_GlobalNamespace
{
public:
	CAI_GlobalNamespace();

	// Every name gone; the next global id 1000000000.
	void Clear();
	// Registers the name under the global id directly (-1 is ignored) and
	// raises the next global id past it.
	void AddSymbol(const char *name, int globalId);
	// "<<null>>" for -1, null for an id without a name, else the name.
	const char *IdToSymbol(int globalId) const;
	// The global id of the name (case ignored), -1 when it is not registered.
	int SymbolToId(const char *name) const;
	int NextGlobalBase() const { return m_NextGlobalBase; }

private:
	StringIdDictionary m_Symbols;
	int m_NextGlobalBase;
};

class CAI_IdSpace
{
public:
	// A root space starts at global 0 / local 0, any other at global -1 and
	// an unfixed local base; both empty and unbound.
	explicit CAI_IdSpace(bool isRoot = false);

	// Empties a space that holds a block (local base back to 0 without a
	// parent, unfixed with one), binds it and takes the namespace's next
	// global id as its global base. Always true.
	bool Init(CAI_GlobalNamespace *globalNamespace, CAI_IdSpace *parent = nullptr);
	bool IsGlobalBaseSet() const { return m_globalBase != -1; }

	// Adds one name at a local id; the kind word ("schedule", "task",
	// "condition") and the class name serve the messages. False, with its
	// developer message, for an unbound space, a first id not above the
	// parent's base, or an id below the block's base.
	bool AddSymbol(const char *name, int localId, const char *kindWord, const char *className);

	int ToGlobalId(int localId) const;
	int ToLocalId(int globalId) const;

	int GlobalBase() const { return m_globalBase; }
	int LocalBase() const { return m_localBase; }
	int LocalTop() const { return m_localTop; }
	int GlobalTop() const { return m_globalTop; }
	CAI_GlobalNamespace *Namespace() const { return m_pGlobalNamespace; }

private:
	int m_globalBase;
	int m_localBase;
	int m_localTop;
	int m_globalTop;
	CAI_IdSpace *m_pParentIDSpace;
	CAI_GlobalNamespace *m_pGlobalNamespace;
};

class CAI_ClassIdSpaces
{
public:
	explicit CAI_ClassIdSpaces(bool isRoot = false)
		: m_pszClassName(""), m_ScheduleIds(isRoot), m_TaskIds(isRoot), m_ConditionIds(isRoot)
	{
	}

	// Stores the name and binds the schedule, task and condition spaces in
	// that order (each to its parent class's space of the same kind);
	// whether all three were bound.
	bool Init(const char *className, CAI_GlobalNamespace *schedules, CAI_GlobalNamespace *tasks,
		CAI_GlobalNamespace *conditions, CAI_ClassIdSpaces *parent = nullptr);

	const char *ClassName() const { return m_pszClassName; }
	void SetClassName(const char *className) { m_pszClassName = className; }

	bool AddSchedule(const char *name, int localId, const char *className)
	{
		return m_ScheduleIds.AddSymbol(name, localId, "schedule", className);
	}
	bool AddTask(const char *name, int localId, const char *className)
	{
		return m_TaskIds.AddSymbol(name, localId, "task", className);
	}
	bool AddCondition(const char *name, int localId, const char *className)
	{
		return m_ConditionIds.AddSymbol(name, localId, "condition", className);
	}

	// A class-local task id made global through the task space and its
	// bases; -1 for -1, for an id no space holds and for an id that is
	// global already.
	int TaskToGlobalId(int taskId) const
	{
		return taskId >= GLOBAL_IDS_BASE ? -1 : m_TaskIds.ToGlobalId(taskId);
	}
	// A global schedule id made local through the schedule space and its
	// bases; -1 when no space holds it.
	int ScheduleToLocal(int scheduleId) const { return m_ScheduleIds.ToLocalId(scheduleId); }

	const char *m_pszClassName;
	CAI_IdSpace m_ScheduleIds;
	CAI_IdSpace m_TaskIds;
	CAI_IdSpace m_ConditionIds;
};

// Whether an id is global (1000000000 or more) or none (-1): what needs no
// translation.
inline bool AI_IdIsGlobal(int id)
{
	return id >= GLOBAL_IDS_BASE || id == -1;
}

// The four library-wide namespaces.
extern CAI_GlobalNamespace g_AI_SchedulesNamespace;
extern CAI_GlobalNamespace g_AI_TasksNamespace;
extern CAI_GlobalNamespace g_AI_ConditionsNamespace;
extern CAI_GlobalNamespace g_AI_SquadSlotNamespace;

// Clears all four.
void ClearAllAINamespaces();

// Global id of a name, -1 when the name is not registered.
int ScheduleIdOfName(const char *name);
int TaskIdOfName(const char *name);
int ConditionIdOfName(const char *name);
int SquadSlotIdOfName(const char *name);
