// The host's server-side engine interface ("VEngineServer021"): the edict
// array, entity memory, the change-tracking block, edict allocation, the
// visibility queries, the running console command's words, server commands
// (through the host console) and the level operations (through the host's
// saved levels, IHostLevelServices).
//
// Edicts: one block of MAX_EDICTS that never moves; every slot starts free.
// CreateEdict(-1) hands out the lowest free slot above the client slots
// (1..maxClients, which belong to the players), preferring slots never used
// or freed at least EDICT_REUSE_DELAY seconds of game time ago; a forced
// index must be free. Entity memory: zero-filled blocks the host owns; any
// left at shutdown are freed with the host.
//
// Log: LogPrint prints through tier0's Log and keeps the last MAX_LOG_LINES
// complete lines (without their line ends) for tests to read.
//
// Visibility (over the loaded world's cells, see CHostWorld): an entity's
// clusters are the cells its surrounding box touches, its areas the first
// two distinct areas of those cells; an entity touching more than
// MAX_ENTITY_CLUSTERS cells gets count -1 and head node 0, which stands for
// every cell (visible when any cell is). Without a world an entity touches
// no cluster (count 0, head node -1, area 0) and no head node is visible.
// Areas are connected through the world's open portals (without a world,
// an area only to itself); every portal is open until the server closes it
// (by portal number: the n-th portal of the map, from 0), and a new level
// opens them all again. SetAreaPortalState sets a portal's level-wide state
// (journaled as kind "portal" when it changes); SetAreaPortalStates, called
// inside a client's visibility set-up, sets the states that client's update
// sees (starting from the level-wide ones), and outside one the level-wide
// states. GetAreaPortalPlane gives the plane of a portal's doorway box
// facing the viewer's area (CHostWorld::GetPortalPlane); numbers the map
// lacks are ignored. No client hears a point: the host works out no hearing
// for its clients.
//
// Visible sets: a cluster is a cell; the set of a cluster has a bit for
// every cell it sees (one byte per eight cells). ResetPVS takes the buffer a
// client's set is built in, AddOriginToPVS adds the set of the point's cell
// and notes the cell's area among the client's areas (at most
// MAX_TRANSMIT_AREAS). A point outside every cell adds nothing.
// SelectClientTransmit runs one client's update: the server's
// ClientSetupVisibility into a set of MAX_VISIBLE_SET_BYTES, then its
// SelectTransmitEntities over every edict that holds an entity, with that
// set and those areas.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/checktransmitinfo.h"
#include "engine/iengineserver.h"
#include "engine/inetworkstringtable.h"
#include "host/core/hostapi.h"
#include "host/core/journal.h"
#include "host/sound/sentences.h"
#include "tier1/bitbuf.h"

class CHostConsole;
class CHostJournal;
class IServerGameDLL;
class IFileSystem;
class CHostClients;
class CCommandArgs;
class IServerGameClients;
class IServerGameEnts;
class ISpatialPartition;
class CHostModelInfo;
class CHostWorld;
struct CEngineGlobals;

// The host's saved levels, behind the level operations of the interface
// (the engine host implements them).
class IHostLevelServices
{
public:
	virtual bool LoadGameState(const char *mapName, bool createPlayers) = 0;
	virtual void LoadAdjacentEnts(const char *oldLevel, const char *landmarkName) = 0;
	virtual void ClearSaveDirAfterClientLoad() = 0;
	// Drops every kept level state of the game.
	virtual void ClearSaveDir() = 0;

protected:
	~IHostLevelServices() = default;
};

class HOST_API CEngineServer final : public IEngineServer
{
public:
	static constexpr float EDICT_REUSE_DELAY = 1.0f;
	// Complete log lines kept; older ones are dropped.
	static constexpr int MAX_LOG_LINES = 256;
	// Longest line kept; a longer one is cut.
	static constexpr int MAX_LOG_LINE_LENGTH = 4096;
	// The room each kept line has from the start (most lines are shorter).
	static constexpr size_t LOG_LINE_ROOM = 160;

	CEngineServer(CEngineGlobals *globals, CHostConsole *console);
	~CEngineServer();
	CEngineServer(const CEngineServer &) = delete;
	CEngineServer &operator=(const CEngineServer &) = delete;

