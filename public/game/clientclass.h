// Network class records of the client: one per networked client class,
// linking the server class name it matches to its receive table and to the
// function that creates its entity. The records form one library-wide list,
// newest first, which the engine obtains through
// IBaseClientDLL::GetClientClassList and reads in place (keep the field
// order).
#pragma once

#include "tier0/platform.h"

class IClientNetworkable;
struct ReceivePropTable;

// Creates the class's entity for an entity index and serial number from the
// network; answers its networkable.
typedef IClientNetworkable *(*CreateClientClassFn)(int entityIndex, int serialNumber);
// Creates a client event object (null for entity classes).
typedef IClientNetworkable *(*CreateClientEventFn)();

class CClientClassRecord
{
public:
	// Stores the fields and links the record at the front of the library's
	// list. Normally a static object built at load.
	CClientClassRecord(const char *networkName, CreateClientClassFn createFn, CreateClientEventFn createEventFn,
		ReceivePropTable *table);

	const char *GetName() const { return m_pNetworkName; }
	ReceivePropTable *GetTable() const { return m_pRecvTable; }
	CClientClassRecord *GetNext() const { return m_pNext; }

	CreateClientClassFn m_pCreateFn;
	CreateClientEventFn m_pCreateEventFn;
	const char *m_pNetworkName;      // the server class name it matches
	ReceivePropTable *m_pRecvTable;
	CClientClassRecord *m_pNext;
	int32 m_ClassID;                 // the engine's numbering; -1 until it sets it
};
