// Typed entity handle: a CBaseHandle that resolves through the global entity
// list's table each time it is read, so a handle to a removed entity (or to
// an entry since reused by another entity) gives null.
#pragma once

#include "engine/basehandle.h"
#include "server/core/level/entitylist.h"

// Set by the code that deletes an entity while the entity's destructors run
// (the base destructor clears it while it unlinks itself): a handle resolved
// then is reported, since the entity list is changing under the destructor.
extern bool g_bInDestructor;
// Prints the report of a handle resolved to the entity while the flag is set.
void ReportHandleAccessInDestructor(IHandleEntity *entity);

template <class T = CBaseEntity>
class CHandle : public CBaseHandle
{
public:
	CHandle() = default;
	CHandle(const CBaseHandle &handle) : CBaseHandle(handle) {}
	CHandle(const T *entity) { Set(entity); }

	// The entity, or null for -1 or a stale handle.
	T *Get() const
	{
		IHandleEntity *entity = gEntList.LookupEntity(*this);
		if (g_bInDestructor && entity)
			ReportHandleAccessInDestructor(entity);
		return static_cast<T *>(entity);
	}
	// Stores the entity's own handle, or -1 for none.
	void Set(const T *entity) { m_Index = entity ? entity->GetEntityHandle().ToInt() : INVALID_EHANDLE_INDEX; }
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
