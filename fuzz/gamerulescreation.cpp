// The "GameRulesCreation" table's change callback with any string and user
// data. The input is a list of changes, each a length byte, then a flag byte
// (bit 0x01: the change carries user data, else only the text), then that
// many bytes, the user data (not terminated unless the bytes say so) or the
// text. Whatever the bytes: the name is read within the user data, the rules
// are either of the class the name spells (ignoring case, up to its first
// zero) or absent with a disconnect asked for, and at most one rules object
// exists after each change.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <strings.h>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/game/gamerules.h"
#include "client/game/zyrgamerules.h"
#include "engine/inetworkstringtable.h"
#include "fakeengineclient.h"
#include "spewcapture.h"

namespace
{
#define Check(condition)                                                                                               \
	do                                                                                                                 \
	{                                                                                                                  \
		if (!(condition))                                                                                              \
		{                                                                                                              \
			fprintf(stderr, "fuzz_gamerulescreation: %s\n", #condition);                                              \
			abort();                                                                                                   \
		}                                                                                                              \
	} while (0)

// The engine's one-string table: "classname" and its user data in an
// exact-size block, so that a read past it is caught.
class CRulesTable final : public INetworkStringTable
{
public:
	~CRulesTable() { free(m_pUserData); }
	int FindStringIndex(const char *) override { return 0; }
	int AddString(const char *) override { return 0; }
	const char *GetString(int index) override { return index == 0 ? m_Text.c_str() : nullptr; }
	const void *GetStringUserData(int index, int *length) override
	{
		*length = index == 0 && m_pUserData ? m_nUserData : 0;
		return index == 0 ? m_pUserData : nullptr;
	}
	void SetStringChangedCallback(void *object, StringTableChangedFn callback) override
	{
		m_pObject = object;
		m_pfnChanged = callback;
	}
	// A change as the engine makes it, then its callback.
	void Change(const std::string &text, const uint8_t *userData, int length)
	{
		free(m_pUserData);
		m_pUserData = nullptr;
		m_nUserData = 0;
		m_Text = text;
		if (userData)
		{
			m_pUserData = static_cast<uint8_t *>(malloc(length ? static_cast<size_t>(length) : 1));
			for (int i = 0; i < length; i++)
				m_pUserData[i] = userData[i];
			m_nUserData = length;
		}
		if (m_pfnChanged)
			m_pfnChanged(m_pObject, this, 0, m_Text.c_str(), m_pUserData);
	}

	StringTableChangedFn m_pfnChanged = nullptr;

private:
	std::string m_Text;
	uint8_t *m_pUserData = nullptr;
	int m_nUserData = 0;
	void *m_pObject = nullptr;
};

class CTables final : public INetworkStringTableContainer
{
public:
	INetworkStringTable *FindTable(const char *name) override { return &m_Table; }
	CRulesTable m_Table;
};

// The class the name spells as the client knows it, or "" for none.
std::string Expected(const std::string &name)
{
	if (strcasecmp(name.c_str(), "CMultiplayRules") == 0)
		return "CMultiplayRules";
	if (strcasecmp(name.c_str(), "CZYRGameRules") == 0)
		return "CZYRGameRules";
	return "";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	CTables tables;
	CFakeEngineClient fakeEngine;
	INetworkStringTableContainer *savedTables = networkstringtable;
	IEngineClient *savedEngine = engine;
	networkstringtable = &tables;
	engine = &fakeEngine;
	ForgetGameRulesCreationTable();
	InstallGameRulesCreationHook();
	Check(tables.m_Table.m_pfnChanged != nullptr);

	CSpewCapture quiet;
	size_t at = 0;
	while (at + 2 <= size)
	{
		const int length = data[at];
		const bool withUserData = (data[at + 1] & 0x01) != 0;
		at += 2;
		const int available = static_cast<int>(size - at) < length ? static_cast<int>(size - at) : length;
		const uint8_t *bytes = data + at;
		at += static_cast<size_t>(available);

		std::string name;
		for (int i = 0; i < available && bytes[i]; i++)
			name.push_back(static_cast<char>(bytes[i]));
		fakeEngine.m_ClientCommands.clear();
		if (withUserData)
			tables.m_Table.Change("classname", bytes, available);
		else
			tables.m_Table.Change(name, nullptr, 0);

		const std::string expected = Expected(name);
		if (expected.empty())
		{
			Check(g_pGameRules == nullptr);
			Check(fakeEngine.m_ClientCommands.size() == 1 && fakeEngine.m_ClientCommands[0] == "disconnect\n");
		}
		else
		{
			Check(g_pGameRules != nullptr);
			Check(expected == g_pGameRules->GetDeclaredClassName());
			Check((ZYRGameRules() != nullptr) == (expected == "CZYRGameRules"));
			Check(fakeEngine.m_ClientCommands.empty());
		}
	}

	delete g_pGameRules;
	ForgetGameRulesCreationTable();
	networkstringtable = savedTables;
	engine = savedEngine;
	return 0;
}
