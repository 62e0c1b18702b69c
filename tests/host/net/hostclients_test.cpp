// The host's fake clients against a recording stand-in of the server's
// client interface (installed after the fake server library has started): the
// connection sequence, settings answered through the engine, client console
// commands, the user commands of each tick as the server receives them, and
// the console commands with bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/iservergamedll.h"
#include "game/playerstate.h"
#include "game_shared/player/usercmd.h"
#include "host/core/enginehost.h"
#include "hosttest.h"
#include "spewcapture.h"
#include "testpaths.h"
#include "tier1/bitbuf.h"
#include "tier1/checksum_crc.h"
#include "tier1/strtools.h"
#include "engine/iengineclient.h"
#include "engine/icvar.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

namespace
{
// Records every call as a line; decodes user commands as the server does.
class CRecordingClients final : public IServerGameClients
{
public:
	struct Packet
	{
		int newCount = 0, totalCount = 0, dropped = 0;
		bool ignore = false, paused = false;
		std::vector<CUserCmd> commands; // slot 0 the newest
		bool readToEnd = false;
	};

	explicit CRecordingClients(CEngineServer *engine) : m_pEngine(engine) {}

	void GetPlayerCountLimits(int &minimum, int &maximum, int &defaultCount) override
	{
		minimum = 2;
		maximum = 32;
		defaultCount = 32;
	}
	bool OnClientConnecting(ServerEdict *edict, const char *name, const char *address, char *rejectText,
		int rejectSize) override
	{
		Log("connecting " + Index(edict) + " " + name + " " + address);
		if (m_bRefuse)
			snprintf(rejectText, static_cast<size_t>(rejectSize), "no room for %s", name);
		return !m_bRefuse;
	}
	void OnClientActive(ServerEdict *edict, bool loaded) override
	{
		Log("active " + Index(edict) + (loaded ? " loaded" : " new"));
	}
	void OnClientDisconnected(ServerEdict *edict) override { Log("disconnected " + Index(edict)); }
	void CreatePlayerForClient(ServerEdict *edict, const char *name) override
	{
		Log("create " + Index(edict) + " " + name + (edict->IsFree() ? " free" : " claimed"));
	}
	void HandleClientCommand(ServerEdict *edict) override
	{
		std::string line = "command " + Index(edict) + " source " + std::to_string(m_nSource) + ":";
		for (int i = 0; i < m_pEngine->Cmd_Argc(); ++i)
			line += " [" + std::string(m_pEngine->Cmd_Argv(i)) + "]";
		Log(line);
	}
	void SetCommandSourceClient(int clientIndex) override { m_nSource = clientIndex; }
	void OnClientSettingsChanged(ServerEdict *edict) override
	{
		const int index = m_pEngine->IndexOfEdict(edict);
		Log("settings " + std::to_string(index) + " rate " + m_pEngine->GetClientConVarValue(index, "cl_updaterate"));
	}
	void ClientSetupVisibility(ServerEdict *, ServerEdict *, uint8 *, int) override {}
	float ProcessUsercmds(ServerEdict *edict, CBitReader *reader, int newCount, int totalCount, int dropped,
		bool ignore, bool paused) override
	{
		Packet packet;
		packet.newCount = newCount;
		packet.totalCount = totalCount;
		packet.dropped = dropped;
		packet.ignore = ignore;
		packet.paused = paused;
		if (totalCount < 0 || totalCount > 28)
		{
			reader->SetOverflowFlag();
			m_Packets.push_back(packet);
			return 0.0f;
		}
		packet.commands.resize(static_cast<size_t>(totalCount));
		const CUserCmd zero;
		for (int i = totalCount - 1; i >= 0; --i)
			ReadUserCmdDelta(reader, &packet.commands[i], i == totalCount - 1 ? &zero : &packet.commands[i + 1]);
		packet.readToEnd = !reader->IsOverflowed() && reader->m_iCurBit == reader->m_nDataBits;
		m_Packets.push_back(packet);
		return 0.015f;
	}
	void AfterClientMessagesSent() override { ++m_nUpdatesSent; }
	// A state block for each of the first client slots.
	CPlayerState *GetPlayerStateBlock(ServerEdict *edict) override
	{
		const int index = edict ? m_pEngine->IndexOfEdict(edict) : 0;
		return index >= 1 && index <= kStateSlots ? &m_States[index] : nullptr;
	}
	void GetClientEarPosition(ServerEdict *, Vector *) override {}
	int GetReplayDelayTicks(ServerEdict *, int &) override { return 0; }
	void DescribeForBugReport(char *, int) override {}

