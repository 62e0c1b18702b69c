// Player movement: one tick of 32 players, each running one recorded user
// command through the command runner and the movement step, over a course
// of stairs (16-unit steps), ramps and a water pool in the host's world and
// tracer. 16,640 commands are recorded once (walking out and back along each
// player's lane, turning, strafing, jumping and ducking now and then) and
// replayed in a loop. Reported: time per tick of 32 commands, commands per
// second and engine traces (hull and line traces, point contents) per
// command, for the game's movement and, beside it, the base movement.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "benchplayers.h"
#include "countingtrace.h"
#include "engine/ienginetrace.h"
#include "fakeengine.h"
#include "game_shared/movement/gamemovement.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/mapentities.h"
#include "server/game/gamerules.h"
#include "server/player/baseplayer.h"
#include "server/player/movehelperserver.h"
#include "spewcapture.h"
#include "testworld.h"

namespace
{
constexpr int kPlayers = 32;
// Each player's share of the loop: out along +x, then back as long.
constexpr int kOutTicks = 260;
constexpr int kCommands = kPlayers * 2 * kOutTicks;
constexpr float kTick = 0.015f;

const char *const COURSE =
	"box -2048 -2048 -64 2048 2048 0\n"
	// Walls round the course.
	"box -2112 -2048 0 -2048 2048 256\n"
	"box 2048 -2048 0 2112 2048 256\n"
	"box -2048 -2112 0 2048 -2048 256\n"
	"box -2048 2048 0 2048 2112 256\n"
	// Stairs across every lane: four 16-unit steps up to a landing at
	// x = -320 .. 0.
	"box -512 -2048 0 0 2048 16\n"
	"box -448 -2048 16 0 2048 32\n"
	"box -384 -2048 32 0 2048 48\n"
	"box -320 -2048 48 0 2048 64\n"
	// A ramp down from the landing (normal z 0.8) to x = 85.
	"brush\n"
	"  plane 0.6 0 0.8 51.2\n"
	"  plane 0 0 -1 0\n"
	"  plane -1 0 0 0\n"
	"  plane 0 -1 0 2048\n"
	"  plane 0 1 0 2048\n"
	"end\n"
	// Water on the far side.
	"box 100 -2048 0 600 2048 48 contents water\n";

class CBenchRules : public CGameRules
{
public:
	bool IsMultiplayerGame() override { return true; }
	float FallDamageAmount(CBasePlayer *) override { return 0.0f; }
	void OnPlayerThink(CBasePlayer *) override {}
};


struct Level
{
	CFakeEngine engine;
	CTestWorld world{COURSE};
	CBenchRules rules;
	CCountingTrace *counter = nullptr;
	CBasePlayer *players[kPlayers] = {};
	std::vector<CUserCmd> commands;
	int next = 0;

	Level()
	{
		if (world.Problems() != 0)
			abort();
		engine.Globals().m_nMaxClients = kPlayers;
		engine.Globals().m_flIntervalPerTick = kTick;
		engine.Globals().m_flFrameTime = kTick;
		engine.Globals().m_nTickCount = 1000;
		engine.Globals().m_flCurTime = 1000 * kTick;
		CreateBenchWorldEntity(engine);
		for (int i = 0; i < kPlayers; ++i)
		{
			CBasePlayer *player = CreateBenchPlayer(i + 1);
			player->m_nTickBase = 1000;
			player->pl.fixangle = FIXANGLE_NONE;
			player->SetAbsoluteOrigin(Vector(-600.0f, -1900.0f + i * 120.0f, 1.0f));
			players[i] = player;
		}
		counter = new CCountingTrace(enginetrace);
		enginetrace = counter;

		// Each player's share of the loop goes out along +x for kOutTicks
		// commands at full speed (over the stairs and the ramp into the
		// water: about 700 units at the game player's 200 units a second,
		// with the ducks and jumps) and back as long; turning a little,
		// strafing, jumping and ducking now and then.
		std::mt19937 random(21);
		commands.resize(kCommands);
		for (int i = 0; i < kCommands; ++i)
		{
			CUserCmd &c = commands[static_cast<size_t>(i)];
			const bool out = (i / kPlayers) % (2 * kOutTicks) < kOutTicks;
			c.viewangles = QAngle(0.0f, (out ? 0.0f : 180.0f) + static_cast<float>(random() % 21) - 10.0f, 0.0f);
			c.forwardmove = 320.0f;
			c.sidemove = (i / 200) % 4 == 0 ? 60.0f : (i / 200) % 4 == 2 ? -60.0f : 0.0f;
			c.buttons = IN_FORWARD | (random() % 40 == 0 ? IN_JUMP : 0) | ((i / 300) % 5 == 0 ? IN_DUCK : 0);
		}
	}
};

Level &TheLevel()
{
	static Level *s_pLevel = [] {
		SpewOutputFunc(QuietSpew);
		return new Level;
	}();
	return *s_pLevel;
}

// One tick: every player runs its next recorded command.
void RunTick(Level &level, int &number)
{
	IMoveHelperServer *helper = GetServerMoveHelper();
	level.engine.Globals().m_nTickCount++;
	for (CBasePlayer *player : level.players)
	{
		CUserCmd command = level.commands[static_cast<size_t>(level.next)];
		level.next = (level.next + 1) % kCommands;
		command.command_number = number++;
		command.tick_count = level.engine.Globals().m_nTickCount;
		helper->SetHostPlayer(player);
		level.engine.Globals().m_flCurTime = static_cast<float>(player->m_nTickBase) * kTick;
		player->RunUserCommand(&command, helper);
	}
	helper->SetHostPlayer(nullptr);
}

// state.range(0): 0 runs the game's movement (the library's, CZYRGameMovement),
// 1 the base CGameMovement on the same players and commands, its yardstick.
void BM_MovementTick32Players(benchmark::State &state)
{
	Level &level = TheLevel();
	int number = 1;
	// First the players must really walk the course: up the stairs to the
	// landing and on into the water.
	// The highest and farthest any player got, reported beside the figures:
	// the margins the course's check passed by (the landing is at z 64, the
	// water starts at x 100).
	static bool s_bChecked = false;
	static float highest = 0.0f;
	static float farthest = -1000.0f;
	if (!s_bChecked)
	{
		for (int tick = 0; tick < kOutTicks; ++tick)
		{
			RunTick(level, number);
			for (CBasePlayer *player : level.players)
			{
				highest = std::max(highest, player->CurrentAbsOrigin().z);
				farthest = std::max(farthest, player->CurrentAbsOrigin().x);
			}
		}
		if (highest < 60.0f || farthest < 100.0f)
		{
			fprintf(stderr, "the players did not walk the course: highest %.1f, farthest %.1f\n", highest, farthest);
			abort();
		}
		s_bChecked = true;
	}
	const long tracesBefore = level.counter->m_nCalls;
	long commandsRun = 0;
	SetGameMovement(state.range(0) == 1 ? BaseGameMovement() : nullptr);
	for (auto _ : state)
	{
		RunTick(level, number);
		commandsRun += kPlayers;
	}
	SetGameMovement(nullptr);
	state.SetItemsProcessed(commandsRun);
	state.counters["traces_per_command"] =
		benchmark::Counter(static_cast<double>(level.counter->m_nCalls - tracesBefore) /
			static_cast<double>(commandsRun > 0 ? commandsRun : 1));
	state.counters["ns_per_command"] = benchmark::Counter(static_cast<double>(commandsRun),
		benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	state.counters["course_highest_z"] = highest;
	state.counters["course_farthest_x"] = farthest;
}
BENCHMARK(BM_MovementTick32Players)->ArgName("base")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
