// The compiled caption files: the token hash, reading and refusing files,
// the directory's search, and loading the copies along the search path.
#include "client/hud/closecaptionfile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "convarscope.h"
#include "hud/captiontest.h"
#include "spewcapture.h"
#include "tier1/checksum_crc.h"

// Builds caption files byte by byte or through the caption compiler, lets a new display load them,
// and checks the records it keeps and the exact text it prints. Hand-made files carry header
// fields that may contradict their contents, which is how the refusals are reached. Loading
// happens inside MakeElement, so files and search paths must be in place and the spew capture
// started before it. Tests that loop over several files delete the display and run a frame after
// each one, so the next display loads afresh.
extern ConVar closecaption;

namespace
{
// Writes the low byte first whatever the host's byte order: 0x44434356 goes out as 56 43 43 44.
void PutU32(std::string &out, uint32 value)
{
	for (int i = 0; i < 4; ++i)
		out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Takes 4 + 4 + 2 + 2 = 12 bytes in the file, the figure HandMadeFile uses for its data offset.
// The fields are written one at a time, so the struct's layout in memory does not matter.
struct RawEntry
{
	uint32 hash;
	int32 block;
	uint16 offset;
	uint16 length;
};

// A caption file of our own making: the header's fields as given, the
// entries in the order given, then the blocks' bytes.
std::string HandMadeFile(int32 directorySize, const std::vector<RawEntry> &entries, int32 blockCount = 1,
	int32 blockSize = 64, const std::string &blocks = std::string(64, '\0'), uint32 magic = 0x44434356,
	int32 version = 1)
{
	std::string out;
	PutU32(out, magic);
	PutU32(out, static_cast<uint32>(version));
	PutU32(out, static_cast<uint32>(blockCount));
	PutU32(out, static_cast<uint32>(blockSize));
	// Taken from the argument and not from entries.size(), so a test can claim 65537 entries
	// without writing one.
	PutU32(out, static_cast<uint32>(directorySize));
	// The offset of the blocks follows the entries really written: two entries give 24 + 2 * 12 =
	// 48.
	PutU32(out, static_cast<uint32>(24 + 12 * entries.size()));
	for (const RawEntry &entry : entries)
	{
		PutU32(out, entry.hash);
		PutU32(out, static_cast<uint32>(entry.block));
		out.push_back(static_cast<char>(entry.offset & 0xFF));
		out.push_back(static_cast<char>(entry.offset >> 8));
		out.push_back(static_cast<char>(entry.length & 0xFF));
		out.push_back(static_cast<char>(entry.length >> 8));
	}
	return out + blocks;
}

// Hashes the bytes as they are, with no case folding, so callers must pass lower-case text to
// match CaptionTokenHash.
uint32 Crc(const char *text)
{
	CRC32_t crc;
	Crc32_Init(&crc);
	Crc32_Update(&crc, text, static_cast<int>(strlen(text)));
	Crc32_Final(&crc);
	return crc;
}

class CaptionFileTest : public CaptionTest
{
protected:
	// The name the display opens the English file by: the search path's
	// element and the name, '\\' separated, lower case.
	std::string OpenedPath(const std::string &dir)
	{
		char resolved[PATH_MAX];
		// The directory must exist, since realpath gives null otherwise. Resolving it matters
		// where the temporary directory is reached through a symbolic link.
		std::string path = std::string(realpath(dir.c_str(), resolved)) + "/resource/closecaption_english.dat";
		// The cast to unsigned char keeps tolower defined for bytes above 0x7F, which may be
		// negative as plain char.
		for (char &c : path)
			c = c == '/' ? '\\' : static_cast<char>(tolower(static_cast<unsigned char>(c)));
		return path;
	}
};

TEST(CaptionTokenHash, LowerCasesOnlyTheLettersAToZ)
{
	struct Case
	{
		const char *a, *b;
		bool same;
	} cases[] = {
		{"ABC", "abc", true},
		{"Walker_Greet", "walker_greet", true},
		{"abc", "abc ", false},
		{"a/b", "a\\b", false},
		{"\xc4", "\xe4", false}, // not A-Z: no case folding
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::string(c.a) + " / " + c.b);
		EXPECT_EQ(CaptionTokenHash(c.a) == CaptionTokenHash(c.b), c.same);
	}
	// Pins the hash to the plain CRC of the lower-case text. The cases above compare the function
	// only with itself and would pass with any other case-folding hash.
	EXPECT_EQ(CaptionTokenHash("ABC"), Crc("abc"));
	// A name longer than the hash's piece buffer hashes as a whole.
	const std::string longName(200, 'Q');
	EXPECT_EQ(CaptionTokenHash(longName.c_str()), Crc(std::string(200, 'q').c_str()));
}

TEST_F(CaptionFileTest, DirectorySizesFromNoneToTheLimitLoadAndBeyondItAreRefused)
{
	struct Case
	{
		int32 size;
		bool loads;
	} cases[] = {{0, true}, {65536, true}, {65537, false}, {-1, false}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.size);
		std::vector<RawEntry> entries;
		// Refused sizes get no entries, so the header alone must cause the refusal. The multiplier
		// is odd, so the hashes stay distinct modulo 2^32, and they come out of order: 0,
		// 2654435761, 1013904226. The directory is thus sorted at its full size too.
		for (int32 i = 0; c.loads && i < c.size; ++i)
			entries.push_back({static_cast<uint32>(i) * 2654435761u, 0, 0, 2});
		WriteFile("resource/closecaption_english.dat", HandMadeFile(c.size, entries));
		CSpewCapture spew;
		auto *element = MakeElement();
		if (c.loads)
		{
			ASSERT_EQ(element->CaptionFiles().Count(), 1);
			EXPECT_EQ(element->CaptionFiles()[0].m_Directory.Count(), c.size);
			EXPECT_EQ(spew.Text(), "");
		}
		else
		{
			EXPECT_EQ(element->CaptionFiles().Count(), 0);
			EXPECT_EQ(spew.Text(),
				"Invalid directory size " + std::to_string(c.size) + " for " + OpenedPath(m_Dir) + "\n");
		}
		// Without the deletion and the frame that carries it out, this display would still be
		// alive when the next case loads its file.
		element->QueueForDeletion();
		RunFrame();
	}
}