	std::vector<std::string> TakeLog()
	{
		std::vector<std::string> log;
		log.swap(m_Log);
		return log;
	}

	static constexpr int kStateSlots = 3;
	CPlayerState m_States[kStateSlots + 1];
	std::vector<Packet> m_Packets;
	bool m_bRefuse = false;
	int m_nSource = -1;
	int m_nUpdatesSent = 0;

private:
	std::string Index(ServerEdict *edict) { return std::to_string(m_pEngine->IndexOfEdict(edict)); }
	void Log(const std::string &line) { m_Log.push_back(line); }

	CEngineServer *m_pEngine;
	std::vector<std::string> m_Log;
};

// A host with the fake server library and a level of the map "room", its
// clients talking to the recording stand-in; up to 3 clients.
class HostClients : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(WriteTextFile(m_Dir / "game/maps/room.tmap", "tmap 1\nbox -64 -64 -16 64 64 0\n"));
		m_pHost = std::make_unique<CEngineHost>((m_Dir / "game").c_str());
		ASSERT_TRUE(m_pHost->GetFileSystem().SetWriteDirectory((m_Dir / "write").c_str()));
		ASSERT_TRUE(m_pHost->LoadServerLibrary(ZYR_FAKE_SERVER_LIBRARY));
		ASSERT_TRUE(m_pHost->InitServerLibrary());
		ASSERT_TRUE(m_pHost->StartGame());
		EXPECT_EQ(m_pHost->GetClients().GetServerClients(), nullptr) << "the fake library takes no clients";
		m_pRecorder = std::make_unique<CRecordingClients>(&m_pHost->GetEngineServer());
		Clients().SetServerInterfaces(m_pRecorder.get(), nullptr);
		ASSERT_TRUE(m_pHost->SetMaxClients(3));
		ASSERT_TRUE(m_pHost->StartMap("room"));
	}
	void TearDown() override { m_pHost.reset(); }

	CHostClients &Clients() { return m_pHost->GetClients(); }

	std::string Run(const char *commands)
	{
		CSpewCapture spew;
		m_pHost->GetConsole().AddText(commands);
		m_pHost->GetConsole().Execute();
		return spew.Text();
	}

	// A connected, active client (its calls taken from the log).
	int ActiveClient(const char *name)
	{
		const int index = Clients().Connect(name);
		EXPECT_GT(index, 0);
		EXPECT_TRUE(Clients().Activate(index));
		m_pRecorder->TakeLog();
		return index;
	}

	CUserCmd Move(float forward, int buttons = 0)
	{
		CUserCmd cmd;
		cmd.forwardmove = forward;
		cmd.buttons = buttons;
		cmd.viewangles.y = 90.0f;
		return cmd;
	}

	CTempDir m_Dir;
	std::unique_ptr<CEngineHost> m_pHost;
	std::unique_ptr<CRecordingClients> m_pRecorder;
};
} // namespace

TEST_F(HostClients, AClientConnectsEntersAndLeavesInTheEnginesOrder)
{
	CSpewCapture spew;
	EXPECT_EQ(Clients().Connect("alice"), 1);
	EXPECT_EQ(m_pRecorder->TakeLog(), (std::vector<std::string>{"connecting 1 alice loopback",
										  "create 1 alice claimed", "settings 1 rate 20"}));
	EXPECT_FALSE(m_pHost->GetEngineServer().PEntityOfEntIndex(1)->IsFree());
	EXPECT_EQ(Clients().Connect("bob"), 2);
	m_pRecorder->TakeLog();

	// The settings, as the server reads them through the engine.
	CEngineServer &engine = m_pHost->GetEngineServer();
	EXPECT_STREQ(engine.GetClientConVarValue(1, "name"), "alice");
	for (int i = 0; i < CHostClients::DEFAULT_SETTING_COUNT; ++i)
		EXPECT_STREQ(engine.GetClientConVarValue(2, CHostClients::DEFAULT_SETTINGS[i].m_pName),
			CHostClients::DEFAULT_SETTINGS[i].m_pValue);
	EXPECT_STREQ(engine.GetClientConVarValue(1, "no_such_setting"), "");
	EXPECT_STREQ(engine.GetClientConVarValue(3, "name"), "") << "no client 3";
	EXPECT_TRUE(Clients().SetSetting(1, "CL_UPDATERATE", "66"));
	EXPECT_EQ(m_pRecorder->TakeLog(), (std::vector<std::string>{"settings 1 rate 66"}));
	EXPECT_STREQ(engine.GetClientConVarValue(1, "cl_updaterate"), "66");

	EXPECT_TRUE(Clients().Activate(1));
	EXPECT_FALSE(Clients().Activate(1));
	EXPECT_TRUE(Clients().Disconnect(2));
	EXPECT_EQ(m_pRecorder->TakeLog(), (std::vector<std::string>{"active 1 new", "disconnected 2"}));
	EXPECT_TRUE(engine.PEntityOfEntIndex(2)->IsFree()) << "the edict goes back";
	EXPECT_EQ(Clients().Connect("carol"), 2) << "the freed slot is taken again";
	EXPECT_EQ(Clients().Connect("dave"), 3);

	// Every slot is taken; a refused client leaves its slot and edict free.
	spew.Clear();
	EXPECT_EQ(Clients().Connect("erin"), -1);
	EXPECT_EQ(spew.Text(SPEW_WARNING), "Cannot connect a client: all 3 client slots are taken\n");
	Clients().Disconnect(3);
	m_pRecorder->TakeLog();
	m_pRecorder->m_bRefuse = true;
	spew.Clear();
	EXPECT_EQ(Clients().Connect("frank"), -1);
	EXPECT_EQ(spew.Text(), "Client \"frank\" refused: no room for frank\n");
	EXPECT_EQ(m_pRecorder->TakeLog(), (std::vector<std::string>{"connecting 3 frank loopback"}));
	EXPECT_FALSE(Clients().IsConnected(3));
	EXPECT_TRUE(engine.PEntityOfEntIndex(3)->IsFree());
}

