// Temp entities over the loopback to the listen host's own client: the
// tester's dynamic lights, and the spectator of ctg_observe.cfg, which fires
// again the shots of the player it watches.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/core/enginehost.h"
#include "host/core/engineserver.h"
#include "host/net/clientframe.h"
#include "serverhost.h"
#include "spewcapture.h"

namespace
{
// The lines of the output that hold every one of the texts.
size_t CountLines(const std::string &output, std::initializer_list<const char *> texts)
{
	std::istringstream lines(output);
	std::string line;
	size_t count = 0;
	while (std::getline(lines, line))
	{
		bool all = true;
		for (const char *text : texts)
			all = all && line.find(text) != std::string::npos;
		count += all ? 1 : 0;
	}
	return count;
}

// "temp entities sent S lost L fired F" of loopback_status.
struct TempEntityStatus
{
	bool read = false;
	int sent = -1, lost = -1, fired = -1;
};

TempEntityStatus StatusOf(const std::string &output)
{
	TempEntityStatus status;
	const size_t at = output.rfind("temp entities sent ");
	status.read = at != std::string::npos &&
				  sscanf(output.c_str() + at, "temp entities sent %d lost %d fired %d", &status.sent, &status.lost,
					  &status.fired) == 3;
	return status;
}
} // namespace

// Client 1's tester, started by a command at the level's start (its first
// think falls in the level's first frame), sends a "CTEDynamicLight" to it
// once a second for its 3 s: four, each of which reaches the client and
// lights one client light there ("dlight"); then the tester is gone. While
// the client has no receiver of the class the events still arrive, and the
// client says so once.
TEST(TempEntitiesRun, EachDynamicLightSentToTheClientLightsOneClientLight)
{
	int status = -1;
	const std::string output = RunZyrHost("-client +developer 1 +sv_cheats 1 +map test_room "
										  "+client_command 1 te 3 dynamic +wait 250 +report_entities "
										  "+host_journal te +host_journal dlight +loopback_status +quit",
		&status);
	ASSERT_EQ(status, 0) << output;
	const size_t sent = CountLines(output, {"] te to 1: class=CTEDynamicLight "});
	EXPECT_EQ(sent, 4u) << output;
	// (A loaded machine may also name it in a "thinking for N ms" warning.)
	EXPECT_EQ(output.find("Class: te_tester"), std::string::npos) << "the tester is gone after its lifetime\n"
																	<< output;
	const TempEntityStatus counts = StatusOf(output);
	ASSERT_TRUE(counts.read) << output;
	EXPECT_EQ(counts.sent, static_cast<int>(sent));
	EXPECT_EQ(counts.lost, 0);
	const size_t lights = CountLines(output, {"] dlight: "});
	if (output.find("Temp entity CTEDynamicLight has no client class\n") != std::string::npos)
	{
		EXPECT_EQ(CountOccurrences(output, "Temp entity CTEDynamicLight has no client class\n"), 1u);
		EXPECT_EQ(counts.fired, 0);
		EXPECT_EQ(lights, 0u);
	}
	else
	{
		EXPECT_EQ(counts.fired, static_cast<int>(sent));
		EXPECT_EQ(lights, sent) << output;
	}
}

// ctg_observe.cfg: the local client watches from the spectators while alice
// (2) fires her 30 rounds at bob (3). Each "CTEFireBullets" sent to the
// spectator is fired again on its client: the shot's sound once, played by
// the client; the rounds that miss leave the client's decals and flecks on
// the wall. Two runs print the same.
TEST(TempEntitiesRun, TheSpectatorFiresAgainEachShotSentToIt)
{
	const std::filesystem::path root = TestWriteDirectory("zyrobserve");
	std::string outputs[2];
	int statuses[2] = {-1, -1};
	std::vector<std::thread> threads;
	for (int i = 0; i < 2; ++i)
	{
		const std::filesystem::path dir = root / std::to_string(i);
		std::filesystem::create_directories(dir);
		threads.emplace_back([&outputs, &statuses, i, dir] {
			outputs[i] = RunZyrHost("-client +developer 1 +maxplayers 3 +map test_ctg +exec ctg_observe "
									"+loopback_status",
				&statuses[i], "TMPDIR='" + dir.string() + "'");
		});
	}
	for (std::thread &thread : threads)
		thread.join();
	std::filesystem::remove_all(root);

	const std::string &output = outputs[0];
	ASSERT_EQ(statuses[0], 0) << output;
	ASSERT_EQ(statuses[1], 0) << outputs[1];
	EXPECT_NE(output.find("joined team \"Spectator\""), std::string::npos) << output;
	// Alice's 30 shots, each to the spectator and bob, never to her.
	const size_t shots = CountLines(output, {"] te to 1,3: class=CTEFireBullets "});
	EXPECT_EQ(shots, 30u) << output;
	EXPECT_EQ(CountLines(output, {"class=CTEFireBullets "}), shots);
	const TempEntityStatus counts = StatusOf(output);
	ASSERT_TRUE(counts.read) << output;
	EXPECT_EQ(counts.sent, static_cast<int>(shots));
	EXPECT_EQ(counts.lost, 0);
	EXPECT_EQ(counts.fired, static_cast<int>(shots));
	// One sound a shot, played by the spectator's client for alice's entity.
	EXPECT_EQ(CountLines(output, {"] sound to 1: event=start entity=2 ", "wave=weapons/smg_single.wav",
								  " source=client"}),
		shots)
		<< output;
	EXPECT_EQ(CountLines(output, {"wave=weapons/smg_single.wav", " source=client"}), shots);
	// The flecks of the misses are alive at the dump; the client placed the
	// misses' decals.
	EXPECT_GE(CountOccurrences(output, "AutoBBox: off \"FX_DebrisFlecks\""), 1u) << output;
	EXPECT_EQ(output.find("NumActive:   0, AutoBBox: off \"FX_DebrisFlecks\""), std::string::npos) << output;
	EXPECT_GE(CountLines(output, {"] decal: source=client "}), 1u) << output;
	EXPECT_EQ(ComparableOutput(outputs[0]), ComparableOutput(outputs[1]));
}

