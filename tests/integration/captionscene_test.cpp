// game/cfg/captions_scene.cfg through zyrhost as a user runs it: captions
// turned on after the level started reach the server at once, the scene's
// greeting arrives as a "CloseCaption" message, its text is read in the
// background from the compiled captions, and the caption box and the jump
// hint are drawn; both runs write the same picture.
#include <gtest/gtest.h>

#include <string>

#include "serverhost.h"

namespace
{
const char *const kCaptionRun = "-client -testfont +developer 1 +maxplayers 2 +sv_cheats 1 +map test_scenes "
								"+closecaption 1 +exec captions_scene +vgui_drawlist +host_journal async";

} // namespace

TEST(CaptionScene, TheGreetingAndTheHintShowOverTheSceneTheSameEveryRun)
{
	const ZyrHostRuns runs = RunZyrHostTwice("zyrcaptionscene", kCaptionRun, "captions_scene.png");
	const std::string *pictures = runs.pictures;

	const std::string &output = runs.outputs[0];
	EXPECT_EQ(CountOccurrences(output, "] async: file=resource\\closecaption_english.dat offset=512 bytes=8192\n"), 1u)
		<< output;
	const std::string drawn = DrawnCharacters(output);
	EXPECT_NE(drawn.find("Walker: Hello there, and welcome to the scene room."), std::string::npos) << drawn;
	EXPECT_NE(drawn.find("PressSPACEtojump"), std::string::npos) << drawn;
	EXPECT_NE(output.find("Wrote screenshots/captions_scene.png (640x480)\n"), std::string::npos) << output;
	ASSERT_GT(pictures[0].size(), 8u);
	EXPECT_EQ(pictures[0], pictures[1]);
}

// A listen host's command line after "+map" runs once the local player is in
// the game: its first HUD reset (which drops waiting captions) has come
// before "cc_emit", so the missing token's caption is shown and reported.
TEST(CaptionScene, ACaptionEmittedOnTheCommandLineOutlivesTheLocalPlayersFirstHudReset)
{
	int status = -1;
	const std::string output = RunZyrHost("-client +developer 1 +map test_room +cc_emit +closecaption 1 "
										  "+cc_captiontrace 1 +cc_emit Test_Missing +wait 5 +cc_lang french +quit",
		&status);
	EXPECT_EQ(status, 0) << output;
	for (const char *line : {"usage:  cc_emit tokenname", "Missing caption for 'Test_Missing'",
			 "resource/closecaption_french.txt not found", "resource/closecaption_english.txt will be used",
			 "cc_lang = french"})
		EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
}
