// The voice status: the ban file, muting and the masks the server is sent,
// the speakers, select mode and the server's messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/core/engineinterfaces.h"
#include "client/core/hlclient.h"
#include "client/scenes/voicestatus.h"
#include "engine/iengineclient.h"
#include "fakeengineclient.h"
#include "memoryfilesystem.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"
#include "tier1/bitbuf.h"
#include "tier1/convar.h"

// Checks CVoiceStatus against a fake engine, a file system in memory and a clock the tests set.
// Init reads the ban file and the object's destruction writes it back; in between, muting changes
// the bans, which are compared with the mask the server last reported. Commands are recorded as
// strings by the engine, so a test reads its result there and clears the list before the next
// step. Players count from 1 and stand in masks at the bit one below their number: player 2 is
// 0x2, player 3 is 0x4.
extern ConVar voice_modenable;
extern ConVar voice_clientdebug;

namespace
{
// An identity takes 32 bytes in the file, filled up with zero bytes. The name must not be longer
// than that, since the copy does not check.
std::string Identity(const char *name)
{
	std::string id(32, '\0');
	memcpy(id.data(), name, strlen(name));
	return id;
}

// Four bytes of version, 32 for each identity, then the tail as it is. Two names without a tail
// make 4 + 2 * 32 = 68 bytes.
std::string BanFile(int version, std::initializer_list<const char *> names, const std::string &tail = "")
{
	std::string bytes(reinterpret_cast<const char *>(&version), 4);
	for (const char *name : names)
		bytes += Identity(name);
	return bytes + tail;
}

class VoiceStatusTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedEngine = engine;
		m_pSavedFiles = g_pFullFileSystem;
		m_pSavedGlobals = gpGlobals;
		engine = &m_Engine;
		g_pFullFileSystem = &m_Files;
		gpGlobals = &m_Globals;
		// A game directory that is not empty is the condition for reading and writing the ban
		// file.
		m_Engine.m_GameDirectory = ".";
		// Bans are kept by identity while the tests mute by number, so both players need an
		// identity the engine can be asked for.
		for (int player : {2, 3})
		{
			EnginePlayerInfo info = {};
			snprintf(info.m_szName, sizeof(info.m_szName), "p%d", player);
			snprintf(info.m_szIdentity, sizeof(info.m_szIdentity), "ID%d", player);
			m_Engine.m_Players.emplace_back(player, info);
		}
		// While this is false no state is sent to the server.
		g_bLevelInitialized = true;
	}
	void TearDown() override
	{
		g_bLevelInitialized = false;
		voice_modenable.SetStringValue("1");
		voice_clientdebug.SetStringValue("0");
		engine = m_pSavedEngine;
		g_pFullFileSystem = m_pSavedFiles;
		gpGlobals = m_pSavedGlobals;
	}
	CFakeEngineClient m_Engine;
	CMemoryFileSystem m_Files;
	CEngineGlobals m_Globals = {};
	IEngineClient *m_pSavedEngine = nullptr;
	IFileSystem *m_pSavedFiles = nullptr;
	CEngineGlobals *m_pSavedGlobals = nullptr;
};

TEST_F(VoiceStatusTest, TheBanFileRestoresWholeIdentitiesOfItsVersionOnly)
{
	// The second case ends one byte short of a third identity, the fourth is too short to hold a
	// version, and the last shows that a repeated identity is held once.
	const struct
	{
		std::string bytes;
		int count;
	} cases[] = {
		{BanFile(1, {"a", "b", "c"}), 3},
		{BanFile(1, {"a", "b"}, std::string(31, 'x')), 2}, // a short tail is ignored
		{BanFile(2, {"a"}), 0},
		{std::string("\x01\x00", 2), 0},
		{BanFile(1, {"a", "a"}), 1},
	};
	for (const auto &c : cases)
	{
		// The object of the round before wrote the file when it was destroyed, so each round puts
		// its own bytes in place first.
		m_Files.AddFile("voice_ban.dt", c.bytes);
		CVoiceStatus voice;
		voice.Init(nullptr, 1);
		EXPECT_EQ(voice.BanList().Count(), c.count) << c.bytes.size();
	}
}

TEST_F(VoiceStatusTest, TheBanListIsWrittenBackAtShutdownOnlyWithAGameDirectory)
{
	m_Files.AddFile("voice_ban.dt", BanFile(1, {"ID2"}));
	{
		// The inner scope is what ends the object's life, and with it comes the write checked
		// below.
		CVoiceStatus voice;
		voice.Init(nullptr, 1);
		voice.m_AudiblePlayers = 0x4; // player 3
		voice.SetPlayerBlockedState(3, true);
	}
	// The identity that was read, ID2, and the newly muted ID3, after the version.
	EXPECT_EQ(m_Files.FileContents("voice_ban.dt").size(), 4u + 2 * 32u);
	m_Engine.m_GameDirectory.clear();
	{
		CVoiceStatus voice;
		voice.Init(nullptr, 1);
		EXPECT_EQ(voice.BanList().Count(), 0) << "not read without a game directory";
	}
	EXPECT_EQ(m_Files.FileContents("voice_ban.dt").size(), 4u + 2 * 32u) << "nor written";
}

