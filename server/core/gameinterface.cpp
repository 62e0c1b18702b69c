/*
 * Connects the server library to the engine, brings its subsystems up and down, and answers the
 * engine's calls on the registered interface objects. InitLibrary fills the shared interface
 * pointers from the factories, then registers console variables, save handlers and game systems
 * before starting those systems. ShutdownLibrary takes the subsystems down again. Most of the
 * other methods forward to the code that does the work, and some, such as GetEdictChangeInfo, rely
 * on pointers that InitLibrary has set. The module handle is recorded separately, while the
 * library is being loaded.
 */
#include "server/core/gameinterface.h"
#include "server/core/level/globalstate.h"

#include <dlfcn.h>
#include <new>

#include "engine/icvar.h"
#include "engine/idatacache.h"
#include "engine/idebugoverlay.h"
#include "engine/ienginerandom.h"
#include "engine/iengineserver.h"
#include "engine/ienginesound.h"
#include "engine/ienginetrace.h"
#include "engine/ienginevgui.h"
#include "engine/ifilesystem.h"
#include "engine/igameevents.h"
#include "engine/imdlcache.h"
#include "engine/imodelinfo.h"
#include "engine/imodelmaterials.h"
#include "engine/inetworkstringtable.h"
#include "engine/iscenefilecache.h"
#include "engine/iserverenginetools.h"
#include "engine/iserverplugin.h"
#include "engine/isoundemittersystem.h"
#include "engine/ispatialpartition.h"
#include "engine/istaticpropmgr.h"
#include "engine/iuploadgamestats.h"
#include "engine/ivoiceserver.h"
#include "game_shared/core/usermessages.h"
#include "server/animation/modelsoundscache.h"
#include "server/core/convaraccessor.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/core/factorylist.h"
#include "game_shared/core/gamesystem.h"
#include "game_shared/core/gamestringpool.h"
#include "server/core/level/templates.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/core/serverpanels.h"
#include "game_shared/save/entitysaverestore.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"
#include "game_shared/sound/soundemittersystem.h"
#include "server/game/eventlog.h"
#include "server/game/gamerules.h"
#include "server/game/hltvdirector.h"
#include "server/mapents/textstatsfile.h"
#include "server/nav/navmesh.h"
#include "server/physics/physicshook.h"
#include "server/scenes/scenecache.h"
#include "tier0/dbg.h"
#include "tier0/icommandline.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"
#include "tier1/strtools.h"

CServerGameDLL g_ServerGameDLL;
CServerGameEnts g_ServerGameEnts;
CServerGameClients g_ServerGameClients;
CServerDLLSharedAppSystems g_ServerDLLSharedAppSystems;

// Each line publishes one of the static objects above under its interface version string, so
// whoever asks for that name gets this same object.
REGISTER_INTERFACE_OBJECT(IServerGameDLL, g_ServerGameDLL, SERVER_GAMEDLL_INTERFACE_VERSION);
REGISTER_INTERFACE_OBJECT(IServerGameEnts, g_ServerGameEnts, SERVER_GAMEENTS_INTERFACE_VERSION);
REGISTER_INTERFACE_OBJECT(IServerGameClients, g_ServerGameClients, SERVER_GAMECLIENTS_INTERFACE_VERSION);
REGISTER_INTERFACE_OBJECT(IServerDLLSharedAppSystems, g_ServerDLLSharedAppSystems, SERVER_DLL_SHARED_APPSYSTEMS);

// The developer message level. The engine owns "sv_cheats"; "developer" is
// the library's own.
ConVar developer("developer", "0", 0, "Set developer message level");

// These stay null until InitLibrary looks the variables up by name.
ConVar *g_pSvCheats = nullptr;
ConVar *g_pSvMaxReplay = nullptr;
ConVar *g_pDeveloper = nullptr;

