// Vehicles against the tick's 1.5 ms: the real server library in the engine
// host on a yard of 16 jeeps ("prop_vehicle_jeep", the buggy with the test
// jeep's script), each driven by an "npc_vehicledriver" at half its top
// speed round a square loop of four path corners of its own (the last
// corner leads back to the first). After the drivers have set off, 1,000
// host ticks are timed. The game code is the server's frame (user commands
// and the server library's frame, as the host's tick statistics part it)
// less the physics environment's own time in Simulate (Bullet's step with
// the vehicles' engines and wheels, already benched beside plain Bullet in
// bench_physicsscene): the vehicles' drive steps and sound states, the
// drivers' thinks and route following, the rest of the server frame (aim:
// 50 us a tick, 3 % of the tick). The host's own work after the frame
// (client updates, snapshot packing, the local client) is not game code and
// is counted apart.
//
// Counters: "game_cpu_us_per_tick" (the aim: the processor time the server
// frame took on the host's thread less the processor time of Simulate in it,
// both read from the thread's CPU clock, so time spent waiting for a core on
// a busy machine is not counted), "game_us_per_tick" (the same in wall
// time), "physics_us_per_tick" and "host_us_per_tick" beside them (wall),
// "allocations_per_tick" (the whole tick's, tier0's count) and
// "cpu_us_per_tick" (the processor time of a whole tick). Each run first
// checks that every jeep has gone round its loop: each body travels at least
// kLeastTravel units during the timed ticks.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/core/enginehost.h"
#include "host/core/hostfilesystem.h"
#include "host/core/hostlevel.h"
#include "host/core/tickstats.h"
#include "host/physics/physics.h"
#include "host/physics/vehicle.h"
#include "tier0/dbg.h"
#include "builtlibrarypath.h"