TEST_F(HostClients, ClientsStayConnectedAcrossLevelsAndEnterEachNewOne)
{
	const int active = ActiveClient("alice");
	EXPECT_EQ(Clients().Connect("bob"), 2);
	m_pRecorder->TakeLog();

	ASSERT_TRUE(m_pHost->StartMap("room"));
	EXPECT_EQ(m_pRecorder->TakeLog(), (std::vector<std::string>{"create 1 alice claimed", "settings 1 rate 20",
										  "active 1 new", "create 2 bob claimed", "settings 2 rate 20"}));
	EXPECT_TRUE(Clients().IsActive(active));
	EXPECT_FALSE(Clients().IsActive(2));

	// Without a level a client's changes wait for the next one.
	m_pHost->EndMap();
	EXPECT_TRUE(Clients().Activate(2));
	EXPECT_TRUE(Clients().SetSetting(2, "cl_updaterate", "30"));
	EXPECT_TRUE(m_pRecorder->TakeLog().empty());
	// A level with fewer slots drops the clients it has no slot for.
	ASSERT_TRUE(m_pHost->SetMaxClients(1));
	ASSERT_TRUE(m_pHost->StartMap("room"));
	EXPECT_EQ(m_pRecorder->TakeLog(),
		(std::vector<std::string>{"create 1 alice claimed", "settings 1 rate 20", "active 1 new"}));
	EXPECT_FALSE(Clients().IsConnected(2));
}

TEST_F(HostClients, EachTickSendsOneQueuedCommandWithBackupsOldestFirst)
{
	const int client = ActiveClient("alice");
	for (int i = 1; i <= 3; ++i)
		ASSERT_TRUE(Clients().QueueUserCmd(client, Move(100.0f * i, i)));
	m_pHost->RunTicks(1);
	ASSERT_EQ(m_pRecorder->m_Packets.size(), 1u);
	const CRecordingClients::Packet &first = m_pRecorder->m_Packets[0];
	EXPECT_EQ(first.newCount, 1);
	EXPECT_EQ(first.totalCount, 1);
	EXPECT_EQ(first.dropped, 0);
	EXPECT_FALSE(first.ignore);
	EXPECT_FALSE(first.paused);
	EXPECT_TRUE(first.readToEnd);
	EXPECT_EQ(first.commands[0].command_number, 1);
	EXPECT_EQ(first.commands[0].tick_count, 0) << "queued before the tick";
	EXPECT_FLOAT_EQ(first.commands[0].forwardmove, 100.0f);
	EXPECT_FLOAT_EQ(first.commands[0].viewangles.y, 90.0f);
	EXPECT_FLOAT_EQ(Clients().GetLastProcessResult(client), 0.015f);
	EXPECT_EQ(m_pRecorder->m_nUpdatesSent, 1);

	// One new command per tick; the commands already sent travel again as
	// backups (at most two), newest in slot 0.
	m_pHost->RunTicks(2);
	ASSERT_EQ(m_pRecorder->m_Packets.size(), 3u);
	const CRecordingClients::Packet &third = m_pRecorder->m_Packets[2];
	EXPECT_EQ(third.newCount, 1);
	EXPECT_EQ(third.totalCount, 3);
	EXPECT_TRUE(third.readToEnd);
	for (int slot = 0; slot < 3; ++slot)
	{
		EXPECT_EQ(third.commands[slot].command_number, 3 - slot);
		EXPECT_FLOAT_EQ(third.commands[slot].forwardmove, 100.0f * (3 - slot));
		EXPECT_EQ(third.commands[slot].buttons, 3 - slot);
	}
	EXPECT_EQ(Clients().GetQueuedUserCmdCount(client), 0);

	// Nothing queued: no packet.
	m_pHost->RunTicks(1);
	EXPECT_EQ(m_pRecorder->m_Packets.size(), 3u);

	// A client that is not in the game sends nothing.
	const int idle = Clients().Connect("bob");
	ASSERT_TRUE(Clients().QueueUserCmd(idle, Move(1.0f)));
	Clients().SendUserCmds(false);
	EXPECT_EQ(m_pRecorder->m_Packets.size(), 3u);
	EXPECT_EQ(Clients().GetQueuedUserCmdCount(idle), 1);
}

