// Saved games of the engine host: the file's writer and checked reader.
#include "host/core/savefile.h"

#include <cstring>
#include <strings.h>

namespace
{
// The first four bytes of the file, written as they stand and without a terminator. Read compares
// them before it looks at the version, so foreign data is refused as "not a saved game" and not as
// a strange version number.
const char kMagic[4] = {'Z', 'S', 'A', 'V'};

// Appends to a byte vector the caller owns, which must outlive the writer. It checks nothing
// itself: CSaveFile::Write settles lengths and names before the first byte goes out.
class CWriter
{
public:
	explicit CWriter(std::vector<uint8> &out) : m_Out(out) {}

	void U32(uint32 value)
	{
		// Lowest byte first whatever the machine's own order, so 0x01020304 goes out as 04 03 02
		// 01. CReader::U32 puts the bytes together the same way, and the two must change together.
		for (int i = 0; i < 4; ++i)
			m_Out.push_back(static_cast<uint8>(value >> (8 * i)));
	}
	void U16(uint16 value)
	{
		m_Out.push_back(static_cast<uint8>(value));
		m_Out.push_back(static_cast<uint8>(value >> 8));
	}
	void Bytes(const void *data, size_t size)
	{
		const uint8 *bytes = static_cast<const uint8 *>(data);
		m_Out.insert(m_Out.end(), bytes, bytes + size);
	}
	// A 32-bit length, then the characters with no terminator: "ab" takes six bytes, 02 00 00 00
	// and the two letters.
	void Text(const std::string &text)
	{
		U32(static_cast<uint32>(text.size()));
		Bytes(text.data(), text.size());
	}

private:
	std::vector<uint8> &m_Out;
};

// Every read checks the bytes left first; the first failure is kept and
// every later read fails too.
class CReader
{
public:
	CReader(const uint8 *data, size_t size) : m_pData(data), m_nSize(size) {}

	// The error text doubles as the failure flag, so a message given to Fail must not be empty.
	bool Failed() const { return !m_Error.empty(); }
	const std::string &Error() const { return m_Error; }
	size_t Left() const { return m_nSize - m_nPos; }
	// Keeps the first message, because later failures are mostly consequences of it.
	void Fail(const std::string &error)
	{
		if (m_Error.empty())
			m_Error = error;
	}

	bool U32(uint32 &value, const char *what)
	{
		// Set before the check, so that a caller whose read failed holds 0 and not an
		// uninitialised number. Read relies on this for its level count.
		value = 0;
		if (!Need(4, what))
			return false;
		for (int i = 0; i < 4; ++i)
			value |= static_cast<uint32>(m_pData[m_nPos + i]) << (8 * i);
		m_nPos += 4;
		return true;
	}
	bool U16(uint16 &value, const char *what)
	{
		value = 0;
		if (!Need(2, what))
			return false;
		value = static_cast<uint16>(m_pData[m_nPos] | (m_pData[m_nPos + 1] << 8));
		m_nPos += 2;
		return true;
	}
	bool Bytes(void *out, size_t size, const char *what)
	{
		if (!Need(size, what))
			return false;
		// An empty section's vector may give a null pointer, which memcpy must not receive even
		// for zero bytes.
		if (size)
			memcpy(out, m_pData + m_nPos, size);
		m_nPos += size;
		return true;
	}
	// A text of at most maxLength bytes without NUL bytes.
	bool Text(std::string &text, uint32 maxLength, const char *what)
	{
		uint32 length;
		if (!U32(length, what))
			return false;
		// The length is held against the limit, and then against the bytes left, before the text
		// is assigned, so a corrupt length such as 0xFFFFFFFF never sizes an allocation.
		if (length > maxLength)
		{
			Fail(std::string(what) + " is longer than " + std::to_string(maxLength) + " bytes");
			return false;
		}
		if (!Need(length, what))
			return false;
		text.assign(reinterpret_cast<const char *>(m_pData + m_nPos), length);
		m_nPos += length;
		if (text.find('\0') != std::string::npos)
		{
			Fail(std::string(what) + " holds a NUL byte");
			return false;
		}
		return true;
	}

private:
	// Every read passes through here before it touches the data, and the position moves only after
	// it returned true.
	bool Need(size_t size, const char *what)
	{
		if (Failed())
			return false;
		// Compared with what is left, not as position plus size, since that sum could wrap around
		// for a huge size and pass. Left cannot wrap either, as the position never goes past the
		// end.
		if (size > Left())
		{
			Fail(std::string("the file ends inside ") + what);
			return false;
		}
		return true;
	}

