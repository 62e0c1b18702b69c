// The scripted capture-the-ghost run, game/cfg/ctg_round.cfg on test_ctg:
// alice (Vodadi) and bob (DIZ) join as Assaults with loadout 0; the first
// round starts, both respawn, the freeze ends, they walk, face each other
// and alice fires her VAV45 until bob, the last of his team, dies; 15 s later
// the second round starts; the script ends with "scores" and "host_journal".
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/core/enginehost.h"
#include "host/core/journal.h"
#include "serverhost.h"
#include "spewcapture.h"

namespace
{
class CTGRun : public ServerHostTest
{
protected:
	void SetUp() override
	{
		StartHost("zyrctgrun");
		if (HasFatalFailure())
			return;
		ASSERT_TRUE(m_pHost->SetMaxClients(2));
		{
			CSpewCapture spew;
			ASSERT_TRUE(m_pHost->StartMap("test_ctg"));
			m_LevelStartOutput = spew.Text();
		}
		m_nStart = m_pHost->GetGlobals().m_nTickCount;
	}

	// The journal's game events of a name, in order.
	std::vector<CHostJournal::Entry> Events(const char *name) const
	{
		std::vector<CHostJournal::Entry> found;
		for (const CHostJournal::Entry &entry : m_pHost->GetJournal().Entries())
		{
			if (entry.m_Kind == "event" && entry.Field("name") == name)
				found.push_back(entry);
		}
		return found;
	}

	// Ticks at which a centre text with its first parameter went to both clients.
	std::vector<int> CentreTexts(const char *text, const char *param) const
	{
		std::vector<int> ticks;
		for (const CHostJournal::Entry &entry : m_pHost->GetJournal().Entries())
		{
			if (entry.m_Kind == "usermsg" && entry.Field("name") == "TextMsg" && entry.Field("destination") == "4" &&
				entry.Field("text") == text && entry.Field("param1") == param &&
				entry.m_Recipients == std::vector<int>({1, 2}))
				ticks.push_back(entry.m_nTick);
		}
		return ticks;
	}

	int m_nStart = 0;
	// What the level start printed.
	std::string m_LevelStartOutput;
};
} // namespace

TEST_F(CTGRun, TheLevelPrecachesThePlayersModelsAndSoundsBeforeAnyClientSoJoiningPrecachesNothingLate)
{
	// The level start precaches no empty name (the weapon scripts without a
	// second-team view model name none).
	EXPECT_EQ(m_LevelStartOutput.find("model name is NULL"), std::string::npos) << m_LevelStartOutput;

	// Loaded with the level, before anyone connected: bodies, dead parts of
	// every class short, gibs, the VIP's pieces and the players' materials.
	CEngineServer &engine = m_pHost->GetEngineServer();
	for (const char *name : {"models/player/vip.mdl", "models/player/diz_ghm3.mdl", "models/player/terror2.mdl",
			 "models/player/gsf2_dead_lleg.mdl", "models/player/playergib/gsf3_rightleg_gib.mdl",
			 "models/zk/vip_gib03.mdl", "sprites/glow01.vmt", "dev/vm_thermal.vmt"})
		EXPECT_TRUE(engine.IsModelPrecached(name)) << name;

	// Both join, pick their loadouts and spawn: nothing is precached late,
	// neither a model nor a sound of the player's deaths, damage and
	// drowning, and their guns precache no empty name.
	const std::string output = Play("developer 1\nexec ctg_teams\nwait 1010\nclient_command 1 playerready\n"
									"client_command 2 playerready\nwait 100\n");
	EXPECT_GE(Events("player_spawn").size(), 2u) << output;
	EXPECT_EQ(output.find("Late precache"), std::string::npos) << output;
	EXPECT_EQ(output.find("model name is NULL"), std::string::npos) << output;
	// Before they join a team they start at the map's "info_player_start".
	EXPECT_EQ(output.find("PutClientInServer: no info_player_start"), std::string::npos) << output;
}

