// The panel system driven through zyrhost: the test client library
// panelscene.so builds a scene of plain panels from a fixture, the console's
// vgui_* commands click it, and the tree and the frame's draw records are
// printed.
#include <gtest/gtest.h>

#include <string>

#include "serverhost.h"
#include "testpaths.h"

namespace
{
std::string RunScene(int *status)
{
	return ComparableOutput(RunZyrHost("-client -clientlib " + GameLibraryPath("panelscene.so") +
			" -searchpath " ZYR_FIXTURE_DIR "/panels +map test_room +panelscene scene_a.txt +exec input_a"
			" +vgui_dump +vgui_drawlist",
		status));
}
} // namespace

TEST(PanelScene, HangsUnderTheClientRootClipsAndBlendsAndTakesTheClick)
{
	int status = -1;
	const std::string output = RunScene(&status);
	ASSERT_EQ(status, 0) << output;

	// The tree: the embedded root, the seven kind panels, the scene under kind 2.
	EXPECT_NE(output.find("vgui: 10 panels\n"
						  "(engine) \"\" 0 0 640 480\n"
						  "  (engine) \"\" 0 0 640 480\n"
						  "  (engine) \"\" 0 0 640 480\n"
						  "  (engine) \"\" 0 0 640 480\n"
						  "    ScenePanel \"outer\" 100 100 200 150\n"
						  "      ScenePanel \"inner\" 120 30 100 50\n"
						  "  (engine) \"\" 0 0 640 480\n"),
		std::string::npos)
		<< output;

	// The click reached the inner panel, in order, and nothing else.
	EXPECT_NE(output.find("panelscene: inner CursorEntered 0\n"
						  "panelscene: inner SetFocus 0\n"
						  "panelscene: inner MousePressed 0\n"
						  "panelscene: inner MouseReleased 0\n"),
		std::string::npos)
		<< output;
	EXPECT_EQ(output.find("panelscene: outer"), std::string::npos) << output;

	// outer at opacity 128 fills with alpha 128; inner, 128 inside 128, with
	// alpha 64, cut at outer's right edge (x 300); the cursor comes last.
	EXPECT_NE(output.find("3 draw records\n"
						  "fill 100 100 300 250 0 0 255 128\n"
						  "fill 220 130 300 180 255 0 0 64\n"
						  "cursor 270 155 2\n"),
		std::string::npos)
		<< output;
}

TEST(PanelScene, TwoRunsPrintTheSame)
{
	int first = -1, second = -1;
	EXPECT_EQ(RunScene(&first), RunScene(&second));
	EXPECT_EQ(first, 0);
	EXPECT_EQ(second, 0);
}
