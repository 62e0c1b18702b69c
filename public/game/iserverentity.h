// The engine's view of a server entity: handle, unknown, entity and network
// object interfaces. The server's CBaseEntity implements the first three; its
// network property implements IServerNetworkable.
#pragma once

#include "engine/basehandle.h"
#include "game/ihandleentity.h"

class ICollideable;
class IServerNetworkable;
class CBaseEntity;
class CServerClassRecord;
class ServerEdict;

class IServerUnknown : public IHandleEntity
{
public:
	virtual ICollideable *GetCollisionObject() = 0;
	virtual IServerNetworkable *GetNetworkObject() = 0;
	virtual CBaseEntity *GetEntityObject() = 0;
};

class IServerEntity : public IServerUnknown
{
public:
	virtual int GetModelNumber() const = 0;
	virtual const char *GetModelPath() const = 0;
	virtual void SetModelNumber(int index) = 0;
};

struct EntityVisibilityInfo;

// The engine's view of a networked entity (implemented by the entity's
// network property). The engine calls it by slot: the destructor is the
// twelfth operation.
class IServerNetworkable
{
public:
	virtual IHandleEntity *GetHandleObject() const = 0;              // 0: the owning entity
	virtual CServerClassRecord *GetNetworkClass() = 0;               // 1
	virtual int GetEngineFlags() const = 0;                          // 2: the owner's state flags
	virtual void AddEngineFlags(int flags) = 0;                      // 3
	virtual ServerEdict *GetEdictRecord() const = 0;                 // 4
	virtual const char *GetClassnameText() = 0;                      // 5
	virtual void ReleaseEntity() = 0;                                // 6: destroys the owner
	virtual int GetAreaNumber() = 0;                                 // 7
	virtual void *GetNetworkBase() = 0;                              // 8: null for entities
	virtual CBaseEntity *GetEntityObject() = 0;                      // 9
	virtual EntityVisibilityInfo *GetVisibilityInfo() = 0;           // 10
	virtual ~IServerNetworkable() = default;                         // 11
};
