// The client library's entry: start-up and shutdown.
#include "client/core/hlclient.h"

#include <new>
#include <strings.h>

#include <string>

#include "client/core/classmap.h"
#include "client/core/clientexports.h"
#include "client/core/clientmode.h"
#include "client/core/clienteffectprecache.h"
#include "client/core/clientthinklist.h"
#include "client/core/convaraccessor.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/core/cliententitylist.h"
#include "client/core/receivetable.h"
#include "client/core/toolframework.h"
#include "client/animation/baseanimating.h"
#include "client/world/clientworld.h"
#include "client/world/ropemanager.h"
#include "client/effects/effectslist.h"
#include "client/effects/spritemodeldata.h"
#include "client/world/vguiscreenpanel.h"
#include "client/effects/basetempentity.h"
#include "client/effects/beams.h"
#include "client/effects/itempents.h"
#include "client/input/prediction.h"
#include "client/effects/particlemgr.h"
#include "client/effects/smokefog.h"
#include "client/game/gamerules.h"
#include "client/game/zyrmodemanager.h"
#include "client/hud/hud.h"
#include "client/hud/hudclosecaption.h"
#include "client/hud/zyrrootpanel.h"
#include "client/hud/hudmessage.h"
#include "client/input/input.h"
#include "client/input/rumble.h"
#include "client/input/keybutton.h"
#include "client/hud/zyrrootpanel.h"
#include "client/menus/panelsystem.h"
#include "panels/animationcontroller.h"
#include "panels/controls.h"
#include "client/animation/clientragdoll.h"
#include "client/physics/clientphysics.h"
#include "client/physics/physpropclientside.h"
#include "game_shared/sound/soundemittersystem.h"
#include "client/scenes/voicestatus.h"
#include "client/view/perfvisualbenchmark.h"
#include "client/view/rendertargets.h"
#include "client/view/vieweffects.h"
#include "client/view/viewpostprocess.h"
#include "client/view/viewrender.h"
#include "client/world/clientworld.h"
#include "client/world/soundscapesystem.h"
#include "game_shared/util/envwindshared.h"
#include "engine/iavi.h"
#include "engine/iclientenginetools.h"
#include "engine/idatacache.h"
#include "engine/idebugoverlay.h"
#include "engine/iefx.h"
#include "engine/iengineclient.h"
#include "engine/ienginerandom.h"
#include "engine/ienginesound.h"
#include "engine/ienginetrace.h"
#include "engine/ienginevgui.h"
#include "engine/vgui/ivguicore.h"
#include "engine/ifilesystem.h"
#include "engine/igameevents.h"
#include "engine/igameuifuncs.h"
#include "engine/iinputsystem.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialsystemstub.h"
#include "engine/icvar.h"
#include "engine/imatsystemsurface.h"
#include "engine/imdlcache.h"
#include "engine/imodelinfo.h"
#include "engine/inetworkstringtable.h"
#include "engine/iscenefilecache.h"
#include "engine/ishadowmgr.h"
#include "engine/isoundemittersystem.h"
#include "engine/ispatialpartition.h"
#include "engine/istaticpropmgr.h"
#include "engine/ivmodelrender.h"
#include "engine/ivrenderview.h"
#include "engine/viewsetup.h"
#include "game_shared/core/factorylist.h"
#include "game_shared/core/gamestringpool.h"
#include "game_shared/core/gamesystem.h"
#include "game_shared/core/modelcachelock.h"
#include "game_shared/util/screenfademessage.h"
#include "game_shared/core/usermessages.h"
#include "tier0/icommandline.h"
#include "tier0/vprof.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"
#include "vstdlib/random.h"

// Settings that travel to the server with the player's other settings; the
// client itself reads neither.
static ConVar cl_team("cl_team", "default", FCVAR_USERINFO | FCVAR_ARCHIVE, "Default team when joining a game");
static ConVar cl_class("cl_class", "default", FCVAR_USERINFO | FCVAR_ARCHIVE, "Default class when joining a game");
static ConVar showparticlecounts("showparticlecounts", "0", 0, "Display number of particles drawn per frame");

extern ConVar closecaption;
extern ConVar cl_predict;

namespace
{
CHLClient s_HLClient;

// The most particles the particle manager keeps.
// The engine panel that parents the client's panels.
constexpr int kClientPanel = 2;

// Asks the factory for a required interface and keeps it; false when the
// factory does not offer it.
template <class T>
bool Require(InterfaceFactory factory, const char *name, T *&pointer)
{
	// The factory hands back an untyped pointer and the cast checks nothing, so the name and T
	// must describe the same interface. On a miss the global is overwritten with null.
	pointer = static_cast<T *>(factory(name, nullptr));
	return pointer != nullptr;
}

// Starts as a compile-time null, before any constructor runs, so initializer entries in other
// source files can link themselves in at load whatever the order of the files.
CClientInitializer *s_pInitializers = nullptr;

// A start-up that fails after the HUD and the client mode were initialised
// leaves nothing behind: the engine unloads the library, so the mode's
// game-event listeners must leave the engine's manager and the HUD's
// elements be freed.
void AbandonModeAndHud()
{
	if (gameeventmanager)
	{
		if (auto *listener = dynamic_cast<IGameEventListener2 *>(ActiveClientMode))
			gameeventmanager->RemoveListener(listener);
	}
	// The viewport made at set-up goes with the abandoned start, then the
	// game root panel it hangs under.
	if (ActiveClientMode)
		ActiveClientMode->DestroyViewport();
	DestroyZyrRootPanel();
	gHUD.ShutdownHud();
}
} // namespace

