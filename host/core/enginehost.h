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
// The host owns two objects that call nothing of it: the game and its levels
// (CHostLevel, host/core/hostlevel.h: games, levels, ticks, kept levels and
// saved games, the level commands), which it hands the server library when
// that has started, and the local client of a listen host (CHostLocalClient,
// host/net/localclient.h), which it hands the client library when that has
// started. The level methods below forward to the first.
#pragma once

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
#include "host/core/hostlevel.h"
#include "host/core/hostdatacache.h"
#include "host/core/hostservices.h"
#include "host/core/hosteditor.h"
#include "host/core/journal.h"
#include "host/core/savefile.h"
#include "host/core/stringtables.h"
#include "host/input/inputsystem.h"
#include "host/net/hostbroadcast.h"
#include "host/net/hostclients.h"
#include "host/net/localclient.h"
#include "host/net/snapshotstore.h"
#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "host/physics/physicssurfaceprops.h"
#include "host/render/colorcorrectionsystem.h"
#include "host/render/hostframe.h"
#include "host/render/renderservices.h"
#include "host/sound/hostsound.h"
#include "host/sound/voices.h"
#include "host/vgui/enginevgui.h"
#include "host/vgui/vguisystem.h"
#include "host/world/spatialpartition.h"
#include "host/world/tracer.h"
#include "host/world/world.h"
#include "host/world/worldleaves.h"
#include "tier0/sys.h"
#include "tier1/interface.h"

class IServerGameDLL;
class IBaseClientDLL;