	void SetDedicated(bool dedicated) { m_bDedicated = dedicated; }
	// The world the visibility queries use (null: none).
	void SetWorld(const CHostWorld *world) { m_pWorld = world; }
	// The model table that model precaching fills (null: none, precaching fails).
	void SetModelInfo(CHostModelInfo *modelInfo) { m_pModelInfo = modelInfo; }
	// The saved levels the level operations use (null: none; a saved state
	// is then never found).
	void SetLevelServices(IHostLevelServices *levels) { m_pLevels = levels; }
	// The fake clients whose settings GetClientConVarValue answers (null: none).
	void SetClients(CHostClients *clients) { m_pClients = clients; }
	// While set, the command words Cmd_Argc/Cmd_Argv/Cmd_Args answer (a
	// client's console command); null goes back to the host console's.
	void SetCommandArgsOverride(const CCommandArgs *args) { m_pCommandArgsOverride = args; }
	// What the touch checks (enginetouch.cpp) search and tell: the partition
	// that files the entities (null: none, nothing is touched) and the
	// server's entity interface (null: no server, nothing is told).
	void SetPartition(ISpatialPartition *partition) { m_pPartition = partition; }
	// Where sent sounds, temp entities, messages, light styles and decals
	// are noted (null: nowhere), and where the sentence file is read from.
	void SetJournal(CHostJournal *journal) { m_pJournal = journal; }
	// The string tables, where the journal finds a dispatched effect's name.
	void SetStringTables(INetworkStringTableContainer *tables) { m_pStringTables = tables; }
	// The server library's description of its user messages: the journal
	// names a message and decodes "TextMsg", "VGUIMenu" and "Train" (null:
	// only the raw payload).
	void SetMessageDescriber(IServerGameDLL *gameDLL) { m_pMessageDescriber = gameDLL; }
	// Adds the decoded fields of a "Train" (state), "TextMsg" (destination,
	// text, param1..4) or "VGUIMenu" (panel, show, keys, key0.. as
	// "name=value") payload to a journal entry; other names add nothing. A
	// payload that ends early reads as zeros and empty strings and adds
	// "truncated" 1.
	static void DecodeUserMessage(const std::string &name, const std::vector<uint8> &data, int bits,
		CHostJournal::Entry &entry);
	// What a client prints on its console for a user message, as lines that
	// each end in "\n": a "TextMsg" to the notify area or the console with
	// "%s1" .. "%s4" replaced by its parameters (each without one trailing
	// line end), or a "SayText"'s text; carriage returns end lines, other
	// control bytes are dropped. "" for other messages and payloads that end
	// early.
	static std::string ConsoleTextOfUserMessage(const std::string &name, const std::vector<uint8> &data, int bits);
	// "TextMsg" destinations a client prints on its console.
	static constexpr int HOST_HUD_PRINTNOTIFY = 1;
	static constexpr int HOST_HUD_PRINTCONSOLE = 2;
	void SetFileSystem(IFileSystem *fileSystem) { m_pFileSystem = fileSystem; }
	void SetServerGameEnts(IServerGameEnts *ents) { m_pServerGameEnts = ents; }

	// Frees every edict, zeroes the change references and starts the change
	// tracking afresh.
	void ResetEdicts();
	// Starts a frame's change tracking: a new serial number (never 0, so that
	// zeroed references are never current) and no records in use. Clears the
	// edict-flag notices.
	void BeginChangeTrackingFrame();

	ServerEdict *GetEdictArray() { return m_pEdicts; }
	int GetLiveEntityMemoryBlocks() const { return static_cast<int>(m_EntityMemory.size()); }
	// Whether NotifyEdictFlagsChange was called for the index this frame.
	bool EdictFlagsChanged(int index) const;
	// The last complete log lines, oldest first.
	std::deque<std::string> LogLines() const;