REGISTER_INTERFACE_OBJECT(IBaseClientDLL, s_HLClient, CLIENT_DLL_INTERFACE_VERSION);

CHLClient *HLClient()
{
	return &s_HLClient;
}

CHLClient::CHLClient() : m_bLevelStarted(false)
{
}

// Each stage leans on pointers that earlier ones filled, so the steps cannot be reordered freely.
// Early failures return at once; from the moment the mode and the HUD exist, failures go through
// AbandonModeAndHud first. physicsFactory is kept in the factory list and used again by
// InitClientPhysics near the end.
bool CHLClient::InitLibrary(InterfaceFactory appSystemFactory, InterfaceFactory physicsFactory,
	CEngineGlobals *globals)
{
	if (!appSystemFactory)
		return false;

	InitMathLibrary(2.2f, 2.2f, 0.0f, 2, true, true, true, true);
	gpGlobals = globals;

	// The foundation library's own pointers; a missing one is no failure
	// here (the ones the client needs are checked below). The console
	// entries register once the console-variable interface is connected,
	// before the engine systems are.
	InterfaceFactory factories[] = {appSystemFactory};
	ConnectCoreInterfaces(factories, 1);
	ConVar_RegisterAll(&g_ConVarAccessor);
	ConnectEngineSystems(factories, 1);

	// The chain stops at the first interface the factory lacks, so the pointers named after it are
	// left as they were. Code further down calls through several of these without a null test, as
	// with soundemitterbase->Connect.
	if (!Require(appSystemFactory, VENGINE_CLIENT_INTERFACE_VERSION, engine) ||
		!Require(appSystemFactory, VENGINE_HUDMODEL_INTERFACE_VERSION, modelrender) ||
		!Require(appSystemFactory, VENGINE_EFFECTS_INTERFACE_VERSION, effects) ||
		!Require(appSystemFactory, ENGINE_TRACE_CLIENT_INTERFACE_VERSION, enginetrace) ||
		!Require(appSystemFactory, VENGINE_RENDERVIEW_INTERFACE_VERSION, render) ||
		!Require(appSystemFactory, DEBUG_OVERLAY_INTERFACE_VERSION, debugoverlay) ||
		!Require(appSystemFactory, DATACACHE_INTERFACE_VERSION, datacache) ||
		!Require(appSystemFactory, MODELCACHE_INTERFACE_VERSION, mdlcache) ||
		!Require(appSystemFactory, MODELINFO_CLIENT_INTERFACE_VERSION, modelinfoclient) ||
		!Require(appSystemFactory, ENGINE_VGUI_INTERFACE_VERSION, enginevgui) ||
		!Require(appSystemFactory, CLIENT_STRINGTABLE_INTERFACE_VERSION, networkstringtable) ||
		!Require(appSystemFactory, SPATIAL_PARTITION_INTERFACE_VERSION, partition) ||
		!Require(appSystemFactory, ENGINE_SHADOWMGR_INTERFACE_VERSION, shadowmgr) ||
		!Require(appSystemFactory, STATICPROPMGR_CLIENT_INTERFACE_VERSION, staticpropmgr) ||
		!Require(appSystemFactory, ENGINE_SOUND_CLIENT_INTERFACE_VERSION, enginesound) ||
		!Require(appSystemFactory, FILESYSTEM_INTERFACE_VERSION, g_pFullFileSystem) ||
		!Require(appSystemFactory, ENGINE_RANDOM_INTERFACE_VERSION, random_stream) ||
		!Require(appSystemFactory, VENGINE_GAMEUIFUNCS_VERSION, gameuifuncs) ||
		!Require(appSystemFactory, GAMEEVENTS_MANAGER_INTERFACE_VERSION, gameeventmanager) ||
		!Require(appSystemFactory, SOUNDEMITTERSYSTEM_INTERFACE_VERSION, soundemitterbase))
		return false;

	// This pointer is tested, not requested: the method has no Require call for it, so it has to
	// be filled by the time the connect steps above are done.
	if (!g_pColorCorrection)
		return false;

	if (!Require(appSystemFactory, INPUT_SYSTEM_INTERFACE_VERSION, g_pInputSystem) ||
		!Require(appSystemFactory, AVI_INTERFACE_VERSION, avi) ||
		!Require(appSystemFactory, SCENE_FILE_CACHE_INTERFACE_VERSION, scenefilecache))
		return false;

	FactoryList factoryList = {};
	factoryList.engineFactory = appSystemFactory;
	factoryList.physicsFactory = physicsFactory;
	FactoryList_Store(factoryList);

	if (!soundemitterbase->Connect(appSystemFactory))
		return false;

	ICommandLine *commandLine = CommandLine_Tier0();
	g_bTextMode = commandLine->FindParm("-textmode") != 0;
	g_MakingDevShots = commandLine->FindParm("-makedevshots") != 0;

	// Optional.
	g_pMaterialStub = static_cast<IMaterialSystemStub *>(appSystemFactory(MATERIAL_SYSTEM_STUB_INTERFACE_VERSION, nullptr));

	if (!g_pMaterialSystemHardwareConfig)
		return false;

	randomgaussian->AttachToStream(random_stream);

	if (!ClientInitializers_Create())
		return false;

	if (!ParticleMgr()->StartUp(kMaxParticles, g_pActiveMaterialSystem))
		return false;
	if (!StartClientPanels(appSystemFactory))
		return false;
	g_pMatSystemSurface =
		static_cast<IMatSystemSurface *>(vgui::SurfaceService()->QueryInterface(MAT_SYSTEM_SURFACE_INTERFACE_VERSION));
	if (!g_pMatSystemSurface)
	{
		DestroyZyrRootPanel();
		return false;
	}

	// Adding puts a system on the list; GameSystems_InitAll starts them further down, after the
	// mode and the HUD are up. A system added after that call would miss that pass.
	GameSystems_Add(GameStringPoolSystem());
	GameSystems_Add(GetSoundEmitterSystem());
	GameSystems_Add(ToolFrameworkClientSystem());
	GameSystems_Add(ClientLeafSystem());
	GameSystems_Add(DetailObjectSystem());
	GameSystems_Add(ViewportClientSystem());
	GameSystems_Add(GetClientEffectPrecacheSystem());
	GameSystems_Add(ClientShadowMgr());
	GameSystems_Add(ClientThinkList());
	GameSystems_Add(GetSoundscapeSystem());
	GameSystems_Add(PerfVisualBenchmark());

	// ActiveClientMode is used without a null test from the next line on, so the modes have to be
	// initialised first. The viewport is set up before the HUD, and the mode's own Initialize runs
	// after both.
	ActiveModeManager->InitializeModes();
	ActiveClientMode->SetUpViewport();
	gHUD.InitHud();
	ActiveClientMode->Initialize();

	if (!GameSystems_InitAll())
	{
		AbandonModeAndHud();
		return false;
	}

	ActiveClientMode->EnableMode();

	TheViewRender->Initialize();
	vieweffects->Init();

	C_BaseTempEntity::PrecacheAllTempEntities();
	input->InitInput();

	CreateGlobalOverlays();
	LoadSmokeFogMaterial();

	HookDeclaredUserMessages();

	CreateVoiceStatus();
	GetVoiceStatus()->Init(ClientVoiceStatusHelper(), enginevgui->GetPanel(kClientPanel));

	// This takes the physics factory, not appSystemFactory. The save blocks and the world entity
	// come after it, so a failure here has neither of them to undo.
	if (!InitClientPhysics(physicsFactory))
	{
		AbandonModeAndHud();
		return false;
	}
	AddClientSaveRestoreBlockHandlers();

	// Made last and destroyed first in ShutdownLibrary, so the subsystems set up above outlive the
	// world entity.
	CreateClientWorldEntity();
	return true;
}

