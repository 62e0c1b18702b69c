// The local client of a listen host (zyrhost -client): the host's own
// client, connected as a client at each level start (its settings: the
// registry's FCVAR_USERINFO variables, as the client has them, and each
// such variable again as soon as it changes while connected) and
// activated, fed snapshots over the loopback ("loopback_lag",
// "loopback_loss", "loopback_seed") and run through its frames.
//
// Each tick (Update), after the snapshot store has packed the tick: the
// server's side sends the client its update each "cl_updaterate" interval
// (the string tables' changes since the update the delta is from, and the
// user and entity messages for it: an unreliable one goes in the next
// update, a reliable one in every update until one that carried it is
// acknowledged); the client's side takes the packets that arrived
// (CClientFrame), acknowledges each, builds its command of the tick (below),
// predicts up to it and runs its render stages, then sends the command; then
// the server's side takes the acknowledgements and commands.
//
// It works on what the host hands it: the fake clients, the engine server
// (the messages sent, the entities each client was sent), the server's
// globals and string tables, the client's own globals and string-table
// copies, the snapshot store, and the client library once it has started.
// It calls nothing of the host object.
//
// Once the client is in the game (it has taken a snapshot), it builds
// its user command of the tick (CHLClient::BuildUserCommand: the next command
// number, the tick interval as sample time, active) and has it encoded and
// decoded again (EncodeUserCommand, DecodeUserCommand), so that its ring
// holds exactly what the server decodes (16/8-bit angles, whole-unit moves).
// One packet a tick goes to the server over the loopback:
//   int32  the acknowledged tick (little-endian)
//   uint8  new commands (1), uint8 total commands (the new one and up to
//          two backups), uint16 the bits of the commands (little-endian)
//   the commands, oldest first, each written by WriteUserCommandDelta
//   against the one before it (the first against a cleared command).
// The server's side takes the acknowledgement and hands the commands to
// ProcessUsercmds, with the packets the loopback lost since the last one
// that arrived as the dropped count; a packet whose header does not agree
// with its size is dropped. Samples between commands are not taken.
//
// Temp entities the server plays for the client (its index among their
// recipients) go in the next update, unreliably: a lost packet loses them.
// An update carries at most 255, in at most a quarter of a packet; the ones
// beyond that room are dropped with a developer message. The client's frame
// fires each at its arrival plus its delay (CClientFrame).
//
// Game events the server fires while the client is connected (the
// game-event manager hands each over, QueueGameEvent) go in every update,
// in the order fired, until one that carried them is acknowledged; the
// client's frame fires each once to its client-side listeners.
//
// The players as the client knows them (the engine client's player info and
// user ids answer from them while the client is in the game): each update
// carries the connected clients' slots, user ids and names at its tick, and
// the client takes them once it has taken that update and fired its game
// events, so that an event about a player who has just left still finds
// the player.
//
// The local client's view angles are the engine's ("VEngineClient012"): input
// turns them, and the angles the server forces on its player (fix-angle mode
// 1: set, 2: added) reach them with the update that carried them, when the
// client takes that update (or a later one, if it was lost).
//
// The client's prediction ("VClientPrediction001") is driven per packet by
// the frame (CClientFrame) and per tick after the command is built; each
// update tells the client the newest command the server ran for it.
// "host_predcheck" 1 compares what it predicted with the server
// (CPredictionCheck) and prints the summary when the level ends.
//
// Console entries (while registered): "loopback_lag", "loopback_loss",
// "loopback_seed", "cl_report_entities" (each networked entity of the
// client: index, class, absolute origin, " dormant"), "loopback_status"
// (snapshots sent, lost and applied, the last delta-from tick and bytes;
// then temp entities sent, lost and fired),
// "host_loading" (1: the engine client reports its loading image drawn),
// "host_predcheck" (above) and "host_showcmds" (1: each new command the
// server is handed, decoded:
// "usercmd <client> #<number> tick <tick> ang <pitch> <yaw> <roll> move
// <forward> <side> <up> btn 0x<buttons> imp <impulse> seed <seed>").
//
// Saved games (localclientsave.cpp): while the client is in the game a save
// takes its blocks (the client's buffer from InitSaveData, its pre-save,
// bodies and block headers; kept as the header area, then the bodies). A
// loaded game hands them back; they are restored at the first tick the
// client is in the game again: the block headers, then each entity-table
// record's restore index (the networked entity now at its saved index, -1
// for client-only ones and empty slots: those the client recreates), then
// the bodies, and the client is told its entities are restored.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/core/gameeventmanager.h"
#include "host/core/hostapi.h"
#include "host/net/clientframe.h"
#include "host/net/loopback.h"
#include "host/net/netchannelinfo.h"
#include "host/net/predictioncheck.h"
#include "host/net/snapshotstore.h"
#include "host/net/snapshotwriter.h"
#include "game_shared/player/usercmd.h"
#include "tier1/interface.h"
#include "tier1/vector.h"