TEST_F(CTGRun, EveryWaveOfTheGamesSoundScriptsHasItsFile)
{
	CHostSoundEmitter &sounds = m_pHost->GetSoundEmitter();
	ASSERT_GT(sounds.GetSoundCount(), 0) << "the game's sound scripts were read";
	CSpewCapture spew;
	EXPECT_EQ(sounds.CheckForMissingWavFiles(true), 0) << spew.Text();
}

TEST_F(CTGRun, AliceKillsBobWithTheMpnAndTheNextRoundStarts)
{
	const std::string output = Play("developer 1\nexec ctg_round\n");

	// The first round 15 s after the level start, the freeze 15 s later.
	const std::vector<int> roundOne = CentreTexts("- CTG ROUND %s1 STARTED -", "1");
	ASSERT_EQ(roundOne.size(), 1u) << output;
	EXPECT_NEAR(roundOne[0] - m_nStart, TicksOf(15.0f), 2);
	const std::vector<int> go = CentreTexts("- GO! GO! GO! -", "");
	ASSERT_EQ(go.size(), 1u) << output;
	EXPECT_NEAR(go[0] - roundOne[0], TicksOf(15.0f), 2);

	// Alice (user id 1) hurts and kills bob (user id 2) after the freeze.
	const std::vector<CHostJournal::Entry> hurt = Events("player_hurt");
	ASSERT_FALSE(hurt.empty()) << output;
	for (const CHostJournal::Entry &entry : hurt)
	{
		EXPECT_EQ(entry.Field("userid"), "2");
		EXPECT_EQ(entry.Field("attacker"), "1");
		EXPECT_GT(entry.m_nTick, go[0]);
	}
	EXPECT_EQ(hurt.back().Field("health"), "0");
	const std::vector<CHostJournal::Entry> deaths = Events("player_death");
	ASSERT_EQ(deaths.size(), 1u) << output;
	EXPECT_EQ(deaths[0].Field("userid"), "2");
	EXPECT_EQ(deaths[0].Field("attacker"), "1");
	EXPECT_EQ(deaths[0].Field("weapon"), "mpn");
	EXPECT_EQ(deaths[0].m_nTick, hurt.back().m_nTick);

	// Bob was the last of DIZ: 15 s later the second round restarts the map.
	const std::vector<CHostJournal::Entry> restarts = Events("game_round_restart");
	ASSERT_EQ(restarts.size(), 2u) << output;
	EXPECT_EQ(restarts[0].m_nTick, roundOne[0]);
	EXPECT_NEAR(restarts[1].m_nTick - deaths[0].m_nTick, TicksOf(15.0f), 2);
	const std::vector<int> roundTwo = CentreTexts("- CTG ROUND %s1 STARTED -", "2");
	ASSERT_EQ(roundTwo.size(), 1u) << output;
	EXPECT_EQ(roundTwo[0], restarts[1].m_nTick);

	// Vodadi won; alice has the kill, 1 for being alive and 1 for her team
	// (she never carried the ghost), bob one death.
	EXPECT_NE(output.find("team 2 \"Vodadi\" score 1\n"
						  "team 3 \"DIZ\" score 0\n"
						  "client 1 \"alice\" userid 1 team 2 frags 3 deaths 0\n"
						  "client 2 \"bob\" userid 2 team 3 frags 0 deaths 1\n"),
		std::string::npos)
		<< output;
	// Nobody was under water: the clients sent commands all through the
	// freeze, so nobody's air ran out and nobody gasped for breath.
	CHostSoundEmitter &sounds = m_pHost->GetSoundEmitter();
	const std::string gasp = sounds.GetWaveName(sounds.GetSoundIndex("Player.DrownStart"), 0);
	ASSERT_FALSE(gasp.empty());
	for (const CHostJournal::Entry &entry : m_pHost->GetJournal().Entries())
		EXPECT_FALSE(entry.m_Kind == "sound" && entry.Field("wave") == gasp) << entry.m_nTick;
	// The journal listing closes the script, round 2's message last.
	EXPECT_NE(output.find(std::to_string(m_pHost->GetJournal().Entries().size()) + " journal entries\n"),
		std::string::npos);
	EXPECT_NE(output.find(" event: name=player_death userid=2 attacker=1 weapon=mpn "), std::string::npos);
	EXPECT_NE(output.find("text=\"- CTG ROUND %s1 STARTED -\" param1=2 param2=\"\" param3=\"\" param4=\"\"\n"),
		std::string::npos);
}

