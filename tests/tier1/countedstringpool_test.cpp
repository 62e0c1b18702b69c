/*
 * Checks a reference-counted string pool that ignores case and hands out 16-bit handles, and a
 * file name table built on it that packs two pool handles into one value, directory in the low 16
 * bits and file name in the high 16. The pool tests mostly make their own pool, so exact handle
 * numbers can be expected. The file name and dump tests work on the shared g_CountedStringPool,
 * where texts stay between tests, so they compare with handles and counts read at run time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spewcapture.h"
#include "tier1/convar.h"
#include "tier1/countedstringpool.h"
#include "tier1/generichash.h"

namespace
{
// Texts that land in the same bucket, found by search.
std::vector<std::string> SameBucketTexts(int count)
{
	std::vector<std::string> texts;
	const std::string first = "bucket_0";
	// The hash and the mask must match how the pool picks a bucket; otherwise the texts land in
	// separate chains and the unlinking test no longer exercises a chain.
	const uint16 bucket = Hash16_TextNoCase(first.c_str()) & 0x3FF;
	texts.push_back(first);
	for (int i = 1; static_cast<int>(texts.size()) < count; ++i)
	{
		const std::string t = "bucket_" + std::to_string(i);
		if ((Hash16_TextNoCase(t.c_str()) & 0x3FF) == bucket)
			texts.push_back(t);
	}
	return texts;
}
} // namespace

TEST(CountedStringPool, MatchesIgnoringCaseAndKeepsTheFirstForm)
{
	CCountedStringPool pool;
	EXPECT_EQ(pool.AddRef(nullptr), 0);
	EXPECT_EQ(pool.AddRefText(nullptr), nullptr);
	EXPECT_EQ(pool.HandleToText(0), nullptr);

	const uint16 h = pool.AddRef("Sound/Weapon.WAV");
	// Handle 0 means "no string", so the first text gets element 1.
	EXPECT_EQ(h, 1);
	EXPECT_EQ(pool.AddRef("sound/weapon.wav"), h);
	EXPECT_EQ(pool.FindHandle("SOUND/WEAPON.WAV"), h);
	char *text = pool.FindText("sound/weapon.wav");
	EXPECT_STREQ(text, "Sound/Weapon.WAV");
	// Compares addresses, not characters: another spelling must return the one stored copy.
	EXPECT_EQ(pool.AddRefText("SOUND/weapon.wav"), text);
	EXPECT_EQ(pool.FindHandle("absent"), 0);
	EXPECT_EQ(pool.FindText("absent"), nullptr);
	EXPECT_EQ(pool.FindHandle(nullptr), 0);
}

TEST(CountedStringPool, ReleaseFreesAtZeroAndUnlinksFromAnyPlaceInTheChain)
{
	CCountedStringPool pool;
	const std::vector<std::string> t = SameBucketTexts(3);
	const uint16 a = pool.AddRef(t[0].c_str());
	const uint16 b = pool.AddRef(t[1].c_str());
	const uint16 c = pool.AddRef(t[2].c_str());
	pool.AddRef(t[1].c_str()); // b counted twice

	pool.Release(t[1].c_str());
	EXPECT_EQ(pool.FindHandle(t[1].c_str()), b); // one reference left
	pool.Release(t[1].c_str()); // middle of the chain c -> b -> a
	EXPECT_EQ(pool.FindHandle(t[1].c_str()), 0);
	EXPECT_EQ(pool.HandleToText(b), nullptr);
	// Once b is gone, a can be reached only through c, so finding it shows that c was linked on to
	// a.
	EXPECT_EQ(pool.FindHandle(t[0].c_str()), a);
	EXPECT_EQ(pool.FindHandle(t[2].c_str()), c);

	pool.Release(t[2].c_str()); // head of the chain
	EXPECT_EQ(pool.FindHandle(t[2].c_str()), 0);
	EXPECT_EQ(pool.FindHandle(t[0].c_str()), a);
	pool.Release("never added"); // nothing happens
	pool.Release(nullptr);

	// Freed elements are reused, most recently freed first.
	EXPECT_EQ(pool.AddRef("reuse1"), c);
	EXPECT_EQ(pool.AddRef("reuse2"), b);
	// Both freed elements are taken again and 0 to 3 exist, so the pool has to grow to element 4.
	EXPECT_EQ(pool.AddRef("reuse3"), 4);
}

TEST(CountedStringPool, CountStopsAt255AndThenIsPermanent)
{
	CCountedStringPool pool;
	uint16 h = 0;
	// 300 passes the limit of 255, after which the true number of references is no longer known.
	// The element must then never be freed, even by the 300 releases below.
	for (int i = 0; i < 300; ++i)
		h = pool.AddRef("permanent");
	EXPECT_EQ(pool.Element(h).nReferenceCount, 255);
	for (int i = 0; i < 300; ++i)
		pool.Release("permanent");
	EXPECT_EQ(pool.Element(h).nReferenceCount, 255);
	EXPECT_STREQ(pool.HandleToText(h), "permanent");
}

TEST(CountedStringPool, FreeAllLeavesOnlyElementZero)
{
	CCountedStringPool pool;
	pool.AddRef("one");
	pool.AddRef("two");
	// Puts element 1 on the free list, so that FreeAll has a list to empty.
	pool.Release("one");
	pool.FreeAll();
	EXPECT_EQ(pool.ElementCount(), 1);
	EXPECT_EQ(pool.FindHandle("two"), 0);
	EXPECT_EQ(pool.AddRef("three"), 1); // the free list was emptied too
	EXPECT_EQ(pool.AddRef("four"), 2);
}

TEST(CountedStringPool, RunningOutOfHandlesIsFatalInsteadOfWrapping)
{
	CCountedStringPool pool;
	char text[16];
	// Fills elements 1 to 65535. With element 0 reserved, no uint16 value is left, and one more
	// would wrap to 0.
	for (int i = 1; i < CCountedStringPool::MAX_ELEMENTS; ++i)
	{
		snprintf(text, sizeof(text), "c%d", i);
		ASSERT_EQ(pool.AddRef(text), i);
	}
	EXPECT_FATAL_ERROR(pool.AddRef("one too many"), "CCountedStringPool overflow!\n");
	// The refused text must not be left findable in a chain.
	EXPECT_EQ(pool.FindHandle("one too many"), 0);
	EXPECT_EQ(pool.HandleToText(0), nullptr);
	EXPECT_STREQ(pool.HandleToText(0xFFFF), "c65535");
	// A freed element makes room again.
	pool.Release("c7");
	EXPECT_EQ(pool.AddRef("one too many"), 7);
}

TEST(FileNameTable, NormalisesSplitsAndRebuildsPaths)
{
	struct Case
	{
		const char *path, *text;
	} cases[] = {
		{"Models/Player\\Zyr_Soldier.MDL", "models\\player\\zyr_soldier.mdl"},
		{"README.txt", "readme.txt"},
		{"maps/", "maps\\"},
	};
	for (const auto &c : cases)
	{
		const FileNameHandle h = FileNameTable_FindOrAdd(c.path);
		ASSERT_NE(h, 0u) << c.path;
		// "README.txt" has no directory and "maps/" no file name, yet both halves must be
		// non-zero, because a zero half marks a bad handle.
		EXPECT_NE(h & 0xFFFF, 0u);
		EXPECT_NE(h >> 16, 0u);
		char buffer[MAX_PATH];
		EXPECT_TRUE(FileNameTable_GetText(h, buffer, sizeof(buffer)));
		EXPECT_STREQ(buffer, c.text);
		EXPECT_EQ(FileNameTable_Find(c.text), h);
		EXPECT_EQ(FileNameTable_FindOrAdd(c.text), h);
	}

	// The directory and file parts are separate texts of the pool.
	const FileNameHandle h = FileNameTable_FindOrAdd("Sound/Zyr/Step1.wav");
	EXPECT_STREQ(g_CountedStringPool.HandleToText(h & 0xFFFF), "sound\\zyr\\");
	EXPECT_STREQ(g_CountedStringPool.HandleToText(h >> 16), "step1.wav");

	// Cut to the buffer, always terminated.
	char small[8];
	EXPECT_TRUE(FileNameTable_GetText(h, small, sizeof(small)));
	// Eight bytes hold seven characters and the terminator; a cut text still counts as success.
	EXPECT_STREQ(small, "sound\\z");
}

TEST(FileNameTable, MissingPartsAndBadHandles)
{
	EXPECT_EQ(FileNameTable_FindOrAdd(nullptr), 0u);
	EXPECT_EQ(FileNameTable_Find(nullptr), 0u);
	FileNameTable_FindOrAdd("known_dir_ft/known_file_ft.txt");
	// One known part is not enough: Find needs both, and here each is missing in turn.
	EXPECT_EQ(FileNameTable_Find("known_dir_ft/unknown_file_ft.txt"), 0u);
	EXPECT_EQ(FileNameTable_Find("unknown_dir_ft/known_file_ft.txt"), 0u);
	EXPECT_NE(FileNameTable_Find("KNOWN_DIR_FT\\KNOWN_FILE_FT.TXT"), 0u);

	// Filled beforehand to show that a failed call empties the buffer.
	char buffer[32] = "unchanged";
	EXPECT_FALSE(FileNameTable_GetText(0, buffer, sizeof(buffer)));
	EXPECT_STREQ(buffer, "");
	const FileNameHandle h = FileNameTable_FindOrAdd("a_ft/b_ft");
	EXPECT_FALSE(FileNameTable_GetText(h & 0xFFFF, buffer, sizeof(buffer))); // no file part
}

TEST(FileNameTable, LongPathsAreCutAt259Characters)
{
	std::string path = "long_ft/" + std::string(400, 'q');
	const FileNameHandle h = FileNameTable_FindOrAdd(path.c_str());
	char buffer[512];
	ASSERT_TRUE(FileNameTable_GetText(h, buffer, sizeof(buffer)));
	// The 408 characters are cut to 259: 8 for the directory and 251 of the name. The 512-byte
	// buffer is large enough not to cause the cut itself.
	EXPECT_EQ(std::string(buffer), "long_ft\\" + std::string(259 - 8, 'q'));
}

TEST(CountedStringPool, DumpCommandListsEveryElement)
{
	ConCommandBase *base = ConVar_FindCommandBase("dumpcountedstrings");
	ASSERT_NE(base, nullptr);
	EXPECT_STREQ(base->GetHelpText(), "Tests the class CStringPool");
	ConCommand *cmd = static_cast<ConCommand *>(base);

	const uint16 kept = g_CountedStringPool.AddRef("zyr_dump_kept");
	g_CountedStringPool.AddRef("zyr_dump_kept");
	const uint16 freed = g_CountedStringPool.AddRef("zyr_dump_freed");
	g_CountedStringPool.Release("zyr_dump_freed");

	// Starts after the setup, so only the command's own output is captured.
	CSpewCapture capture;
	cmd->Run();
	const auto &entries = capture.Entries();
	const int count = g_CountedStringPool.ElementCount();
	// One entry per element, freed ones included, then the total. A handle is therefore also the
	// index of its entry.
	ASSERT_EQ(static_cast<int>(entries.size()), count + 1);
	EXPECT_EQ(entries[0].text, "EMPTY - ok for slot zero only!");
	EXPECT_EQ(entries[kept].text, "String " + std::to_string(kept) + ": ref:2 zyr_dump_kept");
	EXPECT_EQ(entries[freed].text, "EMPTY - ok for slot zero only!");
	EXPECT_EQ(entries.back().text, "\n" + std::to_string(count) + " total counted strings.");
	for (const auto &e : entries)
		EXPECT_EQ(e.type, SPEW_MESSAGE);

	// The shared pool outlives this test, so both references are given back.
	g_CountedStringPool.Release("zyr_dump_kept");
	g_CountedStringPool.Release("zyr_dump_kept");
}
