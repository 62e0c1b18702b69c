// The game-system registry of the library that compiles this code (the
// server's with GAME_DLL, the client's with CLIENT_DLL).
//
// Parts of a game library that must hear about library start-up and
// shutdown, level load and unload, saving, restoring and (for some) every
// frame are game systems kept in one ordered list; the library's entry points
// call the GameSystems_* dispatch functions below instead of naming each
// part. Systems that derive from IGameSystemPerFrame are also kept in a
// second list that the per-frame hooks walk; membership in it is decided by
// the system's type, never by asking the system. The per-frame hooks differ
// between the libraries: the server's come around entity thinking, player
// commands and client updates, the client's around each rendered frame.
//
// Automatic systems (CAutoGameSystem, CAutoGameSystemPerFrame) are usually
// static objects: constructed before start-up they wait on a pending list
// (newest first) and GameSystems_InitAll moves them into the registry behind
// the systems start-up added explicitly; constructed after start-up they are
// added at once.
//
// Every hook call is made inside a model-cache lock. The library's engine
// thread only. The dispatch functions allocate nothing.
#pragma once

#include "tier0/platform.h"

class CBasePlayer;
class CUserCmd;

class IGameSystem
{
public:
	// The system's name, for reports.
	virtual const char *GetSystemName() = 0;

	// Library start-up; false makes start-up fail.
	virtual bool InitSystem() = 0;
	// Library shutdown.
	virtual void ShutdownSystem() = 0;

	// A level is loaded: before its entities spawn, and after.
	virtual void OnLevelLoadBeforeEntities() = 0;
	virtual void OnLevelLoadAfterEntities() = 0;
	// A level is unloaded: before its entities are deleted, and after.
	virtual void OnLevelUnloadBeforeEntities() = 0;
	virtual void OnLevelUnloadAfterEntities() = 0;

	// A game is saved; a restore has finished.
	virtual void OnSaveGame() = 0;
	virtual void OnRestoreGame() = 0;

	// Called once per frame, last registered first; a system that wants to
	// leave the registry removes (or deletes) itself here.
	virtual void RemoveSelfIfRequested() = 0;

	// Whether the system has per-frame hooks (informational: the per-frame
	// list follows the type).
	virtual bool HasFrameHooks() = 0;

	// Removes the system from the system list (IGameSystemPerFrame's
	// destructor takes it off the per-frame list), so a destroyed system
	// never stays registered.
	virtual ~IGameSystem();
};

class IGameSystemPerFrame : public IGameSystem
{
public:
#ifdef CLIENT_DLL
	// Before each frame is rendered.
	virtual void PreRender() = 0;
	// Once per frame, with the frame time in seconds.
	virtual void FrameUpdate(float frameTime) = 0;
	// After each frame is rendered.
	virtual void AfterRender() = 0;
#else
	// Before each player command is run (the player and command are read
	// through GameSystems_GetCommandPlayer / GameSystems_GetCommandUserCmd).
	virtual void BeforePlayerCommand() = 0;
	// Every frame, before the entities think and after.
	virtual void FrameUpdateBeforeEntityThink() = 0;
	virtual void FrameUpdatePostEntityThink() = 0;
	// Before the frame's updates are sent to the clients.
	virtual void BeforeClientUpdate() = 0;
#endif

	// Removes the system from the per-frame list.
	~IGameSystemPerFrame() override;
};

// A game system whose hooks do nothing.
class CBaseGameSystem : public IGameSystem
{
public:
	const char *GetSystemName() override { return "unnamed"; }
	bool InitSystem() override { return true; }
	void ShutdownSystem() override {}
	void OnLevelLoadBeforeEntities() override {}
	void OnLevelLoadAfterEntities() override {}
	void OnLevelUnloadBeforeEntities() override {}
	void OnLevelUnloadAfterEntities() override {}
	void OnSaveGame() override {}
	void OnRestoreGame() override {}
	void RemoveSelfIfRequested() override {}
	bool HasFrameHooks() override { return false; }
};

// A per-frame game system whose hooks do nothing.
class CBaseGameSystemPerFrame : public IGameSystemPerFrame
{
public:
	const char *GetSystemName() override { return "unnamed"; }
	bool InitSystem() override { return true; }
	void ShutdownSystem() override {}
	void OnLevelLoadBeforeEntities() override {}
	void OnLevelLoadAfterEntities() override {}
	void OnLevelUnloadBeforeEntities() override {}
	void OnLevelUnloadAfterEntities() override {}
	void OnSaveGame() override {}
	void OnRestoreGame() override {}
	void RemoveSelfIfRequested() override {}
	bool HasFrameHooks() override { return true; }

#ifdef CLIENT_DLL
	void PreRender() override {}
	void FrameUpdate(float frameTime) override {}
	void AfterRender() override {}
#else
	void BeforePlayerCommand() override {}
	void FrameUpdateBeforeEntityThink() override {}
	void FrameUpdatePostEntityThink() override {}
	void BeforeClientUpdate() override {}
#endif
};