// Whatever holds engine resources is torn down while the engine interfaces are still bound. The
// two disconnect calls come last because steps before them, such as releasing materials and
// shutting down the particle manager, still reach into the engine.
void CHLClient::ShutdownLibrary()
{
	DestroyClientWorldEntity();
	RemoveClientSaveRestoreBlockHandlers();
	DestroyVoiceStatus();
	ClientInitializers_Destroy();

	if (ActiveClientMode)
	{
		ActiveClientMode->DisableMode();
		ActiveClientMode->ShutDownMode();
	}
	input->ShutdownInput();

	C_BaseTempEntity::ClearDynamicList();
	ReleaseSmokeFogMaterial();

	TheViewRender->ShutDownRenderer();

	ReleasePrecachedMaterials();

	GameSystems_ShutdownAll();
	// The rules the server last named go with the library.
	delete g_pGameRules;

	gHUD.ShutdownHud();
	ShutdownClientPanels();
	ClearKeyValuesFileCache();
	// The library's last panel call: the core goes on serving the modules
	// still bound to it.
	if (vgui::IVGuiCore *core = vgui::CoreService())
		core->Shutdown();
	vgui::DisconnectControlsLibrary();

	g_pMatSystemSurface = nullptr;
	ReleaseAllRenderTargets();
	// The manager holds the engine's material system: it lets it go with the
	// other engine interfaces rather than at the library's unload, when the
	// engine may be gone.
	ParticleMgr()->ShutDown();
	// Reverse of the connect order in InitLibrary, where the core interfaces came first and the
	// engine systems after them.
	DisconnectEngineSystems();
	DisconnectCoreInterfaces();
}