TEST_F(CaptionFileTest, AFileOfAnotherKindIsRefusedAndTheNextSearchPathStillLoads)
{
	// An array and not a pointer to a literal, because mkdtemp writes the final name over the X's.
	char second[] = "/tmp/captionsecond-XXXXXX";
	ASSERT_NE(mkdtemp(second), nullptr);
	ASSERT_TRUE(m_Files.AddSearchPath(second, "GAME"));
	WriteFile("resource/closecaption_english.dat", CompileCaptions({{"Hi", "Hello"}}), second);
	struct Case
	{
		std::string bytes;
		const char *message;
	} cases[] = {
		{HandMadeFile(0, {}, 1, 64, std::string(64, '\0'), 0x12345678), "Invalid file id for %s\n"},
		{HandMadeFile(0, {}, 1, 64, std::string(64, '\0'), 0x44434356, 2), "Invalid file version for %s\n"},
		{HandMadeFile(0, {}, -1), "Invalid block layout for %s\n"},
		{HandMadeFile(0, {}, 1, 0), "Invalid block layout for %s\n"},
		{HandMadeFile(0, {}, 1, 1 << 20), "Invalid block layout for %s\n"},
	};
	// Each case spoils one header field and leaves the rest valid, so the message can only come
	// from that field's check.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.message);
		WriteFile("resource/closecaption_english.dat", c.bytes);
		CSpewCapture spew;
		auto *element = MakeElement();
		char expected[1024];
		snprintf(expected, sizeof(expected), c.message, OpenedPath(m_Dir).c_str());
		EXPECT_EQ(spew.Text(), expected);
		ASSERT_EQ(element->CaptionFiles().Count(), 1) << "the other search path's file loads";
		int file = -1, entry = -1;
		// The file was compiled with "Hi"; finding "hi" shows that the record left is the intact
		// one from the second path.
		EXPECT_TRUE(FindCaptionToken(element->CaptionFiles(), "hi", file, entry));
		element->QueueForDeletion();
		RunFrame();
	}
	// The overload with an error code does not throw when the removal fails, so cleaning up cannot
	// fail the test.
	std::error_code ignored;
	std::filesystem::remove_all(second, ignored);
}

