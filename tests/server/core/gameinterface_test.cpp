#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/icvar.h"
#include "engine/ienginevgui.h"
#include "host/vgui/vguisystem.h"
#include "panels/controls.h"
#include "engine/ifilesystem.h"
#include "engine/igameevents.h"
#include "engine/imdlcache.h"
#include "engine/isoundemittersystem.h"
#include "engine/iuploadgamestats.h"
#include "fakeengine.h"
#include "game_shared/core/factorylist.h"
#include "game_shared/core/gamestringpool.h"
#include "game_shared/core/gamesystem.h"
#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "host/physics/physicssurfaceprops.h"
#include "server/animation/modelsoundscache.h"
#include "server/core/convaraccessor.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "server/core/serverpanels.h"
#include "game_shared/save/saverestoreblockset.h"
#include "server/mapents/textstatsfile.h"
#include "server/nav/navmesh.h"
#include "server/physics/physicshook.h"
#include "server/scenes/scenecache.h"
#include "tier0/icommandline.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"
#include "testgamerules.h"

namespace
{
// ---------------------------------------------------------------------------
// Fakes of the engine systems start-up talks to.

class CFakeCvar final : public ICvar
{
public:
	bool RegisterConCommandBase(ConCommandBase *entry) override
	{
		if (FindCommandBase(entry->GetCommandName()))
			return false;
		m_Entries.push_back(entry);
		return true;
	}
	void UnregisterConCommandBase(ConCommandBase *entry) override
	{
		for (size_t i = 0; i < m_Entries.size(); ++i)
		{
			if (m_Entries[i] == entry)
			{
				m_Entries.erase(m_Entries.begin() + i);
				return;
			}
		}
	}
	void UnregisterConCommandsWithFlags(int flags) override {}
	ConCommandBase *FindCommandBase(const char *name) override
	{
		for (ConCommandBase *entry : m_Entries)
		{
			if (!V_CompareNoCase(entry->GetCommandName(), name))
				return entry;
		}
		return nullptr;
	}
	ConVar *FindVar(const char *name) override
	{
		ConCommandBase *entry = FindCommandBase(name);
		return entry && !entry->IsExecutable() ? static_cast<ConVar *>(entry) : nullptr;
	}
	ConCommand *FindCommand(const char *name) override
	{
		ConCommandBase *entry = FindCommandBase(name);
		return entry && entry->IsExecutable() ? static_cast<ConCommand *>(entry) : nullptr;
	}
	int GetCommandBaseCount() const override { return static_cast<int>(m_Entries.size()); }
	ConCommandBase *GetCommandBase(int index) override { return m_Entries[index]; }
	void InstallGlobalChangeCallback(FnGlobalChangeCallback_t) override {}
	void RemoveGlobalChangeCallback(FnGlobalChangeCallback_t) override {}
	void CallGlobalChangeCallback(ConVar *, const char *) override {}
	const char *GetCommandLineValue(const char *name) override
	{
		auto it = m_Held.find(name);
		return it == m_Held.end() ? nullptr : it->second.c_str();
	}

	std::vector<ConCommandBase *> m_Entries;
	std::map<std::string, std::string> m_Held;
};

class CFakeGameEvents final : public IGameEventManager
{
public:
	int LoadEventsFromFile(const char *filename) override
	{
		m_Files.push_back(filename);
		return 1;
	}
	IGameEvent *CreateEvent(const char *) override { return nullptr; }
	bool FireEvent(IGameEvent *) override { return false; }
	void FreeEvent(IGameEvent *) override {}
	std::vector<std::string> m_Files;
};

class CFakeSoundEmitter final : public ISoundEmitterSystem
{
public:
	bool Connect(InterfaceFactory factory) override
	{
		m_Factories.push_back(factory);
		return m_bConnects;
	}
	std::vector<InterfaceFactory> m_Factories;
	bool m_bConnects = true;
};

class CFakeUploadStats final : public IUploadGameStats
{
public:
	void InitConnection() override { ++m_nStarts; }
	int m_nStarts = 0;
};

class CFakeEngineVGui final : public IEngineVGui
{
public:
	uintp GetPanel(int kind) override
	{
		m_Kinds.push_back(kind);
		return m_Panel;
	}
	std::vector<int> m_Kinds;
	uintp m_Panel = 0;
};

class CFakeModelCache final : public IModelCache
{
public:
	void BeginLock() override { ++m_nLocks; }
	void EndLock() override {}
	int m_nLocks = 0;
};

class CFakeFileSystem final : public IFileSystem
{
public:
	FileHandle_t Open(const char *fileName, const char *options, const char *pathID) override
	{
		m_Opens.push_back(std::string(fileName) + "|" + options + "|" + (pathID ? pathID : "(all)"));
		return &m_Opens;
	}
	void Close(FileHandle_t) override { ++m_nCloses; }
	int Read(void *, int, FileHandle_t) override { return 0; }
	int Write(const void *, int size, FileHandle_t) override { return size; }
	unsigned int Size(FileHandle_t) override { return 0; }
	unsigned int GetReadAlignment(FileHandle_t) override { return 0; }
	void *AllocAlignedReadBuffer(FileHandle_t, unsigned int) override { return nullptr; }
	void FreeAlignedReadBuffer(void *) override {}