void CHLClient::ReleasePrecachedMaterials()
{
	// With three materials the index runs 2, 1, 0; with none it starts at -1 and the body is
	// skipped. A material precached twice is listed twice and gives back both references.
	for (int i = m_CachedMaterials.Count() - 1; i >= 0; --i)
		m_CachedMaterials[i]->DecrementReferenceCount();
	m_CachedMaterials.RemoveAll();
}

// ---------------------------------------------------------------------------
// Levels

C_BaseEntityClassList *s_pClassLists = nullptr;

// The initialiser reads the old head before the body replaces it, so each new object goes in front
// and the last one built is cleared first. The destructor does not unlink, so an object has to
// live as long as the list is used.
C_BaseEntityClassList::C_BaseEntityClassList() : m_pNextClassList(s_pClassLists)
{
	s_pClassLists = this;
}

void CHLClient::LoadLevelBeforeEntities(const char *mapName)
{
	// A second load without an unload between returns here, and its map name is ignored.
	if (m_bLevelStarted)
		return;
	// Both flags go up before the steps below, so code they call already sees a level in progress.
	m_bLevelStarted = true;
	g_bLevelInitialized = true;
	input->OnLevelStart();
	vieweffects->ResetForLevel();
	ActiveModeManager->BeginLevel(mapName);
	C_BaseTempEntity::ClearDynamicList();
	clienteffects->ClearEffects();
	TheViewRender->OnLevelInit();
	if (g_pTempEntityManager)
		g_pTempEntityManager->LoadLevelAssets();
	ResetToneMapping(1.0f);
	GameSystems_LevelLoadBeforeEntities(mapName);
	ResetWindVelocity();

	// Prediction: off for a single player or a broadcast viewer, on
	// otherwise; a command only when the value does not fit already.
	if (engine)
	{
		// With at most 1 client and cl_predict at 1, "cl_predict 0" is sent. With 16 clients, no
		// broadcast and cl_predict at 0, it is "cl_predict 1"; with 16 and the value already 1,
		// nothing is sent. Missing globals do not count as a single player.
		const bool noPrediction = (gpGlobals && gpGlobals->m_nMaxClients <= 1) || engine->IsHLTV();
		if (noPrediction && cl_predict.GetInt() != 0)
			engine->ClientCmd("cl_predict 0");
		else if (!noPrediction && cl_predict.GetInt() == 0)
			engine->ClientCmd("cl_predict 1");
	}
	UpdateReducedViolenceForMap(mapName);
	gHUD.LevelStarted();
}

void CHLClient::LoadLevelAfterEntities()
{
	GameSystems_LevelLoadAfterEntities();
	RecreateClientSideProps();
	g_pCenterPrint->Clear();
}

void CHLClient::ShowHudText(const char *messageName)
{
	ShowHudMessageText(messageName);
}

void CHLClient::ShowSentenceCaption(int sentenceIndex)
{
	if (closecaption.GetInt() == 0 || !engine)
		return;
	// A missing element makes the cast yield null, and the engine is then not asked for the text.
	// The buffer is queued only when the engine call reports success.
	auto *element = dynamic_cast<CHudCloseCaption *>(gHUD.FindHudElement("CHudCloseCaption"));
	char text[1024];
	if (element && engine->GetSentenceCaptionText(sentenceIndex, text, sizeof(text)))
		element->QueueSentenceCaption(text);
}

void CHLClient::ShowCaption(const char *token, float duration)
{
	if (closecaption.GetInt() == 0)
		return;
	if (auto *element = dynamic_cast<CHudCloseCaption *>(gHUD.FindHudElement("CHudCloseCaption")))
		element->QueueCaptionToken(token, duration, false, false);
}

