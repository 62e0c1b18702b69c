// The real server library (server.so) loaded and started by the engine host.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "elfreader.h"
#include "engine/icvar.h"
#include "game/iservergamedll.h"
#include "host/core/enginehost.h"
#include "serverhost.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

namespace
{
// The library's console entries keep their type information to themselves
// (hidden), so the sanitizers' dynamic-type check cannot follow calls into
// them from here.
__attribute__((no_sanitize("vptr"))) bool IsLibraryEntry(ConVar *var)
{
	return var->HasFlags(FCVAR_GAMEDLL);
}

// Every request the server makes of the factories, in order, as
// "factory:name"; the host answers.
std::vector<std::string> g_Asks;

void *RecordingEngineFactory(const char *name, int32 *status)
{
	g_Asks.push_back(std::string("engine:") + name);
	return CEngineHost::EngineFactory(name, status);
}

void *RecordingFileSystemFactory(const char *name, int32 *status)
{
	g_Asks.push_back(std::string("fs:") + name);
	return CEngineHost::FileSystemFactory(name, status);
}

void *RecordingPhysicsFactory(const char *name, int32 *status)
{
	g_Asks.push_back(std::string("physics:") + name);
	return CEngineHost::PhysicsFactory(name, status);
}

std::vector<std::string> ExpectedAsks(bool dedicated)
{
	std::vector<std::string> asks = {"engine:VEngineServer021", "engine:VoiceServer001", "engine:VEngineCvar003",
		"engine:VEngineServerStringTable001", "engine:StaticPropMgrServer002", "engine:VEngineRandom001",
		"engine:IEngineSoundServer003", "engine:SpatialPartition001", "engine:VModelInfoServer001",
		"engine:EngineTraceServer003", "fs:VFileSystem017", "engine:GAMEEVENTSMANAGER002", "engine:VDataCache003",
		"engine:VSoundEmitter002", "engine:ServerUploadGameStats001", "engine:MDLCache004",
		"engine:ISERVERPLUGINHELPERS001", "engine:SceneFileCache001", "engine:VModelMaterials001"};
	if (!dedicated)
	{
		asks.push_back("engine:VEngineVGui001");
		asks.push_back("engine:VSERVERENGINETOOLS001");
		// The panel binding: the seven panel services and the file system.
		for (const char *name : {"VGUI_ivgui007", "VGUI_Panel009", "VGUI_Surface030", "VGUI_Scheme010",
				 "VGUI_System010", "VGUI_Input005", "VGUI_Localize003", "VFileSystem017"})
			asks.push_back(std::string("engine:") + name);
	}
	// The physics hook connects the physics engine when the game systems start.
	asks.push_back("physics:VPhysics031");
	asks.push_back("physics:VPhysicsCollision007");
	asks.push_back("physics:VPhysicsSurfaceProps001");
	asks.push_back("engine:VDebugOverlay003");
	return asks;
}

} // namespace

// Both game libraries (client.so beside server.so) export CreateInterface
// alone.
TEST(ServerLibrary, ExportsOnlyCreateInterfaceAsTheClientLibraryDoes)
{
	const std::string serverPath = ServerLibraryPath();
	for (const std::string &path : {serverPath, serverPath.substr(0, serverPath.rfind('/') + 1) + "client.so"})
	{
		SCOPED_TRACE(path);
		std::vector<char> file;
		ASSERT_TRUE(ReadWholeFile(path, file)) << "cannot open " << path;

		std::vector<std::string> names;
		std::string error;
		ASSERT_TRUE(DefinedDynamicSymbols(file, names, error)) << error;
		EXPECT_EQ(names, std::vector<std::string>{"CreateInterface"});
	}
}

TEST(ServerLibrary, StartsAgainstTheHostConnectingInOrder)
{
	for (bool dedicated : {false, true})
	{
		SCOPED_TRACE(dedicated ? "dedicated" : "listen");
		CEngineHost host(nullptr, dedicated);
		ASSERT_TRUE(host.LoadServerLibrary(ServerLibraryPath().c_str()));
		IServerGameDLL *gameDLL = host.GetServerGameDLL();

		g_Asks.clear();
		ASSERT_TRUE(gameDLL->InitLibrary(RecordingEngineFactory, RecordingPhysicsFactory, RecordingFileSystemFactory,
			&host.GetGlobals()));
		EXPECT_EQ(g_Asks, ExpectedAsks(dedicated));
		EXPECT_TRUE(host.GetSoundEmitter().IsConnected());
		EXPECT_EQ(host.GetUploadGameStats().GetInitConnectionCount(), 1);
		EXPECT_EQ(host.GetModelCache().GetLockDepth(), 0);
		// The host has the server's root panel on a listen server only.
		EXPECT_EQ(gameDLL->AfterInitLibrary(), !dedicated);
		EXPECT_FLOAT_EQ(gameDLL->GetTickLength(), 0.015f);

		gameDLL->ShutdownLibrary();
		host.ShutdownServerLibrary();
		EXPECT_FALSE(host.IsServerLoaded());
	}
}

