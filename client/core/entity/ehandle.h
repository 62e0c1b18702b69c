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

// The entity, or null for -1 or a stale handle (the slot's serial number
// differs; -1's never matches) and for an entity that is not a T: a
// handle's value arrives from the server, and one naming an entity of
// another class (a character's weapon slot naming the character itself)
// must not be read as a T. Resolved here, inline: the HUD and prediction
// ask for a character's active weapon many times a frame.
template <class T>
T *ResolveEntityHandle(const CBaseHandle &handle)
{
	if (!cl_entitylist)
		return nullptr;
	IClientUnknown *unknown = static_cast<IClientUnknown *>(cl_entitylist->LookupEntity(handle));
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

template <class T>
uint32 EntityHandleValue(const T &entity)
{
	return entity.GetRefEHandle().ToInt();
}

template <class T = C_BaseEntity>
class CHandle;

#include "game_shared/entity/ehandle.h"
