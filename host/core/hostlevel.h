// The game and its levels, as the engine runs them: a game of the server
// library, the levels of that game (console commands in brackets), the
// ticks of the running level, the levels kept for transitions, and saved
// games.
//
//   StartGame() / EndGame()         a game of the server library (the
//                                   running level ends with it);
//   StartMap ("map <name>")         a new game on the map: the running game
//                                   ends and a new one starts (unless the
//                                   game has had no level yet), the kept
//                                   levels are dropped, the clock starts at
//                                   tick 0, and the level starts (load type 0;
//                                   3 for "map_background <name>", a
//                                   background map); "reload" does so on the
//                                   running map;
//   ChangeLevel ("changelevel <name> [<landmark>]")
//                                   the same game goes on at another map;
//                                   with a landmark it is a level transition
//                                   (load type 2): the running level's state
//                                   is kept first, and the server brings the
//                                   entities that cross over from it;
//   SaveGame ("save <name>")        keeps the running level's state and
//                                   writes the game to "save/<name>.sav" in
//                                   the write directory (host/core/savefile.h);
//   LoadGame ("load <name>")        reads that file: a new game whose global
//                                   states, clock and kept levels come from
//                                   it, then the saved level (load type 1);
//   Autosave ("autosave")           saves to "save/autosave.sav";
//   AutosaveDangerous ("autosavedangerous")
//                                   takes the same save but keeps it pending
//                                   (a later one replaces it; a new game
//                                   drops it);
//   AutosaveDangerousIsSafe ("autosavedangerousissafe")
//                                   writes the pending save to
//                                   "save/autosave.sav".
//                                   Each prints "Autosave: <what happened>".
// Starting a level: the running level is unloaded (the local client's level
// first, then the server's UnloadLevel), the world loaded, the edicts and the
// precache tables emptied, the string tables emptied and the server's
// CreateStringTables run, then the server's LoadLevel with the entity text,
// the old level and landmark of a transition, whether a saved state is
// loaded and whether it is a background map, and finally ActivateLevel with
// the edicts in use; the connected clients enter it, the snapshot store
// numbers the server's classes and the local client begins the level.
// During LoadLevel the server asks for the saved state of the map
// (LoadGameState: the kept level of that name, its block headers read by
// ReadBlockHeaders, then the buffer rebased at the bodies for RestoreBlocks)
// and, on a transition, for the crossing entities (LoadAdjacentEnts: the old
// level's state, read the same way with the landmark offset between the two
// maps' "info_landmark" entities of that name, BuildTransitionEntityList with
// the mask of the old level's connections to the new map through that
// landmark). A one-way transition (ClearSaveDirAfterClientLoad) drops the
// kept levels once the new level is active. These three are the level
// operations the engine server answers the server library with
// (IHostLevelServices).
//
// A level's state is taken as the server saves it: InitSaveData, the map name
// in the buffer, PrepareSave, CollectAdjacentLevels, SaveBlocks,
// WriteBlockHeaders; the data area, its symbol names and the level
// connections are kept, and the buffer is freed. The global states are taken
// with WriteGlobalState into a buffer of their own and given back with
// ReadGlobalState before the saved level starts.
//
// Ticks (RunTicks): the tick count advances, the globals get the tick's time,
// frame time (one tick interval, from GetTickLength) and frame count, the
// frame's change tracking starts, the clients' packets hand over their user
// commands, then the server's RunFrame and BeforeClientUpdate run, the
// clients' updates follow (host/net/hostclients.h), the snapshot store packs
// the tick and the local client takes its part (host/net/localclient.h).
// Each tick's wall time and its parts are kept from the level's start
// (host/core/tickstats.h); "host_tickstats" prints them.
// A level change the server asked for starts after the tick. The fake
// clients stay connected across levels; "maxplayers" sets the client slots
// of the next level (1 by default). Saved-game and level names are outside
// input: only plain names (CSaveFile::IsMapName) are taken. While a level
// starts or is saved, the level commands (which the server may run through
// its command buffer meanwhile) are refused.
//
// It works on the host's services it is given and on the server library once
// that has started (SetServer); it calls nothing of the host object.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/edict.h"
#include "host/core/engineserver.h"
#include "host/core/hostapi.h"
#include "host/core/savefile.h"
#include "host/core/tickstats.h"
#include "tier1/vector.h"

