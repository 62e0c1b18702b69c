// The game-system registry and its dispatch functions.
#include "game_shared/core/gamesystem.h"

#include <cstring>

#include "game_shared/core/modelcachelock.h"
#include "tier0/dbg.h"
#include "tier1/utlvector.h"

namespace
{
struct CGameSystemRegistry
{
	~CGameSystemRegistry() { delete[] m_pszLevelName; }

	// Every registered system, in registration order.
	CUtlVector<IGameSystem *> m_Systems;
	// The systems of m_Systems that are per-frame systems, same order.
	CUtlVector<IGameSystemPerFrame *> m_PerFrameSystems;
	// Automatic systems constructed before start-up, newest first.
	CAutoGameSystem *m_pPending = nullptr;
	CAutoGameSystemPerFrame *m_pPendingPerFrame = nullptr;
	bool m_bStarted = false;
	// Heap copy of the current map name, or null.
	char *m_pszLevelName = nullptr;
#ifdef GAME_DLL
	CBasePlayer *m_pCommandPlayer = nullptr;
	CUserCmd *m_pCommandUserCmd = nullptr;
#endif
};

// Made on first use: automatic systems are static objects of any
// translation unit and may register before this file's statics exist. It is
// freed when the library unloads; systems destroyed after that find no
// registry and have nothing to leave.
CGameSystemRegistry *s_pRegistry = nullptr;

CGameSystemRegistry &Registry()
{
	if (!s_pRegistry)
		s_pRegistry = new CGameSystemRegistry;
	return *s_pRegistry;
}

struct CGameSystemRegistryCleanup
{
	~CGameSystemRegistryCleanup()
	{
		delete s_pRegistry;
		s_pRegistry = nullptr;
	}
} s_RegistryCleanup;

void AddToLists(CGameSystemRegistry &registry, IGameSystem *system)
{
	registry.m_Systems.AddToTail(system);
	if (IGameSystemPerFrame *perFrame = dynamic_cast<IGameSystemPerFrame *>(system))
		registry.m_PerFrameSystems.AddToTail(perFrame);
}

// Calls the hook on every system of the list, first to last or last to
// first, each call inside a model-cache lock. The count is read once; a
// list that shrinks under the loop (a system removing itself outside
// RemoveSelfIfRequested) ends the forward walk instead of reading past its
// end.
template <class T>
void DispatchForward(CUtlVector<T *> &list, void (T::*hook)())
{
	const int count = list.Count();
	for (int i = 0; i < count && i < list.Count(); ++i)
	{
		CModelCacheLock lock;
		(list[i]->*hook)();
	}
}

template <class T, class Arg>
void DispatchForward(CUtlVector<T *> &list, void (T::*hook)(Arg), Arg argument)
{
	const int count = list.Count();
	for (int i = 0; i < count && i < list.Count(); ++i)
	{
		CModelCacheLock lock;
		(list[i]->*hook)(argument);
	}
}

template <class T>
void DispatchReverse(CUtlVector<T *> &list, void (T::*hook)())
{
	const int count = list.Count();
	for (int i = count - 1; i >= 0; --i)
	{
		if (i >= list.Count())
			continue;
		CModelCacheLock lock;
		(list[i]->*hook)();
	}
}
} // namespace

IGameSystem::~IGameSystem()
{
	if (s_pRegistry)
		s_pRegistry->m_Systems.FindAndRemove(this);
}

IGameSystemPerFrame::~IGameSystemPerFrame()
{
	if (s_pRegistry)
		s_pRegistry->m_PerFrameSystems.FindAndRemove(this);
}

CAutoGameSystem::CAutoGameSystem(const char *name) : m_pNext(nullptr), m_pszName(name)
{
	CGameSystemRegistry &registry = Registry();
	if (registry.m_bStarted)
	{
		GameSystems_Add(this);
		return;
	}
	m_pNext = registry.m_pPending;
	registry.m_pPending = this;
}

CAutoGameSystem::~CAutoGameSystem()
{
	// A system destroyed before start-up must not be left on the pending
	// list for GameSystems_InitAll to find.
	if (!s_pRegistry)
		return;
	for (CAutoGameSystem **link = &s_pRegistry->m_pPending; *link; link = &(*link)->m_pNext)
	{
		if (*link == this)
		{
			*link = m_pNext;
			break;
		}
	}
}

CAutoGameSystemPerFrame::CAutoGameSystemPerFrame(const char *name) : m_pNext(nullptr), m_pszName(name)
{
	CGameSystemRegistry &registry = Registry();
	if (registry.m_bStarted)
	{
		GameSystems_Add(this);
		return;
	}
	m_pNext = registry.m_pPendingPerFrame;
	registry.m_pPendingPerFrame = this;
}

CAutoGameSystemPerFrame::~CAutoGameSystemPerFrame()
{
	if (!s_pRegistry)
		return;
	for (CAutoGameSystemPerFrame **link = &s_pRegistry->m_pPendingPerFrame; *link; link = &(*link)->m_pNext)
	{
		if (*link == this)
		{
			*link = m_pNext;
			break;
		}
	}
}

void GameSystems_Add(IGameSystem *system)
{
	Assert(system);
	if (!system)
		return;
	AddToLists(Registry(), system);
}

void GameSystems_Remove(IGameSystem *system)
{
	if (!system)
		return;
	CGameSystemRegistry &registry = Registry();
	registry.m_Systems.FindAndRemove(system);
	if (IGameSystemPerFrame *perFrame = dynamic_cast<IGameSystemPerFrame *>(system))
		registry.m_PerFrameSystems.FindAndRemove(perFrame);
}