	// IEngineServer
	int IndexOfEdict(const ServerEdict *edict) override;
	ServerEdict *PEntityOfEntIndex(int index) override;
	int GetEntityCount() override;
	void *AllocEntityMemory(size_t size) override;
	void FreeEntityMemory(void *memory) override;
	CSharedEdictChangeInfo *GetSharedEdictChangeInfo() override;
	CEdictChangeRef *GetEdictChangeInfo(ServerEdict *edict) override;
	void NotifyEdictFlagsChange(int index) override;
	bool IsDedicatedServer() override;
	ServerEdict *CreateEdict(int forceIndex) override;
	void RemoveEdict(ServerEdict *edict) override;
	void BuildEntityClusterList(ServerEdict *edict, EntityVisibilityInfo *info) override;
	bool CheckHeadnodeVisible(int headNode, const uint8 *visibleSet, int size) override;
	bool CheckAreasConnected(int area1, int area2) override;
	// Every area (1 .. MAX_AREAS - 1 within the size) joined to the area
	// through open portals; area 0 (outside the world) is joined to nothing.
	int GetAreaBits(int area, uint8 *bits, int size) override;
	// A client sees a point whose cell lies in the visible set built for it
	// at its last update (none before its first), and hears it when that
	// cell is seen from a cell of that set.
	void GetClientsInSet(bool audible, const Vector &origin, uint32 *clientBits) override;
	int Cmd_Argc() override;
	const char *Cmd_Argv(int index) override;
	const char *Cmd_Args() override;
	const char *ParseFile(const char *data, char *token, int maxLength) override;
	void LogPrint(const char *text) override;
	// A numbered line of the notify area: journaled as kind "notify" (line,
	// text); the host has no screen to show it on.
	void Con_NPrintf(int position, const char *format, ...) override __attribute__((format(printf, 3, 4)));
	void *SaveAllocMemory(size_t count, size_t size) override;
	void SaveFreeMemory(void *memory) override;
	int PrecacheModel(const char *name, bool preload) override;
	bool IsModelPrecached(const char *name) override;
	// Server commands go to the host console's buffer (a line end is added
	// to text that does not end a command); ServerExecute runs the buffer.
	void ServerCommand(const char *text) override;
	void ServerExecute() override;
	// A plain map name with a "maps/<name>.tmap" in the game's files.
	bool IsMapValid(const char *mapName) override;
	// "." : the game's files are named relative to the search paths (and a
	// file written there lands in the run's write directory).
	void GetGameDir(char *buffer, int size) override;
	// Notes a level change to a valid map with its landmark (a later
	// request replaces an earlier one; journal kind "changelevel"); the host
	// changes the level after the running tick. A landmark that is empty or
	// longer than 31 characters makes it a plain change.
	void ChangeLevel(const char *mapName, const char *landmarkName) override;
	// The requested level change (empty map name: none) and its landmark
	// (empty: none), cleared.
	std::string TakePendingLevelChange(std::string *landmark = nullptr);
	bool LoadGameState(const char *mapName, bool createPlayers) override;
	void LoadAdjacentEnts(const char *oldLevel, const char *landmarkName) override;
	void ClearSaveDirAfterClientLoad() override;
	// A command for a client's console: noted in the journal (kind
	// "clientcmd", to that client); a fake client has no console to run it.
	void ClientCommand(ServerEdict *edict, const char *text) override;
	void ClearSaveDir() override;
	// Edit mode: the host runs beside its map editor stand-in (-editor).
	bool IsInEditMode() override { return m_bEditMode; }
	void SetEditMode(bool editMode) { m_bEditMode = editMode; }
	// One polygon for each real side of each brush of the loaded world (brush
	// model 0) in grey; the flags ask for nothing more. Nothing without a
	// world or a pad.
	void DrawMapToScratchPad(IScratchPad3D *pad, unsigned long flags) override;
	// By the game files' modification times; a map's compiled name
	// "maps/<name>.bsp" stands for its "maps/<name>.tmap".
	bool CompareFileTime(const char *fileA, const char *fileB, int *compare) override;
	// The loaded world's entity text ("" without one).
	const char *GetMapEntitiesString() override;
	// Every free edict may be handed out again at once.
	void AllowImmediateEdictReuse() override;
	// Messages (enginemessages.cpp): one open at a time, its payload at most
	// MAX_MESSAGE_BYTES. Opening another drops the unfinished one with a
	// warning; MessageEnd keeps the message (an overflowed one is reported
	// and dropped). No client is connected, so nothing leaves the host.
	CBitWriter *UserMessageBegin(IRecipientFilter *filter, int messageType) override;
	CBitWriter *EntityMessageBegin(int entityIndex, CServerClassRecord *serverClass, bool reliable) override;
	void MessageEnd() override;
	static constexpr int MAX_MESSAGE_BYTES = 255;
	static constexpr int MAX_SENT_MESSAGES = 256;
	// The sent-message list's pool: room for its records and their index.
	static constexpr size_t SENT_MESSAGE_POOL_BYTES = 64 * 1024;
	struct SentMessage
	{
		bool entityMessage;                     // else a user message
		int type;                               // user message: the registry index
		int entityIndex;                        // entity message: the edict index
		const CServerClassRecord *serverClass;  // entity message: the network class
		bool reliable;
		std::vector<int> recipients;            // user message: the filter's player indices
		std::vector<uint8> data;                // the payload's bytes
		int bits;                               // the payload's length in bits
	};
	// The last messages ended, oldest first. The list keeps the blocks of
	// the messages it drops for the ones it adds, in a pool of its own.
	using SentMessageList = std::deque<SentMessage, CHostJournal::PoolAllocator<SentMessage>>;
	const SentMessageList &SentMessages() const { return m_SentMessages; }
	// How many messages have ended since the host started (the newest of
	// SentMessages is number count - 1).
	int64 GetEndedMessageCount() const { return m_nEndedMessages; }
	void ClearSentMessages();
	int GetClusterForOrigin(const Vector &origin) override;
	int GetPVSForCluster(int cluster, int size, uint8 *visibleSet) override;
	void ResetPVS(uint8 *visibleSet, int size) override;
	void AddOriginToPVS(const Vector &origin) override;
	// The edict a client views from (SetView); kept until changed.
	void SetView(const ServerEdict *client, const ServerEdict *viewEntity) override;
	// The client's view entity when it views from another live edict, else
	// none (its own view).
	ServerEdict *ViewEntityOf(const ServerEdict *client);
	// The client's crosshair offset from its view (degrees; CrosshairAngle),
	// kept until changed; zero for a client never given one.
	void CrosshairAngle(const ServerEdict *client, float pitch, float yaw) override;
	QAngle CrosshairAngleOf(const ServerEdict *client);
	void SetAreaPortalStates(const int *portalNumbers, const int *isOpen, int count) override;
	void SetAreaPortalState(int portalNumber, int isOpen) override;
	bool GetAreaPortalPlane(const Vector &viewOrigin, int portalNumber, Plane *plane) override;
	int GetArea(const Vector &origin) override;
	// A fake client's setting (host/net/hostclients.h).
	const char *GetClientConVarValue(int clientIndex, const char *name) override;
	// The clients' user ids, network ids and channels (host/net/hostclients.h);
	// CreateFakeClient connects a bot through the host's clients.
	int GetPlayerUserId(const ServerEdict *edict) override;
	const char *GetPlayerNetworkIDString(const ServerEdict *edict) override;
	INetChannelInfo *GetPlayerNetInfo(int clientIndex) override;
	const CEdictBitSet *GetEntityTransmitBitsForClient(int clientIndex) override;
	ServerEdict *CreateFakeClient(const char *name) override;
	// The point's cell, or any cell the box touches, in the set.
	bool CheckOriginInPVS(const Vector &origin, const uint8 *visibleSet, int size) override;
	bool CheckBoxInPVS(const Vector &mins, const Vector &maxs, const uint8 *visibleSet, int size) override;
	// The host's maps have no displacement terrain: each modification is
	// kept (the last MAX_TERRAIN_MODS) and journaled, and changes nothing.
	void ApplyTerrainMod(int type, const TerrainModParams &params) override;
	static constexpr int MAX_TERRAIN_MODS = 64;
	struct TerrainMod
	{
		int type;
		TerrainModParams params;
	};
	const std::deque<TerrainMod> &TerrainMods() const { return m_TerrainMods; }
	// Decals: the names in SetKnownDecals (the content's decal list) are
	// numbered from 1 as they are first precached; any other name answers -1.
	int PrecacheDecal(const char *name, bool preload) override;
	bool IsDecalPrecached(const char *name) override;
	// The index PrecacheDecal gave the name (case ignored), -1 when it was
	// not precached; nothing is added.
	int PrecachedDecalIndex(const char *name) const;
	// The name of a precached index ("" for any other).
	const char *PrecachedDecalName(int index) const;
	void SetKnownDecals(const std::vector<std::string> &names) { m_KnownDecals = names; }
	// What reaches the clients (engineeffects.cpp). Sentences come from the
	// store (host/sound/sentences.h), read from the file on the first request
	// (a larger file than MAX_SENTENCE_FILE is refused); picks use the
	// engine's random stream. Ambient sounds (journal kind "sound", event
	// "ambient"), light styles (kind "lightstyle"; styles 0 .. MAX_LIGHTSTYLES
	// - 1, texts of 1 to MAX_LIGHTSTYLE_LENGTH letters 'a' .. 'z', others
	// refused with a warning: the style keeps its text), static decals (kind "decal") and temp
	// entities (kind "te": encoded through their send table during the call,
	// host/net/tempentcodec.h, and decoded into the entry) are noted in the
	// journal, as are ended user messages (kind "usermsg").
	static constexpr int MAX_LIGHTSTYLES = 64;
	static constexpr size_t MAX_LIGHTSTYLE_LENGTH = 64;
	static constexpr unsigned int MAX_SENTENCE_FILE = 1024 * 1024;
	static constexpr int MAX_TEMP_ENTITY_BYTES = 2048;
	void PrecacheSentenceFile(const char *fileName) override;
	int SentenceIndexFromName(const char *name) override;
	const char *SentenceNameFromIndex(int index) override { return m_Sentences.Name(index); }
	// The sum of the lengths of the sentence's words, each a wave under
	// "sound/" ("vo/hev_on.wav"; a bare word is "vox/<word>.wav"); words in
	// parentheses (playback options) and missing waves count nothing,
	// trailing commas and full stops are not part of a word.
	float SentenceLength(int index) override;
	int SentenceGroupIndexFromName(const char *groupName) override;
	int SentenceGroupPick(int groupIndex, char *name, int size) override;
	int SentenceGroupPickSequential(int groupIndex, char *name, int size, int sentenceIndex, bool reset) override;
	void EmitAmbientSound(int entityIndex, const Vector &origin, const char *sample, float volume, int soundLevel,
		int flags, int pitch, float delay) override;
	void LightStyle(int style, const char *text) override;
	void StaticDecal(const Vector &origin, int decalIndex, int entityIndex, int modelIndex, bool lowPriority) override;
	void PlaybackTempEntity(IRecipientFilter &filter, float delay, const void *sender, const SendPropTable *sendTable,
		int classID) override;
	// A temp entity played for one client (the local client's): what was
	// played and its encoded fields, handed over during the playback call.
	struct TempEntityPlayback
	{
		const void *sender;
		const SendPropTable *sendTable;
		int classID;
		float delay;
		const uint8 *bits;
		int bitCount;
	};
	using TempEntityReceiver = std::function<void(const TempEntityPlayback &)>;
	// Each temp entity whose recipients include the client of that index
	// goes to the receiver, beside its journal entry (an empty receiver or
	// index 0: none).
	void SetTempEntityReceiver(int clientIndex, TempEntityReceiver receiver)
	{
		m_nTempEntityClient = clientIndex;
		m_TempEntityReceiver = std::move(receiver);
	}
	// The client commands (ClientCommand) sent since the last call, oldest
	// first, as client index and text: each tick the level runs those of the
	// host's own client at its console, as an engine's client runs what the
	// server sends it. Fake clients have no console: theirs are only
	// journaled.
	std::vector<std::pair<int, std::string>> TakeSentClientCommands() { return std::move(m_SentClientCommands); }
	CHostSentences &GetSentences() { return m_Sentences; }
	// A light style's text ("" when unset or out of range); a new level clears them.
	const char *GetLightStyle(int style) const;
	void ResetLevelEffects();
	// Touches (enginetouch.cpp). A solid that moved meets the triggers (list
	// PARTITION_ENGINE_TRIGGER_EDICTS) whose bounds its trigger box, swept
	// from its previous origin when one is given, overlaps; a trigger that
	// moved meets the solids (list PARTITION_ENGINE_SOLID_EDICTS) overlapping
	// its bounds. A candidate counts when the solid's TouchesTriggers accepts
	// the trigger's solid flags and, unless only surrounding bounds are asked
	// for, the exact test holds: a trigger with a brush model of the world is
	// tested by its model's brushes (the solid's box clipped against them), any
	// other by its trigger bounds (box overlap). Each pair is handed to the
	// server's MarkEntitiesTouching, the entity that moved first, once the
	// search is over, and only while both edicts still hold the same entities.
	void SolidMoved(ServerEdict *edict, ICollideable *collideable, const Vector *previousOrigin,
		bool testSurroundingBoundsOnly) override;
	void TriggerMoved(ServerEdict *edict, bool testSurroundingBoundsOnly) override;

