// The whole ctg_aim frame: the real server, client and shader libraries in
// the engine host (as "zyrhost -client -render" runs them) with
// game/cfg/ctg_view.cfg played up to its "screenshot ctg_aim" step, where the
// local player stands by test_ctg's south wall facing bob. Each iteration is
// one host frame: the server's tick, the local client's frame (prediction,
// the view set-up, the world and the entities with their hit boxes, the
// camera effect and bloom, the HUD's panels) and, with pixels on, its
// rasterising at 640 x 480; at 1, 2 and 8 render threads, and without pixels
// for what the frame costs around its drawing, counting the heap
// allocations a frame makes on one thread (operator new and the engine
// allocator, through which the game libraries allocate). Before timing, and
// after each run, it checks that the frame shows bob ahead in the middle of
// the picture (the round is made long enough that it does to the end).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "allocationcounter.h"
#include "engine/icvar.h"
#include "host/core/enginehost.h"
#include "host/core/hostconsole.h"
#include "host/render/hostframe.h"
#include "host/render/materialsystem.h"
#include "countingnew.h"
#include "spewcapture.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"
#include "builtlibrarypath.h"

namespace
{
[[noreturn]] void Fail(const char *what)
{
	fprintf(stderr, "bench_aimframe: %s\n", what);
	abort();
}

struct AimRound
{
	std::unique_ptr<CEngineHost> host;
	std::filesystem::path writeDir;

	// Runs console commands and frames as zyrhost does until no "wait" is
	// left.
	void RunConsole()
	{
		CHostConsole &console = host->GetConsole();
		for (;;)
		{
			console.Execute();
			if (!console.IsWaiting())
				break;
			if (host->IsLevelActive())
				host->RunTicks(1);
			host->RunPanelFrame();
			console.EndFrame();
		}
	}

	void Frame()
	{
		host->RunTicks(1);
		host->RunPanelFrame();
	}

	AimRound()
	{
		// The round's steps up to the aim picture.
		std::ifstream in(std::string(ZYR_GAME_DIR) + "/cfg/ctg_view.cfg");
		const std::string cfg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		const size_t aim = cfg.find("\nscreenshot ctg_aim");
		if (aim == std::string::npos)
			Fail("ctg_view.cfg has no ctg_aim step");

		writeDir = std::filesystem::temp_directory_path() / ("zyrbenchaim-" + std::to_string(getpid()));
		std::filesystem::remove_all(writeDir);
		host = std::make_unique<CEngineHost>();
		const std::string server = BuiltLibraryPath("server.so");
		const std::string client = BuiltLibraryPath("client.so");
		host->GetLocalClient().SetEnabled(true);
		CSpewCapture quiet;
		if (!host->GetFileSystem().SetWriteDirectory(writeDir.c_str()) || !host->SetScreenSize(640, 480) ||
			!host->LoadServerLibrary(server.c_str()) || !host->InitServerLibrary() ||
			!host->LoadClientLibrary(client.c_str()) || !host->InitClientLibrary() || !host->StartGame())
			Fail("the libraries did not start");
		host->GetConsole().AddText("maxplayers 2\nsv_cheats 1\nmap test_ctg\n");
		RunConsole();
		if (!host->IsLevelActive())
			Fail("test_ctg did not start");
		// The round lasts its longest (20 minutes, some 80,000 frames) rather
		// than the script's minute: a run of the benchmarks with repetitions
		// takes tens of thousands of frames, and at the round's end the
		// players go back to their loadouts, leaving the aim picture.
		std::string steps = cfg.substr(0, aim + 1);
		const std::string limit = "\nzyr_round_timelimit 1\n";
		const size_t at = steps.find(limit);
		if (at == std::string::npos)
			Fail("ctg_view.cfg no longer sets the round's time limit");
		steps.replace(at, limit.size(), "\nzyr_round_timelimit 20\n");
		host->GetConsole().AddText(steps.c_str());
		RunConsole();
	}

	~AimRound()
	{
		CSpewCapture quiet;
		host->EndGame();
		host->ShutdownClientLibrary();
		host->ShutdownServerLibrary();
		host.reset();
		std::filesystem::remove_all(writeDir);
	}
};

void SetThreads(int threads)
{
	if (ConVar *var = GetCVarIF()->FindVar("host_render_threads"))
		var->SetIntValue(threads);
}

// Draws a frame with pixels: bob's hit boxes (his model's flat colour,
// through the camera effect) fill the middle of it.
void CheckAimFrame(AimRound &round)
{
	round.host->GetFrame().SetRenderPixels(true);
	CSpewCapture quiet;
	round.Frame();
	uint8 middle[3];
	round.host->GetMaterialSystem().ReadPixels(320, 300, 1, 1, middle, IMAGE_FORMAT_RGB888);
	if (!(middle[0] < middle[1] && middle[0] < middle[2] && middle[1] > 120))
	{
		fprintf(stderr, "middle pixel %d %d %d\n", middle[0], middle[1], middle[2]);
		Fail("bob is not in the middle of the frame");
	}
}

AimRound &Round()
{
	static AimRound round;
	static bool checked = false;
	if (!checked)
	{
		checked = true;
		CheckAimFrame(round);
	}
	return round;
}

// Arguments: render threads (0: no pixels).
void BM_AimFrame(benchmark::State &state)
{
	AimRound &round = Round();
	const int threads = static_cast<int>(state.range(0));
	round.host->GetFrame().SetRenderPixels(threads > 0);
	SetThreads(threads > 0 ? threads : 1);
	CSpewCapture quiet;
	long allocations = 0;
	for (auto _ : state)
	{
		// The count is kept on one thread only (render threads would
		// race on it).
		if (threads <= 1)
		{
			CAllocationCounter engineAllocations;
			CCountedAllocations counted;
			round.Frame();
			allocations += counted.Count() + engineAllocations.Count();
		}
		else
			round.Frame();
	}
	if (threads <= 1)
		state.counters["allocations_per_frame"] =
			static_cast<double>(allocations) / static_cast<double>(state.iterations());
	SetThreads(1);
	// The frames timed were the aim picture's to the last.
	CheckAimFrame(round);
}
BENCHMARK(BM_AimFrame)->Arg(0)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
