// Saved games of the engine host: what "save <name>" writes to
// "save/<name>.sav" in the write directory and "load <name>" reads back, and
// the levels kept in memory for level transitions.
//
// The server's saved data is a data area of records plus a symbol table of
// the names the records use (the server's save buffer). The host keeps one
// such section for the global states and one per level visited in the game;
// a level section's data area holds the block header area first and the
// block bodies right after it, as the server's block set reads them (it
// writes the bodies first, at position 0, and the header area after them;
// the host swaps the two when it keeps a level).
//
// The client library keeps a share of its own (its block set: entities,
// "Physics", "ViewEffects"), saved when a local client is in the game and
// restored once it is in the game again after the load; it is laid out as a
// level's section (header area, then bodies).
//
// File layout, every integer unsigned 32-bit little-endian unless noted:
//   "ZSAV", version (2; version-1 files, without the client's part, load)
//   tick count of the game clock (signed)
//   map name of the running level (text)
//   global-state section
//   level count, then per level: map name (text), header area size, connection
//     count, per connection: map name and landmark name (texts), then the
//     level's section
//   version 2: client part present (0 or 1); when 1: header area size, then
//     the client's section
// A text is its length then its bytes (no terminator, no NUL inside). A
// section is its data size and data bytes, then the number of used symbol
// slots and, per slot in rising slot order, the slot (16 bits) and its text.
//
// Reading checks every count, length and bound before it reads (see the
// constants); a file that breaks one, or has bytes left over, is refused
// whole with a message naming the problem.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "host/core/hostapi.h"
#include "tier0/platform.h"

// The names and the data area of one server save buffer.
struct SavedSection
{
	std::vector<uint8> m_Data;
	// (slot, text), slots rising and unique.
	std::vector<std::pair<uint16, std::string>> m_Symbols;
};

// A level the server can take back: its map, its section, the size of its
// block header area, and the level connections (map, landmark) it listed.
struct SavedLevel
{
	std::string m_MapName;
	SavedSection m_Section;
	int32 m_nHeaderAreaSize = 0;
	std::vector<std::pair<std::string, std::string>> m_Connections;
};

// The client library's blocks: its section and the size of its block header
// area.
struct SavedClientBlocks
{
	SavedSection m_Section;
	int32 m_nHeaderAreaSize = 0;
};

struct HOST_API SavedGame
{
	int32 m_nTickCount = 0;
	std::string m_MapName;
	SavedSection m_Globals;
	std::vector<SavedLevel> m_Levels;
	// The client's blocks; none without a local client in the game.
	bool m_bHasClient = false;
	SavedClientBlocks m_Client;

	// The level of that map (letter case ignored), or null.
	const SavedLevel *FindLevel(const char *mapName) const;
};

class HOST_API CSaveFile
{
public:
	static constexpr uint32 VERSION = 2;
	// The oldest version read (no client part).
	static constexpr uint32 OLDEST_VERSION = 1;
	static constexpr size_t MAX_FILE_SIZE = 256u * 1024 * 1024;
	static constexpr uint32 MAX_SECTION_DATA = 64u * 1024 * 1024;
	static constexpr uint32 SYMBOL_SLOTS = 4095;
	static constexpr uint32 MAX_SYMBOL_LENGTH = 1024;
	static constexpr uint32 MAX_MAP_NAME_LENGTH = 63;
	// Level connections: names as the server keeps them (31 characters).
	static constexpr uint32 MAX_CONNECTIONS = 16;
	static constexpr uint32 MAX_CONNECTION_NAME_LENGTH = 31;
	static constexpr uint32 MAX_LEVELS = 256;
	// The smallest block header area the server writes (two sizes and a count).
	static constexpr int32 MIN_HEADER_AREA = 12;

	// A map name fit for a level: 1 to 63 of letters, digits, '_', '-', '.'
	// and no "..".
	static bool IsMapName(const char *name);
	// A save name: the same rules as a map name.
	static bool IsSaveName(const char *name) { return IsMapName(name); }

	// The file's bytes; false (with the reason) when the game breaks a bound.
	static bool Write(const SavedGame &game, std::vector<uint8> &out, std::string &error);
	// Reads a file; false (with the reason, game left empty) when it is not
	// a sound saved game.
	static bool Read(const void *data, size_t size, SavedGame &game, std::string &error);
	// Checks one level against the bounds Read applies.
	static bool CheckLevel(const SavedLevel &level, std::string &error);
	// Checks the client's blocks the same way.
	static bool CheckClientBlocks(const SavedClientBlocks &client, std::string &error);
};
