// The panel system driven through zyrhost: the test client library
// panelscene.so loads a scene of panels from a .res fixture, the console's
// vgui_* commands click it, and the tree and the frame's draw records are
// printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "serverhost.h"
#include "testpaths.h"

namespace
{
std::string RunScene(int *status)
{
	return ComparableOutput(RunZyrHost("-client -clientlib " + GameLibraryPath("panelscene.so") +
			" -searchpath " ZYR_FIXTURE_DIR "/panels +map test_room +panelscene scene_a.res +exec input_a"
			" +vgui_dump +vgui_drawlist",
		status));
}
} // namespace

TEST(PanelScene, HangsUnderTheClientRootClipsAndBlendsAndTakesTheClick)
{
	int status = -1;
	const std::string output = RunScene(&status);
	ASSERT_EQ(status, 0) << output;

	// The tree: the embedded root, the seven kind panels, under kind 2 the
	// full-screen panel the scene file was loaded into.
	EXPECT_NE(output.find("vgui: 11 panels\n"
						  "(engine) \"\" 0 0 640 480\n"
						  "  (engine) \"\" 0 0 640 480\n"
						  "  (engine) \"\" 0 0 640 480\n"
						  "  (engine) \"\" 0 0 640 480\n"
						  "    EditablePanel \"scene\" 0 0 640 480\n"
						  "      ScenePanel \"outer\" 100 100 200 150\n"
						  "        ScenePanel \"inner\" 120 30 100 50\n"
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

namespace
{
// The characters the draw list prints on one row (y), in order.
std::string RowText(const std::string &output, int y)
{
	std::string text;
	size_t pos = 0;
	while ((pos = output.find("\nchar ", pos)) != std::string::npos)
	{
		int x0, y0, x1, y1, r, g, b, a;
		char c[8] = {};
		if (sscanf(output.c_str() + pos + 1, "char %d %d %d %d %d %d %d %d %7s", &x0, &y0, &x1, &y1, &r, &g, &b, &a, c) ==
				9 &&
			y0 == y)
			text += c;
		++pos;
	}
	return text;
}
} // namespace

TEST(PanelScene, ALayoutFileOfLabelsAndImagesTakesItsDialogVariable)
{
	int status = -1;
	const std::string output = ComparableOutput(RunZyrHost("-client -clientlib " +
			GameLibraryPath("panelscene.so") +
			" -searchpath " ZYR_FIXTURE_DIR "/panels +map test_room +panelscene dialog_b.res"
			" +panelscene_var name Alice +wait +vgui_drawlist",
		&status));
	ASSERT_EQ(status, 0) << output;
	// The scheme's 16-pixel font: characters 8 wide, text rows 2 below each label's top.
	EXPECT_EQ(RowText(output, 22), "Left");
	EXPECT_EQ(RowText(output, 52), "Centred");
	EXPECT_NE(output.find("char 180 82 188 98 221 221 221 255 R\n"), std::string::npos) << "right-aligned";
	EXPECT_EQ(RowText(output, 110), "Wordsthat") << "wrapped: a row per line";
	EXPECT_EQ(RowText(output, 162), "Atexttoo...") << "cut with dots";
	// Disabled: one pixel down-right in the first colour, then in place.
	EXPECT_NE(output.find("char 21 193 29 209 117 117 117 255 D\n"), std::string::npos) << output;
	EXPECT_NE(output.find("char 20 192 28 208 30 30 30 255 D\n"), std::string::npos) << output;
	EXPECT_EQ(RowText(output, 222), "Alice") << "the dialog variable replaced %name%";
	EXPECT_NE(output.find("fill 300 20 360 60 255 0 0 255\n"), std::string::npos) << "fillcolor 255 0 0";
	EXPECT_NE(output.find("texture vgui/hud/800corner1 380 20 444 84 255 255 255 255\n"), std::string::npos);
}