class HOST_API CEngineHost final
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
	bool StartGame() { return m_Level.StartGame(); }
	void EndGame() { m_Level.EndGame(); }
	void ShutdownServerLibrary();
	bool IsServerLoaded() const { return m_pServerModule != nullptr; }
	bool IsServerInitialised() const { return m_bServerInitialised; }
	bool IsGameStarted() const { return m_Level.IsGameStarted(); }
	IServerGameDLL *GetServerGameDLL() const { return m_pServerGameDLL; }
	InterfaceFactory GetServerFactory() const { return m_ServerFactory; }
	// What AfterInitLibrary answered at the last start-up.
	bool GetAfterInitResult() const { return m_bAfterInitResult; }

	// Client library. Each reports its failure on the console.
	bool LoadClientLibrary(const char *path);
	bool InitClientLibrary();
	// Loads "resource/ClientScheme.res" as the default scheme and as "ClientScheme".
	void LoadClientScheme();
	// Loads the client's tokens from "resource/zyrkaven_english.txt".
	void LoadClientTokens();
	void ShutdownClientLibrary();
	bool IsClientLoaded() const { return m_pClientModule != nullptr; }
	bool IsClientInitialised() const { return m_bClientInitialised; }
	IBaseClientDLL *GetClientDLL() const { return m_pClientDLL; }
	// The bind table ("VENGINE_GAMEUIFUNCS_VERSION004").
	CHostGameUIFuncs &GetGameUIFuncs() { return m_GameUIFuncs; }
	// A console command typed at the host's console (or given on its command
	// line): on a listen host its console is the local player's, so a
	// command of the server library runs with the local client as its
	// issuer, as if that client had sent it, once the client is in the game;
	// before that, on a dedicated host and for every other command, it has
	// no issuer.
	void RunConsoleCommand(ConCommand &command);
	// A key no panel took: through the client library's key filter, then,
	// unless the filter answers 0, its binding runs as typed.
	void RunKeyBinding(int code, bool down);
	// "bind" (keybindings.cpp).
	static void RegisterBindCommand(bool registering);
	// "voice_speaking" (voicecommand.cpp).
	static void RegisterVoiceCommand(bool registering);
	// "cmdlist" and "cvarlist" (consolelisting.cpp).
	static void RegisterListCommands(bool registering);
	InterfaceFactory GetClientLibraryFactory() const { return m_ClientLibraryFactory; }
	// Every name the client asked the two factories for, in order.
	const std::vector<std::string> &GetClientRequests() const { return m_ClientRequests; }
	void ClearClientRequests() { m_ClientRequests.clear(); }
	CEngineGlobals &GetClientGlobals() { return m_ClientGlobals; }
	CHostClientEngineTools &GetClientEngineTools() { return m_ClientEngineTools; }
	CHostEngineClient &GetEngineClient() { return m_EngineClient; }
	CHostSceneFileCache &GetSceneFileCache() { return m_SceneFileCache; }
	CHostModelRender &GetModelRender() { return m_ModelRender; }
	CHostEffects &GetEffects() { return m_Effects; }
	CHostRenderView &GetRenderView() { return m_RenderView; }

	// The panel system's frame (after the client's HUD update): its clock
	// follows the host's real time; nothing before the client library has
	// started. It begins with the frame's fixed point for the engine's own
	// deliveries: the file system's background reads complete (in request
	// order, their callbacks called), and the sentences the local client
	// heard since the last frame are shown to the client library
	// (ShowSentenceCaption).
	void RunPanelFrame();
	CHostDataCache &GetDataCache() { return m_DataCache; }
	// Ends the open frame: writes the screenshots that waited for it.
	void CloseFrame();
	// The RGBA8888 pixels of a panel texture (a material's base texture),
	// null when there are none.
	const uint8 *PanelTexturePixels(const std::string &name, int &wide, int &tall);

	// Starts a frame: the engine server's change tracking, the debug
	// overlay's frame.
	void BeginFrame() { m_Level.BeginFrame(); }

	// The decals the engine knows: one name per line of this content file
	// ("//" comments), read when the server library starts; names of
	// MAX_DECAL_NAME_LENGTH characters or more, and a file larger than
	// MAX_DECAL_LIST_SIZE, are left out.
	static constexpr const char *DECAL_LIST_FILE = "scripts/decals.txt";
	static constexpr size_t MAX_DECAL_LIST_SIZE = 64 * 1024;
	static constexpr size_t MAX_DECAL_NAME_LENGTH = 64;

	// The game and its levels (host/core/hostlevel.h); the methods after it
	// forward to it.
	CHostLevel &GetLevel() { return m_Level; }
	bool LoadMap(const char *mapName) { return m_Level.LoadMap(mapName); }
	bool StartMap(const char *mapName, bool background = false) { return m_Level.StartMap(mapName, background); }
	bool ChangeLevel(const char *mapName, const char *landmarkName)
	{
		return m_Level.ChangeLevel(mapName, landmarkName);
	}
	void EndMap() { m_Level.EndMap(); }
	bool IsLevelActive() const { return m_Level.IsLevelActive(); }
	const char *GetMapName() const { return m_Level.GetMapName(); }
	void RunTicks(int count) { m_Level.RunTicks(count); }
	bool SaveGame(const char *saveName) { return m_Level.SaveGame(saveName); }
	bool LoadGame(const char *saveName) { return m_Level.LoadGame(saveName); }
	const std::vector<SavedLevel> &GetSavedLevels() const { return m_Level.GetSavedLevels(); }
	bool SetMaxClients(int count) { return m_Level.SetMaxClients(count); }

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
	// The client library's own sound-script service: each library loads the
	// scripts as its own application system, starts, flushes and stops it,
	// and adds and drops its level's sounds itself.
	CHostSoundEmitter &GetClientSoundEmitter() { return m_ClientSoundEmitter; }
	CHostEngineSound &GetEngineSound() { return m_EngineSound; }
	// The client library's engine sound: its entries say "source" "client".
	CHostEngineSound &GetClientEngineSound() { return m_ClientEngineSound; }
	// What reached the clients (host/core/journal.h, host/JOURNAL.md); a new
	// level starts an empty journal.
	CHostJournal &GetJournal() { return m_Journal; }
	// The map editor's stand-in; SetEditMode starts it (-editor) and makes
	// the engine report edit mode.
	CHostEditor &GetEditor() { return m_Editor; }
	void SetEditMode(bool editMode);
	CHostVGui &GetVGui() { return m_VGui; }
	CHostUploadGameStats &GetUploadGameStats() { return m_UploadGameStats; }
	CTracer &GetEngineTrace() { return m_EngineTrace; }
	CSpatialPartition &GetSpatialPartition() { return m_SpatialPartition; }
	CHostDebugOverlay &GetDebugOverlay() { return m_DebugOverlay; }
	CHostModelInfo &GetModelInfo() { return m_ModelInfo; }
	CNetworkStringTableContainer &GetStringTables() { return m_StringTables; }
	// The fake clients (host/net/hostclients.h).
	CHostClients &GetClients() { return m_Clients; }
	CHostBroadcastServer &GetBroadcastServer() { return m_Broadcast; }
	CPhysics &GetPhysics() { return m_Physics; }
	CPhysicsCollision &GetPhysicsCollision() { return m_PhysicsCollision; }
	// The surface properties, read from the manifest on first use.
	CPhysicsSurfaceProps &GetSurfaceProps();

	// The local client of a listen host (host/net/localclient.h); enabled
	// for hosts started with -client.
	CHostLocalClient &GetLocalClient() { return m_LocalClient; }
	// The entities packed at each tick of the running level, which the local
	// client's snapshots carry.
	CSnapshotStore &GetSnapshots() { return m_Snapshots; }
	// The material system, its back buffer and render state.
	CHostMaterialSystem &GetMaterialSystem() { return m_MaterialSystem; }
	CHostColorCorrectionSystem &GetColorCorrection() { return m_ColorCorrection; }
	// The frame around the local client's frames, and its screenshots.
	CHostFrame &GetFrame() { return m_Frame; }
	// The screen (back buffer) size, 16 to 8192 each way (640 x 480 until
	// set); false and nothing changed otherwise.
	bool SetScreenSize(int width, int height);

