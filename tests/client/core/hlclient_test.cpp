// The client library's start-up and shutdown against the engine host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/animation/baseanimating.h"
#include "calljournalnames.h"
#include "fakeengineclient.h"
#include "client/core/calljournal.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/smokefog.h"
#include "client/scenes/voicestatus.h"
#include "client/physics/clientphysics.h"
#include "client/core/entity/baseentity.h"
#include "client/core/clientmode.h"
#include "client/core/hlclient.h"
#include "client/effects/basetempentity.h"
#include "client/effects/effectslist.h"
#include "client/effects/spritemodeldata.h"
#include "client/hud/panelmetaclassmgr.h"
#include "client/core/receivetable.h"
#include "client/input/input.h"
#include "client/view/viewrender.h"
#include "engine/viewsetup.h"
#include "client/view/vieweffects.h"
#include "game_shared/util/screenfademessage.h"
#include "memoryfilesystem.h"
#include "spewcapture.h"
#include "panels/animationcontroller.h"
#include "engine/icvar.h"
#include "game_shared/core/gamestringpool.h"
#include "game_shared/core/gamesystem.h"
#include "game_shared/util/envwindshared.h"
#include "host/core/clientservices.h"
#include "host/core/enginehost.h"
#include "host/core/hostservices.h"
#include "host/core/stringtables.h"
#include "host/world/spatialpartition.h"
#include "panels/controls.h"
#include "tier0/icommandline.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

extern ConVar cl_predict;

namespace
{

// What start-up asks the app-system factory for, in order: the foundation
// library's ten, the twenty the client requires, then the input system,
// the video interface and the scene-file cache.
const Names kFoundationNames = {"VEngineCvar003", "VDataModelVersion001", "VDmElementFrameworkVersion001",
	"VFileSystem017", "VMaterialSystem076", "InputSystemVersion001", "NetworkSystemVersion001",
	"MaterialSystemHardwareConfig012", "DebugTextureInfo001", "COLORCORRECTION_VERSION_1"};
const Names kRequiredNames = {"VEngineClient012", "VEngineModel012", "VEngineEffects001", "EngineTraceClient003",
	"VEngineRenderView012", "VDebugOverlay003", "VDataCache003", "MDLCache004", "VModelInfoClient003",
	"VEngineVGui001", "VEngineClientStringTable001", "SpatialPartition001", "VEngineShadowMgr002",
	"StaticPropMgrClient004", "IEngineSoundClient003", "VFileSystem017", "VEngineRandom001",
	"VENGINE_GAMEUIFUNCS_VERSION004", "GAMEEVENTSMANAGER002", "VSoundEmitter002"};
const Names kLaterNames = {"InputSystemVersion001", "VAvi001", "SceneFileCache001"};
// The panel layer's start-up: the controls library's eight services, then
// the internal input interface.
const Names kPanelNames = {"VGUI_ivgui007", "VGUI_Panel009", "VGUI_Surface030", "VGUI_Scheme010", "VGUI_System010",
	"VGUI_Input005", "VGUI_Localize003", "VFileSystem017", "VGUI_InputInternal001"};


// Records, when it starts, whether the developer-screenshot flag was set.
class CFlagProbe : public CAutoGameSystem
{
public:
	CFlagProbe() : CAutoGameSystem("probe") {}
	bool InitSystem() override
	{
		m_bSawDevShots = g_MakingDevShots;
		return true;
	}
	bool m_bSawDevShots = false;
};

// Every test starts the real client entry against a host of its own, in a
// fresh game-system registry, and leaves the console registry and the
// command line as it found them.
class HLClientTest : public testing::Test
{
protected:
	void SetUp() override
	{
		CallJournal_Clear();
		for (ConCommandBase *e = ConCommandBase::GetRegistrationListHead(); e; e = e->GetNext())
			m_Listed.push_back(e);
		m_CommandLine = CommandLine_Tier0()->GetCmdLine();
	}
	void TearDown() override
	{
		ConVar_RegisterAll(nullptr);
		GetCVarIF()->UnregisterConCommandsWithFlags(FCVAR_CLIENTDLL);
		for (size_t i = 0; i + 1 < m_Listed.size(); ++i)
			m_Listed[i]->SetNext(m_Listed[i + 1]);
		CommandLine_Tier0()->CreateCmdLine(m_CommandLine.c_str());
		DisconnectEngineSystems();
		DisconnectCoreInterfaces();
		CallJournal_Clear();
		// The library's bindings name this test's host, which is gone: the
		// entities later tests make must not reach it.
		engine = nullptr;
		modelrender = nullptr;
		effects = nullptr;
		enginetrace = nullptr;
		render = nullptr;
		debugoverlay = nullptr;
		datacache = nullptr;
		mdlcache = nullptr;
		modelinfoclient = nullptr;
		enginevgui = nullptr;
		networkstringtable = nullptr;
		partition = nullptr;
		shadowmgr = nullptr;
		staticpropmgr = nullptr;
		enginesound = nullptr;
		random_stream = nullptr;
		gameuifuncs = nullptr;
		gameeventmanager = nullptr;
		soundemitterbase = nullptr;
		gpGlobals = nullptr;
		physics = nullptr;
		physprops = nullptr;
		physcollision = nullptr;
		// Nor may the panel services (the mouse asks the surface for the
		// cursor in later tests).
		vgui::ConnectControlsLibrary("CLIENT", nullptr, 0);
		// A frame stage or level end left placements frozen: later tests
		// move entities outside any frame.
		C_BaseEntity::SetAbsoluteRecomputeAllowed(true);
	}

