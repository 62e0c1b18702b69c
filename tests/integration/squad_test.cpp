// The talking allies' squad of npcscene.so on test_squad (cfg/squad_run.cfg):
// ally1 leads alice to the lead target (its start and success sentences in
// the sound journal, the lead goal's arrival and success outputs), ally3
// takes both assault points once "BeginAssault" arrives, and the clearing
// activates the standoff goal and turns ally3 against the guards. Two runs
// print the same. A run without the client library also lists the overlay
// text that a client's frame draws and drops: ally2 following alice, ally3
// holding in the standoff.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "serverhost.h"

namespace
{
const char *const kSquadRun = "-searchpath " ZYR_FIXTURE_DIR "/npcs +sv_cheats 1 +developer 2 +map test_squad "
							  "+client_connect alice +client_activate 1 +exec squad_run +wait 4000 "
							  "+host_journal sound +quit";

std::string RunSquad(const std::filesystem::path &dir, const std::string &options, int *status)
{
	return ComparableOutput(RunZyrHostWithServerLibrary(GameLibraryPath("npcscene.so"), options + kSquadRun, status,
		"TMPDIR='" + dir.string() + "'"));
}
} // namespace

TEST(SquadRun, Ally1LeadsAliceToTheTargetAlly3ClearsTheAssaultAndTwoRunsPrintTheSame)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrsquad");
	std::string outputs[2];
	for (int run = 0; run < 2; ++run)
	{
		const std::filesystem::path tmp = dir / std::to_string(run);
		ASSERT_TRUE(std::filesystem::create_directories(tmp));
		int status = -1;
		outputs[run] = RunSquad(tmp, "", &status);
		EXPECT_EQ(status, 0) << outputs[run];
	}
	std::filesystem::remove_all(dir);
	const std::string &output = outputs[0];

	// ally1 (entity 43): its start line, the goal's arrival output (wired to
	// relay_lead_arrival), then its success line and the success output.
	const char *const lead[] = {"event=sentence entity=43 channel=2 wave=!LEAD_START ",
		"output: (ai_goal_lead,lead1) -> (relay_lead_arrival,Trigger)(OnArrival)",
		"output: (ai_goal_lead,lead1) -> (relay_lead_done,Trigger)(OnSuccess)",
		"event=sentence entity=43 channel=2 wave=!LEAD_SUCCESS "};
	for (const char *line : lead)
		EXPECT_EQ(CountOccurrences(output, line), 1u) << line << "\n" << output;
	EXPECT_LT(output.find(lead[1]), output.find(lead[2]));
	EXPECT_LT(output.find(lead[0]), output.find(lead[3]));
	// The second assault point's clearing output, then what it starts.
	EXPECT_EQ(CountOccurrences(output, "output: (npc_test_ally,ally3) -> (relay_assault_clear,Trigger)(OnAssaultClear)"), 1u)
		<< output;
	for (const char *line : {"input relay_assault_clear: standoff1.Activate()",
			 "input relay_assault_clear: ally3.SetRelationship(guard* D_HT 99)"})
		EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
	EXPECT_LT(output.find("input relay_assault_go: assault1.BeginAssault()"), output.find("relay_assault_clear"));
	EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(SquadRun, WithoutAClientTheOverlaysShowAlly2FollowingAndAlly3InTheStandoff)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrsquadoverlay");
	int status = -1;
	const std::string output = RunSquad(dir, "-dedicated ", &status);
	std::filesystem::remove_all(dir);
	EXPECT_EQ(status, 0) << output;
	const size_t listed = output.find(" debug overlays\n");
	ASSERT_NE(listed, std::string::npos) << output;
	const std::string overlays = output.substr(listed);
	const size_t ally2 = overlays.find("\"(44) Name: ally2 (npc_test_ally)\"");
	const size_t ally3 = overlays.find("\"(45) Name: ally3 (npc_test_ally)\"");
	ASSERT_NE(ally2, std::string::npos) << overlays;
	ASSERT_NE(ally3, std::string::npos) << overlays;
	ASSERT_LT(ally2, ally3) << overlays;
	const std::string ally2Text = overlays.substr(ally2, ally3 - ally2);
	EXPECT_NE(ally2Text.find("\"Behv: Follow, \""), std::string::npos) << ally2Text;
	EXPECT_NE(overlays.substr(ally3).find("\"Behv: Standoff, \""), std::string::npos) << overlays;
}
