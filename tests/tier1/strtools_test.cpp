/*
 * Exercises the V_ text, number, wide-text, memory and path helpers, mostly by running small
 * tables of inputs through one function and comparing the whole output buffer. Buffer sizes
 * include the terminator, and many buffers are filled with a junk value first so that a missing
 * terminator or an uncleared byte shows up. Text that the library allocates is released here with
 * delete[]. Two pieces of state outlive a single call: the rotating result buffers of the number
 * formatters and the process locale, which the last test changes and puts back.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <clocale>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "spewcapture.h"
#include "tier1/generichash.h"
#include "tier1/strtools.h"

namespace
{
// Units from 0x80 up become '?', so a wrong wide character still shows as a mismatch when compared
// with a plain literal.
std::string Wide8(const wchar *w)
{
	std::string s;
	for (; *w; ++w)
		s += *w < 0x80 ? static_cast<char>(*w) : '?';
	return s;
}

// Each piece is a separate new[] allocation owned by the caller, so it is copied into a
// std::string and freed at once. An empty separator list passes a count of 0.
std::vector<std::string> Split(const char *text, std::vector<const char *> seps)
{
	CUtlVector<char *> pieces;
	V_SplitString(text, seps.data(), static_cast<int>(seps.size()), pieces);
	std::vector<std::string> out;
	for (int i = 0; i < pieces.Count(); ++i)
	{
		out.push_back(pieces[i]);
		delete[] pieces[i];
	}
	return out;
}
} // namespace

// ---------------------------------------------------------------------------
// Copying and formatting

TEST(StrTools, CopyStringCutsAndTerminates)
{
	// The size counts the terminator: "hello" with size 4 keeps 3 characters, and size 1 leaves
	// room for the terminator alone.
	struct
	{
		const char *text;
		int size;
		const char *expected;
	} cases[] = {{"hello", 4, "hel"}, {"hello", 6, "hello"}, {"hello", 100, "hello"}, {"hello", 1, ""}, {"", 4, ""}};
	for (const auto &c : cases)
	{
		char buf[128];
		memset(buf, 'x', sizeof(buf));
		V_CopyString(buf, c.text, c.size);
		EXPECT_STREQ(buf, c.expected) << c.text << " " << c.size;
	}

	// With size 0 there is no room even for a terminator, so the first byte must stay as it was.
	char untouched[4] = {'x', 'x', 'x', 'x'};
	V_CopyString(untouched, "hello", 0);
	EXPECT_EQ(untouched[0], 'x');
}

TEST(StrTools, CopyWideCountsBytes)
{
	wchar buf[8];
	V_CopyWide(buf, u"abcdef", 8); // room for 3 characters and the terminator
	EXPECT_EQ(Wide8(buf), "abc");
	// 16 bytes is the whole of buf, 8 units of 2 bytes. Passing the unit count where bytes are
	// expected would halve the room.
	V_CopyWide(buf, u"ab", 16);
	EXPECT_EQ(Wide8(buf), "ab");
	EXPECT_EQ(V_WideLen(u"abcd"), 4);
	EXPECT_EQ(V_WideCompare(u"ab", u"ab"), 0);
	// The greater text comes first here and the result is still -1, whereas V_Compare gives 1 in
	// that position. Use this result to test for equality, not for sorting.
	EXPECT_EQ(V_WideCompare(u"ab", u"aa"), -1);
}

TEST(StrTools, AppendStringKeepsBufferTerminated)
{
	// The size covers the whole buffer, including the text already in it: "ab" in 5 bytes leaves 5
	// - 2 - 1 = 2 characters, so "cdef" adds "cd". A count of -1 sets no limit, while 0 or more
	// caps the characters taken from the added text.
	struct
	{
		const char *start, *text;
		int size, count;
		const char *expected;
	} cases[] = {
		{"ab", "cdef", 5, -1, "abcd"}, {"ab", "cdef", 10, -1, "abcdef"}, {"ab", "cdef", 10, 2, "abcd"},
		{"ab", "cdef", 10, 0, "ab"},   {"ab", "cdef", 3, -1, "ab"},      {"", "xyz", 10, 10, "xyz"},
	};
	for (const auto &c : cases)
	{
		char buf[16];
		strcpy(buf, c.start);
		EXPECT_STREQ(V_AppendString(buf, c.text, c.size, c.count), c.expected) << c.start << "+" << c.text;
	}

	// A buffer not terminated within its size is terminated at its last byte.
	char full[4] = {'a', 'b', 'c', 'd'};
	V_AppendString(full, "x", 4);
	EXPECT_STREQ(full, "abc");
}

TEST(StrTools, DuplicateN)
{
	// A negative count copies the whole text, and a count past the end stops at the terminator. A
	// count of 0 still returns an allocated empty string that has to be freed.
	struct
	{
		int count;
		const char *expected;
	} cases[] = {{3, "hel"}, {-1, "hello"}, {10, "hello"}, {0, ""}};
	for (const auto &c : cases)
	{
		char *copy = V_DuplicateN("hello", c.count);
		EXPECT_STREQ(copy, c.expected);
		delete[] copy;
	}
}

TEST(StrTools, FormatToBufferCutsAndReportsSize)
{
	char buf[16];
	// A cut result reports the buffer size, not the 10 characters the full text would need as
	// snprintf does. A return equal to the size therefore means the text was cut, and a smaller
	// one is the real length.
	EXPECT_EQ(V_FormatToBuffer(buf, 5, "%s", "0123456789"), 5);
	EXPECT_STREQ(buf, "0123");
	// Exactly size characters do not fit with the terminator either.
	EXPECT_EQ(V_FormatToBuffer(buf, 5, "%d", 12345), 5);
	EXPECT_STREQ(buf, "1234");
	EXPECT_EQ(V_FormatToBuffer(buf, 5, "%d", 1234), 4);
	EXPECT_STREQ(buf, "1234");
	EXPECT_EQ(V_FormatToBuffer(buf, sizeof(buf), "%s-%03d", "x", 7), 5);
	EXPECT_STREQ(buf, "x-007");
}

TEST(StrTools, FormatByteSize)
{
	// The binary flag selects units of 1024 instead of 1000: 1536 / 1024 = 1.5. An exact 2 units
	// prints as "2 MB" without decimals, but 999999 / 1000 = 999.999 rounds to 1000.00 and keeps
	// its zeros. MB is the largest unit even for 2^40 bytes, which is why that row shows a
	// seven-digit number.
	struct
	{
		float bytes;
		int decimals;
		bool binary;
		const char *expected;
	} cases[] = {
		{1536, 1, true, "1.5 KB"},
		{1234567, 2, false, "1.23 MB"},
		{2097152, 2, true, "2 MB"},
		{999, 2, false, "999 bytes"},
		{1234567, 0, false, "1 MB"},
		{1000, 2, false, "1,000 bytes"},        // not above the unit
		{999999, 2, false, "1,000.00 KB"},      // commas before the point
		{1099511627776.0f, 2, true, "1,048,576 MB"}, // commas before the suffix
		{-1234, 2, false, "-1,234 bytes"},      // no comma after the sign
		{1536, -3, true, "2 KB"},               // decimals below 0 count as 0
	};
	for (const auto &c : cases)
		EXPECT_STREQ(V_FormatByteSize(c.bytes, c.decimals, c.binary), c.expected) << c.bytes;

	// A value too long for the 32-byte result is cut there, commas included.
	const char *huge = V_FormatByteSize(3e38f, 2, false);
	EXPECT_EQ(strlen(huge), 31u);
	// 3e38 / 1e6 is about 3e32, a number of 33 digits. That makes eleven full groups of three, so
	// the first commas fall at indexes 3 and 7.
	EXPECT_EQ(huge[3], ',');
	EXPECT_EQ(huge[7], ',');
}

TEST(StrTools, FormattersRotateEightBuffers)
{
	// The rotation may stand anywhere when this test starts, so everything is measured from the
	// first pointer returned. Calls 1 to 8 use eight buffers and the ninth is back at the first,
	// so a result kept longer than 7 further calls must be copied.
	const char *first = V_FormatInt64WithCommas(1);
	std::vector<const char *> seen{first};
	for (int i = 2; i <= 8; ++i)
		seen.push_back(V_FormatInt64WithCommas(i));
	EXPECT_STREQ(first, "1"); // still valid after 7 further calls
	for (size_t i = 1; i < seen.size(); ++i)
		EXPECT_NE(seen[i], first);
	EXPECT_EQ(V_FormatByteSize(5, 0, false), first); // shared rotation: the 9th call reuses it
}

TEST(StrTools, FormatInt64WithCommas)
{
	// INT64_MIN has no positive counterpart in 64 bits, so the digits cannot be obtained by simply
	// negating the value. 1,000,001 checks that groups of zeros keep their full width.
	struct
	{
		int64 value;
		const char *expected;
	} cases[] = {
		{-1234567, "-1,234,567"},
		{1000, "1,000"},
		{0, "0"},
		{999, "999"},
		{-5, "-5"},
		{1000001, "1,000,001"},
		{INT64_MAX, "9,223,372,036,854,775,807"},
		{INT64_MIN, "-9,223,372,036,854,775,808"},
	};
	for (const auto &c : cases)
		EXPECT_STREQ(V_FormatInt64WithCommas(c.value), c.expected);
}

TEST(StrTools, BytesToHexAppendsWhileDigitsFit)
{
	const uint8 bytes[] = {0xDE, 0xAD, 0x0B, 0xEF};
	// A byte is written only if both its digits and the terminator fit. Size 8 holds three bytes
	// (6 digits + 1), the fourth would need 9, and size 2 holds none because one pair needs 3.
	struct
	{
		int size;
		const char *expected;
	} cases[] = {{16, "dead0bef"}, {9, "dead0bef"}, {8, "dead0b"}, {2, ""}, {1, ""}};
	for (const auto &c : cases)
	{
		char buf[16];
		memset(buf, 'x', sizeof(buf));
		V_BytesToHex(bytes, 4, buf, c.size);
		EXPECT_STREQ(buf, c.expected) << c.size;
	}
}

TEST(StrTools, HexToBytes)
{
	// In "zz1g" the pair "zz" gives 0x00 and "1g" gives 0x10. In "abc" the missing low digit of
	// the last pair counts as 0, giving 0xC0. An odd length drops its last digit: 5 / 2 = 2 pairs.
	struct
	{
		const char *text;
		int length, size;
		std::vector<uint8> expected;
	} cases[] = {
		{"DEadBEef", 8, 4, {0xDE, 0xAD, 0xBE, 0xEF}},
		{"DEadBEef", 8, 2, {0xDE, 0xAD}},             // at most size bytes
		{"DEadBEef", 5, 4, {0xDE, 0xAD, 0x00, 0x00}}, // length / 2 pairs; the rest cleared
		{"zz1g", 4, 2, {0x00, 0x10}},                 // a non-hex digit counts as 0
		{"ab", 10, 4, {0xAB, 0x00, 0x00, 0x00}},      // the text ends at its terminator
		{"abc", 4, 2, {0xAB, 0xC0}},
	};
	for (const auto &c : cases)
	{
		// Exact-size heap copy so that a read past the terminator is caught.
		std::vector<char> text(c.text, c.text + strlen(c.text) + 1);
		// The 0x55 filler proves that bytes without digits are actively set to 0.
		std::vector<uint8> out(c.size, 0x55);
		V_HexToBytes(text.data(), c.length, out.data(), c.size);
		EXPECT_EQ(out, c.expected) << c.text << " " << c.length;
	}
}

TEST(StrTools, StripTrailingZeros)
{
	// Zeros go only when they follow a point, so "100" is untouched. If nothing remains after the
	// point, the point goes too, as in "10.000".
	struct
	{
		const char *in, *out;
	} cases[] = {{"1.500", "1.5"}, {"10.000", "10"}, {"100", "100"}, {"0.000", "0"}, {"2.05", "2.05"}, {"", ""}};
	for (const auto &c : cases)
	{
		char buf[16];
		strcpy(buf, c.in);
		V_StripTrailingZeros(buf);
		EXPECT_STREQ(buf, c.out) << c.in;
	}
}

// ---------------------------------------------------------------------------
// Comparing and searching

TEST(StrTools, Comparisons)
{
	EXPECT_EQ(V_StrLen("abc"), 3);
	// The results are exactly -1, 0 or 1, not just a sign as with strcmp, so callers may test for
	// equality with -1 or 1.
	EXPECT_EQ(V_Compare("abc", "abd"), -1);
	EXPECT_EQ(V_Compare("abc", "abc"), 0);
	EXPECT_EQ(V_Compare("b", "abc"), 1);
	EXPECT_EQ(V_Compare("\xE9", "a"), 1); // bytes compare unsigned
	EXPECT_EQ(V_CompareN("abcd", "abce", 3), 0);
	EXPECT_EQ(V_CompareN("abcd", "abce", 4), -1);
	EXPECT_EQ(V_CompareN("abc", "xyz", 0), 0);

	// A bound of 99999 exceeds every text in the table and so acts as no bound; the rows with 3
	// check that the characters after the bound are ignored.
	struct
	{
		const char *a, *b;
		int n, expected;
	} cases[] = {
		{"abc", "ABD", 99999, -1}, {"ABC", "abc", 99999, 0}, {"b", "A", 99999, 1},
		{"_", "a", 99999, 1}, // folded to upper case: '_' sorts above 'A'
		{"abcX", "ABCy", 3, 0},    {"abc", "abcd", 99999, -1}, {"abc", "abcd", 3, 0},
		{"\xE9", "\xC9", 99999, 1}, // only ASCII letters fold
	};
	for (const auto &c : cases)
	{
		EXPECT_EQ(V_CompareNoCaseBounded(c.a, c.b, c.n), c.expected) << c.a << " " << c.b;
		EXPECT_EQ(V_CompareNoCaseN(c.a, c.b, c.n), c.expected) << c.a << " " << c.b;
		// V_CompareNoCase takes no bound, so it can only be held to the rows whose bound has no
		// effect.
		if (c.n == 99999)
		{
			EXPECT_EQ(V_CompareNoCase(c.a, c.b), c.expected) << c.a << " " << c.b;
		}
	}
	EXPECT_EQ(V_CompareNoCaseCrt("Hello", "hELLO"), 0);
	// '_' (0x5F) lies between 'A' (0x41) and 'a' (0x61), so the folding direction decides its
	// place. This order is the reverse of V_CompareNoCase, and a list sorted with one must not be
	// searched with the other.
	EXPECT_LT(V_CompareNoCaseCrt("_", "a"), 0); // the C library folds to lower case
}

TEST(StrTools, Searching)
{
	const char *text = "Hello World";
	// Results are compared as pointers: a match must point into the text passed in, not merely
	// have equal contents.
	EXPECT_EQ(V_Find(text, "World"), text + 6);
	EXPECT_EQ(V_Find(text, "world"), nullptr);
	EXPECT_EQ(V_FindNoCase(text, "WORLD"), text + 6);
	EXPECT_EQ(V_FindNoCase(text, "worlds"), nullptr);
	EXPECT_EQ(V_FindNoCase(text, ""), text);
	const char *rep = "aaab";
	EXPECT_EQ(V_FindNoCase(rep, "AAB"), rep + 1); // a failed partial match restarts one further on
	// Null on either side counts as not found.
	EXPECT_EQ(V_FindNoCase(static_cast<const char *>(nullptr), "a"), nullptr);
	EXPECT_EQ(V_FindNoCase(text, nullptr), nullptr);
	EXPECT_EQ(V_FindNoCaseChecked(text, "o w"), text + 4);

	const char *abc = "abcdef";
	// The match covers indexes 2 and 3, so it needs a bound of at least 4. A bound longer than the
	// text, such as 100, stops at the terminator.
	EXPECT_EQ(V_FindNoCaseBounded(abc, "CD", 4), abc + 2);
	EXPECT_EQ(V_FindNoCaseBounded(abc, "CD", 3), nullptr); // must lie within the bound
	EXPECT_EQ(V_FindNoCaseBounded(abc, "EF", 100), abc + 4);
	EXPECT_EQ(V_FindNoCaseBounded(abc, "x", 100), nullptr);

	EXPECT_EQ(V_FindLastChar(abc, 'c'), abc + 2);
	const char *path = "a/b/c";
	EXPECT_EQ(V_FindLastChar(path, '/'), path + 3);
	EXPECT_EQ(V_FindLastChar(path, 'x'), nullptr);
	EXPECT_EQ(V_FindCharBounded(abc, 'c', 2), nullptr);
	EXPECT_EQ(V_FindCharBounded(abc, 'c', 3), abc + 2);
	EXPECT_EQ(V_FindCharBounded("ab", 'x', 100), nullptr);
}

TEST(StrTools, ParseInt)
{
	// An optional minus comes first, then a 0x prefix for hex, a quote for a character code, or
	// plain decimal digits. "-0x1F" is -(16 + 15) = -31, and "'A" is 65. Parsing stops at the
	// first character that does not fit, and a prefix with nothing after it gives 0. Character
	// codes are unsigned, so "'\xE9" is 233 and not negative. Of 0x1FFFFFFFF only the low 32 bits
	// remain, all ones, which is -1.
	struct
	{
		const char *text;
		int expected;
	} cases[] = {
		{"-0x1F", -31},
		{"'A", 65},
		{"-'A", -65},
		{"123abc", 123},
		{"-42", -42},
		{"0X10", 16},
		{"0xfFg", 255},
		{"abc", 0},
		{"", 0},
		{"0x", 0},
		{"'", 0},
		{"'\xE9", 0xE9},
		{"4294967297", 1},        // wraps modulo 2^32
		{"-2147483648", INT_MIN}, // the most negative value is reachable
		{"0x1FFFFFFFF", -1},
	};
	for (const auto &c : cases)
	{
		// Exact-size heap copy so that a read past the terminator is caught.
		std::vector<char> text(c.text, c.text + strlen(c.text) + 1);
		EXPECT_EQ(V_ParseInt(text.data()), c.expected) << c.text;
	}
}

TEST(StrTools, ParseFloat)
{
	// The hex and quote prefixes work as in V_ParseInt. A second point ends the number, so "1.2.3"
	// is 1.2. A minus without digits may give either zero, since the float comparison treats -0
	// and 0 as equal.
	struct
	{
		const char *text;
		float expected;
	} cases[] = {
		{"1.5", 1.5f},   {"-2.25", -2.25f}, {"0x10", 16.0f}, {"'A", 65.0f}, {"1.2.3", 1.2f},
		{".5", 0.5f},    {"3", 3.0f},       {"7.", 7.0f},    {"x", 0.0f},   {"-", 0.0f},
		{"0.001", 0.001f},
	};
	for (const auto &c : cases)
	{
		std::vector<char> text(c.text, c.text + strlen(c.text) + 1);
		EXPECT_FLOAT_EQ(V_ParseFloat(text.data()), c.expected) << c.text;
	}
}

TEST(StrTools, MakeCharacterSet)
{
	characterset_t set;
	// The filler of 7 shows that the call clears entries for non-members instead of only setting
	// members.
	memset(&set, 7, sizeof(set));
	// 0xFF is -1 where char is signed, so the table must be indexed by the unsigned value to reach
	// entry 255.
	V_MakeCharacterSet(&set, "{}()'\xFF");
	for (int c = 0; c < 256; ++c)
	{
		bool member = c == '{' || c == '}' || c == '(' || c == ')' || c == '\'' || c == 0xFF;
		EXPECT_EQ(set.set[c], member ? 1 : 0) << c;
	}
}

// ---------------------------------------------------------------------------
// Case and substrings

TEST(StrTools, CaseConversion)
{
	char buf[16];
	strcpy(buf, "AbC_1\xC9");
	// Folding happens in place and returns the same pointer, so the argument must be writable. The
	// byte 0xC9 is outside ASCII and stays.
	EXPECT_EQ(V_ToLower(buf), buf);
	EXPECT_STREQ(buf, "abc_1\xC9");
	EXPECT_EQ(V_ToLower(nullptr), nullptr);
	EXPECT_STREQ(V_ToUpper(buf), "ABC_1\xC9");
	EXPECT_STREQ(V_ToLowerCrt(buf), "abc_1\xC9");
}

TEST(StrTools, SliceLeftRight)
{
	// Negative positions count from the end: -3 in "hello" is 5 - 3 = 2, giving "llo". An end
	// equal to the length is kept, while positions beyond it are reduced modulo the length.
	// INT_MIN cannot be negated as an int, so its magnitude needs a wider or unsigned type. For
	// empty text the modulo would divide by zero, so that case has to be handled before it.
	struct
	{
		const char *text;
		int start, end, size;
		const char *expected;
	} slices[] = {
		{"hello", -3, 5, 16, "llo"},
		{"hello", 1, 7, 16, "e"}, // end 7 becomes 7 modulo 5
		{"hello", 0, 5, 16, "hello"},
		{"hello", 0, 5, 3, "he"},
		{"hello", 3, 2, 16, ""},
		{"hello", 5, 5, 16, ""},
		{"hello", 1, -1, 16, "ell"},
		{"hello", -7, -1, 16, "l"}, // 5 - (7 % 5) = 3 up to 5 - 1
		{"hello", INT_MIN, -1, 16, "ll"},   // 5 - (2147483648 % 5) = 2
		{"hello", 0, INT_MAX, 16, "he"},    // 2147483647 % 5 = 2
		{"", 0, 3, 16, ""},
	};
	for (const auto &c : slices)
	{
		char buf[16];
		memset(buf, 'x', sizeof(buf));
		V_Slice(c.text, c.start, c.end, buf, c.size);
		EXPECT_STREQ(buf, c.expected) << c.text << " " << c.start << " " << c.end;
	}

	struct
	{
		int count;
		const char *left, *right;
	} sides[] = {{2, "he", "lo"}, {0, "", ""}, {5, "hello", "hello"}, {7, "hello", "hello"}};
	for (const auto &c : sides)
	{
		char buf[16];
		V_Left("hello", c.count, buf, sizeof(buf));
		EXPECT_STREQ(buf, c.left) << c.count;
		V_Right("hello", c.count, buf, sizeof(buf));
		EXPECT_STREQ(buf, c.right) << c.count;
	}
}

TEST(StrTools, ReplaceText)
{
	// The result tells whether the whole output fitted, not whether anything was replaced. "a
	// tiger" needs 8 bytes, so size 6 leaves "a tig" and false; "nothing here" in 5 bytes is false
	// even without a match, while "abc" with an empty find text is true.
	struct
	{
		const char *text, *find, *replacement;
		int size;
		bool caseSensitive;
		const char *expected;
		bool result;
	} cases[] = {
		{"a cat and a Cat", "cat", "dog", 64, true, "a dog and a Cat", true},
		{"a cat and a Cat", "cat", "dog", 64, false, "a dog and a dog", true},
		{"aaa", "aa", "X", 64, true, "Xa", true},       // scanning goes on after the replaced text
		{"aa", "a", "aa", 64, true, "aaaa", true},      // the replacement is not searched again
		{"a cat", "cat", "tiger", 6, true, "a tig", false},
		{"abc", "", "X", 64, true, "abc", true},        // an empty find text replaces nothing
		{"nothing here", "zzz", "y", 5, true, "noth", false},
		{"", "a", "b", 4, true, "", true},
	};
	for (const auto &c : cases)
	{
		char buf[64];
		EXPECT_EQ(V_ReplaceText(c.text, c.find, c.replacement, buf, c.size, c.caseSensitive), c.result) << c.text;
		EXPECT_STREQ(buf, c.expected) << c.text;
	}
}

TEST(StrTools, SplitString)
{
	using V = std::vector<std::string>;
	// Empty pieces are dropped, whether they come from leading, trailing or doubled separators, so
	// the piece count says nothing about the number of separators.
	EXPECT_EQ(Split("a,,b", {","}), (V{"a", "b"}));
	EXPECT_EQ(Split(",a,b,", {","}), (V{"a", "b"}));
	// Separators match in any letter case, but the pieces keep theirs.
	EXPECT_EQ(Split("oneANDtwoortHree", {"and", "OR"}), (V{"one", "two", "tHree"}));
	EXPECT_EQ(Split("a--b-c", {"-", "--"}), (V{"a", "b", "c"})); // the earliest, first listed on a tie
	EXPECT_EQ(Split("a--b-c", {"--", "-"}), (V{"a", "b", "c"}));
	EXPECT_EQ(Split("a b", {"", " "}), (V{"a", "b"})); // an empty separator is ignored
	EXPECT_EQ(Split("", {","}), V{});
	EXPECT_EQ(Split(",,,", {","}), V{});
	EXPECT_EQ(Split("abc", {}), V{"abc"});

	// The vector is emptied first (the caller frees what it held).
	CUtlVector<char *> pieces;
	V_SplitStringOne("x y", " ", pieces);
	ASSERT_EQ(pieces.Count(), 2);
	// The pieces must be freed before the next call, because emptying the vector discards the
	// pointers without releasing them.
	delete[] pieces[0];
	delete[] pieces[1];
	V_SplitStringOne("z", " ", pieces);
	ASSERT_EQ(pieces.Count(), 1);
	EXPECT_STREQ(pieces[0], "z");
	delete[] pieces[0];
}

// ---------------------------------------------------------------------------
// Wide text

TEST(StrTools, Utf8WideConversion)
{
	wchar wide[16];
	// A length of -1 reads up to the terminator, and the result counts the terminator: 5 units + 1
	// = 6 here, and 6 bytes + 1 = 7 on the way back, since the accented letter takes 2 bytes.
	EXPECT_EQ(V_Utf8ToWide("h\xC3\xA9llo", -1, wide, 16), 6);
	EXPECT_EQ(wide[1], 0xE9);
	EXPECT_EQ(V_WideLen(wide), 5);
	char utf8[16];
	EXPECT_EQ(V_WideToUtf8(wide, -1, utf8, sizeof(utf8)), 7);
	EXPECT_STREQ(utf8, "h\xC3\xA9llo");

	// Too small: 0 and an empty buffer.
	wide[0] = 'x';
	// These forms give all or nothing, unlike the bounded ones tested below, which keep the part
	// that fits.
	EXPECT_EQ(V_Utf8ToWide("hello", -1, wide, 3), 0);
	EXPECT_EQ(wide[0], 0);
	utf8[0] = 'x';
	EXPECT_EQ(V_WideToUtf8(u"hello", -1, utf8, 3), 0);
	EXPECT_EQ(utf8[0], '\0');
}

TEST(StrTools, BoundedConversionsCutAtCharacterBoundaries)
{
	// The bound is in bytes although the output is 16-bit units. The letter and the surrogate pair
	// need 1 + 2 + 1 = 4 units, so 8 bytes are enough, and 6 bytes leave just "a".
	struct
	{
		const char *utf8;
		int bytes;
		std::u16string expected;
	} toWide[] = {
		{"h\xE2\x82\xACllo", 6, u"h\u20AC"},       // 3 units of room: 2 characters and the terminator
		{"a\xF0\x9F\x98\x80", 6, u"a"},            // a surrogate pair is never split
		{"a\xF0\x9F\x98\x80", 8, u"a\U0001F600"}, // fits exactly
		{"abc", 2, u""},
	};
	for (const auto &c : toWide)
	{
		wchar buf[8];
		memset(buf, 0x55, sizeof(buf));
		int written = V_Utf8ToWideBounded(c.utf8, buf, c.bytes);
		EXPECT_EQ(std::u16string(buf), c.expected) << c.utf8;
		EXPECT_EQ(written, static_cast<int>(c.expected.size()) + 1) << c.utf8;
		// The last unit within the bound must be 0 even when the text ends earlier: "a" in 6 bytes
		// ends at index 1, and index 2 is still cleared over the 0x55 filler.
		EXPECT_EQ(buf[c.bytes / 2 - 1], 0);
	}

	// The euro sign takes 3 bytes in UTF-8, so with "a" and the terminator it needs 5. The
	// surrogate pair becomes 4 bytes plus the terminator, so size 4 leaves an empty string.
	struct
	{
		std::u16string wide;
		int size;
		const char *expected;
	} toUtf8[] = {
		{u"a\u20AC", 3, "a"},                  // the 3-byte character does not fit whole
		{u"a\u20AC", 5, "a\xE2\x82\xAC"},      // fits exactly
		{u"a\u20ACb", 5, "a\xE2\x82\xAC"},
		{u"\U0001F600x", 4, ""},
		{u"\U0001F600x", 5, "\xF0\x9F\x98\x80"},
	};
	for (const auto &c : toUtf8)
	{
		char buf[8];
		memset(buf, 'x', sizeof(buf));
		int written = V_WideToUtf8Bounded(c.wide.c_str(), buf, c.size);
		EXPECT_STREQ(buf, c.expected) << c.size;
		EXPECT_EQ(written, static_cast<int>(strlen(c.expected)) + 1);
		EXPECT_EQ(buf[c.size - 1], '\0');
	}
}

// ---------------------------------------------------------------------------
// Memory

TEST(StrTools, MemoryHelpers)
{
	uint8 a[4] = {1, 2, 3, 4};
	uint8 b[4];
	V_MemCopy(b, a, 4);
	EXPECT_EQ(V_MemCompare(a, b, 4), 0);
	// 0x80 is 128 unsigned but -128 as a signed char; the two comparisons below hold only if bytes
	// compare unsigned.
	b[2] = 0x80;
	EXPECT_EQ(V_MemCompare(a, b, 4), -1);
	EXPECT_EQ(V_MemCompare(b, a, 4), 1);
	// The ranges overlap. The result must be 1, 1, 2, 3; a plain forward copy would spread the
	// first byte and leave 1 at the end.
	V_MemMove(a + 1, a, 3);
	EXPECT_EQ(a[3], 3);
	V_MemSet(a, 9, 2);
	EXPECT_EQ(a[0], 9);
	EXPECT_EQ(a[1], 9);
	EXPECT_EQ(a[2], 2);
}

// ---------------------------------------------------------------------------
// Paths

TEST(StrTools, IsAbsolutePathAndSeparators)
{
	// A letter with a colon is enough, even without a slash after it, and a leading slash of
	// either kind also counts.
	struct
	{
		const char *path;
		bool absolute;
	} cases[] = {{"c:\\x", true}, {"c:", true}, {"/x", true}, {"\\x", true}, {"x/y", false}, {"", false}, {"c", false}};
	for (const auto &c : cases)
		EXPECT_EQ(V_IsAbsolutePath(c.path), c.absolute) << c.path;

	char buf[16];
	strcpy(buf, "a/b\\c/");
	V_SetPathSeparators(buf, '/');
	EXPECT_STREQ(buf, "a/b/c/");
}

TEST(StrTools, AppendAndStripSlash)
{
	// A slash of either kind at the end is accepted as it stands; otherwise a backslash is added.
	// An empty path stays empty, since a lone slash would turn it into the root.
	struct
	{
		const char *in;
		const char *out;
	} cases[] = {{"a", "a\\"}, {"a/", "a/"}, {"a\\", "a\\"}, {"", ""}};
	for (const auto &c : cases)
	{
		char buf[8];
		strcpy(buf, c.in);
		V_AppendSlash(buf, sizeof(buf));
		EXPECT_STREQ(buf, c.out);
	}

	char full[4] = "abc";
	// Three characters, the slash and the terminator need 5 bytes. Lack of room is a fatal error
	// here, not a silent cut.
	EXPECT_FATAL_ERROR(V_AppendSlash(full, sizeof(full)), "V_AppendSlash: ran out of space on abc.");

	// One call removes a single slash, so "a/b//" still ends in one.
	char buf[8] = "a/b//";
	V_StripTrailingSlash(buf);
	EXPECT_STREQ(buf, "a/b/");
	strcpy(buf, "ab");
	V_StripTrailingSlash(buf);
	EXPECT_STREQ(buf, "ab");
}

TEST(StrTools, CutLastPathElementAndStripLastDir)
{
	// The cut falls at the last separator, which goes too, so "a/b/" loses only its slash and
	// "/abc" becomes empty. "abc" has no separator and becomes empty as well, but the
	// one-character "a" is kept.
	struct
	{
		const char *in, *out;
	} cuts[] = {{"a\\b\\c", "a\\b"}, {"a/b/", "a/b"}, {"abc", ""}, {"a", "a"}, {"/abc", ""}, {"", ""}};
	for (const auto &c : cuts)
	{
		char buf[16];
		strcpy(buf, c.in);
		V_CutLastPathElement(buf);
		EXPECT_STREQ(buf, c.out) << c.in;
	}

	// On success the path is rewritten with backslashes and ends in one, and a single element
	// becomes ".\". A path that is already the current directory, or is empty, returns false with
	// its text unchanged, separators included.
	struct
	{
		const char *in;
		bool result;
		const char *out;
	} strips[] = {
		{"a/b\\c", true, "a\\b\\"}, {"a/b/c/", true, "a\\b\\"}, {"tf2/", true, ".\\"}, {"abc", true, ".\\"},
		{"./", false, "./"},        {".\\", false, ".\\"},      {"", false, ""},
	};
	for (const auto &c : strips)
	{
		char buf[16];
		strcpy(buf, c.in);
		EXPECT_EQ(V_StripLastDir(buf, sizeof(buf)), c.result) << c.in;
		EXPECT_STREQ(buf, c.out) << c.in;
	}
}

TEST(StrTools, FileNameParts)
{
	const char *path = "a/b\\c.txt";
	EXPECT_EQ(V_FileNamePart(path), path + 4);
	EXPECT_STREQ(V_FileNamePart("c.txt"), "c.txt");

	// A trailing slash is not taken as the end of the directory, so "a/b/" gives "a/" just as
	// "a/b" does. When there is no directory part, the buffer is set to an empty string along with
	// the false result.
	struct
	{
		const char *path;
		bool result;
		const char *dir;
	} dirs[] = {{"a/b", true, "a/"}, {"a/b/", true, "a/"}, {"/abc", true, "/"}, {"abc", false, ""}, {"/", false, ""}, {"", false, ""}};
	for (const auto &c : dirs)
	{
		char buf[16];
		EXPECT_EQ(V_CopyDirectoryPart(c.path, buf, sizeof(buf)), c.result) << c.path;
		EXPECT_STREQ(buf, c.dir) << c.path;
	}

	// Only a point after the last separator ends the name: in "a.b/c" it belongs to the directory.
	// With several points the last one counts, so "b.c.d" gives "b.c", and ".cfg" has an empty
	// base name.
	struct
	{
		const char *path, *base;
	} bases[] = {{"maps/de_dust.bsp", "de_dust"}, {"a.b/c", "c"}, {"", ""}, {"x/.cfg", ""}, {"file", "file"}, {"a\\b.c.d", "b.c"}};
	for (const auto &c : bases)
	{
		char buf[16];
		V_FileBaseName(c.path, buf, sizeof(buf));
		EXPECT_STREQ(buf, c.base) << c.path;
	}
	char small[4];
	V_FileBaseName("dir/longname.txt", small, sizeof(small));
	EXPECT_STREQ(small, "lon");
}

TEST(StrTools, Extensions)
{
	// A point in a directory name counts here, so "a.b/c" gives "b/c", unlike V_StripExtension
	// below. A point followed by a slash or by the end of the text does not count, which is why
	// "a.b." falls back to its first point.
	struct
	{
		const char *path, *ext;
	} finds[] = {{"a.txt", "txt"}, {"a.", nullptr}, {"a.b/c", "b/c"}, {"a./b", nullptr}, {"noext", nullptr}, {"a.b.", "b."}};
	for (const auto &c : finds)
	{
		const char *ext = V_FindExtension(c.path);
		if (c.ext)
		{
			EXPECT_STREQ(ext, c.ext) << c.path;
		}
		else
		{
			EXPECT_EQ(ext, nullptr) << c.path;
		}
		char buf[16];
		V_CopyExtension(c.path, buf, sizeof(buf));
		EXPECT_STREQ(buf, c.ext ? c.ext : "") << c.path;
	}

	struct
	{
		// Only a point after the last separator starts an extension, so "a.b/c" and "../x" stay
		// whole.
		const char *path, *stripped;
	} strips[] = {{"a/b.txt", "a/b"}, {"a.b/c", "a.b/c"}, {"../x", "../x"}, {"a.tar.gz", "a.tar"}, {".cfg", ""}};
	for (const auto &c : strips)
	{
		char buf[16];
		V_StripExtension(c.path, buf, sizeof(buf));
		EXPECT_STREQ(buf, c.stripped) << c.path;
		strcpy(buf, c.path); // in place
		// Source and destination are the same buffer, so the function must cope with full overlap.
		V_StripExtension(buf, buf, sizeof(buf));
		EXPECT_STREQ(buf, c.stripped) << c.path;
	}

	struct
	{
		// The extension is added only when the file name has none. The point in "dir.d" belongs to
		// the directory and the one that starts ".hidden" does not count, so both paths get
		// ".txt".
		const char *path, *result;
	} defaults[] = {{"file", "file.txt"}, {"file.cfg", "file.cfg"}, {"dir.d/file", "dir.d/file.txt"}, {".hidden", ".hidden.txt"}};
	for (const auto &c : defaults)
	{
		char buf[32];
		strcpy(buf, c.path);
		V_AppendDefaultExtension(buf, ".txt", sizeof(buf));
		EXPECT_STREQ(buf, c.result) << c.path;
	}

	// 12 bytes hold 11 characters. "a/b.toolong" is exactly 11, while "a/b.muchtoolong" is 15 and
	// loses its last 4.
	char buf[12] = "a/b.txt";
	V_ReplaceExtension(buf, ".cfg", sizeof(buf));
	EXPECT_STREQ(buf, "a/b.cfg");
	V_ReplaceExtension(buf, ".longer", sizeof(buf));
	EXPECT_STREQ(buf, "a/b.longer");
	V_ReplaceExtension(buf, ".toolong", sizeof(buf)); // cut to the buffer
	EXPECT_STREQ(buf, "a/b.toolong");
	V_ReplaceExtension(buf, ".muchtoolong", sizeof(buf));
	EXPECT_STREQ(buf, "a/b.muchtoo");
}

TEST(StrTools, ComposePath)
{
	char buf[32];
	// All separators come out as backslashes, and exactly one stands between the two parts whether
	// or not the first already ends in a slash.
	V_ComposePath("a/b", "c/d.txt", buf, sizeof(buf));
	EXPECT_STREQ(buf, "a\\b\\c\\d.txt");
	V_ComposePath("a/", "c", buf, sizeof(buf));
	EXPECT_STREQ(buf, "a\\c");
	V_ComposePath("dir", "file", buf, 8);
	EXPECT_STREQ(buf, "dir\\fil");
}

TEST(StrTools, RemoveDotSlashes)
{
	// A ".." removes the element before it and fails when there is none, in a relative path as
	// well as at a root or drive. Only elements that are exactly "." or ".." are special, so "..."
	// and "..b" are ordinary names. A null expected text marks rows where the buffer is not
	// checked after a failure.
	struct
	{
		const char *in;
		bool result;
		const char *out;
	} cases[] = {
		{"c:\\a\\.\\b\\..\\c", true, "c:\\a\\c"},
		{"..\\a", false, nullptr},
		{"./a/./b", true, "a\\b"},
		{"a/b/.", true, "a\\b"},
		{"/a/b/../../c", true, "\\c"},
		{"/a/b/..", true, "\\a"},
		{"c:\\a\\..\\..\\b", false, nullptr},
		{"/..", false, nullptr},
		{"a/.../b", true, "a\\...\\b"},
		{"a/..b/c", true, "a\\..b\\c"},
		{"name./x", true, "name.\\x"}, // a '.' ending an element name stays
		{"..\\./x", false, nullptr},
		{"", true, ""},
	};
	for (const auto &c : cases)
	{
		char buf[32];
		strcpy(buf, c.in);
		EXPECT_EQ(V_RemoveDotSlashes(buf), c.result) << c.in;
		if (c.out)
		{
			EXPECT_STREQ(buf, c.out) << c.in;
		}
	}
}

TEST(StrTools, MakeAbsolutePath)
{
	char buf[512];
	// An absolute path is used without any base; dots are resolved and slashes turned into
	// backslashes.
	V_MakeAbsolutePath(buf, sizeof(buf), "c:/a/../b/./c.txt");
	EXPECT_STREQ(buf, "c:\\b\\c.txt");
	V_MakeAbsolutePath(buf, sizeof(buf), "x/../y.txt", "/base/dir");
	EXPECT_STREQ(buf, "\\base\\dir\\y.txt");

	char cwd[512];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	std::string expected = cwd;
	// The results use backslashes throughout, so the directory from getcwd is converted before
	// comparing.
	for (char &ch : expected)
		ch = ch == '/' ? '\\' : ch;
	V_MakeAbsolutePath(buf, sizeof(buf), "file.txt");
	EXPECT_EQ(std::string(buf), expected + "\\file.txt");
	// A relative base is itself taken from the working directory, and ".." is resolved after
	// joining, so it climbs from rel/sub to rel.
	V_MakeAbsolutePath(buf, sizeof(buf), "file.txt", "rel/sub");
	EXPECT_EQ(std::string(buf), expected + "\\rel\\sub\\file.txt");
	V_MakeAbsolutePath(buf, sizeof(buf), "../file.txt", "rel/sub");
	EXPECT_EQ(std::string(buf), expected + "\\rel\\file.txt");

	EXPECT_FATAL_ERROR(V_MakeAbsolutePath(buf, sizeof(buf), "/a/../../b"), "V_MakeAbsolutePath: tried to \"..\" past the root.");
	// This relies on a working directory longer than one character, since "/" and its terminator
	// would fit in 2 bytes.
	EXPECT_FATAL_ERROR(V_MakeAbsolutePath(buf, 2, "file.txt"), "V_MakeAbsolutePath: _getcwd failed.");
}

// Under a Latin-1 locale the C library folds 0xC4 and 0xE4 together; the
// foundation library's case folding stays ASCII whatever the locale.
TEST(StrTools, CaseFoldingIgnoresTheLocale)
{
	const char *candidates[] = {"de_DE.ISO-8859-1", "de_DE", "en_US.ISO-8859-1", "en_US"};
	const char *found = nullptr;
	for (const char *candidate : candidates)
	{
		// A successful setlocale is not enough: a name such as "de_DE" may select another
		// encoding, in which tolower leaves 0xC4 alone and the test would prove nothing.
		if (setlocale(LC_CTYPE, candidate) && tolower(0xC4) == 0xE4)
		{
			found = candidate;
			break;
		}
	}
	if (!found)
	{
		// A rejected candidate may still have been set by the loop, so the locale is restored
		// before skipping.
		setlocale(LC_CTYPE, "C");
		GTEST_SKIP() << "no Latin-1 locale is installed";
	}
	// The literal is split because a hex escape takes in all hex digits that follow; "\xC4Bc"
	// would read 'B' and 'c' as part of the number.
	char text[] = "\xC4" "Bc";
	EXPECT_EQ(V_FindNoCase(text, "\xE4"), nullptr);
	EXPECT_EQ(V_FindNoCase(text, "bC"), text + 1);
	EXPECT_STREQ(V_ToLower(text), "\xC4" "bc");
	// The hashes must fold the same letters as the comparisons, or texts that compare as different
	// would be folded together by their hashes.
	EXPECT_NE(Hash32_TextNoCase("\xC4"), Hash32_TextNoCase("\xE4"));
	EXPECT_NE(Hash16_TextNoCase("\xC4"), Hash16_TextNoCase("\xE4"));
	// The locale belongs to the whole process and would otherwise carry over into tests that run
	// later.
	setlocale(LC_CTYPE, "C");
}