namespace
{
constexpr int kJeeps = 16;
constexpr int kTimedTicks = 1000;
// When the logic_autos send the drivers off. An NPC's AI does not run
// before the level's node graph is in (built a second after the level
// starts, this yard having none saved): until then its state is none, and a
// "GotoPathCorner" that arrives then leaves the driver idle, braking, once
// its AI starts. So the drivers are sent off well after that second.
constexpr const char *kSetOffDelay = "1.5";
// Ticks before the timing: the drivers set off and get up to speed.
constexpr int kWarmUpTicks = 250;
// Each loop is a square of this side; the loops stand on a grid this far
// apart.
constexpr int kLoopSide = 800;
constexpr int kLoopSpacing = 1200;
// Half the top speed (30 mph) is 264 units a second: 15 s of driving goes
// round a loop more than once; this much shows that each did drive it.
constexpr float kLeastTravel = 2000.0f;

// The yard: a floor under a 4 x 4 grid of loops. Jeep i stands at its
// loop's south-west corner facing north (the buggy's front is +y at yaw 0),
// corner 0 straight ahead; corners go clockwise seen from above and the
// last leads back to corner 0.
std::string YardMap()
{
	std::string text = "tmap 1\nentities\n{\n\"classname\" \"worldspawn\"\n"
					   "\"world_mins\" \"-3200 -3200 -16\"\n\"world_maxs\" \"3200 3200 528\"\n}\n";
	char block[1024];
	for (int i = 0; i < kJeeps; ++i)
	{
		const int x = -2400 + (i % 4) * kLoopSpacing;
		const int y = -2400 + (i / 4) * kLoopSpacing;
		snprintf(block, sizeof(block),
			"{\n\"classname\" \"prop_vehicle_jeep\"\n\"targetname\" \"jeep%d\"\n\"model\" \"models/buggy.mdl\"\n"
			"\"VehicleScript\" \"scripts/vehicles/jeep_test.txt\"\n\"origin\" \"%d %d 32\"\n\"angles\" \"0 0 0\"\n}\n"
			"{\n\"classname\" \"npc_vehicledriver\"\n\"targetname\" \"driver%d\"\n\"vehicle\" \"jeep%d\"\n"
			"\"drivermaxspeed\" \"0.5\"\n\"origin\" \"%d %d 64\"\n}\n",
			i, x, y, i, i, x, y);
		text += block;
		const int corners[4][2] = {{x, y + kLoopSide}, {x + kLoopSide, y + kLoopSide}, {x + kLoopSide, y}, {x, y}};
		for (int c = 0; c < 4; ++c)
		{
			snprintf(block, sizeof(block),
				"{\n\"classname\" \"path_corner\"\n\"targetname\" \"loop%d_%d\"\n\"origin\" \"%d %d 8\"\n"
				"\"target\" \"loop%d_%d\"\n}\n",
				i, c, corners[c][0], corners[c][1], i, (c + 1) % 4);
			text += block;
		}
		snprintf(block, sizeof(block),
			"{\n\"classname\" \"logic_auto\"\n\"spawnflags\" \"1\"\n"
			"\"OnMapSpawn\" \"driver%d,GotoPathCorner,loop%d_0,%s,-1\"\n}\n",
			i, i, kSetOffDelay);
		text += block;
	}
	text += "{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 8\"\n\"angles\" \"0 0 0\"\n}\n";
	text += "end_entities\n\nbox -3200 -3200 -16 3200 3200 0 surface concrete/floor props concrete\n";
	return text;
}

int64_t ThreadCpuNanoseconds()
{
	timespec now{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

SpewRetval_t QuietSpew(const SpewInfo_t &info, const char *text)
{
	if (info.type == SPEW_WARNING || info.type == SPEW_ASSERT || info.type == SPEW_ERROR)
		fprintf(stderr, "%s", text);
	return info.type == SPEW_ERROR ? SPEW_ABORT : SPEW_CONTINUE;
}

struct Yard
{
	std::unique_ptr<CEngineHost> host;
	std::filesystem::path writeDir;
	CPhysicsEnvironment *environment = nullptr;

	bool Start()
	{
		writeDir = std::filesystem::temp_directory_path() / ("zyrbenchvehicles-" + std::to_string(getpid()));
		std::filesystem::remove_all(writeDir);
		std::filesystem::create_directories(writeDir / "maps");
		std::ofstream(writeDir / "maps" / "bench_jeeps.tmap") << YardMap();
		host = std::make_unique<CEngineHost>();
		const std::string library = BuiltLibraryPath("server.so");
		if (!host->GetFileSystem().SetWriteDirectory(writeDir.c_str()) ||
			!host->GetFileSystem().AddSearchPath(writeDir.c_str(), "GAME", CHostFileSystem::PATH_ADD_TO_HEAD) ||
			!host->LoadServerLibrary(library.c_str()) || !host->InitServerLibrary() || !host->StartGame() ||
			!host->SetMaxClients(1) || !host->StartMap("bench_jeeps"))
		{
			fprintf(stderr, "the yard could not start (server library %s)\n", library.c_str());
			return false;
		}
		CPhysics &physics = host->GetPhysics();
		environment = physics.GetEnvironmentCount() > 0 ? physics.GetEnvironment(0) : nullptr;
		if (!environment || environment->GetVehicleCount() != kJeeps)
		{
			fprintf(stderr, "the yard has no physics environment with %d jeeps\n", kJeeps);
			return false;
		}
		host->RunTicks(kWarmUpTicks);
		return true;
	}

	Vector BodyOrigin(int jeep) const
	{
		Vector origin(0.0f, 0.0f, 0.0f);
		static_cast<const CPhysicsVehicleController *>(environment->GetVehicle(jeep))
			->Body()
			->GetPosition(&origin, nullptr);
		return origin;
	}

	~Yard()
	{
		host.reset();
		std::error_code error;
		std::filesystem::remove_all(writeDir, error);
	}
};

void BM_JeepsWithDrivers(benchmark::State &state)
{
	const SpewOutputFunc_t previousSpew = SpewOutputFunc(QuietSpew);
	for (auto _ : state)
	{
		Yard yard;
		if (!yard.Start())
		{
			state.SkipWithError("the yard did not start");
			break;
		}
		Vector last[kJeeps];
		float travelled[kJeeps] = {};
		for (int i = 0; i < kJeeps; ++i)
			last[i] = yard.BodyOrigin(i);
		CHostLevel &level = yard.host->GetLevel();
		level.ResetTickStats();
		const int64_t physicsBefore = yard.environment->GetSimulateNanoseconds();
		const int64_t physicsCpuBefore = yard.environment->GetSimulateCpuNanoseconds();
		const int64_t cpuBefore = ThreadCpuNanoseconds();
		for (int tick = 0; tick < kTimedTicks; ++tick)
		{
			yard.host->RunTicks(1);
			for (int i = 0; i < kJeeps; ++i)
			{
				const Vector now = yard.BodyOrigin(i);
				travelled[i] += (now - last[i]).Length();
				last[i] = now;
			}
		}
		for (int i = 0; i < kJeeps; ++i)
		{
			if (travelled[i] < kLeastTravel)
			{
				fprintf(stderr, "jeep%d travelled %.0f units\n", i, static_cast<double>(travelled[i]));
				state.SkipWithError("a jeep did not go round its loop");
				break;
			}
		}
		const int64_t cpuNs = ThreadCpuNanoseconds() - cpuBefore;
		const CHostTickStats &stats = level.GetTickStats();
		const int64_t physicsNs = yard.environment->GetSimulateNanoseconds() - physicsBefore;
		const int64_t physicsCpuNs = yard.environment->GetSimulateCpuNanoseconds() - physicsCpuBefore;
		const int64_t frameNs = stats.PartNanoseconds(CHostTickStats::PART_SERVER_FRAME);
		const int64_t hostNs = stats.PartNanoseconds(CHostTickStats::PART_CLIENT_UPDATES) +
			stats.PartNanoseconds(CHostTickStats::PART_SNAPSHOTS) +
			stats.PartNanoseconds(CHostTickStats::PART_LOCAL_CLIENT);
		const auto perTick = [](int64_t ns) { return static_cast<double>(ns) / 1000.0 / kTimedTicks; };
		state.counters["game_us_per_tick"] = perTick(frameNs - physicsNs);
		state.counters["physics_us_per_tick"] = perTick(physicsNs);
		state.counters["host_us_per_tick"] = perTick(hostNs);
		state.counters["allocations_per_tick"] = stats.AllocationsPerTick();
		state.counters["cpu_us_per_tick"] = perTick(cpuNs);
		state.counters["game_cpu_us_per_tick"] = perTick(stats.ServerFrameCpuNanoseconds() - physicsCpuNs);
	}
	SpewOutputFunc(previousSpew);
}
BENCHMARK(BM_JeepsWithDrivers)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