// A player's logo goes from the host to the client: client_logo names the
// image by its checksum in the player information and leaves it as a
// download; the spray the tester sends to player 1 copies the download into
// materials/temp once and places the logo decal with player 1's material.
// Without a logo the same sprays place nothing.
TEST(TempEntitiesRun, APlayersLogoReachesTheClientAndIsSprayed)
{
	const std::filesystem::path root = TestWriteDirectory("zyrlogo");
	std::filesystem::create_directories(root / "game" / "cfg");
	{
		std::ofstream spray(root / "game" / "cfg" / "spray.cfg");
		spray << "client_command 1 te 1 \"player decal\"\n";
	}
	std::string outputs[2];
	for (int withLogo = 0; withLogo < 2; ++withLogo)
	{
		const std::filesystem::path tmp = root / std::to_string(withLogo);
		std::filesystem::create_directories(tmp);
		int status = -1;
		outputs[withLogo] = RunZyrHost("-searchpath " + (root / "game").string() +
										   " -client +developer 1 +sv_cheats 1 +map test_room +r_decals 1 " +
										   (withLogo ? "+client_logo 1 materials/decals/rendershadow.tga " : "") +
										   "+exec spray +wait 100 +host_journal decal +quit",
			&status, "TMPDIR='" + tmp.string() + "'");
		ASSERT_EQ(status, 0) << outputs[withLogo];
		if (!withLogo)
			continue;
		const std::string &output = outputs[withLogo];
		const size_t at = output.find("client 1 logo ");
		ASSERT_NE(at, std::string::npos) << output;
		const std::string logo = output.substr(at + 14, 8);
		EXPECT_EQ(logo.find_first_not_of("0123456789abcdef"), std::string::npos) << logo;
		const std::filesystem::path run = OnlyRunDirectory(tmp);
		EXPECT_TRUE(std::filesystem::exists(run / "downloads" / (logo + ".dat")));
		EXPECT_TRUE(std::filesystem::exists(run / "materials" / "temp" / (logo + ".vtf")));
	}
	std::filesystem::remove_all(root);
	EXPECT_EQ(CountLines(outputs[0], {"] decal: "}), 0u) << outputs[0];
	// The tester sprays at once and again a second later.
	EXPECT_EQ(CountLines(outputs[1], {"] decal: source=client player=1 material=decals/playerlogo01 entity=0 "}), 2u)
		<< outputs[1];
}

namespace
{
class TempEntitiesLocal : public ServerHostTest
{
protected:
	void SetUp() override { StartListenHost("tempentities"); }
};
} // namespace