	std::vector<std::string> m_Opens;
	int m_nCloses = 0;
};

// Stands in for the engine interfaces start-up only stores (never called).
char g_StoredOnly[64];

// The engine interfaces start-up asks for, in its order.
const char *const ENGINE_INTERFACES_FIRST[] = {"VEngineServer021", "VoiceServer001", "VEngineCvar003",
	"VEngineServerStringTable001", "StaticPropMgrServer002", "VEngineRandom001", "IEngineSoundServer003",
	"SpatialPartition001", "VModelInfoServer001", "EngineTraceServer003"};
const char *const ENGINE_INTERFACES_SECOND[] = {"GAMEEVENTSMANAGER002", "VDataCache003", "VSoundEmitter002",
	"ServerUploadGameStats001", "MDLCache004", "ISERVERPLUGINHELPERS001", "SceneFileCache001"};

// The services the panel binding asks the engine's factory for, in its order.
const char *const PANEL_SERVICES[] = {"VGUI_ivgui007", "VGUI_Panel009", "VGUI_Surface030", "VGUI_Scheme010",
	"VGUI_System010", "VGUI_Input005", "VGUI_Localize003", "VFileSystem017"};

// The whole engine side of one start-up. Factories are plain functions, so
// the one world in use is global.
struct CStartupWorld
{
	CFakeEngine engine;
	CFakeCvar cvar;
	CFakeGameEvents events;
	CFakeSoundEmitter soundEmitter;
	CFakeUploadStats uploadStats;
	CFakeEngineVGui vgui;
	// The panel services the engine's factory hands out on a listen server.
	CHostVGui panels;
	CFakeModelCache modelCache;
	CFakeFileSystem fileSystem;
	CPhysics physics;
	CPhysicsCollision collision;
	CPhysicsSurfaceProps surfaceProps;
	CEngineGlobals globals = {};

	// Every request to a factory, as "factory:name".
	std::vector<std::string> asks;
	// Names every factory answers with null.
	std::set<std::string> missing;

	void *Answer(const char *factory, const char *name)
	{
		asks.push_back(std::string(factory) + ":" + name);
		if (missing.count(name))
			return nullptr;
		std::string n = name;
		if (!strcmp(factory, "fs"))
			return n == "VFileSystem017" ? static_cast<IFileSystem *>(&fileSystem) : nullptr;
		if (!strcmp(factory, "physics"))
		{
			if (n == "VPhysics031")
				return static_cast<IPhysics *>(&physics);
			if (n == "VPhysicsCollision007")
				return static_cast<IPhysicsCollision *>(&collision);
			if (n == "VPhysicsSurfaceProps001")
				return static_cast<IPhysicsSurfaceProps *>(&surfaceProps);
			return nullptr;
		}
		if (n == "VEngineServer021")
			return static_cast<IEngineServer *>(&engine);
		if (n == "VEngineCvar003")
			return static_cast<ICvar *>(&cvar);
		if (n == "GAMEEVENTSMANAGER002")
			return static_cast<IGameEventManager *>(&events);
		if (n == "VSoundEmitter002")
			return static_cast<ISoundEmitterSystem *>(&soundEmitter);
		if (n == "ServerUploadGameStats001")
			return static_cast<IUploadGameStats *>(&uploadStats);
		if (n == "VEngineVGui001")
			return static_cast<IEngineVGui *>(&vgui);
		if (void *service = panels.FindInterface(name))
			return service;
		if (n == "VFileSystem017")
			return static_cast<IFileSystem *>(&fileSystem);
		if (n == "MDLCache004")
			return static_cast<IModelCache *>(&modelCache);
		return g_StoredOnly;
	}