	static bool Start(CEngineHost &host)
	{
		return HLClient()->InitLibrary(CEngineHost::ClientFactory, CEngineHost::ClientPhysicsFactory,
			&host.GetClientGlobals());
	}

	// A table in the client's string-table container, as the engine makes
	// one when the server's arrives.
	static INetworkStringTable *CreateClientTable(const char *name, int maxEntries)
	{
		CNetworkStringTableContainer &tables = *static_cast<CNetworkStringTableContainer *>(
			static_cast<INetworkStringTableContainer *>(networkstringtable));
		tables.SetAllowCreation(true);
		INetworkStringTable *table = tables.CreateStringTable(name, maxEntries);
		tables.SetAllowCreation(false);
		return table;
	}

	std::vector<ConCommandBase *> m_Listed;
	std::string m_CommandLine;
};
} // namespace

TEST_F(HLClientTest, StartsInTheFixedOrderAndStopsInReverse)
{
	CEngineHost host;
	CGameSystemRegistryTestScope registry;
	ASSERT_TRUE(Start(host));

	EXPECT_EQ(host.GetClientRequests(),
		Concat({kFoundationNames, kRequiredNames, kLaterNames, {"VMaterialSystemStub001"}, kPanelNames,
			{"VCLIENTENGINETOOLS001", "VPhysics031", "VPhysicsSurfaceProps001", "VPhysicsCollision007"}}));
	EXPECT_EQ(gpGlobals, &host.GetClientGlobals());
	EXPECT_TRUE(gpGlobals->m_bClient);
	EXPECT_NE(g_pMatSystemSurface, nullptr);
	EXPECT_NE(g_pMaterialStub, nullptr);

	// The eleven systems, the string pool first, start between the client
	// mode's initialisation and its enabling.
	const Names systems = {"CGameStringPool", "CSoundEmitterSystem", "CToolFrameworkClient", "CClientLeafSystem",
		"DetailObjectSystem", "CViewportClientSystem", "CCLientEffectPrecacheSystem", "CCLientShadowMgr",
		"CClientThinkList", "C_SoundScapeSystem", "CPerfVisualBenchmark"};
	ASSERT_EQ(registry.SystemCount(), 11);
	EXPECT_EQ(registry.SystemAt(0), GameStringPoolSystem());
	EXPECT_EQ(GameStringPoolSystem(), static_cast<IGameSystem *>(GetGameStringPool()));
	for (int i = 0; i < 11; ++i)
		EXPECT_STREQ(registry.SystemAt(i)->GetSystemName(), systems[i].c_str());
	EXPECT_EQ(Journal(),
		(Names{"CParticleMgr::StartUp", "StartClientPanels", "ClientModeShared::Initialize",
			"CClientLeafSystem::InitSystem", "CDetailObjectSystem::InitSystem", 			"CClientShadowMgr::InitSystem", "CPerfVisualBenchmark::InitSystem",
			"ClientModeShared::EnableMode", "CViewRenderBeams::StartUp",
			"CInput::InitInput", "CreateGlobalOverlays", "LoadSmokeFogMaterial",
			"CreateClientWorldEntity"}));

	// The engine's questions answered now.
	EXPECT_EQ(HLClient()->GetRecvProxyTable(), &g_StandardReceiveProxies);
	EXPECT_EQ(HLClient()->GetSpriteDataSize(), static_cast<int>(sizeof(CSpriteModelData)));

	CallJournal_Clear();
	EXPECT_EQ(host.GetVGui().ShutdownCallCount(), 0);
	HLClient()->ShutdownLibrary();
	// The panel core hears the library's shutdown once, as its last call.
	EXPECT_EQ(host.GetVGui().ShutdownCallCount(), 1);
	EXPECT_EQ(vgui::CoreService(), nullptr);
	EXPECT_EQ(Journal(),
		(Names{"DestroyClientWorldEntity", "ClientModeShared::DisableMode",
			"ClientModeShared::ShutDownMode", "CInput::ShutdownInput",
			"ReleaseSmokeFogMaterial", "CViewRenderBeams::ShutDown",
			"CPerfVisualBenchmark::ShutdownSystem",
			"CClientShadowMgr::ShutdownSystem", 			"CDetailObjectSystem::ShutdownSystem", "CClientLeafSystem::ShutdownSystem", "ShutdownClientPanels"}));
	EXPECT_EQ(g_pMatSystemSurface, nullptr);
	EXPECT_EQ(g_pCVar, nullptr);
	EXPECT_EQ(g_pActiveMaterialSystem, nullptr);
}

