// A whole match tick: the real server library in the engine host with 32
// fake clients on test_ctg32 (sixteen a team), every client sending moving,
// turning and firing commands from a seeded generator while the rounds run.
// After a warm-up (level start, joining, the first round's start and its
// freeze), each benchmark iteration is one host tick: the clients' commands,
// the server's frame (think, movement, bone setup, bullets and lag
// compensation, physics), the server's pre-update step and each client's
// update (transmission) and the snapshot packing. Reported from the host's
// own tick counters: the median and 99th-percentile tick and the share of
// each part.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "host/core/enginehost.h"
#include "host/core/hostconsole.h"
#include "host/core/hostlevel.h"
#include "host/core/tickstats.h"
#include "host/net/hostclients.h"
#include "game_shared/usercmd.h"
#include "spewcapture.h"

namespace
{
constexpr int kClients = 32;
// Each client keeps one command for this many ticks, then the generator
// draws the next.
constexpr int kCommandTicks = 8;

// The server library built beside this program (build/<preset>/bin).
std::string ServerLibraryPath()
{
	std::error_code error;
	const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
	if (error)
		return "";
	return (self.parent_path().parent_path() / "bin" / "server.so").string();
}

struct Match
{
	std::unique_ptr<CEngineHost> host;
	std::filesystem::path writeDir;
	std::mt19937 random{38};
	// Each client's current command and the ticks it has left.
	CUserCmd commands[kClients + 1];
	int ticksLeft[kClients + 1] = {};
	// Clients kicked for a team kill that joined again.
	int rejoins = 0;

	bool Start()
	{
		writeDir = std::filesystem::temp_directory_path() / ("zyrbenchmatch-" + std::to_string(getpid()));
		std::filesystem::remove_all(writeDir);
		host = std::make_unique<CEngineHost>();
		const std::string library = ServerLibraryPath();
		if (!host->GetFileSystem().SetWriteDirectory(writeDir.c_str()) ||
			!host->LoadServerLibrary(library.c_str()) || !host->InitServerLibrary() || !host->StartGame() ||
			!host->SetMaxClients(kClients) || !host->StartMap("test_ctg32"))
		{
			fprintf(stderr, "the match could not start (server library %s)\n", library.c_str());
			return false;
		}
		// Five-minute rounds. Team damage stays on (at the rules' least
		// scale): a team kill early in a round kicks the killer, who joins
		// again (Join, from NextCommands).
		host->GetConsole().AddText("zyr_round_timelimit 5\nzyr_ff_scale 0.25\n");
		host->GetConsole().Execute();
		for (int i = 1; i <= kClients; ++i)
		{
			if (!Join(i))
				return false;
		}
		// The first round starts 1,000 ticks after the level: every client
		// confirms its loadout again, spawns, and the freeze ends 1,000 ticks
		// later.
		host->RunTicks(1010);
		for (int i = 1; i <= kClients; ++i)
			host->GetClients().RunCommand(i, "playerready");
		host->RunTicks(1050);
		return host->IsLevelActive() && host->GetClients().GetConnectedCount() == kClients;
	}

	// Client i connects (the lowest free slot: i, while the clients before
	// it are connected), joins its team (odd clients Vodadi, even DIZ) as an
	// Assault with loadout 0 and confirms both.
	bool Join(int i)
	{
		CHostClients &clients = host->GetClients();
		const std::string name = "player" + std::to_string(i);
		if (clients.Connect(name.c_str()) != i || !clients.Activate(i))
		{
			fprintf(stderr, "client %d could not join\n", i);
			return false;
		}
		const char *const steps[] = {i % 2 ? "jointeam 2" : "jointeam 3", "setclass 2", "playerready", "loadout 0",
			"playerready"};
		for (const char *step : steps)
			clients.RunCommand(i, step);
		return true;
	}

	// This tick's command of every client (a client kicked since the last
	// tick joins again first): each keeps a command for kCommandTicks
	// ticks, then the generator draws the next: walking forward or back and
	// strafing at random, turning, and firing about a third of the time.
	bool NextCommands()
	{
		CHostClients &clients = host->GetClients();
		for (int i = 1; i <= kClients; ++i)
		{
			if (!clients.IsConnected(i))
			{
				if (!Join(i))
					return false;
				++rejoins;
			}
			CUserCmd &command = commands[i];
			if (ticksLeft[i]-- <= 0)
			{
				ticksLeft[i] = kCommandTicks - 1;
				command = CUserCmd();
				command.forwardmove = static_cast<float>(static_cast<int>(random() % 3) * 200 - 200);
				command.sidemove = static_cast<float>(static_cast<int>(random() % 3) * 200 - 200);
				command.viewangles = QAngle(static_cast<float>(static_cast<int>(random() % 21) - 10),
					static_cast<float>(random() % 360), 0.0f);
				command.buttons = random() % 3 == 0 ? IN_ATTACK : 0;
			}
			clients.QueueUserCmd(i, command);
		}
		return true;
	}

	~Match()
	{
		host.reset();
		std::error_code error;
		std::filesystem::remove_all(writeDir, error);
	}
};

void BM_MatchTick32Players(benchmark::State &state)
{
	//SpewOutputFunc(QuietSpew);
	Match match;
	if (!match.Start())
	{
		state.SkipWithError("the match did not start");
		return;
	}
	match.host->GetLevel().ResetTickStats();
	for (auto _ : state)
	{
		state.PauseTiming();
		if (!match.NextCommands())
		{
			state.SkipWithError("a client could not join again");
			break;
		}
		state.ResumeTiming();
		match.host->RunTicks(1);
	}
	const CHostTickStats &stats = match.host->GetLevel().GetTickStats();
	state.counters["median_us"] = stats.MedianMicroseconds();
	state.counters["p99_us"] = stats.PercentileMicroseconds(0.99);
	state.counters["max_us"] = stats.MaxMicroseconds();
	state.counters["rejoins"] = match.rejoins;
	for (int part = 0; part < CHostTickStats::PART_COUNT; ++part)
	{
		const auto which = static_cast<CHostTickStats::Part>(part);
		std::string name = CHostTickStats::PartName(which);
		for (char &c : name)
			c = c == ' ' ? '_' : c;
		state.counters[name + "_share"] = stats.PartShare(which);
	}
}
BENCHMARK(BM_MatchTick32Players)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
} // namespace