	// The caller's bytes, not owned; they must stay in place while the reader is used. Texts and
	// section data are copied out.
	const uint8 *m_pData;
	size_t m_nSize;
	size_t m_nPos = 0;
	std::string m_Error;
};

// The rules a section must meet, with what naming it in the message. Write applies them before
// writing anything; Read applies them again through CheckLevel and CheckClientBlocks.
bool CheckSection(const SavedSection &section, const char *what, std::string &error)
{
	if (section.m_Data.size() > CSaveFile::MAX_SECTION_DATA)
	{
		error = std::string(what) + ": more than " + std::to_string(CSaveFile::MAX_SECTION_DATA) + " bytes of data";
		return false;
	}
	// Starts below slot 0 so that slot 0 may come first. Slots must rise strictly, which also
	// rules out duplicates: 3, 7, 7 fails at the second 7, because 7 <= 7.
	int previous = -1;
	for (const auto &[slot, text] : section.m_Symbols)
	{
		if (slot >= CSaveFile::SYMBOL_SLOTS || static_cast<int>(slot) <= previous)
		{
			error = std::string(what) + ": symbol slot " + std::to_string(slot) +
					" is outside the table or out of order";
			return false;
		}
		if (text.size() > CSaveFile::MAX_SYMBOL_LENGTH || text.find('\0') != std::string::npos)
		{
			error = std::string(what) + ": the name in symbol slot " + std::to_string(slot) + " is not a sound name";
			return false;
		}
		previous = slot;
	}
	return true;
}

void WriteSection(CWriter &writer, const SavedSection &section)
{
	writer.U32(static_cast<uint32>(section.m_Data.size()));
	writer.Bytes(section.m_Data.data(), section.m_Data.size());
	writer.U32(static_cast<uint32>(section.m_Symbols.size()));
	for (const auto &[slot, text] : section.m_Symbols)
	{
		writer.U16(slot);
		writer.Text(text);
	}
}

bool ReadSection(CReader &reader, SavedSection &section, const std::string &what)
{
	uint32 size;
	if (!reader.U32(size, "a section's data size"))
		return false;
	if (size > CSaveFile::MAX_SECTION_DATA)
	{
		reader.Fail(what + ": more than " + std::to_string(CSaveFile::MAX_SECTION_DATA) + " bytes of data");
		return false;
	}
	// Checked before the resize, so that a short file claiming a large section fails without the
	// memory being taken for it.
	if (size > reader.Left())
	{
		reader.Fail("the file ends inside the data of " + what);
		return false;
	}
	section.m_Data.resize(size);
	if (!reader.Bytes(section.m_Data.data(), size, "a section's data"))
		return false;
	uint32 count;
	if (!reader.U32(count, "a section's symbol count"))
		return false;
	// Bounds the reserve below. Strictly rising slots could not number more than the table has
	// anyway.
	if (count > CSaveFile::SYMBOL_SLOTS)
	{
		reader.Fail(what + ": more symbols than the table has slots");
		return false;
	}
	section.m_Symbols.reserve(count);
	int previous = -1;
	for (uint32 i = 0; i < count; ++i)
	{
		uint16 slot;
		std::string text;
		if (!reader.U16(slot, "a symbol slot") || !reader.Text(text, CSaveFile::MAX_SYMBOL_LENGTH, "a symbol name"))
			return false;
		if (slot >= CSaveFile::SYMBOL_SLOTS || static_cast<int>(slot) <= previous)
		{
			reader.Fail(what + ": symbol slot " + std::to_string(slot) + " is outside the table or out of order");
			return false;
		}
		previous = slot;
		section.m_Symbols.emplace_back(slot, std::move(text));
	}
	return true;
}
} // namespace

