// The engine's view of a server entity: handle, unknown, entity and network
// object interfaces. The server's CBaseEntity implements the first three; its
// network property implements IServerNetworkable.
#pragma once

#include "engine/basehandle.h"

class ICollideable;
class IServerNetworkable;
class CBaseEntity;
class CServerClassRecord;
class ServerEdict;

class IHandleEntity
{
public:
	virtual ~IHandleEntity() = default;
	virtual void SetEntityHandle(const CBaseHandle &handle) = 0;
	virtual const CBaseHandle &GetEntityHandle() const = 0;
};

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