	// Visibility (enginevisibility.cpp).
	static constexpr int MAX_VISIBLE_SET_BYTES = 512;
	// Whether the portal (by number) is open now; false for a number the map lacks.
	bool IsAreaPortalOpen(int portal) const;
	// Opens every portal of the world and forgets the clients' transmit sets
	// (a new level).
	void ResetVisibilityState();
	// The first half of a client's update: the server's ClientSetupVisibility
	// into visibleSet (MAX_VISIBLE_SET_BYTES, cleared first) with the
	// client's own portal states, which start from the level-wide ones and
	// stay for its transmit selection; notes the client's areas.
	void SetupClientVisibility(IServerGameClients *clients, ServerEdict *client, ServerEdict *viewEntity,
		uint8 *visibleSet);
	// One client's update: its visible set, then the transmit selection into
	// transmit (cleared first), which is also kept as the client's last set.
	// False (nothing selected) without the server's interfaces or for an
	// edict not in use.
	bool SelectClientTransmit(IServerGameClients *clients, IServerGameEnts *ents, ServerEdict *client,
		ServerEdict *viewEntity, CEdictBitSet &transmit);
	// Between these, the selections of one pass over the clients share one
	// list of the edicts holding entities, made at the start: the clients'
	// updates create and free no entity.
	void BeginClientUpdates();
	void EndClientUpdates();
	// The last transmit set selected for the client edict; null when none
	// was selected since the level started.
	const CEdictBitSet *GetLastClientTransmit(const ServerEdict *client) const;

private:
	void ClaimEdict(int index);
	bool HasVisibilityWorld() const;
	int VisibleSetBytes() const;
	void AddClusterToSet(int cluster, uint8 *visibleSet, int size) const;
	bool AreasConnectedThroughOpenPortals(int area1, int area2);
	// Portal states: which are closed, how many, and the area links through
	// the open ones (rebuilt when stale).
	struct PortalStates
	{
		// One byte a portal (not a bit): a client's update compares and
		// copies the whole list, and its set-up reads and writes every entry.
		std::vector<uint8> m_Closed;
		int m_nClosed = 0;
		bool m_bLinksStale = true;
		std::vector<int32> m_OpenAreaParent;

