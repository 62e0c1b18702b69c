// The engine's networked string tables (server side).
#pragma once

#define SERVER_STRINGTABLE_INTERFACE_VERSION "VEngineServerStringTable001"

#define INVALID_STRING_INDEX 65535

// One table: texts numbered from 0 in the order they were added.
class INetworkStringTable
{
public:
	virtual int FindStringIndex(const char *text) = 0;   // the text's index (exact match); INVALID_STRING_INDEX when absent
	virtual int AddString(const char *text) = 0;         // the index of the text, added when absent; INVALID_STRING_INDEX when full
	virtual const char *GetString(int index) = 0;        // the text of an index; null outside the table

protected:
	~INetworkStringTable() = default;
};

class INetworkStringTableContainer
{
public:
	// Operations are added as the game code comes to need them.
	virtual INetworkStringTable *FindTable(const char *name) = 0; // the table of that name; null when none

protected:
	~INetworkStringTableContainer() = default;
};
