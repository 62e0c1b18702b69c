// The host with a server library: the factories it hands out, start-up and
// shutdown of a (fake) server library through dlopen, and zyrhost end to end.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>
#include <vector>

#include "engine/icvar.h"
#include "game/iservergamedll.h"
#include "host/core/enginehost.h"
#include "hosttest.h"
#include "spewcapture.h"
#include "testpaths.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"
#include "vstdlib/random.h"

namespace
{
// Every interface the server's start-up asks of the engine factory.
const char *const kEngineInterfaces[] = {
	"VEngineServer021", "VoiceServer001", "VEngineCvar003", "VEngineServerStringTable001", "StaticPropMgrServer002",
	"VEngineRandom001", "IEngineSoundServer003", "SpatialPartition001", "VModelInfoServer001",
	"EngineTraceServer003", "GAMEEVENTSMANAGER002", "VDataCache003", "VSoundEmitter002", "ServerUploadGameStats001",
	"MDLCache004", "ISERVERPLUGINHELPERS001", "SceneFileCache001", "VEngineVGui001", "VSERVERENGINETOOLS001",
	"VDebugOverlay003",
};

// The "fakeserver: " lines of the spew, in order.
std::vector<std::string> FakeLines(const CSpewCapture &spew)
{
	// Relies on each message arriving as one spew entry that ends in a newline.
	std::vector<std::string> lines;
	for (const CSpewCapture::Entry &entry : spew.Entries())
	{
		// rfind with position 0 tests for the prefix alone. The cut drops the 12-character prefix
		// and the final newline: "fakeserver: EndGame\n" has 20 characters, and 7 are kept from
		// position 12.
		if (entry.text.rfind("fakeserver: ", 0) == 0)
			lines.push_back(entry.text.substr(12, entry.text.size() - 13));
	}
	return lines;
}

bool Contains(const std::vector<std::string> &lines, const std::string &line)
{
	for (const std::string &l : lines)
	{
		if (l == line)
			return true;
	}
	return false;
}
} // namespace

TEST(HostFactories, AnswerEveryEngineInterfaceAndReportStatus)
{
	// The factories are static functions that answer from the active host, so a host has to exist
	// before they are asked, even where the variable itself looks unused.
	CEngineHost host;
	for (const char *name : kEngineInterfaces)
	{
		// Reset for each name to a value the test does not expect, so a status left from the name
		// before cannot pass for an answer.
		int32 status = -1;
		EXPECT_NE(CEngineHost::EngineFactory(name, &status), nullptr) << name;
		EXPECT_EQ(status, INTERFACE_STATUS_FOUND) << name;
	}
	EXPECT_EQ(CEngineHost::EngineFactory("VEngineCvar003", nullptr), static_cast<void *>(GetCVarIF()));
	EXPECT_EQ(CEngineHost::EngineFactory("VEngineRandom001", nullptr), static_cast<void *>(GetGlobalRandomStream()));
	// The cast goes through the interface first, because a base class may lie at another address
	// than the object that contains it; casting the object straight to void could compare the
	// wrong pointer.
	EXPECT_EQ(CEngineHost::EngineFactory("VEngineServer021", nullptr),
		static_cast<void *>(static_cast<IEngineServer *>(&host.GetEngineServer())));
	EXPECT_EQ(CEngineHost::FileSystemFactory("VFileSystem017", nullptr),
		static_cast<void *>(static_cast<IFileSystem *>(&host.GetFileSystem())));

	// The file system has its own factory; a listen host's engine factory
	// hands out the same one too, for the server's panel binding.
	EXPECT_EQ(CEngineHost::EngineFactory("VFileSystem017", nullptr),
		static_cast<void *>(static_cast<IFileSystem *>(&host.GetFileSystem())));
	int32 status = -1;
	EXPECT_EQ(CEngineHost::EngineFactory("VNoSuchInterface001", &status), nullptr);
	EXPECT_EQ(status, INTERFACE_STATUS_NOT_FOUND);
	EXPECT_EQ(CEngineHost::EngineFactory("vengineserver021", nullptr), nullptr) << "names match exactly";
	EXPECT_EQ(CEngineHost::EngineFactory(nullptr, &status), nullptr);
	// Each factory keeps to its own interfaces: the engine server is not to be had from the file
	// system's factory, nor from the physics one below.
	EXPECT_EQ(CEngineHost::FileSystemFactory("VEngineServer021", nullptr), nullptr);
	EXPECT_EQ(CEngineHost::PhysicsFactory("VPhysics031", &status), static_cast<void *>(
		static_cast<IPhysics *>(&host.GetPhysics())));
	EXPECT_EQ(status, INTERFACE_STATUS_FOUND);
	EXPECT_EQ(CEngineHost::PhysicsFactory("VEngineServer021", &status), nullptr) << "engine interfaces are not physics";
	EXPECT_EQ(status, INTERFACE_STATUS_NOT_FOUND);
}