	std::vector<std::string> ExpectedAsks(bool dedicated) const
	{
		std::vector<std::string> expected;
		for (const char *name : ENGINE_INTERFACES_FIRST)
			expected.push_back(std::string("engine:") + name);
		expected.push_back("fs:VFileSystem017");
		for (const char *name : ENGINE_INTERFACES_SECOND)
			expected.push_back(std::string("engine:") + name);
		// Optional: breakable glass asks a model's materials; none answers here.
		expected.push_back("engine:VModelMaterials001");
		if (!dedicated)
		{
			expected.push_back("engine:VEngineVGui001");
			expected.push_back("engine:VSERVERENGINETOOLS001");
			for (const char *name : PANEL_SERVICES)
				expected.push_back(std::string("engine:") + name);
		}
		// The physics hook connects the physics engine when the game systems start.
		expected.push_back("physics:VPhysics031");
		expected.push_back("physics:VPhysicsCollision007");
		expected.push_back("physics:VPhysicsSurfaceProps001");
		expected.push_back("engine:VDebugOverlay003");
		return expected;
	}
};

CStartupWorld *g_pWorld = nullptr;

void *EngineFactory(const char *name, int32 *status)
{
	return g_pWorld->Answer("engine", name);
}

void *PhysicsFactory(const char *name, int32 *status)
{
	return g_pWorld->Answer("physics", name);
}

void *FileSystemFactory(const char *name, int32 *status)
{
	return g_pWorld->Answer("fs", name);
}

// Whether the controls library holds this world's panel core (bound by the
// server's start-up).
bool PanelsBound()
{
	return g_pWorld && vgui::CoreService() == static_cast<vgui::IVGuiCore *>(&g_pWorld->panels);
}

// Registering the library's console variables unlinks them from the load-time
// list and marks them registered; this puts the list back as it was, so the
// other tests of this program still find the library's variables there.
class CConVarListGuard
{
public:
	CConVarListGuard()
	{
		for (ConCommandBase *entry = ConCommandBase::GetRegistrationListHead(); entry; entry = entry->GetNext())
			m_Saved.push_back({entry, entry->GetNext(), entry->*Access::Registered(), entry->*Access::Flags()});
	}
	~CConVarListGuard()
	{
		// A registered entry destroyed meanwhile may have taken the list head
		// with it (its link was cleared by the registration).
		if (!m_Saved.empty() && ConCommandBase::GetRegistrationListHead() != m_Saved[0].entry)
			ConCommandBase::LinkAtHead(m_Saved[0].entry);
		for (const Saved &saved : m_Saved)
		{
			saved.entry->SetNext(saved.next);
			saved.entry->*Access::Registered() = saved.registered;
			saved.entry->*Access::Flags() = saved.flags;
		}
	}

private:
	struct Access : ConCommandBase
	{
		static bool ConCommandBase::*Registered() { return &Access::m_bRegistered; }
		static int ConCommandBase::*Flags() { return &Access::m_nFlags; }
	};
	struct Saved
	{
		ConCommandBase *entry;
		ConCommandBase *next;
		bool registered;
		int flags;
	};
	std::vector<Saved> m_Saved;
};

// A game system that records, from inside the registry's start-up and
// shutdown, what start-up and shutdown have done by then.
class CProbeSystem : public CAutoGameSystem
{
public:
	CProbeSystem() : CAutoGameSystem("probe") {}

	bool InitSystem() override
	{
		initSeen = true;
		locksBeforeInit = g_pWorld->modelCache.m_nLocks;
		handlersAtInit = g_pGameSaveRestoreBlockSet->GetBlockHandlerCount();
		eventFilesAtInit = g_pWorld->events.m_Files.size();
		panelAtInit = PanelsBound();
		cachesAtInit = SceneCacheRepository.IsInitialised() || ModelSoundsCache_IsInitialised();
		navMeshAtInit = g_pNavMesh != nullptr;
		uploadsAtInit = g_pWorld->uploadStats.m_nStarts;
		return initResult;
	}
	void ShutdownSystem() override
	{
		shutdownSeen = true;
		handlersAtShutdown = g_pGameSaveRestoreBlockSet->GetBlockHandlerCount();
		cachesAtShutdown = SceneCacheRepository.IsInitialised() || ModelSoundsCache_IsInitialised();
		statsFilesAtShutdown = g_pWorld->fileSystem.m_Opens.size();
		panelShutdownsAtShutdown = g_pWorld->panels.ShutdownCallCount();
		navMeshAtShutdown = g_pNavMesh != nullptr;
	}

	bool initResult = true;
	bool initSeen = false;
	int locksBeforeInit = -1;
	int handlersAtInit = -1;
	size_t eventFilesAtInit = 0;
	bool panelAtInit = true;
	bool cachesAtInit = true;
	bool navMeshAtInit = true;
	int uploadsAtInit = -1;