void CHLClient::UnloadLevel()
{
	// Calls without a started level stop here, so a repeated unload releases nothing twice.
	if (!m_bLevelStarted)
		return;
	m_bLevelStarted = false;
	g_bLevelInitialized = false;
	// Stays off through the teardown, so absolute placements are not worked out for entities about
	// to go. OnFrameStage turns it back on at FRAME_NET_UPDATE_END, and OnRenderStart does too.
	C_BaseEntity::SetAbsoluteRecomputeAllowed(false);
	// The game systems hear of the unload twice: here, while the entities still exist, and in
	// GameSystems_LevelUnloadAfterEntities, once the entities are released and the per-class hooks
	// have run.
	GameSystems_LevelUnloadBeforeEntities();
	RemoveAllClientSideProps();
	ActiveModeManager->EndLevel();
	if (cl_entitylist)
		cl_entitylist->ReleaseAllEntities();
	// The next link is read after the hook returns, so a hook must not delete its own list object.
	for (C_BaseEntityClassList *list = s_pClassLists; list; list = list->m_pNextClassList)
		list->ClearAtLevelUnload();
	GameSystems_LevelUnloadAfterEntities();
	TheViewRender->OnLevelShutdown();
	if (g_pTempEntityManager)
		g_pTempEntityManager->ReleaseLevel();
	g_pViewRenderBeams->RemoveAllBeams();
	ParticleMgr()->DetachAllEffects();
	// The effects still running (a tesla's splash quads) go with the level,
	// while their materials can still be released: nothing else frees them
	// before the library unloads.
	clienteffects->ClearEffects();
	StopAllRumble();
	gHUD.LevelEnded();
	g_pCenterPrint->Clear();
	g_pMessageChars->RemoveAllMessages();
	// Comes after the entities, beams and effects are gone, since those may still draw with the
	// materials. The next level precaches its own set.
	ReleasePrecachedMaterials();
	// The engine drops its string tables with the level.
	ForgetGameRulesCreationTable();
}

bool CHLClient::ResetHudForVideoMode()
{
	gHUD.InitForVideoMode();
	if (CVoiceStatus *voice = GetVoiceStatus())
		voice->VideoModeChanged();
	return true;
}