namespace
{
// The tick length without "-tickrate" (66.67 ticks per second).
const float DEFAULT_TICK_INTERVAL = 0.015f;
// "-tickrate" values up to this are ignored.
const int MINIMUM_TICKRATE = 10;

// Written by DllMain during loading. The null is a constant initialiser, in place before any
// constructor function runs, so it cannot overwrite the handle afterwards.
SysModuleHandle g_hGameModule = nullptr;

// Asks a factory for an interface (no status) and stores it; true when the
// factory answered an object.
template <typename T>
bool ConnectInterface(InterfaceFactory factory, const char *name, T *&out)
{
	// The pointer is written even when the factory has no answer, so a missing interface leaves
	// null, which later tests such as those on enginevgui rely on. The cast checks nothing: the
	// name passed must belong to an interface of type T.
	out = static_cast<T *>(factory(name, nullptr));
	return out != nullptr;
}
} // namespace

// A required step that fails returns false at once and skips everything after it; pointers already
// connected keep their values. The order matters, because later steps use interfaces and
// registrations made by earlier ones.
bool CServerGameDLL::InitLibrary(InterfaceFactory engineFactory, InterfaceFactory physicsFactory,
	InterfaceFactory fileSystemFactory, CEngineGlobals *globals)
{
	// The engine's interfaces, in a fixed order; each of these is required.
	if (!ConnectInterface(engineFactory, ENGINE_SERVER_INTERFACE_VERSION, engine) ||
		!ConnectInterface(engineFactory, VOICE_SERVER_INTERFACE_VERSION, g_pVoiceServer) ||
		!ConnectInterface(engineFactory, CVAR_INTERFACE_VERSION, g_pCVar))
		return false;
	// Both names refer to the same console variable interface, so the alias can be set only after
	// g_pCVar is connected.
	g_pCVarAlias = g_pCVar;
	if (!ConnectInterface(engineFactory, SERVER_STRINGTABLE_INTERFACE_VERSION, networkstringtable) ||
		!ConnectInterface(engineFactory, STATICPROPMGR_SERVER_INTERFACE_VERSION, staticpropmgr) ||
		!ConnectInterface(engineFactory, ENGINE_RANDOM_INTERFACE_VERSION, random_stream) ||
		!ConnectInterface(engineFactory, ENGINE_SOUND_SERVER_INTERFACE_VERSION, enginesound) ||
		!ConnectInterface(engineFactory, SPATIAL_PARTITION_INTERFACE_VERSION, partition) ||
		!ConnectInterface(engineFactory, MODELINFO_SERVER_INTERFACE_VERSION, modelinfo) ||
		!ConnectInterface(engineFactory, ENGINE_TRACE_SERVER_INTERFACE_VERSION, enginetrace))
		return false;
	// This interface alone is requested from the file system factory instead of the engine's.
	if (!ConnectInterface(fileSystemFactory, FILESYSTEM_INTERFACE_VERSION, g_pFullFileSystem))
		return false;
	if (!ConnectInterface(engineFactory, GAMEEVENTS_MANAGER_INTERFACE_VERSION, gameeventmanager) ||
		!ConnectInterface(engineFactory, DATACACHE_INTERFACE_VERSION, datacache) ||
		!ConnectInterface(engineFactory, SOUNDEMITTERSYSTEM_INTERFACE_VERSION, soundemitterbase) ||
		!ConnectInterface(engineFactory, UPLOADGAMESTATS_INTERFACE_VERSION, gamestatsuploader) ||
		!ConnectInterface(engineFactory, MODELCACHE_INTERFACE_VERSION, mdlcache) ||
		!ConnectInterface(engineFactory, SERVER_PLUGIN_HELPERS_INTERFACE_VERSION, serverpluginhelpers) ||
		!ConnectInterface(engineFactory, SCENE_FILE_CACHE_INTERFACE_VERSION, scenefilecache))
		return false;
	// The model materials are optional: without them no brush model has any.
	ConnectInterface(engineFactory, MODEL_MATERIALS_INTERFACE_VERSION, modelmaterials);
	// A dedicated server has no panels and no tools.
	if (!engine->IsDedicatedServer())
	{
		// With a local player's engine the panels are required, but the tools are not: their
		// result is ignored and serverenginetools may be null.
		if (!ConnectInterface(engineFactory, ENGINE_VGUI_INTERFACE_VERSION, enginevgui))
			return false;
		ConnectInterface(engineFactory, SERVER_ENGINE_TOOLS_INTERFACE_VERSION, serverenginetools);
	}

	// Having the interface is not enough; the sound emitter system must also connect to the
	// engine's factory itself.
	if (!soundemitterbase->Connect(engineFactory))
		return false;

	// Set only after the required interfaces are connected, so an earlier failure leaves gpGlobals
	// as it was.
	gpGlobals = globals;
	g_pSharedChangeInfo = engine->GetSharedEdictChangeInfo();

	InitMathLibrary(2.2f, 2.2f, 0.0f, 2, true, true, true, true);

	// The factories are stored before GameSystems_InitAll, so a system that connects its own
	// interfaces while starting can already read them.
	FactoryList factories;
	factories.engineFactory = engineFactory;
	factories.physicsFactory = physicsFactory;
	factories.fileSystemFactory = fileSystemFactory;
	FactoryList_Store(factories);

	gameeventmanager->LoadEventsFromFile("resource/gameevents.res");

	// The library's own variables must be registered first: "developer" is defined in this
	// library, and the lookup below goes by name through the engine.
	ConVar_RegisterAll(&g_GameDLLConVarAccessor);
	g_pDeveloper = g_pCVar->FindVar("developer");

	// A missing sv_cheats stops the start-up. A missing sv_maxreplay does not, so g_pSvMaxReplay
	// can be null.
	g_pSvCheats = g_pCVar->FindVar("sv_cheats");
	if (!g_pSvCheats)
		return false;
	g_pSvMaxReplay = g_pCVar->FindVar("sv_maxreplay");

	// Every handler added here has a matching removal in ShutdownLibrary; a new one needs both.
	g_pGameSaveRestoreBlockSet->AddBlockHandler(GetEntitySaveRestoreBlockHandler());
	g_pGameSaveRestoreBlockSet->AddBlockHandler(GetPhysSaveRestoreBlockHandler());
	g_pGameSaveRestoreBlockSet->AddBlockHandler(GetAISaveRestoreBlockHandler());
	g_pGameSaveRestoreBlockSet->AddBlockHandler(GetTemplateSaveRestoreBlockHandler());
	g_pGameSaveRestoreBlockSet->AddBlockHandler(ResponseSystemSaveRestoreHandler());
	g_pGameSaveRestoreBlockSet->AddBlockHandler(GetCommentaryBlockHandler());
	g_pGameSaveRestoreBlockSet->AddBlockHandler(GetEventQueueBlockHandler());

	// Adding only lists the systems; GameSystems_InitAll below starts them, so a system that must
	// start with the others has to be added before that call.
	GameSystems_Add(GetGameStringPool());
	GameSystems_Add(PhysicsGameSystem());
	GameSystems_Add(GameEventLog());
	GameSystems_Add(GetBroadcastDirectorSystem());
	GameSystems_Add(GetSoundEmitterSystem());

	// enginevgui was requested only on a server that is not dedicated, and there a failure of the
	// panels fails the whole start-up.
	if (enginevgui && !ServerPanels_Startup(engineFactory))
		return false;

	gameeventmanager->LoadEventsFromFile("resource/ModEvents.res");

	if (!GameSystems_InitAll())
		return false;

	// These caches start after the game systems, and ShutdownLibrary closes them before the
	// systems, in reverse order.
	if (!InitSceneCache())
		return false;
	if (!ModelSoundsCache_Init())
		return false;

	// Optional: the result is ignored, so debugoverlay may be null.
	ConnectInterface(engineFactory, DEBUG_OVERLAY_INTERFACE_VERSION, debugoverlay);

	// The non-throwing new gives null when memory runs out, and the start-up goes on without a
	// navigation mesh.
	g_pNavMesh = new (std::nothrow) CNavMesh;

	gamestatsuploader->InitConnection();
	return true;
}