// A game system that registers itself when constructed: at once when the
// registry is started, otherwise at the head of the pending list.
class CAutoGameSystem : public CBaseGameSystem
{
public:
	// The name is kept, not copied (may be null).
	explicit CAutoGameSystem(const char *name = nullptr);
	// Also leaves the pending list when it is still waiting there.
	~CAutoGameSystem() override;
	CAutoGameSystem(const CAutoGameSystem &) = delete;
	CAutoGameSystem &operator=(const CAutoGameSystem &) = delete;

	// The name given at construction, or "unnamed" when none.
	const char *GetSystemName() override { return m_pszName ? m_pszName : "unnamed"; }

	// The next system of the pending list.
	CAutoGameSystem *m_pNext;

private:
	const char *m_pszName;
};

// The per-frame form of CAutoGameSystem, with its own pending list.
class CAutoGameSystemPerFrame : public CBaseGameSystemPerFrame
{
public:
	explicit CAutoGameSystemPerFrame(const char *name = nullptr);
	~CAutoGameSystemPerFrame() override;
	CAutoGameSystemPerFrame(const CAutoGameSystemPerFrame &) = delete;
	CAutoGameSystemPerFrame &operator=(const CAutoGameSystemPerFrame &) = delete;

	const char *GetSystemName() override { return m_pszName ? m_pszName : "unnamed"; }

	CAutoGameSystemPerFrame *m_pNext;

private:
	const char *m_pszName;
};

// Appends the system to the system list, and to the per-frame list when it
// is a per-frame system. No duplicate check.
void GameSystems_Add(IGameSystem *system);
// Removes the system's first occurrence from the system list (and from the
// per-frame list); a system that is not listed is ignored.
void GameSystems_Remove(IGameSystem *system);

// Moves the pending systems into the registry (a system already listed is
// reported and skipped), marks the registry started, then calls InitSystem
// on every system in order, including systems added while this runs. Stops
// and answers false at the first system whose InitSystem fails.
bool GameSystems_InitAll();
// ShutdownSystem on every system, last registered first; the systems stay
// registered.
void GameSystems_ShutdownAll();

// Keeps a copy of the map name (GameSystems_GetLevelName), then the hook on
// every system in order.
void GameSystems_LevelLoadBeforeEntities(const char *mapName);
void GameSystems_LevelLoadAfterEntities();
// Last registered first.
void GameSystems_LevelUnloadBeforeEntities();
// Last registered first; then forgets the level name.
void GameSystems_LevelUnloadAfterEntities();
void GameSystems_SaveAll();
void GameSystems_RestoreAll();
// RemoveSelfIfRequested on every system, last registered first.
void GameSystems_RemoveRequested();

#ifdef CLIENT_DLL
// Per-frame hooks, on every per-frame system in order.
void GameSystems_PreRenderAll();
// GameSystems_RemoveRequested first, then FrameUpdate.
void GameSystems_FrameUpdateAll(float frameTime);
void GameSystems_AfterRenderAll();
#else
// Per-frame hooks, on every per-frame system in order.
void GameSystems_FrameBeforeEntityThink();
// GameSystems_RemoveRequested first.
void GameSystems_FrameAfterEntityThink();
void GameSystems_BeforeClientUpdate();
// Stores the player and command (kept afterwards), then the hook.
void GameSystems_BeforePlayerCommand(CBasePlayer *player, CUserCmd *cmd);

// The player and command of the last GameSystems_BeforePlayerCommand.
CBasePlayer *GameSystems_GetCommandPlayer();
CUserCmd *GameSystems_GetCommandUserCmd();
#endif

// The current map name: kept from GameSystems_LevelLoadBeforeEntities until
// GameSystems_LevelUnloadAfterEntities (null outside a level). Systems read
// it from their level hooks.
const char *GameSystems_GetLevelName();

// --- Test support only -------------------------------------------------------
// While an object of this class is alive, every function above works on a
// fresh registry (not started, nothing listed or pending, no level name);
// the previous registry comes back, untouched, when it is destroyed. Tests
// use it so that the library's own automatic systems, and other tests, are
// neither seen nor disturbed. Scopes do not nest.
class CGameSystemRegistryTestScope
{
public:
	CGameSystemRegistryTestScope();
	~CGameSystemRegistryTestScope();
	CGameSystemRegistryTestScope(const CGameSystemRegistryTestScope &) = delete;
	CGameSystemRegistryTestScope &operator=(const CGameSystemRegistryTestScope &) = delete;

	// The fresh registry's system list, in order.
	int SystemCount() const;
	IGameSystem *SystemAt(int index) const;

private:
	void *m_pSaved;
};