TEST_F(HostClients, RawPacketsReachTheServerAsGiven)
{
	const int client = ActiveClient("alice");
	const uint8 bytes[] = {0x00, 0x00};
	bool overflowed = true;
	EXPECT_FLOAT_EQ(Clients().SendRawUserCmds(client, bytes, 2, 13, 1, 1, 7, true, true, &overflowed), 0.015f);
	EXPECT_FALSE(overflowed);
	ASSERT_EQ(m_pRecorder->m_Packets.size(), 1u);
	const CRecordingClients::Packet &packet = m_pRecorder->m_Packets[0];
	EXPECT_EQ(packet.dropped, 7);
	EXPECT_TRUE(packet.ignore);
	EXPECT_TRUE(packet.paused);
	EXPECT_TRUE(packet.readToEnd) << "one idle command is 13 zero bits";
	EXPECT_EQ(packet.commands[0].command_number, 1);

	EXPECT_EQ(Clients().SendRawUserCmds(client, bytes, 2, -1, 29, 29, 0, false, false, &overflowed), 0.0f);
	EXPECT_TRUE(overflowed);
	EXPECT_TRUE(Clients().WasLastPacketRefused(client));

	// Too large, or for nobody: nothing is sent.
	std::vector<uint8> large(CHostClients::MAX_PACKET_BYTES + 1, 0);
	EXPECT_EQ(Clients().SendRawUserCmds(client, large.data(), static_cast<int>(large.size()), -1, 1, 1, 0, false,
				  false),
		0.0f);
	EXPECT_EQ(Clients().SendRawUserCmds(3, bytes, 2, -1, 1, 1, 0, false, false), 0.0f);
	EXPECT_EQ(m_pRecorder->m_Packets.size(), 2u);
}

TEST_F(HostClients, AClientsConsoleCommandRunsWithItsWordsAndSource)
{
	const int client = ActiveClient("alice");
	EXPECT_TRUE(Clients().RunCommand(client, "say \"hello there\" ;x"));
	EXPECT_EQ(m_pRecorder->TakeLog(), (std::vector<std::string>{"command 1 source 0: [say] [hello there] [;x]"}));
	EXPECT_EQ(m_pRecorder->m_nSource, -1) << "the server console is the source again";
	EXPECT_EQ(m_pHost->GetEngineServer().Cmd_Argc(), 0);

	// Through the host console, the client's words are quoted again.
	Run("client_command 1 say \"a b\" c\n");
	EXPECT_EQ(m_pRecorder->TakeLog(), (std::vector<std::string>{"command 1 source 0: [say] [a b] [c]"}));
	const std::string overlong(CCommandArgs::COMMAND_MAX_LENGTH + 1, 'x');
	CSpewCapture spew;
	EXPECT_FALSE(Clients().RunCommand(client, overlong.c_str()));
	EXPECT_FALSE(Clients().RunCommand(client, ""));
	EXPECT_FALSE(Clients().RunCommand(2, "say hi"));
	EXPECT_TRUE(m_pRecorder->TakeLog().empty());
}