TEST(ServerLibrary, HostStartsAndStopsTheLibrary)
{
	CEngineHost host;
	ASSERT_TRUE(host.LoadServerLibrary(ServerLibraryPath().c_str()));
	ASSERT_TRUE(host.InitServerLibrary());
	EXPECT_TRUE(host.GetAfterInitResult());
	EXPECT_FLOAT_EQ(host.GetGlobals().m_flIntervalPerTick, 0.015f);
	// The library's own variable is now known to the engine, "sv_cheats" is
	// the engine's.
	ConVar *developer = GetCVarIF()->FindVar("developer");
	ASSERT_NE(developer, nullptr);
	EXPECT_TRUE(IsLibraryEntry(developer));
	ConVar *cheats = GetCVarIF()->FindVar("sv_cheats");
	ASSERT_NE(cheats, nullptr);
	EXPECT_FALSE(IsLibraryEntry(cheats));

	host.ShutdownServerLibrary();
	EXPECT_FALSE(host.IsServerLoaded());
	EXPECT_EQ(GetCVarIF()->FindVar("developer"), nullptr);
}

TEST(ServerLibrary, MissingRequiredInterfaceFailsStartup)
{
	for (const char *name : {"VEngineServer021", "VFileSystem017", "SceneFileCache001", "VEngineVGui001", "VGUI_Surface030"})
	{
		SCOPED_TRACE(name);
		CEngineHost host;
		host.OmitInterface(name);
		ASSERT_TRUE(host.LoadServerLibrary(ServerLibraryPath().c_str()));
		EXPECT_FALSE(host.InitServerLibrary());
		// The host unloads a library that failed to start.
		EXPECT_FALSE(host.IsServerLoaded());
	}
	// Without the optional interfaces the library starts.
	CEngineHost host;
	host.OmitInterface("VSERVERENGINETOOLS001");
	host.OmitInterface("VDebugOverlay003");
	ASSERT_TRUE(host.LoadServerLibrary(ServerLibraryPath().c_str()));
	EXPECT_TRUE(host.InitServerLibrary());
	host.ShutdownServerLibrary();
}

TEST(ServerLibrary, CreateInterfaceAnswersTheEngineFacingObjects)
{
	CEngineHost host;
	ASSERT_TRUE(host.LoadServerLibrary(ServerLibraryPath().c_str()));
	InterfaceFactory factory = host.GetServerFactory();

	for (const char *name : {"ServerGameDLL005", "ServerGameEnts001", "ServerGameClients003",
			 "VServerDllSharedAppSystems001"})
	{
		int32 status = -1;
		EXPECT_NE(factory(name, &status), nullptr) << name;
		EXPECT_EQ(status, INTERFACE_STATUS_FOUND) << name;
	}
	int32 status = -1;
	EXPECT_EQ(factory("ServerGameDLL004", &status), nullptr);
	EXPECT_EQ(status, INTERFACE_STATUS_NOT_FOUND);
	EXPECT_EQ(factory("ServerGameDLL005", nullptr), host.GetServerGameDLL());

	auto *appSystems = static_cast<IServerDLLSharedAppSystems *>(factory("VServerDllSharedAppSystems001", nullptr));
	ASSERT_NE(appSystems, nullptr);
	ASSERT_EQ(appSystems->Count(), 2);
	EXPECT_STREQ(appSystems->GetModuleName(0), "soundemittersystem");
	EXPECT_STREQ(appSystems->GetInterfaceName(0), "VSoundEmitter002");
	EXPECT_STREQ(appSystems->GetModuleName(1), "scenefilecache");
	EXPECT_STREQ(appSystems->GetInterfaceName(1), "SceneFileCache001");
	host.ShutdownServerLibrary();
}
