/*
 * Builds and prints the identifiers that pair a predicted entity with the server's copy. Init
 * hashes the creation place, cuts the hash to 12 bits and asks NextPredictionInstance for a
 * number, which it packs beside the player and command. That number comes from s_Instances, a
 * table shared by all callers and holding one command at a time.
 */
#include "game_shared/entity/predictableid.h"

#include <cstdio>

#include "tier1/checksum_crc.h"

namespace
{
// The per-command instance table.
constexpr int kMaxInstanceEntries = 256;
struct InstanceEntry
{
	int m_nHash;
	int m_nCounter;
};
struct InstanceTable
{
	int m_nCommand = -1;
	int m_nCount = 0;
	InstanceEntry m_Entries[kMaxInstanceEntries] = {};
};
InstanceTable s_Instances;

void AddLowerCased(CRC32_t *crc, const char *text)
{
	char buffer[512];
	size_t length = 0;
	if (text)
	{
		// Null text adds nothing to the checksum, and the terminator is never hashed.
		for (; text[length] != '\0' && length < sizeof(buffer) - 1; ++length)
		{
			char c = text[length];
			buffer[length] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
		}
	}
	buffer[length] = '\0';
	Crc32_Update(crc, buffer, static_cast<int>(length));
}
} // namespace

uint32 ClassFileLineHash(const char *className, const char *moduleName, int line)
{
	CRC32_t crc;
	Crc32_Init(&crc);
	AddLowerCased(&crc, className);
	AddLowerCased(&crc, moduleName);
	int32 lineValue = line;
	Crc32_Update(&crc, &lineValue, static_cast<int>(sizeof(lineValue)));
	Crc32_Final(&crc);
	return crc;
}

void CPredictableEntityId::ResetInstanceCounters()
{
	// Only the first m_nCount entries are ever read, and a new entry is
	// written whole before it counts: emptying the table is setting the
	// count, not clearing the 256 entries (it runs before every predicted
	// command).
	s_Instances.m_nCommand = -1;
	s_Instances.m_nCount = 0;
}

int NextPredictionInstance(int commandNumber, int hash)
{
	// Going back to an earlier command also empties the table, so its numbering starts at 0 again.
	if (commandNumber != s_Instances.m_nCommand)
	{
		CPredictableEntityId::ResetInstanceCounters();
		s_Instances.m_nCommand = commandNumber;
	}
	for (int i = 0; i < s_Instances.m_nCount; ++i)
	{
		// The counter holds the next number to give: the first request stores 1 and answers 0, the
		// second answers 1, the third 2.
		if (s_Instances.m_Entries[i].m_nHash == hash)
			return s_Instances.m_Entries[i].m_nCounter++;
	}
	if (s_Instances.m_nCount >= kMaxInstanceEntries)
		return 0;
	InstanceEntry &entry = s_Instances.m_Entries[s_Instances.m_nCount++];
	entry.m_nHash = hash;
	entry.m_nCounter = 1;
	return 0;
}

void CPredictableEntityId::Init(int playerIndex, int commandNumber, const char *className, const char *moduleName,
	int line)
{
	SetPlayerIndex(playerIndex);
	SetCommandNumber(commandNumber);
	// Cut before the lookup, so two places that share these 12 bits also share a counter and still
	// get different instances.
	const int hash = static_cast<int>(ClassFileLineHash(className, moduleName, line) & 0xFFFu);
	SetBits(16, 12, static_cast<uint32>(hash));
	// The table sees the whole command number, not the 10 bits kept in the identifier. The 17th
	// instance, number 16, wraps to 0.
	SetInstance(NextPredictionInstance(commandNumber, hash) % 16);
}

const char *CPredictableEntityId::Describe() const
{
	static char s_Text[128];
	snprintf(s_Text, sizeof(s_Text), "pl(%i) cmd(%i) hash(%i) inst(%i) ack(%s)", PlayerIndex(), CommandNumber(),
		Hash(), Instance(), IsAcknowledged() ? "true" : "false");
	return s_Text;
}