class IServerGameDLL;
class CHostClients;
class CHostConsole;
class CHostDebugOverlay;
class CHostEngineSound;
class CHostFileSystem;
class CHostJournal;
class CHostLocalClient;
class CHostModelInfo;
class CHostWorld;
class CNetworkStringTableContainer;
class CPhysicsSurfaceProps;
class CSnapshotStore;
class IGameEventManager;

// What the levels work on: the host's services, which outlive the level
// object.
struct HostLevelContext
{
	CEngineGlobals &m_Globals;
	CHostFileSystem &m_FileSystem;
	CHostConsole &m_Console;
	CEngineServer &m_EngineServer;
	CHostClients &m_Clients;
	CNetworkStringTableContainer &m_StringTables;
	CHostWorld &m_World;
	CHostModelInfo &m_ModelInfo;
	CHostEngineSound &m_EngineSound;
	CPhysicsSurfaceProps &m_SurfaceProps;
	CHostDebugOverlay &m_DebugOverlay;
	CHostJournal &m_Journal;
	CSnapshotStore &m_Snapshots;
	CHostLocalClient &m_LocalClient;
};

class HOST_API CHostLevel final : private HostLevelContext, private IHostLevelServices
{
public:
	// Largest map file read.
	static constexpr size_t MAX_MAP_FILE_SIZE = 16 * 1024 * 1024;
	// Largest saved-game file read.
	static constexpr size_t MAX_SAVE_FILE_SIZE = CSaveFile::MAX_FILE_SIZE;

	// Answers the engine server's level operations while it exists.
	explicit CHostLevel(const HostLevelContext &context);
	~CHostLevel();
	CHostLevel(const CHostLevel &) = delete;
	CHostLevel &operator=(const CHostLevel &) = delete;

	// Registers (or removes) the level commands: map, map_background,
	// changelevel, reload, save, load; they act on this object.
	void RegisterCommands(bool registering);

	// The server library once it has started (null: none; no game runs).
	void SetServer(IServerGameDLL *server);
	// The game events each level start fires "server_spawn" through (its
	// "mapname", and "hostname" from the console variable "hostname"), once
	// the level is active and the local client has begun it (null: none).
	void SetGameEvents(IGameEventManager *events) { m_pGameEvents = events; }

	// A game (see above). StartGame is false (with a message) when the server
	// library has not started, a game runs already or the server refuses.
	bool StartGame();
	void EndGame();
	bool IsGameStarted() const { return m_bGameStarted; }

	// Reads maps/<name>.tmap into the world (its problems are reported on the
	// console and skipped) and numbers the world's surface properties by the
	// surface-property table. False, with a message, when the name is not a
	// plain map name (letters, digits, '_', '-', '.'; no ".."; at most 63
	// characters) or the file cannot be read.
	bool LoadMap(const char *mapName);
	// A new game on the map (a background map with background). False (with
	// a message) when a step fails.
	bool StartMap(const char *mapName, bool background = false);
	// The game goes on at another map; a landmark makes it a transition.
	bool ChangeLevel(const char *mapName, const char *landmarkName);
	// Unloads the running level (the local client's, then the server's
	// UnloadLevel) and empties the world and the level's tables.
	void EndMap();
	// "disconnect": the running level ends (nothing without one, or while a
	// level is being started or saved).
	void Disconnect();
	bool IsLevelActive() const { return m_bLevelActive; }
	const char *GetMapName() const { return m_MapName.c_str(); }
	// The map after the running one in mapcycle.txt ("devshots_nextmap"),
	// empty when there is none.
	std::string NextCycleMap();
	// Starts a frame: the engine server's change tracking, the debug
	// overlay's frame.
	void BeginFrame();
	// Runs ticks of the running level (see above).
	void RunTicks(int count);
	// What the running level's ticks cost (reset when a level starts).
	const CHostTickStats &GetTickStats() const { return m_TickStats; }
	// Forgets the ticks so far (a benchmark's warm-up).
	void ResetTickStats() { m_TickStats.Reset(); }

