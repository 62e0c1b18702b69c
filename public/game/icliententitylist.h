// The client entity list as the engine sees it ("VClientEntityList003"):
// lookups by slot index and by handle, and the counts it keeps. The engine
// calls it by slot.
#pragma once

#include "engine/basehandle.h"

class IClientNetworkable;
class IClientUnknown;
class IClientEntity;

#define VCLIENTENTITYLIST_INTERFACE_VERSION "VClientEntityList003"

class IClientEntityList
{
public:
	// The networkable of a networked slot; null for client-only and empty
	// slots.
	virtual IClientNetworkable *GetNetworkableAt(int index) = 0;                 // 0
	virtual IClientNetworkable *GetNetworkableByHandle(CBaseHandle handle) = 0;   // 1
	virtual IClientUnknown *GetUnknownByHandle(CBaseHandle handle) = 0;           // 2
	virtual IClientEntity *GetClientEntityAt(int index) = 0;                      // 3
	virtual IClientEntity *GetClientEntityByHandle(CBaseHandle handle) = 0;       // 4
	// The networked entities, plus the saved client-only ones when asked.
	virtual int CountEntities(bool includeSavedClientEntities) = 0;              // 5
	virtual int GetHighestUsedIndex() = 0;                                       // 6
	virtual void SetMaxEntityCount(int count) = 0;                               // 7
	virtual int GetMaxEntityCount() = 0;                                         // 8

protected:
	~IClientEntityList() = default;
};
