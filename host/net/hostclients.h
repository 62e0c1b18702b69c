// The host's fake clients: clients without a network that connect to the
// running server library through its "ServerGameClients003" interface and
// send it user commands the way the engine hands them over from a real
// client's packets.
//
// A client takes the lowest free client slot (1 .. the globals' maximum
// clients); its edict is the edict of that index. Its life, as the engine
// drives it:
//   Connect     claims the edict, asks the server (OnClientConnecting; a
//               refusal frees the slot and prints the server's reason), has
//               it create the player (CreatePlayerForClient) and reads its
//               settings (OnClientSettingsChanged);
//   Activate    the client enters the game (OnClientActive, "loaded" when
//               the level came from a saved game);
//   Disconnect  OnClientDisconnected, then the server lets go of the
//               edict's entity (the entity bridge's ReleaseEdictOwner) and
//               the edict is freed.
// Clients stay connected across levels: when a level ends their players go
// with it, and when the next level starts each is put in again (its player
// created, unless the level restored one on its edict, and its settings
// read), and the ones that were active are activated again.
//
// The engine's own game events (when the game-event manager defines them):
// "player_connect" ("name", "index" = client index - 1, "userid",
// "networkid", "address") once the server took the client, "player_activate"
// ("userid") each time it enters the game, "player_disconnect" ("userid",
// "reason", "name", "networkid") before the server lets it go.
//
// Every client gets a user id when it connects (counting up from 1 for the
// host's life) and a network channel whose average latency and loss are 0
// until SetChannelStats says otherwise; a fake client (a bot, ConnectFake) is
// connected the same way, with the network identifier "BOT" ("LOOPBACK" for
// the others), and never activated by the host: its player is the server's.
//
// Settings are the client's console variables the server asks for through
// IEngineServer::GetClientConVarValue: every client starts with "name" and
// the defaults in DEFAULT_SETTINGS; SetSetting changes one and tells the
// server (OnClientSettingsChanged). A client's console command runs with the
// command source set to the client and its words answered by the engine's
// Cmd_Argv (HandleClientCommand).
//
// View angles: each client keeps the angles it looks along, as a player's
// client does. A queued command's pitch, yaw or roll that was not given
// takes the client's view angle when the command is sent; one that was given
// turns the client's view. After each update the engine sends a client (a
// tick's update for every client but the host's local one, whose updates
// are its snapshots), the client takes the angles its player's state block
// forces on it (fix-angle mode 1: the view angles; 2: the relative change
// added to its view) and the mode goes back to none, the change to zero.
//
// User commands: QueueUserCmd numbers a command (command number counting up
// from 1, tick count of the engine) and queues it. Each tick, SendUserCmds
// builds one packet per active client with queued commands: the last
// USERCMD_BACKUPS commands already sent as backups, then one new command (a
// fake client makes one command per tick, so queued commands are ticks of
// input), encoded oldest first with
// WriteUserCmdDelta (the first against an all-zero command, each later one
// against the one before it) into a bit buffer, handed to ProcessUsercmds
// with the new and total counts, no dropped packets, not ignored. Commands
// that do not fit wait for the next packet. SendRawUserCmds hands any bytes
// and counts to the server for one client instead (tests, fuzzing).
//
// Console input is outside input: names, setting names and values, and
// numbers are bounded and checked (see the limits below); bad input is
// reported and changes nothing.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

#include "engine/edict.h"
#include "engine/iengineserver.h"
#include "game_shared/player/usercmd.h"
#include "host/core/hostapi.h"

class CEngineServer;
class CCommandArgs;
class CGameEventManager;
class IServerGameClients;
class IServerGameEnts;
class IPlayerInfoManager;
struct CEngineGlobals;

class HOST_API CHostClients
{
public:
	// The most client slots the host offers.
	static constexpr int MAX_CLIENT_SLOTS = 64;
	// Longest client name kept (longer ones are cut).
	static constexpr int MAX_NAME_LENGTH = 31;
	// Longest setting name and value taken.
	static constexpr int MAX_SETTING_NAME_LENGTH = 63;
	static constexpr int MAX_SETTING_VALUE_LENGTH = 255;
	// Most settings one client keeps.
	static constexpr int MAX_SETTINGS = 128;
	// Most user commands queued per client.
	static constexpr int MAX_QUEUED_USERCMDS = 1024;
	// New commands a fake client sends per tick.
	static constexpr int USERCMDS_PER_TICK = 1;
	// Commands the server takes in one packet, and the backups each packet repeats.
	static constexpr int MAX_USERCMDS_PER_PACKET = 28;
	static constexpr int USERCMD_BACKUPS = 2;
	// Largest packet SendRawUserCmds takes.
	static constexpr int MAX_PACKET_BYTES = 4096;

	// Settings every client starts with (besides "name").
	struct Setting
	{
		const char *m_pName;
		const char *m_pValue;
	};
	static const Setting DEFAULT_SETTINGS[];
	static const int DEFAULT_SETTING_COUNT;