TEST_F(HostClients, ConsoleCommandsDriveClientsAndRefuseBadInput)
{
	std::string output = Run("client_connect alice\nclient_activate 1\n"
							 "client_usercmd 1 forward 250 side -40.5 buttons 33 yaw 45 impulse 101 count 2\n"
							 "client_setting 1 cl_interp 0.05\n");
	EXPECT_NE(output.find("Client 1 connected: alice\n"), std::string::npos) << output;
	EXPECT_EQ(Clients().GetQueuedUserCmdCount(1), 2);
	EXPECT_STREQ(Clients().GetSetting(1, "cl_interp"), "0.05");
	Clients().SendUserCmds(false);
	ASSERT_EQ(m_pRecorder->m_Packets.size(), 1u);
	const CUserCmd &cmd = m_pRecorder->m_Packets[0].commands[0];
	EXPECT_FLOAT_EQ(cmd.forwardmove, 250.0f);
	EXPECT_FLOAT_EQ(cmd.sidemove, -40.0f) << "moves travel as whole units";
	EXPECT_EQ(cmd.buttons, 33);
	EXPECT_FLOAT_EQ(cmd.viewangles.y, 45.0f);
	EXPECT_EQ(cmd.impulse, 101);
	m_pRecorder->TakeLog();

	// Bad input: a message, and nothing changes.
	const struct
	{
		const char *command;
		const char *message;
	} cases[] = {
		{"client_activate 0\n", "Usage: client_activate <index>\n"},
		{"client_activate 1x\n", "Usage: client_activate <index>\n"},
		{"client_activate 99999999999999999999\n", "Usage: client_activate <index>\n"},
		{"client_disconnect 2\n", "No client 2 is connected\n"},
		{"client_setting 1 \"cl interp\" 1\n", "A client setting name has 1 to 63 letters, digits, '_' or '.'\n"},
		{"client_setting 1 name %s%s%n\n", ""},
		{"client_usercmd 1 forward fast\n", "client_usercmd: bad value \"fast\" for forward\n"},
		{"client_usercmd 1 forward 40000\n", "client_usercmd: a move value lies in -32768 .. 32767\n"},
		{"client_usercmd 1 forward nan\n", "client_usercmd: bad value \"nan\" for forward\n"},
		{"client_usercmd 1 impulse 256\n", "client_usercmd: bad value \"256\" for impulse\n"},
		{"client_usercmd 1 count 1025\n", "client_usercmd: bad value \"1025\" for count\n"},
		{"client_usercmd 1 jump 1\n", "client_usercmd: unknown field \"jump\"\n"},
		{"maxplayers 5\n", "maxplayers: cannot change while a level is running\n"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.command);
		EXPECT_EQ(Run(c.command), c.message);
	}
	EXPECT_EQ(Clients().GetQueuedUserCmdCount(1), 1) << "the second tick of input waits; bad input queued none";
	EXPECT_STREQ(Clients().GetSetting(1, "name"), "%s%s%n") << "a value is kept as text, never as a format";
	EXPECT_EQ(m_pRecorder->TakeLog(), (std::vector<std::string>{"settings 1 rate 20"}));
	const std::string longValue(CHostClients::MAX_SETTING_VALUE_LENGTH + 1, 'v');
	EXPECT_FALSE(Clients().SetSetting(1, "cl_interp", longValue.c_str()));

	m_pHost->EndMap();
	EXPECT_EQ(Run("client_connect bob\n"), "Cannot connect a client: no level is running\n");
	EXPECT_EQ(Run("maxplayers 33\n"), "maxplayers: the count lies in 1 .. 32\n");
	EXPECT_EQ(Run("maxplayers 2\nmaxplayers\n"), "maxplayers is 2\n");
}