bool GameSystems_InitAll()
{
	CGameSystemRegistry &registry = Registry();

	for (CAutoGameSystem *system = registry.m_pPending; system;)
	{
		CAutoGameSystem *next = system->m_pNext;
		system->m_pNext = nullptr;
		if (registry.m_Systems.Find(system) >= 0)
			DevWarning(1, "AutoGameSystem already added to game system list!!!\n");
		else
			AddToLists(registry, system);
		system = next;
	}

	for (CAutoGameSystemPerFrame *system = registry.m_pPendingPerFrame; system;)
	{
		CAutoGameSystemPerFrame *next = system->m_pNext;
		system->m_pNext = nullptr;
		if (registry.m_Systems.Find(system) >= 0)
			DevWarning(1, "AutoGameSystem already added to game system list!!!\n");
		else
			AddToLists(registry, system);
		system = next;
	}

	registry.m_pPending = nullptr;
	registry.m_pPendingPerFrame = nullptr;
	registry.m_bStarted = true;

	// The count is read on every pass: systems added by an InitSystem are
	// started by this loop too.
	for (int i = 0; i < registry.m_Systems.Count(); ++i)
	{
		CModelCacheLock lock;
		if (!registry.m_Systems[i]->InitSystem())
			return false;
	}
	return true;
}

void GameSystems_ShutdownAll()
{
	DispatchReverse(Registry().m_Systems, &IGameSystem::ShutdownSystem);
}

void GameSystems_LevelLoadBeforeEntities(const char *mapName)
{
	CGameSystemRegistry &registry = Registry();
	delete[] registry.m_pszLevelName;
	registry.m_pszLevelName = nullptr;
	if (mapName)
	{
		const size_t len = strlen(mapName) + 1;
		registry.m_pszLevelName = new char[len];
		memcpy(registry.m_pszLevelName, mapName, len);
	}
	DispatchForward(registry.m_Systems, &IGameSystem::OnLevelLoadBeforeEntities);
}

void GameSystems_LevelLoadAfterEntities()
{
	DispatchForward(Registry().m_Systems, &IGameSystem::OnLevelLoadAfterEntities);
}

void GameSystems_LevelUnloadBeforeEntities()
{
	DispatchReverse(Registry().m_Systems, &IGameSystem::OnLevelUnloadBeforeEntities);
}

void GameSystems_LevelUnloadAfterEntities()
{
	CGameSystemRegistry &registry = Registry();
	DispatchReverse(registry.m_Systems, &IGameSystem::OnLevelUnloadAfterEntities);
	delete[] registry.m_pszLevelName;
	registry.m_pszLevelName = nullptr;
}

void GameSystems_SaveAll()
{
	DispatchForward(Registry().m_Systems, &IGameSystem::OnSaveGame);
}

void GameSystems_RestoreAll()
{
	DispatchForward(Registry().m_Systems, &IGameSystem::OnRestoreGame);
}

void GameSystems_RemoveRequested()
{
	DispatchReverse(Registry().m_Systems, &IGameSystem::RemoveSelfIfRequested);
}

#ifdef CLIENT_DLL
void GameSystems_PreRenderAll()
{
	DispatchForward(Registry().m_PerFrameSystems, &IGameSystemPerFrame::PreRender);
}

void GameSystems_FrameUpdateAll(float frameTime)
{
	GameSystems_RemoveRequested();
	DispatchForward(Registry().m_PerFrameSystems, &IGameSystemPerFrame::FrameUpdate, frameTime);
}

void GameSystems_AfterRenderAll()
{
	DispatchForward(Registry().m_PerFrameSystems, &IGameSystemPerFrame::AfterRender);
}
#else
void GameSystems_FrameBeforeEntityThink()
{
	DispatchForward(Registry().m_PerFrameSystems, &IGameSystemPerFrame::FrameUpdateBeforeEntityThink);
}

void GameSystems_FrameAfterEntityThink()
{
	GameSystems_RemoveRequested();
	DispatchForward(Registry().m_PerFrameSystems, &IGameSystemPerFrame::FrameUpdatePostEntityThink);
}

void GameSystems_BeforeClientUpdate()
{
	DispatchForward(Registry().m_PerFrameSystems, &IGameSystemPerFrame::BeforeClientUpdate);
}

void GameSystems_BeforePlayerCommand(CBasePlayer *player, CUserCmd *cmd)
{
	CGameSystemRegistry &registry = Registry();
	registry.m_pCommandPlayer = player;
	registry.m_pCommandUserCmd = cmd;
	DispatchForward(registry.m_PerFrameSystems, &IGameSystemPerFrame::BeforePlayerCommand);
}

CBasePlayer *GameSystems_GetCommandPlayer()
{
	return Registry().m_pCommandPlayer;
}

CUserCmd *GameSystems_GetCommandUserCmd()
{
	return Registry().m_pCommandUserCmd;
}
#endif

const char *GameSystems_GetLevelName()
{
	return Registry().m_pszLevelName;
}

CGameSystemRegistryTestScope::CGameSystemRegistryTestScope() : m_pSaved(&Registry())
{
	s_pRegistry = new CGameSystemRegistry;
}

CGameSystemRegistryTestScope::~CGameSystemRegistryTestScope()
{
	delete s_pRegistry;
	s_pRegistry = static_cast<CGameSystemRegistry *>(m_pSaved);
}

int CGameSystemRegistryTestScope::SystemCount() const
{
	return Registry().m_Systems.Count();
}

IGameSystem *CGameSystemRegistryTestScope::SystemAt(int index) const
{
	return Registry().m_Systems[index];
}