	bool shutdownSeen = false;
	int handlersAtShutdown = -1;
	bool cachesAtShutdown = true;
	size_t statsFilesAtShutdown = 0;
	int panelShutdownsAtShutdown = -1;
	bool navMeshAtShutdown = false;
};

std::vector<std::string> BlockNames()
{
	std::vector<std::string> names;
	for (int i = 0; i < g_pGameSaveRestoreBlockSet->GetBlockHandlerCount(); ++i)
		names.push_back(g_pGameSaveRestoreBlockSet->GetBlockHandler(i)->GetBlockName());
	return names;
}

class GameDLLStartup : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ConVar_RegisterAll(nullptr);
		m_SavedCommandLine = CommandLine_Tier0()->GetCmdLine();
		CommandLine_Tier0()->CreateCmdLine("zyrhost");
		NewWorld();
	}

	void TearDown() override
	{
		Forget();
		CommandLine_Tier0()->CreateCmdLine(m_SavedCommandLine.c_str());
	}

	// A fresh engine side and a library in its loaded state (what a failed
	// or finished start-up left behind is undone).
	void NewWorld()
	{
		if (m_pWorld)
			Forget();
		m_pScope = std::make_unique<CGameSystemRegistryTestScope>();
		m_pListGuard = std::make_unique<CConVarListGuard>();
		m_pWorld = std::make_unique<CStartupWorld>();
		g_pWorld = m_pWorld.get();
		// The engine's own variable.
		m_pSvCheats = std::make_unique<ConVar>("sv_cheats", "0", FCVAR_UNLINKED);
		m_pWorld->cvar.RegisterConCommandBase(m_pSvCheats.get());
	}

	void Forget()
	{
		ConVar_RegisterAll(nullptr);
		while (g_pGameSaveRestoreBlockSet->GetBlockHandlerCount())
			g_pGameSaveRestoreBlockSet->RemoveBlockHandler(g_pGameSaveRestoreBlockSet->GetBlockHandler(0));
		vgui::DisconnectControlsLibrary();
		ShutdownSceneCache();
		ModelSoundsCache_Shutdown();
		delete g_pNavMesh;
		g_pNavMesh = nullptr;
		TextStatsFileSetName("");
		FactoryList_Store({nullptr, nullptr, nullptr});
		g_pVoiceServer = nullptr;
		networkstringtable = nullptr;
		staticpropmgr = nullptr;
		random_stream = nullptr;
		enginesound = nullptr;
		partition = nullptr;
		gameeventmanager = nullptr;
		datacache = nullptr;
		soundemitterbase = nullptr;
		gamestatsuploader = nullptr;
		mdlcache = nullptr;
		serverpluginhelpers = nullptr;
		scenefilecache = nullptr;
		enginevgui = nullptr;
		serverenginetools = nullptr;
		debugoverlay = nullptr;
		g_pCVar = nullptr;
		g_pCVarAlias = nullptr;
		g_pFullFileSystem = nullptr;
		g_pSvCheats = nullptr;
		g_pSvMaxReplay = nullptr;
		g_pDeveloper = nullptr;
		g_pPhysicsEngine = nullptr;
		g_pCollisionModels = nullptr;
		g_pSurfaceProps = nullptr;
		m_pSvCheats.reset();
		g_pWorld = nullptr;
		// The fake engine puts back engine, modelinfo, enginetrace, gpGlobals
		// and the change-tracking block.
		m_pWorld.reset();
		m_pListGuard.reset();
		m_pScope.reset();
	}

	bool Start()
	{
		return g_ServerGameDLL.InitLibrary(EngineFactory, PhysicsFactory, FileSystemFactory, &m_pWorld->globals);
	}

	std::unique_ptr<CGameSystemRegistryTestScope> m_pScope;
	std::unique_ptr<CConVarListGuard> m_pListGuard;
	std::unique_ptr<CStartupWorld> m_pWorld;
	std::unique_ptr<ConVar> m_pSvCheats;
	std::string m_SavedCommandLine;
};

const std::vector<std::string> BLOCK_ORDER = {
	"Entities", "Physics", "AI", "Templates", "ResponseSystem", "Commentary", "EventQueue"};
} // namespace