class ConVar;
class IBaseClientDLL;
class CHostEngineClient;
struct SavedClientBlocks;
class CEngineServer;
class CHostClients;
class CNetworkStringTableContainer;
class CEdictBitSet;
struct CEngineGlobals;

class HOST_API CHostLocalClient
{
public:
	CHostLocalClient(CHostClients &clients, CEngineServer &engineServer, CEngineGlobals &globals,
		CNetworkStringTableContainer &stringTables, CEngineGlobals &clientGlobals,
		CNetworkStringTableContainer &clientStringTables, CSnapshotStore &snapshots);
	~CHostLocalClient();
	CHostLocalClient(const CHostLocalClient &) = delete;
	CHostLocalClient &operator=(const CHostLocalClient &) = delete;

	// Registers (or removes) the console entries above, which act on this
	// local client.
	void RegisterCommands(bool registering);

	// Whether the host has a local client at all (listen hosts started with
	// -client).
	void SetEnabled(bool enabled) { m_bEnabled = enabled; }
	bool IsEnabled() const { return m_bEnabled; }
	// The client library, once it has started (null, null: none; set before
	// it shuts down, after Drop).
	void SetClientLibrary(IBaseClientDLL *clientDLL, InterfaceFactory factory);
	// The game-event manager that encodes the events for the client and
	// decodes them on its side (null: no events reach the client).
	void SetGameEvents(CGameEventManager *events);
	// A player as the client knows it: false when the client knows no
	// player in that slot (or is not in the game: then the host's clients
	// answer).
	bool GetKnownPlayer(int clientIndex, int &userId, std::string &name) const;
	// The slot of a user id as the client knows it (0: none).
	int GetKnownPlayerForUserId(int userId) const;
	// An event fired on the server: queued for the client while it is
	// connected (one the manager cannot encode is reported and dropped).
	void QueueGameEvent(const CGameEventManager::CGameEvent &event);
	// The engine client whose save memory the client's buffers come from.
	void SetEngineClient(CHostEngineClient *engineClient) { m_pEngineClient = engineClient; }

	// The client's blocks for a save: false when it is not in the game (no
	// blocks) or they did not fit (with a warning naming the command).
	bool CaptureSavedBlocks(SavedClientBlocks &blocks, const char *command);
	// The client's save-game screenshot (its slot 44) under the file name
	// given; nothing when the client is not in the game.
	void WriteSaveScreenshot(const char *fileName);
	// Blocks of a loaded game, restored once the client is in the game.
	// The server's restore put the saved networked entities back at new
	// indices (saved index -> index now): the client's records follow them.
	void QueueSavedBlocks(const SavedClientBlocks &blocks, const std::map<int, int> &restoredIndices);
	bool HasQueuedBlocks() const { return m_pQueuedBlocks != nullptr; }

