// Fake clients of the engine host in a level of the real server library, seen
// from the engine's side: a client joins and gets its player, its user
// commands reach that player (the server answers the tick interval only when
// they were handed to a player), a bad packet is refused, and leaving gives
// everything back.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/iserverentity.h"
#include "game/iservergamedll.h"
#include "host/core/enginehost.h"
#include "serverhost.h"

namespace
{
// The classname of the entity on an edict, as the engine sees it ("" for none).
NO_DYNAMIC_TYPE_CHECK std::string ClassnameOf(ServerEdict *edict)
{
	if (!edict || edict->IsFree() || !edict->GetNetworkable())
		return "";
	const char *classname = edict->GetNetworkable()->GetClassnameText();
	return classname ? classname : "";
}

NO_DYNAMIC_TYPE_CHECK bool HasPlayerStateBlock(IServerGameClients *clients, ServerEdict *edict)
{
	return clients->GetPlayerStateBlock(edict) != nullptr;
}

class ServerClients : public ServerHostTest
{
protected:
	void SetUp() override
	{
		StartHost("zyrclients");
		if (HasFatalFailure())
			return;
		ASSERT_TRUE(m_pHost->SetMaxClients(2));
		ASSERT_TRUE(m_pHost->StartMap("test_room"));
	}
};
} // namespace

TEST_F(ServerClients, AClientJoinsAndItsCommandsReachItsPlayer)
{
	CEngineServer &engine = m_pHost->GetEngineServer();
	const int blocksBefore = engine.GetLiveEntityMemoryBlocks();
	std::string output = Run("client_connect alice\nclient_setting 1 cl_interp 0.05\nclient_activate 1\n");
	EXPECT_NE(output.find("Client 1 connected: alice\n"), std::string::npos) << output;

	ServerEdict *edict = engine.PEntityOfEntIndex(1);
	EXPECT_EQ(ClassnameOf(edict), "player");
	IServerGameClients *clients = m_pHost->GetClients().GetServerClients();
	ASSERT_NE(clients, nullptr);
	EXPECT_TRUE(HasPlayerStateBlock(clients, edict));

	// Three ticks of input: one command per packet, as the engine hands it
	// over, reaches the player.
	Run("client_usercmd 1 forward 200 buttons 1 yaw 90 count 3\n");
	EXPECT_EQ(m_pHost->GetClients().GetQueuedUserCmdCount(1), 3);
	m_pHost->GetClients().SendUserCmds(false);
	EXPECT_EQ(m_pHost->GetClients().GetQueuedUserCmdCount(1), 2);
	EXPECT_FLOAT_EQ(m_pHost->GetClients().GetLastProcessResult(1), m_pHost->GetGlobals().m_flIntervalPerTick);
	EXPECT_FALSE(m_pHost->GetClients().WasLastPacketRefused(1));

	// A packet claiming more commands than the limit is refused whole.
	{
		const uint8 bytes[64] = {};
		CSpewCapture spew;
		bool overflowed = false;
		EXPECT_EQ(m_pHost->GetClients().SendRawUserCmds(1, bytes, sizeof(bytes), -1, 29, 29, 0, false, false,
					  &overflowed),
			0.0f);
		EXPECT_TRUE(overflowed);
		EXPECT_EQ(spew.Text(), "CBasePlayer::ProcessUsercmds: too many cmds 29 sent for player alice\n");
	}

	// The level runs on with commands every tick.
	{
		CSpewCapture spew;
		for (int tick = 0; tick < 10; ++tick)
		{
			m_pHost->GetConsole().ExecuteText("client_usercmd 1 forward 100\n");
			m_pHost->RunTicks(1);
			EXPECT_FLOAT_EQ(m_pHost->GetClients().GetLastProcessResult(1), m_pHost->GetGlobals().m_flIntervalPerTick);
		}
		EXPECT_EQ(spew.Text(SPEW_WARNING), "");
	}
	// Each tick's client update selected what the client receives.
	EXPECT_NE(engine.GetLastClientTransmit(edict), nullptr);
	// The server asks for it by client number (entity index - 1).
	EXPECT_EQ(engine.GetEntityTransmitBitsForClient(0), engine.GetLastClientTransmit(edict));
	EXPECT_EQ(engine.GetEntityTransmitBitsForClient(1), nullptr);
	EXPECT_EQ(engine.GetEntityTransmitBitsForClient(-1), nullptr);

	output = Run("client_disconnect 1\n");
	EXPECT_NE(output.find("Client 1 disconnected: alice\n"), std::string::npos) << output;
	EXPECT_TRUE(engine.PEntityOfEntIndex(1)->IsFree());
	EXPECT_EQ(engine.GetLiveEntityMemoryBlocks(), blocksBefore);
}