TEST_F(CaptionFileTest, AFileCutShortAnywhereBeforeItsBlocksIsRefusedWithOneMessage)
{
	const std::string whole = HandMadeFile(2, {{Crc("a"), 0, 0, 4}, {Crc("b"), 0, 4, 4}});
	const size_t directoryEnd = 24 + 2 * 12;
	// Cuts run from 0, an empty file, to 47, one byte short of the last entry. At 48 the directory
	// is complete and only block bytes are missing, which is not this refusal.
	for (size_t cut = 0; cut < directoryEnd; ++cut)
	{
		SCOPED_TRACE(cut);
		WriteFile("resource/closecaption_english.dat", whole.substr(0, cut));
		CSpewCapture spew;
		auto *element = MakeElement();
		EXPECT_EQ(spew.Text(), "Truncated caption file " + OpenedPath(m_Dir) + "\n");
		EXPECT_EQ(element->CaptionFiles().Count(), 0);
		element->QueueForDeletion();
		RunFrame();
	}
}

TEST_F(CaptionFileTest, EntriesOutsideTheirBlocksAreDroppedWithOneWarningPerFile)
{
	// With one block of 64 bytes only "good" fits, ending at 0 + 8. Block 1 equals the count, -1
	// lies below the range, and "leaves_block" would end at 60 + 8 = 68.
	WriteFile("resource/closecaption_english.dat",
		HandMadeFile(4,
			{{Crc("good"), 0, 0, 8}, {Crc("past_count"), 1, 0, 8}, {Crc("negative"), -1, 0, 8},
				{Crc("leaves_block"), 0, 60, 8}},
			1, 64));
	CSpewCapture spew;
	auto *element = MakeElement();
	EXPECT_EQ(spew.Text(), "Ignored 3 caption entries outside their blocks in " + OpenedPath(m_Dir) + "\n");
	ASSERT_EQ(element->CaptionFiles().Count(), 1);
	int file = -1, entry = -1;
	EXPECT_TRUE(FindCaptionToken(element->CaptionFiles(), "good", file, entry));
	for (const char *dropped : {"past_count", "negative", "leaves_block"})
		EXPECT_FALSE(FindCaptionToken(element->CaptionFiles(), dropped, file, entry)) << dropped;
}

TEST_F(CaptionFileTest, AnUnsortedDirectoryIsFoundAsTheSortedOne)
{
	std::vector<RawEntry> entries;
	std::string blocks(256, '\0');
	// Sixteen texts of 16 bytes fill the 256-byte block exactly, so the last entry ends on the
	// block's edge and must not be dropped.
	for (int i = 0; i < 16; ++i)
	{
		const std::string name = "token" + std::to_string(i);
		entries.push_back({Crc(name.c_str()), 0, static_cast<uint16>(i * 16), 16});
	}
	std::vector<RawEntry> reversed(entries.rbegin(), entries.rend());
	WriteFile("resource/closecaption_english.dat", HandMadeFile(16, reversed, 1, 256, blocks));
	auto *element = MakeElement();
	ASSERT_EQ(element->CaptionFiles().Count(), 1);
	const CaptionFileRecord &file = element->CaptionFiles()[0];
	// Strictly ascending hashes are what a search by halves relies on; equal neighbours would fail
	// here as well.
	for (int i = 1; i < file.m_Directory.Count(); ++i)
		EXPECT_LT(file.m_Directory[i - 1].hash, file.m_Directory[i].hash);
	for (int i = 0; i < 16; ++i)
	{
		const std::string name = "TOKEN" + std::to_string(i);
		int fileIndex = -1, entry = -1;
		ASSERT_TRUE(FindCaptionToken(element->CaptionFiles(), name.c_str(), fileIndex, entry)) << name;
		// The offset tells which entry was found: "TOKEN5" must lead to 80, wherever sorting has
		// put it.
		EXPECT_EQ(file.m_Directory[entry].offset, i * 16) << name;
	}
	int fileIndex = -1, entry = -1;
	EXPECT_FALSE(FindCaptionToken(element->CaptionFiles(), "token16", fileIndex, entry));
	// A failed search leaves no file index behind that a caller could take for a match.
	EXPECT_EQ(fileIndex, -1);
}

