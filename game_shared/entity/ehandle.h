// Typed entity handle of both libraries: a CBaseHandle whose entity is looked
// up each time the handle is read, so a handle to a removed entity (or to a
// slot since reused by another entity) gives null. The lookup belongs to
// each library's entity list: the library's own ehandle.h declares, before
// it includes this header,
//   template <class T> T *ResolveEntityHandle(const CBaseHandle &handle);
//   template <class T> uint32 EntityHandleValue(const T &entity);
// and the default entity class of CHandle.
#pragma once

#include "engine/basehandle.h"

template <class T>
class CHandle : public CBaseHandle
{
public:
	CHandle() = default;
	CHandle(const CBaseHandle &handle) : CBaseHandle(handle) {}
	CHandle(const T *entity) { Set(entity); }

	// The entity, or null for -1 or a stale handle.
	T *Get() const { return ResolveEntityHandle<T>(*this); }
	// Stores the entity's own handle, or -1 for none.
	void Set(const T *entity) { m_Index = entity ? EntityHandleValue(*entity) : INVALID_EHANDLE_INDEX; }
	// Whether the handle resolves to no entity.
	bool IsEmpty() const { return Get() == nullptr; }

	operator T *() const { return Get(); }
	T *operator->() const { return Get(); }
	CHandle &operator=(const T *entity)
	{
		Set(entity);
		return *this;
	}
};