// An event waits for its arrival plus its delay: one of 0.5 s queued at a
// frame fires 34 frames (0.51 s) later, not 33; one without delay fires at
// the next frame. Fields that do not decode drop the event with a report,
// and nothing reaches the receiver.
TEST_F(TempEntitiesLocal, AnEventWaitsForItsDelayAfterItArrives)
{
	Play("map test_room; wait 2");
	CClientFrame *frame = m_pHost->GetLocalClient().GetFrame();
	ASSERT_NE(frame, nullptr);
	int bullets = -1;
	const std::vector<SnapshotClass> &classes = m_pHost->GetSnapshots().GetClasses();
	for (size_t i = 0; i < classes.size(); ++i)
	{
		if (classes[i].m_Name == "CTEFireBullets")
			bullets = static_cast<int>(i);
	}
	ASSERT_GE(bullets, 0);
	const int fired = frame->GetFiredTempEntityCount();
	const uint8 bits[1] = {0};
	CSpewCapture spew;
	frame->QueueTempEntity(bullets, 50, bits, 1);
	frame->QueueTempEntity(bullets, 0, bits, 1);
	EXPECT_EQ(frame->GetPendingTempEntityCount(), 2);
	m_pHost->RunTicks(1);
	EXPECT_EQ(frame->GetPendingTempEntityCount(), 1);
	EXPECT_EQ(CountOccurrences(spew.Text(), "Temp entity CTEFireBullets could not be read"), 1u) << spew.Text();
	m_pHost->RunTicks(32);
	EXPECT_EQ(frame->GetPendingTempEntityCount(), 1);
	m_pHost->RunTicks(1);
	EXPECT_EQ(frame->GetPendingTempEntityCount(), 0);
	EXPECT_EQ(CountOccurrences(spew.Text(), "Temp entity CTEFireBullets could not be read"), 2u) << spew.Text();
	EXPECT_EQ(frame->GetFiredTempEntityCount(), fired);
}

// Decoding an event's bits takes its fields into the receiver without firing
// it; bits cut short are reported and give no receiver, and so do a class or
// a bit count out of range.
TEST_F(TempEntitiesLocal, DecodingAnEventTakesItsFieldsWithoutFiringIt)
{
	Play("sv_cheats 1; map test_room; wait 2");
	CClientFrame *frame = m_pHost->GetLocalClient().GetFrame();
	ASSERT_NE(frame, nullptr);
	std::vector<uint8> bits;
	int bitCount = 0, classID = -1;
	m_pHost->GetEngineServer().SetTempEntityReceiver(1, [&](const CEngineServer::TempEntityPlayback &playback) {
		if (classID < 0 && playback.sendTable->GetName() &&
			std::string(playback.sendTable->GetName()) == "DT_TEEffectDispatch")
		{
			classID = playback.classID;
			bitCount = playback.bitCount;
			bits.assign(playback.bits, playback.bits + (playback.bitCount + 7) / 8);
		}
	});
	Play("client_command 1 te 1 effectdispatch; wait 3; client_command 1 te stop; wait 1");
	m_pHost->GetEngineServer().SetTempEntityReceiver(0, nullptr);
	ASSERT_GE(classID, 0);
	ASSERT_GT(bitCount, 8);
	const int fired = frame->GetFiredTempEntityCount();
	const int bytes = static_cast<int>(bits.size());
	CSpewCapture spew;
	EXPECT_NE(frame->DecodeTempEntity(classID, bits.data(), bytes, bitCount), nullptr);
	EXPECT_EQ(spew.Text(), "");
	EXPECT_EQ(frame->DecodeTempEntity(classID, bits.data(), bytes, 3), nullptr);
	EXPECT_EQ(CountOccurrences(spew.Text(), "Temp entity CTEEffectDispatch could not be read"), 1u) << spew.Text();
	EXPECT_EQ(frame->DecodeTempEntity(classID, bits.data(), bytes, bytes * 8 + 1), nullptr);
	EXPECT_EQ(frame->DecodeTempEntity(-1, bits.data(), bytes, bitCount), nullptr);
	EXPECT_EQ(frame->DecodeTempEntity(1 << 20, bits.data(), bytes, bitCount), nullptr);
	EXPECT_EQ(frame->GetFiredTempEntityCount(), fired);
}

// Temp entities travel unreliably: while the loopback loses every packet the
// ones sent are counted lost and none fires; over a sound loopback each one
// sent fires.
TEST_F(TempEntitiesLocal, ALostSnapshotLosesItsTempEntities)
{
	Play("sv_cheats 1; map test_room; wait 1; loopback_loss 100; client_command 1 te 2 shotgun; wait 200");
	const TempEntityStatus lost = StatusOf(Run("loopback_status"));
	ASSERT_TRUE(lost.read);
	EXPECT_GE(lost.sent, 2);
	EXPECT_EQ(lost.lost, lost.sent);
	EXPECT_EQ(lost.fired, 0);

	Play("loopback_loss 0; client_command 1 te 2 shotgun; wait 200");
	const TempEntityStatus sound = StatusOf(Run("loopback_status"));
	ASSERT_TRUE(sound.read);
	EXPECT_GE(sound.sent, lost.sent + 2);
	EXPECT_EQ(sound.lost, lost.lost);
	EXPECT_EQ(sound.fired, sound.sent - sound.lost);
	Run("sv_cheats 0");
}
