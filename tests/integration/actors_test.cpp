// The actors of test_actors in the real libraries, run by zyrhost as the map
// describes: the forced greeting between the two generic actors, the
// expression override, alice shooting the guard, walker1's scripted route
// saved and loaded half way; and the local client's picture of the two
// actors in their greeting. Two runs print (and draw) the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "serverhost.h"

namespace
{
// Each text after the one before it in the output; the position of the last.
size_t ExpectInOrder(const std::string &output, std::initializer_list<const char *> texts, size_t at = 0)
{
	for (const char *text : texts)
	{
		const size_t found = output.find(text, at);
		EXPECT_NE(found, std::string::npos) << text << "\n" << output;
		if (found == std::string::npos)
			return at;
		at = found;
	}
	return at;
}
} // namespace

TEST(ActorsRun, TheBodyChecksRunAndTwoRunsPrintTheSame)
{
	const std::filesystem::path dir = TestWriteDirectory("zyractors");
	std::string outputs[2];
	for (int run = 0; run < 2; ++run)
	{
		const std::filesystem::path tmp = dir / std::to_string(run);
		ASSERT_TRUE(std::filesystem::create_directories(tmp));
		int status = -1;
		outputs[run] = ComparableOutput(RunZyrHost("+sv_cheats 1 +developer 2 +map test_actors +client_connect alice "
														"+client_activate 1 +exec npc_body +wait 900 +quit",
			&status, "TMPDIR='" + tmp.string() + "'"));
		EXPECT_EQ(status, 0) << outputs[run];
	}
	std::filesystem::remove_all(dir);
	const std::string &output = outputs[0];

	ExpectInOrder(output, {"generic_actor(actor1) starting dynamic interaction \"greet\" with generic_actor(actor2).",
							  "input actor1: dss_actor", ".BeginSequence()"});
	EXPECT_NE(output.find("(generic_actor,actor1) -> (printer,Trigger)(OnForcedInteractionFinished)"),
		std::string::npos)
		<< output;
	EXPECT_NE(output.find("output: (scripted_sequence,dss_actor"), std::string::npos) << output;
	EXPECT_NE(output.find("generic_actor (actor1) set expression to: scenes/test/actor_calm.vcd"), std::string::npos)
		<< output;
	EXPECT_NE(output.find("Hit Location: "), std::string::npos) << output;
	EXPECT_NE(output.find("(monster_generic,guard) -> (printer,Trigger)(OnDeath)"), std::string::npos) << output;

	// After the load walker1 runs on along the route it had.
	const size_t loaded = ExpectInOrder(output, {"Saved the game to save/body1.sav", "Loading the game from save/body1.sav"});
	ExpectInOrder(output, {"[Nav] Advancing path (monster_generic: ", "/walker1)", "[Nav] Nav complete (monster_generic: "},
		loaded);
	EXPECT_EQ(output.find("Discarding"), std::string::npos) << output;
	EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(ActorsRun, TheClientSeesTheTwoActorsTheSameEachRun)
{
	const std::filesystem::path dir = TestWriteDirectory("zyractorshot");
	std::string files[2];
	for (int run = 0; run < 2; ++run)
	{
		const std::filesystem::path tmp = dir / std::to_string(run);
		ASSERT_TRUE(std::filesystem::create_directories(tmp));
		int status = -1;
		const std::string output = RunZyrHost(
			"-client +developer 1 +map test_actors +wait 300 +cl_report_entities +screenshot actors -ticks 3", &status,
			"TMPDIR='" + tmp.string() + "'");
		EXPECT_EQ(status, 0) << output;
		// The guard is networked as the plain NPC.
		EXPECT_NE(output.find("CAI_BaseNPC              (0.00 -256.00"), std::string::npos) << output;
		EXPECT_NE(output.find("Wrote screenshots/actors.png"), std::string::npos) << output;
		files[run] = ReadBinaryFile(OnlyRunDirectory(tmp) / "screenshots" / "actors.png");
	}
	std::filesystem::remove_all(dir);
	ASSERT_GT(files[0].size(), 8u);
	EXPECT_EQ(files[0].substr(1, 3), "PNG");
	EXPECT_EQ(files[0], files[1]);
}
