// The setter every networked field of the effect entities goes through: a
// new value is stored and reported to the network layer; an equal one
// (floats compared by value) changes and reports nothing.
#pragma once

#include "server/core/entity/baseentity.h"

template <class T, class V>
void StoreNetworkedField(CBaseEntity *entity, T &field, const V &value)
{
	if (field == static_cast<T>(value))
		return;
	entity->NoteNetworkVarChanged(&field);
	field = static_cast<T>(value);
}
