// The server-side engine: edicts, entity memory, change tracking, server
// commands, client information.
#pragma once

#include "engine/edict.h"
#include "tier0/platform.h"

#define ENGINE_SERVER_INTERFACE_VERSION "VEngineServer021"

class IEngineServer
{
public:
	// Edicts. Index 0 is the world; the array never moves.
	virtual int IndexOfEdict(const ServerEdict *edict) = 0;     // -1 for null or outside the array
	virtual ServerEdict *PEntityOfEntIndex(int index) = 0;      // null outside the array
	virtual int GetEntityCount() = 0;                          // edicts in use

	// Entity memory: zero-filled blocks owned by the engine, never moved.
	virtual void *AllocEntityMemory(size_t size) = 0;
	virtual void FreeEntityMemory(void *memory) = 0;

	// Change tracking: the shared block, and one edict's reference into it.
	virtual CSharedEdictChangeInfo *GetSharedEdictChangeInfo() = 0;
	virtual CEdictChangeRef *GetEdictChangeInfo(ServerEdict *edict) = 0;
	// Tells the engine an edict's state flags changed (transmit state).
	virtual void NotifyEdictFlagsChange(int index) = 0;

	virtual bool IsDedicatedServer() = 0;

protected:
	~IEngineServer() = default;
};