TEST_F(HostClients, ClientsHaveUserIdsChannelsAndBotsConnectTheSameWay)
{
	CEngineServer &engine = m_pHost->GetEngineServer();
	const int alice = Clients().Connect("alice");
	const int bot = engine.IndexOfEdict(engine.CreateFakeClient("Bot01"));
	EXPECT_EQ(bot, 2);
	EXPECT_EQ(m_pRecorder->TakeLog(), (std::vector<std::string>{"connecting 1 alice loopback", "create 1 alice claimed",
										  "settings 1 rate 20", "connecting 2 Bot01 loopback",
										  "create 2 Bot01 claimed", "settings 2 rate 20"}));
	EXPECT_STREQ(engine.GetClientConVarValue(alice, "cl_cmdrate"), "30");

	EXPECT_EQ(engine.GetPlayerUserId(engine.PEntityOfEntIndex(alice)), 1);
	EXPECT_EQ(engine.GetPlayerUserId(engine.PEntityOfEntIndex(bot)), 2);
	EXPECT_EQ(engine.GetPlayerUserId(engine.PEntityOfEntIndex(3)), -1);
	EXPECT_STREQ(engine.GetPlayerNetworkIDString(engine.PEntityOfEntIndex(alice)), "LOOPBACK");
	EXPECT_STREQ(engine.GetPlayerNetworkIDString(engine.PEntityOfEntIndex(bot)), "BOT");
	EXPECT_TRUE(Clients().IsFake(bot));
	EXPECT_FALSE(Clients().IsActive(bot));

	// A client that leaves gives its id up for good.
	ASSERT_TRUE(Clients().Disconnect(alice));
	EXPECT_EQ(Clients().Connect("carol"), 1);
	EXPECT_EQ(engine.GetPlayerUserId(engine.PEntityOfEntIndex(1)), 3);

	INetChannelInfo *channel = engine.GetPlayerNetInfo(1);
	ASSERT_NE(channel, nullptr);
	EXPECT_EQ(channel->GetAvgLatency(FLOW_OUTGOING), 0.0f);
	EXPECT_TRUE(Clients().SetChannelStats(1, 0.25f, 0.1f));
	EXPECT_EQ(channel->GetAvgLatency(FLOW_OUTGOING), 0.25f);
	EXPECT_EQ(channel->GetAvgLoss(FLOW_INCOMING), 0.1f);
	EXPECT_EQ(engine.GetPlayerNetInfo(3), nullptr);
	EXPECT_FALSE(Clients().SetChannelStats(3, 0.0f, 0.0f));
	// client_latency sets the latency in milliseconds and keeps the loss.
	EXPECT_EQ(Run("client_latency 1 100\n"), "");
	EXPECT_FLOAT_EQ(channel->GetAvgLatency(FLOW_OUTGOING), 0.1f);
	EXPECT_EQ(channel->GetAvgLoss(FLOW_OUTGOING), 0.1f);
	EXPECT_EQ(Run("client_latency 3 100\n"), "client 3 is not connected\n");
	EXPECT_EQ(Run("client_latency 1 -5\n"), "Usage: client_latency <index> <ms>\n");
	EXPECT_EQ(Run("client_latency 1\n"), "Usage: client_latency <index> <ms>\n");
	EXPECT_FLOAT_EQ(channel->GetAvgLatency(FLOW_OUTGOING), 0.1f);

	// Every slot taken: no bot.
	EXPECT_NE(engine.CreateFakeClient("Bot02"), nullptr);
	CSpewCapture spew;
	EXPECT_EQ(engine.CreateFakeClient("Bot03"), nullptr);
}

namespace
{
// The server removes a player by user id: its name is the client's own text.
TEST_F(HostClients, KickIdDisconnectsTheClientWithThatUserId)
{
	const int alice = Clients().Connect("alice");
	const int bob = Clients().Connect("bob;quit");
	ASSERT_TRUE(Clients().IsConnected(bob));
	const std::string kick = "kickid " + std::to_string(Clients().GetUserId(bob)) + "\n";
	EXPECT_EQ(Run(kick.c_str()), "Client " + std::to_string(bob) + " disconnected: bob;quit\n");
	EXPECT_FALSE(Clients().IsConnected(bob));
	EXPECT_TRUE(Clients().IsConnected(alice));

	const struct
	{
		const char *command;
		const char *message;
	} cases[] = {
		{"kickid 99\n", "kickid: no client has user id 99\n"},
		{"kickid\n", "Usage: kickid <userid>\n"},
		{"kickid alice\n", "Usage: kickid <userid>\n"},
		{"kickid 0\n", "Usage: kickid <userid>\n"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.command);
		EXPECT_EQ(Run(c.command), c.message);
	}
	EXPECT_TRUE(Clients().IsConnected(alice));
}
} // namespace