	// Saved games (see above). False (with a message) when nothing was saved
	// or loaded; a failed load leaves the running level as it was when the
	// file could not be read, and without a level when a later step failed.
	bool SaveGame(const char *saveName);
	bool LoadGame(const char *saveName);
	bool Autosave();
	bool AutosaveDangerous();
	bool AutosaveDangerousIsSafe();
	bool HasPendingDangerousSave() const { return !m_PendingDangerousSave.empty(); }
	// The kept levels of the game (saved states for transitions and saves).
	const std::vector<SavedLevel> &GetSavedLevels() const { return m_SavedLevels; }

	// The maximum clients of the next level ("maxplayers"): 1 .. the limit
	// the server library answers. False (with a message) while a level runs
	// or for a count outside the limit.
	bool SetMaxClients(int count);

private:
	// Runs the commands the server sent the host's own client this tick at
	// the console (the other clients' stay in the journal only).
	void RunLocalClientCommands();
	IGameEventManager *m_pGameEvents = nullptr;
	// A transition in progress: the level left, its landmark and where that
	// landmark stood in the old map.
	struct PendingTransition
	{
		std::string m_OldLevel;
		std::string m_Landmark;
		Vector m_vecOldOrigin;
		bool m_bHasOrigin = false;
	};

	// IHostLevelServices
	bool LoadGameState(const char *mapName, bool createPlayers) override;
	void LoadAdjacentEnts(const char *oldLevel, const char *landmarkName) override;
	void ClearSaveDirAfterClientLoad() override;
	void ClearSaveDir() override;

	// False (with a message) while a level starts or is saved.
	bool CheckNotBusy(const char *command) const;
	// The running game as a saved-game file; false (with a message naming
	// the command) when it cannot be taken.
	bool CaptureSavedGame(const char *command, std::vector<uint8> &bytes);
	// Writes a saved-game file to "save/<name>.sav"; false (with a warning).
	bool WriteSaveFile(const char *command, const char *saveName, const std::vector<uint8> &bytes);
	// Ends the running game and starts a new one, unless the game has had no
	// level yet. False when no game runs or it cannot start.
	bool BeginNewGame(const char *command);
	// Unloads the running level, loads the map and starts the level.
	bool StartLevel(const char *mapName, MapLoadType_t loadType, const char *oldLevel, const char *landmarkName);
	// The globals the server reads outside a tick (no frame time).
	void SetLevelGlobals();
	// The running level's saved state, kept among the game's levels.
	bool KeepRunningLevel(const char *command);
	bool CaptureLevel(SavedLevel &level, const char *command);
	bool CaptureGlobals(SavedSection &globals, const char *command);
	bool RestoreGlobals(const SavedSection &globals);
	void KeepLevel(SavedLevel &&level);

	IServerGameDLL *m_pServerGameDLL = nullptr;
	bool m_bGameStarted = false;
	std::string m_MapName;
	std::string m_StartSpot;
	bool m_bLevelActive = false;
	bool m_bGameHadLevel = false;
	std::vector<SavedLevel> m_SavedLevels;
	// A dangerous autosave waiting to be called safe (empty: none).
	std::vector<uint8> m_PendingDangerousSave;
	PendingTransition m_Transition;
	CHostTickStats m_TickStats;
	bool m_bClearSavedLevelsAfterLoad = false;
	// Where the last restore of a saved game put its entities back: saved
	// edict index -> index now.
	std::map<int, int> m_RestoredIndices;
	// Set while a level starts or is saved: the server may run console
	// commands meanwhile, and a level command then would pull the level away
	// from under the server's call.
	bool m_bLevelBusy = false;
};
