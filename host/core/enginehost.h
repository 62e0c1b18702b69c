// The engine host: owns the engine's state (globals, edicts, console, file
// system, game events and the other engine services), hands the server
// library its three factories and the client library its two, and drives
// the libraries' start-up, games and shutdown.
//
// One host exists at a time (the factories the libraries receive are plain
// functions that answer for it). Start-up order:
//   LoadServerLibrary(path)  loads the module (tier0's Sys_LoadModule:
//                            dlopen RTLD_NOW | RTLD_LOCAL) and takes its
//                            "ServerGameDLL005" through CreateInterface;
//   InitServerLibrary()      InitLibrary with the engine, physics and
//                            file-system factories and the globals block,
//                            then AfterInitLibrary; a failed start-up unloads
//                            the library again;
//   StartGame() / EndGame()  a game;
//   ShutdownServerLibrary()  ShutdownLibrary, removes the library's console
//                            entries (FCVAR_GAMEDLL) and unloads it.
//
// The client library (listen hosts) is loaded after the server library and
// stopped before it:
//   LoadClientLibrary(path)  loads the module the same way and takes its
//                            "VClient013";
//   InitClientLibrary()      InitLibrary with the app-system factory
//                            (ClientFactory: the engine's interfaces for the
//                            client), the physics factory and the client's
//                            own globals block (m_bClient true); a failed
//                            start-up unloads the library again;
//   ShutdownClientLibrary()  ShutdownLibrary and unload.
// Before client.so unloads (also after a failed start-up) its console
// entries (FCVAR_CLIENTDLL) are removed. Every name the client asks either
// factory for is recorded, in order (GetClientRequests).
//
// One console registry serves both libraries (vstdlib): a variable the
// client registers under a name the server's variable already has becomes
// that variable (it takes the first as its parent).
//
// The engine factory answers every engine interface the server connects;
// a dedicated host never hands out "VEngineVGui001" or
// "VSERVERENGINETOOLS001" and reports a dedicated server. OmitInterface
// leaves any one out (start-up tests). The physics factory answers the
// physics stand-in ("VPhysics031", "VPhysicsCollision007",
// "VPhysicsSurfaceProps001": host/physics/physics.h); the surface properties of
// "scripts/surfaceproperties_manifest.txt" are read the first time they are
// asked for, and the model information hands out brush models' collision
// models. The
// file-system factory answers "VFileSystem017".
//
// The host registers the engine's console variable "sv_cheats" (default
// "0") and keeps tier0's developer level equal to the console variable
// "developer" whenever that variable (the server library's) changes.
//
// Maps. The world comes from a test map, "maps/<name>.tmap" in the file
// system (host/TMAP.md). Traces ("EngineTraceServer003", CTracer), the
// spatial partition ("SpatialPartition001", CSpatialPartition), the model
// table and the visibility queries all see the loaded world.
//
// Levels, as the engine runs them (console commands in brackets):
//   StartMap ("map <name>")         a new game on the map: the running game
//                                   ends and a new one starts (unless the
//                                   game has had no level yet), the kept
//                                   levels are dropped, the clock starts at
//                                   tick 0, and the level starts (load type 0;
//                                   3 for "map_background <name>", a
//                                   background map);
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
// Starting a level: the running level is unloaded (the server's
// UnloadLevel), the world loaded, the edicts and the precache tables emptied,
// the string tables emptied and the server's CreateStringTables run, then the
// server's LoadLevel with the entity text, the old level and landmark of a
// transition, whether a saved state is loaded and whether it is a background
// map, and finally ActivateLevel with the edicts in use. During LoadLevel the
// server asks for the saved state of the map (LoadGameState: the kept level
// of that name, its block headers read by ReadBlockHeaders, then the buffer
// rebased at the bodies for RestoreBlocks) and, on a transition, for the
// crossing entities (LoadAdjacentEnts: the old level's state, read the same
// way with the landmark offset between the two maps' "info_landmark"
// entities of that name, BuildTransitionEntityList with the mask of the old
// level's connections to the new map through that landmark). A one-way
// transition (ClearSaveDirAfterClientLoad) drops the kept levels once the
// new level is active.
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
// commands, then the server's RunFrame and BeforeClientUpdate run, and the
// clients' updates follow (host/net/hostclients.h). The fake clients stay
// connected across levels; "maxplayers" sets the client slots of the next
// level (1 by default). Saved-game and level names are outside input: only
// plain names (CSaveFile::IsMapName) are taken. While a level starts or is
// saved, the level commands (which the server may run through its command
// buffer meanwhile) are refused.
#pragma once

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/edict.h"
#include "host/core/clientservices.h"
#include "host/core/debugoverlay.h"
#include "host/core/engineserver.h"
#include "host/core/gameeventmanager.h"
#include "host/core/hostapi.h"
#include "host/core/hostconsole.h"
#include "host/core/hostfilesystem.h"
#include "host/core/hostservices.h"
#include "host/core/journal.h"
#include "host/core/savefile.h"
#include "host/core/stringtables.h"
#include "host/input/inputsystem.h"
#include "host/net/clientframe.h"
#include "host/net/hostclients.h"
#include "host/net/loopback.h"
#include "host/net/snapshotstore.h"
#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "host/physics/physicssurfaceprops.h"
#include "host/render/renderservices.h"
#include "host/sound/hostsound.h"
#include "host/vgui/enginevgui.h"
#include "host/world/spatialpartition.h"
#include "host/world/tracer.h"
#include "host/world/world.h"
#include "tier0/sys.h"
#include "tier1/interface.h"