TEST(HostFactories, OnlyOneHostExistsAtATime)
{
	CEngineHost host;
	EXPECT_EQ(CEngineHost::GetActive(), &host);
	// The constructor itself refuses, and the check after it shows that the failed attempt did not
	// take over or clear the active host.
	EXPECT_FATAL_ERROR(CEngineHost second, "Only one engine host can exist at a time\n");
	EXPECT_EQ(CEngineHost::GetActive(), &host);
}

TEST(HostFactories, DedicatedHostsHandOutNoPanelsOrToolsAndOmittedNamesAreLeftOut)
{
	// The second argument makes the host dedicated, which withholds the panel services, the engine
	// tools and the engine factory's copy of the file system.
	CEngineHost host(nullptr, true);
	EXPECT_TRUE(host.GetEngineServer().IsDedicatedServer());
	EXPECT_EQ(CEngineHost::EngineFactory("VEngineVGui001", nullptr), nullptr);
	EXPECT_EQ(CEngineHost::EngineFactory("VSERVERENGINETOOLS001", nullptr), nullptr);
	EXPECT_EQ(CEngineHost::EngineFactory("VGUI_ivgui007", nullptr), nullptr);
	EXPECT_EQ(CEngineHost::EngineFactory("VFileSystem017", nullptr), nullptr);
	EXPECT_NE(CEngineHost::EngineFactory("VDebugOverlay003", nullptr), nullptr);

	// Omission goes by name and applies to the engine factory and the file system factory alike.
	host.OmitInterface("VDebugOverlay003");
	host.OmitInterface("VFileSystem017");
	int32 status = -1;
	EXPECT_EQ(CEngineHost::EngineFactory("VDebugOverlay003", &status), nullptr);
	EXPECT_EQ(status, INTERFACE_STATUS_NOT_FOUND);
	EXPECT_EQ(CEngineHost::FileSystemFactory("VFileSystem017", nullptr), nullptr);

	// The switch takes effect on the next lookup; the host does not have to be built again.
	host.SetDedicated(false);
	EXPECT_FALSE(host.GetEngineServer().IsDedicatedServer());
	EXPECT_NE(CEngineHost::EngineFactory("VEngineVGui001", nullptr), nullptr);
	// A listen host's engine factory hands out the panel services and the
	// file system, which the server binds its panels with.
	EXPECT_EQ(CEngineHost::EngineFactory("VGUI_ivgui007", nullptr),
		static_cast<void *>(static_cast<vgui::IVGuiCore *>(&host.GetVGui())));
	EXPECT_NE(CEngineHost::EngineFactory("VGUI_Surface030", nullptr), nullptr);
}