TEST_F(VoiceStatusTest, OnlyAudiblePlayersCanBeMutedAndTheMaskGoesWhenItDiffers)
{
	CVoiceStatus voice;
	voice.Init(nullptr, 1);
	voice.SetPlayerBlockedState(2, true);
	EXPECT_FALSE(voice.IsPlayerBlocked(2)) << "not audible: unchanged";
	EXPECT_TRUE(m_Engine.m_ServerCommands.empty());

	voice.m_AudiblePlayers = 0x2; // player 2
	voice.SetPlayerBlockedState(2, true);
	EXPECT_TRUE(voice.IsPlayerBlocked(2));
	EXPECT_EQ(m_Engine.m_ServerCommands, (std::vector<std::string>{"VModEnable 1", "vban 2"}));

	// Once a second while the server's mask differs; not when it agrees.
	m_Engine.m_ServerCommands.clear();
	// Less than a second has passed, so the differing mask is not sent yet.
	m_Globals.m_flCurTime = 0.5f;
	voice.Frame(0.5f);
	EXPECT_TRUE(m_Engine.m_ServerCommands.empty());
	m_Globals.m_flCurTime = 1.5f;
	voice.Frame(1.0f);
	EXPECT_EQ(m_Engine.m_ServerCommands, std::vector<std::string>{"vban 2"});
	unsigned char bytes[16];
	// The message is two 32-bit masks and a byte. With both masks 0x2, the server's view now
	// equals the local one.
	CBitWriter writer(bytes, sizeof(bytes));
	writer.WriteLong(0x2);
	writer.WriteLong(0x2);
	writer.WriteByte(1);
	CBitReader mask(bytes, sizeof(bytes));
	voice.HandleVoiceMaskMsg(mask);
	m_Engine.m_ServerCommands.clear();
	// 1.5 seconds after the last send, so the interval is over and only the equal masks can
	// explain the silence.
	m_Globals.m_flCurTime = 3.0f;
	voice.Frame(1.5f);
	EXPECT_TRUE(m_Engine.m_ServerCommands.empty()) << "the masks agree";

	// The server asking sends both, forced.
	CBitReader empty(bytes, 0);
	// The request carries no data, hence a reader of length 0. It is answered in full although
	// nothing has changed.
	voice.HandleReqStateMsg(empty);
	EXPECT_EQ(m_Engine.m_ServerCommands, (std::vector<std::string>{"VModEnable 1", "vban 2"}));
}

TEST_F(VoiceStatusTest, NoStateGoesOutsideALevel)
{
	g_bLevelInitialized = false;
	voice_clientdebug.SetStringValue("1");
	CVoiceStatus voice;
	CSpewCapture spew;
	// Even a forced update stops at the level check. The debug variable set above is what makes
	// the reason print.
	voice.UpdateServerState(true);
	EXPECT_EQ(spew.Text(), "CVoiceStatus::UpdateServerState: g_bLevelInitialized\n");
	EXPECT_TRUE(m_Engine.m_ServerCommands.empty());
}

TEST_F(VoiceStatusTest, SpeakersAndTheLocalTransmitFlag)
{
	CVoiceStatus voice;
	voice.UpdateSpeakerStatus(3, true);
	EXPECT_FALSE(voice.IsPlayerSpeaking(3)) << "ignored before a parent panel";
	voice.Init(nullptr, 1);
	// 0 and 33 lie just outside the players 1 to 32. Of the negative numbers, -1 has a meaning,
	// tested below, and -3 has none.
	for (int ignored : {0, 33, -3})
		voice.UpdateSpeakerStatus(ignored, true);
	EXPECT_EQ(voice.TalkingPlayers(), 0u);
	voice.UpdateSpeakerStatus(3, true);
	voice.UpdateSpeakerStatus(3, false);
	EXPECT_FALSE(voice.IsPlayerSpeaking(3));
	// This mask remembers player 3 after the talking has stopped.
	EXPECT_EQ(voice.m_PlayersWhoTalked, 0x4u);
	voice_modenable.SetStringValue("0");
	// -1 sets the local player's own flag. Starting to transmit while voice_modenable is 0 also
	// asks for it to be turned on.
	voice.UpdateSpeakerStatus(-1, true);
	EXPECT_TRUE(voice.IsLocalPlayerSpeaking());
	EXPECT_EQ(m_Engine.m_ClientCommands, std::vector<std::string>{"voice_modenable 1"});
}

class CCountingHelper final : public IVoiceStatusHelper
{
public:
	void GetPlayerTextColor(int, int color[3]) override {}
	void UpdateCursorState() override { ++m_nUpdates; }
	bool CanShowSpeakerLabels() override { return true; }
	int m_nUpdates = 0;
};

TEST_F(VoiceStatusTest, SelectModeTellsTheHelperOnEntryAndExit)
{
	CCountingHelper helper;
	CVoiceStatus voice;
	voice.Init(&helper, 1);
	voice.EnterSelectMode();
	// Entering again while in the mode changes nothing, so the helper is not told twice.
	voice.EnterSelectMode();
	EXPECT_TRUE(voice.InSelectMode());
	EXPECT_EQ(helper.m_nUpdates, 1);
	voice.LeaveSelectMode();
	EXPECT_FALSE(voice.InSelectMode());
	EXPECT_EQ(helper.m_nUpdates, 2);
}
} // namespace