TEST_F(GameDLLStartup, ConnectsInOrderAndStartsEverythingOnAListenServer)
{
	CProbeSystem probe;
	ASSERT_TRUE(Start());

	EXPECT_EQ(m_pWorld->asks, m_pWorld->ExpectedAsks(false));

	EXPECT_EQ(engine, static_cast<IEngineServer *>(&m_pWorld->engine));
	EXPECT_EQ(g_pCVar, &m_pWorld->cvar);
	EXPECT_EQ(g_pCVarAlias, &m_pWorld->cvar);
	EXPECT_EQ(g_pFullFileSystem, &m_pWorld->fileSystem);
	EXPECT_EQ(enginevgui, &m_pWorld->vgui);
	EXPECT_EQ(static_cast<void *>(serverenginetools), g_StoredOnly);
	EXPECT_EQ(static_cast<void *>(debugoverlay), g_StoredOnly);
	EXPECT_EQ(gpGlobals, &m_pWorld->globals);
	EXPECT_EQ(g_pSharedChangeInfo, m_pWorld->engine.GetSharedEdictChangeInfo());

	// The sound emitter connects itself with the engine factory.
	EXPECT_EQ(m_pWorld->soundEmitter.m_Factories, std::vector<InterfaceFactory>{EngineFactory});

	FactoryList kept;
	FactoryList_Get(kept);
	EXPECT_EQ(kept.engineFactory, EngineFactory);
	EXPECT_EQ(kept.physicsFactory, PhysicsFactory);
	EXPECT_EQ(kept.fileSystemFactory, FileSystemFactory);
	// The physics hook starts after the factories were kept.
	EXPECT_EQ(PhysicsGameSystem()->GetPhysicsFactory(), PhysicsFactory);

	EXPECT_EQ(m_pWorld->events.m_Files,
		(std::vector<std::string>{"resource/gameevents.res", "resource/ModEvents.res", "resource/hltvevents.res"}));
	EXPECT_EQ(g_pSvCheats, m_pSvCheats.get());
	EXPECT_EQ(g_pSvMaxReplay, nullptr);
	EXPECT_EQ(BlockNames(), BLOCK_ORDER);
	EXPECT_TRUE(PanelsBound());
	EXPECT_STREQ(vgui::ModuleNameBuffer(), "GAMEDLL");
	EXPECT_TRUE(m_pWorld->panels.IsRunning());
	EXPECT_TRUE(SceneCacheRepository.IsInitialised());
	EXPECT_TRUE(ModelSoundsCache_IsInitialised());
	EXPECT_NE(g_pNavMesh, nullptr);
	EXPECT_EQ(m_pWorld->uploadStats.m_nStarts, 1);

	// What the game systems' start-up found: the five fixed systems started
	// before the automatic one (one model-cache lock each, then its own),
	// after the block handlers, the panel system and both event files (the
	// broadcast director, a fixed system, reads its own third), before the
	// caches, the navigation mesh and the statistics upload.
	ASSERT_TRUE(probe.initSeen);
	EXPECT_EQ(probe.locksBeforeInit, 6);
	EXPECT_EQ(probe.handlersAtInit, 7);
	EXPECT_EQ(probe.eventFilesAtInit, 3u);
	EXPECT_TRUE(probe.panelAtInit);
	EXPECT_FALSE(probe.cachesAtInit);
	EXPECT_FALSE(probe.navMeshAtInit);
	EXPECT_EQ(probe.uploadsAtInit, 0);
}

TEST_F(GameDLLStartup, RegistersTheLibraryConsoleEntriesAndKeepsTheEngineVariables)
{
	ConVar maxReplay("sv_maxreplay", "0", FCVAR_UNLINKED);
	m_pWorld->cvar.RegisterConCommandBase(&maxReplay);
	size_t engineEntries = m_pWorld->cvar.m_Entries.size();
	// A variable of the library, linked at load like every static one.
	ConVar libraryVar("t_gamedll_startup_var", "3", 0, "test variable");

	ASSERT_TRUE(Start());
	// "developer" is the library's own variable.
	ASSERT_NE(g_pDeveloper, nullptr);
	EXPECT_STREQ(g_pDeveloper->GetCommandName(), "developer");
	EXPECT_TRUE(g_pDeveloper->HasFlags(FCVAR_GAMEDLL));
	EXPECT_EQ(g_pSvMaxReplay, &maxReplay);
	EXPECT_EQ(m_pWorld->cvar.FindVar("t_gamedll_startup_var"), &libraryVar);
	EXPECT_TRUE(libraryVar.HasFlags(FCVAR_GAMEDLL));
	EXPECT_TRUE(libraryVar.IsRegisteredWithEngine());
	EXPECT_GT(m_pWorld->cvar.m_Entries.size(), engineEntries);
}

TEST_F(GameDLLStartup, TickLengthFollowsTickrateAboveTen)
{
	struct
	{
		const char *commandLine;
		float tickLength;
	} cases[] = {
		{"zyrhost", 0.015f},
		{"zyrhost -tickrate 66", 1.0f / 66.0f},
		{"zyrhost -tickrate 11", 1.0f / 11.0f},
		{"zyrhost -tickrate 10", 0.015f},
		{"zyrhost -tickrate 5", 0.015f},
		{"zyrhost -tickrate -100", 0.015f},
		{"zyrhost -tickrate", 0.015f},
		{"zyrhost -tickrate fast", 0.015f},
	};
	for (const auto &c : cases)
	{
		CommandLine_Tier0()->CreateCmdLine(c.commandLine);
		EXPECT_FLOAT_EQ(g_ServerGameDLL.GetTickLength(), c.tickLength) << c.commandLine;
	}
}

