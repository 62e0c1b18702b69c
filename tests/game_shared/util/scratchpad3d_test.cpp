/*
 * Checks the record format, queueing and loading of CScratchPad3D against an in-memory file
 * system, so expected results are exact bytes and sizes. Drawing calls go into a pad's command
 * queue and, while auto-flush is on, reach the file at once, except for render states, which wait.
 * Tests either read the file back through the fixture's helpers or switch auto-flush off and
 * inspect the queue itself. Loading is tested the other way round: a second pad reads a good,
 * damaged or truncated file, and its result and surviving commands are compared.
 */
#include "game_shared/util/scratchpad3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "memoryfilesystem.h"
#include "spewcapture.h"

namespace
{
const char *const kPadFile = "pad.dat";

class ScratchPadTest : public ::testing::Test
{
protected:
	ScratchPadTest() : m_Pad(kPadFile, &m_FileSystem) {}

	std::string File() const { return m_FileSystem.FileContents(kPadFile); }

	// Builds the value from the highest byte down, so the file order is little-endian on any host:
	// 04 00 00 00 gives 4. The unsigned char cast keeps bytes of 0x80 and above from
	// sign-extending into the higher bits. The offset isn't range-checked, so callers assert the
	// size first.
	static uint32 U32At(const std::string &bytes, size_t offset)
	{
		uint32 value = 0;
		for (int i = 3; i >= 0; --i)
			value = (value << 8) | static_cast<unsigned char>(bytes[offset + static_cast<size_t>(i)]);
		return value;
	}
	static float FloatAt(const std::string &bytes, size_t offset)
	{
		const uint32 bits = U32At(bytes, offset);
		float value;
		// Copying the bits reinterprets them as a float without breaking the aliasing rules a
		// pointer cast would.
		memcpy(&value, &bits, sizeof(value));
		return value;
	}

	// Loads the bytes through a second pad; the result and what it read.
	bool Load(const std::string &bytes, CScratchPad3D &reader)
	{
		// The name must match the one the reader was constructed with, since the load takes no
		// path.
		m_FileSystem.AddFile("in.dat", bytes);
		return reader.ScratchPadLoad();
	}

