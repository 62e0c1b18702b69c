/*
 * Checks two text stores: symbol pools, which turn a text into a small number and back, and
 * CStringPool, which hands out one stored pointer per text. Most tests build a local pool, add
 * texts and then look them up by text, number or address, so they share no state. CGlobalSymbol
 * objects are different: they draw on one library-wide pool, so tests compare their symbols with
 * each other and not with fixed numbers.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "spewcapture.h"
#include "tier1/stringpool.h"
#include "tier1/utlsymbolpool.h"

TEST(UtlSymbolPool, CaseRuleDecidesWhetherTextsShareASymbol)
{
	CUtlSymbolPool insensitive(0, 32, true);
	const UtlSymId_t foo = insensitive.AddString("Foo");
	EXPECT_EQ(insensitive.AddString("foo"), foo);
	EXPECT_EQ(insensitive.FindSymbol("FOO"), foo);
	EXPECT_STREQ(insensitive.GetString(foo), "Foo"); // the first form stays

	CUtlSymbolPool sensitive(0, 32, false);
	const UtlSymId_t a = sensitive.AddString("Foo");
	const UtlSymId_t b = sensitive.AddString("foo");
	EXPECT_NE(a, b);
	EXPECT_EQ(sensitive.FindSymbol("FOO"), UTL_INVAL_SYMBOL);
	EXPECT_STREQ(sensitive.GetString(b), "foo");

	// The library-wide pool is case-sensitive.
	CGlobalSymbol g1("SymbolPoolTest_Foo"), g2("symbolpooltest_foo"), g3("SymbolPoolTest_Foo");
	EXPECT_NE(static_cast<UtlSymId_t>(g1), static_cast<UtlSymId_t>(g2));
	EXPECT_EQ(static_cast<UtlSymId_t>(g1), static_cast<UtlSymId_t>(g3));
	EXPECT_STREQ(g2.GetText(), "symbolpooltest_foo");
	EXPECT_TRUE(g1.Equals("SymbolPoolTest_Foo"));
	EXPECT_FALSE(g1.Equals("symbolpooltest_foo"));
	// A default symbol equals no text, not even the empty one, although GetText gives "" for it.
	EXPECT_FALSE(CGlobalSymbol().Equals(""));
	EXPECT_STREQ(CGlobalSymbol().GetText(), "");
}

TEST(UtlSymbolPool, NullAndUnknownTexts)
{
	CUtlSymbolPool pool;
	EXPECT_EQ(pool.AddString(nullptr), UTL_INVAL_SYMBOL);
	EXPECT_EQ(pool.FindSymbol(nullptr), UTL_INVAL_SYMBOL);
	EXPECT_EQ(pool.FindSymbol("absent"), UTL_INVAL_SYMBOL);
	EXPECT_STREQ(pool.GetString(UTL_INVAL_SYMBOL), "");
	// The empty text is a real entry, unlike null. GetString returns "" both for it and for
	// UTL_INVAL_SYMBOL, so only the symbol tells the two apart.
	const UtlSymId_t empty = pool.AddString("");
	EXPECT_NE(empty, UTL_INVAL_SYMBOL);
	EXPECT_EQ(pool.FindSymbol(""), empty);
	EXPECT_STREQ(pool.GetString(empty), "");
}

TEST(UtlSymbolPool, ManyTextsKeepTheirSymbolsAndAddresses)
{
	CUtlSymbolPool pool(0, 4, false);
	std::vector<const char *> addresses;
	for (int i = 0; i < 2000; ++i)
	{
		// 7919 shares no factor with 2000, so the 2000 names come up once each in scattered order:
		// name_0, name_1919, name_1838 and so on. A repeated name would return an old symbol and
		// break the id == i check.
		const std::string text = "name_" + std::to_string((i * 7919) % 2000);
		const UtlSymId_t id = pool.AddString(text.c_str());
		EXPECT_EQ(id, i); // the node index: nodes are taken in order
		addresses.push_back(pool.GetString(id));
	}
	// The second pass starts only after the last add, so a text moved by later growth would show
	// up as a changed address.
	for (int i = 0; i < 2000; ++i)
	{
		const std::string text = "name_" + std::to_string((i * 7919) % 2000);
		EXPECT_EQ(pool.FindSymbol(text.c_str()), i);
		EXPECT_EQ(pool.GetString(static_cast<UtlSymId_t>(i)), addresses[i]); // never moved
		EXPECT_EQ(text, addresses[i]);
	}
}

TEST(UtlSymbolPool, LongTextGetsItsOwnPageAndShortOnesFillOlderPages)
{
	CUtlSymbolPool pool;
	const char *a = pool.GetString(pool.AddString("a"));
	const std::string long3000(3000, 'x');
	const char *longText = pool.GetString(pool.AddString(long3000.c_str()));
	EXPECT_EQ(std::string(longText), long3000);
	// The first page still has room: the next short text follows "a".
	const char *b = pool.GetString(pool.AddString("b"));
	// "a" and its terminator take two bytes, so the next text starts at a + 2.
	EXPECT_EQ(b, a + 2);
	// 2045 characters do not fit in the 2044 bytes left of the first page.
	const std::string fill(2045, 'y');
	const char *filler = pool.GetString(pool.AddString(fill.c_str()));
	EXPECT_NE(filler, b + 2);
	const char *c = pool.GetString(pool.AddString("c"));
	EXPECT_EQ(c, a + 4);
	EXPECT_STREQ(c, "c");
}

TEST(UtlSymbolPool, ClearForgetsEverySymbol)
{
	CUtlSymbolPool pool(0, 0, true);
	for (int i = 0; i < 100; ++i)
		pool.AddString(std::to_string(i).c_str());
	// With its terminator this text takes 5001 bytes, more than a 2048-byte page, so Clear has to
	// deal with an oversized page as well as ordinary ones.
	pool.AddString(std::string(5000, 'z').c_str());
	pool.Clear();
	EXPECT_EQ(pool.FindSymbol("5"), UTL_INVAL_SYMBOL);
	const UtlSymId_t again = pool.AddString("later");
	// Numbering restarts at 0 after Clear, so a symbol kept from before would now name a different
	// text.
	EXPECT_EQ(again, 0);
	EXPECT_STREQ(pool.GetString(again), "later");
}

TEST(UtlSymbolPool, RunningOutOfSymbolsIsFatalAndChangesNothing)
{
	CUtlSymbolPool pool(0, 0, false);
	char text[16];
	for (int i = 0; i < CUtlSymbolPool::MAX_SYMBOLS; ++i)
	{
		snprintf(text, sizeof(text), "s%d", i);
		ASSERT_EQ(pool.AddString(text), i);
	}
	// The same pool is used again below, so control has to come back here after the fatal error.
	EXPECT_FATAL_ERROR(pool.AddString("one too many"), "CUtlSymbolPool overflow!\n");
	EXPECT_EQ(pool.FindSymbol("one too many"), UTL_INVAL_SYMBOL);
	// Existing texts are still found and re-adding them is no new symbol.
	EXPECT_EQ(pool.AddString("s65534"), 65534);
	EXPECT_STREQ(pool.GetString(65534), "s65534");
	EXPECT_STREQ(pool.GetString(0), "s0");
}

TEST(GlobalSymbol, ThreadsAddingTheSameTextsAgree)
{
	constexpr int kThreads = 4;
	constexpr int kTexts = 300;
	// The rows get their full size before any thread starts, and each thread writes only its own
	// row, so the writes need no lock.
	std::vector<std::vector<UtlSymId_t>> results(kThreads, std::vector<UtlSymId_t>(kTexts));
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; ++t)
	{
		threads.emplace_back([t, &results] {
			for (int i = 0; i < kTexts; ++i)
			{
				// Each thread walks all the texts in its own order.
				static const int kSteps[kThreads] = {7, 11, 13, 17};
				// Each step shares no factor with 300, so every thread fills all its slots once.
				// Thread 1 visits 1, 12, 23 and, at i = 28, wraps from 309 to 9.
				const int n = (i * kSteps[t] + t) % kTexts;
				const std::string text = "GlobalSymbolThread_" + std::to_string(n);
				CGlobalSymbol symbol(text.c_str());
				results[t][n] = symbol;
				EXPECT_TRUE(symbol.Equals(text.c_str()));
			}
		});
	}
	for (auto &th : threads)
		th.join();
	// Only agreement is checked, since the numbers depend on which thread adds a text first and on
	// what the shared pool already holds.
	for (int t = 1; t < kThreads; ++t)
		EXPECT_EQ(results[t], results[0]);
}

TEST(StringPool, KeepsOneCopyPerTextIgnoringCase)
{
	CStringPool pool;
	const char *foo = pool.Allocate("Foo");
	ASSERT_NE(foo, nullptr);
	EXPECT_EQ(pool.Allocate("FOO"), foo);
	EXPECT_EQ(pool.Find("foo"), foo);
	EXPECT_STREQ(foo, "Foo");
	EXPECT_EQ(pool.Find("bar"), nullptr);
	EXPECT_EQ(pool.Find(nullptr), nullptr);
	EXPECT_EQ(pool.Allocate(nullptr), nullptr);
	EXPECT_EQ(pool.Count(), 1u);

	// The pool keeps its own copy, not the caller's text.
	char local[] = "Temporary";
	const char *copy = pool.Allocate(local);
	EXPECT_NE(copy, local);
	local[0] = 'X';
	EXPECT_STREQ(copy, "Temporary");

	pool.FreeAll();
	EXPECT_EQ(pool.Count(), 0u);
	EXPECT_EQ(pool.Find("foo"), nullptr);
	// The earlier "Foo" is gone, so this spelling is now the first and is the one kept.
	EXPECT_STREQ(pool.Allocate("foo"), "foo");
}

TEST(StringPool, HoldsMoreTextsThanSixteenBitNumbersCount)
{
	// A level's pool holds every numbered name of its templates' instances:
	// ten thousand instances of a template with seven names pass 65,535.
	CStringPool pool;
	const unsigned int count = 70000;
	char text[32];
	for (unsigned int i = 0; i < count; ++i)
	{
		snprintf(text, sizeof(text), "name&%u", i);
		ASSERT_NE(pool.Allocate(text), nullptr);
	}
	// A 16-bit count would have wrapped to 4464 here.
	EXPECT_EQ(pool.Count(), count);
	EXPECT_STREQ(pool.Find("NAME&69999"), "name&69999");
	EXPECT_STREQ(pool.Find("name&0"), "name&0");
}

TEST(StringPool, OrderFoldsLettersToLowerCaseAndComparesBytesUnsigned)
{
	// Folding to lower case matters for '_' (95): it lies below 'a' (97) but above 'A' (65). Byte
	// 0xE9 is 233 unsigned and follows 'z' (122); as a signed char it would be -23 and come first.
	// Texts that differ only in case are not less than one another, and a prefix sorts before the
	// longer text.
	struct Case
	{
		const char *a, *b;
		bool less;
	} cases[] = {
		{"_x", "Ax", true}, // '_' sorts before letters of either case
		{"Ax", "_x", false},
		{"abc", "ABD", true},
		{"ABC", "abc", false},
		{"z", "\xe9", true},
		{"ab", "abc", true},
	};
	for (const auto &c : cases)
		EXPECT_EQ(CStringPool::CaselessLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}