TEST_F(GameDLLStartup, MissingRequiredInterfaceStopsBeforeAnythingIsRegistered)
{
	std::vector<std::string> required;
	for (const char *name : ENGINE_INTERFACES_FIRST)
		required.push_back(name);
	required.push_back("VFileSystem017");
	for (const char *name : ENGINE_INTERFACES_SECOND)
		required.push_back(name);
	required.push_back("VEngineVGui001");

	for (const std::string &name : required)
	{
		SCOPED_TRACE(name);
		NewWorld();
		CProbeSystem probe;
		m_pWorld->missing.insert(name);
		size_t engineEntries = m_pWorld->cvar.m_Entries.size();

		EXPECT_FALSE(Start());
		ASSERT_FALSE(m_pWorld->asks.empty());
		// Nothing is asked after the missing interface.
		EXPECT_EQ(m_pWorld->asks.back().substr(m_pWorld->asks.back().find(':') + 1), name);
		EXPECT_TRUE(m_pWorld->soundEmitter.m_Factories.empty());
		EXPECT_EQ(m_pWorld->cvar.m_Entries.size(), engineEntries);
		EXPECT_TRUE(m_pWorld->events.m_Files.empty());
		EXPECT_EQ(g_pGameSaveRestoreBlockSet->GetBlockHandlerCount(), 0);
		EXPECT_FALSE(probe.initSeen);
		// The library's accessor was not installed: a variable made now is
		// not handed to the engine.
		ConVar late("t_gamedll_late_var", "1", FCVAR_UNLINKED);
		EXPECT_EQ(m_pWorld->cvar.FindVar("t_gamedll_late_var"), nullptr);
	}
	// What was connected before stays connected.
	NewWorld();
	m_pWorld->missing.insert("SceneFileCache001");
	EXPECT_FALSE(Start());
	EXPECT_EQ(engine, static_cast<IEngineServer *>(&m_pWorld->engine));
	EXPECT_EQ(mdlcache, &m_pWorld->modelCache);
	EXPECT_EQ(scenefilecache, nullptr);
}

TEST_F(GameDLLStartup, StartupFailsWithoutAPhysicsInterface)
{
	for (const char *name : {"VPhysics031", "VPhysicsCollision007", "VPhysicsSurfaceProps001"})
	{
		SCOPED_TRACE(name);
		NewWorld();
		m_pWorld->missing.insert(name);
		EXPECT_FALSE(Start());
		// The physics interfaces are asked in order; none after the missing one.
		EXPECT_EQ(m_pWorld->asks.back(), std::string("physics:") + name);
	}
}

TEST_F(GameDLLStartup, DedicatedServerHasNoPanelsOrTools)
{
	m_pWorld->engine.SetDedicated(true);
	ASSERT_TRUE(Start());
	EXPECT_EQ(m_pWorld->asks, m_pWorld->ExpectedAsks(true));
	EXPECT_EQ(enginevgui, nullptr);
	EXPECT_EQ(serverenginetools, nullptr);
	EXPECT_FALSE(PanelsBound());
	EXPECT_FALSE(m_pWorld->panels.IsRunning());
	EXPECT_FALSE(g_ServerGameDLL.AfterInitLibrary());
	g_ServerGameDLL.ShutdownLibrary();
	EXPECT_EQ(m_pWorld->panels.ShutdownCallCount(), 0);
}

// The panel binding asks for all eight services whichever is missing; any
// one missing fails start-up before the mod's events are read. (Without the
// file system the library stops earlier, at its own file-system factory.)
TEST_F(GameDLLStartup, AMissingPanelServiceFailsStartupOnAListenServer)
{
	for (const char *name : PANEL_SERVICES)
	{
		if (!strcmp(name, "VFileSystem017"))
			continue;
		SCOPED_TRACE(name);
		NewWorld();
		m_pWorld->missing.insert(name);
		EXPECT_FALSE(Start());
		EXPECT_EQ(m_pWorld->asks.back(), "engine:VFileSystem017");
		EXPECT_EQ(m_pWorld->events.m_Files, std::vector<std::string>{"resource/gameevents.res"});
	}
}

TEST_F(GameDLLStartup, OptionalInterfacesMayBeMissing)
{
	m_pWorld->missing = {"VSERVERENGINETOOLS001", "VDebugOverlay003"};
	ASSERT_TRUE(Start());
	EXPECT_EQ(serverenginetools, nullptr);
	EXPECT_EQ(debugoverlay, nullptr);
	EXPECT_EQ(g_pSvMaxReplay, nullptr);
	EXPECT_NE(enginevgui, nullptr);
}

TEST_F(GameDLLStartup, AfterInitLibraryAsksForTheGamePanel)
{
	ASSERT_TRUE(Start());
	m_pWorld->vgui.m_Panel = 0;
	EXPECT_FALSE(g_ServerGameDLL.AfterInitLibrary());
	m_pWorld->vgui.m_Panel = 42;
	EXPECT_TRUE(g_ServerGameDLL.AfterInitLibrary());
	EXPECT_EQ(m_pWorld->vgui.m_Kinds, (std::vector<int>{5, 5}));
}