		void Reset(size_t portals);
		// Whether the state changed.
		bool Set(int portal, bool closed);
		int FindOpenArea(int area) const;
	};

	// Prints a user message's console text (ConsoleTextOfUserMessage) as
	// "[<client name>] <line>" for every recipient that is one of the host's
	// own clients without a client library behind it (PrintsConsoleText).
	void PrintToClientConsoles(const std::string &name, const SentMessage &message) const;

	CEngineGlobals *m_pGlobals;
	CHostConsole *m_pConsole;
	ServerEdict *m_pEdicts;
	CEdictChangeRef *m_pChangeRefs;
	CSharedEdictChangeInfo m_SharedChangeInfo;
	std::vector<bool> m_FlagNotices;
	std::vector<bool> m_EdictEverUsed;
	int m_nEdictsInUse = 0;
	bool m_bDedicated = false;
	const CHostWorld *m_pWorld = nullptr;
	CHostModelInfo *m_pModelInfo = nullptr;
	IHostLevelServices *m_pLevels = nullptr;
	std::string m_PendingLevel;
	std::string m_PendingLandmark;
	CHostClients *m_pClients = nullptr;
	bool m_bEditMode = false;
	const CCommandArgs *m_pCommandArgsOverride = nullptr;
	std::unordered_set<void *> m_EntityMemory;
	// The set's nodes of freed entity memory (room for MAX_FREE_MEMORY_NODES
	// from the start): the next entities' blocks go into the set in them, so
	// an entity made after one was removed adds no node.
	static constexpr size_t MAX_FREE_MEMORY_NODES = 256;
	std::vector<std::unordered_set<void *>::node_type> m_FreeMemoryNodes;
	// The kept lines in a ring of MAX_LOG_LINES slots (m_nLogLines of them in
	// use, m_nLogFirst the oldest), each with room for a line of usual length
	// from the start: a new line takes the room of the slot it fills, so a
	// match's log lines allocate nothing.
	std::vector<std::string> m_LogLines;
	size_t m_nLogFirst = 0;
	size_t m_nLogLines = 0;
	std::string m_PendingLogLine;
	std::unordered_set<void *> m_SaveMemory;
	// The open message and its writer (enginemessages.cpp).
	bool m_bMessageOpen = false;
	SentMessage m_OpenMessage = {};
	uint8 m_MessageData[MAX_MESSAGE_BYTES] = {};
	CBitWriter m_MessageWriter{m_MessageData, MAX_MESSAGE_BYTES};
	CHostJournal::BlockPool m_SentBlocks{SENT_MESSAGE_POOL_BYTES};
	SentMessageList m_SentMessages{CHostJournal::PoolAllocator<SentMessage>(&m_SentBlocks)};
	// Messages with the room of a full payload and of every player as
	// recipients, made with the engine, for the list to take while it fills
	// (past that it reuses the ones it drops): ending a message allocates
	// nothing from the first one on.
	static constexpr size_t SENT_MESSAGE_RECIPIENT_ROOM = 64;
	std::vector<SentMessage> m_SpareMessages;
	int64 m_nEndedMessages = 0;

