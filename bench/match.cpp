// A whole match tick: the real server library in the engine host with 4 to
// 32 fake clients on test_ctg32 (the argument; half a team each), every client sending moving,
// turning and firing commands from a seeded generator while the rounds run.
// After a warm-up (level start, joining, the first round's start and its
// freeze, then kPlayWarmUpTicks of play), each benchmark iteration is one
// host tick, the same kTimedTicks of play for every player count (a
// match's cost changes as it goes on: deaths leave dropped weapons, which
// go 30 s later, so counts timed over spans of different length would
// compare different stretches of play): the clients' commands, the
// server's frame (think, movement, bone setup, bullets and lag
// compensation, physics), the server's pre-update step and each client's
// update (transmission) and the snapshot packing. Reported from the host's
// own tick counters: the median and 99th-percentile tick and the share of
// each part; beside them the heap allocations a timed tick makes (operator
// new and the engine allocator, counted by the bench itself: none in a
// steady tick), split between the ticks in which a player died (the death's
// ragdoll, dropped weapons and game event are new) and the others, how often the server's AI sound list was full ("Free Sound
// List is full!", which the bench counts instead of printing), and for 32
// players the median over the 16-player median of the same run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "game/iplayerinfo.h"
#include "host/core/enginehost.h"
#include "host/core/engineserver.h"
#include "host/core/hostconsole.h"
#include "host/core/hostlevel.h"
#include "host/core/tickstats.h"
#include "host/net/hostclients.h"
#include "game_shared/player/usercmd.h"
#include "allocationcounter.h"
#include "countingnew.h"
#include "builtlibrarypath.h"

namespace
{
constexpr int kMaxClients = 32;
// Each client keeps one command for this many ticks, then the generator
// draws the next.
constexpr int kCommandTicks = 8;
// The ticks timed for each player count: 45 s of play.
constexpr int kTimedTicks = 3000;
// Ticks of play after the freeze and before the timed ones. The first shot
// that passes a player sets up that player's bones for its hit boxes (its
// bone cache, and each animation's decoded frames the first time any
// player plays it): memory taken once in the match, not in a steady tick.
// In the 32-player match run alone under Clang every player has been met
// after about 160 ticks of play; in the 16-player match, and in a match
// after another in the same run or under GCC, a player or an animation is
// sometimes first met only during the timed ticks, and those allocations
// are counted.
constexpr int kPlayWarmUpTicks = 300;

struct Match
{
	std::unique_ptr<CEngineHost> host;
	std::filesystem::path writeDir;
	std::mt19937 random{38};
	// Each client's current command and the ticks it has left.
	CUserCmd commands[kMaxClients + 1];
	int ticksLeft[kMaxClients + 1] = {};
	int clientCount = kMaxClients;
	// Clients kicked for a team kill that joined again.
	int rejoins = 0;