TEST_F(HLClientTest, WithoutTheVideoInterfaceStartUpEndsAfterTheInputSystem)
{
	CEngineHost host;
	host.OmitInterface("VAvi001");
	CGameSystemRegistryTestScope registry;

	EXPECT_FALSE(Start(host));
	EXPECT_EQ(host.GetClientRequests(), Concat({kFoundationNames, kRequiredNames, {"InputSystemVersion001", "VAvi001"}}));
	// The twenty and the input system are kept; nothing started. (The
	// console entries registered before the engine interfaces were taken.)
	EXPECT_NE(engine, nullptr);
	EXPECT_NE(soundemitterbase, nullptr);
	EXPECT_NE(g_pInputSystem, nullptr);
	EXPECT_EQ(avi, nullptr);
	EXPECT_TRUE(Journal().empty());
	EXPECT_EQ(registry.SystemCount(), 0);
}

TEST_F(HLClientTest, EachRequiredPieceEndsStartUpAtItsStep)
{
	const struct
	{
		const char *omitted;
		bool starts;
		Names lastRequests;   // the tail of what was asked
		const char *lastCall; // the last call journaled ("" for none)
	} cases[] = {
		{"VEngineShadowMgr002", false, {"SpatialPartition001", "VEngineShadowMgr002"}, ""},
		{"COLORCORRECTION_VERSION_1", false, {"GAMEEVENTSMANAGER002", "VSoundEmitter002"}, ""},
		{"MaterialSystemHardwareConfig012", false, {"SceneFileCache001", "VMaterialSystemStub001"}, ""},
		// The tool framework's game system refuses to start.
		{"VCLIENTENGINETOOLS001", false, {"VGUI_InputInternal001", "VCLIENTENGINETOOLS001"},
			"ClientModeShared::Initialize"},
		// The panel layer: a missing service or internal input ends start-up there.
		{"VGUI_Scheme010", false, {"VGUI_Localize003", "VFileSystem017"}, "StartClientPanels"},
		{"VGUI_ivgui007", false, {"VGUI_Localize003", "VFileSystem017"}, "StartClientPanels"},
		{"VGUI_InputInternal001", false, {"VFileSystem017", "VGUI_InputInternal001"}, "StartClientPanels"},
		{"VPhysicsCollision007", false, {"VPhysicsSurfaceProps001", "VPhysicsCollision007"}, "LoadSmokeFogMaterial"},
		// The stub is optional.
		{"VMaterialSystemStub001", true, {"VPhysicsSurfaceProps001", "VPhysicsCollision007"},
			"CreateClientWorldEntity"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.omitted);
		CEngineHost host;
		host.OmitInterface(c.omitted);
		CGameSystemRegistryTestScope registry;
		CallJournal_Clear();
		// The engine unloads a library whose start-up failed; the pointers
		// the foundation library fills only while unset start empty again.
		DisconnectEngineSystems();
		DisconnectCoreInterfaces();

		EXPECT_EQ(Start(host), c.starts);
		const Names &requests = host.GetClientRequests();
		ASSERT_GE(requests.size(), c.lastRequests.size());
		EXPECT_EQ(Names(requests.end() - static_cast<ptrdiff_t>(c.lastRequests.size()), requests.end()),
			c.lastRequests);
		const Names journal = Journal();
		EXPECT_EQ(journal.empty() ? "" : journal.back(), std::string(c.lastCall));
		if (c.starts)
		{
			EXPECT_EQ(g_pMaterialStub, nullptr);
			HLClient()->ShutdownLibrary();
		}
		else
		{
			// The unloaded library's renderer and voice status would be gone
			// with it: here they give this host's materials back before the
			// host goes.
			TheViewRender->ShutDownRenderer();
			ReleaseSmokeFogMaterial();
			DestroyVoiceStatus();
		}
	}
}

TEST_F(HLClientTest, TheCommandLineFlagsAreSetBeforeAnyGameSystemStarts)
{
	CommandLine_Tier0()->CreateCmdLine("zyrhost -makedevshots -textmode");
	CEngineHost host;
	CGameSystemRegistryTestScope registry;
	CFlagProbe probe;
	ASSERT_TRUE(Start(host));
	EXPECT_TRUE(probe.m_bSawDevShots);
	EXPECT_TRUE(g_bTextMode);
	EXPECT_EQ(Journal()[1], "StartClientPanels (text mode)");
	HLClient()->ShutdownLibrary();

	CommandLine_Tier0()->CreateCmdLine("zyrhost");
	CGameSystemRegistryTestScope again;
	CFlagProbe quiet;
	ASSERT_TRUE(Start(host));
	EXPECT_FALSE(quiet.m_bSawDevShots);
	EXPECT_FALSE(g_bTextMode);
	HLClient()->ShutdownLibrary();
}

TEST(ClientExports, SharedAppSystemsAndTheVoiceHelperAnswerTheirFixedRows)
{
	auto *appSystems = static_cast<IClientDLLSharedAppSystems *>(CreateInterface(CLIENT_DLL_SHARED_APPSYSTEMS, nullptr));
	ASSERT_NE(appSystems, nullptr);
	ASSERT_EQ(appSystems->Count(), 2);
	EXPECT_STREQ(appSystems->GetDllName(0), "soundemittersystem.dll");
	EXPECT_STREQ(appSystems->GetInterfaceName(0), "VSoundEmitter002");
	EXPECT_STREQ(appSystems->GetDllName(1), "scenefilecache.dll");
	EXPECT_STREQ(appSystems->GetInterfaceName(1), "SceneFileCache001");
	EXPECT_EQ(appSystems->GetDllName(2), nullptr);

	// Everything the library registers under a name answers it.
	for (const char *name : {"VClient013", "GameClientExports001", "VClientDllSharedAppSystems001",
			 "VClientEntityList003"})
		EXPECT_NE(CreateInterface(name, nullptr), nullptr) << name;
}