void CServerGameDLL::ShutdownLibrary()
{
	// The caches go first, then the save handlers, then the statistics file is written, and only
	// after that do the game systems shut down.
	ModelSoundsCache_Shutdown();
	ShutdownSceneCache();

	// The same seven handlers that InitLibrary added, though not in exact reverse order.
	g_pGameSaveRestoreBlockSet->RemoveBlockHandler(GetCommentaryBlockHandler());
	g_pGameSaveRestoreBlockSet->RemoveBlockHandler(GetEventQueueBlockHandler());
	g_pGameSaveRestoreBlockSet->RemoveBlockHandler(ResponseSystemSaveRestoreHandler());
	g_pGameSaveRestoreBlockSet->RemoveBlockHandler(GetTemplateSaveRestoreBlockHandler());
	g_pGameSaveRestoreBlockSet->RemoveBlockHandler(GetAISaveRestoreBlockHandler());
	g_pGameSaveRestoreBlockSet->RemoveBlockHandler(GetPhysSaveRestoreBlockHandler());
	g_pGameSaveRestoreBlockSet->RemoveBlockHandler(GetEntitySaveRestoreBlockHandler());

	// An empty name means none was chosen, so a default is set before the file is written.
	if (!TextStatsFileGetName()[0])
		TextStatsFileSetName("stats.txt");
	TextStatsFileWrite(g_pFullFileSystem);

	GameSystems_ShutdownAll();

	if (enginevgui)
		ServerPanels_Shutdown();

	// Deleting null is harmless, so a mesh that was never allocated needs no test. Clearing the
	// pointer keeps later code from using the freed mesh.
	delete g_pNavMesh;
	g_pNavMesh = nullptr;
}