// Ignores case, as the duplicate checks do. The pointer leads into m_Levels and is good only until
// that vector changes or the game goes away.
const SavedLevel *SavedGame::FindLevel(const char *mapName) const
{
	if (!mapName)
		return nullptr;
	for (const SavedLevel &level : m_Levels)
	{
		if (strcasecmp(level.m_MapName.c_str(), mapName) == 0)
			return &level;
	}
	return nullptr;
}

bool CSaveFile::IsMapName(const char *name)
{
	// Looks at most one character past the limit, enough to tell that a name is too long. A null
	// name counts as empty and is refused. The length tests come before strstr, which needs the
	// terminator they prove is there.
	const size_t length = name ? strnlen(name, MAX_MAP_NAME_LENGTH + 1) : 0;
	if (length == 0 || length > MAX_MAP_NAME_LENGTH || strstr(name, ".."))
		return false;
	for (size_t i = 0; i < length; ++i)
	{
		const char c = name[i];
		if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
				c == '.'))
			return false;
	}
	return true;
}

bool CSaveFile::CheckLevel(const SavedLevel &level, std::string &error)
{
	if (!IsMapName(level.m_MapName.c_str()))
	{
		error = "a level's map name \"" + level.m_MapName + "\" is not a map name";
		return false;
	}
	const std::string what = "level " + level.m_MapName;
	if (!CheckSection(level.m_Section, what.c_str(), error))
		return false;
	// Widened to a signed 64-bit number, so that a negative header area size compares as negative
	// and not as a huge unsigned one.
	const int64 size = static_cast<int64>(level.m_Section.m_Data.size());
	if (level.m_nHeaderAreaSize < MIN_HEADER_AREA || level.m_nHeaderAreaSize > size)
	{
		error = what + ": a block header area of " + std::to_string(level.m_nHeaderAreaSize) + " bytes in " +
				std::to_string(size) + " bytes of data";
		return false;
	}
	if (level.m_Connections.size() > MAX_CONNECTIONS)
	{
		error = what + ": more than " + std::to_string(MAX_CONNECTIONS) + " level connections";
		return false;
	}
	for (const auto &[map, landmark] : level.m_Connections)
	{
		if (map.size() > MAX_CONNECTION_NAME_LENGTH || landmark.size() > MAX_CONNECTION_NAME_LENGTH ||
			map.find('\0') != std::string::npos || landmark.find('\0') != std::string::npos)
		{
			error = what + ": a level connection's names are longer than " +
					std::to_string(MAX_CONNECTION_NAME_LENGTH) + " characters";
			return false;
		}
	}
	return true;
}

// The same header area rule as a level's, for the one section that has no map name.
bool CSaveFile::CheckClientBlocks(const SavedClientBlocks &client, std::string &error)
{
	if (!CheckSection(client.m_Section, "the client's blocks", error))
		return false;
	const int64 size = static_cast<int64>(client.m_Section.m_Data.size());
	if (client.m_nHeaderAreaSize < MIN_HEADER_AREA || client.m_nHeaderAreaSize > size)
	{
		error = "the client's blocks: a block header area of " + std::to_string(client.m_nHeaderAreaSize) +
				" bytes in " + std::to_string(size) + " bytes of data";
		return false;
	}
	return true;
}

