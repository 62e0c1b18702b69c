// A level start as a player meets it: "map test_ctg" on a listen host (the
// real server and client libraries in the engine host, the local client
// enabled, as "zyrhost -client" runs them), from the end of the running
// level to the local client's level begun. The first start of a process
// writes the models from their sources; it is made before timing, so each
// iteration is a start like every later one: a new map after a map.
//
// Checked before timing: the level runs with the local client's frame, and
// a second start gives the same number of networked classes and edicts in
// use. Counter: heap allocations per level start (operator new, every
// library's).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "builtlibrarypath.h"
#include "countingnew.h"
#include "engine/edict.h"
#include "host/core/enginehost.h"
#include "host/core/hostconsole.h"
#include "spewcapture.h"

namespace
{
[[noreturn]] void Fail(const char *what)
{
	fprintf(stderr, "bench_levelstart: %s\n", what);
	abort();
}

struct ListenHost
{
	std::unique_ptr<CEngineHost> host;
	std::filesystem::path writeDir;

	ListenHost()
	{
		writeDir = std::filesystem::temp_directory_path() / ("zyrbenchlevel-" + std::to_string(getpid()));
		std::filesystem::remove_all(writeDir);
		host = std::make_unique<CEngineHost>();
		host->GetLocalClient().SetEnabled(true);
		CSpewCapture quiet;
		if (!host->GetFileSystem().SetWriteDirectory(writeDir.c_str()) ||
			!host->LoadServerLibrary(BuiltLibraryPath("server.so").c_str()) || !host->InitServerLibrary() ||
			!host->LoadClientLibrary(BuiltLibraryPath("client.so").c_str()) || !host->InitClientLibrary() ||
			!host->StartGame())
			Fail("the libraries did not start");
	}

	~ListenHost()
	{
		CSpewCapture quiet;
		host->EndGame();
		host->ShutdownClientLibrary();
		host->ShutdownServerLibrary();
		host.reset();
		std::filesystem::remove_all(writeDir);
	}

	void StartMap(const char *map)
	{
		CHostConsole &console = host->GetConsole();
		console.AddText((std::string("map ") + map + "\n").c_str());
		console.Execute();
	}

	// What a level start leaves: the networked classes and the edicts in use.
	std::pair<size_t, int> Shape()
	{
		int edicts = 0;
		const ServerEdict *all = host->GetEngineServer().GetEdictArray();
		for (int i = 0; i < MAX_EDICTS; ++i)
			edicts += all[i].IsFree() ? 0 : 1;
		return {host->GetSnapshots().GetClasses().size(), edicts};
	}
};

void BM_MapAfterMap(benchmark::State &state, const char *map)
{
	ListenHost listen;
	CSpewCapture quiet;
	listen.StartMap(map);
	if (!listen.host->IsLevelActive() || !listen.host->GetLocalClient().GetFrame())
		Fail("the level did not start with its client");
	const auto first = listen.Shape();
	listen.StartMap(map);
	if (listen.Shape() != first || first.first == 0)
		Fail("a second start left another level");
	long allocations = 0;
	for (auto _ : state)
	{
		g_nCountedAllocations = 0;
		g_bCountingAllocations = true;
		listen.StartMap(map);
		g_bCountingAllocations = false;
		allocations += g_nCountedAllocations;
	}
	if (!listen.host->IsLevelActive())
		Fail("the level ended");
	state.counters["allocations"] =
		benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_MapAfterMap, test_ctg, "test_ctg")->Unit(benchmark::kMillisecond);
} // namespace
