// Saved-game files: what is written reads back the same, and a file that
// breaks the layout or a bound is refused whole with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/savefile.h"

namespace
{
// Builds the game that most tests here start from. Its sizes and names are load-bearing: the byte
// offsets used for damaged files are counted from it, and the expected errors quote its
// 16-of-20-byte and 30-byte areas, so changing a length here means recounting them.
SavedGame SampleGame()
{
	SavedGame game;
	game.m_nTickCount = 1234;
	game.m_MapName = "test_room";
	game.m_Globals.m_Data = {1, 2, 3, 4, 5, 6};
	// Slot 4094 is the highest one the table takes, since SYMBOL_SLOTS is 4095, so the sample also
	// covers the upper edge.
	game.m_Globals.m_Symbols = {{3, "GLOBAL"}, {4094, "m_list"}};
	SavedLevel room;
	room.m_MapName = "test_room";
	room.m_nHeaderAreaSize = 16;
	room.m_Section.m_Data.assign(20, 0xAB);
	room.m_Section.m_Symbols = {{0, ""}, {17, "Entities"}};
	room.m_Connections = {{"test_features", "door_mark"}};
	SavedLevel other;
	// The mixed case is deliberate: the first level's connection spells the same map in lower
	// case, which lets a case-sensitive search tell the two texts apart.
	other.m_MapName = "Test_Features";
	// Twelve bytes is both the smallest header area accepted (11 is refused) and here the whole of
	// the data, so the sample holds both limits at once.
	other.m_nHeaderAreaSize = 12;
	other.m_Section.m_Data.assign(12, 0);
	game.m_Levels = {room, other};
	return game;
}

// Serializes a game that is expected to be valid. The check is EXPECT and not ASSERT because
// gtest's ASSERT macros return without a value and cannot stand in a function that returns one;
// after a failure the caller goes on with whatever bytes it got.
std::vector<uint8> Bytes(const SavedGame &game)
{
	std::vector<uint8> bytes;
	std::string error;
	EXPECT_TRUE(CSaveFile::Write(game, bytes, error)) << error;
	return bytes;
}

// Reads bytes that must be refused and hands back the reason. Reading into a fresh game lets it
// also check that a failure part-way leaves no level or map name behind.
std::string ReadError(const std::vector<uint8> &bytes)
{
	SavedGame game;
	std::string error;
	EXPECT_FALSE(CSaveFile::Read(bytes.data(), bytes.size(), game, error));
	EXPECT_TRUE(game.m_Levels.empty() && game.m_MapName.empty()) << "a refused file gives nothing";
	return error;
}

// Overwrites four bytes, lowest byte first, as the file stores its words: 1234 is 0x04D2 and
// becomes D2 04 00 00. There is no bounds check, so offset + 4 must not pass the end of the
// vector.
void PutU32(std::vector<uint8> &bytes, size_t offset, uint32 value)
{
	for (int i = 0; i < 4; ++i)
		bytes[offset + i] = static_cast<uint8>(value >> (8 * i));
}
} // namespace

TEST(SaveFile, WhatIsWrittenReadsBack)
{
	const SavedGame game = SampleGame();
	const std::vector<uint8> bytes = Bytes(game);
	// The comparison below reads twelve bytes, so a shorter result has to stop the test here.
	ASSERT_GE(bytes.size(), 12u);
	EXPECT_EQ(memcmp(bytes.data(), "ZSAV\x02\x00\x00\x00\xD2\x04\x00\x00", 12), 0) << "magic, version, tick count";

	SavedGame read;
	std::string error;
	ASSERT_TRUE(CSaveFile::Read(bytes.data(), bytes.size(), read, error)) << error;
	EXPECT_EQ(read.m_nTickCount, 1234);
	EXPECT_EQ(read.m_MapName, "test_room");
	EXPECT_EQ(read.m_Globals.m_Data, game.m_Globals.m_Data);
	EXPECT_EQ(read.m_Globals.m_Symbols, game.m_Globals.m_Symbols);
	ASSERT_EQ(read.m_Levels.size(), 2u);
	for (size_t i = 0; i < 2; ++i)
	{
		EXPECT_EQ(read.m_Levels[i].m_MapName, game.m_Levels[i].m_MapName);
		EXPECT_EQ(read.m_Levels[i].m_nHeaderAreaSize, game.m_Levels[i].m_nHeaderAreaSize);
		EXPECT_EQ(read.m_Levels[i].m_Section.m_Data, game.m_Levels[i].m_Section.m_Data);
		EXPECT_EQ(read.m_Levels[i].m_Section.m_Symbols, game.m_Levels[i].m_Section.m_Symbols);
		EXPECT_EQ(read.m_Levels[i].m_Connections, game.m_Levels[i].m_Connections);
	}
	// Comparing addresses shows that the result points into the game's own level list rather than
	// at a copy.
	EXPECT_EQ(read.FindLevel("TEST_FEATURES"), &read.m_Levels[1]) << "levels are found ignoring case";
	EXPECT_EQ(read.FindLevel("nowhere"), nullptr);
}

