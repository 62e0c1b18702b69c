// zyrcaptions and the caption compiler: the compiled file's fields, texts
// packed into whole blocks, the problems it reports, and the bundled file
// written from its source.
#include "host/studiomodel/captioncompiler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "hosttest.h"
#include "spewcapture.h"
#include "testpaths.h"
#include "tier1/checksum_crc.h"

namespace
{
// Reads four bytes with the lowest first, so 00 02 00 00 gives 512. Each char goes through uint8_t
// first, as a signed char of 0x80 or more would otherwise fill the upper bits with ones. The
// caller must make sure that at + 3 lies within the string.
uint32_t U32(const std::string &bytes, size_t at)
{
	return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
		   (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8) |
		   (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16) |
		   (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24);
}

// Gives the hash expected in the directory. The compiler hashes names in lower case, so tests pass
// "alpha" for the caption "Alpha".
uint32_t Crc(const char *text)
{
	CRC32_t crc;
	Crc32_Init(&crc);
	Crc32_Update(&crc, text, static_cast<int>(strlen(text)));
	Crc32_Final(&crc);
	return crc;
}
} // namespace

TEST(CaptionCompiler, WritesTheHeaderTheSortedDirectoryAndWholeBlocks)
{
	CCaptionCompiler compiler;
	CSpewCapture spew;
	ASSERT_TRUE(compiler.Compile("t.txt", R"("lang" { "Tokens" {
		"Zed" "zz"
		"Alpha" "<B>a\u00e9"
		"alpha" "again"
		"Long" "abcdefghijabcdefghijabcdefghijk"
	} })",
		64));
	EXPECT_EQ(spew.Text(), "") << "a name given twice only replaces its text";
	const std::string &bytes = compiler.Bytes();
	EXPECT_EQ(bytes.substr(0, 4), "VCCD");
	EXPECT_EQ(U32(bytes, 4), 1u);
	EXPECT_EQ(compiler.CaptionCount(), 3);
	// "again" (12 bytes) and "zz" (6) share a block; the long text (64) fills one.
	EXPECT_EQ(U32(bytes, 8), 2u);
	// A text takes two bytes per character plus a two-byte terminator: the 31 letters of the long
	// one make 32 * 2 = 64, exactly one block.
	EXPECT_EQ(U32(bytes, 12), 64u);
	EXPECT_EQ(U32(bytes, 16), 3u);
	EXPECT_EQ(U32(bytes, 20), 512u);
	// The directory ends at 24 + 3 * 12 = 60, and the rest up to 512 is padding before the two
	// blocks.
	EXPECT_EQ(bytes.size(), 512u + 2 * 64);
	uint32_t previous = 0;
	for (int i = 0; i < 3; ++i)
	{
		const size_t at = 24 + 12 * static_cast<size_t>(i);
		const uint32_t hash = U32(bytes, at);
		// Strictly rising hashes show both that the directory is sorted and that no name is
		// entered twice.
		EXPECT_GT(hash, previous);
		previous = hash;
		const uint32_t block = U32(bytes, at + 4);
		// Offset and length share one word, offset in the low half. The long text, at offset 0
		// with length 64, is stored as 0x00400000.
		const uint32_t offset = U32(bytes, at + 8) & 0xFFFF;
		const uint32_t length = U32(bytes, at + 8) >> 16;
		EXPECT_LE(offset + length, 64u) << "a text lies in its block";
		const std::string text = bytes.substr(512 + 64 * block + offset, length);
		if (hash == Crc("alpha"))
		{
			// The explicit 12 keeps the zero bytes, at which the literal would otherwise end.
			EXPECT_EQ(text, std::string("a\0g\0a\0i\0n\0\0\0", 12));
		}
		else if (hash == Crc("long"))
		{
			EXPECT_EQ(length, 64u);
		}
		else
		{
			EXPECT_EQ(hash, Crc("zed"));
		}
	}
}

TEST(CaptionCompiler, ReportsWhatItLeavesOutAndRefusesWhatIsNoTokenFile)
{
	CCaptionCompiler compiler;
	CSpewCapture spew;
	// These 33 letters need 34 * 2 = 68 bytes, four more than a block holds. A caption that is
	// left out is only reported: Compile still succeeds, here with no captions and no blocks.
	ASSERT_TRUE(compiler.Compile("t.txt", R"("lang" { "Tokens" { "Big" "abcdefghijabcdefghijabcdefghijklm" } })", 64));
	EXPECT_EQ(spew.Text(), "t.txt: caption Big is not UTF-8 or does not fit in one block; left out\n");
	EXPECT_EQ(compiler.CaptionCount(), 0);
	EXPECT_EQ(compiler.BlockCount(), 0);
	spew.Clear();
	EXPECT_FALSE(compiler.Compile("s.txt", R"("Scheme" { })", 64));
	EXPECT_EQ(spew.Text(), "s.txt: not a caption token file (\"lang\" with \"Tokens\")\n");
	spew.Clear();
	EXPECT_FALSE(compiler.Compile("t.txt", R"("lang" { "Tokens" { } })", 16));
	EXPECT_EQ(spew.Text(), "t.txt: a block size is 64 to 65536 bytes, not 16\n");
}

TEST(Zyrcaptions, TheBundledCompiledCaptionsAreTheirSourceCompiled)
{
	CTempDir dir;
	std::string output;
	const std::string source = std::string(ZYR_SOURCE_DIR) + "/game/resource/closecaption_english.txt";
	ASSERT_EQ(RunProgram({ZYR_ZYRCAPTIONS, source, "-o", dir / "out.dat"}, output), 0) << output;
	EXPECT_EQ(output, "Wrote " + (dir / "out.dat") + ": 4 captions in 1 blocks of 8192 bytes\n");
	const std::string bundled = ReadTextFile(std::string(ZYR_SOURCE_DIR) + "/game/resource/closecaption_english.dat");
	// Without this check, two files that both read as empty would count as equal.
	ASSERT_FALSE(bundled.empty());
	EXPECT_TRUE(ReadTextFile(dir / "out.dat") == bundled) << "run zyrcaptions again on the bundled source";

	// 100000 is above the largest block size of 65536, so the program must exit with 1.
	EXPECT_EQ(RunProgram({ZYR_ZYRCAPTIONS, source, "-o", dir / "small.dat", "-blocksize", "100000"}, output), 1);
	EXPECT_EQ(RunProgram({ZYR_ZYRCAPTIONS, dir / "missing.txt", "-o", dir / "x.dat"}, output), 1);
	EXPECT_EQ(output, "zyrcaptions: cannot read " + (dir / "missing.txt") + "\n");
}
