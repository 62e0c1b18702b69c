// Network class records: one per networked server class, linking its
// network class name to its send table. The records form one library-wide
// list sorted by name, which the engine obtains through
// IServerGameDLL::GetServerClassList and reads in place (keep the field
// order).
#pragma once

#include "game/sendtable.h"

class CServerClassRecord
{
public:
	// Stores the name and table and links the record into the library's list
	// in ascending case-insensitive order of names; records with equal names
	// keep their registration order. Normally a static object built at load.
	CServerClassRecord(const char *networkName, SendPropTable *table);

	const char *GetName() const { return m_pNetworkName; }
	SendPropTable *GetTable() const { return m_pTable; }
	CServerClassRecord *GetNext() const { return m_pNext; }

	const char *m_pNetworkName;
	SendPropTable *m_pTable;
	CServerClassRecord *m_pNext;
	int32 m_ClassID;                 // assigned by the engine
	int32 m_InstanceBaselineIndex;   // 0xFFFF until the engine sets it
};