class IServerGameDLL;
class IBaseClientDLL;

class HOST_API CEngineHost final : private IHostLevelServices
{
public:
	// gameDirectory: the first search path (ids "GAME" and "MOD"); null for
	// the game/ directory of the source tree.
	explicit CEngineHost(const char *gameDirectory = nullptr, bool dedicated = false);
	~CEngineHost();
	CEngineHost(const CEngineHost &) = delete;
	CEngineHost &operator=(const CEngineHost &) = delete;

	// The host that exists now, or null.
	static CEngineHost *GetActive();
	static const char *GetDefaultGameDirectory();

	// The factories handed to the libraries (they answer for the active host).
	static void *EngineFactory(const char *name, int32 *status);
	static void *PhysicsFactory(const char *name, int32 *status);
	static void *FileSystemFactory(const char *name, int32 *status);

	// The app-system factory handed to the client library: records the name
	// (GetClientRequests), then answers the client's services (the material,
	// input and colour-correction systems, the file system, the client's
	// engine interfaces) and the engine's common ones.
	static void *ClientFactory(const char *name, int32 *status);
	// The physics factory handed to the client: records, then PhysicsFactory.
	static void *ClientPhysicsFactory(const char *name, int32 *status);

	// Set before the server library starts.
	void SetDedicated(bool dedicated);
	bool IsDedicated() const { return m_bDedicated; }
	// The factories will not hand out this interface name.
	void OmitInterface(const char *name);

	// Server library. Each reports its failure on the console.
	bool LoadServerLibrary(const char *path);
	bool InitServerLibrary();
	bool StartGame();
	void EndGame();
	void ShutdownServerLibrary();
	bool IsServerLoaded() const { return m_pServerModule != nullptr; }
	bool IsServerInitialised() const { return m_bServerInitialised; }
	bool IsGameStarted() const { return m_bGameStarted; }
	IServerGameDLL *GetServerGameDLL() const { return m_pServerGameDLL; }
	InterfaceFactory GetServerFactory() const { return m_ServerFactory; }
	// What AfterInitLibrary answered at the last start-up.
	bool GetAfterInitResult() const { return m_bAfterInitResult; }