TEST_F(ServerClients, ASavedGameIsRestoredWhenItsClientEntersAgain)
{
	Run("client_connect alice\nclient_activate 1\n");
	m_pHost->RunTicks(5);
	std::string output = Run("save withclient\nload withclient\n");
	EXPECT_NE(output.find("Saved the game to save/withclient.sav\n"), std::string::npos) << output;
	ASSERT_TRUE(m_pHost->IsLevelActive());
	EXPECT_EQ(m_pHost->GetGlobals().m_eLoadType, MapLoad_LoadGame);
	EXPECT_TRUE(m_pHost->GetClients().IsActive(1));
	EXPECT_FALSE(m_pHost->GetServerGameDLL()->IsRestoringGame()) << "the client's activation ended the restore";
	EXPECT_EQ(ClassnameOf(m_pHost->GetEngineServer().PEntityOfEntIndex(1)), "player");
	m_pHost->EndGame();
	EXPECT_EQ(m_pHost->GetEngineServer().GetLiveEntityMemoryBlocks(), 0);
}

// A client's text that names a console command of the server library runs
// as that client's command (its player is the issuer); cheat commands need
// "sv_cheats".
TEST_F(ServerClients, AClientRunsTheServerLibrarysCommandsAsItsOwn)
{
	Run("client_connect alice\nclient_activate 1\n");
	std::string output = Run("client_command 1 ent_fire nobody Use\n");
	EXPECT_NE(output.find("Can't use cheat command ent_fire in multiplayer, unless the server has sv_cheats set to 1.\n"),
		std::string::npos) << output;
	output = Run("sv_cheats 1\ndeveloper 2\nclient_command 1 ent_fire nobody Use\n");
	EXPECT_EQ(output.find("Can't use cheat command"), std::string::npos) << output;
	{
		CSpewCapture spew;
		m_pHost->RunTicks(1);
		EXPECT_NE(spew.Text().find("unhandled input: (Use) -> (nobody), from (player,"), std::string::npos)
			<< spew.Text();
	}
	Run("developer 0\nsv_cheats 0\n");
}

// On a listen host client 1 owns the server: with "sv_cheats" its "te"
// starts the temp-entity tester, which sends its kind once a second until
// its lifetime is over and then goes; the journal shows every send.
TEST_F(ServerClients, TheOwnersTempEntityTesterSendsOnceASecond)
{
	Run("client_connect alice\nclient_activate 1\nclient_connect bob\nclient_activate 2\n");
	// Without cheats, and from another client than the owner, nothing starts.
	Run("client_command 1 te 5 sprite\nsv_cheats 1\nclient_command 2 te 5 sprite\n");
	m_pHost->RunTicks(2);
	EXPECT_TRUE(m_pHost->GetJournal().OfKind("te").empty());

	Run("client_command 1 te 5 sprite\n");
	const float interval = m_pHost->GetGlobals().m_flIntervalPerTick;
	const int ticks = static_cast<int>(7.0f / interval);
	m_pHost->RunTicks(ticks);
	std::vector<int> sentAt;
	for (const CHostJournal::Entry *entry : m_pHost->GetJournal().OfKind("te"))
	{
		EXPECT_EQ(entry->Field("class"), "CTESpriteSpray");
		EXPECT_EQ(entry->m_Recipients, (std::vector<int>{1, 2}));
		EXPECT_EQ(entry->Field("m_nCount"), "5");
		sentAt.push_back(entry->m_nTick);
	}
	// At once, then a second apart while the 5 seconds last (the last send
	// is the one at which they are over).
	ASSERT_GE(sentAt.size(), 5u);
	EXPECT_LE(sentAt.size(), 6u);
	for (size_t i = 1; i < sentAt.size(); i++)
		EXPECT_NEAR((sentAt[i] - sentAt[i - 1]) * interval, 1.0f, 2 * interval);
	const std::string listed = Run("host_journal te 1\n");
	EXPECT_NE(listed.find("te to 1,2: class=CTESpriteSpray delay=0"), std::string::npos) << listed;

	// The tester is gone: a further second sends nothing.
	const size_t sends = sentAt.size();
	m_pHost->RunTicks(static_cast<int>(2.0f / interval));
	EXPECT_EQ(m_pHost->GetJournal().OfKind("te").size(), sends);
	Run("sv_cheats 0\n");
}
