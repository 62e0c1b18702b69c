// The create function every plain network class record uses (the class's
// entity, set up as the networked entity of that index and serial number),
// and the two accessors of a class whose record and table are file-local.
#pragma once

#include <new>

class IClientNetworkable;

// Allocates and constructs a T, runs its InitNetworkedEntity with the index
// and serial number and answers its networkable; null when the allocation
// fails.
template <class T>
IClientNetworkable *CreateNetworkedEntityOf(int entityIndex, int serialNumber)
{
	T *entity = new (std::nothrow) T;
	if (!entity)
		return nullptr;
	entity->InitNetworkedEntity(entityIndex, serialNumber);
	return entity;
}

// Defines Class::GetNetworkClass and Class::GetReceiveTable answering the
// file's record and table objects.
#define DEFINE_CLASS_RECORD_ACCESSORS(Class, record, table) \
	CClientClassRecord *Class::GetNetworkClass() \
	{ \
		return &(record); \
	} \
	ReceivePropTable *Class::GetReceiveTable() \
	{ \
		return &(table); \
	}