	CHostClients(CEngineServer *engineServer, CEngineGlobals *globals);
	~CHostClients();
	CHostClients(const CHostClients &) = delete;
	CHostClients &operator=(const CHostClients &) = delete;

	// The server library's interfaces (null: none; no client can connect).
	// Taking them away drops every client without telling the server.
	void SetServerInterfaces(IServerGameClients *clients, IServerGameEnts *ents);
	IServerGameClients *GetServerClients() const { return m_pServerClients; }

	// The client index (1-based) of the new client; -1 (with a message) when
	// the server has no client interface, no level runs, every slot is taken,
	// the edict cannot be had or the server refused the client.
	int Connect(const char *name, const char *address = "loopback");
	// A bot: as Connect, marked fake.
	int ConnectFake(const char *name);
	bool Activate(int clientIndex);
	// reason: what "player_disconnect" says.
	bool Disconnect(int clientIndex, const char *reason = "Disconnect by user.");
	// Whether a level runs (clients can connect).
	bool IsLevelRunning() const { return m_bLevelRunning; }
	// The manager the engine's events above are fired through (null: none).
	void SetGameEvents(CGameEventManager *events) { m_pGameEvents = events; }
	bool IsConnected(int clientIndex) const;
	bool IsActive(int clientIndex) const;
	int GetConnectedCount() const;
	const char *GetName(int clientIndex) const;
	// The client's user id and network identifier (-1 and "" for no
	// connected client of that index), and whether it is a bot.
	int GetUserId(int clientIndex) const;
	const char *GetNetworkId(int clientIndex) const;
	bool IsFake(int clientIndex) const;
	// The client's network channel (null for no connected client), and its
	// averages (latency in seconds, loss 0 to 1, both flows alike).
	INetChannelInfo *GetNetChannel(int clientIndex);
	bool SetChannelStats(int clientIndex, float latency, float loss);
	// The client's edict (null for no connected client of that index).
	ServerEdict *GetEdict(int clientIndex) const;

	// Settings. SetSetting is false (with a message) for no connected
	// client, a name or value out of bounds, or a full table.
	bool SetSetting(int clientIndex, const char *name, const char *value);
	// "" for an unknown client or setting.
	const char *GetSetting(int clientIndex, const char *name) const;

	// Runs the client's console command text (one command: its words as the
	// host console splits them). False (with a message) for no connected
	// client or text the console would refuse.
	bool RunCommand(int clientIndex, const char *text);
	// Sets the server's command source (the issuer its commands see) to
	// the client (0 or less: none); answers the client it was set to
	// before, which the caller puts back after its command, so that a
	// command run inside another leaves the outer one its issuer. Only the
	// host's record changes without the server's interface.
	int SetCommandSource(int clientIndex);

	// The angles of a queued command that were given (the others take the
	// client's view when the command is sent).
	static constexpr int GIVEN_PITCH = 1;
	static constexpr int GIVEN_YAW = 2;
	static constexpr int GIVEN_ROLL = 4;
	static constexpr int GIVEN_ANGLES = GIVEN_PITCH | GIVEN_YAW | GIVEN_ROLL;
	// Queues a command (numbered here); false when the client is not
	// connected or its queue is full.
	bool QueueUserCmd(int clientIndex, const CUserCmd &cmd, int givenAngles = GIVEN_ANGLES);
	int GetQueuedUserCmdCount(int clientIndex) const;
	// One packet for every active client with queued commands.
	void SendUserCmds(bool paused);
	// The angles the client looks along (zero for no connected client).
	QAngle GetViewAngles(int clientIndex) const;
	// The client takes the angles its player's state block forces on it, and
	// the block's fix-angle mode goes back to none (an update carried them).
	// Answers the mode taken (FIXANGLE_NONE when none) and, in angles when
	// given, the view angles (absolute) or the change (relative).
	int TakeForcedAngles(int clientIndex, QAngle *angles = nullptr);
	// Whether the host prints what reaches the client's console: a connected
	// client that is neither a bot (no console at all) nor the local client
	// (whose client library gets its messages).
	bool PrintsConsoleText(int clientIndex) const;
	// The client whose updates the host's local client sends (-1: none):
	// UpdateClients leaves its forced angles to those updates.
	// "client_usercmd" refuses it: its commands come from its client library.
	void SetLocalClientIndex(int clientIndex) { m_nLocalClientIndex = clientIndex; }
	int GetLocalClientIndex() const { return m_nLocalClientIndex; }
	// With "host_showplayers" on: one line per active client with its index,
	// origin and health, as the server's player facts ("PlayerInfoManager002")
	// tell them: "player <index> origin <x> <y> <z> health <health>".
	void ShowPlayers();
	// The server's player facts of a connected client ("PlayerInfoManager002"):
	// the number of the newest user command its player ran (0: none yet) and
	// its origin. False when the server tells nothing of the client.
	bool GetPlayerMoveState(int clientIndex, int &lastCommandRun, Vector &origin) const;
	// "scores": each team entity's "m_iTeamNum", "m_szTeamname" and
	// "m_iScore" read through its "DT_Team" ("team %d \"%s\" score %d\n"),
	// then each connected client's name, user id, team, frags and deaths
	// through "PlayerInfoManager002" ("client %d \"%s\" userid %d team %d
	// frags %d deaths %d\n").
	void PrintScores();
	void SetPlayerInfoManager(IPlayerInfoManager *manager) { m_pPlayerInfo = manager; }
	// Hands the bytes (a stream of bits bits; -1: every bit of the bytes) and
	// the counts to the server's ProcessUsercmds for the client; answers its
	// result, and whether the reader came back overflowed. 0 (nothing sent)
	// for no connected client or more than MAX_PACKET_BYTES.
	float SendRawUserCmds(int clientIndex, const void *data, int bytes, int bits, int newCount, int totalCount,
		int droppedCount, bool ignore, bool paused, bool *overflowed = nullptr);
	// What the server answered to the client's last packet, and whether that
	// packet's reader came back overflowed.
	float GetLastProcessResult(int clientIndex) const;
	bool WasLastPacketRefused(int clientIndex) const;