	// Declared before the pad because members are destroyed in reverse order: the pad holds a
	// pointer to the file system and must go first.
	CMemoryFileSystem m_FileSystem;
	CScratchPad3D m_Pad;
};

TEST_F(ScratchPadTest, TextIsTypeLengthBytesAndFiftySixBytesOfParameters)
{
	ScratchPadTextParams params;
	params.m_vPos = Vector(1.0f, 2.0f, 3.0f);
	m_Pad.ScratchPadDrawText("abc", params);

	const std::string bytes = File();
	ASSERT_EQ(bytes.size(), 1u + 4u + 4u + 56u);
	EXPECT_EQ(bytes[0], 5);
	// The stored length counts the terminating zero, so "abc" is written as 4.
	EXPECT_EQ(U32At(bytes, 1), 4u);
	EXPECT_EQ(bytes.substr(5, 4), std::string("abc\0", 4));
	// The parameters: colour 1 1 1, alpha 1, background and outline on,
	// position, centred, zero angles, two-sided, letter width 3.
	const size_t p = 9;
	// Flags take one byte but the next float starts on a multiple of four, so the position follows
	// at 20, not 18. The bytes in between are not checked.
	EXPECT_EQ(FloatAt(bytes, p + 0), 1.0f);
	EXPECT_EQ(FloatAt(bytes, p + 12), 1.0f);
	EXPECT_EQ(bytes[p + 16], 1);
	EXPECT_EQ(bytes[p + 17], 1);
	EXPECT_EQ(FloatAt(bytes, p + 20), 1.0f);
	EXPECT_EQ(FloatAt(bytes, p + 28), 3.0f);
	EXPECT_EQ(bytes[p + 32], 1);
	EXPECT_EQ(FloatAt(bytes, p + 36), 0.0f);
	EXPECT_EQ(bytes[p + 48], 1);
	EXPECT_EQ(FloatAt(bytes, p + 52), 3.0f);
}

TEST_F(ScratchPadTest, EmptyPolygonIsItsTypeByteAndCountZero)
{
	m_Pad.ScratchPadDrawPolygon(ScratchPadVertexList());
	// The explicit length is needed: built from the literal alone, the string would end at the
	// first zero byte.
	EXPECT_EQ(File(), std::string("\x02\x00\x00\x00\x00", 5));
}

TEST_F(ScratchPadTest, RenderStateWaitsForTheNextFlushingCall)
{
	m_Pad.ScratchPadSetRenderState(SCRATCHPAD_RS_FILLMODE, 1);
	EXPECT_EQ(File(), "");
	m_Pad.ScratchPadDrawPoint(ScratchPadVertex(Vector(1.0f, 2.0f, 3.0f), ScratchPadColor(0.5f, 0.5f, 0.5f)), 4.0f);
	const std::string bytes = File();
	// The render state takes 9 bytes (type and two 32-bit values) and comes first, which shows
	// that queue order is kept. A vertex is 28 bytes: three position floats, then four colour
	// floats with alpha at offset 24.
	ASSERT_EQ(bytes.size(), 9u + 1u + 4u + 28u);
	EXPECT_EQ(bytes[0], 4);
	EXPECT_EQ(U32At(bytes, 1), 0u);
	EXPECT_EQ(U32At(bytes, 5), 1u);
	EXPECT_EQ(bytes[9], 0);
	EXPECT_EQ(FloatAt(bytes, 10), 4.0f);
	EXPECT_EQ(FloatAt(bytes, 14 + 24), 1.0f) << "a new vertex starts with alpha 1";
}

TEST_F(ScratchPadTest, MappingScalesAndTranslatesAxisByAxisAndAZeroSpanUsesAThousandth)
{
	m_Pad.ScratchPadSetMapping(Vector(0.0f, 10.0f, 5.0f), Vector(2.0f, 20.0f, 5.0f), Vector(0.0f, 0.0f, 0.0f),
		Vector(1.0f, 1.0f, 2.0f));
	const std::string bytes = File();
	ASSERT_EQ(bytes.size(), 1u + 64u);
	EXPECT_EQ(bytes[0], 3);
	auto m = [&](int i) { return FloatAt(bytes, 1 + 4 * static_cast<size_t>(i)); };
	// Scale is output span over input span, and translation is output minimum minus input minimum
	// times scale, kept in the fourth column of each row. For y that is 1 / 10 = 0.1 and 0 - 10 *
	// 0.1 = -1. The z input span is 0, so 0.001 replaces it, giving 2000 and -10000 instead of a
	// division by zero.
	EXPECT_FLOAT_EQ(m(0), 0.5f);
	EXPECT_FLOAT_EQ(m(3), 0.0f);
	EXPECT_FLOAT_EQ(m(5), 0.1f);
	EXPECT_FLOAT_EQ(m(7), -1.0f);
	EXPECT_FLOAT_EQ(m(10), 2.0f / 0.001f);
	EXPECT_FLOAT_EQ(m(11), -5.0f * (2.0f / 0.001f));
	EXPECT_EQ(m(15), 1.0f);
	EXPECT_EQ(m(1), 0.0f);
}

TEST_F(ScratchPadTest, RectanglesAndBoxesRecordTheirShapes)
{
	m_Pad.ScratchPadSetAutoFlush(false);
	m_Pad.ScratchPadDrawRectXZ(7.0f, Vector2D(1.0f, 2.0f), Vector2D(3.0f, 4.0f), Vector(1.0f, 0.0f, 0.0f));
	m_Pad.ScratchPadDrawWireframeBox(Vector(0.0f, 0.0f, 0.0f), Vector(1.0f, 1.0f, 1.0f), Vector(0.0f, 1.0f, 0.0f));
	const auto &commands = m_Pad.Commands();
	// One polygon for the rectangle plus the twelve edges of the box.
	ASSERT_EQ(commands.Count(), 13);
	CUtlVector<unsigned char> encoded;
	CScratchPad3D::EncodeCommand(*commands[0], encoded);
	const std::string bytes(reinterpret_cast<const char *>(encoded.Base()), static_cast<size_t>(encoded.Count()));
	ASSERT_EQ(bytes.size(), 1u + 4u + 4u * 28u);
	// (min a, min b), (min a, max b), (max a, max b), (max a, min b) with y fixed.
	const float expected[4][3] = {{1, 7, 2}, {1, 7, 4}, {3, 7, 4}, {3, 7, 2}};
	for (size_t v = 0; v < 4; ++v)
		for (size_t k = 0; k < 3; ++k)
			EXPECT_EQ(FloatAt(bytes, 5 + v * 28 + k * 4), expected[v][k]) << v << "," << k;
	for (int i = 1; i < 13; ++i)
		EXPECT_EQ(commands[i]->m_iCommand, SCRATCHPAD_COMMAND_LINE);
	EXPECT_EQ(File(), "") << "nothing written with auto-flush off";
	// Turning auto-flush back on writes the queue immediately, with no further draw call needed.
	m_Pad.ScratchPadSetAutoFlush(true);
	EXPECT_EQ(m_Pad.Commands().Count(), 0);
	EXPECT_EQ(File().size(), bytes.size() + 12u * (1u + 56u));
}

TEST_F(ScratchPadTest, ImagesDrawOnePolygonAPixelAndNoneForAnEmptyImage)
{
	const unsigned char pixels[2 * 4] = {255, 0, 0, 9, 0, 255, 0, 9};
	m_Pad.ScratchPadSetAutoFlush(false);
	m_Pad.ScratchPadDrawImageRGBA(pixels, 2, 1, 8, false, true, nullptr);
	// Fill state, two pixels, outline state, outline.
	ASSERT_EQ(m_Pad.Commands().Count(), 5);
	EXPECT_EQ(m_Pad.Commands()[0]->m_iCommand, SCRATCHPAD_COMMAND_RENDERSTATE);
	EXPECT_EQ(m_Pad.Commands()[1]->m_iCommand, SCRATCHPAD_COMMAND_POLYGON);
	EXPECT_EQ(m_Pad.Commands()[2]->m_iCommand, SCRATCHPAD_COMMAND_POLYGON);
	EXPECT_EQ(m_Pad.Commands()[3]->m_iCommand, SCRATCHPAD_COMMAND_RENDERSTATE);
	EXPECT_FALSE(m_Pad.ScratchPadGetAutoFlush()) << "the image restores the flag";

	// Without this the five commands above would still be queued and counted below.
	m_Pad.ScratchPadClear();
	m_Pad.ScratchPadDrawImageGray(pixels, 0, 3, 0, true, false, nullptr);
	// Only the render states: no pixel polygon.
	ASSERT_EQ(m_Pad.Commands().Count(), 2);
	EXPECT_EQ(m_Pad.Commands()[0]->m_iCommand, SCRATCHPAD_COMMAND_RENDERSTATE);
	EXPECT_EQ(m_Pad.Commands()[1]->m_iCommand, SCRATCHPAD_COMMAND_RENDERSTATE);
}

TEST_F(ScratchPadTest, LoadReadsBackWhatWasWritten)
{
	ScratchPadVertexList triangle(3);
	triangle.m_Verts[2].m_vPos = Vector(5.0f, 6.0f, 7.0f);
	m_Pad.ScratchPadDrawPolygon(triangle);
	m_Pad.ScratchPadDrawLine(ScratchPadVertex(), ScratchPadVertex());
	m_Pad.ScratchPadDrawText("hello", ScratchPadTextParams());
	m_Pad.ScratchPadSetMapping(Vector(0, 0, 0), Vector(1, 1, 1), Vector(0, 0, 0), Vector(2, 2, 2));

	CScratchPad3D reader(kPadFile, &m_FileSystem);
	ASSERT_TRUE(reader.ScratchPadLoad());
	ASSERT_EQ(reader.Commands().Count(), 4);
	CUtlVector<unsigned char> again;
	// EncodeCommand appends to the buffer, so the loop rebuilds the whole file, and one comparison
	// covers every field of every record.
	for (const CScratchPad3D::CBaseCommand *command : reader.Commands())
		CScratchPad3D::EncodeCommand(*command, again);
	EXPECT_EQ(std::string(reinterpret_cast<const char *>(again.Base()), static_cast<size_t>(again.Count())), File());
}

TEST_F(ScratchPadTest, BadFilesFailToLoadAndKeepTheRecordsBeforeTheFault)
{
	// A line record is its type byte and two 28-byte vertices. Placed before a bad record, it
	// shows that earlier records survive.
	const std::string line(1 + 56, '\0');
	std::string lineRecord = line;
	lineRecord[0] = 1;
	struct Case
	{
		const char *what;
		std::string bytes;
		int kept;
	};
	// Counts are little-endian and signed: ff ff ff ff is -1. The count 0x10 asks for 16 vertices,
	// or 448 bytes, where 28 follow. The huge count is 2147483647, whose byte size at 28 per
	// vertex would overflow 32 bits.
	const Case cases[] = {
		{"type 6", lineRecord + std::string("\x06", 1), 1},
		{"negative polygon count", lineRecord + std::string("\x02\xff\xff\xff\xff", 5), 1},
		{"polygon count past the end", std::string("\x02\x10\x00\x00\x00", 5) + std::string(28, '\0'), 0},
		{"huge polygon count", std::string("\x02\xff\xff\xff\x7f", 5), 0},
		{"negative text length", std::string("\x05\xfe\xff\xff\xff", 5) + std::string(56, '\0'), 0},
		{"text length past the end", lineRecord + std::string("\x05\x00\x00\x00\x40", 5) + "abc", 1},
		{"text without its parameters", std::string("\x05\x01\x00\x00\x00", 5) + std::string(1, '\0'), 0},
	};
	for (const Case &c : cases)
	{
		CScratchPad3D reader("in.dat", &m_FileSystem);
		EXPECT_FALSE(Load(c.bytes, reader)) << c.what;
		EXPECT_EQ(reader.Commands().Count(), c.kept) << c.what;
	}

	// A missing file is a failure, unlike an empty one, which loads successfully as cut 0 in the
	// next test shows.
	CScratchPad3D missing("nothing.dat", &m_FileSystem);
	EXPECT_FALSE(missing.ScratchPadLoad());
}

TEST_F(ScratchPadTest, EveryCutOfAGoodFileLoadsWholeRecordsOrFails)
{
	m_Pad.ScratchPadDrawText("cut", ScratchPadTextParams());
	m_Pad.ScratchPadDrawPolygon(ScratchPadVertexList(2));
	m_Pad.ScratchPadSetRenderState(0, 1);
	// The render state doesn't flush by itself, so without this call its record would be absent
	// from the bytes.
	m_Pad.ScratchPadFlush();
	const std::string bytes = File();
	// The records take 65, 61 and 9 bytes, so only cuts at 0, 65, 126 and 135 fall between
	// records.
	const size_t boundaries[] = {0, 65, 65 + 61, bytes.size()};
	for (size_t cut = 0; cut <= bytes.size(); ++cut)
	{
		CScratchPad3D reader("in.dat", &m_FileSystem);
		const bool whole = std::find(std::begin(boundaries), std::end(boundaries), cut) != std::end(boundaries);
		EXPECT_EQ(Load(bytes.substr(0, cut), reader), whole) << "cut at " << cut;
	}
}

TEST_F(ScratchPadTest, AFileThatNeverOpensIsGivenUpWithAWarningNamingIt)
{
	m_FileSystem.SetReadOnly(true);
	CSpewCapture spew;
	m_Pad.ScratchPadDrawPoint(ScratchPadVertex(), 1.0f);
	EXPECT_EQ(spew.Text(), "Scratch pad: could not open pad.dat; its records are dropped.\n");
	// The queue is emptied even though the write failed, so records don't pile up for a file that
	// can't be opened.
	EXPECT_EQ(m_Pad.Commands().Count(), 0);
}

TEST_F(ScratchPadTest, ReleaseFlushesWhatAutoFlushHeldBack)
{
	CScratchPad3D *pad = new CScratchPad3D(kPadFile, &m_FileSystem);
	pad->ScratchPadSetAutoFlush(false);
	pad->ScratchPadDrawPoint(ScratchPadVertex(), 1.0f);
	EXPECT_EQ(File(), "");
	pad->ScratchPadRelease();
	EXPECT_EQ(File().size(), 1u + 4u + 28u);
}
} // namespace
