// The game string pool.
#include "game_shared/core/gamestringpool.h"

#include <cstdint>

#include "tier0/dbg.h"
#include "tier1/convar.h"

CGameStringPool::~CGameStringPool()
{
	// Out of the registry before the copies go, so that no hook can reach
	// a half-destroyed pool.
	GameSystems_Remove(this);
}

void CGameStringPool::OnLevelUnloadAfterEntities()
{
	FreeAll();
}

void CGameStringPool::Dump() const
{
	for (unsigned int i = m_Strings.FirstInorder(); i != m_Strings.InvalidIndex(); i = m_Strings.NextInorder(i))
	{
		const char *text = m_Strings[i];
		// The full address: pooled copies lie anywhere in a 64-bit space.
		DevMsg("  %d (0x%llx) : %s\n", static_cast<int>(i),
			static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(text)), text);
	}
	DevMsg("\n");
	DevMsg("Size:  %d items\n", m_Strings.Count());
}

CGameStringPool *GetGameStringPool()
{
	// Built on first use, so that it exists before any code can pool a text
	// whatever the order in which static objects are constructed.
	static CGameStringPool s_GameStringPool;
	return &s_GameStringPool;
}

#ifdef CLIENT_DLL
IGameSystem *GameStringPoolSystem()
{
	return GetGameStringPool();
}
#endif

string_t MakePooledString(const char *text)
{
	if (!text || !*text)
		return nullptr;
	const char *copy = GetGameStringPool()->Allocate(text);
	if (!copy || !*copy)
		return nullptr;
	return copy;
}

string_t FindPooledString(const char *text)
{
	if (!text || !*text)
		return nullptr;
	return GetGameStringPool()->Find(text);
}

#ifdef GAME_DLL
static void DumpGameStringTable_f()
{
	GetGameStringPool()->Dump();
}

static ConCommand dumpgamestringtable("dumpgamestringtable", DumpGameStringTable_f,
	"Dump the contents of the game string table to the console.", FCVAR_CHEAT);
#endif
