// The engine's view of a client entity: the unknown (the entity as the lists
// hold it) and its networkable, renderable and thinkable faces. The client's
// C_BaseEntity implements them all; the engine and the client entity list
// call them by slot, and only the operations declared here are called yet.
#pragma once

#include "game/ihandleentity.h"

class ICollideable;
class IClientNetworkable;
class IClientRenderable;
class IClientEntity;
class IClientThinkable;
class C_BaseEntity;
class CClientClassRecord;
class CBitReader;
struct Vector;
struct QAngle;

// Update types of a network update: the entity was created by it, or its
// data changed.
enum DataUpdateType
{
	DATA_UPDATE_CREATED = 0,
	DATA_UPDATE_DATATABLE_CHANGED = 1,
};

// Transmit states the engine reports: the server started or stopped sending
// the entity.
enum TransmitStateChange
{
	SHOULDTRANSMIT_START = 0,
	SHOULDTRANSMIT_END = 1,
};

// Told when a renderable leaves the potentially visible set.
class IVisibilityNotifier
{
public:
	virtual void VisibilityChanged(bool inVisibleSet) = 0;

protected:
	~IVisibilityNotifier() = default;
};

class IClientUnknown : public IHandleEntity
{
public:
	// The entity's faces; each may be null.
	virtual ICollideable *GetCollisionObject() = 0;
	virtual IClientNetworkable *GetNetworkObject() = 0;
	virtual IClientRenderable *GetRenderObject() = 0;
	virtual IClientEntity *GetClientEntityObject() = 0;
	virtual C_BaseEntity *GetEntityObject() = 0;
	virtual IClientThinkable *GetThinkObject() = 0;
};

class IClientNetworkable
{
public:
	virtual IClientUnknown *GetUnknownObject() = 0;
	// Destroys the entity.
	virtual void ReleaseObject() = 0;
	// The class's network class record.
	virtual CClientClassRecord *GetNetworkClass() = 0;
	virtual void NotifyTransmitState(int state) = 0;
	virtual void BeforeDataChange(int updateType) = 0;
	// Once per frame, after all of the frame's updates.
	virtual void OnDataChanged(int updateType) = 0;
	// Around the decoding of one update's properties.
	virtual void BeforeDataUpdate(int updateType) = 0;
	virtual void PostDataUpdate(int updateType) = 0;
	// Whether the server has stopped sending the entity.
	virtual bool IsDormantNow() = 0;
	virtual int GetEntityIndex() const = 0;
	virtual void ReceiveEntityMessage(int classID, CBitReader &message) = 0;
	// The object the receive tables' offsets apply to.
	virtual void *GetNetworkDataBase() = 0;

protected:
	~IClientNetworkable() = default;
};

class IClientRenderable
{
public:
	virtual IClientUnknown *GetUnknownObject() = 0;
	// The notifier to tell when the renderable leaves the visible set, or null.
	virtual IVisibilityNotifier *GetVisibilityNotifier() = 0;

protected:
	~IClientRenderable() = default;
};

class IClientThinkable
{
public:
	virtual IClientUnknown *GetUnknownObject() = 0;
	virtual void RunClientThink() = 0;
	// The entity's entry in the client think list, 0xFFFF for none.
	virtual int GetThinkListHandle() = 0;
	virtual void SetThinkListHandle(int handle) = 0;
	// Destroys the entity.
	virtual void ReleaseObject() = 0;

protected:
	~IClientThinkable() = default;
};

// All faces in one: what the engine's entity list hands out.
class IClientEntity : public IClientUnknown, public IClientRenderable, public IClientNetworkable,
					  public IClientThinkable
{
public:
	IClientUnknown *GetUnknownObject() override { return this; }
	// World-space origin and angles, recomputed when out of date.
	virtual const Vector &GetAbsoluteOrigin() = 0;
	virtual const QAngle &GetAbsoluteAngles() = 0;
};
