// The client library's start-up and shutdown against the engine host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/calljournal.h"
#include "client/core/cliententitylist.h"
#include "client/core/entity/baseentity.h"
#include "client/core/engineinterfaces.h"
#include "client/core/hlclient.h"
#include "client/core/receivetable.h"
#include "engine/icvar.h"
#include "game_shared/gamestringpool.h"
#include "game_shared/gamesystem.h"
#include "host/enginehost.h"
#include "host/stringtables.h"
#include "tier0/icommandline.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

namespace
{
typedef std::vector<std::string> Names;

Names Journal()
{
	Names calls;
	for (int i = 0; i < CallJournal_Count(); ++i)
		calls.push_back(CallJournal_At(i));
	return calls;
}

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

Names Concat(std::initializer_list<Names> parts)
{
	Names all;
	for (const Names &part : parts)
		all.insert(all.end(), part.begin(), part.end());
	return all;
}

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
	}

	static bool Start(CEngineHost &host)
	{
		return HLClient()->InitLibrary(CEngineHost::ClientFactory, CEngineHost::ClientPhysicsFactory,
			&host.GetClientGlobals());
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
		Concat({kFoundationNames, kRequiredNames, kLaterNames,
			{"VMaterialSystemStub001", "VCLIENTENGINETOOLS001", "VPhysics031", "VPhysicsSurfaceProps001",
				"VPhysicsCollision007"}}));
	EXPECT_EQ(gpGlobals, &host.GetClientGlobals());
	EXPECT_TRUE(gpGlobals->m_bClient);
	EXPECT_NE(g_pMatSystemSurface, nullptr);
	EXPECT_NE(materials_stub, nullptr);

	// The eleven systems, the string pool first, start between the client
	// mode's initialisation and its enabling.
	const Names systems = {"CGameStringPool", "CSoundEmitterSystem", "CToolFrameworkClient", "CClientLeafSystem",
		"CDetailObjectSystem", "CViewportClientSystem", "CCLientEffectPrecacheSystem", "CClientShadowMgr",
		"CClientThinkList", "C_SoundscapeSystem", "CPerfVisualBenchmark"};
	ASSERT_EQ(registry.SystemCount(), 11);
	EXPECT_EQ(registry.SystemAt(0), GetGameStringPool());
	for (int i = 0; i < 11; ++i)
		EXPECT_STREQ(registry.SystemAt(i)->GetSystemName(), systems[i].c_str());
	EXPECT_EQ(Journal(),
		(Names{"CParticleMgr::Init", "StartPanelSystem", "CZYRModeManager::Init", "ClientModeZYRNormal::SetUpViewport",
			"CHud::Init", "ClientModeShared::Initialize", "CSoundEmitterSystem::InitSystem",
			"CClientLeafSystem::InitSystem", "CDetailObjectSystem::InitSystem", "CViewportClientSystem::InitSystem",
			"CClientShadowMgr::InitSystem", "C_SoundscapeSystem::InitSystem", "CPerfVisualBenchmark::InitSystem",
			"ClientModeShared::EnableMode", "CViewRender::Initialize", "CViewEffects::Init",
			"PrecacheTempEntityClasses", "CInput::InitInput", "CreateGlobalPanels", "CScreenFogOverlay::LoadMaterial",
			"CVoiceStatus::Init", "CreateClientWorldEntity"}));

	// The engine's questions answered now.
	EXPECT_EQ(HLClient()->GetRecvProxyTable(), &g_StandardReceiveProxies);
	EXPECT_EQ(HLClient()->GetSpriteDataSize(), 52);

	CallJournal_Clear();
	HLClient()->ShutdownLibrary();
	EXPECT_EQ(Journal(),
		(Names{"DeleteClientWorldEntity", "DeleteVoiceStatus", "ClientModeShared::DisableMode",
			"ClientModeShared::ShutDownMode", "CInput::ShutdownInput", "DeleteDynamicTempEntities",
			"CScreenFogOverlay::ReleaseMaterial", "CViewRender::ShutDownRenderer",
			"CPerfVisualBenchmark::ShutdownSystem", "C_SoundscapeSystem::ShutdownSystem",
			"CClientShadowMgr::ShutdownSystem", "CViewportClientSystem::ShutdownSystem",
			"CDetailObjectSystem::ShutdownSystem", "CClientLeafSystem::ShutdownSystem",
			"CSoundEmitterSystem::ShutdownSystem", "CHud::Shutdown", "DestroyGlobalPanels",
			"ReleaseScreenPanelDefinitions"}));
	EXPECT_EQ(g_pMatSystemSurface, nullptr);
	EXPECT_EQ(g_pCVar, nullptr);
	EXPECT_EQ(g_pMaterialSystem, nullptr);
}

TEST_F(HLClientTest, WithoutTheVideoInterfaceStartUpEndsAfterTheInputSystem)
{
	CEngineHost host;
	host.OmitInterface("VAvi001");
	CGameSystemRegistryTestScope registry;

	EXPECT_FALSE(Start(host));
	EXPECT_EQ(host.GetClientRequests(), Concat({kFoundationNames, kRequiredNames, {"InputSystemVersion001", "VAvi001"}}));
	// The twenty and the input system are kept; nothing started, nothing
	// registered.
	EXPECT_NE(engine, nullptr);
	EXPECT_NE(soundemitterbase, nullptr);
	EXPECT_NE(g_pInputSystem, nullptr);
	EXPECT_EQ(avi, nullptr);
	EXPECT_TRUE(Journal().empty());
	EXPECT_EQ(registry.SystemCount(), 0);
	for (int i = 0; i < GetCVarIF()->GetCommandBaseCount(); ++i)
		EXPECT_FALSE(GetCVarIF()->GetCommandBase(i)->GetOwnFlags() & FCVAR_CLIENTDLL)
			<< GetCVarIF()->GetCommandBase(i)->GetCommandName();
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
		{"VCLIENTENGINETOOLS001", false, {"VMaterialSystemStub001", "VCLIENTENGINETOOLS001"},
			"CSoundEmitterSystem::InitSystem"},
		{"VPhysicsCollision007", false, {"VPhysicsSurfaceProps001", "VPhysicsCollision007"}, "CVoiceStatus::Init"},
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
			EXPECT_EQ(materials_stub, nullptr);
			HLClient()->ShutdownLibrary();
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
	EXPECT_EQ(Journal()[1], "StartPanelSystem (text mode)");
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

TEST_F(HLClientTest, TheKeptTablesAreFoundWhateverTheCaseOfTheirName)
{
	CEngineHost host;
	CGameSystemRegistryTestScope registry;
	ASSERT_TRUE(Start(host));
	CNetworkStringTableContainer &tables = *static_cast<CNetworkStringTableContainer *>(
		static_cast<INetworkStringTableContainer *>(networkstringtable));
	tables.SetAllowCreation(true);
	INetworkStringTable *materials = tables.CreateStringTable("Materials", 4);
	tables.SetAllowCreation(false);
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