// Every content check comes before the first byte is written, so that out is empty whenever this
// returns false. The order of the writes below is the file format, and Read must follow it step
// for step.
bool CSaveFile::Write(const SavedGame &game, std::vector<uint8> &out, std::string &error)
{
	out.clear();
	if (!IsMapName(game.m_MapName.c_str()) || !game.FindLevel(game.m_MapName.c_str()))
	{
		error = "the running level \"" + game.m_MapName + "\" is not among the saved levels";
		return false;
	}
	if (!CheckSection(game.m_Globals, "the global states", error))
		return false;
	if (game.m_Levels.size() > MAX_LEVELS)
	{
		error = "more than " + std::to_string(MAX_LEVELS) + " levels";
		return false;
	}
	for (size_t i = 0; i < game.m_Levels.size(); ++i)
	{
		if (!CheckLevel(game.m_Levels[i], error))
			return false;
		// Compares each level with those before it: for three levels the pairs 1-0, 2-0 and 2-1.
		// Two names differing only in case count as the same, since FindLevel would only ever
		// reach the first.
		for (size_t j = 0; j < i; ++j)
		{
			if (strcasecmp(game.m_Levels[i].m_MapName.c_str(), game.m_Levels[j].m_MapName.c_str()) == 0)
			{
				error = "level " + game.m_Levels[i].m_MapName + " is listed twice";
				return false;
			}
		}
	}

	if (game.m_bHasClient && !CheckClientBlocks(game.m_Client, error))
		return false;

	CWriter writer(out);
	writer.Bytes(kMagic, sizeof(kMagic));
	writer.U32(VERSION);
	// The cast keeps the bit pattern, and Read casts back, so a negative count survives the round
	// trip.
	writer.U32(static_cast<uint32>(game.m_nTickCount));
	writer.Text(game.m_MapName);
	WriteSection(writer, game.m_Globals);
	writer.U32(static_cast<uint32>(game.m_Levels.size()));
	for (const SavedLevel &level : game.m_Levels)
	{
		writer.Text(level.m_MapName);
		writer.U32(static_cast<uint32>(level.m_nHeaderAreaSize));
		writer.U32(static_cast<uint32>(level.m_Connections.size()));
		for (const auto &[map, landmark] : level.m_Connections)
		{
			writer.Text(map);
			writer.Text(landmark);
		}
		WriteSection(writer, level.m_Section);
	}
	// The flag is written even without a client part, because Read expects it in every file of
	// version 2 or later.
	writer.U32(game.m_bHasClient ? 1u : 0u);
	if (game.m_bHasClient)
	{
		writer.U32(static_cast<uint32>(game.m_Client.m_nHeaderAreaSize));
		WriteSection(writer, game.m_Client.m_Section);
	}
	// The total is known only once everything is written, so here the output has to be emptied
	// again.
	if (out.size() > MAX_FILE_SIZE)
	{
		out.clear();
		error = "the saved game is larger than " + std::to_string(MAX_FILE_SIZE) + " bytes";
		return false;
	}
	return true;
}