// The engine asks whether a demo may be recorded now: the active mode
// decides, given the engine's message buffer; without a mode it may.
TEST(ClientExports, TheActiveModeDecidesWhetherADemoMayBeRecorded)
{
	class CRefusingMode final : public ClientModeShared
	{
	public:
		bool AllowsDemoRecording(const void *message, int length) override
		{
			m_pMessage = message;
			m_nLength = length;
			return false;
		}
		const void *m_pMessage = nullptr;
		int m_nLength = 0;
	};
	CRefusingMode refusing;
	IClientMode *before = ActiveClientMode;
	char message[64] = {};
	ActiveClientMode = &refusing;
	EXPECT_FALSE(HLClient()->CanRecordDemoNow(message, sizeof(message)));
	EXPECT_EQ(refusing.m_pMessage, message);
	EXPECT_EQ(refusing.m_nLength, 64);
	ActiveClientMode = nullptr;
	EXPECT_TRUE(HLClient()->CanRecordDemoNow(message, sizeof(message)));
	ActiveClientMode = before;
}

TEST_F(HLClientTest, LevelHooksRunOncePerLevelAndTheUnloadReleasesTheEntities)
{
	CEngineHost host;
	CGameSystemRegistryTestScope registry;
	ASSERT_TRUE(Start(host));
	host.GetClientEngineTools().ClearEvents();

	HLClient()->LoadLevelBeforeEntities("test_room");
	HLClient()->LoadLevelBeforeEntities("test_room");
	EXPECT_TRUE(HLClient()->IsLevelStarted());
	EXPECT_EQ(host.GetClientEngineTools().GetEvents(), Names{"LevelStartBeforeEntities"});
	IClientNetworkable *entity = C_BaseEntity::CreateNetworked(5, 1);
	ASSERT_EQ(cl_entitylist->GetNetworkableAt(5), entity);

	HLClient()->UnloadLevel();
	HLClient()->UnloadLevel();
	EXPECT_FALSE(HLClient()->IsLevelStarted());
	EXPECT_EQ(cl_entitylist->GetNetworkableAt(5), nullptr);
	EXPECT_EQ(host.GetClientEngineTools().GetEvents(),
		(Names{"LevelStartBeforeEntities", "LevelEndBeforeEntities", "LevelEndAfterEntities"}));
	HLClient()->ShutdownLibrary();
}

TEST_F(HLClientTest, ALevelStartSwitchesPredictionOffForOnePlayerOrABroadcastViewerAndOnOtherwise)
{
	CEngineHost host;
	CGameSystemRegistryTestScope registry;
	ASSERT_TRUE(Start(host));
	ConVar *predict = &cl_predict;
	const int predictBefore = cl_predict.GetInt();
	IEngineClient *hostEngine = engine;
	struct Case
	{
		int m_nMaxClients;
		bool m_bHLTV;
		int m_nPredict;
		const char *m_pCommand; // null: none sent
	};
	const Case cases[] = {
		{1, false, 1, "cl_predict 0"},
		{1, false, 0, nullptr},
		{8, false, 0, "cl_predict 1"},
		{8, false, 1, nullptr},
		{8, true, 1, "cl_predict 0"},
		{8, true, 0, nullptr},
	};
	for (const Case &c : cases)
	{
		CFakeEngineClient fake;
		fake.m_bHLTV = c.m_bHLTV;
		engine = &fake;
		gpGlobals->m_nMaxClients = c.m_nMaxClients;
		predict->SetIntValue(c.m_nPredict);
		HLClient()->LoadLevelBeforeEntities("test_room");
		engine = hostEngine;
		HLClient()->UnloadLevel();
		const std::vector<std::string> expected =
			c.m_pCommand ? std::vector<std::string>{c.m_pCommand} : std::vector<std::string>{};
		EXPECT_EQ(fake.m_ClientCommands, expected) << c.m_nMaxClients << " players, broadcast " << c.m_bHLTV
												   << ", cl_predict " << c.m_nPredict;
	}
	cl_predict.SetIntValue(predictBefore);
	HLClient()->ShutdownLibrary();
}

TEST_F(HLClientTest, TheKeptTablesAreFoundWhateverTheCaseOfTheirName)
{
	CEngineHost host;
	CGameSystemRegistryTestScope registry;
	ASSERT_TRUE(Start(host));
	INetworkStringTable *materials = CreateClientTable("Materials", 4);
	ASSERT_NE(materials, nullptr);
	HLClient()->HookStringTable("materials");
	EXPECT_EQ(g_pStringTableMaterials, materials);
	// Another name keeps nothing.
	HLClient()->HookStringTable("Decals");
	EXPECT_EQ(g_pStringTableVguiScreen, nullptr);
	EXPECT_EQ(g_pStringTableInfoPanel, nullptr);
	HLClient()->ShutdownLibrary();
	g_pStringTableMaterials = nullptr;
}