	// Client library. Each reports its failure on the console.
	bool LoadClientLibrary(const char *path);
	bool InitClientLibrary();
	void ShutdownClientLibrary();
	bool IsClientLoaded() const { return m_pClientModule != nullptr; }
	bool IsClientInitialised() const { return m_bClientInitialised; }
	IBaseClientDLL *GetClientDLL() const { return m_pClientDLL; }
	InterfaceFactory GetClientLibraryFactory() const { return m_ClientLibraryFactory; }
	// Every name the client asked the two factories for, in order.
	const std::vector<std::string> &GetClientRequests() const { return m_ClientRequests; }
	void ClearClientRequests() { m_ClientRequests.clear(); }
	CEngineGlobals &GetClientGlobals() { return m_ClientGlobals; }
	CHostClientEngineTools &GetClientEngineTools() { return m_ClientEngineTools; }
	CHostEngineClient &GetEngineClient() { return m_EngineClient; }
	CHostSceneFileCache &GetSceneFileCache() { return m_SceneFileCache; }
	CHostModelRender &GetModelRender() { return m_ModelRender; }

	// Starts a frame's change tracking (see CEngineServer).
	void BeginFrame();

	// Largest map file read.
	static constexpr size_t MAX_MAP_FILE_SIZE = 16 * 1024 * 1024;
	// The decals the engine knows: one name per line of this content file
	// ("//" comments), read when the server library starts; names of
	// MAX_DECAL_NAME_LENGTH characters or more, and a file larger than
	// MAX_DECAL_LIST_SIZE, are left out.
	static constexpr const char *DECAL_LIST_FILE = "scripts/decals.txt";
	static constexpr size_t MAX_DECAL_LIST_SIZE = 64 * 1024;
	static constexpr size_t MAX_DECAL_NAME_LENGTH = 64;
	// Reads maps/<name>.tmap into the world (its problems are reported on the
	// console and skipped). False, with a message, when the name is not a
	// plain map name (letters, digits, '_', '-', '.'; no ".."; at most 63
	// characters) or the file cannot be read.
	bool LoadMap(const char *mapName);
	// A new game on the map (a background map with background). False (with
	// a message) when a step fails.
	bool StartMap(const char *mapName, bool background = false);
	// The game goes on at another map; a landmark makes it a transition.
	bool ChangeLevel(const char *mapName, const char *landmarkName);
	// Unloads the running level (the server's UnloadLevel) and empties the
	// world and the level's tables.
	void EndMap();
	bool IsLevelActive() const { return m_bLevelActive; }
	const char *GetMapName() const { return m_MapName.c_str(); }
	// Runs ticks of the running level (see above).
	void RunTicks(int count);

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
	// Largest saved-game file read.
	static constexpr size_t MAX_SAVE_FILE_SIZE = CSaveFile::MAX_FILE_SIZE;
	const CHostWorld &GetWorld() const { return m_World; }
	// The loaded map's entity text ("" without a map).
	const char *GetMapEntityText() const { return m_World.GetEntityText().c_str(); }

	CEngineGlobals &GetGlobals() { return m_Globals; }
	CHostFileSystem &GetFileSystem() { return m_FileSystem; }
	CHostConsole &GetConsole() { return m_Console; }
	CGameEventManager &GetGameEvents() { return m_GameEvents; }
	CEngineServer &GetEngineServer() { return m_EngineServer; }
	CHostModelCache &GetModelCache() { return m_ModelCache; }
	CHostSoundEmitter &GetSoundEmitter() { return m_SoundEmitter; }
	CHostEngineSound &GetEngineSound() { return m_EngineSound; }
	// What reached the clients (host/core/journal.h, host/JOURNAL.md); a new
	// level starts an empty journal.
	CHostJournal &GetJournal() { return m_Journal; }
	CHostUploadGameStats &GetUploadGameStats() { return m_UploadGameStats; }
	CTracer &GetEngineTrace() { return m_EngineTrace; }
	CSpatialPartition &GetSpatialPartition() { return m_SpatialPartition; }
	CHostDebugOverlay &GetDebugOverlay() { return m_DebugOverlay; }
	CHostModelInfo &GetModelInfo() { return m_ModelInfo; }
	CNetworkStringTableContainer &GetStringTables() { return m_StringTables; }
	// The fake clients (host/net/hostclients.h).
	CHostClients &GetClients() { return m_Clients; }
	// The maximum clients of the next level ("maxplayers"): 1 .. the limit
	// the server library answers. False (with a message) while a level runs
	// or for a count outside the limit.
	bool SetMaxClients(int count);
	CPhysics &GetPhysics() { return m_Physics; }
	CPhysicsCollision &GetPhysicsCollision() { return m_PhysicsCollision; }
	// The surface properties, read from the manifest on first use.
	CPhysicsSurfaceProps &GetSurfaceProps();