// game/cfg/ctg_grenade.cfg: the two close in as in the round, then alice
// takes out her grenade, holds attack and lets go facing bob.
TEST_F(CTGRun, AlicesGrenadeExplodesAfterItsFuseAndHurtsBob)
{
	const std::string output = Play("developer 1\nexec ctg_grenade\n");
	std::vector<CHostJournal::Entry> explosions;
	int lastBounce = -1;
	for (const CHostJournal::Entry &entry : m_pHost->GetJournal().Entries())
	{
		if (entry.m_Kind == "te" && entry.Field("class") == "CTEExplosion")
			explosions.push_back(entry);
		if (entry.m_Kind == "sound" && entry.Field("wave") == "weapons/grenade_bounce.wav")
			lastBounce = entry.m_nTick;
	}
	ASSERT_EQ(explosions.size(), 1u) << output;
	EXPECT_EQ(explosions[0].Field("m_nRadius"), "270");
	EXPECT_EQ(explosions[0].Field("m_nMagnitude"), "135");
	EXPECT_GT(explosions[0].m_nTick, lastBounce) << "it bounced, then went off";
	// Released 2787 ticks into the script, thrown on the next tick: the fuse
	// of 2.0 s ends on the first flight think after it (every 0.2 s).
	const int thrown = m_nStart + 2788;
	EXPECT_GE(explosions[0].m_nTick - thrown, TicksOf(2.0f)) << output;
	EXPECT_LE(explosions[0].m_nTick - thrown, TicksOf(2.2f) + 1) << output;

	const std::vector<CHostJournal::Entry> hurt = Events("player_hurt");
	ASSERT_FALSE(hurt.empty()) << output;
	EXPECT_EQ(hurt.back().Field("userid"), "2");
	EXPECT_EQ(hurt.back().Field("attacker"), "1");
	EXPECT_EQ(hurt.back().m_nTick, explosions[0].m_nTick);
	EXPECT_NE(output.find("journal entries\n"), std::string::npos);
}

TEST(CTGRunCommand, TwoGrenadeRunsPrintTheSame)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrctggrenade");
	std::string outputs[2];
	for (int run = 0; run < 2; ++run)
	{
		const std::filesystem::path tmp = dir / std::to_string(run);
		ASSERT_TRUE(std::filesystem::create_directories(tmp));
		int status = -1;
		outputs[run] = ComparableOutput(RunZyrHost("+developer 1 +maxplayers 2 +map test_ctg +exec ctg_grenade",
			&status, "TMPDIR='" + tmp.string() + "'"));
		EXPECT_EQ(status, 0) << outputs[run];
	}
	std::filesystem::remove_all(dir);
	EXPECT_NE(outputs[0].find("class=CTEExplosion delay=-1 "), std::string::npos) << outputs[0];
	EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(CTGRunCommand, TwoRunsPrintTheSame)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrctgcommand");
	std::string outputs[2];
	for (int run = 0; run < 2; ++run)
	{
		const std::filesystem::path tmp = dir / std::to_string(run);
		ASSERT_TRUE(std::filesystem::create_directories(tmp));
		int status = -1;
		outputs[run] = ComparableOutput(
			RunZyrHost("+developer 1 +maxplayers 2 +map test_ctg +exec ctg_round", &status, "TMPDIR='" + tmp.string() + "'"));
		EXPECT_EQ(status, 0) << outputs[run];
	}
	std::filesystem::remove_all(dir);
	EXPECT_NE(outputs[0].find("client 1 \"alice\" userid 1 team 2 frags 3 deaths 0\n"), std::string::npos)
		<< outputs[0];
	EXPECT_NE(outputs[0].find(" event: name=player_death userid=2 attacker=1 weapon=mpn "), std::string::npos);
	EXPECT_EQ(outputs[0], outputs[1]);
	// Every sound the level, the players and their guns precache has its
	// sound-script entry.
	EXPECT_EQ(outputs[0].find("no such sound script entry"), std::string::npos) << outputs[0];
}