// Returns seconds per tick. "-tickrate 64" gives 1/64 = 0.015625; 10 is not above the minimum and
// gives the default 0.015, as does a missing parameter, which reads as 0.
float CServerGameDLL::GetTickLength()
{
	int tickrate = CommandLine_Tier0()->ParmValue("-tickrate", 0);
	if (tickrate > MINIMUM_TICKRATE)
		return 1.0f / static_cast<float>(tickrate);
	return DEFAULT_TICK_INTERVAL;
}

// Returns the head of the server class list; the caller reads the live list, not a copy.
CServerClassRecord *CServerGameDLL::GetServerClassList()
{
	return g_pServerClassHead;
}

const char *CServerGameDLL::GetGameTitle()
{
	// The rules name the game being played; before there are any, the game's own name.
	if (g_pGameRules)
		return g_pGameRules->GameDescription();
	return "Zyrkaven";
}

SendProxyTable *CServerGameDLL::GetSendProxyTable()
{
	return &g_SendProxyTable;
}

// Answers false when there is no panel interface, so false here need not mean that something
// failed.
bool CServerGameDLL::AfterInitLibrary()
{
	if (!enginevgui)
		return false;
	return ServerPanels_AfterStartup();
}

// Saved-game slots: the save data goes through the block set and the
// saved-game writer and reader. The level and game slots, the restore
// questions, titles and transitions are in levellifecycle.cpp; the frame
// slots in serverframe.cpp. Describing a user message reads the game's
// user-message registry (below).

CSaveRestoreBuffer *CServerGameDLL::InitSaveData(int size)
{
	return InitSaveRestoreBuffer(size);
}

// The save slots from here to RestoreBlocks add no checks of their own: every argument goes on
// unchanged to the save code.
void CServerGameDLL::WriteSaveFields(CSaveRestoreBuffer *save, const char *name, void *baseObject, DataDescMap *map,
	FieldDesc *fields, int fieldCount)
{
	SaveRestore_WriteFields(save, name, baseObject, map, fields, fieldCount);
}

void CServerGameDLL::ReadSaveFields(CSaveRestoreBuffer *save, const char *name, void *baseObject, DataDescMap *map,
	FieldDesc *fields, int fieldCount)
{
	SaveRestore_ReadFields(save, name, baseObject, map, fields, fieldCount);
}

