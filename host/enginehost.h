// The engine host: owns the engine's state (globals, edicts, console, file
// system, game events and the other engine services), hands the server
// library its three factories, and drives the library's start-up, games and
// shutdown.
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
// The engine factory answers every engine interface the server connects;
// a dedicated host never hands out "VEngineVGui001" or
// "VSERVERENGINETOOLS001" and reports a dedicated server. OmitInterface
// leaves any one out (start-up tests). The physics factory answers nothing
// yet; the file-system factory answers "VFileSystem017".
//
// The host registers the engine's console variable "sv_cheats" (default
// "0") and keeps tier0's developer level equal to the console variable
// "developer" whenever that variable (the server library's) changes.
//
// Maps. The world comes from a test map, "maps/<name>.tmap" in the file
// system (host/TMAP.md). StartMap(name) (the console command "map <name>")
// ends any level that runs, loads the map, hands its entity text to the
// server's LoadLevel (a new game) and activates the level with the edicts;
// EndMap (also at the end of a game) unloads the level and empties the
// world. Traces ("EngineTraceServer003", CTracer), the spatial partition
// ("SpatialPartition001", CSpatialPartition), the model table and the
// visibility queries all see the loaded world.
#pragma once

#include <set>
#include <string>

#include "engine/edict.h"
#include "host/engineserver.h"
#include "host/gameeventmanager.h"
#include "host/hostapi.h"
#include "host/hostconsole.h"
#include "host/hostfilesystem.h"
#include "host/hostservices.h"
#include "host/spatialpartition.h"
#include "host/tracer.h"
#include "host/world.h"
#include "tier0/sys.h"
#include "tier1/interface.h"

class IServerGameDLL;

class HOST_API CEngineHost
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

	// Starts a frame's change tracking (see CEngineServer).
	void BeginFrame();

	// Largest map file read.
	static constexpr size_t MAX_MAP_FILE_SIZE = 16 * 1024 * 1024;
	// Reads maps/<name>.tmap into the world (its problems are reported on the
	// console and skipped). False, with a message, when the name is not a
	// plain map name (letters, digits, '_', '-', '.'; no ".."; at most 63
	// characters) or the file cannot be read.
	bool LoadMap(const char *mapName);
	// Ends any running level, loads the map and starts a level on it (the
	// server's LoadLevel, then ActivateLevel). False when a step fails.
	bool StartMap(const char *mapName);
	// Unloads the running level (the server's UnloadLevel) and empties the world.
	void EndMap();
	bool IsLevelActive() const { return m_bLevelActive; }
	// Runs ticks of the running level: tick count, current time and frame
	// time advance by one tick interval, then the frame's change tracking
	// starts and the server's RunFrame simulates.
	void RunTicks(int count);
	const CWorld &GetWorld() const { return m_World; }
	// The loaded map's entity text ("" without a map).
	const char *GetMapEntityText() const { return m_World.GetEntityText().c_str(); }

	CEngineGlobals &GetGlobals() { return m_Globals; }
	CHostFileSystem &GetFileSystem() { return m_FileSystem; }
	CHostConsole &GetConsole() { return m_Console; }
	CGameEventManager &GetGameEvents() { return m_GameEvents; }
	CEngineServer &GetEngineServer() { return m_EngineServer; }
	CHostModelCache &GetModelCache() { return m_ModelCache; }
	CHostSoundEmitter &GetSoundEmitter() { return m_SoundEmitter; }
	CHostUploadGameStats &GetUploadGameStats() { return m_UploadGameStats; }
	CTracer &GetEngineTrace() { return m_EngineTrace; }
	CSpatialPartition &GetSpatialPartition() { return m_SpatialPartition; }
	CHostModelInfo &GetModelInfo() { return m_ModelInfo; }

private:
	void *FindEngineInterface(const char *name);
	bool IsOmitted(const char *name) const;
	void UnloadServerLibrary();

	CEngineGlobals m_Globals;
	CHostFileSystem m_FileSystem;
	CHostConsole m_Console;
	CGameEventManager m_GameEvents;
	CEngineServer m_EngineServer;

	CHostVoiceServer m_VoiceServer;
	CHostStringTables m_StringTables;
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

	std::set<std::string> m_Omitted;
	bool m_bDedicated;

	CWorld m_World;
	std::string m_MapName;
	bool m_bLevelActive = false;

	SysModuleHandle m_pServerModule = nullptr;
	InterfaceFactory m_ServerFactory = nullptr;
	IServerGameDLL *m_pServerGameDLL = nullptr;
	bool m_bServerInitialised = false;
	bool m_bGameStarted = false;
	bool m_bAfterInitResult = false;
};
