// The scene room, game/maps/test_scenes.tmap, run by zyrhost as a user
// does: alice joins with captions on; scene1 plays scenes/test/greet.vcd on
// actor_a (its events logged with "scene_print"), seq1 takes furn1 onto its
// mark and plays "walk" once, line1 has furn1 speak; every output reaches
// the relay "printer" with its name, which "developer 2" prints. Seen by a
// local client, actor_a's face shapes the phonemes of the line it speaks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "serverhost.h"

namespace
{
TEST(ScenesRun, TheSceneAndTheScriptPlayThroughOnceAndTwoRunsPrintTheSame)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrscenesrun");
	std::string outputs[2];
	for (int run = 0; run < 2; ++run)
	{
		const std::filesystem::path tmp = dir / std::to_string(run);
		ASSERT_TRUE(std::filesystem::create_directories(tmp));
		int status = -1;
		outputs[run] = ComparableOutput(RunZyrHost(
			"+developer 2 +maxplayers 2 +scene_print 1 +map test_scenes +client_connect alice +client_activate 1 "
			"+exec join_team +client_setting 1 closecaption 1 +wait 400 +listRecentNPCSpeech +client_transmit 1 "
			"+host_journal",
			&status, "TMPDIR='" + tmp.string() + "'"));
		EXPECT_EQ(status, 0) << outputs[run];
	}
	std::filesystem::remove_all(dir);
	const std::string &out = outputs[0];

	// Each event's start is logged; the scene's outputs fire once each.
	EXPECT_NE(out.find(" sv:  scenes/test/greet.vcd :     0.41:  start actor_a : audio : hello -- speak "
					   "\"Walker.Greet\"\n"),
		std::string::npos)
		<< out;
	EXPECT_NE(out.find("start actor_a : triggers : done -- firetrigger \"1\"\n"), std::string::npos);
	for (const char *output : {"scene1 OnStart", "scene1 OnTrigger1", "scene1 OnCompletion"})
		EXPECT_EQ(CountOccurrences(out, std::string("printer.Trigger(") + output + ")\n"), 1u) << output;

	// The line went from actor_a to alice with its caption: the CRC-32 of
	// "walker_greet" (0x5a4e29d2, low byte first) and 1.5 s.
	// (The actor's entity index depends on what the map makes before it.)
	const size_t sound = out.find("] sound to 1: event=start entity=");
	ASSERT_NE(sound, std::string::npos);
	const std::string soundLine = out.substr(sound, out.find('\n', sound) - sound);
	EXPECT_NE(soundLine.find(" channel=2 wave=vo/hev_on.wav"), std::string::npos) << soundLine;
	EXPECT_NE(out.find(" name=CloseCaption hash=5a4e29d2 duration=15 flags=1\n"), std::string::npos) << out;
	EXPECT_NE(out.find("data=d2294e5a0f00"), std::string::npos);
	EXPECT_NE(out.find("sound name: Walker.Greet   scene: scenes/test/greet.vcd\n"), std::string::npos);
	EXPECT_NE(out.find(" logic_choreographed_scene -\n"), std::string::npos);

	// The script begins, and its action ends.
	const size_t begin = out.find("printer.Trigger(seq1 OnBeginSequence)");
	const size_t end = out.find("printer.Trigger(seq1 OnEndSequence)");
	ASSERT_NE(begin, std::string::npos);
	ASSERT_NE(end, std::string::npos);
	EXPECT_LT(begin, end);
	EXPECT_EQ(out.find("seq1 OnCancelSequence"), std::string::npos);
	// furn1 ended its walk inside the room, where alice's client sees it.
	EXPECT_NE(out.find(" npc_furniture models/walker.mdl\n"), std::string::npos);

	EXPECT_TRUE(outputs[0] == outputs[1]) << "the two runs differ";
}

// The local client hears actor_a speak "Walker.Greet" (vo/hev_on.wav, 1.2 s,
// whose sentence says "hello there": EH AO, S EH). The face's flex
// descriptors drawn every 15 ticks show the phoneme shapes only while the
// wave plays: the upper raisers (15, 16: EH), the funnelers (23, 24: AO)
// and the jaw clencher (26: S), which the scene's own expression and flex
// animation never touch; the first shapes come before the last, and none is
// left after the wave's end.
TEST(ScenesRun, TheActorsFaceShapesThePhonemesOfTheLineItSpeaksWhileItPlays)
{
	std::string arguments = "-client +developer 1 +map test_scenes +host_journal_render 1";
	for (int i = 0; i < 12; ++i)
		arguments += " +wait 15 +host_journal model 4";
	int status = -1;
	const std::string out = RunZyrHost(arguments + " +quit", &status);
	ASSERT_EQ(status, 0) << out;

	// A draw whose weights are all 0 has no "flex" field.
	const std::regex face(R"re(\[(\d+)\] model: entity=\d+ model=models/face\.mdl [^\n]*?(?:flex="([^"]*)")?\n)re");
	const std::regex weight(R"((\d+):([0-9.e-]+))");
	std::map<int, std::map<int, float>> drawn; // tick -> descriptor -> weight
	for (std::sregex_iterator it(out.begin(), out.end(), face), end; it != end; ++it)
	{
		std::map<int, float> &weights = drawn[std::atoi((*it)[1].str().c_str())];
		const std::string list = (*it)[2].str();
		for (std::sregex_iterator w(list.begin(), list.end(), weight); w != end; ++w)
			weights[std::atoi((*w)[1].str().c_str())] = std::strtof((*w)[2].str().c_str(), nullptr);
	}
	ASSERT_GE(drawn.size(), 20u) << out;
	int firstSpoken = -1, lastSpoken = -1, firstFunnel = -1, lastClench = -1;
	for (const auto &[tick, weights] : drawn)
	{
		bool spoken = false;
		for (int shape : {15, 16, 23, 24, 26})
			spoken = spoken || (weights.count(shape) && weights.at(shape) > 0.0f);
		if (!spoken)
			continue;
		firstSpoken = firstSpoken < 0 ? tick : firstSpoken;
		lastSpoken = tick;
		if (weights.count(23) && weights.at(23) > 0.2f && firstFunnel < 0)
			firstFunnel = tick;
		if (weights.count(26) && weights.at(26) > 0.2f)
			lastClench = tick;
	}
	ASSERT_GT(firstSpoken, 0) << "the face never shaped a phoneme\n" << out;
	// The voice starts after the scene's first second and lasts 1.2 s (80
	// ticks of 15 ms).
	EXPECT_GT(firstSpoken, drawn.begin()->first);
	EXPECT_LE(lastSpoken - firstSpoken, 80);
	EXPECT_LT(lastSpoken, drawn.rbegin()->first) << "the shapes outlast the wave";
	ASSERT_GT(firstFunnel, 0) << out;
	ASSERT_GT(lastClench, 0) << out;
	EXPECT_LT(firstFunnel, lastClench) << "\"hello\" comes before \"there\"";
}
} // namespace