	// The visible set being built (ResetPVS) and the client's areas.
	uint8 *m_pVisibleSet = nullptr;
	int m_nVisibleSetSize = 0;
	int m_VisibleAreas[MAX_TRANSMIT_AREAS] = {};
	int m_nVisibleAreas = 0;
	// Client edict index -> the edict index it views from.
	std::unordered_map<int, int> m_ViewEntities;
	std::unordered_map<int, QAngle> m_CrosshairAngles;
	// The level-wide portal states, and those of the client whose update
	// runs (m_pActivePortals points at the ones area links use).
	PortalStates m_LevelPortals;
	PortalStates m_ClientPortals;
	PortalStates *m_pActivePortals = &m_LevelPortals;
	// The area of the last point portal planes were asked from (in that world).
	const CHostWorld *m_pPortalViewWorld = nullptr;
	Vector m_vecPortalViewOrigin;
	int m_nPortalViewArea = 0;
	std::vector<uint16> m_TransmitIndices;
	// The list's length, and whether it is kept for a pass over the clients.
	int m_nTransmitIndices = 0;
	bool m_bTransmitIndicesKept = false;
	void CollectTransmitIndices();
	std::unordered_map<int, CEdictBitSet> m_LastClientTransmit;   // by client edict index
	std::unordered_map<int, std::vector<uint8>> m_LastClientVisibleSet;   // by client edict index
	std::deque<TerrainMod> m_TerrainMods;
	std::vector<std::string> m_KnownDecals;
	CHostJournal *m_pJournal = nullptr;
	INetworkStringTableContainer *m_pStringTables = nullptr;
	IServerGameDLL *m_pMessageDescriber = nullptr;
	IFileSystem *m_pFileSystem = nullptr;
	CHostSentences m_Sentences;
	std::string m_LightStyles[MAX_LIGHTSTYLES];
	int m_nTempEntityClient = 0;
	TempEntityReceiver m_TempEntityReceiver;
	std::vector<std::pair<int, std::string>> m_SentClientCommands;
	std::vector<std::string> m_PrecachedDecals;

	// Touches (enginetouch.cpp): the pairs found by each running check, one
	// list per nesting level (a touch function may move entities and so start
	// another check).
	struct TouchCandidate
	{
		ServerEdict *m_pEdict;
		IServerUnknown *m_pUnknown;
		int32 m_nSerial;
	};
	ISpatialPartition *m_pPartition = nullptr;
	IServerGameEnts *m_pServerGameEnts = nullptr;
	// Each depth's list starts with room for a crowded check.
	static constexpr size_t kTouchCandidateRoom = 256;
	std::vector<std::vector<TouchCandidate>> m_TouchCandidates;
	int m_nTouchDepth = 0;
	// Finds what the mover (its collideable, a trigger or a solid, moved by
	// sweep) touches and tells the server.
	void FindTouches(ServerEdict *mover, ICollideable *collideable, bool moverIsTrigger, const Vector &sweep,
		bool testSurroundingBoundsOnly);
};
