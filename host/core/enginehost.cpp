// The engine host: factories and the server library's lifecycle.
#include "host/core/enginehost.h"

#include "game/iprediction.h"
#include "tier0/sys.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <utility>
#include <strings.h>

#include "engine/contents.h"
#include "engine/iavi.h"
#include "engine/icvar.h"
#include "engine/iengineclient.h"
#include "engine/ienginerandom.h"
#include "game/ibaseclientdll.h"
#include "game/icliententitylist.h"
#include "game/iplayerinfo.h"
#include "game/iservergamedll.h"
#include "host/physics/physicscommands.h"
#include "host/render/shadersystem.h"
#include "host/vgui/vguicommands.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"
#include "vstdlib/random.h"

#ifndef ZYR_GAME_DIR
#define ZYR_GAME_DIR "game"
#endif

// The libraries' console entries carry their own copies of the type
// information, so the sanitizers' dynamic-type check cannot run on calls
// into them.
#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))

namespace
{
CEngineHost *s_pActiveHost = nullptr;

// The engine's own console variables, registered while a host exists.
ConVar sv_cheats("sv_cheats", "0", FCVAR_UNLINKED | FCVAR_NOTIFY | FCVAR_REPLICATED, "Allow cheats on server");
// The server's name, which the level's "server_spawn" event carries (the
// scoreboard shows it).
ConVar hostname("hostname", "Zyrkaven", FCVAR_UNLINKED, "Hostname for server.");
// How far ahead the mixer works, in seconds; scenes start their speech this
// much early so that it is heard on time.
ConVar snd_mixahead("snd_mixahead", "0.1", FCVAR_UNLINKED, "Amount of sound to mix ahead, in seconds");
// The sound processing preset of sounds replayed from a speaker entity; the
// server's microphones set it.
ConVar dsp_speaker("dsp_speaker", "0", FCVAR_UNLINKED, "DSP preset of sounds played from a speaker");
// The room and player DSP presets, the DSP's volume and the mixer's name,
// which the client's soundscapes set; the host plays no sound, so they are
// kept and shown only.
ConVar dsp_player("dsp_player", "0", FCVAR_UNLINKED, "DSP preset of the local player's sounds");
ConVar dsp_volume("dsp_volume", "1.0", FCVAR_UNLINKED, "Volume of the DSP effect");
ConVar snd_soundmixer("snd_soundmixer", "Default_Mix", FCVAR_UNLINKED, "The sound mixer in use");
// The local client's network rates: user settings the server reads for it
// (the update rate paces its snapshots) and the network graph shows.
ConVar cl_updaterate("cl_updaterate", "20", FCVAR_UNLINKED | FCVAR_USERINFO,
	"Snapshots a second the client asks of the server");
ConVar cl_cmdrate("cl_cmdrate", "30", FCVAR_UNLINKED | FCVAR_USERINFO, "Command packets a second the client sends");

NO_DYNAMIC_TYPE_CHECK void OnConVarChanged(ConVar *var, const char *oldValue)
{
	if (var && strcasecmp(var->GetCommandName(), "developer") == 0)
		SetDeveloperLevel(var->GetInt());
	// A settings variable of the local client goes to the server at once.
	if (var && s_pActiveHost)
		s_pActiveHost->GetLocalClient().SettingChanged(var);
	// A notifying variable that changed while a level runs is told to every
	// client ("server_cvar"); a secret's value is not.
	if (var && s_pActiveHost && var->HasFlags(FCVAR_NOTIFY) && s_pActiveHost->GetClients().IsLevelRunning() &&
		strcmp(oldValue ? oldValue : "", var->GetString()) != 0)
	{
		CGameEventManager &events = s_pActiveHost->GetGameEvents();
		if (IGameEvent *event = events.CreateEvent("server_cvar"))
		{
			event->SetString("cvarname", var->GetCommandName());
			event->SetString("cvarvalue", var->HasFlags(FCVAR_PROTECTED) ? "***PROTECTED***" : var->GetString());
			events.FireEvent(event);
		}
	}
}

NO_DYNAMIC_TYPE_CHECK void SyncDeveloperLevel()
{
	if (ConVar *developer = GetCVarIF()->FindVar("developer"))
		SetDeveloperLevel(developer->GetInt());
}

const CCommandArgs *CurrentConsoleArgs()
{
	return s_pActiveHost ? &s_pActiveHost->GetConsole().CurrentArgs() : nullptr;
}

// Loads a game library (dlopen RTLD_NOW | RTLD_LOCAL through tier0) and asks
// its CreateInterface for its entry interface; reports and unloads it again
// when either fails. On success the module and factory are stored.
void *LoadGameLibrary(const char *kind, const char *path, const char *interfaceName, SysModuleHandle &moduleOut,
	InterfaceFactory &factoryOut)
{
	SysModuleHandle module = Sys_LoadModule(path);
	if (!module)
	{
		Warning("Could not load the %s library %s: %s\n", kind, path ? path : "", Sys_LastModuleError());
		return nullptr;
	}
	InterfaceFactory factory = reinterpret_cast<InterfaceFactory>(Sys_GetProcAddress(module, "CreateInterface"));
	void *object = factory ? factory(interfaceName, nullptr) : nullptr;
	if (!object)
	{
		Warning("%s is not a %s library: it does not answer \"%s\"\n", path, kind, interfaceName);
		Sys_UnloadModule(module);
		return nullptr;
	}
	moduleOut = module;
	factoryOut = factory;
	return object;
}

void *Answer(void *object, int32 *status)
{
	if (status)
		*status = object ? INTERFACE_STATUS_FOUND : INTERFACE_STATUS_NOT_FOUND;
	return object;
}
} // namespace