TEST_F(GameDLLStartup, LaterFailuresAnswerFalseAndStopThere)
{
	// The sound emitter cannot connect: nothing after it happens.
	m_pWorld->soundEmitter.m_bConnects = false;
	EXPECT_FALSE(Start());
	EXPECT_EQ(gpGlobals, &m_pWorld->engine.Globals());
	EXPECT_TRUE(m_pWorld->events.m_Files.empty());

	// No "sv_cheats": the variables are registered, the block handlers are not.
	NewWorld();
	m_pWorld->cvar.UnregisterConCommandBase(m_pSvCheats.get());
	EXPECT_FALSE(Start());
	EXPECT_EQ(m_pWorld->events.m_Files, std::vector<std::string>{"resource/gameevents.res"});
	EXPECT_EQ(g_pGameSaveRestoreBlockSet->GetBlockHandlerCount(), 0);
	EXPECT_FALSE(PanelsBound());

	// A game system that fails to start: the systems behind it, the caches,
	// the navigation mesh and the statistics upload are not started.
	NewWorld();
	// Automatic systems start newest first: "behind" comes after "failing".
	CProbeSystem behind;
	CProbeSystem failing;
	failing.initResult = false;
	EXPECT_FALSE(Start());
	EXPECT_TRUE(failing.initSeen);
	EXPECT_FALSE(behind.initSeen);
	EXPECT_FALSE(SceneCacheRepository.IsInitialised());
	EXPECT_FALSE(ModelSoundsCache_IsInitialised());
	EXPECT_EQ(g_pNavMesh, nullptr);
	EXPECT_EQ(debugoverlay, nullptr);
	EXPECT_EQ(m_pWorld->uploadStats.m_nStarts, 0);
	// Already connected and registered: stays.
	EXPECT_EQ(BlockNames(), BLOCK_ORDER);
	EXPECT_TRUE(PanelsBound());
}

TEST_F(GameDLLStartup, ShutdownUndoesStartupInOrder)
{
	CProbeSystem probe;
	ASSERT_TRUE(Start());
	g_ServerGameDLL.ShutdownLibrary();

	// Before the game systems shut down: the caches are shut, the block
	// handlers removed and the statistics file written; the panel system
	// and the navigation mesh go after them.
	ASSERT_TRUE(probe.shutdownSeen);
	EXPECT_FALSE(probe.cachesAtShutdown);
	EXPECT_EQ(probe.handlersAtShutdown, 0);
	// The scene and model-sounds repositories read at start-up, the place
	// names read by the navigation mesh made at its end, the repositories
	// saved at shutdown, then the statistics file.
	EXPECT_EQ(probe.statsFilesAtShutdown, 6u);
	EXPECT_EQ(probe.panelShutdownsAtShutdown, 0);
	EXPECT_TRUE(probe.navMeshAtShutdown);

	EXPECT_EQ(m_pWorld->fileSystem.m_Opens,
		(std::vector<std::string>{"scene.cache|rb|MOD", "modelsounds.cache|rb|MOD", "NavPlace.db|r|(all)",
			"modelsounds.cache|wb|MOD", "scene.cache|wb|MOD", "stats.txt|wt|LOGDIR"}));
	EXPECT_EQ(m_pWorld->fileSystem.m_nCloses, 6);
	EXPECT_STREQ(TextStatsFileGetName(), "stats.txt");
	EXPECT_EQ(m_pWorld->panels.ShutdownCallCount(), 1);
	EXPECT_EQ(g_pNavMesh, nullptr);

	// The fixed game systems stay registered: the string pool still empties
	// at the end of a level.
	ASSERT_NE(MakePooledString("t_gamedll_pooled"), nullptr);
	GameSystems_LevelUnloadAfterEntities();
	EXPECT_EQ(FindPooledString("t_gamedll_pooled"), nullptr);
}

TEST_F(GameDLLStartup, StatisticsFileKeepsAGivenName)
{
	ASSERT_TRUE(Start());
	TextStatsFileSetName("round_stats.txt");
	g_ServerGameDLL.ShutdownLibrary();
	EXPECT_EQ(m_pWorld->fileSystem.m_Opens.back(), "round_stats.txt|wt|LOGDIR");
}

