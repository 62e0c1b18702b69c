/*
 * Runs the ZYR_ZYRSCENE program on scene files and checks its exit code, its printed output and
 * the files it writes. One scene is dumped from its text form and from the binary form made of it,
 * and the two dumps must hold the same event lines. It is also written out as text and made binary
 * once more, which must repeat the first binary past its first bytes. The failure cases separate a
 * reported parse problem from a failed run.
 */
#include <gtest/gtest.h>

#include <string>

#include "hosttest.h"
#include "testpaths.h"

namespace
{
const std::string kGreet = std::string(ZYR_SOURCE_DIR) + "/game/scenes/test/greet.vcd";

// The dump's event lines, in order.
std::string EventLines(const std::string &dump)
{
	std::string lines;
	size_t start = 0;
	while (start < dump.size())
	{
		const size_t end = dump.find('\n', start);
		const std::string line = dump.substr(start, end == std::string::npos ? std::string::npos : end - start);
		if (line.find("event ") != std::string::npos || line.find("time ") != std::string::npos ||
			line.find("param") != std::string::npos)
			lines += line + "\n";
		// A last line without a newline must end the loop here: npos + 1 wraps to 0, and the scan
		// would start again from the first line forever.
		if (end == std::string::npos)
			break;
		start = end + 1;
	}
	return lines;
}
} // namespace

TEST(Zyrscene, PrintsTheDumpOfATextScene)
{
	std::string output;
	ASSERT_EQ(RunProgram({ZYR_ZYRSCENE, kGreet}, output), 0) << output;
	// Searching backwards from position 0 can match just at the start, so this pins how the dump
	// opens.
	EXPECT_EQ(output.rfind("actor \"actor_a\"\n{\n  channel \"audio\"\n  {\n    event speak \"hello\"\n    {\n"
						   "      time 0.500000 2.000000\n      param \"Walker.Greet\"\n    }\n",
				  0),
		0u)
		<< output;
	EXPECT_NE(output.find("      param2 \"AE\"\n"), std::string::npos) << output;
	EXPECT_NE(output.find("  channel \"triggers\"\n"), std::string::npos) << output;
}

TEST(Zyrscene, BinaryFormReadsBackTheSameEvents)
{
	CTempDir dir;
	std::string output;
	ASSERT_EQ(RunProgram({ZYR_ZYRSCENE, kGreet, "-o", dir / "greet.bin"}, output), 0) << output;
	EXPECT_EQ(output, "");
	const std::string bytes = ReadTextFile(dir / "greet.bin");
	ASSERT_GE(bytes.size(), 512u);
	EXPECT_EQ(bytes.size() % 512, 0u);
	EXPECT_EQ(bytes.substr(0, 5), std::string("xvcd\x01", 5));

	std::string text, binary;
	ASSERT_EQ(RunProgram({ZYR_ZYRSCENE, kGreet}, text), 0) << text;
	ASSERT_EQ(RunProgram({ZYR_ZYRSCENE, dir / "greet.bin"}, binary), 0) << binary;
	EXPECT_FALSE(EventLines(text).empty());
	EXPECT_EQ(EventLines(binary), EventLines(text));

	// The text form, and the binary form of that: the same bytes but the stamp.
	ASSERT_EQ(RunProgram({ZYR_ZYRSCENE, kGreet, "--text", "-o", dir / "greet.vcd"}, output), 0) << output;
	EXPECT_EQ(ReadTextFile(dir / "greet.vcd").rfind("// Choreo version 1\nactor \"actor_a\"\n", 0), 0u);
	ASSERT_EQ(RunProgram({ZYR_ZYRSCENE, dir / "greet.vcd", "-o", dir / "again.bin"}, output), 0) << output;
	const std::string again = ReadTextFile(dir / "again.bin");
	// Offset 9 skips the five bytes checked above and the four-byte stamp after them.
	EXPECT_EQ(again.substr(9), bytes.substr(9));
}

TEST(Zyrscene, ReportsProblems)
{
	CTempDir dir;
	ASSERT_TRUE(WriteTextFile(dir / "bad.vcd", "channel \"c\"\n{\n}\n"));
	std::string output;
	// A bad token in a text scene is printed but leaves the exit code at 0.
	EXPECT_EQ(RunProgram({ZYR_ZYRSCENE, dir / "bad.vcd"}, output), 0);
	EXPECT_EQ(output, "unexpected token channel\n");

	// The explicit length keeps the zero bytes; without it the string would end after five.
	ASSERT_TRUE(WriteTextFile(dir / "v2.bin", std::string("xvcd\x02\0\0\0\0", 9)));
	EXPECT_EQ(RunProgram({ZYR_ZYRSCENE, dir / "v2.bin"}, output), 1);
	EXPECT_NE(output.find("is not a binary scene this version reads"), std::string::npos) << output;

	EXPECT_EQ(RunProgram({ZYR_ZYRSCENE, dir / "missing.vcd"}, output), 1);
	EXPECT_EQ(RunProgram({ZYR_ZYRSCENE, kGreet, "-o", dir / "no/such/dir/out.bin"}, output), 1);
	EXPECT_EQ(output, "Unable to open '" + dir / "no/such/dir/out.bin" + "' for writing!!!\n");
	EXPECT_EQ(RunProgram({ZYR_ZYRSCENE}, output), 1);
}
