// The engine's networked string tables ("VEngineServerStringTable001"): named
// tables of texts, each text with optional user data (a copy of the bytes
// the server gives), numbered from 0 in the order they were added.
//
// Tables belong to one level: the host empties the container when a level
// ends and lets the server create its tables only while it runs the server's
// CreateStringTables (SetAllowCreation around that call); a table asked for
// at any other time, a second table of a name, or one more than MAX_TABLES
// is refused with a warning.
//
// Everything the server hands over is bounded: table names of 1 to
// MAX_TABLE_NAME_LENGTH characters, 1 to MAX_ENTRIES entries per table,
// texts of at most MAX_STRING_LENGTH characters, user data of at most
// MAX_USERDATA_SIZE bytes. What breaks a bound is refused with a warning and
// INVALID_STRING_INDEX (or null), and the table is left as it was. Texts and
// table names compare exactly (letter case counts).
//
// With a clock (SetClock, the host's tick) each entry keeps the tick it was
// added or its user data last changed, so that snapshots can carry what
// changed since the tick a client acknowledged. A change callback (the
// client's copies) hears of every text added and every user data set.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/inetworkstringtable.h"
#include "host/core/hostapi.h"
#include "tier0/platform.h"

class HOST_API CNetworkStringTable final : public INetworkStringTable
{
public:
	// Indices must stay below INVALID_STRING_INDEX.
	static constexpr int MAX_ENTRIES = INVALID_STRING_INDEX;
	static constexpr int MAX_STRING_LENGTH = 1023;
	static constexpr int MAX_USERDATA_SIZE = 16383;

	CNetworkStringTable(const char *name, int maxEntries);
	CNetworkStringTable(const CNetworkStringTable &) = delete;
	CNetworkStringTable &operator=(const CNetworkStringTable &) = delete;

	const char *GetTableName() const override { return m_Name.c_str(); }
	int GetMaxStrings() const { return m_nMaxEntries; }
	// The tick an entry was added or its user data last changed, by the
	// container's clock (-1 without one or for an index outside the table).
	int GetEntryTick(int index) const;
	void SetClock(const int32 *tick) { m_pClock = tick; }
	void SetStringChangedCallback(void *object, StringTableChangedFn callback) override;

	int FindStringIndex(const char *text) override;
	// Adds the text without user data when absent; an existing text keeps its
	// user data.
	int AddString(const char *text) override;
	const char *GetString(int index) override;
	// Adds the text when absent and gives it a copy of the user data (none
	// for a length of 0), replacing any it had.
	int AddStringWithUserData(const char *text, int userDataLength, const void *userData) override;
	int GetNumStrings() override;
	const void *GetStringUserData(int index, int *length) override;

private:
	struct Entry
	{
		std::string m_Text;
		std::vector<uint8> m_UserData;
		int m_nTick;
	};
	int Now() const { return m_pClock ? *m_pClock : -1; }
	void NotifyChanged(int index);

	// The index of the text, added when absent; INVALID_STRING_INDEX (with a
	// warning) when the text breaks a bound or the table is full.
	int FindOrAdd(const char *text, const char *operation);

	std::string m_Name;
	int m_nMaxEntries;
	// A deque keeps every entry (and so every text handed out) in place.
	std::deque<Entry> m_Entries;
	std::unordered_map<std::string_view, int> m_Index;
	const int32 *m_pClock = nullptr;
	void *m_pCallbackObject = nullptr;
	StringTableChangedFn m_pfnChanged = nullptr;
};

class HOST_API CNetworkStringTableContainer final : public INetworkStringTableContainer
{
public:
	static constexpr int MAX_TABLES = 32;
	static constexpr int MAX_TABLE_NAME_LENGTH = 63;

	CNetworkStringTableContainer() = default;
	CNetworkStringTableContainer(const CNetworkStringTableContainer &) = delete;
	CNetworkStringTableContainer &operator=(const CNetworkStringTableContainer &) = delete;

	INetworkStringTable *FindTable(const char *name) override;
	INetworkStringTable *CreateStringTable(const char *name, int maxEntries) override;

	// Whether CreateStringTable may create tables now.
	void SetAllowCreation(bool allow) { m_bAllowCreation = allow; }
	bool IsCreationAllowed() const { return m_bAllowCreation; }
	int GetNumTables() const { return static_cast<int>(m_Tables.size()); }
	// Tables in the order they were created; null outside 0..GetNumTables()-1.
	CNetworkStringTable *GetTable(int index) const;
	// The table of that name, or null.
	CNetworkStringTable *GetTable(const char *name) const;
	// Removes every table (the end of a level).
	void RemoveAllTables();
	// The clock the tables stamp their entries with (null: none).
	void SetClock(const int32 *tick) { m_pClock = tick; }

private:
	std::vector<std::unique_ptr<CNetworkStringTable>> m_Tables;
	bool m_bAllowCreation = false;
	const int32 *m_pClock = nullptr;
};