CEngineHost::CEngineHost(const char *gameDirectory, bool dedicated)
	: m_Console(&m_FileSystem), m_GameEvents(&m_FileSystem), m_EngineServer(&m_Globals, &m_Console),
	  m_Clients(&m_EngineServer, &m_Globals),
	  m_bDedicated(dedicated),
	  m_LocalClient(m_Clients, m_EngineServer, m_Globals, m_StringTables, m_ClientGlobals, m_ClientStringTables,
		  m_Snapshots),
	  m_Level({m_Globals, m_FileSystem, m_Console, m_EngineServer, m_Clients, m_StringTables, m_World, m_ModelInfo,
		  m_EngineSound, m_SurfaceProps, m_DebugOverlay, m_Journal, m_Snapshots, m_LocalClient})
{
	if (s_pActiveHost)
		Error("Only one engine host can exist at a time\n");
	s_pActiveHost = this;
	// The file-system module ("filesystem_stdio") the libraries may load
	// themselves (the debug scratch pad) is the host's own file system.
	Sys_RegisterProcessModule("filesystem_stdio", "CreateInterface", reinterpret_cast<void *>(&FileSystemFactory));
	m_ColorCorrection.SetFileSystem(&m_FileSystem);

	memset(&m_Globals, 0, sizeof(m_Globals));
	m_Globals.m_nMaxClients = 1;
	m_Globals.m_flIntervalPerTick = 0.015f;
	m_Globals.m_pszMapName = "";
	m_Globals.m_pszStartSpot = "";
	m_Globals.m_eLoadType = MapLoad_NewGame;
	m_Globals.m_nMaxEntities = MAX_EDICTS;

	const char *directory = gameDirectory ? gameDirectory : GetDefaultGameDirectory();
	m_FileSystem.AddSearchPath(directory, "GAME");
	m_FileSystem.AddSearchPath(directory, "MOD");
	m_EngineServer.SetDedicated(dedicated);

	m_EngineTrace.SetWorld(&m_World);
	m_EngineTrace.SetPartition(&m_SpatialPartition);
	m_EngineTrace.SetEdicts(m_EngineServer.GetEdictArray());
	m_ModelInfo.SetWorld(&m_World);
	m_ModelInfo.SetPhysicsCollision(&m_PhysicsCollision);
	m_PhysicsCollision.SetDebugOverlay(&m_DebugOverlay);
	m_Physics.SetSurfaceProps(&m_SurfaceProps);
	m_ModelInfo.SetFileSystem(&m_FileSystem);
	m_SceneFileCache.SetFileSystem(&m_FileSystem);
	m_MaterialSystem.SetFileSystem(&m_FileSystem);
	m_MaterialSystem.SetHardwareConfig(&m_MaterialSystemHardwareConfig);
	m_MaterialSystem.SetJournal(&m_Journal);
	m_MaterialSystem.SetColorCorrection(&m_ColorCorrection);
	m_Avi.SetServices(&m_MaterialSystem, &m_FileSystem, &m_Journal);
	m_ModelInfo.SetModelCache(&m_ModelCache);
	m_EngineServer.SetWorld(&m_World);
	m_EngineServer.SetModelInfo(&m_ModelInfo);
	m_EngineServer.SetPartition(&m_SpatialPartition);

	m_DebugOverlay.SetClock(&m_Globals.m_flCurTime);
	m_Journal.SetClock(&m_Globals.m_nTickCount);
	m_SoundEmitter.SetFileSystem(&m_FileSystem);
	m_ClientSoundEmitter.SetFileSystem(&m_FileSystem);
	m_EngineSound.SetFileSystem(&m_FileSystem);
	m_EngineSound.SetJournal(&m_Journal);
	m_GameEvents.SetJournal(&m_Journal);
	m_Broadcast.SetJournal(&m_Journal);
	// The server's game events reach the local client with its updates; the
	// clients' own connect, activate and disconnect are the engine's events.
	m_GameEvents.SetClientSink(
		[this](const CGameEventManager::CGameEvent &event) { m_LocalClient.QueueGameEvent(event); });
	m_LocalClient.SetGameEvents(&m_GameEvents);
	m_Level.SetGameEvents(&m_GameEvents);
	m_Clients.SetGameEvents(&m_GameEvents);
	m_EngineSound.SetClock(&m_Globals.m_flCurTime);
	m_EngineSound.SetSentences(&m_EngineServer.GetSentences());
	m_EngineSound.SetEdicts(m_EngineServer.GetEdictArray());
	m_EngineServer.SetJournal(&m_Journal);
	m_EngineServer.SetStringTables(&m_StringTables);
	m_EngineServer.SetFileSystem(&m_FileSystem);
	m_FileSystem.SetJournal(&m_Journal);
	// A sentence the local client is among the recipients of is shown to
	// its client library at the next panel frame.
	m_EngineSound.SetSentenceListener([this](const std::vector<int> &recipients, int sentenceIndex) {
		const int local = m_LocalClient.GetClientIndex();
		if (local > 0 && std::find(recipients.begin(), recipients.end(), local) != recipients.end() &&
			m_HeardSentences.size() < 64)
			m_HeardSentences.push_back(sentenceIndex);
	});
	CHostJournal::RegisterCommands(&m_Journal, &m_FileSystem, CurrentConsoleArgs);

	// The client's globals block: its own copy, marked as the client's.
	m_ClientGlobals = m_Globals;
	m_ClientGlobals.m_bClient = true;
	m_ClientTrace.SetWorld(&m_World);
	m_ClientTrace.SetPartition(&m_SpatialPartition);
	m_ClientTrace.SetClientSide(true);
	m_ModelInfoClient.SetModelInfo(&m_ModelInfo);
	m_ModelInfo.SetPrecacheResetListener([this] { m_ModelInfoClient.ReleaseSpriteData(); });
	m_ClientEngineSound.SetFileSystem(&m_FileSystem);
	m_ClientEngineSound.SetJournal(&m_Journal);
	m_ClientEngineSound.SetClock(&m_ClientGlobals.m_flCurTime);
	m_ClientEngineSound.SetSentences(&m_EngineServer.GetSentences());
	m_ClientEngineSound.SetSource("client");
	// The voices the local client hears: its own library's, and the
	// server's sounds it is among the recipients of.
	m_Voices.SetFileSystem(&m_FileSystem);
	m_Voices.SetEngineClient(&m_EngineClient);
	m_Voices.SetClock(&m_ClientGlobals.m_flCurTime);
	m_ClientEngineSound.SetVoices(&m_Voices, nullptr);
	m_EngineSound.SetVoices(&m_Voices, [this](IRecipientFilter &filter) {
		const int local = m_LocalClient.IsInGame() ? m_LocalClient.GetClientIndex() : 0;
		return local > 0 && CHostJournal::HasRecipient(filter, local);
	});
	m_ModelRender.SetJournal(&m_Journal);
	m_ModelRender.SetModelInfo(&m_ModelInfo);
	m_ModelRender.SetRenderView(&m_RenderView, &m_ClientGlobals.m_flCurTime);
	m_Effects.SetJournal(&m_Journal);
	m_StaticPropMgrClient.SetJournal(&m_Journal);
	m_ShadowMgr.SetJournal(&m_Journal);
	m_EngineClient.SetClients(&m_Clients);
	m_EngineClient.SetJournal(&m_Journal);
	m_VGui.Services().SetJournal(&m_Journal);
	m_EngineClient.SetConsole(&m_Console);
	m_EngineClient.SetBindings(&m_GameUIFuncs);
	m_EngineClient.SetSentenceStore(&m_EngineServer.GetSentences());
	m_VGui.Services().SetFileSystem(&m_FileSystem);
	m_EngineClient.SetLocalClient(&m_LocalClient);
	m_EngineClient.SetFileSystem(&m_FileSystem);
	m_EngineClient.SetDecals(&m_EngineServer);
	m_EngineClient.SetWorldRender(&m_RenderView.WorldRender());
	m_ModelInfoClient.SetWorldRender(&m_RenderView.WorldRender());
	m_ModelInfoClient.SetRenderView(&m_RenderView);
	m_EngineClient.SetRender(&m_MaterialSystem, &m_MaterialSystemHardwareConfig, &m_Frame);
	sv_cheats.Revert();
	GetCVarIF()->RegisterConCommandBase(&sv_cheats);
	GetCVarIF()->RegisterConCommandBase(&hostname);
	GetCVarIF()->RegisterConCommandBase(&snd_mixahead);
	cl_updaterate.Revert();
	cl_cmdrate.Revert();
	GetCVarIF()->RegisterConCommandBase(&cl_updaterate);
	GetCVarIF()->RegisterConCommandBase(&cl_cmdrate);
	m_Level.RegisterCommands(true);
	m_DebugOverlay.RegisterCommands(true);
	m_Frame.SetMaterialSystem(&m_MaterialSystem);
	m_RenderView.SetMaterialSystem(&m_MaterialSystem);
	m_RenderView.SetDebugOverlay(&m_DebugOverlay);
	m_RenderView.SetEffects(&m_Effects);
	m_RenderView.SetJournal(&m_Journal);
	m_RenderView.SetViewEntitySource([this] {
		const int client = m_LocalClient.IsInGame() ? m_LocalClient.GetClientIndex() : -1;
		ServerEdict *view = client > 0 ? m_EngineServer.ViewEntityOf(m_EngineServer.PEntityOfEntIndex(client)) : nullptr;
		return view ? m_EngineServer.IndexOfEdict(view) : -1;
	});
	m_WorldLeaves.SetWorld(&m_World);
	m_EngineClient.SetWorldLeaves(&m_WorldLeaves);
	m_EngineClient.SetRenderView(&m_RenderView);
	m_EngineClient.SetWorld(&m_World);
	m_EngineClient.SetModelInfo(&m_ModelInfo);
	m_EngineClient.SetClientClock(&m_ClientGlobals.m_flCurTime);
	m_RenderView.WorldRender().SetWorld(&m_World, &m_WorldLeaves);
	// Occlusion queries of frames drawn without pixels see the world's
	// sight-blocking brushes. A line that ends on a sky face reaches the
	// sky, which lies behind everything: what is drawn there (the sun's
	// proxy at the far plane) is seen.
	m_MaterialSystem.SetOcclusionLineOfSight([this](const Vector &from, const Vector &to) {
		const WorldClipState state = m_World.ClipLine(from, to, CONTENTS_SOLID | CONTENTS_OPAQUE);
		if (state.m_bStartSolid)
			return false;
		return !state.m_bHit ||
			(state.m_nHitSurface >= 0 && (m_World.GetSurface(state.m_nHitSurface).m_nFlags & TRACE_SURF_SKY) != 0);
	});
	m_RenderView.WorldRender().SetEffects(&m_Effects, &m_ClientGlobals.m_flCurTime);
	// A decal shows the material of its name in the decal list, or for a
	// bare name ("Blood") the material "decals/<name in lower case>".
	m_Effects.SetWorld(&m_World);
	m_Effects.SetDecalMaterials([this](int decalIndex) -> IMaterial * {
		const char *name = m_EngineServer.PrecachedDecalName(decalIndex);
		if (!name || !*name)
			return nullptr;
		IMaterial *material = m_MaterialSystem.FindMaterial(name, "Decal textures", false, nullptr);
		if (material && !material->IsErrorMaterial())
			return material;
		// The bare name's material, named on the stack (a decal is shot at
		// every bullet's impact): a name too long for it takes a string.
		constexpr char kPrefix[] = "decals/";
		const size_t length = strlen(name);
		char stackName[256];
		std::string longName;
		char *bare = stackName;
		if (sizeof(kPrefix) + length > sizeof(stackName))
		{
			longName.resize(sizeof(kPrefix) - 1 + length);
			bare = longName.data();
		}
		memcpy(bare, kPrefix, sizeof(kPrefix) - 1);
		for (size_t i = 0; i < length; ++i)
			bare[sizeof(kPrefix) - 1 + i] = static_cast<char>(tolower(static_cast<unsigned char>(name[i])));
		bare[sizeof(kPrefix) - 1 + length] = '\0';
		material = m_MaterialSystem.FindMaterial(bare, "Decal textures", false, nullptr);
		return material && !material->IsErrorMaterial() ? material : nullptr;
	});
	m_Frame.SetFileSystem(&m_FileSystem);
	m_Frame.SetMapName([this] { return std::string(m_Level.GetMapName()); });
	m_Frame.RegisterCommands(true, CurrentConsoleArgs);
	m_Effects.RegisterCommands(true);
	// The frame's screenshots wait for the panels drawn over it
	// (RunPanelFrame); without a started client there are none. The lights
	// the client made in its frame are journaled at its end.
	m_LocalClient.SetFrameHooks(
		[this] {
			// The mouths speak what is heard as the frame is drawn.
			m_Voices.Update(m_ClientGlobals.m_flCurTime, m_pClientEntities);
			m_Frame.BeginFrame();
			m_bFrameOpen = true;
		},
		[this] {
			m_Effects.JournalNewLights();
			if (!m_bClientInitialised)
				CloseFrame();
		});
	// A saved game's picture is drawn and read back even when the frames
	// make no pixels.
	m_LocalClient.SetPictureHooks(
		[this] {
			m_bPictureDrewPixels = m_MaterialSystem.DrawsPixels();
			m_MaterialSystem.SetDrawPixels(true);
		},
		[this] { m_MaterialSystem.SetDrawPixels(m_bPictureDrewPixels); });
	m_VGui.Services().Fonts().SetTestFace(false);
	m_VGui.Surface().SetTextureSource(
		[this](const std::string &name, int &wide, int &tall) { return PanelTexturePixels(name, wide, tall); });
	// Panels drawn in the 3-D view (in-world screens) go through the
	// material system into the view being drawn.
	m_VGui.Surface().SetPanel3DDrawer([this](const uint8 *rgba, int wide, int tall, const float *panelToWorld,
										  float worldWide, float worldTall) {
		m_MaterialSystem.DrawPanelQuad(rgba, wide, tall, panelToWorld, worldWide, worldTall);
	});
	RegisterHostPhysicsCommands(&m_Physics, &m_SurfaceProps, &m_FileSystem, &m_World, CurrentConsoleArgs);
	CHostClients::RegisterCommands(true);
	CHostBroadcastServer::RegisterCommands(true);
	m_LocalClient.RegisterCommands(true);
	m_Editor.SetJournal(&m_Journal);
	CHostEditor::RegisterCommands(&m_Editor, CurrentConsoleArgs);
	RegisterVGuiCommands(&m_VGui, CurrentConsoleArgs);
	RegisterBindCommand(true);
	RegisterVoiceCommand(true);
	RegisterListCommands(true);
	// Keys no panel takes run their bindings; commands no library knows go
	// to the server as the local client's, as the engine forwards them.
	m_VGui.SetUnhandledKeyHandler([this](int code, bool down) { RunKeyBinding(code, down); });
	m_Console.SetCommandRunner([this](ConCommand &command) { RunConsoleCommand(command); });
	m_Console.SetUnknownCommandHandler([this](const char *command) {
		if (!m_LocalClient.IsInGame())
			return false;
		m_LocalClient.ServerCommand(command);
		return true;
	});
	m_EngineServer.SetClients(&m_Clients);
	m_VoiceServer.SetClients(&m_Clients);
	m_StringTables.SetClock(&m_Globals.m_nTickCount);
	GetCVarIF()->InstallGlobalChangeCallback(OnConVarChanged);
}