	// A level started (the snapshot store has begun it): the client is
	// connected and activated unless it still is, and its frame begins the
	// level. Nothing without the client library or when not enabled.
	void BeginLevel(const char *mapName);
	// The level ends: the client unloads its level before the server does.
	void EndLevel();
	// The client goes (its level first), before the client library stops.
	void Drop();
	// One tick (see above).
	void Update();
	// The screen the client's frames are drawn on, and what the host does
	// just before and just after each of them (either may be empty).
	void SetScreenSize(int width, int height)
	{
		m_nScreenWidth = width;
		m_nScreenHeight = height;
	}
	void SetFrameHooks(std::function<void()> beforeFrame, std::function<void()> afterFrame)
	{
		m_BeforeFrame = std::move(beforeFrame);
		m_AfterFrame = std::move(afterFrame);
	}
	// Runs around the client's drawing of a saved game's picture (the host
	// makes pixels for it whatever "-render" says).
	void SetPictureHooks(std::function<void()> beforePicture, std::function<void()> afterPicture)
	{
		m_BeforePicture = std::move(beforePicture);
		m_AfterPicture = std::move(afterPicture);
	}

	// The client index (-1: none), the frame (null: none), the loopback and
	// the snapshot history of what it was sent (null: none).
	int GetClientIndex() const { return m_pState ? m_pState->m_nClientIndex : -1; }
	CClientFrame *GetFrame() const { return m_pState ? m_pState->m_pFrame.get() : nullptr; }
	CLoopbackConnection *GetLoopback() const { return m_pState ? &m_pState->m_Loopback : nullptr; }
	// The channel's packets as the engine client reports them (netchannelinfo.h);
	// null without a client in the game.
	CHostNetChannelInfo *GetNetChannelInfo() const { return IsInGame() ? &m_pState->m_NetInfo : nullptr; }
	const CSnapshotClientHistory *GetHistory() const { return m_pState ? &m_pState->m_History : nullptr; }

	// The engine's view angles of the local client.
	const QAngle &GetViewAngles() const { return m_ViewAngles; }
	void SetViewAngles(const QAngle &angles) { m_ViewAngles = angles; }
	// Whether the client has taken a snapshot of the running level.
	bool IsInGame() const;
	// Whether the client is connected to the server (from its connection
	// until it leaves, in the game or not).
	bool IsConnected() const { return m_pState != nullptr; }
	// The engine's tick.
	int GetTickCount() const;
	// A console command the client sends the server (one line; its ending
	// newline is dropped): run as the client's command.
	void ServerCommand(const char *text);
	// The newest command the server was handed, as it decoded it (null:
	// none yet), and the client's own ring entry of a command number, read
	// through its encoding (false when the ring no longer holds it).
	const CUserCmd *GetLastHandedCommand() const;
	bool GetClientCommand(int commandNumber, CUserCmd &out) const;
	// The newest command number built (0: none).
	int GetLastCommandNumber() const { return m_pState ? m_pState->m_nLastCommand : 0; }