namespace
{
// An entity that notes, in the call journal, its data-changed call (with
// the phase it came in: partition lists on, bones of normal entities
// allowed, absolute placements recomputed) and its frame's simulation.
class CFrameProbe : public C_BaseEntity
{
public:
	void OnDataChanged(int updateType) override
	{
		C_BaseEntity::OnDataChanged(updateType);
		CallJournal_RecordFrame("OnDataChanged");
		m_nListsOffAtChange = partition->GetSuppressedLists();
		m_bBonesAtChange = C_BaseAnimating::IsBoneAccessAllowed(false) && !C_BaseAnimating::IsBoneAccessAllowed(true);
		m_bRecomputeAtChange = IsAbsoluteRecomputeAllowed();
	}
	void SimulateFrame() override { CallJournal_RecordFrame("SimulateFrame"); }
	void UpdatePartitionEntry() override { ++m_nPartitionUpdates; }

	int m_nListsOffAtChange = -1;
	bool m_bBonesAtChange = false;
	bool m_bRecomputeAtChange = false;
	int m_nPartitionUpdates = 0;
};

// A view that notes which partition lists were off when it started.
class CProbeView : public CViewRender
{
public:
	void OnRenderStart() override
	{
		CallJournal_RecordFrame("CViewRender::OnRenderStart");
		m_nListsOff = partition->GetSuppressedLists();
	}
	int m_nListsOff = -1;
};
} // namespace

TEST_F(HLClientTest, TheFrameStagesRunTheirStepsInOrder)
{
	CEngineHost host;
	CGameSystemRegistryTestScope registry;
	ASSERT_TRUE(Start(host));
	CProbeView probeView;
	IViewRender *savedView = TheViewRender;
	TheViewRender = &probeView;
	CFrameProbe *entity = new CFrameProbe;
	entity->InitNetworkedEntity(5, 1);
	const int boneFrame = GetBoneCacheFrame();

	CallJournal_Clear();
	CallJournal_RecordFrames(true);
	HLClient()->OnFrameStage(FRAME_NET_UPDATE_START);
	EXPECT_EQ(partition->GetSuppressedLists(), 0xAC);
	EXPECT_FALSE(C_BaseEntity::IsAbsoluteRecomputeAllowed());
	EXPECT_TRUE(QueueDataChangedEvent(entity, DATA_UPDATE_CREATED, &entity->m_DataChangeEventRef));
	HLClient()->OnFrameStage(FRAME_NET_UPDATE_POSTDATAUPDATE_START);
	HLClient()->OnFrameStage(FRAME_NET_UPDATE_POSTDATAUPDATE_END);
	EXPECT_EQ(Journal(), Names{"CPrediction::AfterEntityPacket"});
	HLClient()->OnFrameStage(FRAME_NET_UPDATE_END);
	EXPECT_EQ(partition->GetSuppressedLists(), 0);
	EXPECT_TRUE(C_BaseEntity::IsAbsoluteRecomputeAllowed());

	CallJournal_Clear();
	CallJournal_RecordFrames(true);
	const int fired = host.GetEngineClient().FireEventsCalls();
	HLClient()->OnFrameStage(FRAME_RENDER_START);
	EXPECT_EQ(Journal(),
		(Names{"ResetRopeFrameCounters", "AdvanceBoneCacheFrame", "CViewRender::OnRenderStart",
			"UpdateClientSideAnimations", "OnDataChanged", "SetSmokeFogStrength",
			"SimulateFrame", "PhysicsSimulate",
			"CViewRenderBeams::AdvanceBeams", "CParticleMgr::Update", "C_BaseEntity::ToolRecordEnties",
			"C_BaseEntity::AddVisibleEntities"}));
	// The view starts with the client lists off; the data-changed pass runs
	// with them on, with bones of normal entities allowed and placements
	// recomputed.
	EXPECT_EQ(probeView.m_nListsOff, 0xAC);
	EXPECT_EQ(entity->m_nListsOffAtChange, 0);
	EXPECT_TRUE(entity->m_bBonesAtChange);
	EXPECT_TRUE(entity->m_bRecomputeAtChange);
	EXPECT_EQ(GetBoneCacheFrame(), boneFrame + 1);
	EXPECT_EQ(host.GetEngineClient().FireEventsCalls(), fired + 1);
	EXPECT_EQ(partition->GetSuppressedLists(), 0);

	// Render end takes bone access away; a stage out of range does nothing.
	HLClient()->OnFrameStage(FRAME_RENDER_END);
	EXPECT_FALSE(C_BaseAnimating::IsBoneAccessAllowed(false));
	CallJournal_Clear();
	CallJournal_RecordFrames(true);
	HLClient()->OnFrameStage(7);
	HLClient()->OnFrameStage(-1);
	EXPECT_TRUE(Journal().empty());

	TheViewRender = savedView;
	entity->ReleaseObject();
	HLClient()->ShutdownLibrary();
}

