// The library's list of network class records (CServerClassRecord), kept in
// ascending case-insensitive order of network class names; the engine reads
// it through CServerGameDLL::GetServerClassList.
#pragma once

#include "game/serverclass.h"

// Head of the list: the record with the smallest name, null while none exists.
extern CServerClassRecord *g_pServerClassHead;

// The record of a class (g_<class>_ServerClass) with its network class name
// and send table.
#define DECLARE_SERVER_CLASS_RECORD(className) extern CServerClassRecord g_##className##_ServerClass;
#define IMPLEMENT_SERVER_CLASS_RECORD(className, tableName) \
	CServerClassRecord g_##className##_ServerClass(#className, &tableName);