	// The loopback variables onto the client's channels (with reseed, their
	// loss generators start again from "loopback_seed").
	void ApplyLoopbackSettings(bool reseed);
	// A numbered console line of the client (the engine's Con_NPrintf): a
	// prediction error it reports ("pred error ...") opens a window of
	// "host_predcheck".
	void NoteNumberedLine(const char *text);
	// A settings variable (FCVAR_USERINFO) changed: the connected client's
	// setting follows at once. Other variables are ignored.
	void SettingChanged(const ConVar *var);
	// "cl_report_entities" and "loopback_status".
	void ReportEntities();
	void PrintLoopbackStatus();

private:
	// The client while it exists: made at the first level start that has it.
	struct State
	{
		int m_nClientIndex = -1;
		CSnapshotClientHistory m_History;
		CLoopbackConnection m_Loopback;
		CHostNetChannelInfo m_NetInfo;
		std::unique_ptr<CClientFrame> m_pFrame;
		double m_flNextUpdate = 0.0;
		int m_nLastBytes = 0;
		std::vector<uint8> m_Buffer;
		// The command packet built and the packet received, kept for their
		// memory.
		std::vector<uint8> m_CommandBytes;
		std::vector<uint8> m_Received;
		// User messages for the client: an unreliable one goes in the next
		// update, a reliable one in every update until one that carried it
		// is acknowledged.
		struct PendingMessage
		{
			SnapshotUserMessage m_Message;
			int m_nFirstSentTick = -1;
		};
		std::deque<PendingMessage> m_Messages;
		// Game events, each sent until an update that carried it is
		// acknowledged.
		struct PendingEvent
		{
			SnapshotGameEvent m_Event;
			int m_nFirstSentTick = -1;
		};
		std::deque<PendingEvent> m_Events;
		int m_nNextEvent = 1;
		// Temp entities played for the client since the last update (the
		// next one carries them, unreliably), their bytes, and how many
		// updates carried and the loopback lost.
		std::vector<SnapshotTempEntity> m_TempEntities;
		size_t m_nTempEntityBytes = 0;
		int m_nTempEntitiesSent = 0;
		int m_nTempEntitiesLost = 0;
		// The players each update in flight carried, by its tick, and the
		// players of the newest update the client took. The updates in
		// flight are a ring of the newest CSnapshotReader::MAX_FRAMES (as
		// many as the client keeps), oldest at m_nSentOldest, whose slots
		// keep their lists (and names) for the updates after.
		struct KnownPlayer
		{
			int m_nClientIndex;
			int m_nUserId;
			std::string m_Name;
		};
		struct SentPlayers
		{
			int m_nTick = 0;
			std::vector<KnownPlayer> m_Players;
		};
		std::vector<SentPlayers> m_SentPlayers;
		size_t m_nSentOldest = 0;
		size_t m_nSentCount = 0;
		std::vector<KnownPlayer> m_KnownPlayers;
		int m_nNextReliable = 1;
		int64 m_nMessagesTaken = 0;
		// Angles forced on the player, each with the tick of the update that
		// carries it.
		struct ForcedAngles
		{
			int m_nTick;
			int m_nMode;
			QAngle m_Angles;
		};
		std::deque<ForcedAngles> m_ForcedAngles;
		// User commands: the newest number built, how many were built, the
		// losses already reported and the newest one handed over.
		int m_nLastCommand = 0;
		int m_nCommandsBuilt = 0;
		int m_nLostReported = 0;
		bool m_bHandedCommand = false;
		CUserCmd m_LastHanded;
		// "host_predcheck": the comparison, the newest command the server ran
		// that it has seen, and the prediction errors the client reported.
		CPredictionCheck m_PredictionCheck;
		int m_nLastRunChecked = 0;
		int m_nErrorsReported = 0;
	};

	void SendSettings(int clientIndex);
	void TakeMessages(State &state, const CEdictBitSet *transmit);
	void BuildSections(State &state, int fromTick, SnapshotSections &sections);
	void TakeTempEntity(int classID, float delay, const uint8 *bits, int bitCount);
	void SendUpdate(State &state, const CEdictBitSet &transmit, double now);
	void NoteUpdatePacket(State &state, const SnapshotSections &sections, double now, bool lost);
	void ApplyForcedAngles(State &state);
	bool BuildCommand(State &state);
	void SendCommands(State &state, double now);
	void TakeCommands(State &state, const std::vector<uint8> &packet);
	void RestoreQueuedBlocks();
	void TakeKnownPlayers(State &state);

	CHostClients &m_Clients;
	CEngineServer &m_EngineServer;
	CEngineGlobals &m_Globals;
	CNetworkStringTableContainer &m_StringTables;
	CEngineGlobals &m_ClientGlobals;
	CNetworkStringTableContainer &m_ClientStringTables;
	CSnapshotStore &m_Snapshots;
	IBaseClientDLL *m_pClientDLL = nullptr;
	InterfaceFactory m_ClientLibraryFactory = nullptr;
	bool m_bEnabled = false;
	int m_nScreenWidth = 640;
	int m_nScreenHeight = 480;
	std::function<void()> m_BeforeFrame;
	std::function<void()> m_AfterFrame;
	std::function<void()> m_BeforePicture;
	std::function<void()> m_AfterPicture;
	std::unique_ptr<State> m_pState;
	QAngle m_ViewAngles{0.0f, 0.0f, 0.0f};
	CHostEngineClient *m_pEngineClient = nullptr;
	CGameEventManager *m_pGameEvents = nullptr;
	std::unique_ptr<SavedClientBlocks> m_pQueuedBlocks;
	std::map<int, int> m_RestoredIndices;
};
