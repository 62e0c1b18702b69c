// The developer tools through zyrhost: live editing beside the editor's
// stand-in on test_devtools (a node placed in the air ahead of alice, the
// editor's refusals and a failed version check); the scripted camera, the
// counter and the tesla seen by the local client; the handle test entities
// and the random spawner from the local client's console.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "serverhost.h"

namespace
{
// The run ends after wc_create's commands (the "disconnect" a failed version
// check appends to the console runs then).
std::string LiveEditRun(const std::string &beforeMap, int *status)
{
	return RunZyrHost("-dedicated -editor +developer 1 +sv_cheats 1 +maxplayers 2 " + beforeMap +
			"+map test_devtools +client_connect alice +client_activate 1 +exec join_team +wait 100 "
			"+client_command 1 wc_air_node_edit +client_command 1 wc_create -ticks 5",
		status);
}
} // namespace

TEST(DevtoolsRun, WcCreatePlacesAnAirNodeThroughTheEditorAndRefusalsAreReported)
{
	int status = -1;
	const std::string accepted = LiveEditRun("", &status);
	EXPECT_EQ(status, 0) << accepted;
	const size_t check = accepted.find("editor: map_check_version test_devtools ");
	const size_t create = accepted.find("editor: node_create info_node_air 4 ");
	ASSERT_NE(check, std::string::npos) << accepted;
	ASSERT_NE(create, std::string::npos) << accepted;
	EXPECT_LT(check, create);
	EXPECT_EQ(accepted.find("Vavedodori failed"), std::string::npos) << accepted;

	const std::string refused = LiveEditRun("+host_editor_refuse node_create ", &status);
	EXPECT_NE(refused.find("editor: node_create info_node_air 4 "), std::string::npos) << refused;
	EXPECT_NE(refused.find("Vavedodori failed on creation...\n"), std::string::npos) << refused;

	const std::string versions = LiveEditRun("+host_editor_refuse map_check_version ", &status);
	EXPECT_EQ(status, 0) << versions;
	EXPECT_NE(versions.find("WC/Engine map versions different..."), std::string::npos) << versions;
	EXPECT_EQ(versions.find("editor: node_create"), std::string::npos) << versions;
	EXPECT_NE(versions.find("Disconnected: test_devtools unloaded"), std::string::npos) << versions;
}

TEST(DevtoolsRun, WithoutTheEditorOptionTheLiveEditCommandsAreSilent)
{
	int status = -1;
	const std::string output = RunZyrHost("-dedicated +developer 1 +sv_cheats 1 +maxplayers 2 +map test_devtools "
										  "+client_connect alice +client_activate 1 +exec join_team +wait 20 "
										  "+client_command 1 wc_create +client_command 1 wc_update_safe_entities "
										  "+wait 2 +quit",
		&status);
	EXPECT_EQ(status, 0) << output;
	EXPECT_EQ(output.find("editor:"), std::string::npos) << output;
	EXPECT_EQ(output.find("Safe Entity Update"), std::string::npos) << output;
}

namespace
{
// The times of the output trace's lines (developer 2: "(t) output: ...")
// that hold the text.
std::vector<float> OutputTimes(const std::string &output, const std::string &text)
{
	std::vector<float> times;
	std::istringstream lines(output);
	std::string line;
	while (std::getline(lines, line))
	{
		if (line.size() > 1 && line[0] == '(' && line.find(") output: ") != std::string::npos &&
			line.find(text) != std::string::npos)
			times.push_back(std::strtof(line.c_str() + 1, nullptr));
	}
	return times;
}

// The ticks of the journal lines of the tesla's entity messages
// ("[tick] entmsg: ... class=CTesla ...").
std::vector<int> TeslaMessageTicks(const std::string &output)
{
	std::vector<int> ticks;
	std::istringstream lines(output);
	std::string line;
	while (std::getline(lines, line))
	{
		if (line.size() > 1 && line[0] == '[' && line.find("] entmsg: ") != std::string::npos &&
			line.find("class=CTesla ") != std::string::npos)
			ticks.push_back(std::atoi(line.c_str() + 1));
	}
	return ticks;
}
} // namespace