CEngineHost::~CEngineHost()
{
	// The client stops first.
	ShutdownClientLibrary();
	ShutdownServerLibrary();
	GetCVarIF()->RemoveGlobalChangeCallback(OnConVarChanged);
	m_Level.RegisterCommands(false);
	m_DebugOverlay.RegisterCommands(false);
	m_Frame.RegisterCommands(false);
	m_Effects.RegisterCommands(false);
	UnregisterHostPhysicsCommands();
	CHostClients::RegisterCommands(false);
	CHostBroadcastServer::RegisterCommands(false);
	m_LocalClient.RegisterCommands(false);
	UnregisterVGuiCommands();
	RegisterBindCommand(false);
	RegisterVoiceCommand(false);
	RegisterListCommands(false);
	CHostJournal::UnregisterCommands();
	CHostEditor::UnregisterCommands();
	m_Editor.SetRunning(false);
	GetCVarIF()->UnregisterConCommandBase(&sv_cheats);
	GetCVarIF()->UnregisterConCommandBase(&hostname);
	GetCVarIF()->UnregisterConCommandBase(&snd_mixahead);
	GetCVarIF()->UnregisterConCommandBase(&cl_updaterate);
	GetCVarIF()->UnregisterConCommandBase(&cl_cmdrate);
	Sys_RegisterProcessModule("filesystem_stdio", "CreateInterface", nullptr);
	s_pActiveHost = nullptr;
}

