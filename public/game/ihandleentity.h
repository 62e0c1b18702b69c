// The one interface the engine's entity lists need of an entity: where the
// list stores the entity's handle (slot index and serial number). Server and
// client entities implement it.
#pragma once

#include "engine/basehandle.h"

class IHandleEntity
{
public:
	virtual ~IHandleEntity() = default;
	// The list sets the handle when it places the entity, and -1 when it
	// removes it.
	virtual void SetEntityHandle(const CBaseHandle &handle) = 0;
	virtual const CBaseHandle &GetEntityHandle() const = 0;
};