TEST(SaveFile, EveryCutOfAFileIsRefused)
{
	const std::vector<uint8> bytes = Bytes(SampleGame());
	// Starts at zero, so the empty file is tried too, and stops one byte short of the whole, which
	// is the one length that must load.
	for (size_t size = 0; size < bytes.size(); ++size)
	{
		const std::vector<uint8> cut(bytes.begin(), bytes.begin() + size);
		EXPECT_FALSE(ReadError(cut).empty()) << size;
	}
	std::vector<uint8> longer = bytes;
	longer.push_back(0);
	EXPECT_EQ(ReadError(longer), "1 bytes follow the saved game");
}

TEST(SaveFile, BrokenFieldsAreRefusedWithTheirReason)
{
	const std::vector<uint8> good = Bytes(SampleGame());
	// Offsets in the sample: 0 magic, 4 version, 8 ticks, 12 map name
	// length, 16 "test_room", 25 globals data size, 29 data, 35 symbol
	// count, 39 first slot.
	struct Case
	{
		const char *what;
		size_t offset;
		uint32 value;
		int width; // bytes to write
		const char *error;
	};
	// Both oversized globals hit different checks: 67108865 is over the fixed limit and is refused
	// for that, while 100000 is under it and fails because the file has no such bytes. The limit
	// therefore has to be tested before the remaining length. Likewise 64 is one more than the 63
	// bytes a map name may have.
	const Case cases[] = {
		{"magic", 0, 'X', 1, "not a saved game"},
		{"version", 4, 3, 4, "saved game version 3 (this host reads versions 1 to 2)"},
		{"map name too long", 12, 64, 4, "the map name is longer than 63 bytes"},
		{"globals larger than allowed", 25, CSaveFile::MAX_SECTION_DATA + 1, 4,
			"the global states: more than 67108864 bytes of data"},
		{"globals larger than the file", 25, 100000, 4, "the file ends inside the data of the global states"},
		{"too many symbols", 35, CSaveFile::SYMBOL_SLOTS + 1, 4, "the global states: more symbols than the table has slots"},
		{"slot outside the table", 39, CSaveFile::SYMBOL_SLOTS, 2,
			"the global states: symbol slot 4095 is outside the table or out of order"},
	};
	for (const Case &c : cases)
	{
		// Each case damages its own copy, so the reported reason belongs to that one field.
		std::vector<uint8> bytes = good;
		if (c.width == 1)
			bytes[c.offset] = static_cast<uint8>(c.value);
		else if (c.width == 2)
		{
			// The slot number is a two-byte field; a four-byte write would also change the two
			// bytes after it.
			bytes[c.offset] = static_cast<uint8>(c.value);
			bytes[c.offset + 1] = static_cast<uint8>(c.value >> 8);
		}
		else
			PutU32(bytes, c.offset, c.value);
		EXPECT_EQ(ReadError(bytes), c.error) << c.what;
	}
}

// Version 2 adds the client's blocks after the levels; a version-1 file (the
// same bytes without the client part) still reads, without them.
TEST(SaveFile, TheClientsBlocksFollowTheLevelsAndVersionOneFilesStillLoad)
{
	SavedGame game = SampleGame();
	const std::vector<uint8> withoutClient = Bytes(game);
	game.m_bHasClient = true;
	game.m_Client.m_nHeaderAreaSize = 12;
	game.m_Client.m_Section.m_Data.assign(30, 0x5A);
	game.m_Client.m_Section.m_Symbols = {{9, "Entities"}, {100, "ETABLE"}};
	const std::vector<uint8> withClient = Bytes(game);

	SavedGame read;
	std::string error;
	ASSERT_TRUE(CSaveFile::Read(withClient.data(), withClient.size(), read, error)) << error;
	ASSERT_TRUE(read.m_bHasClient);
	EXPECT_EQ(read.m_Client.m_nHeaderAreaSize, 12);
	EXPECT_EQ(read.m_Client.m_Section.m_Data, game.m_Client.m_Section.m_Data);
	EXPECT_EQ(read.m_Client.m_Section.m_Symbols, game.m_Client.m_Section.m_Symbols);

	// Version 1: no flag word at the end.
	std::vector<uint8> versionOne(withoutClient.begin(), withoutClient.end() - 4);
	// The version word must be lowered along with cutting the flag, or the reader would look for
	// the missing word. The same game object is read into again, so this also shows that an
	// earlier client part does not linger.
	PutU32(versionOne, 4, 1);
	ASSERT_TRUE(CSaveFile::Read(versionOne.data(), versionOne.size(), read, error)) << error;
	EXPECT_FALSE(read.m_bHasClient);
	EXPECT_EQ(read.m_Levels.size(), 2u);

	// A client part whose header area is larger than its data, or a flag
	// other than 0 and 1, is refused.
	std::vector<uint8> badArea = withClient;
	// The file without a client ends with its flag word, so its length is where the client part
	// starts in the other file, and the header area size comes first there.
	const size_t areaAt = withoutClient.size();
	PutU32(badArea, areaAt, 31);
	EXPECT_EQ(ReadError(badArea), "the client's blocks: a block header area of 31 bytes in 30 bytes of data");
	std::vector<uint8> badFlag = withoutClient;
	PutU32(badFlag, withoutClient.size() - 4, 2);
	EXPECT_EQ(ReadError(badFlag), "the client part's flag is 2");
	// The writer holds to the same bound: 40 bytes of header area do not fit in 30 bytes of data.
	game.m_Client.m_nHeaderAreaSize = 40;
	std::vector<uint8> bytes;
	EXPECT_FALSE(CSaveFile::Write(game, bytes, error));
}