bool CSaveFile::Read(const void *data, size_t size, SavedGame &game, std::string &error)
{
	// The caller's game is reset at once and filled only at the very end from a local result, so a
	// failed read leaves an empty game and never half of one.
	game = SavedGame();
	if (!data && size)
	{
		error = "no data";
		return false;
	}
	if (size > MAX_FILE_SIZE)
	{
		error = "the file is larger than " + std::to_string(MAX_FILE_SIZE) + " bytes";
		return false;
	}
	CReader reader(static_cast<const uint8 *>(data), size);
	char magic[4];
	uint32 version = 0, tickCount = 0;
	// A file shorter than four bytes gets the same message as one with the wrong start; memcmp
	// runs only when magic was filled.
	if (!reader.Bytes(magic, sizeof(magic), "the file header") || memcmp(magic, kMagic, sizeof(magic)) != 0)
	{
		error = "not a saved game";
		return false;
	}
	if (!reader.U32(version, "the file header"))
	{
		error = reader.Error();
		return false;
	}
	if (version < OLDEST_VERSION || version > VERSION)
	{
		error = "saved game version " + std::to_string(version) + " (this host reads versions " +
				std::to_string(OLDEST_VERSION) + " to " + std::to_string(VERSION) + ")";
		return false;
	}
	SavedGame result;
	uint32 levelCount = 0;
	// Each read runs only if the one before it succeeded. After a failure, or a count that is too
	// large, the reader has failed and the level loop does not start.
	if (reader.U32(tickCount, "the game clock") && reader.Text(result.m_MapName, MAX_MAP_NAME_LENGTH, "the map name"))
	{
		result.m_nTickCount = static_cast<int32>(tickCount);
		if (ReadSection(reader, result.m_Globals, "the global states") &&
			reader.U32(levelCount, "the level count") && levelCount > MAX_LEVELS)
			reader.Fail("more than " + std::to_string(MAX_LEVELS) + " levels");
	}
	for (uint32 i = 0; i < levelCount && !reader.Failed(); ++i)
	{
		SavedLevel level;
		uint32 headerArea = 0, connections = 0;
		if (!reader.Text(level.m_MapName, MAX_MAP_NAME_LENGTH, "a level's map name") ||
			!reader.U32(headerArea, "a level's header area size") ||
			!reader.U32(connections, "a level's connection count"))
			break;
		// Checked before the connection loop and the cast to a signed size, so neither works on an
		// unbounded number.
		if (connections > MAX_CONNECTIONS || headerArea > MAX_SECTION_DATA)
		{
			reader.Fail("level " + level.m_MapName + " has bad sizes");
			break;
		}
		level.m_nHeaderAreaSize = static_cast<int32>(headerArea);
		for (uint32 c = 0; c < connections; ++c)
		{
			std::string map, landmark;
			// This break leaves only the connection loop; the Failed test after it ends the level
			// loop.
			if (!reader.Text(map, MAX_CONNECTION_NAME_LENGTH, "a level connection's map name") ||
				!reader.Text(landmark, MAX_CONNECTION_NAME_LENGTH, "a level connection's landmark name"))
				break;
			level.m_Connections.emplace_back(std::move(map), std::move(landmark));
		}
		if (reader.Failed() || !ReadSection(reader, level.m_Section, "level " + level.m_MapName))
			break;
		std::string problem;
		// Has to wait for the section, since the header area is measured against the size of its
		// data.
		if (!CheckLevel(level, problem))
		{
			reader.Fail(problem);
			break;
		}
		// Asked before the level is added, or it would find itself.
		if (result.FindLevel(level.m_MapName.c_str()))
		{
			reader.Fail("level " + level.m_MapName + " is listed twice");
			break;
		}
		result.m_Levels.push_back(std::move(level));
	}
	uint32 hasClient = 0, clientHeaderArea = 0;
	// Files below version 2 end after the levels; for them the flag stays 0 and no client part is
	// looked for.
	if (version >= 2 && !reader.Failed() && reader.U32(hasClient, "the client part's flag"))
	{
		if (hasClient > 1)
			reader.Fail("the client part's flag is " + std::to_string(hasClient));
		else if (hasClient == 1 && reader.U32(clientHeaderArea, "the client's header area size") &&
				 ReadSection(reader, result.m_Client.m_Section, "the client's blocks"))
		{
			result.m_bHasClient = true;
			// A size beyond any section's limit becomes -1 instead of being cast, and
			// CheckClientBlocks then judges it like any other.
			result.m_Client.m_nHeaderAreaSize =
				clientHeaderArea > MAX_SECTION_DATA ? -1 : static_cast<int32>(clientHeaderArea);
			std::string problem;
			if (!CheckClientBlocks(result.m_Client, problem))
				reader.Fail(problem);
		}
	}
	// The parts must use up the file exactly; one byte too many is refused.
	if (!reader.Failed() && reader.Left() != 0)
		reader.Fail(std::to_string(reader.Left()) + " bytes follow the saved game");
	// Possible only now that all levels are read. It is the same condition Write starts with.
	if (!reader.Failed() && (!IsMapName(result.m_MapName.c_str()) || !result.FindLevel(result.m_MapName.c_str())))
		reader.Fail("the running level \"" + result.m_MapName + "\" is not among the saved levels");
	if (reader.Failed())
	{
		error = reader.Error();
		return false;
	}
	game = std::move(result);
	return true;
}