void CEngineHost::SetEditMode(bool editMode)
{
	m_EngineServer.SetEditMode(editMode);
	m_Editor.SetRunning(editMode);
}

bool CEngineHost::SetScreenSize(int width, int height)
{
	if (!m_MaterialSystem.SetBackBufferSize(width, height))
		return false;
	m_LocalClient.SetScreenSize(width, height);
	// The panels' screen: the drawing surface and the root panels.
	m_VGui.SetScreenSize(width, height);
	if (m_bClientInitialised)
		m_pClientDLL->ResetHudForVideoMode();
	return true;
}

CEngineHost *CEngineHost::GetActive()
{
	return s_pActiveHost;
}

const char *CEngineHost::GetDefaultGameDirectory()
{
	return ZYR_GAME_DIR;
}

void CEngineHost::SetDedicated(bool dedicated)
{
	m_bDedicated = dedicated;
	m_EngineServer.SetDedicated(dedicated);
}

void CEngineHost::OmitInterface(const char *name)
{
	if (name)
		m_Omitted.insert(name);
}

bool CEngineHost::IsOmitted(const char *name) const
{
	return m_Omitted.count(name) != 0;
}

void *CEngineHost::FindEngineInterface(const char *name)
{
	if (!name || IsOmitted(name))
		return nullptr;
	struct Entry
	{
		const char *name;
		void *object;
	};
	const Entry entries[] = {
		{ENGINE_SERVER_INTERFACE_VERSION, static_cast<IEngineServer *>(&m_EngineServer)},
		{VOICE_SERVER_INTERFACE_VERSION, static_cast<IVoiceServer *>(&m_VoiceServer)},
		{CVAR_INTERFACE_VERSION, GetCVarIF()},
		{SERVER_STRINGTABLE_INTERFACE_VERSION, static_cast<INetworkStringTableContainer *>(&m_StringTables)},
		{STATICPROPMGR_SERVER_INTERFACE_VERSION, static_cast<IStaticPropMgrServer *>(&m_StaticPropMgr)},
		{ENGINE_RANDOM_INTERFACE_VERSION, GetGlobalRandomStream()},
		{ENGINE_SOUND_SERVER_INTERFACE_VERSION, static_cast<IEngineSound *>(&m_EngineSound)},
		{SPATIAL_PARTITION_INTERFACE_VERSION, static_cast<ISpatialPartition *>(&m_SpatialPartition)},
		{MODELINFO_SERVER_INTERFACE_VERSION, static_cast<IModelInfoServer *>(&m_ModelInfo)},
		{MODEL_MATERIALS_INTERFACE_VERSION, static_cast<IModelMaterials *>(&m_ModelInfo)},
		{ENGINE_TRACE_SERVER_INTERFACE_VERSION, static_cast<IEngineTrace *>(&m_EngineTrace)},
		{GAMEEVENTS_MANAGER_INTERFACE_VERSION, static_cast<IGameEventManager *>(&m_GameEvents)},
		{DATACACHE_INTERFACE_VERSION, static_cast<IDataCache *>(&m_DataCache)},
		{SOUNDEMITTERSYSTEM_INTERFACE_VERSION, static_cast<ISoundEmitterSystem *>(&m_SoundEmitter)},
		{UPLOADGAMESTATS_INTERFACE_VERSION, static_cast<IUploadGameStats *>(&m_UploadGameStats)},
		{MODELCACHE_INTERFACE_VERSION, static_cast<IModelCache *>(&m_ModelCache)},
		{SERVER_PLUGIN_HELPERS_INTERFACE_VERSION, static_cast<IServerPluginHelpers *>(&m_PluginHelpers)},
		{SCENE_FILE_CACHE_INTERFACE_VERSION, static_cast<ISceneFileCache *>(&m_SceneFileCache)},
		{DEBUG_OVERLAY_INTERFACE_VERSION, static_cast<IDebugOverlay *>(&m_DebugOverlay)},
		{ENGINE_VGUI_INTERFACE_VERSION, m_bDedicated ? nullptr : static_cast<IEngineVGui *>(&m_EngineVGui)},
		{SERVER_ENGINE_TOOLS_INTERFACE_VERSION,
			m_bDedicated ? nullptr : static_cast<IServerEngineTools *>(&m_ServerEngineTools)},
	};
	for (const Entry &entry : entries)
	{
		if (strcmp(entry.name, name) == 0)
			return entry.object;
	}
	// A listen host's panel services and file system: the server library
	// binds the controls library's services through this factory.
	if (!m_bDedicated)
	{
		if (void *vgui = m_VGui.FindInterface(name))
			return vgui;
		if (strcmp(name, FILESYSTEM_INTERFACE_VERSION) == 0)
			return static_cast<IFileSystem *>(&m_FileSystem);
	}
	return nullptr;
}