// client_logo names a TGA image by its CRC-32: the player information of
// the client carries it as its first custom file and the image is left as
// the download of that name; anything else is refused and changes nothing.
TEST_F(HostClients, AClientsLogoIsNamedByItsChecksumAndLeftAsADownload)
{
	// A 1 x 1 uncompressed 32-bit TGA.
	const std::string image("\0\0\x02\0\0\0\0\0\0\0\0\0\x01\0\x01\0\x20\x08\x10\x20\x30\xff", 22);
	ASSERT_TRUE(WriteTextFile(m_Dir / "game/logos/mine.tga", image));
	ASSERT_TRUE(WriteTextFile(m_Dir / "game/logos/notes.txt", "not an image"));
	const int alice = Clients().Connect("alice");
	ASSERT_EQ(alice, 1);

	CRC32_t checksum;
	Crc32_Init(&checksum);
	Crc32_Update(&checksum, image.data(), static_cast<int>(image.size()));
	Crc32_Final(&checksum);
	char name[16];
	V_BytesToHex(&checksum, sizeof(checksum), name, sizeof(name));
	EXPECT_EQ(Run("client_logo 1 logos/mine.tga\n"), std::string("client 1 logo ") + name + "\n");
	EnginePlayerInfo info;
	ASSERT_TRUE(m_pHost->GetEngineClient().GetPlayerInfo(1, &info));
	EXPECT_EQ(info.m_CustomFiles[0], checksum);
	EXPECT_EQ(ReadTextFile(m_Dir / ("write/downloads/" + std::string(name) + ".dat")), image);

	const struct
	{
		const char *command;
		const char *message;
	} cases[] = {
		{"client_logo 1 logos/notes.txt\n", "client_logo: logos/notes.txt is no TGA image of at most 1048576 bytes\n"},
		{"client_logo 1 logos/missing.tga\n",
			"client_logo: logos/missing.tga is no TGA image of at most 1048576 bytes\n"},
		{"client_logo 2 logos/mine.tga\n", "client 2 is not connected\n"},
		{"client_logo 1\n", "Usage: client_logo <index> <file>\n"},
		{"client_logo x logos/mine.tga\n", "Usage: client_logo <index> <file>\n"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.command);
		EXPECT_EQ(Run(c.command), c.message);
	}
	ASSERT_TRUE(m_pHost->GetEngineClient().GetPlayerInfo(1, &info));
	EXPECT_EQ(info.m_CustomFiles[0], checksum) << "a refused logo keeps the one given";
}

namespace
{
ConVar test_notified("test_notified", "1", FCVAR_UNLINKED | FCVAR_NOTIFY);
ConVar test_notified_secret("test_notified_secret", "a", FCVAR_UNLINKED | FCVAR_NOTIFY | FCVAR_PROTECTED);
ConVar test_unnotified("test_unnotified", "1", FCVAR_UNLINKED);

// The game events of the host's journal, each "name key=value ...".
std::vector<std::string> JournaledEvents(CEngineHost &host)
{
	std::vector<std::string> lines;
	for (const auto &entry : host.GetJournal().Entries())
	{
		if (entry.m_Kind != "event")
			continue;
		std::string line;
		for (const auto &[key, value] : entry.m_Fields)
			line += line.empty() ? value : " " + key + "=" + value;
		lines.push_back(line);
	}
	return lines;
}
} // namespace

// The engine fires its own events once each: a client's connect (bots too),
// its entering the game (again at each level it enters), its leaving with
// the reason; and a notifying variable's change while a level runs (a
// secret's value withheld, an unchanged value or a plain variable telling
// nothing).
TEST_F(HostClients, TheEngineFiresItsOwnClientAndVariableEvents)
{
	ASSERT_EQ(m_pHost->GetGameEvents().LoadEventsFromBuffer("e.res", R"("e" {
		"server_cvar" { "cvarname" "string" "cvarvalue" "string" }
		"player_connect" { "name" "string" "index" "byte" "userid" "short" "networkid" "string" "address" "string" }
		"player_disconnect" { "userid" "short" "reason" "string" "name" "string" "networkid" "string" }
		"player_activate" { "userid" "short" } })"),
		4);
	for (ConVar *var : {&test_notified, &test_notified_secret, &test_unnotified})
		GetCVarIF()->RegisterConCommandBase(var);
	const int alice = ActiveClient("alice");
	const int bot = Clients().ConnectFake("bot");
	// A new level starts a new journal.
	EXPECT_EQ(JournaledEvents(*m_pHost),
		(std::vector<std::string>{"player_connect name=alice index=0 userid=1 networkid=LOOPBACK address=loopback",
			"player_activate userid=1", "player_connect name=bot index=1 userid=2 networkid=BOT address=loopback"}));
	ASSERT_TRUE(m_pHost->StartMap("room"));
	Run("test_notified 2; test_notified 2; test_unnotified 5; test_notified_secret b\n");
	Run(("kickid " + std::to_string(Clients().GetUserId(bot)) + "\n").c_str());
	EXPECT_TRUE(Clients().Disconnect(alice));
	m_pHost->EndMap();
	Run("test_notified 3\n");
	for (ConVar *var : {&test_notified, &test_notified_secret, &test_unnotified})
	{
		var->Revert();
		GetCVarIF()->UnregisterConCommandBase(var);
	}
	EXPECT_EQ(JournaledEvents(*m_pHost),
		(std::vector<std::string>{
			"player_activate userid=1",
			"server_cvar cvarname=test_notified cvarvalue=2",
			"server_cvar cvarname=test_notified_secret cvarvalue=***PROTECTED***",
			"player_disconnect userid=2 reason=Kicked by Console name=bot networkid=BOT",
			"player_disconnect userid=1 reason=Disconnect by user. name=alice networkid=LOOPBACK",
		}));
}

