/*
 * Checks the game string pool: one stored copy for each text whatever its case, lookups that add
 * nothing, emptying after a level, and the console dump. The pool is one object shared by these
 * tests, so they either compare its count with one taken at the start or empty it first. Texts
 * that must be new carry a run number.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "game_shared/core/gamestringpool.h"
#include "spewcapture.h"
#include "tier1/convar.h"

namespace
{
// Prints the pooled pointer itself, so a match also shows that the dump names the address of the
// stored copy. Line and text together must fit in 256 bytes, or snprintf cuts them.
std::string DumpLine(int index, const char *text)
{
	char line[256];
	snprintf(line, sizeof(line), "  %d (0x%llx) : %s\n", index,
		static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(text)), text);
	return line;
}

// ASSERT_NE needs a void function and returns from this one alone, so the calling test carries on
// after a failure. The cast is unchecked: the name must be that of a command, not of a variable.
void RunCommand(const char *name)
{
	ConCommandBase *base = ConVar_FindCommandBase(name);
	ASSERT_NE(base, nullptr);
	static_cast<ConCommand *>(base)->Run();
}
} // namespace

TEST(GameStringPool, PoolsOneCopyIgnoringCaseAndKeepsTheFirstForm)
{
	CGameStringPool *pool = GetGameStringPool();
	const unsigned int before = pool->Count();

	// A text of this run's own: the pool keeps what an earlier run made.
	static int runs = 0;
	// The static counter keeps rising when the test is repeated in one process. A fixed text would
	// be found again then, and the count would not grow by one.
	const std::string tag = std::to_string(++runs);
	const std::string mixed = "zyr_Door_Mixed" + tag;
	string_t first = MakePooledString(mixed.c_str());
	ASSERT_NE(first, nullptr);
	EXPECT_STREQ(first, mixed.c_str());
	// These are pointer comparisons: both spellings lead to the first copy.
	EXPECT_EQ(MakePooledString(("ZYR_DOOR_MIXED" + tag).c_str()), first);
	EXPECT_EQ(MakePooledString(("zyr_door_mixed" + tag).c_str()), first);
	EXPECT_EQ(pool->Count(), before + 1);

	// The pool keeps its own copy, not the caller's buffer.
	char buffer[] = "zyr_buffer_text";
	string_t fromBuffer = MakePooledString(buffer);
	EXPECT_NE(fromBuffer, buffer);
	buffer[0] = 'X';
	EXPECT_STREQ(fromBuffer, "zyr_buffer_text");
}

TEST(GameStringPool, EmptyOrMissingTextIsNoneAndAddsNothing)
{
	CGameStringPool *pool = GetGameStringPool();
	const unsigned int before = pool->Count();

	EXPECT_EQ(MakePooledString(nullptr), nullptr);
	EXPECT_EQ(MakePooledString(""), nullptr);
	EXPECT_EQ(FindPooledString(""), nullptr);
	EXPECT_EQ(FindPooledString(nullptr), nullptr);
	EXPECT_EQ(pool->Count(), before);
}

TEST(GameStringPool, FindNeverAdds)
{
	CGameStringPool *pool = GetGameStringPool();
	const unsigned int before = pool->Count();
	// A name of this run's own: the pool keeps what an earlier run of the
	// test made.
	static int runs = 0;
	const std::string name = "zyr_never_pooled_" + std::to_string(++runs);
	std::string upper = name;
	for (char &c : upper)
		c = static_cast<char>(toupper(static_cast<unsigned char>(c)));

	// This must come before the text is pooled below; afterwards the same lookup succeeds.
	EXPECT_EQ(FindPooledString(name.c_str()), nullptr);
	EXPECT_EQ(pool->Count(), before);

	string_t made = MakePooledString(name.c_str());
	EXPECT_EQ(FindPooledString(name.c_str()), made);
	EXPECT_EQ(FindPooledString(upper.c_str()), made);
	EXPECT_EQ(pool->Count(), before + 1);
}

TEST(GameStringPool, IsTheNamedSystemThatEmptiesAfterTheLevel)
{
	CGameSystemRegistryTestScope scope;
	CGameStringPool *pool = GetGameStringPool();
	EXPECT_STREQ(pool->GetSystemName(), "CGameStringPool");
	GameSystems_Add(pool);

	MakePooledString("zyr_level_text");
	ASSERT_GT(pool->Count(), 0u);
	GameSystems_LevelUnloadBeforeEntities();
	// The first unload step leaves the texts in place. It is the step after the entities that
	// empties the pool.
	EXPECT_NE(FindPooledString("zyr_level_text"), nullptr);
	GameSystems_LevelUnloadAfterEntities();
	EXPECT_EQ(pool->Count(), 0u);
	EXPECT_EQ(FindPooledString("zyr_level_text"), nullptr);

	string_t again = MakePooledString("zyr_level_text");
	EXPECT_STREQ(again, "zyr_level_text");
	EXPECT_EQ(pool->Count(), 1u);
	GameSystems_Remove(pool);
}

TEST(GameStringPool, DumpListsEntriesInOrderAsDeveloperMessages)
{
	ConCommandBase *base = ConVar_FindCommandBase("dumpgamestringtable");
	ASSERT_NE(base, nullptr);
	EXPECT_STREQ(base->GetHelpText(), "Dump the contents of the game string table to the console.");
	EXPECT_TRUE(base->HasFlags(FCVAR_CHEAT));

	CGameStringPool *pool = GetGameStringPool();
	// Leftover entries would appear in the dump and shift the node numbers expected below.
	pool->FreeAll();
	// Entries take nodes 0, 1, 2 in the order they are pooled; the dump
	// walks them in text order.
	string_t b = MakePooledString("b");
	string_t a = MakePooledString("A");
	string_t c = MakePooledString("c");

	CSpewCapture capture;
	RunCommand("dumpgamestringtable");
	// The texts were pooled as b, A, c, so A has node 1 and b node 0, and the lines come out as 1,
	// 0, 2.
	EXPECT_EQ(capture.Text(), DumpLine(1, a) + DumpLine(0, b) + DumpLine(2, c) + "\n" + "Size:  3 items\n");
	for (const CSpewCapture::Entry &e : capture.Entries())
	{
		EXPECT_EQ(e.type, SPEW_MESSAGE);
		EXPECT_EQ(e.level, 1);
	}

	pool->FreeAll();
	// Drops the first dump, so that the text below is that of the empty pool alone.
	capture.Clear();
	RunCommand("dumpgamestringtable");
	EXPECT_EQ(capture.Text(), "\nSize:  0 items\n");
}
