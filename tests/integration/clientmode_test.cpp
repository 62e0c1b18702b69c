// A listen host with the client library: the advanced joystick maps its
// first axis to turning, the server's connect event for a second player
// reaches the client (whose mode shows it in the chat), and a saved game
// holds the client's blocks; two runs write the same file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/core/savefile.h"
#include "serverhost.h"

namespace
{
const char *const kJoystickRun = "-client +developer 1 +maxplayers 2 +map test_room +joy_advanced 1 +joy_advaxisx 20 "
								 "+joyadvancedupdate +client_connect alice +wait 10 +save a +vgui_dump +quit";

std::vector<uint8> ReadBytes(const std::filesystem::path &path)
{
	std::ifstream file(path, std::ios::binary);
	return std::vector<uint8>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The write directory zyrhost named ("Writing files to <dir>").
std::filesystem::path WriteDirectoryOf(const std::string &output)
{
	const std::string prefix = "Writing files to ";
	const size_t at = output.find(prefix);
	if (at == std::string::npos)
		return {};
	const size_t end = output.find('\n', at);
	return output.substr(at + prefix.size(), end - at - prefix.size());
}
} // namespace

TEST(ClientModeRun, TheJoystickRunAnnouncesAliceAndSavesTheClientsBlocksAlikeEachRun)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrclientmode");
	std::string outputs[2];
	std::vector<uint8> saves[2];
	for (int run = 0; run < 2; ++run)
	{
		const std::filesystem::path tmp = dir / std::to_string(run);
		ASSERT_TRUE(std::filesystem::create_directories(tmp));
		int status = -1;
		outputs[run] = RunZyrHost(kJoystickRun, &status, "TMPDIR='" + tmp.string() + "'");
		EXPECT_EQ(status, 0) << outputs[run];
		const std::filesystem::path writeDir = WriteDirectoryOf(outputs[run]);
		ASSERT_FALSE(writeDir.empty()) << outputs[run];
		saves[run] = ReadBytes(writeDir / "save/a.sav");
	}
	std::filesystem::remove_all(dir);

	const std::string &output = outputs[0];
	EXPECT_NE(output.find("JOY_AXIS_X:  mapped to Turn (relative)\n"), std::string::npos) << output;
	// Alice's connect is announced in the chat: one line.
	EXPECT_EQ(VisibleChatLines(output), 1) << output;
	EXPECT_NE(output.find("Saved the game to save/a.sav"), std::string::npos) << output;
	EXPECT_EQ(ComparableOutput(outputs[0]), ComparableOutput(outputs[1]));

	ASSERT_FALSE(saves[0].empty());
	SavedGame game;
	std::string error;
	ASSERT_TRUE(CSaveFile::Read(saves[0].data(), saves[0].size(), game, error)) << error;
	EXPECT_TRUE(game.m_bHasClient);
	EXPECT_EQ(saves[0], saves[1]);
}