// A client looks where its player is turned: after each update it takes the
// angles forced on it (mode 1 sets them, mode 2 adds the change, which then
// starts again from zero) and the mode goes back to none; a command's angles
// that were not given are the client's view, the ones given turn it. The
// local client takes them with its own updates, not the tick's.
TEST_F(HostClients, AClientTakesTheForcedAnglesAndCommandsKeepItsView)
{
	const int alice = ActiveClient("alice");
	CPlayerState &state = m_pRecorder->m_States[alice];
	CUserCmd cmd;
	const struct Step
	{
		int fixangle;
		QAngle forced;         // v_angle (mode 1) or the change (mode 2)
		QAngle given;
		int givenAngles;       // CHostClients::GIVEN_* bits
		QAngle sent;           // the command's angles as the server reads them
		QAngle view;           // the client's view after the tick's update
	} steps[] = {
		{FIXANGLE_ABSOLUTE, QAngle(10, 200, 0), QAngle(0, 0, 0), 0, QAngle(0, 0, 0), QAngle(10, 200, 0)},
		{FIXANGLE_NONE, QAngle(0, 0, 0), QAngle(-60, 0, 0), CHostClients::GIVEN_PITCH, QAngle(-60, 200, 0),
			QAngle(-60, 200, 0)},
		{FIXANGLE_RELATIVE, QAngle(0, 30, 0), QAngle(0, 45, 5), CHostClients::GIVEN_YAW, QAngle(-60, 45, 0),
			QAngle(-60, 75, 0)},
		{FIXANGLE_RELATIVE, QAngle(0, 5, 0), QAngle(0, 0, 0), 0, QAngle(-60, 75, 0), QAngle(-60, 80, 0)},
	};
	for (const Step &step : steps)
	{
		SCOPED_TRACE(&step - steps);
		state.fixangle = step.fixangle;
		(step.fixangle == FIXANGLE_RELATIVE ? state.anglechange : state.v_angle) = step.forced;
		cmd.viewangles = step.given;
		ASSERT_TRUE(Clients().QueueUserCmd(alice, cmd, step.givenAngles));
		m_pHost->RunTicks(1);
		// Angles travel as 16-bit fractions of a turn.
		const QAngle &sent = m_pRecorder->m_Packets.back().commands[0].viewangles;
		EXPECT_NEAR(std::remainder(sent.x - step.sent.x, 360.0f), 0.0f, 0.01f) << sent.x;
		EXPECT_NEAR(std::remainder(sent.y - step.sent.y, 360.0f), 0.0f, 0.01f) << sent.y;
		EXPECT_NEAR(std::remainder(sent.z - step.sent.z, 360.0f), 0.0f, 0.01f) << sent.z;
		EXPECT_EQ(Clients().GetViewAngles(alice), step.view);
		EXPECT_EQ(state.fixangle, FIXANGLE_NONE);
		EXPECT_EQ(state.anglechange, QAngle(0, 0, 0));
	}

	// The local client's forced angles wait for its own update.
	Clients().SetLocalClientIndex(alice);
	state.fixangle = FIXANGLE_ABSOLUTE;
	state.v_angle = QAngle(1, 2, 3);
	m_pHost->RunTicks(1);
	EXPECT_EQ(state.fixangle, FIXANGLE_ABSOLUTE);
	Clients().TakeForcedAngles(alice);
	EXPECT_EQ(state.fixangle, FIXANGLE_NONE);
	EXPECT_EQ(Clients().GetViewAngles(alice), QAngle(1, 2, 3));
	Clients().SetLocalClientIndex(-1);
}

// The host prints what reaches the console of its own clients: not a bot's
// (it has none) nor the local client's (its client library gets it).
TEST_F(HostClients, OnlyClientsWithoutAClientLibraryHaveTheirConsolePrinted)
{
	CEngineServer &engine = m_pHost->GetEngineServer();
	const int alice = Clients().Connect("alice");
	const int bot = engine.IndexOfEdict(engine.CreateFakeClient("Bot01"));
	const int local = Clients().Connect("player");
	Clients().SetLocalClientIndex(local);
	EXPECT_TRUE(Clients().PrintsConsoleText(alice));
	EXPECT_FALSE(Clients().PrintsConsoleText(bot));
	EXPECT_FALSE(Clients().PrintsConsoleText(local));
	EXPECT_FALSE(Clients().PrintsConsoleText(0));
	// A client that takes the local client's slot after it left is printed.
	Clients().Disconnect(local);
	EXPECT_EQ(Clients().Connect("carol"), local);
	EXPECT_TRUE(Clients().PrintsConsoleText(local));
}
