// The engine's networked string tables (server side).
#pragma once

#define SERVER_STRINGTABLE_INTERFACE_VERSION "VEngineServerStringTable001"
#define CLIENT_STRINGTABLE_INTERFACE_VERSION "VEngineClientStringTable001"

#define INVALID_STRING_INDEX 65535

class INetworkStringTable;

// Told of each text a table gains and of each change of a text's user data:
// the object given with the callback, the table, the index, the text and its
// user data (null when none).
typedef void (*StringTableChangedFn)(void *object, INetworkStringTable *table, int index, const char *text,
	const void *userData);

// One table: texts numbered from 0 in the order they were added.
class INetworkStringTable
{
public:
	virtual int FindStringIndex(const char *text) = 0;   // the text's index (exact match); INVALID_STRING_INDEX when absent
	virtual int AddString(const char *text) = 0;         // the index of the text, added when absent; INVALID_STRING_INDEX when full
	virtual const char *GetString(int index) = 0;        // the text of an index; null outside the table
	// AddString with a copy of userDataLength bytes of user data (replacing
	// what the text had); INVALID_STRING_INDEX when the table cannot take it.
	virtual int AddStringWithUserData(const char *text, int userDataLength, const void *userData)
	{
		return INVALID_STRING_INDEX;
	}
	// The number of texts in the table.
	virtual int GetNumStrings() { return 0; }
	// The user data of an index and its length in bytes; null (length 0) when
	// the text has none or the index is outside the table.
	virtual const void *GetStringUserData(int index, int *length)
	{
		if (length)
			*length = 0;
		return nullptr;
	}
	// The table's name ("" when it has none).
	virtual const char *GetTableName() const { return ""; }
	// Installs the change callback (null: none); the client's copies call it.
	virtual void SetStringChangedCallback(void *object, StringTableChangedFn callback) {}

protected:
	~INetworkStringTable() = default;
};

class INetworkStringTableContainer
{
public:
	// Operations are added as the game code comes to need them.
	virtual INetworkStringTable *FindTable(const char *name) = 0; // the table of that name; null when none
	// Creates a table that holds at most maxEntries texts; null when it cannot
	// (the name is taken, or tables can no longer be created).
	virtual INetworkStringTable *CreateStringTable(const char *name, int maxEntries) { return nullptr; }

protected:
	~INetworkStringTableContainer() = default;
};