TEST_F(HLClientTest, RestoredEntitiesThatStillExistAreFiledAgain)
{
	CEngineHost host;
	CGameSystemRegistryTestScope registry;
	ASSERT_TRUE(Start(host));
	CFrameProbe *kept = new CFrameProbe;
	kept->InitNetworkedEntity(5, 1);
	CFrameProbe *gone = new CFrameProbe;
	gone->InitNetworkedEntity(6, 1);
	RestoredEntities().AddToTail(kept->GetRefEHandle());
	RestoredEntities().AddToTail(gone->GetRefEHandle());
	gone->ReleaseObject();

	HLClient()->NotifyEntitiesRestored();
	EXPECT_EQ(kept->m_nPartitionUpdates, 1);
	EXPECT_EQ(RestoredEntities().Count(), 0);
	HLClient()->NotifyEntitiesRestored();
	EXPECT_EQ(kept->m_nPartitionUpdates, 1);
	kept->ReleaseObject();
	HLClient()->ShutdownLibrary();
}

namespace
{
// Makes plain panels for in-world screen types and counts those alive.
class CCountingScreenFactory final : public IPanelFactory
{
public:
	class CCountedPanel final : public vgui::Panel
	{
	public:
		CCountedPanel(CCountingScreenFactory &factory, const char *name) : vgui::Panel(nullptr, name), m_Factory(factory)
		{
			++m_Factory.m_nAlive;
		}
		~CCountedPanel() override
		{
			m_Factory.m_nDrawOrder = vgui::PanelService()->GetZPos(GetEnginePanel());
			--m_Factory.m_nAlive;
		}

	private:
		CCountingScreenFactory &m_Factory;
	};

	vgui::Panel *CreatePanel(const char *metaClassName, KeyValues *, void *, vgui::Panel *parent) override
	{
		m_Made.push_back(metaClassName);
		EXPECT_EQ(parent, nullptr);
		return new CCountedPanel(*this, metaClassName);
	}
	Names m_Made;
	int m_nAlive = 0;
	int m_nDrawOrder = -1;
};

// Gives the library's panel meta-class manager these screen definitions.
void LoadScreenDefinitions(const char *text)
{
	CMemoryFileSystem files;
	files.AddFile("hlclient_test_screens.txt", text);
	IFileSystem *before = g_pFullFileSystem;
	g_pFullFileSystem = &files;
	GetPanelMetaClassManager()->LoadDefinitionFile("hlclient_test_screens.txt");
	g_pFullFileSystem = before;
}
} // namespace

TEST_F(HLClientTest, NewScreenTypesAndScenesAreLoadedAsTheirTablesGrow)
{
	CEngineHost host;
	CGameSystemRegistryTestScope registry;
	ASSERT_TRUE(Start(host));
	INetworkStringTable *screens = CreateClientTable("VguiScreen", 8);
	INetworkStringTable *scenes = CreateClientTable("Scenes", 8);
	HLClient()->HookStringTable("VguiScreen");
	HLClient()->HookStringTable("Scenes");
	EXPECT_EQ(g_pStringTableVguiScreen, screens);
	EXPECT_EQ(g_pStringTableClientSideChoreoScenes, scenes);

	// A new screen type's panel is made once (draw order 100, no parent) and
	// let go at once, so that what its definition names is loaded early.
	static CCountingScreenFactory s_ScreenFactory; // the manager keeps it for its life
	s_ScreenFactory.m_Made.clear(); // what an earlier run of the test made
	GetPanelMetaClassManager()->InstallPanelType("hlclient_test_screen", &s_ScreenFactory);
	LoadScreenDefinitions(R"("hlclient_test" { "vgui_screen_ammo" { "type" "hlclient_test_screen" } })");
	screens->AddString("vgui_screen_ammo");
	EXPECT_EQ(s_ScreenFactory.m_Made, (Names{"vgui_screen_ammo"}));
	EXPECT_EQ(s_ScreenFactory.m_nDrawOrder, 100);
	EXPECT_EQ(s_ScreenFactory.m_nAlive, 0);
	screens->AddString("vgui_screen_unknown");
	EXPECT_EQ(s_ScreenFactory.m_Made.size(), 1u);
	LoadScreenDefinitions(R"("hlclient_test" { })");
	scenes->AddString("scenes/intro.vcd");
	scenes->AddString("scenes/outro.vcd");
	scenes->AddString("scenes/intro.vcd");
	EXPECT_EQ(host.GetSceneFileCache().SceneNames(), (Names{"scenes/intro.vcd", "scenes/outro.vcd"}));
	HLClient()->ShutdownLibrary();
	g_pStringTableVguiScreen = nullptr;
	g_pStringTableClientSideChoreoScenes = nullptr;
}

namespace
{
// A per-frame game system that notes, in the call journal, its frame update
// and whether bones of normal entities (not view models) may be set up then.
class CBoneProbe : public CBaseGameSystemPerFrame
{
public:
	void FrameUpdate(float frameTime) override
	{
		CallJournal_RecordFrame("FrameUpdate");
		m_bBonesAllowed = C_BaseAnimating::IsBoneAccessAllowed(false) && !C_BaseAnimating::IsBoneAccessAllowed(true);
	}
	bool m_bBonesAllowed = false;
};
} // namespace