void *CEngineHost::FindClientInterface(const char *name)
{
	if (!name || IsOmitted(name))
		return nullptr;
	struct Entry
	{
		const char *name;
		void *object;
	};
	// The panel system's services (a listen host's).
	if (!m_bDedicated)
	{
		if (void *vgui = m_VGui.FindInterface(name))
			return vgui;
	}
	// The client's own services; the others are the engine's common ones.
	const Entry entries[] = {
		{FILESYSTEM_INTERFACE_VERSION, static_cast<IFileSystem *>(&m_FileSystem)},
		{MATERIAL_SYSTEM_INTERFACE_VERSION, static_cast<IMaterialSystem *>(&m_MaterialSystem)},
		{INPUT_SYSTEM_INTERFACE_VERSION, static_cast<IInputSystem *>(&m_InputSystem)},
		{MATERIAL_SYSTEM_HARDWARE_CONFIG_INTERFACE_VERSION,
			static_cast<IMaterialSystemHardwareConfig *>(&m_MaterialSystemHardwareConfig)},
		{COLOR_CORRECTION_INTERFACE_VERSION, static_cast<IColorCorrectionSystem *>(&m_ColorCorrection)},
		{VENGINE_CLIENT_INTERFACE_VERSION, static_cast<IEngineClient *>(&m_EngineClient)},
		{VENGINE_HUDMODEL_INTERFACE_VERSION, static_cast<IVModelRender *>(&m_ModelRender)},
		{VENGINE_EFFECTS_INTERFACE_VERSION, static_cast<IVEfx *>(&m_Effects)},
		{ENGINE_TRACE_CLIENT_INTERFACE_VERSION, static_cast<IEngineTrace *>(&m_ClientTrace)},
		{VENGINE_RENDERVIEW_INTERFACE_VERSION, static_cast<IVRenderView *>(&m_RenderView)},
		{MODELINFO_CLIENT_INTERFACE_VERSION, static_cast<IModelInfoClient *>(&m_ModelInfoClient)},
		{CLIENT_STRINGTABLE_INTERFACE_VERSION, static_cast<INetworkStringTableContainer *>(&m_ClientStringTables)},
		{ENGINE_SHADOWMGR_INTERFACE_VERSION, static_cast<IShadowMgr *>(&m_ShadowMgr)},
		{STATICPROPMGR_CLIENT_INTERFACE_VERSION, static_cast<IStaticPropMgrClient *>(&m_StaticPropMgrClient)},
		{ENGINE_SOUND_CLIENT_INTERFACE_VERSION, static_cast<IEngineSound *>(&m_ClientEngineSound)},
		{SOUNDEMITTERSYSTEM_INTERFACE_VERSION, static_cast<ISoundEmitterSystem *>(&m_ClientSoundEmitter)},
		{VENGINE_GAMEUIFUNCS_VERSION, static_cast<IGameUIFuncs *>(&m_GameUIFuncs)},
		{AVI_INTERFACE_VERSION, static_cast<IAvi *>(&m_Avi)},
		{MATERIAL_SYSTEM_STUB_INTERFACE_VERSION, static_cast<IMaterialSystemStub *>(&m_MaterialSystemStub)},
		{VCLIENTENGINETOOLS_INTERFACE_VERSION,
			m_bDedicated ? nullptr : static_cast<IClientEngineTools *>(&m_ClientEngineTools)},
	};
	for (const Entry &entry : entries)
	{
		if (strcmp(entry.name, name) == 0)
			return entry.object;
	}
	return FindEngineInterface(name);
}

