// Typed entity handle on the client: a CBaseHandle (serial number above a
// 12-bit slot index, -1 for none) that resolves through the client entity
// list's slots each time it is read, so a handle whose slot was emptied or
// reused by another entity gives null. Same layout as CBaseHandle: received
// handles and arrays of CBaseHandle can be read through it.
#pragma once

#include <type_traits>

#include "client/core/cliententitylist.h"
#include "client/core/entity/baseentity.h"
#include "engine/basehandle.h"

template <class T = C_BaseEntity>
class CHandle : public CBaseHandle
{
public:
	CHandle() = default;
	CHandle(const CBaseHandle &handle) : CBaseHandle(handle) {}
	CHandle(const T *entity) { Set(entity); }

	// The entity, or null for -1 or a stale handle (the slot's serial number
	// differs; -1's never matches) and for an entity that is not a T: a
	// handle's value arrives from the server, and one naming an entity of
	// another class (a character's weapon slot naming the character itself)
	// must not be read as a T. Resolved here, inline: the HUD and prediction
	// ask for a character's active weapon many times a frame.
	T *Get() const
	{
		if (!cl_entitylist)
			return nullptr;
		IClientUnknown *unknown = static_cast<IClientUnknown *>(cl_entitylist->LookupEntity(*this));
		if (!unknown)
			return nullptr;
		C_BaseEntity *entity = unknown->GetEntityObject();
		if constexpr (std::is_same_v<T, C_BaseEntity>)
			return entity;
		else if constexpr (std::is_same_v<T, C_BaseCombatWeapon>)
			return entity->AsCombatWeapon();
		else
			return dynamic_cast<T *>(entity);
	}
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