TEST(HostFactories, ServicesAnswerWhatTheirInterfacesDeclare)
{
	CEngineHost host;
	IEngineVGui *vgui = static_cast<IEngineVGui *>(CEngineHost::EngineFactory("VEngineVGui001", nullptr));
	EXPECT_NE(vgui->GetPanel(5), 0u);
	EXPECT_NE(vgui->GetPanel(2), vgui->GetPanel(5));
	// Panel kinds run from 0 to PANEL_KIND_COUNT - 1, so the count itself is the first invalid
	// one. Out of range gives panel 0, not a failure.
	EXPECT_EQ(vgui->GetPanel(CHostEngineVGui::PANEL_KIND_COUNT), 0u);
	EXPECT_EQ(vgui->GetPanel(-1), 0u);

	IModelCache *cache = static_cast<IModelCache *>(CEngineHost::EngineFactory("MDLCache004", nullptr));
	// Locks nest: two begins need two ends before the depth is zero again.
	cache->BeginLock();
	cache->BeginLock();
	EXPECT_EQ(host.GetModelCache().GetLockDepth(), 2);
	cache->EndLock();
	cache->EndLock();
	// Capturing starts after the balanced calls, so the text compared holds just what the surplus
	// EndLock reports. That call must leave the depth at 0 and not take it to -1.
	CSpewCapture spew;
	cache->EndLock();
	EXPECT_EQ(host.GetModelCache().GetLockDepth(), 0);
	EXPECT_EQ(spew.Text(SPEW_WARNING), "Model cache EndLock without BeginLock\n");

	ISoundEmitterSystem *emitter =
		static_cast<ISoundEmitterSystem *>(CEngineHost::EngineFactory("VSoundEmitter002", nullptr));
	EXPECT_FALSE(emitter->Connect(nullptr));
	EXPECT_TRUE(emitter->Connect(CEngineHost::EngineFactory));

	IEngineTrace *trace = static_cast<IEngineTrace *>(CEngineHost::EngineFactory("EngineTraceServer003", nullptr));
	CTraceRay ray;
	// Clears the ray's other fields, which the test does not set.
	memset(&ray, 0, sizeof(ray));
	ray.m_Start = Vector(1, 2, 3);
	ray.m_StartOffset = Vector(0, 0, -1);
	ray.m_Delta = Vector(10, 0, 0);
	CTraceResult result;
	// With no map loaded nothing is hit, so the fraction is 1 and the trace runs its full length.
	// The start offset is added to both ends: (1,2,3) + (0,0,-1) gives (1,2,2), and the delta of
	// 10 along x takes the end to (11,2,2).
	trace->TraceRay(ray, 0xFFFFFFFF, nullptr, &result);
	EXPECT_EQ(result.m_flFraction, 1.0f);
	EXPECT_EQ(result.m_vecStart, Vector(1, 2, 2));
	EXPECT_EQ(result.m_vecEnd, Vector(11, 2, 2));
	EXPECT_FALSE(result.m_bStartSolid);
	EXPECT_EQ(result.m_pEnt, nullptr);

	IModelInfoServer *models = static_cast<IModelInfoServer *>(CEngineHost::EngineFactory("VModelInfoServer001", nullptr));
	EXPECT_EQ(models->GetModelIndex("models/none.mdl"), -1);
	EXPECT_EQ(models->GetModel(1), nullptr);
	EXPECT_EQ(models->GetModelType(nullptr), MODEL_TYPE_BAD);
}

TEST(HostServerLibrary, StartsAGameRunsCommandsAndShutsDownInOrder)
{
	// Declared outside the block so that it outlives the host and also catches whatever the host
	// prints while it is destroyed.
	CSpewCapture spew;
	{
		CEngineHost host;
		ASSERT_TRUE(host.LoadServerLibrary(ZYR_FAKE_SERVER_LIBRARY));
		ASSERT_TRUE(host.InitServerLibrary());
		EXPECT_TRUE(host.GetAfterInitResult());
		EXPECT_FLOAT_EQ(host.GetGlobals().m_flIntervalPerTick, 0.015f);
		EXPECT_EQ(host.GetUploadGameStats().GetInitConnectionCount(), 1);
		EXPECT_TRUE(host.GetSoundEmitter().IsConnected());
		ASSERT_TRUE(host.StartGame());
		EXPECT_FALSE(host.StartGame()) << "one game at a time";

		// The library's command reads its words through the engine.
		host.GetConsole().AddText("fake_args one \"two three\"; fake_value 42\nfake_value\n");
		// The text holds three commands, parted by the semicolon and the newline. The quotes keep
		// "two three" as one word, so argc is 3 with the command's own name counted, while the
		// args text leaves that name out and keeps the quotes.
		host.GetConsole().Execute();
		// The game ends before the library is shut down; the list of lines further down fixes this
		// order.
		host.EndGame();
		host.ShutdownServerLibrary();
		EXPECT_FALSE(host.IsServerLoaded());
		EXPECT_EQ(Sys_GetModuleHandle(ZYR_FAKE_SERVER_LIBRARY), nullptr) << "the library is unloaded";
		// The library's commands and variables live in its own memory, so entries still registered
		// after unloading would point at nothing.
		EXPECT_EQ(GetCVarIF()->FindCommand("fake_args"), nullptr) << "the library's entries leave with it";
		EXPECT_EQ(GetCVarIF()->FindVar("fake_value"), nullptr);
	}
	// The whole list is compared, so an extra, missing or misplaced line from the library fails
	// the test.
	EXPECT_EQ(FakeLines(spew), (std::vector<std::string>{
		"InitLibrary",
		"15 events from resource/gameevents.res",
		"5 events from resource/ModEvents.res",
		"8 events from resource/hltvevents.res",
		"InitLibrary ok",
		"AfterInitLibrary 1",
		"StartGame",
		"argc=3 [fake_args] [one] [two three] args=[one \"two three\"]",
		"EndGame",
		"ShutdownLibrary",
	}));
	// Entering a variable's name without a value prints the value, which shows that the 42 set
	// just before arrived.
	EXPECT_NE(spew.Text().find("\"fake_value\" = \"42\"\n"), std::string::npos);
	EXPECT_EQ(spew.Text(SPEW_WARNING), "");
}