private:
	void LoadDecalList();
	void *FindEngineInterface(const char *name);
	void *FindClientInterface(const char *name);
	void *FindPhysicsInterface(const char *name);
	bool IsOmitted(const char *name) const;
	void UnloadServerLibrary();
	void UnloadClientLibrary();

	CEngineGlobals m_Globals;
	CHostFileSystem m_FileSystem;
	CHostConsole m_Console;
	CGameEventManager m_GameEvents;
	CEngineServer m_EngineServer;
	CHostClients m_Clients;
	CHostBroadcastServer m_Broadcast;

	CHostVoiceServer m_VoiceServer;
	CNetworkStringTableContainer m_StringTables;
	CHostStaticPropMgr m_StaticPropMgr;
	CHostEngineSound m_EngineSound;
	CHostEngineSound m_ClientEngineSound;
	// The voices the local client hears, which move its entities' mouths.
	CHostVoices m_Voices;
	IClientEntityList *m_pClientEntities = nullptr;
	CSpatialPartition m_SpatialPartition;
	CHostModelInfo m_ModelInfo;
	CTracer m_EngineTrace;
	CHostDataCache m_DataCache;
	CHostSoundEmitter m_SoundEmitter;
	CHostSoundEmitter m_ClientSoundEmitter;
	CHostUploadGameStats m_UploadGameStats;
	CHostModelCache m_ModelCache;
	CHostPluginHelpers m_PluginHelpers;
	CHostSceneFileCache m_SceneFileCache;
	// The panel system (the client's panel services) and its root panels.
	CHostVGui m_VGui;
	CHostEngineVGui m_EngineVGui{m_VGui};
	CHostServerEngineTools m_ServerEngineTools;
	CHostDebugOverlay m_DebugOverlay;
	CHostJournal m_Journal;
	CHostEditor m_Editor;
	CPhysics m_Physics;
	CPhysicsCollision m_PhysicsCollision;
	CPhysicsSurfaceProps m_SurfaceProps;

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
	CHostFrame m_Frame;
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
	CHostWorld m_World;
	// The world's leaves for the client's queries and the world's drawing.
	CHostWorldLeaves m_WorldLeaves;

	SysModuleHandle m_pServerModule = nullptr;
	InterfaceFactory m_ServerFactory = nullptr;
	IServerGameDLL *m_pServerGameDLL = nullptr;
	bool m_bServerInitialised = false;
	bool m_bAfterInitResult = false;

	CEngineGlobals m_ClientGlobals;
	SysModuleHandle m_pClientModule = nullptr;
	InterfaceFactory m_ClientLibraryFactory = nullptr;
	IBaseClientDLL *m_pClientDLL = nullptr;
	bool m_bClientInitialised = false;
	// A local-client frame has begun whose panels are not drawn yet.
	bool m_bFrameOpen = false;
	// Whether the material system made pixels before a saved game's picture.
	bool m_bPictureDrewPixels = false;
	// Sentences the local client heard, by index, for the next panel frame.
	std::vector<int> m_HeardSentences;
	std::vector<std::string> m_ClientRequests;

	// Last: they work on the services above, and go before them.
	CHostLocalClient m_LocalClient;
	CHostLevel m_Level;
};