	// The local client (listen hosts started with -client): at each level
	// start it is connected as a client (its settings: the registry's
	// FCVAR_USERINFO variables) and activated, and its snapshots travel over
	// the loopback ("loopback_lag", "loopback_loss", "loopback_seed"); each
	// tick packs the entities (CSnapshotStore), sends the client its update
	// each "cl_updaterate" interval, hands it the packets that arrived
	// (CClientFrame) and runs its render stages. Commands:
	// "cl_report_entities" and "loopback_status".
	void SetLocalClientMode(bool local);
	bool IsLocalClientMode() const { return m_bLocalClientMode; }
	// The local client's client index (-1: none), its frame (null: none) and
	// its loopback (null: none).
	int GetLocalClientIndex() const { return m_pLocalClient ? m_pLocalClient->m_nClientIndex : -1; }
	CClientFrame *GetClientFrame() const { return m_pLocalClient ? m_pLocalClient->m_pFrame.get() : nullptr; }
	CLoopbackConnection *GetLocalLoopback() const { return m_pLocalClient ? &m_pLocalClient->m_Loopback : nullptr; }
	const CSnapshotClientHistory *GetLocalHistory() const
	{
		return m_pLocalClient ? &m_pLocalClient->m_History : nullptr;
	}
	CSnapshotStore &GetSnapshots() { return m_Snapshots; }
	// The loopback variables onto the local client's channels.
	void ApplyLoopbackSettings(bool reseed);
	void ReportClientEntities();
	void PrintLoopbackStatus();

private:
	void LoadDecalList();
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

	// Registers (or removes) the level commands: map, map_background,
	// changelevel, save, load.
	static void RegisterLevelCommands(bool registering);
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
	void *FindEngineInterface(const char *name);
	void *FindClientInterface(const char *name);
	void *FindPhysicsInterface(const char *name);
	bool IsOmitted(const char *name) const;
	void UnloadServerLibrary();
	void UnloadClientLibrary();

	// The local client (enginehost_client.cpp).
	struct LocalClient
	{
		int m_nClientIndex = -1;
		CSnapshotClientHistory m_History;
		CLoopbackConnection m_Loopback;
		std::unique_ptr<CClientFrame> m_pFrame;
		double m_flNextUpdate = 0.0;
		int m_nLastBytes = 0;
		std::vector<uint8> m_Buffer;
		// User messages for the client: an unreliable one goes in the next
		// update, a reliable one in every update until one that carried it
		// is acknowledged.
		struct PendingMessage
		{
			SnapshotUserMessage m_Message;
			int m_nFirstSentTick = -1;
		};
		std::deque<PendingMessage> m_Messages;
		int m_nNextReliable = 1;
		int64 m_nMessagesTaken = 0;
	};
	static void RegisterLocalClientCommands(bool registering);
	void SendLocalClientSettings(int clientIndex);
	void BeginLocalClientLevel();
	void EndLocalClientLevel();
	void DropLocalClient();
	void UpdateLocalClient();
	void TakeLocalClientMessages(LocalClient &local, const CEdictBitSet *transmit);
	void BuildLocalClientSections(LocalClient &local, int fromTick, SnapshotSections &sections);
	void SendLocalClientUpdate(LocalClient &local, const CEdictBitSet &transmit, double now);

