/*
 * Exercises a byte buffer that works in binary or text mode, over memory it owns or over a
 * caller's block. Most tests write values, read them back and then check the read position, the
 * highest written position and the error flags, since a failed call is reported through those
 * flags. Reads and writes keep separate positions, so a test can read what it has just written
 * without seeking. Text parsing runs over exact-size heap copies with no terminator, which makes a
 * read beyond the data detectable.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "tier1/utlbytebuffer.h"

namespace
{
// Takes everything up to the highest written position, not the current one, so seeking back does
// not shorten the result. The explicit length keeps embedded zero bytes.
std::string Contents(const CUtlByteBuffer &buf)
{
	return std::string(static_cast<const char *>(buf.Base()), static_cast<size_t>(buf.TellMaxPut()));
}

// A read-only text buffer over an exact-size heap copy of the text, without
// a terminator, so that any read past the data is caught by the sanitizers.
struct UnterminatedText
{
	// An empty text still allocates one byte, because malloc(0) may return null.
	explicit UnterminatedText(const std::string &text, int flags = CUtlByteBuffer::TEXT_BUFFER | CUtlByteBuffer::READ_ONLY)
		: mem(static_cast<char *>(malloc(text.size() ? text.size() : 1)), free), buf(nullptr, 0, 0)
	{
		memcpy(mem.get(), text.data(), text.size());
		// The text length is passed both as the capacity and as the amount of data, so the whole
		// text is readable and no room is left for a terminator.
		buf.SetExternalBuffer(mem.get(), static_cast<int>(text.size()), static_cast<int>(text.size()), flags);
	}
	std::unique_ptr<char, decltype(&free)> mem;
	// Points into mem, so it is declared after it: members are destroyed in reverse order, and the
	// buffer goes before its memory is freed.
	CUtlByteBuffer buf;
};
} // namespace

TEST(UtlByteBuffer, ConstructionAndTerminator)
{
	CUtlByteBuffer owned(0, 16, 0);
	EXPECT_EQ(owned.TellMaxPut(), 0);
	EXPECT_EQ(static_cast<const char *>(owned.Base())[0], '\0');

	char mem[8];
	memset(mem, 'x', sizeof(mem));
	// A writable external block starts out empty and is terminated at once, which overwrites its
	// first byte. The read-only block below counts all its bytes as data instead.
	CUtlByteBuffer writable(mem, sizeof(mem), 0);
	EXPECT_EQ(writable.TellMaxPut(), 0);
	EXPECT_EQ(mem[0], '\0');

	const char text[] = "abc";
	CUtlByteBuffer readOnly(text, 3, CUtlByteBuffer::READ_ONLY);
	EXPECT_EQ(readOnly.TellMaxPut(), 3);
	EXPECT_TRUE(readOnly.IsReadOnly());

	CUtlByteBuffer ext(0, 0, 0);
	memset(mem, 'x', sizeof(mem));
	// Here the third argument says how many bytes are already data: with 3, writing continues at 3
	// and the terminator lands in mem[3].
	ext.SetExternalBuffer(mem, sizeof(mem), 3, CUtlByteBuffer::TEXT_BUFFER);
	EXPECT_EQ(ext.TellMaxPut(), 3);
	EXPECT_EQ(ext.TellPut(), 3);
	EXPECT_EQ(mem[3], '\0');
	// An initial count of -1 gives an empty buffer, so the first read fails.
	ext.SetExternalBuffer(mem, sizeof(mem), -1, 0);
	EXPECT_EQ(ext.TellMaxPut(), 0);
	EXPECT_EQ(ext.GetChar(), 0);
	EXPECT_FALSE(ext.IsValid());
}

TEST(UtlByteBuffer, BinaryValuesRoundTripLittleEndian)
{
	CUtlByteBuffer buf;
	buf.PutChar('z');
	buf.PutUnsignedChar(200);
	buf.WriteInt16(-12345);
	buf.PutInt(0x01020304);
	buf.PutUnsignedInt(0xDEADBEEFu);
	buf.PutFloat(-2.25f);
	buf.PutDouble(3.141592653589793);
	buf.PutText("str");
	// In binary mode a null string is stored as a lone zero byte, the final 1 in the sum below,
	// and reads back as an empty string.
	buf.PutText(nullptr);
	EXPECT_EQ(buf.TellMaxPut(), 1 + 1 + 2 + 4 + 4 + 4 + 8 + 4 + 1);

	const unsigned char *p = static_cast<const unsigned char *>(buf.Base());
	// The int starts at offset 1 + 1 + 2 = 4, lowest byte first.
	EXPECT_EQ(p[4], 0x04);
	EXPECT_EQ(p[7], 0x01);

	EXPECT_EQ(buf.GetChar(), 'z');
	EXPECT_EQ(buf.GetUnsignedChar(), 200);
	EXPECT_EQ(buf.ReadInt16(), -12345);
	EXPECT_EQ(buf.ReadInt32(), 0x01020304);
	EXPECT_EQ(buf.GetUnsignedInt(), 0xDEADBEEFu);
	EXPECT_EQ(buf.GetFloat(), -2.25f);
	EXPECT_EQ(buf.GetDouble(), 3.141592653589793);
	char s[8];
	buf.ReadString(s, sizeof(s));
	EXPECT_STREQ(s, "str");
	buf.ReadString(s, sizeof(s));
	EXPECT_STREQ(s, "");
	EXPECT_TRUE(buf.IsValid());

	// Past the end: 0 and the read-overflow bit, which a seek clears.
	EXPECT_EQ(buf.ReadInt32(), 0);
	EXPECT_EQ(buf.GetErrorFlags(), CUtlByteBuffer::GET_OVERFLOW);
	buf.SeekRead(CUtlByteBuffer::SEEK_HEAD, 4);
	EXPECT_TRUE(buf.IsValid());
	EXPECT_EQ(buf.ReadInt32(), 0x01020304);
	// Five bytes before the end of 29 is offset 24, where "str" with its zero byte starts; the
	// null string takes the last byte.
	buf.SeekRead(CUtlByteBuffer::SEEK_TAIL, 5);
	buf.ReadString(s, sizeof(s));
	EXPECT_STREQ(s, "str");
	buf.SeekRead(CUtlByteBuffer::SEEK_CURRENT, 100);
	EXPECT_FALSE(buf.IsValid());
}

TEST(UtlByteBuffer, SwapBytesReversesWritesOnly)
{
	CUtlByteBuffer buf;
	buf.SetSwapBytes(true);
	buf.PutInt(0x01020304);
	buf.WriteInt16(0x0506);
	buf.PutChar(7);
	const unsigned char expected[] = {1, 2, 3, 4, 5, 6, 7};
	ASSERT_EQ(buf.TellMaxPut(), 7);
	EXPECT_EQ(memcmp(buf.Base(), expected, 7), 0);
	// The readers take the bytes as stored.
	EXPECT_EQ(buf.ReadInt32(), 0x04030201);
}

TEST(UtlByteBuffer, TextValues)
{
	CUtlByteBuffer buf(0, 0, CUtlByteBuffer::TEXT_BUFFER);
	buf.PutFloat(1.5f);
	// Numbers are written without a separator, so without these blanks neighbouring values would
	// run together and could not be read back.
	buf.PutChar(' ');
	buf.PutDouble(-0.25);
	buf.PutChar(' ');
	buf.PutInt(-42);
	buf.PutChar(' ');
	buf.PutUnsignedInt(4000000000u);
	buf.PutChar(' ');
	buf.WriteInt16(-7);
	buf.PutChar(' ');
	// In text mode an unsigned char is written as a number, three digits here, while PutChar
	// writes the character itself.
	buf.PutUnsignedChar(255);
	EXPECT_EQ(Contents(buf), "1.500000 -0.250000 -42 4000000000 -7 255");
	// The terminator sits just past the data and is not counted by TellMaxPut.
	EXPECT_EQ(static_cast<const char *>(buf.Base())[buf.TellMaxPut()], '\0');

	EXPECT_EQ(buf.GetFloat(), 1.5f);
	EXPECT_EQ(buf.GetDouble(), -0.25);
	EXPECT_EQ(buf.ReadInt32(), -42);
	EXPECT_EQ(buf.GetUnsignedInt(), 4000000000u);
	EXPECT_EQ(buf.ReadInt16(), -7);
	EXPECT_EQ(buf.GetUnsignedChar(), 255);
	EXPECT_TRUE(buf.IsValid());
	EXPECT_EQ(buf.ReadInt32(), 0);
	EXPECT_FALSE(buf.IsValid());
}

TEST(UtlByteBuffer, NumbersFromUnterminatedMemoryStayInside)
{
	struct Case
	{
		const char *text;
		double value;
	} cases[] = {{"123", 123}, {"  -9", -9}, {"1.5", 1.5}, {"7e", 7}, {"2.5e+", 2.5}};
	// "7e" and "2.5e+" end in an unfinished exponent, so the parser has to fall back to the digits
	// before it without looking beyond the last byte. The integer reader stops at the decimal
	// point: "1.5" gives 1.
	for (const Case &c : cases)
	{
		UnterminatedText a(c.text);
		EXPECT_EQ(a.buf.GetDouble(), c.value) << c.text;
		// A second buffer is needed because the first read has moved the position of a.
		UnterminatedText b(c.text);
		EXPECT_EQ(b.buf.ReadInt32(), static_cast<int>(c.value)) << c.text;
	}

	// Only white space left: the data is used up.
	UnterminatedText ws("5   ");
	EXPECT_EQ(ws.buf.ReadInt32(), 5);
	EXPECT_EQ(ws.buf.ReadInt32(), 0);
	EXPECT_FALSE(ws.buf.IsValid());

	// Not a number: 0, nothing consumed.
	UnterminatedText word("abc");
	EXPECT_EQ(word.buf.ReadInt32(), 0);
	EXPECT_EQ(word.buf.TellGet(), 0);
}

TEST(UtlByteBuffer, ReadOnlyAndFixedExternalRefuseWrites)
{
	const char text[] = "data";
	CUtlByteBuffer readOnly(text, 4, CUtlByteBuffer::READ_ONLY);
	readOnly.PutInt(1);
	readOnly.PutText("x");
	EXPECT_EQ(readOnly.TellMaxPut(), 4);
	EXPECT_STREQ(text, "data");
	EXPECT_EQ(readOnly.GetErrorFlags() & CUtlByteBuffer::PUT_OVERFLOW, CUtlByteBuffer::PUT_OVERFLOW);

	char mem[6];
	CUtlByteBuffer fixed(mem, sizeof(mem), CUtlByteBuffer::TEXT_BUFFER);
	fixed.PutText("abcd");
	EXPECT_TRUE(fixed.IsValid());
	EXPECT_STREQ(mem, "abcd");
	// Seven characters do not fit in the 6 bytes. The put is refused as a whole rather than cut,
	// so the data stays at 4.
	fixed.PutText("efg");
	EXPECT_EQ(fixed.GetErrorFlags(), CUtlByteBuffer::PUT_OVERFLOW);
	EXPECT_EQ(fixed.TellMaxPut(), 4);
	// Two bytes are still unused, yet with the overflow bit set even a one-byte write is refused.
	EXPECT_FALSE(fixed.CanWrite(1));

	// Exactly filling the block: the terminator does not fit, and that is
	// not an error.
	char exact[4];
	CUtlByteBuffer full(exact, sizeof(exact), 0);
	full.PutInt(0x11223344);
	EXPECT_TRUE(full.IsValid());
	EXPECT_EQ(full.TellMaxPut(), 4);

	// With flag 0x2 the block is copied into owned memory that grows.
	char small[4] = {'w', 'x', 'y', 'z'};
	CUtlByteBuffer growable(small, sizeof(small), CUtlByteBuffer::TEXT_BUFFER | CUtlByteBuffer::EXTERNAL_GROWABLE);
	growable.PutText("abcdefghij");
	EXPECT_TRUE(growable.IsValid());
	EXPECT_FALSE(growable.IsExternallyAllocated());
	EXPECT_EQ(Contents(growable), "abcdefghij");
	// The first byte is left out because opening a writable external block may put a terminator
	// there, as the constructor test shows.
	EXPECT_EQ(memcmp(small + 1, "xyz", 3), 0);
}

TEST(UtlByteBuffer, WriteOverflowCallbackRefusal)
{
	CUtlByteBuffer buf(0, 4, 0);
	// The write callback decides whether the buffer may grow; returning false turns a put that
	// needs more room into an overflow.
	buf.SetOverflowFuncs(CUtlByteBuffer::DefaultGetOverflow, [](CUtlByteBuffer *, int) { return false; });
	// The int fills the 4 bytes exactly. The missing room for a terminator is no error, but the
	// next char needs a fifth byte and fails.
	buf.PutInt(5);
	EXPECT_TRUE(buf.IsValid());
	buf.PutChar(1);
	EXPECT_EQ(buf.GetErrorFlags(), CUtlByteBuffer::PUT_OVERFLOW);
	EXPECT_EQ(buf.TellMaxPut(), 4);
}

TEST(UtlByteBuffer, Indentation)
{
	CUtlByteBuffer buf(0, 0, CUtlByteBuffer::TEXT_BUFFER);
	buf.PushTab();
	buf.PushTab();
	// Tabs go in front of the first character after a newline, so "a" at the very start gets none
	// and "b" gets two.
	buf.PutText("a\nb");
	EXPECT_EQ(Contents(buf), "a\n\t\tb");
	// The newline comes last, so no tabs are written yet. They appear only when "d" follows, which
	// keeps blank indentation off the end of the text.
	buf.PutText("c\n");
	EXPECT_EQ(Contents(buf), "a\n\t\tbc\n");
	buf.PutText("d");
	EXPECT_EQ(Contents(buf), "a\n\t\tbc\n\t\td");
	buf.PutChar('\n');
	buf.PutChar('e');
	EXPECT_EQ(Contents(buf), "a\n\t\tbc\n\t\td\n\t\te");

	CUtlByteBuffer noTabs(0, 0, CUtlByteBuffer::TEXT_BUFFER | CUtlByteBuffer::AUTO_TABS_DISABLED);
	noTabs.PushTab();
	// With the flag set, neither the newline nor the direct PutTabs call below writes tabs,
	// although the level is 1.
	noTabs.PutText("a\nb");
	noTabs.PutTabs();
	EXPECT_EQ(Contents(noTabs), "a\nb");
}

TEST(UtlByteBuffer, ReadStringCutsAndConsumes)
{
	UnterminatedText t("   hello next");
	char s[4];
	t.buf.ReadString(s, sizeof(s));
	EXPECT_STREQ(s, "hel");
	// Three blanks and the five letters of "hello" are consumed, though only three letters fit in
	// s.
	EXPECT_EQ(t.buf.TellGet(), 8);
	t.buf.ReadString(s, sizeof(s));
	EXPECT_STREQ(s, "nex");
	// Reaching the end exactly is no error; the next read, which finds nothing, sets one.
	EXPECT_TRUE(t.buf.IsValid());
	t.buf.ReadString(s, sizeof(s));
	EXPECT_STREQ(s, "");
	EXPECT_FALSE(t.buf.IsValid());

	// A zero-size destination gets nothing, but the string is consumed.
	UnterminatedText z("  word rest");
	char guard = 'G';
	z.buf.ReadString(&guard, 0);
	EXPECT_EQ(guard, 'G');
	EXPECT_EQ(z.buf.TellGet(), 6);
	z.buf.ReadLine(&guard, 0);
	EXPECT_EQ(guard, 'G');
	// The rest of the line, " rest", is consumed as well: 6 + 5 = 11.
	EXPECT_EQ(z.buf.TellGet(), 11);

	// Binary: the zero byte belongs to the string; a cut string is consumed
	// whole.
	CUtlByteBuffer bin;
	bin.PutText("abcdef");
	bin.PutText("gh");
	bin.ReadString(s, sizeof(s));
	EXPECT_STREQ(s, "abc");
	EXPECT_EQ(bin.TellGet(), 7);
	bin.ReadString(s, sizeof(s));
	EXPECT_STREQ(s, "gh");
	EXPECT_TRUE(bin.IsValid());

	// Any error empties the destination.
	CUtlByteBuffer ro("xy", 2, CUtlByteBuffer::READ_ONLY);
	// The refused write sets an error bit, and the read that follows then gives an empty string
	// although "xy" is still unread.
	ro.PutChar('a');
	ro.ReadString(s, sizeof(s));
	EXPECT_STREQ(s, "");
}

TEST(UtlByteBuffer, ReadLineKeepsNewline)
{
	UnterminatedText t("one\ntwo three\n\nlast");
	char s[64];
	// The last line has no newline and is returned as it stands.
	const char *expected[] = {"one\n", "two three\n", "\n", "last"};
	for (const char *e : expected)
	{
		t.buf.ReadLine(s, sizeof(s));
		EXPECT_STREQ(s, e);
	}
	EXPECT_TRUE(t.buf.IsValid());
	t.buf.ReadLine(s, sizeof(s));
	EXPECT_FALSE(t.buf.IsValid());

	UnterminatedText cut("abcdef\nx");
	cut.buf.ReadLine(s, 4);
	EXPECT_STREQ(s, "abc");
	// The cut line is consumed with its newline, so the next read would start at "x".
	EXPECT_EQ(cut.buf.TellGet(), 7);
}

TEST(UtlByteBuffer, PeekLengths)
{
	UnterminatedText t("  word\tnext\n");
	EXPECT_EQ(t.buf.PeekWhiteSpace(0), 2);
	// The string and line lengths include room for a terminator, so they can serve as destination
	// sizes: "word" gives 4 + 1, leaving out the blanks before it, and the line gives 12 + 1 with
	// its blanks and newline.
	EXPECT_EQ(t.buf.PeekStringLength(), 5);
	EXPECT_EQ(t.buf.PeekLineLength(), 13);
	EXPECT_TRUE(t.buf.PeekStringMatch(2, "word", 4));
	// Offset 10 is the final "t" of "next", so fewer than four characters remain to compare.
	EXPECT_FALSE(t.buf.PeekStringMatch(10, "next", 4));
	EXPECT_EQ(t.buf.TellGet(), 0);
	EXPECT_TRUE(t.buf.IsValid());

	// Runs that cross the 128-byte chunks, and runs cut by the end.
	std::string longWord(300, 'q');
	UnterminatedText l(longWord);
	EXPECT_EQ(l.buf.PeekStringLength(), 301);
	EXPECT_EQ(l.buf.PeekLineLength(), 301);
	UnterminatedText blanks("   ");
	// With only blanks there is no string, hence 0 and not 1, while the line still counts its
	// three blanks and the terminator.
	EXPECT_EQ(blanks.buf.PeekStringLength(), 0);
	EXPECT_EQ(blanks.buf.PeekLineLength(), 4);

	CUtlByteBuffer bin;
	bin.PutText("ab cd");
	// In binary mode a blank does not end a string; the zero byte does, and it is counted.
	EXPECT_EQ(bin.PeekStringLength(), 6);

	int n = 100;
	// The wanted count is cut to what remains: 6 bytes of data less offset 2 leaves 4.
	EXPECT_TRUE(bin.PeekAvailable(2, n));
	EXPECT_EQ(n, 4);
	n = 1;
	EXPECT_FALSE(bin.PeekAvailable(6, n));
	// Peeking beyond the data reports failure through its result and sets no error bit, unlike
	// GetBytes below.
	EXPECT_EQ(bin.PeekRead(7), nullptr);
	EXPECT_TRUE(bin.IsValid());

	char out[16];
	// Takes what is there when fewer bytes remain than asked for.
	EXPECT_EQ(bin.GetUpTo(out, 16), 6);
	EXPECT_FALSE(bin.GetBytes(out, 1));
	EXPECT_FALSE(bin.IsValid());
}

TEST(UtlByteBuffer, DelimitedStrings)
{
	CUtlCharConversion *cstr = CUtlByteBuffer::GetCStringConversion();
	CUtlCharConversion *noEsc = CUtlByteBuffer::GetNoEscConversion();
	char s[32];

	struct Case
	{
		const char *text;
		bool cstring;
		// A std::string with an explicit length, because one expected result contains a zero byte:
		// an unknown escape yields 0 and its letter then follows as plain text. Without escapes, a
		// backslash does not protect the quote after it, so that string ends there.
		std::string expected;
	} cases[] = {
		{"  \"a\\nb\"", true, "a\nb"},
		{"\"a\\nb\"", false, "a\\nb"},
		{"\"a\\qb\"", true, std::string("a\0qb", 4)},
		{"\"\\\"\\\\\\t\\?\\'\\a\\b\\f\\v\\r\"", true, "\"\\\t?'\a\b\f\v\r"},
		{"\"x\\\"", false, "x\\"},
	};
	for (const Case &c : cases)
	{
		UnterminatedText t(c.text);
		// The filler makes a missing terminator visible, since the comparison below covers size()
		// + 1 bytes.
		memset(s, 'X', sizeof(s));
		t.buf.GetDelimitedString(c.cstring ? cstr : noEsc, s, sizeof(s));
		EXPECT_EQ(memcmp(s, c.expected.c_str(), c.expected.size() + 1), 0) << c.text;
	}

	// An unknown escape gives 0 and the character is read next.
	UnterminatedText q("\\q");
	EXPECT_EQ(q.buf.GetDelimitedChar(cstr), '\0');
	EXPECT_EQ(q.buf.GetChar(), 'q');
	// An escape at the end of the data gives 0.
	UnterminatedText e("\\");
	EXPECT_EQ(e.buf.GetDelimitedChar(cstr), '\0');

	// No delimiter: nothing read, destination untouched.
	UnterminatedText bare("  word");
	strcpy(s, "keep");
	bare.buf.GetDelimitedString(cstr, s, sizeof(s));
	EXPECT_STREQ(s, "keep");
	// The leading blanks are consumed even though no delimiter follows them.
	EXPECT_EQ(bare.buf.TellGet(), 2);

	// Cut to size - 1, the rest of the string consumed; an unterminated
	// string reads to the end.
	UnterminatedText cut("\"abcdef\" next");
	cut.buf.GetDelimitedString(cstr, s, 4);
	EXPECT_STREQ(s, "abc");
	// Six letters and two quotes make 8; the blank before "next" stays unread.
	EXPECT_EQ(cut.buf.TellGet(), 8);
	UnterminatedText open("\"abc");
	open.buf.GetDelimitedString(cstr, s, sizeof(s));
	EXPECT_STREQ(s, "abc");
	// The text is still delivered, but running out of data before the closing quote sets an error.
	EXPECT_FALSE(open.buf.IsValid());

	UnterminatedText len(" \"a\\tbc\" ");
	// An escape counts as the one character it stands for: a, tab, b and c plus the terminator
	// make 5.
	EXPECT_EQ(len.buf.PeekDelimitedStringLength(cstr), 5);
	EXPECT_EQ(len.buf.TellGet(), 0);
}

TEST(UtlByteBuffer, PutDelimitedStringRoundTrip)
{
	CUtlCharConversion *cstr = CUtlByteBuffer::GetCStringConversion();
	const char original[] = "q\"uo\\te\n\ttab?'\a\b\f\v\r end";
	CUtlByteBuffer buf(0, 0, CUtlByteBuffer::TEXT_BUFFER);
	buf.PutDelimitedString(cstr, original);
	EXPECT_EQ(Contents(buf), "\"q\\\"uo\\\\te\\n\\ttab\\?\\'\\a\\b\\f\\v\\r end\"");
	char s[64];
	buf.GetDelimitedString(cstr, s, sizeof(s));
	EXPECT_STREQ(s, original);

	// The no-escape conversion writes characters as they are.
	CUtlByteBuffer raw(0, 0, CUtlByteBuffer::TEXT_BUFFER);
	// 0x7f is this conversion's own escape character, and it too is written unchanged.
	raw.PutDelimitedString(CUtlByteBuffer::GetNoEscConversion(), "a\\b\x7f");
	EXPECT_EQ(Contents(raw), "\"a\\b\x7f\"");

	// Binary mode: plain text with its zero byte.
	CUtlByteBuffer bin;
	bin.PutDelimitedString(cstr, "a\n");
	EXPECT_EQ(Contents(bin), std::string("a\n\0", 3));
}

TEST(UtlByteBuffer, ConversionTables)
{
	CUtlCharConversion *cstr = CUtlByteBuffer::GetCStringConversion();
	EXPECT_EQ(cstr->GetEscapeChar(), '\\');
	EXPECT_STREQ(cstr->GetDelimiter(), "\"");
	EXPECT_EQ(cstr->GetDelimiterLength(), 1);
	EXPECT_EQ(cstr->MaxConversionLength(), 1);
	// The conversion string leaves out the escape character; the length is 0 for a character that
	// needs no escape.
	EXPECT_STREQ(cstr->GetConversionString('\n'), "n");
	EXPECT_EQ(cstr->GetConversionLength('x'), 0);
	int len = -1;
	EXPECT_EQ(cstr->FindConversion("t", &len), '\t');
	EXPECT_EQ(len, 1);
	// A length of 0 tells the caller that nothing matched, so the character after the escape is
	// still to be read.
	EXPECT_EQ(cstr->FindConversion("z", &len), '\0');
	EXPECT_EQ(len, 0);

	CUtlCharConversion *noEsc = CUtlByteBuffer::GetNoEscConversion();
	EXPECT_EQ(noEsc->GetEscapeChar(), '\x7f');
	EXPECT_EQ(noEsc->FindConversion("", &len), '\0');
	EXPECT_EQ(len, 0);

	// The base conversion searches the pair list in order.
	const CUtlCharConversion::ConversionArray_t pairs[] = {{'<', "lt;"}, {'&', "amp;"}};
	CUtlCharConversion xml('&', "'", 2, pairs);
	EXPECT_EQ(xml.MaxConversionLength(), 4);
	// The match is on the start of the text, so the trailing "x" does not matter, and the length
	// tells how far to skip.
	EXPECT_EQ(xml.FindConversion("amp;x", &len), '&');
	EXPECT_EQ(len, 4);
	UnterminatedText t("'a&lt;b&amp;' ");
	char s[16];
	t.buf.GetDelimitedString(&xml, s, sizeof(s));
	EXPECT_STREQ(s, "a<b&");
}

TEST(UtlByteBuffer, ScanFormatted)
{
	UnterminatedText t(" 12 -3.5 ff 4000000000 Zrest");
	int i = 0, x = 0;
	float f = 0;
	unsigned u = 0;
	char c = 0;
	EXPECT_EQ(t.buf.ScanFormatted("%d %f %x %u %c", &i, &f, &x, &u, &c), 5);
	EXPECT_EQ(i, 12);
	EXPECT_EQ(f, -3.5f);
	EXPECT_EQ(x, 255);
	EXPECT_EQ(u, 4000000000u);
	EXPECT_EQ(c, 'Z');

	// A width bounds "%s"; a bare "%s" stores nothing and ends the scan.
	UnterminatedText s("key=averyveryverylongvalue 7");
	char small[8];
	memset(small, 'X', sizeof(small));
	int n = 0;
	// Seven characters and the terminator fill small exactly. The rest of the word is skipped too,
	// otherwise "%d" would meet letters instead of 7.
	EXPECT_EQ(s.buf.ScanFormatted("key=%7s %d", small, &n), 2);
	EXPECT_STREQ(small, "averyve");
	EXPECT_EQ(n, 7);
	UnterminatedText bare("word 5");
	char guard[2] = {'G', 'G'};
	n = 0;
	EXPECT_EQ(bare.buf.ScanFormatted("%s %d", guard, &n), 0);
	EXPECT_EQ(guard[0], 'G');
	EXPECT_EQ(bare.buf.TellGet(), 0);

	struct Stop
	{
		const char *text, *format;
		// The number of values stored before the scan stopped.
		int expected;
	} stops[] = {
		{"1,2", "%d;%d", 1},   // literal mismatch
		{"1 x", "%d %d", 1},   // number that does not parse
		{"1 2", "%d %q", 1},   // unknown conversion
		{"1", "%d %d", 1},     // end of data
		{"12", "%1d", 0},      // widths only for strings
	};
	for (const Stop &st : stops)
	{
		UnterminatedText b(st.text);
		int a = 0, d = 0;
		EXPECT_EQ(b.buf.ScanFormatted(st.format, &a, &d), st.expected) << st.text << " / " << st.format;
	}

	CUtlByteBuffer bin;
	bin.PutInt(1);
	// Scanning works on text only; a binary buffer stores nothing.
	EXPECT_EQ(bin.ScanFormatted("%d", &n), 0);
}

TEST(UtlByteBuffer, CommentsAndTokens)
{
	UnterminatedText t("// comment\n  key");
	EXPECT_TRUE(t.buf.EatCppComment());
	EXPECT_FALSE(t.buf.EatCppComment());
	t.buf.EatWhiteSpace();
	// Index 13 is the "k": ten characters of comment, the newline and two blanks.
	EXPECT_EQ(t.buf.TellGet(), 13);
	UnterminatedText end("//unterminated");
	EXPECT_TRUE(end.buf.EatCppComment());
	EXPECT_EQ(end.buf.TellGet(), 14);
	EXPECT_TRUE(end.buf.IsValid());

	UnterminatedText g("abc <TAG> def");
	// The search ignores case and leaves the read position just after the token; a failed search
	// does not move it.
	EXPECT_TRUE(g.buf.GetToken("<tag>"));
	EXPECT_EQ(g.buf.TellGet(), 9);
	EXPECT_FALSE(g.buf.GetToken("missing"));
	EXPECT_EQ(g.buf.TellGet(), 9);

	char s[8];
	UnterminatedText p("  BEGIN   value text  END rest");
	// The blank in "begin " matches the whole run of three. The value is cut to 7 characters for
	// s, but reading still goes on past "END", to 25.
	EXPECT_TRUE(p.buf.ParseToken("begin ", "end", s, sizeof(s)));
	EXPECT_STREQ(s, "value t");
	EXPECT_EQ(p.buf.TellGet(), 25);
	UnterminatedText bad("  start x");
	EXPECT_FALSE(bad.buf.ParseToken("begin", "end", s, sizeof(s)));
	EXPECT_STREQ(s, "");
	// A failed parse gives back even the skipped blanks. The same holds below, where the start
	// matches but the end is missing.
	EXPECT_EQ(bad.buf.TellGet(), 0);
	UnterminatedText noEnd("begin x");
	EXPECT_FALSE(noEnd.buf.ParseToken("begin", "end", s, sizeof(s)));
	EXPECT_EQ(noEnd.buf.TellGet(), 0);
}

TEST(UtlByteBuffer, ConvertCRLF)
{
	CUtlByteBuffer crlf(0, 0, CUtlByteBuffer::TEXT_BUFFER | CUtlByteBuffer::CONTAINS_CRLF);
	crlf.PutText("a\r\nb\rc\r\nd");
	// Position 7 is the newline of the second pair. Two carriage returns before it are dropped, so
	// it maps to 5, and the write position goes from 9 to 7. The lone carriage return after "b" is
	// kept.
	crlf.SeekRead(CUtlByteBuffer::SEEK_HEAD, 7);
	CUtlByteBuffer lf(0, 0, CUtlByteBuffer::TEXT_BUFFER);
	lf.PutText("old contents");
	EXPECT_TRUE(crlf.ConvertCRLF(lf));
	EXPECT_EQ(Contents(lf), "a\nb\rc\nd");
	EXPECT_EQ(lf.TellGet(), 5);
	EXPECT_EQ(lf.TellPut(), 7);

	CUtlByteBuffer back(0, 0, CUtlByteBuffer::TEXT_BUFFER | CUtlByteBuffer::CONTAINS_CRLF);
	// One newline precedes position 2 and gains a carriage return, so the position becomes 3.
	lf.SeekRead(CUtlByteBuffer::SEEK_HEAD, 2);
	EXPECT_TRUE(lf.ConvertCRLF(back));
	EXPECT_EQ(Contents(back), "a\r\nb\rc\r\nd");
	EXPECT_EQ(back.TellGet(), 3);
	EXPECT_EQ(back.TellPut(), 9);

	CUtlByteBuffer same(0, 0, CUtlByteBuffer::TEXT_BUFFER);
	// Both buffers use the same line ends, so there is nothing to convert. The next case fails
	// because its destination is not in text mode.
	EXPECT_FALSE(lf.ConvertCRLF(same));
	CUtlByteBuffer bin(0, 0, CUtlByteBuffer::CONTAINS_CRLF);
	EXPECT_FALSE(lf.ConvertCRLF(bin));

	// A destination that cannot hold the result reports failure.
	char mem[4];
	CUtlByteBuffer tooSmall(mem, sizeof(mem), CUtlByteBuffer::TEXT_BUFFER | CUtlByteBuffer::CONTAINS_CRLF);
	EXPECT_FALSE(lf.ConvertCRLF(tooSmall));
}

TEST(UtlByteBuffer, CapacityPositionsAndPurge)
{
	CUtlByteBuffer buf;
	buf.EnsureCapacity(10);
	// One byte more than requested, for the terminator.
	EXPECT_EQ(buf.Size(), 11);

	char mem[4];
	CUtlByteBuffer fixed(mem, sizeof(mem), 0);
	// A fixed external block cannot grow, so the request leaves it in place, while the growable
	// one below moves to owned memory.
	fixed.EnsureCapacity(10);
	EXPECT_TRUE(fixed.IsExternallyAllocated());
	CUtlByteBuffer growable(mem, sizeof(mem), CUtlByteBuffer::EXTERNAL_GROWABLE);
	growable.EnsureCapacity(10);
	EXPECT_FALSE(growable.IsExternallyAllocated());
	EXPECT_EQ(growable.Size(), 11);

	CUtlByteBuffer conv(mem, sizeof(mem), 0);
	conv.PutText("ab");
	conv.ConvertToGrowable(0);
	EXPECT_FALSE(conv.IsExternallyAllocated());
	// Converting copies the block at its present size; growth waits for the next put, which needs
	// 3 + 7 = 10 bytes.
	EXPECT_EQ(conv.Size(), 4);
	conv.PutText("cdefgh");
	EXPECT_EQ(Contents(conv), std::string("ab\0cdefgh\0", 10));

	// Seeking the write position past the data makes the gap data (zeroed)
	// and terminates it; overwriting inside keeps the highest position.
	CUtlByteBuffer w(0, 0, CUtlByteBuffer::TEXT_BUFFER);
	w.PutText("abc");
	w.SeekWrite(CUtlByteBuffer::SEEK_HEAD, 6);
	EXPECT_EQ(w.TellMaxPut(), 6);
	EXPECT_EQ(Contents(w), std::string("abc\0\0\0", 6));
	EXPECT_EQ(static_cast<const char *>(w.Base())[6], '\0');
	w.SeekWrite(CUtlByteBuffer::SEEK_HEAD, 1);
	w.PutChar('X');
	EXPECT_EQ(w.TellMaxPut(), 6);
	EXPECT_EQ(w.TellPut(), 2);
	w.SeekWrite(CUtlByteBuffer::SEEK_TAIL, 0);
	EXPECT_EQ(w.TellPut(), 6);

	w.ReadInt32();
	w.SeekRead(CUtlByteBuffer::SEEK_HEAD, 100);
	EXPECT_FALSE(w.IsValid());
	w.Purge();
	EXPECT_TRUE(w.IsValid());
	EXPECT_EQ(w.TellMaxPut(), 0);
	EXPECT_EQ(w.TellPut(), 0);
	EXPECT_EQ(w.Size(), 0);
	w.PutText("again");
	// The buffer is usable again after the purge and still in text mode, since no zero byte was
	// stored with the text.
	EXPECT_EQ(Contents(w), "again");
}
