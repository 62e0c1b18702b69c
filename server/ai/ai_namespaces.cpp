/*
 * Turns class-local ids into level-wide global ids and back, and keeps the name tables behind
 * them. A space binds to a namespace through Init, which reads the next free global id without
 * reserving it; only adding symbols moves that counter on. A class therefore has to add its
 * symbols before the next class binds to the same namespace, or both blocks start at the same
 * number. Translation asks the class's own space first and then follows the parent pointers.
 */
#include "server/ai/ai_namespaces.h"

#include "tier0/dbg.h"

CAI_GlobalNamespace g_AI_SchedulesNamespace;
CAI_GlobalNamespace g_AI_TasksNamespace;
CAI_GlobalNamespace g_AI_ConditionsNamespace;
CAI_GlobalNamespace g_AI_SquadSlotNamespace;

// ---------------------------------------------------------------------------
// CAI_GlobalNamespace

CAI_GlobalNamespace::CAI_GlobalNamespace() : m_NextGlobalBase(GLOBAL_IDS_BASE)
{
}

void CAI_GlobalNamespace::Clear()
{
	m_Symbols.RemoveAll();
	m_NextGlobalBase = GLOBAL_IDS_BASE;
}

void CAI_GlobalNamespace::AddSymbol(const char *name, int globalId)
{
	if (globalId == -1 || !name)
		return;
	m_Symbols.AddString(name, globalId);
	// The counter only rises: adding 1000000004 moves it to 1000000005, and adding a lower id
	// later leaves it there.
	if (m_NextGlobalBase < globalId + 1)
		m_NextGlobalBase = globalId + 1;
}

const char *CAI_GlobalNamespace::IdToSymbol(int globalId) const
{
	if (globalId == -1)
		return "<<null>>";
	return m_Symbols.StringOf(globalId);
}

int CAI_GlobalNamespace::SymbolToId(const char *name) const
{
	return m_Symbols.IdOf(name);
}

// ---------------------------------------------------------------------------
// CAI_IdSpace

CAI_IdSpace::CAI_IdSpace(bool isRoot)
	: m_globalBase(isRoot ? 0 : -1), m_localBase(isRoot ? 0 : AI_ID_UNFIXED_BASE), m_localTop(-1), m_globalTop(-1),
	  m_pParentIDSpace(nullptr), m_pGlobalNamespace(nullptr)
{
}

bool CAI_IdSpace::Init(CAI_GlobalNamespace *globalNamespace, CAI_IdSpace *parent)
{
	// The global top stays -1 until a symbol is added, so a first Init keeps the bases set by the
	// constructor, and only a space already holding a block is emptied.
	if (m_globalTop != -1)
	{
		m_localBase = parent ? AI_ID_UNFIXED_BASE : 0;
		m_localTop = -1;
		m_globalTop = -1;
	}
	m_pParentIDSpace = parent;
	m_pGlobalNamespace = globalNamespace;
	m_globalBase = globalNamespace ? globalNamespace->NextGlobalBase() : -1;
	return true;
}

bool CAI_IdSpace::AddSymbol(const char *name, int localId, const char *kindWord, const char *className)
{
	if (!m_pGlobalNamespace)
	{
		DevMsg("ERROR: Adding symbol to uninitialized table %s\n", className);
		return false;
	}
	// The first id added to an unfixed space becomes its local base, so a class must register its
	// lowest id first.
	if (m_localBase == AI_ID_UNFIXED_BASE)
	{
		m_localBase = localId;
		if (m_pParentIDSpace && m_pParentIDSpace->m_localBase != AI_ID_UNFIXED_BASE &&
			localId <= m_pParentIDSpace->m_localBase)
		{
			DevMsg("ERROR: Bad %s LOCALID for %s\n", kindWord, className);
			return false;
		}
	}
	if (localId < m_localBase)
	{
		DevMsg("ERROR: %s First added %s must be first LOCALID!\n", kindWord, className);
		return false;
	}
	if (m_localTop == -1)
	{
		m_localTop = m_localBase;
		m_globalTop = m_globalBase;
	}
	else if (localId > m_localTop)
	{
		m_localTop = localId;
		// With local base 100 and global base 1000000050, adding 103 gives a global top of
		// 1000000053. The skipped ids 101 and 102 then translate too, though they have no name.
		m_globalTop = m_globalBase + (localId - m_localBase);
	}

	// Must follow the range update, because the translation only accepts ids up to the local top.
	const int globalId = ToGlobalId(localId);
	m_pGlobalNamespace->AddSymbol(name, globalId);
	return true;
}

int CAI_IdSpace::ToGlobalId(int localId) const
{
	if (localId == -1)
		return -1;
	// An id inside both a derived and a parent range resolves to the derived one. An empty space
	// has top -1 and matches nothing.
	for (const CAI_IdSpace *space = this; space; space = space->m_pParentIDSpace)
	{
		if (space->m_localBase != AI_ID_UNFIXED_BASE && localId >= space->m_localBase &&
			localId <= space->m_localTop)
			return space->m_globalBase + (localId - space->m_localBase);
	}
	return -1;
}

int CAI_IdSpace::ToLocalId(int globalId) const
{
	if (globalId == -1)
		return -1;
	for (const CAI_IdSpace *space = this; space; space = space->m_pParentIDSpace)
	{
		if (space->m_localBase != AI_ID_UNFIXED_BASE && globalId >= space->m_globalBase &&
			globalId <= space->m_globalTop)
			return space->m_localBase + (globalId - space->m_globalBase);
	}
	return -1;
}

// ---------------------------------------------------------------------------
// CAI_ClassIdSpaces

bool CAI_ClassIdSpaces::Init(const char *className, CAI_GlobalNamespace *schedules, CAI_GlobalNamespace *tasks,
	CAI_GlobalNamespace *conditions, CAI_ClassIdSpaces *parent)
{
	m_pszClassName = className;
	// Each space stores a raw pointer into the parent object, so the parent must outlive this one
	// and stay in place.
	return m_ScheduleIds.Init(schedules, parent ? &parent->m_ScheduleIds : nullptr) &&
		   m_TaskIds.Init(tasks, parent ? &parent->m_TaskIds : nullptr) &&
		   m_ConditionIds.Init(conditions, parent ? &parent->m_ConditionIds : nullptr);
}

// ---------------------------------------------------------------------------
// Lookups

void ClearAllAINamespaces()
{
	// Only names and counters are reset; the classes' id spaces keep their old blocks until they
	// run Init again.
	g_AI_SchedulesNamespace.Clear();
	g_AI_TasksNamespace.Clear();
	g_AI_ConditionsNamespace.Clear();
	g_AI_SquadSlotNamespace.Clear();
}

int ScheduleIdOfName(const char *name)
{
	return g_AI_SchedulesNamespace.SymbolToId(name);
}

int TaskIdOfName(const char *name)
{
	return g_AI_TasksNamespace.SymbolToId(name);
}

int ConditionIdOfName(const char *name)
{
	return g_AI_ConditionsNamespace.SymbolToId(name);
}

int SquadSlotIdOfName(const char *name)
{
	return g_AI_SquadSlotNamespace.SymbolToId(name);
}