TEST(HostServerLibrary, DedicatedStartUpSkipsPanelsAndTools)
{
	CSpewCapture spew;
	CEngineHost host(nullptr, true);
	// A dedicated start-up gets by without the panel interface; on a listen host the same omission
	// stops the start, as the next test shows.
	host.OmitInterface("VEngineVGui001");
	ASSERT_TRUE(host.LoadServerLibrary(ZYR_FAKE_SERVER_LIBRARY));
	ASSERT_TRUE(host.InitServerLibrary());
	EXPECT_FALSE(host.GetAfterInitResult());
	const std::vector<std::string> lines = FakeLines(spew);
	EXPECT_TRUE(Contains(lines, "dedicated"));
	EXPECT_TRUE(Contains(lines, "AfterInitLibrary 0"));
	// The fake library prints this line when it looks for the tools and finds none, as it does on
	// a listen host. Here the tools are withheld too, so its absence shows that they were not
	// asked for.
	EXPECT_FALSE(Contains(lines, "no engine tools"));
}

TEST(HostServerLibrary, AMissingRequiredInterfaceFailsStartUpAndUnloads)
{
	// Each round builds and destroys its own host, which is needed because two cannot exist
	// together.
	for (const char *omitted : {"VEngineServer021", "VEngineCvar003", "VFileSystem017", "GAMEEVENTSMANAGER002",
			 "SceneFileCache001", "VEngineVGui001"})
	{
		CSpewCapture spew;
		CEngineHost host;
		host.OmitInterface(omitted);
		ASSERT_TRUE(host.LoadServerLibrary(ZYR_FAKE_SERVER_LIBRARY));
		// Loading still succeeds, as the missing interface comes to light when the library asks
		// for it during start-up. The failed start also unloads the library, so no shutdown call
		// follows.
		EXPECT_FALSE(host.InitServerLibrary()) << omitted;
		EXPECT_FALSE(host.IsServerLoaded()) << omitted;
		EXPECT_FALSE(host.StartGame());
		EXPECT_TRUE(Contains(FakeLines(spew), std::string("missing ") + omitted)) << omitted;
		// The whole warning text is compared, so the refused StartGame above must add no warning
		// of its own.
		EXPECT_EQ(spew.Text(SPEW_WARNING), "The server library failed to start\n") << omitted;
	}
}

TEST(HostServerLibrary, OptionalInterfacesMayBeMissing)
{
	CSpewCapture spew;
	CEngineHost host;
	host.OmitInterface("VSERVERENGINETOOLS001");
	host.OmitInterface("VDebugOverlay003");
	ASSERT_TRUE(host.LoadServerLibrary(ZYR_FAKE_SERVER_LIBRARY));
	ASSERT_TRUE(host.InitServerLibrary());
	const std::vector<std::string> lines = FakeLines(spew);
	EXPECT_TRUE(Contains(lines, "no engine tools"));
	EXPECT_TRUE(Contains(lines, "no debug overlay"));
	EXPECT_TRUE(Contains(lines, "InitLibrary ok"));
}

TEST(HostServerLibrary, TheDeveloperVariableSetsTheDeveloperLevel)
{
	CSpewCapture spew;
	CEngineHost host;
	ASSERT_TRUE(host.LoadServerLibrary(ZYR_FAKE_SERVER_LIBRARY));
	ASSERT_TRUE(host.InitServerLibrary());
	host.GetConsole().ExecuteText("developer 2");
	EXPECT_EQ(GetDeveloperLevel(), 2);
	// The developer level belongs to the process and not to the host, so it is put back to 0 for
	// the tests that run after this one.
	host.GetConsole().ExecuteText("developer 0");
	EXPECT_EQ(GetDeveloperLevel(), 0);
}