void *CEngineHost::EngineFactory(const char *name, int32 *status)
{
	return Answer(s_pActiveHost ? s_pActiveHost->FindEngineInterface(name) : nullptr, status);
}

CPhysicsSurfaceProps &CEngineHost::GetSurfaceProps()
{
	m_SurfaceProps.LoadManifestOnce(&m_FileSystem);
	return m_SurfaceProps;
}

void *CEngineHost::FindPhysicsInterface(const char *name)
{
	if (!name || IsOmitted(name))
		return nullptr;
	if (strcmp(name, VPHYSICS_INTERFACE_VERSION) == 0)
		return static_cast<IPhysics *>(&m_Physics);
	if (strcmp(name, VPHYSICS_COLLISION_INTERFACE_VERSION) == 0)
		return static_cast<IPhysicsCollision *>(&m_PhysicsCollision);
	if (strcmp(name, VPHYSICS_SURFACEPROPS_INTERFACE_VERSION) == 0)
		return static_cast<IPhysicsSurfaceProps *>(&GetSurfaceProps());
	return nullptr;
}

void *CEngineHost::PhysicsFactory(const char *name, int32 *status)
{
	return Answer(s_pActiveHost ? s_pActiveHost->FindPhysicsInterface(name) : nullptr, status);
}

void *CEngineHost::ClientFactory(const char *name, int32 *status)
{
	if (!s_pActiveHost)
		return Answer(nullptr, status);
	s_pActiveHost->m_ClientRequests.push_back(name ? name : "");
	return Answer(s_pActiveHost->FindClientInterface(name), status);
}

void *CEngineHost::ClientPhysicsFactory(const char *name, int32 *status)
{
	if (s_pActiveHost)
		s_pActiveHost->m_ClientRequests.push_back(name ? name : "");
	return PhysicsFactory(name, status);
}

void *CEngineHost::FileSystemFactory(const char *name, int32 *status)
{
	void *object = nullptr;
	if (s_pActiveHost && name && strcmp(name, FILESYSTEM_INTERFACE_VERSION) == 0 && !s_pActiveHost->IsOmitted(name))
		object = static_cast<IFileSystem *>(&s_pActiveHost->m_FileSystem);
	return Answer(object, status);
}

bool CEngineHost::LoadServerLibrary(const char *path)
{
	if (m_pServerModule)
	{
		Warning("The server library is already loaded\n");
		return false;
	}
	void *gameDLL = LoadGameLibrary("server", path, SERVER_GAMEDLL_INTERFACE_VERSION, m_pServerModule, m_ServerFactory);
	m_pServerGameDLL = static_cast<IServerGameDLL *>(gameDLL);
	m_EngineServer.SetMessageDescriber(m_pServerGameDLL);
	return gameDLL != nullptr;
}

void CEngineHost::LoadDecalList()
{
	std::vector<std::string> names;
	FileHandle_t file = m_FileSystem.Open(DECAL_LIST_FILE, "rb", "GAME");
	if (file)
	{
		const unsigned int size = m_FileSystem.Size(file);
		std::string text(size <= MAX_DECAL_LIST_SIZE ? size : 0, '\0');
		if (!text.empty())
			text.resize(static_cast<size_t>(std::max(m_FileSystem.Read(text.data(), static_cast<int>(size), file), 0)));
		m_FileSystem.Close(file);
		size_t start = 0;
		while (start < text.size())
		{
			size_t end = text.find('\n', start);
			if (end == std::string::npos)
				end = text.size();
			std::string line = text.substr(start, end - start);
			start = end + 1;
			const size_t comment = line.find("//");
			if (comment != std::string::npos)
				line.erase(comment);
			const size_t first = line.find_first_not_of(" \t\r");
			if (first == std::string::npos)
				continue;
			line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
			if (line.size() < MAX_DECAL_NAME_LENGTH)
				names.push_back(line);
		}
	}
	m_EngineServer.SetKnownDecals(names);
}