void CServerGameDLL::WriteGlobalState(CSaveRestoreBuffer *save)
{
	GlobalState_Save(save);
}

void CServerGameDLL::ReadGlobalState(CSaveRestoreBuffer *save)
{
	GlobalState_Restore(save);
}

void CServerGameDLL::PrepareSave(CSaveRestoreBuffer *save)
{
	SaveRestore_PrepareSave(save);
}

void CServerGameDLL::SaveBlocks(CSaveRestoreBuffer *save)
{
	SaveRestore_SaveBlocks(save);
}

void CServerGameDLL::WriteBlockHeaders(CSaveRestoreBuffer *save)
{
	SaveRestore_WriteBlockHeaders(save);
}

void CServerGameDLL::ReadBlockHeaders(CSaveRestoreBuffer *save)
{
	SaveRestore_ReadBlockHeaders(save);
}

void CServerGameDLL::RestoreBlocks(CSaveRestoreBuffer *save, bool createPlayers)
{
	SaveRestore_RestoreBlocks(save, createPlayers);
}

// Returns false for an unregistered index, or when there is no registry, and then leaves the name
// buffer and size untouched. A caller can therefore walk the indexes upwards until the first
// false.
bool CServerGameDLL::DescribeUserMessage(int index, char *nameBuffer, int bufferSize, int &size)
{
	if (!g_pUserMessageRegistry || !g_pUserMessageRegistry->IsRegisteredIndex(index))
		return false;
	// The copy is limited by bufferSize, so a longer name arrives cut short.
	V_CopyString(nameBuffer, g_pUserMessageRegistry->GetUserMessageNameAt(index), bufferSize);
	size = g_pUserMessageRegistry->GetUserMessageSize(index);
	return true;
}

// m_nCount serves as the next free slot while the table is filled, and so ends as the number of
// entries. Another entry needs room in m_Systems. InitLibrary requires both of these interfaces
// from the engine's factory.
CServerDLLSharedAppSystems::CServerDLLSharedAppSystems() : m_nCount(0)
{
	m_Systems[m_nCount++] = {"soundemittersystem", SOUNDEMITTERSYSTEM_INTERFACE_VERSION};
	m_Systems[m_nCount++] = {"scenefilecache", SCENE_FILE_CACHE_INTERFACE_VERSION};
}

int CServerDLLSharedAppSystems::Count()
{
	return m_nCount;
}

const char *CServerDLLSharedAppSystems::GetModuleName(int index)
{
	// Valid indexes run from 0 to Count() - 1, here 0 and 1.
	Assert(index >= 0 && index < m_nCount);
	return m_Systems[index].m_pModuleName;
}

const char *CServerDLLSharedAppSystems::GetInterfaceName(int index)
{
	Assert(index >= 0 && index < m_nCount);
	return m_Systems[index].m_pInterfaceName;
}

// Goes through the engine pointer, so it may be called only after InitLibrary has connected it.
CEdictChangeRef *GetEdictChangeInfo(ServerEdict *edict)
{
	return engine->GetEdictChangeInfo(edict);
}

// Only the attach reason has an effect; any other reason changes nothing and still reports
// success.
bool DllMain(SysModuleHandle instance, uint32 reason, void *reserved)
{
	// Reason 1: the library is being attached to the process.
	if (reason == 1)
		g_hGameModule = instance;
	return true;
}

SysModuleHandle GetGameModuleHandle()
{
	return g_hGameModule;
}

namespace
{
// The loader's attach notification: when the library is loaded, hand the
// entry function this module's handle.
__attribute__((constructor)) void AttachGameModule()
{
	// dladdr finds the loaded module that contains the given address. Passing this function's own
	// address therefore yields the path of this library, whatever name it was loaded under. If the
	// lookup fails, the handle stays null.
	Dl_info info;
	if (dladdr(reinterpret_cast<void *>(&AttachGameModule), &info) && info.dli_fname)
		DllMain(Sys_GetModuleHandle(info.dli_fname), 1, nullptr);
}
} // namespace