TEST(HostServerLibrary, LoadingRefusesMissingFilesAndLibrariesThatAreNoServer)
{
	CEngineHost host;
	CSpewCapture spew;
	EXPECT_FALSE(host.LoadServerLibrary("/nonexistent/server.so"));
	// Checks the beginning alone, because the loader's own explanation follows the colon.
	EXPECT_EQ(spew.Text(SPEW_WARNING).rfind("Could not load the server library /nonexistent/server.so: ", 0), 0u);

	// The host library itself answers CreateInterface, but not as a server.
	Dl_info info;
	// dladdr finds which loaded binary holds a function's address and fills in its path; it
	// returns 0 when it finds none.
	ASSERT_NE(dladdr(reinterpret_cast<void *>(&CEngineHost::GetActive), &info), 0);
	// Drops the earlier warning, so that the comparison below can cover the whole text.
	spew.Clear();
	EXPECT_FALSE(host.LoadServerLibrary(info.dli_fname));
	EXPECT_EQ(spew.Text(SPEW_WARNING),
		std::string(info.dli_fname) + " is not a server library: it does not answer \"ServerGameDLL005\"\n");

	ASSERT_TRUE(host.LoadServerLibrary(ZYR_FAKE_SERVER_LIBRARY));
	spew.Clear();
	EXPECT_FALSE(host.LoadServerLibrary(ZYR_FAKE_SERVER_LIBRARY));
	EXPECT_EQ(spew.Text(SPEW_WARNING), "The server library is already loaded\n");
}

TEST(ZyrHost, RunsTheServerLibraryWithCommandLineCommands)
{
	std::string output;
	// A word with a plus sign begins a console command and the arguments after it are its words,
	// with "y z" staying one word. The last +fake_value has no value and so prints the 7 set
	// before it. A tick rate of 66 gives 1/66, or 0.0151515 seconds.
	const int status = RunProgram({ZYR_ZYRHOST, "-serverlib", ZYR_FAKE_SERVER_LIBRARY, "-tickrate", "66",
									  "+fake_args", "x", "y z", "+fake_value", "7", "+fake_value"},
		output);
	EXPECT_EQ(status, 0) << output;
	const char *expected[] = {
		"fakeserver: InitLibrary ok\n",
		"Server library started (listen server, tick interval 0.0151515 s)\n",
		"fakeserver: StartGame\n",
		"fakeserver: argc=3 [fake_args] [x] [y z] args=[x \"y z\"]\n",
		"\"fake_value\" = \"7\"\n",
		"fakeserver: EndGame\n",
		"fakeserver: ShutdownLibrary\n",
		"Server library shut down\n",
	};
	size_t position = 0;
	for (const char *line : expected)
	{
		// Each line is searched for from where the last one was found, so the order is checked
		// while other output may stand in between.
		const size_t found = output.find(line, position);
		ASSERT_NE(found, std::string::npos) << line << "in:\n" << output;
		position = found;
	}
}

TEST(ZyrHost, DedicatedModeAndFailures)
{
	std::string output;
	// Without -tickrate the interval is 0.015 seconds.
	EXPECT_EQ(RunProgram({ZYR_ZYRHOST, "-dedicated", "-serverlib", ZYR_FAKE_SERVER_LIBRARY}, output), 0) << output;
	EXPECT_NE(output.find("fakeserver: dedicated\n"), std::string::npos) << output;
	EXPECT_NE(output.find("(dedicated server, tick interval 0.015 s)"), std::string::npos) << output;

	EXPECT_EQ(RunProgram({ZYR_ZYRHOST, "-serverlib", "/nonexistent/server.so"}, output), 1);
	EXPECT_NE(output.find("Could not load the server library /nonexistent/server.so"), std::string::npos) << output;

	// The server library is a good one here, so the failing status comes from the game directory.
	EXPECT_EQ(RunProgram({ZYR_ZYRHOST, "-game", "/nonexistent/game", "-serverlib", ZYR_FAKE_SERVER_LIBRARY}, output), 1);
	EXPECT_NE(output.find("Search path \"/nonexistent/game\" is not a directory"), std::string::npos) << output;
}