bool CEngineHost::InitServerLibrary()
{
	if (!m_pServerGameDLL || m_bServerInitialised)
		return false;
	LoadDecalList();
	if (!m_pServerGameDLL->InitLibrary(EngineFactory, PhysicsFactory, FileSystemFactory, &m_Globals))
	{
		Warning("The server library failed to start\n");
		UnloadServerLibrary();
		return false;
	}
	m_bServerInitialised = true;
	m_Level.SetServer(m_pServerGameDLL);
	m_Globals.m_flIntervalPerTick = m_pServerGameDLL->GetTickLength();
	m_bAfterInitResult = m_pServerGameDLL->AfterInitLibrary();
	m_Clients.SetServerInterfaces(
		static_cast<IServerGameClients *>(m_ServerFactory(SERVER_GAMECLIENTS_INTERFACE_VERSION, nullptr)),
		static_cast<IServerGameEnts *>(m_ServerFactory(SERVER_GAMEENTS_INTERFACE_VERSION, nullptr)));
	m_EngineServer.SetServerGameEnts(
		static_cast<IServerGameEnts *>(m_ServerFactory(SERVER_GAMEENTS_INTERFACE_VERSION, nullptr)));
	m_Clients.SetPlayerInfoManager(
		static_cast<IPlayerInfoManager *>(m_ServerFactory(INTERFACEVERSION_PLAYERINFOMANAGER, nullptr)));
	SyncDeveloperLevel();
	return true;
}

void CEngineHost::ShutdownServerLibrary()
{
	if (!m_pServerModule)
		return;
	m_Broadcast.Stop();
	EndGame();
	if (m_bServerInitialised)
		m_pServerGameDLL->ShutdownLibrary();
	UnloadServerLibrary();
}

void CEngineHost::UnloadServerLibrary()
{
	if (!m_pServerModule)
		return;
	// The director goes with the library.
	m_Broadcast.Stop();
	// The library's console entries go with it.
	GetCVarIF()->UnregisterConCommandsWithFlags(FCVAR_GAMEDLL);
	// So do its network classes: the snapshots' classes kept for the next
	// level point into it.
	m_Snapshots.ForgetClasses();
	Sys_UnloadModule(m_pServerModule);
	m_pServerModule = nullptr;
	m_ServerFactory = nullptr;
	m_Clients.SetServerInterfaces(nullptr, nullptr);
	m_Clients.SetPlayerInfoManager(nullptr);
	m_EngineServer.SetServerGameEnts(nullptr);
	m_EngineServer.SetMessageDescriber(nullptr);
	m_pServerGameDLL = nullptr;
	m_bServerInitialised = false;
	m_Level.SetServer(nullptr);
}

bool CEngineHost::LoadClientLibrary(const char *path)
{
	if (m_pClientModule)
	{
		Warning("The client library is already loaded\n");
		return false;
	}
	void *clientDLL =
		LoadGameLibrary("client", path, CLIENT_DLL_INTERFACE_VERSION, m_pClientModule, m_ClientLibraryFactory);
	m_pClientDLL = static_cast<IBaseClientDLL *>(clientDLL);
	// The material system's shader library sits beside the client library
	// unless one was loaded already (zyrhost's -shaderlib).
	if (clientDLL && path && !m_MaterialSystem.ShaderSystem().IsLoaded())
	{
		const char *slash = strrchr(path, '/');
		const std::string shaderLibrary =
			(slash ? std::string(path, static_cast<size_t>(slash - path) + 1) : std::string()) + "visionfx_shaders.so";
		if (access(shaderLibrary.c_str(), F_OK) == 0)
			m_MaterialSystem.LoadShaderLibrary(shaderLibrary.c_str());
	}
	return clientDLL != nullptr;
}

// The client's scheme, "resource/ClientScheme.res", is the panels' default
// scheme and answers to "ClientScheme"; without the file both stay empty.
void CEngineHost::LoadClientScheme()
{
	m_VGui.Services().SetFileSystem(&m_FileSystem);
	m_VGui.Services().LoadSchemeFile("Default", "resource/ClientScheme.res");
	m_VGui.Services().LoadSchemeFile("ClientScheme", "resource/ClientScheme.res");
}

// The client's tokens, "resource/zyrkaven_english.txt" (nothing without it).
void CEngineHost::LoadClientTokens()
{
	m_VGui.Services().SetFileSystem(&m_FileSystem);
	m_VGui.Services().LoadTokenFile("resource/zyrkaven_english.txt");
}

bool CEngineHost::InitClientLibrary()
{
	if (!m_pClientDLL || m_bClientInitialised)
		return false;
	m_ClientGlobals.m_flIntervalPerTick = m_Globals.m_flIntervalPerTick;
	m_ClientGlobals.m_nMaxClients = m_Globals.m_nMaxClients;
	LoadClientScheme();
	LoadClientTokens();
	if (!m_pClientDLL->InitLibrary(ClientFactory, ClientPhysicsFactory, &m_ClientGlobals))
	{
		Warning("The client library failed to start\n");
		UnloadClientLibrary();
		return false;
	}
	m_bClientInitialised = true;
	// Materials' "Proxies" blocks are the client's proxies.
	m_MaterialSystem.SetProxyFactory(m_ClientLibraryFactory);
	m_ModelInfoClient.SetClientLibrary(m_pClientDLL);
	m_LocalClient.SetClientLibrary(m_pClientDLL, m_ClientLibraryFactory);
	m_LocalClient.SetEngineClient(&m_EngineClient);
	m_pClientEntities =
		static_cast<IClientEntityList *>(m_ClientLibraryFactory(VCLIENTENTITYLIST_INTERFACE_VERSION, nullptr));
	m_ClientTrace.SetClientEntities(m_pClientEntities);
	// The screen's mode is set: the HUD's elements take what they draw with
	// for it (icons, fonts) as they do whenever the mode changes.
	m_pClientDLL->ResetHudForVideoMode();
	// The client has started: its prediction takes its settings.
	if (auto *prediction =
			static_cast<IPrediction *>(m_ClientLibraryFactory(VCLIENT_PREDICTION_INTERFACE_VERSION, nullptr)))
		prediction->InitPrediction();
	return true;
}