namespace
{
// An effect that never finishes by itself and notes its deletion.
class CDeletionProbeEffect final : public CClientSideEffect
{
public:
	explicit CDeletionProbeEffect(bool *deleted) : CClientSideEffect("probe"), m_pDeleted(deleted) {}
	~CDeletionProbeEffect() override { *m_pDeleted = true; }
	void RenderFrame(double) override {}

private:
	bool *m_pDeleted;
};
} // namespace

TEST_F(HLClientTest, TheLevelHooksAndTheHudUpdateRunTheirStepsInOrder)
{
	CEngineHost host;
	CGameSystemRegistryTestScope registry;
	ASSERT_TRUE(Start(host));
	CBoneProbe probe;
	GameSystems_Add(&probe);

	// Wind left over from a level before (a stepped wind model) is gone at
	// the start: a map without a wind entity has none.
	CEnvWindShared leftover;
	leftover.Init(0, 7, 0.0f, 90, 50.0f);
	leftover.WindThink(0.5f);
	Vector wind;
	GetWindVelocity(0.0f, &wind);
	ASSERT_GT(wind.Length(), 0.0f);
	CallJournal_Clear();
	HLClient()->LoadLevelBeforeEntities("test_room");
	HLClient()->LoadLevelAfterEntities();
	GetWindVelocity(0.0f, &wind);
	EXPECT_EQ(wind, Vector(0, 0, 0));
	EXPECT_EQ(Journal(), (Names{"CInput::OnLevelStart", "CEffectsList::ClearEffects",
							  "CViewRenderBeams::RemoveAllBeams", "UpdateReducedViolenceForMap"}));
	// The level has its in-game input context.
	EXPECT_NE(ClientModeShared::InGameInputContext(), -1);

	CallJournal_Clear();
	CallJournal_RecordFrames(true);
	// The host's client globals of this test: the engine's time of the frame.
	gpGlobals->m_flCurTime = 12.25f;
	HLClient()->UpdateHud(true);
	EXPECT_EQ(Journal(), (Names{"FrameUpdate"}));
	// The shared animation controller runs to the engine's time.
	EXPECT_FLOAT_EQ(vgui::SharedAnimationController()->CurrentTime(), 12.25f);
	EXPECT_TRUE(probe.m_bBonesAllowed);
	EXPECT_FALSE(C_BaseAnimating::IsBoneAccessAllowed(false));

	// An effect still running at the end of the level goes with it.
	bool effectDeleted = false;
	clienteffects->QueueEffect(new CDeletionProbeEffect(&effectDeleted));
	CallJournal_Clear();
	HLClient()->UnloadLevel();
	EXPECT_EQ(Journal(), (Names{"CViewRenderBeams::RemoveAllBeams", "CParticleMgr::DetachAllEffects",
							  "CEffectsList::ClearEffects", "StopAllRumble"}));
	EXPECT_EQ(ClientModeShared::InGameInputContext(), -1);
	EXPECT_TRUE(effectDeleted);
	GameSystems_Remove(&probe);
	HLClient()->ShutdownLibrary();
}

namespace
{
// Input that notes whether bones of normal entities may be set up while it
// builds a command or samples the mouse.
class CProbeInput : public CInput
{
public:
	void BuildCommand(int sequenceNumber, float inputSampleTime, bool active) override
	{
		CInput::BuildCommand(sequenceNumber, inputSampleTime, active);
		m_nBonesAllowed += C_BaseAnimating::IsBoneAccessAllowed(false) && !C_BaseAnimating::IsBoneAccessAllowed(true);
	}
	void SampleMouseExtra(float frameTime, bool active) override
	{
		CInput::SampleMouseExtra(frameTime, active);
		m_nBonesAllowed += C_BaseAnimating::IsBoneAccessAllowed(false) && !C_BaseAnimating::IsBoneAccessAllowed(true);
	}
	int m_nBonesAllowed = 0;
};

// A view that records the frames it is asked to draw and the input's stops
// of its pitch re-centring.
class CRecordingView : public CViewRender
{
public:
	void Render(const ClientRect &rect) override { CallJournal_RecordFrame("CViewRender::Render"); }
	void EndPitchRecenter() override { CallJournal_RecordFrame("CViewRender::EndPitchRecenter"); }
};
} // namespace

