// Typed entity handle on the client: a CBaseHandle (serial number above a
// 12-bit slot index, -1 for none) that resolves through the client entity
// list's slots each time it is read, so a handle whose slot was emptied or
// reused by another entity gives null. Same layout as CBaseHandle: received
// handles and arrays of CBaseHandle can be read through it.
#pragma once

#include "client/core/entity/baseentity.h"
#include "engine/basehandle.h"

template <class T = C_BaseEntity>
class CHandle : public CBaseHandle
{
public:
	CHandle() = default;
	CHandle(const CBaseHandle &handle) : CBaseHandle(handle) {}
	CHandle(const T *entity) { Set(entity); }

	// The entity, or null for -1 or a stale handle.
	T *Get() const { return static_cast<T *>(ResolveClientHandle(*this)); }
	// Stores the entity's own handle, or -1 for none.
	void Set(const T *entity) { m_Index = entity ? entity->GetRefEHandle().ToInt() : INVALID_EHANDLE_INDEX; }

	operator T *() const { return Get(); }
	T *operator->() const { return Get(); }
	CHandle &operator=(const T *entity)
	{
		Set(entity);
		return *this;
	}
};