void CEngineHost::ShutdownClientLibrary()
{
	if (!m_pClientModule)
		return;
	// The client's entities go before the library.
	m_LocalClient.Drop();
	m_LocalClient.SetClientLibrary(nullptr, nullptr);
	// The sprite blocks go while the library can still release them.
	m_ModelInfoClient.ReleaseSpriteData();
	m_ModelInfoClient.SetClientLibrary(nullptr);
	// The materials' proxies are the library's objects.
	m_MaterialSystem.SetProxyFactory(nullptr);
	if (m_bClientInitialised)
	{
		if (auto *prediction =
				static_cast<IPrediction *>(m_ClientLibraryFactory(VCLIENT_PREDICTION_INTERFACE_VERSION, nullptr)))
			prediction->ShutdownPrediction();
		m_pClientDLL->ShutdownLibrary();
	}
	UnloadClientLibrary();
}

void CEngineHost::UnloadClientLibrary()
{
	if (!m_pClientModule)
		return;
	// The library's console entries go before it does, whether it started
	// or not: the registry must never point into an unloaded library.
	GetCVarIF()->UnregisterConCommandsWithFlags(FCVAR_CLIENTDLL);
	// So must the client tracer's entity list, and the voices' (their
	// entities' mouths are the library's).
	m_ClientTrace.SetClientEntities(nullptr);
	m_pClientEntities = nullptr;
	m_Voices.Clear();
	// So must the panel system's pointers to its panels, and the materials'
	// proxies.
	m_VGui.ReleaseClientPanels();
	m_MaterialSystem.SetProxyFactory(nullptr);
	m_ModelInfoClient.SetClientLibrary(nullptr);
	Sys_UnloadModule(m_pClientModule);
	m_pClientModule = nullptr;
	m_ClientLibraryFactory = nullptr;
	m_pClientDLL = nullptr;
	m_bClientInitialised = false;
}

NO_DYNAMIC_TYPE_CHECK void CEngineHost::RunConsoleCommand(ConCommand &command)
{
	const int issuer =
		command.HasFlags(FCVAR_GAMEDLL) && m_LocalClient.IsInGame() ? m_LocalClient.GetClientIndex() : 0;
	if (issuer <= 0)
	{
		command.Run();
		return;
	}
	const int previous = m_Clients.SetCommandSource(issuer);
	command.Run();
	m_Clients.SetCommandSource(previous);
}

NO_DYNAMIC_TYPE_CHECK void CEngineHost::RunPanelFrame()
{
	m_FileSystem.CompleteAsyncReads();
	std::vector<int> heard;
	heard.swap(m_HeardSentences);
	if (!m_bClientInitialised)
		return;
	for (int sentenceIndex : heard)
		m_pClientDLL->ShowSentenceCaption(sentenceIndex);
	m_VGui.SetTimeMillis(static_cast<uint32>(llround(static_cast<double>(m_Globals.m_flRealTime) * 1000.0)));
	// Without a local client's frame the panels are painted over nothing:
	// their draws make pixels only when pixels are asked for ("-render", a
	// screenshot waiting), as the frame's own draws do.
	if (!m_bFrameOpen)
		m_MaterialSystem.SetDrawPixels(m_Frame.RendersPixels());
	m_VGui.RunFrame();
	// The panels go over the local client's frame, once, before its
	// screenshots are written.
	if (m_bFrameOpen)
	{
		if (m_Frame.RendersPixels())
		{
			CHostTexture &back = m_MaterialSystem.BackBuffer();
			m_VGui.Surface().DrawJournal(back.Pixels().data(), back.Width(), back.Height());
		}
		CloseFrame();
	}
}

void CEngineHost::CloseFrame()
{
	m_bFrameOpen = false;
	m_Frame.EndFrame();
}

const uint8 *CEngineHost::PanelTexturePixels(const std::string &name, int &wide, int &tall)
{
	// A panel texture is a material's base texture.
	wide = tall = 0;
	IMaterial *material = m_MaterialSystem.FindMaterial(name.c_str(), "VGUI", false, nullptr);
	if (!material || material->IsErrorMaterial())
		return nullptr;
	bool found = false;
	IMaterialVar *var = material->FindVar("$basetexture", &found, false);
	CHostTexture *texture = found && var ? m_MaterialSystem.OwnTexture(var->GetTextureValue()) : nullptr;
	if (!texture || texture->Width() <= 0 || texture->Height() <= 0)
		return nullptr;
	const size_t bytes = static_cast<size_t>(texture->Width()) * static_cast<size_t>(texture->Height()) * 4;
	const std::vector<uint8> *pixels = nullptr;
	if (texture->Format() == IMAGE_FORMAT_RGBA8888)
		pixels = &std::as_const(*texture).Pixels();
	else if (texture->Format() == IMAGE_FORMAT_DXT1 || texture->Format() == IMAGE_FORMAT_DXT5)
		pixels = &texture->DecodedMips();
	if (!pixels || pixels->size() < bytes)
		return nullptr;
	wide = texture->Width();
	tall = texture->Height();
	return pixels->data();
}