void CHLClient::ResetHud()
{
	gHUD.InitForVideoMode();
	// The time the physics carried towards its next step belongs to the
	// frames before the reset.
	if (g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->ResetSimulationClock();
}

bool CHLClient::CanRecordDemoNow(char *messageBuffer, int length)
{
	return !ActiveClientMode || ActiveClientMode->AllowsDemoRecording(messageBuffer, length);
}

void CHLClient::ProcessHudInput(bool active)
{
	if (ActiveClientMode)
		ActiveClientMode->ProcessHudInput(active);
}

void CHLClient::UpdateHud(bool active)
{
	const float frameTime = gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
	if (CVoiceStatus *voice = GetVoiceStatus())
		voice->Frame(frameTime);
	gHUD.FrameUpdate(active);
	// Bone access is open just for the game systems' update. An early return added between the two
	// calls would leave it open for whatever runs next.
	C_BaseAnimating::SetBoneAccessRights(true, false);
	GameSystems_FrameUpdateAll(frameTime);
	C_BaseAnimating::SetBoneAccessRights(false, false);
	// The controller takes the absolute time, unlike the calls above, which take the frame's
	// length. It is reached only while the panel core exists.
	if (vgui::CoreService())
		vgui::SharedAnimationController()->AdvanceTo(gpGlobals ? gpGlobals->m_flCurTime : 0.0f);
	C_BaseTempEntity::PruneDynamicList();
}

// ---------------------------------------------------------------------------
// String tables

INetworkStringTable *g_pStringTableVguiScreen = nullptr;
INetworkStringTable *g_pStringTableMaterials = nullptr;
INetworkStringTable *g_pStringTableEffectDispatch = nullptr;
INetworkStringTable *g_pStringTableInfoPanel = nullptr;
INetworkStringTable *g_pStringTableClientSideChoreoScenes = nullptr;
bool g_bLevelInitialized = false;

namespace
{
void OnMaterialAdded(void *object, INetworkStringTable *table, int index, const char *text, const void *userData)
{
	// The object is the client pointer that HookStringTable registered, so the cast relies on the
	// callback being installed with a CHLClient. A null text is dealt with in PrecacheMaterial.
	static_cast<CHLClient *>(object)->PrecacheMaterial(text);
}

// A new in-world panel type: its definition is loaded now.
void OnScreenTypeAdded(void *object, INetworkStringTable *table, int index, const char *text, const void *userData)
{
	if (text && text[0])
		LoadScreenPanelDefinition(text);
}

// A new scene: the scene-file cache loads it now.
void OnSceneAdded(void *object, INetworkStringTable *table, int index, const char *text, const void *userData)
{
	if (text && text[0] && scenefilecache)
		scenefilecache->FindOrLoadScene(text);
}
} // namespace

void CHLClient::PrecacheMaterial(const char *name)
{
	// Raised before the checks, so a name that fails to load also leads to a CacheUsedMaterials
	// pass at the end of the network update.
	m_bCacheMaterialsRequested = true;
	if (!name || !g_pActiveMaterialSystem)
		return;
	std::string base = name;
	// In "effects/spark.vmt" the ending is found at 13, which leaves "effects/spark"; a name
	// without it gives npos and is kept whole.
	const size_t vmt = base.find(".vmt");
	if (vmt != std::string::npos)
		base.resize(vmt);
	IMaterial *material = g_pActiveMaterialSystem->FindMaterial(base.c_str(), "Precached", true, nullptr);
	// The error material stands in for one that could not be found. It gets no reference and no
	// list entry, so ReleasePrecachedMaterials gives back exactly what was taken here.
	if (!material || material->IsErrorMaterial())
		return;
	material->IncrementReferenceCount();
	m_CachedMaterials.AddToTail(material);
}

void CHLClient::HookStringTable(const char *tableName)
{
	if (!tableName || !networkstringtable)
		return;
	InstallGameRulesCreationHook();
	struct Kept
	{
		const char *m_pName;
		INetworkStringTable **m_ppTable;
		StringTableChangedFn m_pfnChanged;
	};
	// Each row ties a table name to the global that keeps its pointer and to the callback for
	// changed strings. A null callback means the pointer is kept but additions are not followed.
	const Kept kept[] = {
		{"VguiScreen", &g_pStringTableVguiScreen, OnScreenTypeAdded},
		{"Materials", &g_pStringTableMaterials, OnMaterialAdded},
		{"EffectDispatch", &g_pStringTableEffectDispatch, nullptr},
		{"InfoPanel", &g_pStringTableInfoPanel, nullptr},
		{"Scenes", &g_pStringTableClientSideChoreoScenes, OnSceneAdded},
	};
	for (const Kept &entry : kept)
	{
		if (strcasecmp(tableName, entry.m_pName) != 0)
			continue;
		*entry.m_ppTable = networkstringtable->FindTable(tableName);
		// The match above ignores case, so for "materials" the caller's spelling is looked up
		// first and the row's own "Materials" second. If both miss, the global stays null and no
		// callback is set.
		if (!*entry.m_ppTable)
			*entry.m_ppTable = networkstringtable->FindTable(entry.m_pName);
		if (*entry.m_ppTable && entry.m_pfnChanged)
			(*entry.m_ppTable)->SetStringChangedCallback(this, entry.m_pfnChanged);
	}
}

void PrecacheMaterialByName(const char *name)
{
	HLClient()->PrecacheMaterial(name);
}

CClientClassRecord *CHLClient::GetClientClassList()
{
	return g_pClientClassHead;
}

namespace
{
// Switches updates of the partition's client lists off or on.
void SuppressClientPartitionLists(bool suppress)
{
	if (partition)
		partition->SuppressLists(PARTITION_CLIENT_UPDATE_LISTS, suppress);
}
} // namespace

// Some stages form pairs: absolute placements and the partition lists are frozen at
// FRAME_NET_UPDATE_START and released at FRAME_NET_UPDATE_END, and the bone access that
// OnRenderStart opens is closed at FRAME_RENDER_END. Dropping one half of a pair would leave the
// state switched for later code.
void CHLClient::OnFrameStage(int stage)
{
	// Client effects may be made again from the stage after a main scene.
	if (stage >= FRAME_START && stage <= FRAME_RENDER_END)
		SetEffectCreationAllowed(true);
	switch (stage)
	{
	case FRAME_NET_UPDATE_START:
		// Absolute placements are not recomputed, and the partition's client
		// lists not updated, while data arrives; the client's time is the
		// update's.
		C_BaseEntity::SetAbsoluteRecomputeAllowed(false);
		g_flLastReceivedTimeStamp = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
		InterpolationContext::s_flLatestNetworkTime = g_flLastReceivedTimeStamp;
		SuppressClientPartitionLists(true);
		break;
	case FRAME_NET_UPDATE_POSTDATAUPDATE_END:
		prediction->AfterEntityPacket();
		break;
	case FRAME_NET_UPDATE_END:
		if (m_bCacheMaterialsRequested)
		{
			// However many materials were precached since the last pass, the flag makes one pass
			// cover them all, and clearing it keeps later updates from repeating the work.
			m_bCacheMaterialsRequested = false;
			if (g_pActiveMaterialSystem)
				g_pActiveMaterialSystem->CacheUsedMaterials();
		}
		C_BaseEntity::SetAbsoluteRecomputeAllowed(true);
		SuppressClientPartitionLists(false);
		break;
	case FRAME_RENDER_START:
		OnRenderStart();
		break;
	case FRAME_RENDER_END:
		C_BaseAnimating::SetBoneAccessRights(false, false);
		UpdateVisibilityNotifiers();
		break;
	default:
		break;
	}
}

// The frame's preparation before the view is drawn, in one model-cache lock.
void CHLClient::OnRenderStart()
{
	CModelCacheLock lock;
	SuppressClientPartitionLists(true);
	ResetRopeFrameCounters();
	C_BaseEntity::InterpolateServerEntities();
	AdvanceBoneCacheFrame();
	C_BaseEntity::SetAbsoluteRecomputeAllowed(true);
	// Still open when the method returns; OnFrameStage closes it at FRAME_RENDER_END, so the
	// drawing between the two stages has access.
	C_BaseAnimating::SetBoneAccessRights(true, false);
	C_BaseEntity::MarkParentedEntitiesDirty();
	TheViewRender->OnRenderStart();
	UpdateClientSideAnimations();
	SuppressClientPartitionLists(false);

	// Each entity whose data changed hears of it once, now.
	ProcessDataChangedEvents();
	// The strength starts from zero each frame, so last frame's value does not carry over, and
	// whatever sets it for this frame has to do so after this line.
	SetSmokeFogStrength(0.0f);

	input->UpdateThirdPersonCamera();
	ClientThinkList()->RunThinks();
	if (cl_entitylist)
	{
		ClientEntityIterator entities;
		while (C_BaseEntity *entity = entities.Next())
			entity->SimulateFrame();
	}
	PhysicsSystem()->PhysicsSimulate();
	if (engine)
		engine->FireEvents();
	if (g_pTempEntityManager)
		g_pTempEntityManager->RunFrame();
	g_pViewRenderBeams->AdvanceBeams();
	{
		CVProfScope scope("ParticleMgr()->Update", 0, "Particle/Effect Rendering");
		ParticleMgr()->Update(gpGlobals ? gpGlobals->m_flFrameTime : 0.0f);
	}
	// Simulation and physics may have moved parents, so attached entities are placed again before
	// the visible ones are gathered.
	C_BaseEntity::RecomputeParentedEntities();
	C_BaseEntity::ToolRecordEnties();
	C_BaseEntity::AddVisibleEntities();
}

namespace
{
// Runs input work in the model cache's lock, with bones of
// normal entities allowed meanwhile.
template <class Work>
void WithInputBracket(Work work)
{
	// The lock is released by its destructor, after the access is closed. The access ends up
	// closed rather than back in its former state, so using this between OnRenderStart and
	// FRAME_RENDER_END would cut off the access that drawing relies on.
	CModelCacheLock lock;
	C_BaseAnimating::SetBoneAccessRights(true, false);
	work();
	C_BaseAnimating::SetBoneAccessRights(false, false);
}
} // namespace

void CHLClient::BuildUserCommand(int sequenceNumber, float inputSampleTime, bool active)
{
	WithInputBracket([&] { input->BuildCommand(sequenceNumber, inputSampleTime, active); });
}

void CHLClient::SampleMouseBetweenCommands(float frameTime, bool active)
{
	WithInputBracket([&] { input->SampleMouseExtra(frameTime, active); });
}

void CHLClient::ActivateMouse()
{
	input->ActivateMouse();
}

void CHLClient::DeactivateMouse()
{
	input->DeactivateMouse();
}

void CHLClient::ReportMouseButtons(int bits)
{
	input->ReportMouseButtons(bits, 0);
}

void CHLClient::AccumulateMouse()
{
	input->AccumulateMouse();
}

void CHLClient::ClearMouseState()
{
	input->ClearMouseState();
}

bool CHLClient::IsButtonDown(const char *name, bool &down)
{
	KeyButton *button = input->FindButton(name);
	// For an unknown name the caller's value in down is left as it was.
	if (!button)
		return false;
	// The state is a set of bits; the mask picks out the held one, so the others do not affect the
	// answer.
	down = (button->state & KEY_HELD) != 0;
	return true;
}

int CHLClient::FilterKeyEvent(int down, int keyNumber, const char *binding)
{
	return input->FilterKeyEvent(down, keyNumber, binding);
}

bool CHLClient::WriteUserCommandDelta(CBitWriter *buffer, int from, int to, bool isNewCommand)
{
	return input->WriteCommandDelta(buffer, from, to, isNewCommand);
}

void CHLClient::EncodeUserCommand(CBitWriter *buffer, int slot)
{
	input->EncodeCommand(buffer, slot);
}

void CHLClient::DecodeUserCommand(CBitReader *buffer, int slot)
{
	input->DecodeCommand(buffer, slot);
}

void CHLClient::RenderFrame(const ClientRect &rect)
{
	if (rect.width != 0 && rect.height != 0)
		TheViewRender->Render(rect);
}

void CHLClient::RenderViewSetup(const CViewSetupRecord &view, int clearFlags, bool drawViewModel)
{
	TheViewRender->RenderView(view, clearFlags, drawViewModel);
}

void CHLClient::StartScreenFade(ScreenFadeRecord *fade)
{
	if (fade)
		vieweffects->HandleFade(*fade);
}

void CHLClient::WriteSaveScreenshot(const char *fileName)
{
	TheViewRender->WriteSaveScreenshot(fileName);
}

void CHLClient::WriteSaveScreenshotSized(const char *fileName, int width, int height)
{
	TheViewRender->WriteSaveScreenshotOfSize(fileName, width, height);
}

void CHLClient::RenderViewWithFlags(const CViewSetupRecord &view, int drawFlags)
{
	TheViewRender->RenderViewWithDrawFlags(view, 0, drawFlags);
}

bool CHLClient::CopyCurrentViewSetup(CViewSetupRecord &out)
{
	// Copies the whole record, so later changes to the main view do not reach the caller. The
	// pointer is used without a test, so the view renderer must have a main view by the time this
	// is called.
	out = *TheViewRender->GetMainView();
	return true;
}

CUtlVector<CBaseHandle> &RestoredEntities()
{
	// Built on the first call, so code in other files can fill the list whatever the load order;
	// the same list is returned each time.
	static CUtlVector<CBaseHandle> s_Restored;
	return s_Restored;
}

void CHLClient::NotifyEntitiesRestored()
{
	CUtlVector<CBaseHandle> &restored = RestoredEntities();
	for (int i = 0; i < restored.Count(); ++i)
	{
		if (C_BaseEntity *entity = ResolveClientHandle(restored[i]))
		{
			CModelCacheLock lock;
			entity->UpdatePartitionEntry();
		}
	}
	restored.Purge();
}

// A notifier not found in the visible set during the frame is told once that
// it left it; one found is cleared for the next frame.
void CHLClient::UpdateVisibilityNotifiers()
{
	if (!cl_entitylist)
		return;
	CUtlLinkedList<PVSNotifierRecord, unsigned short> &notifiers = cl_entitylist->GetPVSNotifiers();
	// Next(i) is read after the notifier has run, so a notifier must not take its own record off
	// the list from within VisibilityChanged.
	for (unsigned short i = notifiers.Head(); i != notifiers.InvalidIndex(); i = notifiers.Next(i))
	{
		PVSNotifierRecord &record = notifiers[i];
		// Seen in frame 1, a record holds both bits: INPVS_THISFRAME is cleared and INPVS_YES
		// stays. Not seen in frame 2, it holds INPVS_YES alone, which is cleared, and the notifier
		// is told false. In frame 3 neither bit is set and the record is skipped here.
		if (!(record.m_InPVSStatus & INPVS_YES))
			continue;
		if (record.m_InPVSStatus & INPVS_THISFRAME)
			record.m_InPVSStatus &= ~INPVS_THISFRAME;
		else
		{
			record.m_InPVSStatus &= ~INPVS_YES;
			if (record.m_pNotifier)
				record.m_pNotifier->VisibilityChanged(false);
		}
	}
}

bool CHLClient::RouteUserMessage(int messageType, CBitReader &message)
{
	return g_pUserMessageRegistry->DispatchUserMessage(messageType, message);
}

StandardReceiveProxies *CHLClient::GetRecvProxyTable()
{
	return &g_StandardReceiveProxies;
}

// ---------------------------------------------------------------------------
// The initializer list

CClientInitializer::CClientInitializer(void **place, ClientInitializerCreateFn create,
	ClientInitializerDestroyFn destroy)
	: m_pPlace(place), m_pCreate(create), m_pDestroy(destroy), m_pNext(s_pInitializers)
{
	// Entries go in at the head, so the list runs from the last one constructed to the first, and
	// objects are created in that order.
	s_pInitializers = this;
}

bool ClientInitializers_Create()
{
	for (CClientInitializer *entry = s_pInitializers; entry; entry = entry->m_pNext)
	{
		void *object = entry->m_pCreate();
		// An entry without a place is run for its effect alone: its result is dropped, and a null
		// result is no failure.
		if (!entry->m_pPlace)
			continue;
		*entry->m_pPlace = object;
		if (!object)
		{
			// That walk covers the whole list, entries not reached yet included, so their places
			// have to start out null to be skipped.
			ClientInitializers_Destroy();
			return false;
		}
	}
	return true;
}

void ClientInitializers_Destroy()
{
	for (CClientInitializer *entry = s_pInitializers; entry; entry = entry->m_pNext)
	{
		if (!entry->m_pPlace)
			continue;
		// The place is cleared after the destroy, so a second walk, as after a failed create and
		// again at shutdown, does not destroy an object twice.
		if (*entry->m_pPlace)
			entry->m_pDestroy(*entry->m_pPlace);
		*entry->m_pPlace = nullptr;
	}
}

void CHLClient::UpdateVoiceStatus(int entityIndex, int talking)
{
	if (CVoiceStatus *voice = GetVoiceStatus())
		voice->UpdateSpeakerStatus(entityIndex, talking != 0);
}

void CHLClient::InitSpriteModel(EngineModel *model, void *data)
{
	if (!model || !data)
		return;
	// Placement new builds the record inside the engine's block and allocates nothing for it, so
	// the block must be aligned for the type and hold at least GetSpriteDataSize() bytes.
	CSpriteModelData *sprite = new (data) CSpriteModelData();
	sprite->LoadFromFile(modelinfoclient ? modelinfoclient->GetModelName(model) : "");
}

void CHLClient::ShutdownSpriteModel(EngineModel *model)
{
	if (!model || !modelinfoclient)
		return;
	// The cast checks nothing: the model's extra data has to be the block that InitSpriteModel
	// filled. A model without such data is passed over.
	if (auto *sprite = static_cast<CSpriteModelData *>(modelinfoclient->GetModelExtraData(model)))
		sprite->Release();
}

int CHLClient::GetSpriteDataSize()
{
	return static_cast<int>(sizeof(CSpriteModelData));
}