TEST_F(CaptionFileTest, TheFileInTwoSearchPathsLoadsTwiceAndTheFirstHasTheToken)
{
	char second[] = "/tmp/captionsecond-XXXXXX";
	ASSERT_NE(mkdtemp(second), nullptr);
	// Added after the fixture's own path, so its file gets index 1 and is searched second.
	ASSERT_TRUE(m_Files.AddSearchPath(second, "GAME"));
	WriteCaptions({{"Both", "From the first"}, {"FirstOnly", "One"}});
	WriteFile("resource/closecaption_english.dat", CompileCaptions({{"Both", "From the second"}, {"SecondOnly", "Two"}}),
		second);
	CVarScope captions(closecaption, "1");
	auto *element = MakeElement();
	ASSERT_EQ(element->CaptionFiles().Count(), 2);
	EXPECT_STREQ(element->CaptionFiles()[0].m_FileName.GetText(), OpenedPath(m_Dir).c_str());
	EXPECT_STREQ(element->CaptionFiles()[1].m_FileName.GetText(), OpenedPath(second).c_str());
	struct Case
	{
		const char *token;
		int file;
	} cases[] = {{"both", 0}, {"firstonly", 0}, {"secondonly", 1}};
	for (const Case &c : cases)
	{
		int file = -1, entry = -1;
		EXPECT_TRUE(FindCaptionToken(element->CaptionFiles(), c.token, file, entry));
		EXPECT_EQ(file, c.file) << c.token;
	}
	// Takes the same token through the display, to show that the caption on screen also comes from
	// file 0.
	element->QueueCaptionToken("Both", 1.0f, false, false);
	Tick(element, 2);
	ASSERT_EQ(element->Items().Count(), 1);
	EXPECT_EQ(std::u16string(element->Items()[0]->m_szText), u"From the first");
	std::error_code ignored;
	std::filesystem::remove_all(second, ignored);
}

TEST_F(CaptionFileTest, LoadingTheSameNameInOtherCaseKeepsTheFilesAndTheirBlocks)
{
	WriteCaptions({{"Hi", "Hello"}});
	WriteFile("resource/closecaption_french.dat", CompileCaptions({{"Hi", "Salut"}}));
	auto *element = MakeElement();
	// The read is never completed here, but the block counts as a cache item from the moment it is
	// polled.
	g_AsyncCaptionResourceManager.PollBlock(nullptr, 0, 0);
	IDataCacheSection *section = m_Cache.FindSection("Captions");
	ASSERT_EQ(CHostDataCache::ItemCount(section), 1);

	// Differs from the loaded name in case only. A reload would also give one file, so the cache
	// item is what proves that nothing was released.
	element->LoadCaptionFiles("RESOURCE/CloseCaption_English.DAT");
	EXPECT_EQ(element->CaptionFiles().Count(), 1);
	EXPECT_EQ(CHostDataCache::ItemCount(section), 1) << "the block stays";

	element->LoadCaptionFiles("resource/closecaption_french.dat");
	EXPECT_EQ(CHostDataCache::ItemCount(section), 0) << "another name drops the blocks";
	// Going back to the first name must load it again, since the French file has replaced it in
	// the list.
	element->LoadCaptionFiles("resource/closecaption_english.dat");
	ASSERT_EQ(element->CaptionFiles().Count(), 1);
	EXPECT_NE(std::string(element->CaptionFiles()[0].m_FileName.GetText()).find("english"), std::string::npos);
}
} // namespace
