#include "game_shared/util/scratchpadutils.h"

#include <gtest/gtest.h>

#include "memoryfilesystem.h"

namespace
{
class ScratchPadUtilsTest : public ::testing::Test
{
protected:
	ScratchPadUtilsTest() : m_Pad("pad.dat", &m_FileSystem) { m_Pad.ScratchPadSetAutoFlush(false); }

	int CountOf(int type) const
	{
		int count = 0;
		for (const CScratchPad3D::CBaseCommand *command : m_Pad.Commands())
			count += command->m_iCommand == type;
		return count;
	}

	CMemoryFileSystem m_FileSystem;
	CScratchPad3D m_Pad;
};

TEST_F(ScratchPadUtilsTest, BoxSphereAndArrowRecordTheirEdgesAndFaces)
{
	ScratchPadDrawBox(&m_Pad, Vector(0, 0, 0), Vector(1, 2, 3), Vector(1, 1, 1));
	EXPECT_EQ(CountOf(SCRATCHPAD_COMMAND_LINE), 12);

	m_Pad.ScratchPadClear();
	// n rings of n points: every ring after the first joins the previous one
	// (n lines), every middle ring closes on itself (n lines).
	ScratchPadDrawSphere(&m_Pad, Vector(0, 0, 0), 10.0f, Vector(1, 0, 0), 4);
	EXPECT_EQ(CountOf(SCRATCHPAD_COMMAND_LINE), 3 * 4 + 2 * 4);
	m_Pad.ScratchPadClear();
	ScratchPadDrawSphere(&m_Pad, Vector(0, 0, 0), 10.0f, Vector(1, 0, 0), 1);
	EXPECT_EQ(m_Pad.Commands().Count(), 0) << "a count below 2 draws nothing";

	m_Pad.ScratchPadClear();
	ScratchPadDrawArrowSimple(&m_Pad, Vector(0, 0, 0), Vector(0, 0, 5), Vector(1, 1, 0), 30.0f);
	// Filled, depth state; four shaft sides and two caps; four head faces and a base.
	EXPECT_EQ(CountOf(SCRATCHPAD_COMMAND_RENDERSTATE), 2);
	EXPECT_EQ(CountOf(SCRATCHPAD_COMMAND_POLYGON), 4 + 2 + 4 + 1);
}

TEST_F(ScratchPadUtilsTest, GraphFirstSampleDrawsOnlyAxesAndLaterSamplesJoin)
{
	ScratchPadGraph graph;
	graph.ScratchPadGraphInit(&m_Pad, Vector(1, 0, 0), 10.0f, Vector(1, 0, 0), 0.0f, 100.0f, Vector(0, 0, 1), 1.0f,
		Vector(0, 1, 0), 0.0f);
	const int line = graph.ScratchPadGraphAddLine(Vector(0, 0, 1));

	// First sample at (1, 2): time axis, value axis, one label (text + line);
	// no segment of the line.
	graph.ScratchPadGraphAddSample(line, 1.0f, 2.0f);
	EXPECT_EQ(CountOf(SCRATCHPAD_COMMAND_TEXT), 1);
	EXPECT_EQ(CountOf(SCRATCHPAD_COMMAND_LINE), 3);

	// A sample that exceeds nothing adds only the segment.
	m_Pad.ScratchPadClear();
	graph.ScratchPadGraphAddSample(line, 0.5f, 1.0f);
	ASSERT_EQ(m_Pad.Commands().Count(), 1);
	EXPECT_EQ(m_Pad.Commands()[0]->m_iCommand, SCRATCHPAD_COMMAND_LINE);
	EXPECT_EQ(graph.SamplePosition(0.5f, 1.0f), Vector(5.0f, 0.0f, 1.0f));
}
} // namespace