TEST(SaveFile, GamesThatBreakARuleAreNeitherWrittenNorRead)
{
	struct Case
	{
		const char *what;
		// A plain function pointer is enough because the lambdas below capture nothing.
		void (*change)(SavedGame &);
		const char *error;
	};
	// Every entry breaks one rule by the smallest step or by a plain example. Swapping the symbols
	// gives slots 17 and 0, and it is 0 that gets reported, because it does not rise above the one
	// before. TEST_ROOM counts as a repeat of test_room, since level names are compared ignoring
	// case.
	const Case cases[] = {
		{"running level not saved", [](SavedGame &g) { g.m_MapName = "elsewhere"; },
			"the running level \"elsewhere\" is not among the saved levels"},
		{"map name with a path", [](SavedGame &g) { g.m_Levels[1].m_MapName = "../x"; },
			"a level's map name \"../x\" is not a map name"},
		{"level listed twice", [](SavedGame &g) { g.m_Levels[1].m_MapName = "TEST_ROOM"; },
			"level TEST_ROOM is listed twice"},
		{"header area larger than the data", [](SavedGame &g) { g.m_Levels[0].m_nHeaderAreaSize = 21; },
			"level test_room: a block header area of 21 bytes in 20 bytes of data"},
		{"header area too small", [](SavedGame &g) { g.m_Levels[0].m_nHeaderAreaSize = 11; },
			"level test_room: a block header area of 11 bytes in 20 bytes of data"},
		{"symbols out of order", [](SavedGame &g) { std::swap(g.m_Levels[0].m_Section.m_Symbols[0], g.m_Levels[0].m_Section.m_Symbols[1]); },
			"level test_room: symbol slot 0 is outside the table or out of order"},
		{"connection name too long", [](SavedGame &g) { g.m_Levels[0].m_Connections[0].second.assign(32, 'm'); },
			"level test_room: a level connection's names are longer than 31 characters"},
		{"too many connections",
			[](SavedGame &g) { g.m_Levels[0].m_Connections.resize(CSaveFile::MAX_CONNECTIONS + 1); },
			"level test_room: more than 16 level connections"},
	};
	for (const Case &c : cases)
	{
		SavedGame game = SampleGame();
		c.change(game);
		std::vector<uint8> bytes;
		std::string error;
		EXPECT_FALSE(CSaveFile::Write(game, bytes, error)) << c.what;
		EXPECT_EQ(error, c.error) << c.what;
		// A refused write leaves no partial file in the caller's buffer.
		EXPECT_TRUE(bytes.empty()) << c.what;
	}

	// The reader applies the same rules to what it finds: a sound file edited
	// to list a level twice is refused.
	std::vector<uint8> bytes = Bytes(SampleGame());
	const std::string other = "Test_Features";
	// The search respects case, so it passes over the connection's "test_features" and stops at
	// the second level's own name.
	auto at = std::search(bytes.begin(), bytes.end(), other.begin(), other.end());
	ASSERT_NE(at, bytes.end());
	memcpy(&*at, "TEST_ROOM\0\0\0\0", 13);
	// The name's length word sits in the four bytes before it. It drops from 13 to 9, and the
	// erase then takes out the four filler bytes so that the next field follows the shorter name
	// directly.
	PutU32(bytes, static_cast<size_t>(at - bytes.begin()) - 4, 9);
	bytes.erase(at + 9, at + 13);
	EXPECT_EQ(ReadError(bytes), "level TEST_ROOM is listed twice");
}

TEST(SaveFile, SaveAndMapNamesArePlainNames)
{
	for (const char *name : {"s1", "quick.save", "A-b_c", "x"})
		EXPECT_TRUE(CSaveFile::IsSaveName(name)) << name;
	// Has to be a named string that outlives the loop, because the list below holds a bare pointer
	// into it.
	const std::string tooLong(64, 'a');
	// A single dot is allowed, as in "quick.save", but two in a row are refused even inside a name
	// such as "a..b".
	for (const char *name : {"", "../escape", "a/b", "a\\b", "/abs", "..", "a..b", "sp ace", "semi;colon", tooLong.c_str()})
		EXPECT_FALSE(CSaveFile::IsSaveName(name)) << name;
	EXPECT_FALSE(CSaveFile::IsSaveName(nullptr));
}
