// game/cfg/captions_scene.cfg through zyrhost as a user runs it: captions
// turned on after the level started reach the server at once, the scene's
// greeting arrives as a "CloseCaption" message, its text is read in the
// background from the compiled captions, and the caption box and the jump
// hint are drawn; both runs write the same picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "serverhost.h"

namespace
{
const char *const kCaptionRun = "-client -testfont +developer 1 +maxplayers 2 +sv_cheats 1 +map test_scenes "
								"+closecaption 1 +exec captions_scene +vgui_drawlist +host_journal async";

} // namespace

TEST(CaptionScene, TheGreetingAndTheHintShowOverTheSceneTheSameEveryRun)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrcaptionscene");
	std::string outputs[2];
	std::string pictures[2];
	for (int run = 0; run < 2; ++run)
	{
		const std::filesystem::path tmp = dir / std::to_string(run);
		ASSERT_TRUE(std::filesystem::create_directories(tmp));
		int status = -1;
		outputs[run] = RunZyrHost(kCaptionRun, &status, "TMPDIR='" + tmp.string() + "'");
		EXPECT_EQ(status, 0) << outputs[run];
		pictures[run] = ReadBinaryFile(OnlyRunDirectory(tmp) / "screenshots" / "captions_scene.png");
	}
	std::filesystem::remove_all(dir);

	const std::string &output = outputs[0];
	EXPECT_EQ(CountOccurrences(output, "] async: file=resource\\closecaption_english.dat offset=512 bytes=8192\n"), 1u)
		<< output;
	const std::string drawn = DrawnCharacters(output);
	EXPECT_NE(drawn.find("Walker: Hello there, and welcome to the scene room."), std::string::npos) << drawn;
	EXPECT_NE(drawn.find("PressSPACEtojump"), std::string::npos) << drawn;
	EXPECT_NE(output.find("Wrote screenshots/captions_scene.png (640x480)\n"), std::string::npos) << output;
	ASSERT_GT(pictures[0].size(), 8u);
	EXPECT_EQ(pictures[0], pictures[1]);
}