	// The per-client updates after the server's frame: each active client's
	// transmit selection (CEngineServer::SelectClientTransmit, kept as the
	// client's last set) and, but for the local client's, its forced angles
	// (TakeForcedAngles). Ends with AfterClientMessagesSent.
	void UpdateClients();

	// Level hooks of the engine host.
	void OnLevelEnding();
	void OnLevelStarted(MapLoadType_t loadType);

	// Registers (or removes) the console commands of the active engine
	// host's clients: "maxplayers [<count>]", "client_connect <name>",
	// "client_activate <index>", "client_disconnect <index>", "kickid
	// <userid>" (disconnects the client with that user id),
	// "client_setting <index> <name> <value>", "client_command <index>
	// <command ...>", and "client_usercmd <index> [<field> <value>] ..."
	// (fields forward, side, up, buttons, pitch, yaw, roll, impulse, weapon,
	// subtype, mousex, mousey, and count: queue that many copies, 1 to 1024;
	// an angle left out is the client's view when the command is sent).
	static void RegisterCommands(bool registering);

	// The limit on the maximum clients the server asks for (its maximum from
	// GetPlayerCountLimits, at most MAX_CLIENT_SLOTS; 1 without a server).
	int GetMaxClientsLimit() const;

private:
	struct CaseLess
	{
		bool operator()(const std::string &a, const std::string &b) const
		{
			return strcasecmp(a.c_str(), b.c_str()) < 0;
		}
	};

	struct Channel : INetChannelInfo
	{
		float GetAvgLatency(int flow) const override { return m_flLatency; }
		float GetAvgLoss(int flow) const override { return m_flLoss; }
		float m_flLatency = 0.0f;
		float m_flLoss = 0.0f;
	};

	struct Client
	{
		bool m_bConnected = false;
		bool m_bFake = false;
		int m_nUserId = -1;
		Channel m_Channel;
		bool m_bActive = false;        // entered the game (again at each level)
		bool m_bInLevel = false;       // put in the running level
		std::string m_Name;
		std::map<std::string, std::string, CaseLess> m_Settings;
		struct QueuedCmd
		{
			CUserCmd m_Cmd;
			int m_nGivenAngles;   // GIVEN_* bits
		};
		std::deque<QueuedCmd> m_Queued;
		QAngle m_ViewAngles{0.0f, 0.0f, 0.0f};
		std::vector<CUserCmd> m_Sent;  // the newest commands sent, for backups (a few: kept in place)
		int32 m_nNextCommandNumber = 1;
		float m_flLastResult = 0.0f;
		bool m_bLastRefused = false;
	};

	int Connect(const char *name, const char *address, bool fake);
	void FirePlayerActivate(int clientIndex);
	void FirePlayerDisconnect(int clientIndex, const char *reason);
	Client *Find(int clientIndex);
	const Client *Find(int clientIndex) const;
	// Puts a connected client into the running level: its edict, its player
	// (unless the edict holds a restored one) and its settings.
	bool PutInLevel(int clientIndex, Client &client);
	void ReleaseEdict(int clientIndex);
	float HandOver(int clientIndex, Client &client, const void *data, int bytes, int bits, int newCount,
		int totalCount, int droppedCount, bool ignore, bool paused);

	CEngineServer *m_pEngineServer;
	CEngineGlobals *m_pGlobals;
	IServerGameClients *m_pServerClients = nullptr;
	IServerGameEnts *m_pServerEnts = nullptr;
	IPlayerInfoManager *m_pPlayerInfo = nullptr;
	bool m_bLevelRunning = false;
	CGameEventManager *m_pGameEvents = nullptr;
	int m_nLocalClientIndex = -1;
	// The client index the server's command source is set to (0: none).
	int m_nCommandSource = 0;
	int m_nNextUserId = 1;
	Client m_Clients[MAX_CLIENT_SLOTS + 1];   // by client index; 0 unused
};