	bool Start(int clients)
	{
		clientCount = clients;
		writeDir = std::filesystem::temp_directory_path() / ("zyrbenchmatch-" + std::to_string(getpid()));
		std::filesystem::remove_all(writeDir);
		host = std::make_unique<CEngineHost>();
		const std::string library = BuiltLibraryPath("server.so");
		if (!host->GetFileSystem().SetWriteDirectory(writeDir.c_str()) ||
			!host->LoadServerLibrary(library.c_str()) || !host->InitServerLibrary() || !host->StartGame() ||
			!host->SetMaxClients(clientCount) || !host->StartMap("test_ctg32"))
		{
			fprintf(stderr, "the match could not start (server library %s)\n", library.c_str());
			return false;
		}
		// Five-minute rounds. Team damage stays on (at the rules' least
		// scale): a team kill early in a round kicks the killer, who joins
		// again (Join, from NextCommands).
		host->GetConsole().AddText("zyr_round_timelimit 5\nzyr_ff_scale 0.25\n");
		host->GetConsole().Execute();
		for (int i = 1; i <= clientCount; ++i)
		{
			if (!Join(i))
				return false;
		}
		// The first round starts 1,000 ticks after the level: every client
		// confirms its loadout again, spawns, and the freeze ends 1,000 ticks
		// later.
		host->RunTicks(1010);
		for (int i = 1; i <= clientCount; ++i)
			host->GetClients().RunCommand(i, "playerready");
		host->RunTicks(1050);
		for (int tick = 0; tick < kPlayWarmUpTicks; ++tick)
		{
			if (!NextCommands())
				return false;
			host->RunTicks(1);
		}
		rejoins = 0;
		return host->IsLevelActive() && host->GetClients().GetConnectedCount() == clientCount;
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
		for (int i = 1; i <= clientCount; ++i)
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

	// The deaths of every connected player so far, from the server's player
	// facts (-1 when the server tells none).
	int DeathCount() const
	{
		auto *players = host->GetServerFactory()
			? static_cast<IPlayerInfoManager *>(host->GetServerFactory()(INTERFACEVERSION_PLAYERINFOMANAGER, nullptr))
			: nullptr;
		if (!players)
			return -1;
		int deaths = 0;
		for (int i = 1; i <= clientCount; ++i)
		{
			if (IPlayerInfo *info = players->PlayerInfoOfEdict(host->GetEngineServer().PEntityOfEntIndex(i)))
				deaths += info->GetDeathCount();
		}
		return deaths;
	}

	~Match()
	{
		host.reset();
		std::error_code error;
		std::filesystem::remove_all(writeDir, error);
	}
};

void Report(benchmark::State &state, const CHostTickStats &stats, int rejoins)
{
	state.counters["median_us"] = stats.MedianMicroseconds();
	state.counters["p99_us"] = stats.PercentileMicroseconds(0.99);
	state.counters["max_us"] = stats.MaxMicroseconds();
	state.counters["rejoins"] = rejoins;
	for (int part = 0; part < CHostTickStats::PART_COUNT; ++part)
	{
		const auto which = static_cast<CHostTickStats::Part>(part);
		std::string name = CHostTickStats::PartName(which);
		for (char &c : name)
			c = c == ' ' ? '_' : c;
		state.counters[name + "_share"] = stats.PartShare(which);
	}
}
// The match's console output, dropped; the AI sound list's overflows are
// counted.
int g_nSoundListFull = 0;
SpewRetval_t MatchSpew(const SpewInfo_t &info, const char *text)
{
	if (strstr(text, "Free Sound List is full!"))
		++g_nSoundListFull;
	return info.type == SPEW_ERROR ? SPEW_ABORT : SPEW_CONTINUE;
}

// The median tick of each player count run so far.
std::map<int, double> g_MedianByPlayers;

void BM_MatchTick(benchmark::State &state)
{
	const int players = static_cast<int>(state.range(0));
	const SpewOutputFunc_t previousSpew = SpewOutputFunc(MatchSpew);
	g_nSoundListFull = 0;
	{
		Match match;
		if (!match.Start(players))
		{
			SpewOutputFunc(previousSpew);
			state.SkipWithError("the match did not start");
			return;
		}
		match.host->GetLevel().ResetTickStats();
		long allocations = 0;
		// Ticks in which a player died (a ragdoll, dropped weapons and a
		// game event are made for each death), and their allocations.
		long deathTicks = 0, deathTickAllocations = 0;
		int deaths = match.DeathCount();
		for (auto _ : state)
		{
			state.PauseTiming();
			if (!match.NextCommands())
			{
				state.SkipWithError("a client could not join again");
				break;
			}
			state.ResumeTiming();
			CAllocationCounter engineAllocations;
			g_nCountedAllocations = 0;
			g_bCountingAllocations = true;
			match.host->RunTicks(1);
			g_bCountingAllocations = false;
			const long tickAllocations = g_nCountedAllocations + engineAllocations.Count();
			allocations += tickAllocations;
			state.PauseTiming();
			const int deathsNow = match.DeathCount();
			if (deathsNow != deaths)
			{
				++deathTicks;
				deathTickAllocations += tickAllocations;
			}
			deaths = deathsNow;
			state.ResumeTiming();
		}
		const CHostTickStats &stats = match.host->GetLevel().GetTickStats();
		Report(state, stats, match.rejoins);
		const long ticks = static_cast<long>(state.iterations());
		state.counters["allocations_per_tick"] =
			static_cast<double>(allocations) / static_cast<double>(ticks ? ticks : 1);
		state.counters["death_ticks"] = static_cast<double>(deathTicks);
		state.counters["allocations_per_death_tick"] =
			static_cast<double>(deathTickAllocations) / static_cast<double>(deathTicks ? deathTicks : 1);
		state.counters["allocations_per_other_tick"] = static_cast<double>(allocations - deathTickAllocations) /
			static_cast<double>(ticks > deathTicks ? ticks - deathTicks : 1);
		g_MedianByPlayers[players] = stats.MedianMicroseconds();
		if (players == kMaxClients && g_MedianByPlayers.count(kMaxClients / 2) && g_MedianByPlayers[kMaxClients / 2] > 0)
			state.counters["over_16_players"] = stats.MedianMicroseconds() / g_MedianByPlayers[kMaxClients / 2];
	}
	state.counters["sound_list_full"] = g_nSoundListFull;
	SpewOutputFunc(previousSpew);
}

// The player counts in this order: the 32-player run divides by the
// 16-player median (the pair alone: --benchmark_filter='BM_MatchTick/(16|32)/').
BENCHMARK(BM_MatchTick)
	->Arg(4)
	->Arg(8)
	->Arg(16)
	->Arg(24)
	->Arg(32)
	->Iterations(kTimedTicks)
	->Unit(benchmark::kMicrosecond);
} // namespace
