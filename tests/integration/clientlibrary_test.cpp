// The real client library (client.so) loaded and started by the engine host
// after the server library, and stopped before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/icvar.h"
#include "game/ibaseclientdll.h"
#include "host/core/enginehost.h"
#include "serverhost.h"
#include "spewcapture.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

namespace
{
// The console entries keep their type information to themselves (hidden in
// each library), so the sanitizers' dynamic-type check cannot follow calls on
// them from here.
__attribute__((no_sanitize("vptr"))) int OwnFlags(ConCommandBase *entry)
{
	return entry->GetOwnFlags();
}

// The names of the console entries of the client library (flag 8).
__attribute__((no_sanitize("vptr"))) std::vector<std::string> ClientEntries()
{
	std::vector<std::string> names;
	for (int i = 0; i < GetCVarIF()->GetCommandBaseCount(); ++i)
	{
		ConCommandBase *entry = GetCVarIF()->GetCommandBase(i);
		if (entry->GetOwnFlags() & FCVAR_CLIENTDLL)
			names.push_back(entry->GetCommandName());
	}
	return names;
}

// The position of a name among the requests, or -1.
int Position(const std::vector<std::string> &requests, const char *name)
{
	auto found = std::find(requests.begin(), requests.end(), name);
	return found == requests.end() ? -1 : static_cast<int>(found - requests.begin());
}

class ClientLibrary : public testing::Test
{
protected:
	// A listen host with the server library started (omitting the names
	// from the client's factory only).
	void StartServer(CEngineHost &host)
	{
		ASSERT_TRUE(host.LoadServerLibrary(GameLibraryPath("server.so").c_str()));
		ASSERT_TRUE(host.InitServerLibrary());
	}
};
} // namespace

TEST_F(ClientLibrary, StartsAfterTheServerWithItsOwnGlobalsAndConsoleEntries)
{
	CEngineHost host;
	StartServer(host);
	ASSERT_TRUE(host.LoadClientLibrary(GameLibraryPath("client.so").c_str()));
	ASSERT_TRUE(host.InitClientLibrary());
	EXPECT_TRUE(host.IsClientInitialised());
	EXPECT_TRUE(host.GetClientGlobals().m_bClient);
	EXPECT_FALSE(host.GetGlobals().m_bClient);
	EXPECT_FLOAT_EQ(host.GetClientGlobals().m_flIntervalPerTick, host.GetGlobals().m_flIntervalPerTick);

	// The foundation library's ten, the twenty, then the input system, the
	// video interface and the scene-file cache.
	const std::vector<std::string> &requests = host.GetClientRequests();
	ASSERT_GE(requests.size(), 33u);
	EXPECT_EQ(requests[0], "VEngineCvar003");
	EXPECT_EQ(requests[10], "VEngineClient012");
	EXPECT_EQ(requests[29], "VSoundEmitter002");
	EXPECT_EQ(std::vector<std::string>(requests.begin() + 30, requests.begin() + 33),
		(std::vector<std::string>{"InputSystemVersion001", "VAvi001", "SceneFileCache001"}));

	// The client's settings are the player's, archived, and the client's.
	for (const char *name : {"cl_team", "cl_class"})
	{
		ConVar *var = GetCVarIF()->FindVar(name);
		ASSERT_NE(var, nullptr) << name;
		EXPECT_EQ(OwnFlags(var), FCVAR_USERINFO | FCVAR_ARCHIVE | FCVAR_CLIENTDLL) << name;
		EXPECT_EQ(OwnFlags(var), 648) << name;
	}
	// The tool hooks are handed out on a listen host.
	EXPECT_GE(Position(requests, "VCLIENTENGINETOOLS001"), 33);

	// The client stops first; its console entries leave with it.
	host.ShutdownClientLibrary();
	EXPECT_FALSE(host.IsClientLoaded());
	EXPECT_EQ(GetCVarIF()->FindVar("cl_team"), nullptr);
	EXPECT_TRUE(ClientEntries().empty());
	EXPECT_TRUE(host.IsServerLoaded());
	host.ShutdownServerLibrary();
}

TEST_F(ClientLibrary, AFailedStartUpUnloadsTheLibraryAndLeavesNoConsoleEntry)
{
	for (const char *omitted : {"VAvi001", "VCLIENTENGINETOOLS001"})
	{
		SCOPED_TRACE(omitted);
		CEngineHost host;
		host.OmitInterface(omitted);
		StartServer(host);
		ASSERT_TRUE(host.LoadClientLibrary(GameLibraryPath("client.so").c_str()));
		CSpewCapture capture;
		EXPECT_FALSE(host.InitClientLibrary());
		EXPECT_TRUE(capture.Contains("The client library failed to start\n"));
		EXPECT_FALSE(host.IsClientLoaded());
		EXPECT_TRUE(ClientEntries().empty());
		EXPECT_EQ(host.GetClientRequests().back(), omitted);
		// The server library keeps running.
		EXPECT_TRUE(host.IsServerLoaded());
		host.ShutdownServerLibrary();
	}
	// Without the stub the library starts.
	CEngineHost host;
	host.OmitInterface("VMaterialSystemStub001");
	StartServer(host);
	ASSERT_TRUE(host.LoadClientLibrary(GameLibraryPath("client.so").c_str()));
	EXPECT_TRUE(host.InitClientLibrary());
	host.ShutdownClientLibrary();
	host.ShutdownServerLibrary();
}

TEST_F(ClientLibrary, ALibraryThatIsNoClientIsRefused)
{
	CEngineHost host;
	CSpewCapture capture;
	EXPECT_FALSE(host.LoadClientLibrary(GameLibraryPath("server.so").c_str()));
	EXPECT_TRUE(capture.Contains("is not a client library: it does not answer \"VClient013\"")) << capture.Text();
	EXPECT_FALSE(host.LoadClientLibrary(GameLibraryPath("nosuch.so").c_str()));
	EXPECT_FALSE(host.IsClientLoaded());
	EXPECT_FALSE(host.InitClientLibrary());
}