	CEngineGlobals m_Globals;
	CHostFileSystem m_FileSystem;
	CHostConsole m_Console;
	CGameEventManager m_GameEvents;
	CEngineServer m_EngineServer;
	CHostClients m_Clients;

	CHostVoiceServer m_VoiceServer;
	CNetworkStringTableContainer m_StringTables;
	CHostStaticPropMgr m_StaticPropMgr;
	CHostEngineSound m_EngineSound;
	CSpatialPartition m_SpatialPartition;
	CHostModelInfo m_ModelInfo;
	CTracer m_EngineTrace;
	CHostDataCache m_DataCache;
	CHostSoundEmitter m_SoundEmitter;
	CHostUploadGameStats m_UploadGameStats;
	CHostModelCache m_ModelCache;
	CHostPluginHelpers m_PluginHelpers;
	CHostSceneFileCache m_SceneFileCache;
	CHostEngineVGui m_EngineVGui;
	CHostServerEngineTools m_ServerEngineTools;
	CHostDebugOverlay m_DebugOverlay;
	CHostJournal m_Journal;
	CPhysics m_Physics;
	CPhysicsCollision m_PhysicsCollision;
	CPhysicsSurfaceProps m_SurfaceProps;
	bool m_bSurfacePropsLoaded = false;

	// The client's own services.
	CHostEngineClient m_EngineClient;
	CHostModelRender m_ModelRender;
	CHostEffects m_Effects;
	CHostRenderView m_RenderView;
	CHostModelInfoClient m_ModelInfoClient;
	CHostShadowMgr m_ShadowMgr;
	CHostStaticPropMgrClient m_StaticPropMgrClient;
	CHostGameUIFuncs m_GameUIFuncs;
	CHostAvi m_Avi;
	CHostMaterialSystemStub m_MaterialSystemStub;
	CHostInputSystem m_InputSystem;
	CHostMaterialSystem m_MaterialSystem;
	CHostMaterialSystemHardwareConfig m_MaterialSystemHardwareConfig;
	CHostColorCorrectionSystem m_ColorCorrection;
	CHostClientEngineTools m_ClientEngineTools;
	// The client's copies of the string tables (filled by the local client's
	// snapshots).
	CNetworkStringTableContainer m_ClientStringTables;
	// The client's traces: the world (client entities come with the
	// client's networking).
	CTracer m_ClientTrace;

	std::set<std::string> m_Omitted;
	bool m_bDedicated;

	CSnapshotStore m_Snapshots;
	bool m_bLocalClientMode = false;
	std::unique_ptr<LocalClient> m_pLocalClient;

	CHostWorld m_World;
	std::string m_MapName;
	std::string m_StartSpot;
	bool m_bLevelActive = false;
	bool m_bGameHadLevel = false;
	std::vector<SavedLevel> m_SavedLevels;
	// A dangerous autosave waiting to be called safe (empty: none).
	std::vector<uint8> m_PendingDangerousSave;
	PendingTransition m_Transition;
	bool m_bClearSavedLevelsAfterLoad = false;
	// Set while a level starts or is saved: the server may run console
	// commands meanwhile, and a level command then would pull the level away
	// from under the server's call.
	bool m_bLevelBusy = false;

	SysModuleHandle m_pServerModule = nullptr;
	InterfaceFactory m_ServerFactory = nullptr;
	IServerGameDLL *m_pServerGameDLL = nullptr;
	bool m_bServerInitialised = false;
	bool m_bGameStarted = false;
	bool m_bAfterInitResult = false;

	CEngineGlobals m_ClientGlobals;
	SysModuleHandle m_pClientModule = nullptr;
	InterfaceFactory m_ClientLibraryFactory = nullptr;
	IBaseClientDLL *m_pClientDLL = nullptr;
	bool m_bClientInitialised = false;
	std::vector<std::string> m_ClientRequests;
};