TEST_F(HLClientTest, CommandsAreBuiltWithBoneAccessAndOnlyRealRectanglesAreDrawn)
{
	CEngineHost host;
	CGameSystemRegistryTestScope registry;
	ASSERT_TRUE(Start(host));
	CRecordingView recordingView;
	IViewRender *savedView = TheViewRender;
	TheViewRender = &recordingView;
	CProbeInput probe;
	CInput *savedInput = input;
	input = &probe;
	probe.InitInput();
	// The engine has given the game the mouse.
	probe.ActivateMouse();
	CallJournal_Clear();
	CallJournal_RecordFrames(true);
	HLClient()->BuildUserCommand(1, 0.015f, true);
	HLClient()->SampleMouseBetweenCommands(0.015f, true);
	EXPECT_EQ(probe.m_nBonesAllowed, 2);
	EXPECT_FALSE(C_BaseAnimating::IsBoneAccessAllowed(false));
	for (const ClientRect rect : {ClientRect{0, 0, 640, 480}, ClientRect{0, 0, 0, 480}, ClientRect{0, 0, 640, 0}})
		HLClient()->RenderFrame(rect);
	// The mouse stops the view's pitch recentring in the command and in the
	// sample between commands.
	EXPECT_EQ(Journal(), (Names{"CViewRender::EndPitchRecenter", "CViewRender::EndPitchRecenter", "CViewRender::Render"}));
	EXPECT_NE(probe.GetCommandBySequence(1), nullptr);
	// The engine's named buttons.
	bool down = true;
	EXPECT_FALSE(HLClient()->IsButtonDown("in_forward", down));
	EXPECT_TRUE(HLClient()->IsButtonDown("IN_GRAPH", down));
	EXPECT_FALSE(down);
	probe.ShutdownInput();
	input = savedInput;
	TheViewRender = savedView;
	HLClient()->ShutdownLibrary();
}

TEST_F(HLClientTest, TheSaveScreenshotIsA180By100TargaInTheGamesTree)
{
	CEngineHost host;
	CGameSystemRegistryTestScope registry;
	ASSERT_TRUE(Start(host));
	HLClient()->WriteSaveScreenshot("save/s1.tga");
	// 18 header bytes and 180 x 100 pixels of three bytes.
	EXPECT_EQ(host.GetFileSystem().GetFileSize("save/s1.tga"), 54018);

	// A name that leaves the game's tree or would be cut short is refused;
	// nothing is written.
	const std::string longName = "save/" + std::string(260, 'a') + ".tga";
	for (const char *name : {"../s2.tga", "save/../../s2.tga", "/tmp/s2.tga", "", longName.c_str()})
	{
		CSpewCapture spew;
		HLClient()->WriteSaveScreenshot(name);
		EXPECT_NE(spew.Text().find("Refusing to write the save-game screenshot"), std::string::npos) << name;
	}
	EXPECT_EQ(host.GetFileSystem().GetFileSize("s2.tga"), -1);

	// An image too wide for the file format is reported and skipped; the
	// game goes on.
	CSpewCapture spew;
	HLClient()->WriteSaveScreenshotSized("save/wide.tga", 70000, 1);
	EXPECT_NE(spew.Text().find("Couldn't write bitmap data snapshot.\n"), std::string::npos);
	EXPECT_EQ(host.GetFileSystem().GetFileSize("save/wide.tga"), -1);

	// A fade given to slot 25 reaches the view effects; none changes nothing.
	HLClient()->StartScreenFade(nullptr);
	ScreenFadeRecord fade{0, 0, FFADE_OUT | FFADE_STAYOUT, 255, 0, 0, 255};
	HLClient()->StartScreenFade(&fade);
	uint8 r = 0, g = 0, b = 0, a = 0;
	bool modulate = true;
	vieweffects->GetFadeColor(nullptr, &r, &g, &b, &a, &modulate);
	EXPECT_EQ(r, 255);
	EXPECT_EQ(a, 255);
	EXPECT_FALSE(modulate);
	vieweffects->ClearFades();

	// The view slots forward to the renderer.
	CViewSetupRecord view;
	EXPECT_TRUE(HLClient()->CopyCurrentViewSetup(view));
	EXPECT_EQ(view.width, TheViewRender->GetMainView()->width);
	const int views = TheViewRender->GetViewsRenderedCount();
	view.width = 32;
	view.height = 32;
	HLClient()->RenderViewSetup(view, 3, false);
	HLClient()->RenderViewWithFlags(view, 0);
	EXPECT_EQ(TheViewRender->GetViewsRenderedCount(), views + 2);
	HLClient()->ShutdownLibrary();
}

namespace
{
// A dynamic temp entity that is finished once told so.
class CFinishingTempEntity final : public C_BaseTempEntity
{
public:
	bool ReadyForRemoval() override { return m_bFinished; }
	bool m_bFinished = false;
};
} // namespace

// The level start clears the dynamic temp entities; each HUD update deletes
// the finished ones.
TEST_F(HLClientTest, TheLevelStartClearsAndTheHudUpdatePrunesDynamicTempEntities)
{
	CEngineHost host;
	CGameSystemRegistryTestScope registry;
	ASSERT_TRUE(Start(host));
	(new CFinishingTempEntity)->JoinDynamicList(0, 0);
	HLClient()->LoadLevelBeforeEntities("test_room");
	EXPECT_EQ(C_BaseTempEntity::GetDynamicList(), nullptr);

	auto *finished = new CFinishingTempEntity;
	auto *running = new CFinishingTempEntity;
	finished->JoinDynamicList(0, 0);
	running->JoinDynamicList(0, 0);
	finished->m_bFinished = true;
	HLClient()->UpdateHud(true);
	EXPECT_EQ(C_BaseTempEntity::GetDynamicList(), running);
	EXPECT_EQ(running->GetNextDynamic(), nullptr);
	HLClient()->UnloadLevel();
	HLClient()->ShutdownLibrary();
	EXPECT_EQ(C_BaseTempEntity::GetDynamicList(), nullptr);
}
