// test_sounds through zyrhost the way a user runs it: alice walks from room A
// into room B and back (each soundscape's "OnPlay" printed at developer 2),
// the timer's blast and shake reach her, the microphone replays the sparks
// from its speaker, and her own "fadeout" and "soundscape_flush" come back
// to her; two runs print the same.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "serverhost.h"

namespace
{
const char *const kArguments =
	"+developer 2 +maxplayers 2 +sv_cheats 1 +map test_sounds +client_connect alice +client_activate 1 "
	"+exec walk_sounds +sv_soundscape_printdebuginfo +client_command 1 fadeout +client_command 1 soundscape_flush "
	"+host_journal";

size_t Find(const std::string &text, const std::string &what, size_t from = 0)
{
	return text.find(what, from);
}

// Two runs of zyrhost with the arguments, each writing to its own folder
// under the test's; their comparable outputs.
std::array<std::string, 2> TwoRuns(const char *arguments, const std::filesystem::path &dir)
{
	std::array<std::string, 2> outputs;
	for (int run = 0; run < 2; ++run)
	{
		const std::filesystem::path tmp = dir / std::to_string(run);
		EXPECT_TRUE(std::filesystem::create_directories(tmp));
		int status = -1;
		outputs[run] = ComparableOutput(RunZyrHost(arguments, &status, "TMPDIR='" + tmp.string() + "'"));
		EXPECT_EQ(status, 0) << outputs[run];
	}
	return outputs;
}
} // namespace

TEST(SoundsRun, RoomsBlastShakeMicrophoneAndFade)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrsounds");
	const std::array<std::string, 2> outputs = TwoRuns(kArguments, dir);
	std::filesystem::remove_all(dir);
	const std::string &out = outputs[0];
	EXPECT_EQ(outputs[0], outputs[1]);

	// The soundscapes and their entities.
	EXPECT_NE(Find(out, "\n------- SERVER SOUNDSCAPES -------\n- 0: test_sounds.room_a\n- 1: test_sounds.room_b\n"
						"-------- SOUNDSCAPE ENTITIES -----\n"
						"- 0: test_sounds.room_a x:0.0000 y:192.0000 z:64.0000\n"
						"- 1: test_sounds.room_b x:1000.0000 y:192.0000 z:64.0000\n"),
		std::string::npos)
		<< out;
	// Room A, then B, then A again.
	const size_t a = Find(out, "input scape_a: relay.Trigger(OnPlay)");
	const size_t b = Find(out, "input scape_b: relay.Trigger(OnPlay)", a);
	const size_t again = Find(out, "input scape_a: relay.Trigger(OnPlay)", b);
	EXPECT_NE(a, std::string::npos) << out;
	EXPECT_NE(b, std::string::npos);
	EXPECT_NE(again, std::string::npos);

	// The hum at 0.7, a replay from the speaker "spk" (entity at 540 -224 32).
	EXPECT_NE(Find(out, "wave=ambient/hum.wav origin=\"-128 -192 64\" volume=0.7 "),
		std::string::npos);
	EXPECT_NE(Find(out, "wave=ambient/spark1.wav volume=0.4 soundlevel=70 flags=64 pitch=100 origin=\"540 -224 32\""),
		std::string::npos);
	// The blast: its temp entity, the scorch on the world, the shake, and
	// alice hurt 230 units from it.
	EXPECT_NE(Find(out, "class=CTEExplosion "), std::string::npos);
	EXPECT_NE(Find(out, "m_fScale=3.00587 m_nFrameRate=15 m_nFlags=1 m_vecNormal=\"0 0 1\" m_chMaterialType=67 "
						"m_nRadius=250 m_nMagnitude=100"),
		std::string::npos);
	EXPECT_NE(Find(out, "class=CTEWorldDecal "), std::string::npos);
	EXPECT_NE(Find(out, "usermsg to 1: type=10 reliable=1 bits=104 "), std::string::npos);
	EXPECT_NE(Find(out, "name=Shake command=0 amplitude="), std::string::npos);
	EXPECT_NE(Find(out, "event: name=player_hurt userid=1 health=60 "), std::string::npos);
	// Her own commands.
	EXPECT_NE(Find(out, "name=Fade duration=1024 holdtime=0 flags=26 color=\"0 0 0 255\""), std::string::npos);
	EXPECT_NE(Find(out, "clientcmd to 1: text=\"cl_soundscape_flush\\n\""), std::string::npos);
}

// The client's own sounds through zyrhost: "playgamesound" plays a game
// entry and one of test_room's own sounds ("maps/test_room_level_sounds.txt")
// from the local player, traced "(cl)" and journaled with "source=client";
// on another map the level's sound is unknown and plays nothing.
TEST(SoundsRun, PlayGameSoundPlaysTheGamesAndTheLevelsOwnSoundsOnTheClient)
{
	const char *const arguments =
		"-client +developer 1 +map test_room +sv_soundemitter_trace 1 +wait 10 +playgamesound Weapon_MPN.Single "
		"+playgamesound TestRoom.Hum +wait 2 +report_soundpatch +host_journal sound +quit";
	const std::filesystem::path dir = TestWriteDirectory("zyrclientsounds");
	const std::array<std::string, 2> outputs = TwoRuns(arguments, dir);
	const std::string &out = outputs[0];
	EXPECT_EQ(outputs[0], outputs[1]);
	EXPECT_NE(Find(out, "(cl) EmitSound:  'Weapon_MPN.Single' emitted as 'weapons/smg_single.wav' (ent 1)\n"),
		std::string::npos)
		<< out;
	EXPECT_NE(Find(out, "(cl) EmitSound:  'TestRoom.Hum' emitted as 'ambient/hum.wav' (ent 1)\n"), std::string::npos);
	EXPECT_NE(Find(out, "Current sound patches: 0\n"), std::string::npos);
	const size_t shot = Find(out, "sound to 1: event=start entity=1 channel=1 wave=weapons/smg_single.wav ");
	ASSERT_NE(shot, std::string::npos);
	EXPECT_NE(Find(out, " source=client\n", shot), std::string::npos);
	EXPECT_NE(Find(out, "sound to 1: event=start entity=1 channel=6 wave=ambient/hum.wav volume=0.5 ", shot),
		std::string::npos);

	// test_ctg has no sounds of its own.
	int status = -1;
	const std::string ctg = RunZyrHost("-client +developer 1 +map test_ctg +sv_soundemitter_trace 1 +wait 10 "
									   "+playgamesound TestRoom.Hum +wait 2 +host_journal sound +quit",
		&status, "TMPDIR='" + (dir / "0").string() + "'");
	EXPECT_EQ(status, 0);
	EXPECT_EQ(Find(ctg, "TestRoom.Hum' emitted"), std::string::npos) << ctg;
	EXPECT_EQ(Find(ctg, "wave=ambient/hum.wav"), std::string::npos);
	std::filesystem::remove_all(dir);
}