// The camera takes the local client's view at 1 s and gives it back 3 s
// later; the counter fires on every third tick of its timer; the tesla
// sparks by itself every 1 to 3 s. Two runs print and draw the same.
TEST(DevtoolsRun, TheCameraTakesTheViewForItsWaitAndTheTeslaSparksOnItsOwn)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrdevtools");
	std::string outputs[2];
	std::string cameraOn[2];
	std::string cameraOff[2];
	for (int run = 0; run < 2; ++run)
	{
		const std::filesystem::path tmp = dir / std::to_string(run);
		std::filesystem::create_directories(tmp);
		int status = -1;
		outputs[run] = RunZyrHost("-client +developer 2 +maxplayers 1 +map test_devtools +wait 150 "
								  "+screenshot cam_on +wait 350 +screenshot cam_off +wait 2 +host_journal entmsg +quit",
			&status, "TMPDIR='" + tmp.string() + "'");
		EXPECT_EQ(status, 0) << outputs[run];
		cameraOn[run] = ReadBinaryFile(OnlyRunDirectory(tmp) / "screenshots" / "cam_on.png");
		cameraOff[run] = ReadBinaryFile(OnlyRunDirectory(tmp) / "screenshots" / "cam_off.png");
	}
	std::filesystem::remove_all(dir);
	const std::string &output = outputs[0];

	const std::vector<float> endFollow =
		OutputTimes(output, "(point_viewcontrol,cam1) -> (relay_endfollow,Trigger)(OnEndFollow)");
	ASSERT_EQ(endFollow.size(), 1u) << output;
	EXPECT_NEAR(endFollow[0], 4.0f, 0.1f) << output;
	EXPECT_EQ(OutputTimes(output, "(my_logical_entity,counter) -> (relay_threshold,Trigger)(OnThreshold)").size(), 2u)
		<< output;

	// Bursts 1 to 3 s apart (ticks of 15 ms), the first within 3 s of the start.
	const std::vector<int> bursts = TeslaMessageTicks(output);
	ASSERT_GE(bursts.size(), 2u) << output;
	EXPECT_LE(bursts[0], 200) << output;
	for (size_t i = 1; i < bursts.size(); ++i)
	{
		const int gap = bursts[i] - bursts[i - 1];
		EXPECT_GE(gap, 66) << output;
		EXPECT_LE(gap, 200) << output;
	}

	// The camera's view is another picture than the player's own.
	ASSERT_GT(cameraOn[0].size(), 8u);
	ASSERT_GT(cameraOff[0].size(), 8u);
	EXPECT_NE(cameraOn[0], cameraOff[0]);
	EXPECT_EQ(ComparableOutput(outputs[0]), ComparableOutput(outputs[1]));
	EXPECT_EQ(cameraOn[0], cameraOn[1]);
	EXPECT_EQ(cameraOff[0], cameraOff[1]);
}

// From the local client's console: the first Test_EHandle makes the pair, the
// second sends the handle, which the client's copy then resolves; the
// spawner takes its 100 slots.
TEST(DevtoolsRun, TheHandleTestReachesTheLocalClientAndTheSpawnerTakesItsSlots)
{
	int status = -1;
	const std::string output = RunZyrHost("-client +sv_cheats 1 +map test_room +wait 5 +Test_EHandle +wait 5 "
										  "+Test_EHandle +wait 5 +Test_InitRandomEntitySpawner +quit",
		&status);
	EXPECT_EQ(status, 0) << output;
	const size_t created =
		output.find("Created EHANDLE test entity. Run this command again to transmit the second ent.\n");
	const size_t unsent = output.find("m_bSendHandle: 0, m_Handle.Get: -1\n");
	const size_t sent = output.find("m_bSendHandle: 1, m_Handle.Get: ");
	const size_t slots = output.find("Test_InitRandomEntitySpawner: created 100 slots.\n");
	ASSERT_NE(created, std::string::npos) << output;
	ASSERT_NE(unsent, std::string::npos) << output;
	ASSERT_NE(sent, std::string::npos) << output;
	ASSERT_NE(slots, std::string::npos) << output;
	EXPECT_LT(created, unsent);
	EXPECT_LT(unsent, sent);
	// The dummy's index: an entity past the player's.
	EXPECT_GT(std::atoi(output.c_str() + sent + std::string("m_bSendHandle: 1, m_Handle.Get: ").size()), 1) << output;
}

// The bundled script "tesla_arcs" fires the tesla and pictures its arcs: the
// arcs' beam material, the tesla's default sprite, is there to draw them.
TEST(DevtoolsRun, TheTeslaArcsScriptDrawsTheArcsWithTheirBeamMaterial)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrtesla");
	ASSERT_TRUE(std::filesystem::create_directories(dir));
	int status = -1;
	const std::string output =
		RunZyrHost("-client +developer 1 +sv_cheats 1 +maxplayers 2 +map test_devtools +exec tesla_arcs", &status,
			"TMPDIR='" + dir.string() + "'");
	const bool written = std::filesystem::exists(OnlyRunDirectory(dir) / "screenshots" / "tesla_arcs.png");
	std::filesystem::remove_all(dir);
	EXPECT_EQ(status, 0) << output;
	EXPECT_TRUE(written) << output;
	EXPECT_EQ(output.find("\"sprites/physbeam.vmt\" not found"), std::string::npos) << output;
}
