// The panel system driven through zyrhost: the test client library
// panelscene.so loads a scene of panels from a .res fixture, the console's
// vgui_* commands click it, and the tree and the frame's draw records are
// printed.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "serverhost.h"
#include "testpaths.h"
#include "tier1/checksum_md5.h"
#include "tier1/keyvalues.h"

namespace
{
std::string RunScene(int *status)
{
	return ComparableOutput(RunZyrHost("-client -clientlib " + GameLibraryPath("panelscene.so") +
			" -searchpath " ZYR_FIXTURE_DIR "/panels +sv_cheats 1 +hidehud 4 +map test_room +panelscene scene_a.res"
			" +exec input_a"
			" +vgui_dump +vgui_drawlist",
		status));
}
} // namespace

TEST(PanelScene, HangsUnderTheClientRootClipsAndBlendsAndTakesTheClick)
{
	int status = -1;
	const std::string output = RunScene(&status);
	ASSERT_EQ(status, 0) << output;

	// The tree: under kind 2, the game's root panel holding the client's
	// viewport, its background and the hidden team menu; beside it the
	// full-screen panel the scene file was loaded into.
	EXPECT_NE(output.find("    C_ZYRRootPanel \"ZYR Root Panel\" 0 0 640 480\n"), std::string::npos) << output;
	// The HUD's panels come first under the viewport; its animation
	// controller among its children.
	const size_t viewport = output.find("      ZYRViewport \"CBaseViewport\" 0 0 640 480\n");
	EXPECT_NE(viewport, std::string::npos) << output;
	EXPECT_NE(output.find("        AnimationController \"\" 0 0 64 24 hidden\n", viewport), std::string::npos) << output;
	EXPECT_NE(output.find("      CZyrTeamMenu \"team\" 120 110 400 260 hidden popup\n"), std::string::npos) << output;
	EXPECT_NE(output.find("    EditablePanel \"scene\" 0 0 640 480 popup\n"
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

	// The HUD is hidden ("hidehud" 4): outer at opacity 128 fills with
	// alpha 128; inner, 128 inside 128, with alpha 64, cut at outer's right
	// edge (x 300); the cursor comes last.
	EXPECT_NE(output.find("3 draw records\n"
						  "fill 100 100 300 250 0 0 255 128\n"
						  "fill 220 130 300 180 255 0 0 64\n"
						  "cursor 270 155 2\n"),
		std::string::npos)
		<< output;
}

// The game's mouse look holds the cursor at the screen's centre, but not
// while a scene (a popup that takes the mouse, as a menu is) shows it: the
// cursor then stays where it was put, frame after frame.
TEST(PanelScene, TheCursorStaysWhereItIsPutWhileASceneIsUp)
{
	struct Case
	{
		const char *scene;
		const char *cursor;
	};
	const Case cases[] = {
		{" +panelscene scene_a.res", "cursor 230 210 "},
		{"", "cursor 320 240 "},
	};
	for (const Case &c : cases)
	{
		int status = -1;
		const std::string output = RunZyrHost("-client -clientlib " + GameLibraryPath("panelscene.so") +
				" -searchpath " ZYR_FIXTURE_DIR "/panels +map test_room" + c.scene +
				" +vgui_cursor 230 210 +wait 30 +vgui_drawlist",
			&status);
		ASSERT_EQ(status, 0) << output;
		EXPECT_NE(output.find(c.cursor), std::string::npos) << c.scene << "\n" << output;
	}
}

TEST(PanelScene, AnAnimationScriptPlaysOnTheSceneThroughTheSharedController)
{
	int status = -1;
	const std::string output = ComparableOutput(RunZyrHost("-client -clientlib " + GameLibraryPath("panelscene.so") +
			" -searchpath " ZYR_FIXTURE_DIR "/panels +map test_room +panelscene scene_a.res"
			" +panelscene_anim anim_a.txt Slide +panelscene_anim anim_a.txt Nothing +panelscene_anim anim_a.txt"
			" +wait 33 +vgui_drawlist",
		&status));
	ASSERT_EQ(status, 0) << output;
	EXPECT_NE(output.find("panelscene: no event Nothing in anim_a.txt\n"), std::string::npos) << output;
	EXPECT_NE(output.find("Usage: panelscene_anim <script> <event>\n"), std::string::npos) << output;
	// outer moved to x 20 and is opaque; inner (opacity 128) is green.
	EXPECT_NE(output.find("fill 20 100 220 250 0 0 255 255\n"
						  "fill 140 130 220 180 0 255 0 128\n"),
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

TEST(PanelScene, ALayoutFileOfLabelsAndImagesTakesItsDialogVariable)
{
	int status = -1;
	const std::string output = ComparableOutput(RunZyrHost("-client -clientlib " +
			GameLibraryPath("panelscene.so") +
			" -searchpath " ZYR_FIXTURE_DIR "/panels -testfont +map test_room +panelscene dialog_b.res"
			" +panelscene_var name Alice +wait +vgui_drawlist",
		&status));
	ASSERT_EQ(status, 0) << output;
	// The scheme's 16-pixel font in the test face: characters 8 wide, text
	// rows 2 below each label's top.
	EXPECT_EQ(DrawnCharactersOnRow(output, 22), "Left");
	EXPECT_EQ(DrawnCharactersOnRow(output, 52), "Centred");
	EXPECT_NE(output.find("char 180 82 188 98 221 221 221 255 R\n"), std::string::npos) << "right-aligned";
	EXPECT_EQ(DrawnCharactersOnRow(output, 110), "Wordsthat") << "wrapped: a row per line";
	EXPECT_EQ(DrawnCharactersOnRow(output, 162), "Atexttoo...") << "cut with dots";
	// Disabled: one pixel down-right in the first colour, then in place.
	EXPECT_NE(output.find("char 21 193 29 209 117 117 117 255 D\n"), std::string::npos) << output;
	EXPECT_NE(output.find("char 20 192 28 208 30 30 30 255 D\n"), std::string::npos) << output;
	EXPECT_EQ(DrawnCharactersOnRow(output, 222), "Alice") << "the dialog variable replaced %name%";
	EXPECT_NE(output.find("fill 300 20 360 60 255 0 0 255\n"), std::string::npos) << "fillcolor 255 0 0";
	EXPECT_NE(output.find("texture vgui/hud/800corner1 380 20 444 84 255 255 255 255\n"), std::string::npos);
}

namespace
{
// The pixels of a PNG file as RGBA8 rows; empty when it cannot be read.
std::vector<uint8> DecodePng(const std::filesystem::path &path, int &width, int &height)
{
	std::ifstream in(path, std::ios::binary);
	const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	png_image image = {};
	image.version = PNG_IMAGE_VERSION;
	std::vector<uint8> pixels;
	if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
		return pixels;
	image.format = PNG_FORMAT_RGBA;
	pixels.resize(PNG_IMAGE_SIZE(image));
	if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
		pixels.clear();
	width = static_cast<int>(image.width);
	height = static_cast<int>(image.height);
	return pixels;
}

struct Screenshot
{
	std::string m_Output;
	int m_Status = -1;
	std::vector<uint8> m_Pixels;
	int m_Width = 0, m_Height = 0;
	std::string m_File; // the PNG file's bytes
	std::string m_Saved; // the bytes of the file the run saved, when one was asked for
};

// A run of a scene fixture with the commands that follow it, which end by
// taking the screenshot shotName (read back from the run's write directory).
Screenshot ShootScene(const std::string &commands, const char *shotName, const char *savedFile = nullptr)
{
	static int s_nRun = 0;
	const std::filesystem::path dir = TestWriteDirectory("zyrpanelshot") / std::to_string(s_nRun++);
	std::filesystem::create_directories(dir);
	Screenshot shot;
	// The panels alone, over black: the map's world and entities are not drawn.
	shot.m_Output = RunZyrHost(std::string("-client -clientlib ") + GameLibraryPath("panelscene.so") +
								   " -searchpath " ZYR_FIXTURE_DIR "/panels -size 640x480 +sv_cheats 1 +hidehud 4 +r_drawopaqueworld 0"
								   " +r_drawopaquerenderables 0 +r_drawtranslucentrenderables 0 " +
								   commands,
		&shot.m_Status, "TMPDIR='" + dir.string() + "'");
	const std::string file = std::string("screenshots/") + shotName + ".png";
	for (const auto &entry : std::filesystem::directory_iterator(dir))
	{
		if (std::filesystem::exists(entry.path() / file))
		{
			shot.m_Pixels = DecodePng(entry.path() / file, shot.m_Width, shot.m_Height);
			std::ifstream in(entry.path() / file, std::ios::binary);
			shot.m_File.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
		}
		if (savedFile && std::filesystem::exists(entry.path() / savedFile))
		{
			std::ifstream in(entry.path() / savedFile, std::ios::binary);
			shot.m_Saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
		}
	}
	std::filesystem::remove_all(dir);
	return shot;
}

// Two runs of a scene: the first, after checking that both ran, wrote the
// same picture file and that it is 640 x 480.
Screenshot ShootSceneTwice(const char *commands, const char *shotName)
{
	const Screenshot first = ShootScene(commands, shotName);
	const Screenshot second = ShootScene(commands, shotName);
	EXPECT_EQ(first.m_Status, 0) << first.m_Output;
	EXPECT_NE(first.m_Output.find(std::string("Wrote screenshots/") + shotName + ".png (640x480)\n"), std::string::npos)
		<< first.m_Output;
	EXPECT_FALSE(first.m_File.empty());
	EXPECT_TRUE(first.m_File == second.m_File) << "two runs wrote different files";
	return first;
}

// The dialog fixture with its dialog variable, screenshot as panels_b.
Screenshot ShootDialog(const char *extra)
{
	return ShootScene(std::string(extra) + " +map test_room +panelscene dialog_b.res +panelscene_var name Alice"
										   " +screenshot panels_b",
		"panels_b");
}

const uint8 *PixelAt(const Screenshot &shot, int x, int y)
{
	return shot.m_Pixels.data() + (static_cast<size_t>(y) * shot.m_Width + x) * 4;
}

// Pixels in a rectangle brighter than grey 64 in every channel.
int LitPixels(const Screenshot &shot, int x0, int y0, int x1, int y1)
{
	int lit = 0;
	for (int y = y0; y < y1; ++y)
	{
		for (int x = x0; x < x1; ++x)
		{
			const uint8 *p = PixelAt(shot, x, y);
			lit += p[0] > 64 && p[1] > 64 && p[2] > 64;
		}
	}
	return lit;
}
} // namespace

TEST(PanelScene, TheDialogIsDrawnIntoTheScreenshotTheSameEachRun)
{
	const Screenshot first = ShootDialog("-testfont");
	const Screenshot second = ShootDialog("-testfont");
	ASSERT_EQ(first.m_Status, 0) << first.m_Output;
	EXPECT_NE(first.m_Output.find("Wrote screenshots/panels_b.png (640x480)\n"), std::string::npos) << first.m_Output;
	ASSERT_EQ(first.m_Width, 640);
	ASSERT_EQ(first.m_Height, 480);
	ASSERT_EQ(first.m_Pixels.size(), 640u * 480u * 4u);
	EXPECT_TRUE(first.m_Pixels == second.m_Pixels) << "two runs drew different pixels";

	// What the picture holds: the opaque red image panel, the white corner
	// texture stretched over the "logo" panel (its inner corner opaque, its
	// outer corner clear), the text's frames in the label colour, the
	// disabled label's second colour, black where nothing is drawn (the HUD
	// is hidden).
	const uint8 red[4] = {255, 0, 0, 255};
	EXPECT_EQ(0, memcmp(PixelAt(first, 330, 40), red, 4));
	EXPECT_EQ(PixelAt(first, 440, 80)[0], 255);
	EXPECT_EQ(PixelAt(first, 381, 21)[0], 0);
	const uint8 text[4] = {221, 221, 221, 255};
	EXPECT_EQ(0, memcmp(PixelAt(first, 20, 22), text, 4)) << "the frame of 'L' in \"Left\"";
	const uint8 disabled[4] = {30, 30, 30, 255};
	EXPECT_EQ(0, memcmp(PixelAt(first, 20, 192), disabled, 4)) << "drawn last, in place";
	EXPECT_EQ(LitPixels(first, 0, 300, 640, 480), 0);

	// The whole frame, pinned: the test face leaves FreeType out of it.
	MD5Context_t context;
	MD5_Init(&context);
	MD5_Update(&context, first.m_Pixels.data(), static_cast<int>(first.m_Pixels.size()));
	uint8 digest[MD5_DIGEST_LENGTH];
	MD5_Final(digest, &context);
	EXPECT_STREQ(MD5_ToHexText(digest, MD5_DIGEST_LENGTH), "7f9a16962e597d94524b746a2ed8db0d");
}

TEST(PanelScene, TheDialogsTextIsDrawnWithFreeTypeWhereItsLayoutPutIt)
{
	const Screenshot shot = ShootDialog("");
	ASSERT_EQ(shot.m_Status, 0) << shot.m_Output;
	ASSERT_EQ(shot.m_Pixels.size(), 640u * 480u * 4u);
	// Each label's ink lies in its own rectangle: left-aligned text at the
	// left of its label, right-aligned at the right, none where the cut
	// label's text would run past its 100 pixels.
	EXPECT_GT(LitPixels(shot, 20, 20, 60, 40), 20) << "Left";
	EXPECT_EQ(LitPixels(shot, 120, 20, 220, 40), 0) << "Left";
	EXPECT_GT(LitPixels(shot, 180, 80, 220, 100), 20) << "Right";
	EXPECT_EQ(LitPixels(shot, 20, 80, 120, 100), 0) << "Right";
	EXPECT_GT(LitPixels(shot, 20, 220, 60, 240), 20) << "Alice";
	EXPECT_EQ(LitPixels(shot, 120, 160, 220, 180), 0) << "cut";
	// Two wrapped lines: ink in both halves of the 40-pixel label.
	EXPECT_GT(LitPixels(shot, 20, 110, 140, 130), 20);
	EXPECT_GT(LitPixels(shot, 20, 130, 140, 150), 20);
}

TEST(PanelScene, AFrameIsDraggedByItsCaptionAndItsDefaultButtonClicked)
{
	const char *const kRun = "-testfont +map test_room +panelscene frame_c.res +exec input_c";
	const Screenshot first = ShootScene(kRun, "panels_c");
	const Screenshot second = ShootScene(kRun, "panels_c");
	ASSERT_EQ(first.m_Status, 0) << first.m_Output;
	EXPECT_NE(first.m_Output.find("panelscene: command ok\n"), std::string::npos) << first.m_Output;
	EXPECT_EQ(first.m_Output.find("panelscene: command cancel"), std::string::npos);
	EXPECT_NE(first.m_Output.find("Wrote screenshots/panels_c.png (640x480)\n"), std::string::npos) << first.m_Output;
	ASSERT_EQ(first.m_Pixels.size(), 640u * 480u * 4u);
	EXPECT_FALSE(first.m_File.empty());
	EXPECT_TRUE(first.m_File == second.m_File) << "two runs wrote different files";

	// The frame, dragged from (100, 80) to (140, 110) and faded to alpha 128
	// by anim_c.txt's FadeBox: its focused caption bar, its face, and nothing
	// where it stood before.
	const uint8 caption[4] = {46, 46, 46, 255};
	EXPECT_EQ(0, memcmp(PixelAt(first, 300, 125), caption, 4));
	EXPECT_EQ(PixelAt(first, 200, 200)[0], 22) << "the frame's face, 46 at alpha 240, then at half, over black";
	EXPECT_EQ(LitPixels(first, 100, 80, 139, 109), 0);
	EXPECT_EQ(PixelAt(first, 120, 100)[0], 0);
}

TEST(PanelScene, TypedTextCopiedFromOneEntryIsPastedIntoAnother)
{
	int status = -1;
	const std::string output = RunZyrHost("-client -clientlib " + GameLibraryPath("panelscene.so") +
			" -searchpath " ZYR_FIXTURE_DIR "/panels +map test_room +panelscene text_d.res +exec input_text_d"
			" +host_journal vgui",
		&status);
	ASSERT_EQ(status, 0) << output;
	EXPECT_NE(output.find("panelscene: TextChanged from name\n"), std::string::npos) << output;
	EXPECT_NE(output.find("panelscene: TextChanged from notes\n"), std::string::npos) << output;
	EXPECT_NE(output.find("panelscene: name \"hello0123456789a\"\n"
						  "panelscene: notes \"hello\"\n"
						  "panelscene: no text entry named nothing\n"
						  "vgui_clipboard: \"hello\"\n"),
		std::string::npos)
		<< output;
	EXPECT_NE(output.find("vgui: op=sound file=Resource\\warning.wav\n"), std::string::npos) << output;
}

TEST(PanelScene, AFormsColourIsChosenFromItsListTheSameEachRun)
{
	// input_d also types "hello" into "name" and copies it into "notes";
	// panelscene_text prints what the entries hold.
	const char *const kRun = "-testfont +map test_room +panelscene form_d.res +exec input_d +panelscene_text notes"
							 " +panelscene_text colour";
	const Screenshot first = ShootScene(kRun, "panels_d");
	const Screenshot second = ShootScene(kRun, "panels_d");
	ASSERT_EQ(first.m_Status, 0) << first.m_Output;
	const std::string &output = first.m_Output;
	EXPECT_NE(output.find("panelscene: TextChanged from name\n"), std::string::npos) << output;
	EXPECT_NE(output.find("panelscene: notes \"hello\"\n"), std::string::npos) << output;
	EXPECT_NE(output.find("panelscene: colour \"Green\"\n"), std::string::npos) << "the second choice\n" << output;
	EXPECT_NE(output.find("Wrote screenshots/panels_d.png (640x480)\n"), std::string::npos) << output;
	ASSERT_EQ(first.m_Pixels.size(), 640u * 480u * 4u);
	EXPECT_FALSE(first.m_File.empty());
	EXPECT_TRUE(first.m_File == second.m_File) << "two runs wrote different files";
	// The list opened below the box (from y 165) and closed with the
	// choice: nothing is drawn below the form.
	EXPECT_EQ(LitPixels(first, 0, 170, 640, 480), 0);
}

TEST(PanelScene, TheLayoutEditorMovesALabelAndSavesItsFrameFileTheSameEachRun)
{
	const char *const kRun = "-testfont +map test_room +panelscene editor_e.res +exec input_e +vgui_dump";
	const Screenshot first = ShootScene(kRun, "panels_e", "editor_e_frame.res");
	const Screenshot second = ShootScene(kRun, "panels_e", "editor_e_frame.res");
	ASSERT_EQ(first.m_Status, 0) << first.m_Output;
	EXPECT_NE(first.m_Output.find("Wrote screenshots/panels_e.png (640x480)\n"), std::string::npos) << first.m_Output;
	ASSERT_EQ(first.m_Pixels.size(), 640u * 480u * 4u);
	EXPECT_TRUE(first.m_File == second.m_File) << "two runs wrote different pictures";
	EXPECT_TRUE(first.m_Saved == second.m_Saved) << "two runs saved different layouts";

	// The saved layout: "title" 10 pixels right of where the file had it.
	ASSERT_FALSE(first.m_Saved.empty()) << first.m_Output;
	KeyValues *saved = new KeyValues("saved");
	ASSERT_TRUE(saved->LoadFromText("editor_e_frame.res", first.m_Saved.c_str()));
	KeyValues *title = saved->LookupKey("title");
	ASSERT_NE(title, nullptr) << first.m_Saved;
	EXPECT_EQ(title->ReadInt("xpos"), 30);
	EXPECT_EQ(title->ReadInt("ypos"), 40);
	EXPECT_STREQ(saved->ReadString("okbutton/tooltiptext"), "Accept the form");
	EXPECT_EQ(saved->LookupKey("BuildModeDialog"), nullptr);
	saved->Destroy();

	// The editor's window, moved aside by its caption, and the tooltip, up
	// since the hover, below the cursor that the scene keeps where it was
	// put last (on the editor's Save button).
	EXPECT_NE(first.m_Output.find("BuildModeDialog \"BuildModeDialog\" 20 30 300 420 popup\n"), std::string::npos)
		<< first.m_Output;
	EXPECT_NE(first.m_Output.find("TextEntry \"tooltip\" 128 445 96 17 popup\n"), std::string::npos) << first.m_Output;
	const uint8 caption[4] = {70, 70, 70, 255};
	EXPECT_EQ(0, memcmp(PixelAt(first, 100, 35), caption, 4)) << "the editor's caption bar";
	const uint8 tooltip[4] = {255, 255, 225, 255};
	EXPECT_EQ(0, memcmp(PixelAt(first, 130, 455), tooltip, 4)) << "the tooltip's background";
	// The selected label's build-mode frame, two black pixels wide, where
	// the drag left it (the frame at 420, the label at 30 in it).
	const uint8 black[4] = {0, 0, 0, 255};
	EXPECT_EQ(0, memcmp(PixelAt(first, 450, 90), black, 4));
	EXPECT_EQ(0, memcmp(PixelAt(first, 451, 90), black, 4));
}

TEST(PanelScene, AnHTMLViewShowsItsPage)
{
	const char *const kRun = "+map test_room +panelscene html_e.res +wait 5 +screenshot html_e +host_journal vgui";
	const Screenshot shot = ShootScene(kRun, "html_e");
	const Screenshot again = ShootScene(kRun, "html_e");
	ASSERT_EQ(shot.m_Status, 0) << shot.m_Output;
	EXPECT_FALSE(shot.m_File.empty());
	EXPECT_TRUE(shot.m_File == again.m_File) << "two runs wrote different pictures";
	EXPECT_NE(shot.m_Output.find("Wrote screenshots/html_e.png (640x480)\n"), std::string::npos) << shot.m_Output;
	ASSERT_EQ(shot.m_Pixels.size(), 640u * 480u * 4u);
	// The view at (40, 40): the page's white canvas with the heading's dark
	// ink at its top, below the body's margin.
	const uint8 *canvas = PixelAt(shot, 430, 300);
	EXPECT_EQ(canvas[0], 255);
	EXPECT_EQ(canvas[1], 255);
	int ink = 0;
	for (int y = 48; y < 100; ++y)
	{
		for (int x = 48; x < 400; ++x)
			ink += PixelAt(shot, x, y)[0] < 100;
	}
	EXPECT_GT(ink, 100) << "the heading";
	EXPECT_EQ(shot.m_Output.find("refused"), std::string::npos) << shot.m_Output;
}

TEST(PanelScene, AFramesSystemButtonOpensItsMenuOnceTheFrameHasTheFocus)
{
	// notes_f: a frame at (120, 100) holding a rich text and a divider;
	// input_f clicks the frame, then its system button at (127, 108).
	const char *const kRun = "-testfont +map test_room +panelscene notes_f.res +exec input_f +vgui_dump";
	const Screenshot first = ShootSceneTwice(kRun, "panels_f");
	ASSERT_EQ(first.m_Pixels.size(), 640u * 480u * 4u);
	// The menu opened below the button's corner, its three items as the
	// button's children; only "Close" is enabled.
	EXPECT_NE(first.m_Output.find("        FrameSystemButton \"frame_menu\" 7 8 18 18\n"
								  "          Menu \"\" 127 127 78 66 popup\n"),
		std::string::npos)
		<< first.m_Output;
	EXPECT_GT(LitPixels(first, 130, 171, 200, 190), 20) << "Close";
	EXPECT_GT(LitPixels(first, 210, 145, 440, 175), 100) << "the rich text's two lines";
	EXPECT_NE(0, memcmp(PixelAt(first, 300, 260), PixelAt(first, 300, 250), 3)) << "the divider";
}

TEST(PanelScene, AMessageBoxSizesItselfToItsTextAndButtons)
{
	const char *const kRun = "-testfont +map test_room +panelscene box_g.res +wait 3 +screenshot panels_g +vgui_dump";
	const Screenshot first = ShootSceneTwice(kRun, "panels_g");
	ASSERT_EQ(first.m_Pixels.size(), 640u * 480u * 4u);
	// Placed by its scheme for the label's width + 100 (252) at ((640 - 252)
	// / 2, (480 - 116) / 2), then widened by its layout to 2 x (64 + 64) + 30
	// for its two buttons; OK at a quarter and Cancel at three quarters.
	EXPECT_NE(first.m_Output.find("      MessageBox \"quit\" 194 182 286 116 popup\n"), std::string::npos) << first.m_Output;
	EXPECT_NE(first.m_Output.find("        Button \"\" 43 70 64 26\n"
								  "        Button \"\" 183 70 64 26\n"),
		std::string::npos)
		<< first.m_Output;
	EXPECT_GT(LitPixels(first, 250, 222, 420, 242), 40) << "the message";
	EXPECT_GT(LitPixels(first, 240, 254, 300, 276), 10) << "OK";
	EXPECT_GT(LitPixels(first, 380, 254, 440, 276), 10) << "Cancel";
	EXPECT_EQ(LitPixels(first, 0, 0, 640, 170), 0) << "nothing above the box";
}

TEST(PanelScene, ASectionedListTallerThanItsPanelScrollsToTheRowPagedTo)
{
	const char *const kRun = "-testfont +map test_room +panelscene list_h.res +exec input_h +vgui_dump";
	const Screenshot first = ShootSceneTwice(kRun, "panels_h");
	ASSERT_EQ(first.m_Pixels.size(), 640u * 480u * 4u);
	// Twelve rows of 20 under a 19-pixel header need 5 + 19 + 240 + 8 = 272
	// of the list's 150: the bar shows at the right. Page down from the
	// first row moves 150 / 19 = 7 rows, to the eighth (content y 164),
	// brought into view: scroll value 164 + 19 - 150 = 33.
	EXPECT_NE(first.m_Output.find("      SectionedListPanel \"players\" 100 80 300 150\n"
								  "        CSectionHeader \"players\" 5 -28 273 19\n"
								  "        CItemButton \"\" 5 -9 273 20\n"),
		std::string::npos)
		<< first.m_Output;
	EXPECT_NE(first.m_Output.find("        CItemButton \"\" 5 211 273 20\n"
								  "        ScrollBar \"SectionedScrollBar\" 281 0 17 148\n"),
		std::string::npos)
		<< first.m_Output;
	// The selected eighth row's backdrop fills the row at the list's bottom.
	const uint8 *selected = PixelAt(first, 300, 220);
	const uint8 *plain = PixelAt(first, 300, 200);
	EXPECT_NE(0, memcmp(selected, plain, 3));
}

TEST(PanelScene, AWizardsNextShowsItsLastPageWithBackAndFinish)
{
	const char *const kRun = "-testfont +map test_room +panelscene wizard_i.res +exec input_i +vgui_dump";
	const Screenshot first = ShootSceneTwice(kRun, "panels_i");
	ASSERT_EQ(first.m_Pixels.size(), 640u * 480u * 4u);
	// The button row from the right: Cancel, then Finish in Next's place
	// (the last page leaves Finish enabled), then Back; the first page is
	// hidden in the history.
	EXPECT_NE(first.m_Output.find("      WizardPanel \"steps\" 120 100 400 240 popup\n"
								  "        Panel \"frame_caption\" 0 0 390 23\n"
								  "        Button \"frame_close\" 375 8 18 18\n"
								  "        Button \"PrevButton\" 113 204 82 24\n"
								  "        Button \"NextButton\" 196 204 82 24 hidden\n"
								  "        Button \"CancelButton\" 298 204 82 24\n"
								  "        Button \"FinishButton\" 196 204 82 24\n"
								  "        WizardSubPanel \"second\" 5 29 390 171\n"),
		std::string::npos)
		<< first.m_Output;
	EXPECT_NE(first.m_Output.find("        WizardSubPanel \"first\" 5 29 390 171 hidden\n"), std::string::npos);
	EXPECT_NE(first.m_Output.find("        WizardSubPanel \"second\" 5 29 390 171\n"
								  "          Label \"text\" 20 20 200 24\n"),
		std::string::npos);
	EXPECT_GT(LitPixels(first, 233, 304, 620, 328), 60) << "the three buttons' texts";
	EXPECT_GT(LitPixels(first, 145, 149, 220, 170), 20) << "the second page's line, 20 pixels into the page";
}