TEST(GameDLLConVarAccessor, RegistersAndAppliesHeldOrDefaultValues)
{
	ConVar_RegisterAll(nullptr);
	CFakeCvar cvar;
	struct CInstall
	{
		explicit CInstall(ICvar *cvar) : m_pPrevious(g_pCVar) { g_pCVar = cvar; }
		~CInstall() { g_pCVar = m_pPrevious; }
		ICvar *m_pPrevious;
	} install(&cvar);
	cvar.m_Held["t_acc_held_rep"] = "5";
	cvar.m_Held["t_acc_held_plain"] = "6";
	cvar.m_Held["t_acc_cmd"] = "7";

	struct
	{
		const char *name;
		int flags;
		const char *expected; // value text after registration
	} cases[] = {
		{"t_acc_held_rep", FCVAR_REPLICATED, "5"},  // held value wins
		{"t_acc_held_plain", 0, "6"},
		{"t_acc_free_rep", FCVAR_REPLICATED, "1"},  // back to its default
		{"t_acc_free_plain", 0, "changed"},         // left alone
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.name);
		ConVar var(c.name, "1", FCVAR_UNLINKED | c.flags);
		var.SetStringValue("changed");
		var.SetNext(&var); // stands for a link in the load-time list
		EXPECT_TRUE(g_GameDLLConVarAccessor.RegisterCommandBase(&var));
		EXPECT_TRUE(var.HasFlags(FCVAR_GAMEDLL));
		EXPECT_EQ(var.GetNext(), nullptr);
		EXPECT_EQ(cvar.FindVar(c.name), &var);
		EXPECT_STREQ(var.GetString(), c.expected);
		cvar.UnregisterConCommandBase(&var);
	}

	// A command, replicated and with a held value, is registered and not
	// otherwise touched.
	int runs = 0;
	static int *s_pRuns;
	s_pRuns = &runs;
	ConCommand cmd("t_acc_cmd", [] { ++*s_pRuns; }, nullptr, FCVAR_UNLINKED | FCVAR_REPLICATED);
	EXPECT_TRUE(g_GameDLLConVarAccessor.RegisterCommandBase(&cmd));
	EXPECT_TRUE(cmd.HasFlags(FCVAR_GAMEDLL));
	EXPECT_EQ(cvar.FindCommand("t_acc_cmd"), &cmd);
	EXPECT_EQ(runs, 0);
	cvar.UnregisterConCommandBase(&cmd);

	// Refused by the engine (name taken): still true.
	ConVar first("t_acc_taken", "1", FCVAR_UNLINKED);
	ConVar second("t_acc_taken", "2", FCVAR_UNLINKED);
	cvar.RegisterConCommandBase(&first);
	EXPECT_TRUE(g_GameDLLConVarAccessor.RegisterCommandBase(&second));
	EXPECT_EQ(cvar.FindVar("t_acc_taken"), &first);
}

TEST(ServerInterfaces, CreateInterfaceAnswersTheEngineFacingObjects)
{
	int32 status = -1;
	EXPECT_EQ(CreateInterface("ServerGameDLL005", &status), static_cast<IServerGameDLL *>(&g_ServerGameDLL));
	EXPECT_EQ(status, INTERFACE_STATUS_FOUND);
	EXPECT_EQ(CreateInterface("ServerGameEnts001", nullptr), static_cast<IServerGameEnts *>(&g_ServerGameEnts));
	EXPECT_EQ(CreateInterface("ServerGameClients003", nullptr),
		static_cast<IServerGameClients *>(&g_ServerGameClients));
	auto *appSystems = static_cast<IServerDLLSharedAppSystems *>(CreateInterface("VServerDllSharedAppSystems001", nullptr));
	ASSERT_EQ(appSystems, static_cast<IServerDLLSharedAppSystems *>(&g_ServerDLLSharedAppSystems));
	ASSERT_EQ(appSystems->Count(), 2);
	EXPECT_STREQ(appSystems->GetModuleName(0), "soundemittersystem");
	EXPECT_STREQ(appSystems->GetInterfaceName(0), "VSoundEmitter002");
	EXPECT_STREQ(appSystems->GetModuleName(1), "scenefilecache");
	EXPECT_STREQ(appSystems->GetInterfaceName(1), "SceneFileCache001");
}

TEST(ServerInterfaces, GameTitleIsTheRulesDescriptionWhileThereAreRules)
{
	EXPECT_STREQ(g_ServerGameDLL.GetGameTitle(), "Zyrkaven");
	{
		CTestGameRules rules;
		EXPECT_STREQ(g_ServerGameDLL.GetGameTitle(), "Sample Game");
	}
	EXPECT_STREQ(g_ServerGameDLL.GetGameTitle(), "Zyrkaven");
}

TEST(ServerInterfaces, EntryFunctionKeepsTheHandleOnAttachOnly)
{
	SysModuleHandle previous = GetGameModuleHandle();
	int marker = 0;
	EXPECT_TRUE(DllMain(&marker, 1, nullptr));
	EXPECT_EQ(GetGameModuleHandle(), &marker);
	EXPECT_TRUE(DllMain(nullptr, 0, nullptr));
	EXPECT_TRUE(DllMain(nullptr, 2, nullptr));
	EXPECT_EQ(GetGameModuleHandle(), &marker);
	DllMain(previous, 1, nullptr);
}
