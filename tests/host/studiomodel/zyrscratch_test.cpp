// zyrscratch prints the records of a scratch-pad file as the recorder wrote
// them, and fails on a file that is not one.
#include <gtest/gtest.h>

#include <string>

#include "game_shared/util/scratchpad3d.h"
#include "host/studiomodel/plainfilesystem.h"
#include "hosttest.h"
#include "testpaths.h"

TEST(Zyrscratch, PrintsEachRecordAndFailsOnABadOne)
{
	CTempDir dir;
	const std::string path = dir / "pad.dat";
	{
		CPlainFileSystem fileSystem;
		CScratchPad3D pad(path.c_str(), &fileSystem);
		pad.ScratchPadClear();
		pad.ScratchPadDrawPoint(ScratchPadVertex(Vector(1, 2, 3), ScratchPadColor(1, 0, 0)), 4.0f);
		pad.ScratchPadDrawLine(ScratchPadVertex(), ScratchPadVertex());
		pad.ScratchPadDrawPolygon(ScratchPadVertexList(3));
		pad.ScratchPadDrawPolygon(ScratchPadVertexList());
		pad.ScratchPadSetMapping(Vector(0, 0, 0), Vector(1, 1, 1), Vector(0, 0, 0), Vector(2, 2, 2));
		pad.ScratchPadSetRenderState(SCRATCHPAD_RS_FILLMODE, 1);
		pad.ScratchPadDrawText("abc", ScratchPadTextParams());
	}
	std::string output;
	ASSERT_EQ(RunProgram({ZYR_ZYRSCRATCH, path}, output), 0) << output;
	EXPECT_EQ(output, "point\nline\npolygon 3\npolygon 0\nmatrix\nrenderstate 0 1\ntext \"abc\"\n");

	// A record type past the last fails the load after the good ones.
	std::string bytes = ReadTextFile(path);
	bytes += '\x06';
	ASSERT_TRUE(WriteTextFile(path, bytes));
	EXPECT_EQ(RunProgram({ZYR_ZYRSCRATCH, path}, output), 1);
	EXPECT_EQ(output.rfind("point\n", 0), 0u) << output;
	EXPECT_NE(output.find("bad record after 7 records"), std::string::npos) << output;

	EXPECT_EQ(RunProgram({ZYR_ZYRSCRATCH, dir / "missing.dat"}, output), 1);
	EXPECT_EQ(output, "zyrscratch: cannot read " + (dir / "missing.dat") + "\n");
}
