// Lag compensation against the 15 ms tick: recording 32 strafing players in
// one server frame (with a full second of history being recycled), and one
// shot's start and finish that rewinds the 31 other players and restores
// them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "benchplayers.h"
#include "fakeengine.h"
#include "game_shared/core/gameusermessages.h"
#include "game_shared/player/usercmd.h"
#include "game_shared/core/usermessages.h"
#include "server/core/engineinterfaces.h"
#include "server/player/baseplayer.h"
#include "server/player/lagcompensation.h"
#include "spewcapture.h"
#include "testgamerules.h"
#include "testworld.h"

namespace
{
constexpr int kPlayers = 32;
constexpr float kTick = 0.015f;

const char *const FLOOR = "box -4096 -4096 -64 4096 4096 0\n";

struct Arena
{
	CFakeEngine engine;
	CTestWorld world{FLOOR};
	CTestGameRules rules;
	CBasePlayer *players[kPlayers] = {};
	int tick = 1000;

	Arena()
	{
		if (world.Problems() != 0)
			abort();
		engine.Globals().m_nMaxClients = kPlayers;
		engine.Globals().m_flIntervalPerTick = kTick;
		engine.Globals().m_flFrameTime = kTick;
		if (g_pUserMessageRegistry->FindUserMessageIndex("ResetHUD") == -1)
			RegisterUserMessages();
		CreateBenchWorldEntity(engine);
		for (int i = 0; i < kPlayers; ++i)
		{
			CBasePlayer *player = CreateBenchPlayer(i + 1);
			// The shooter at the origin facing +x, the others in a line in
			// front of it, on the other team.
			player->SetAbsoluteOrigin(Vector(i == 0 ? 0.0f : 600.0f + 40.0f * i, 0.0f, 1.0f));
			player->StoreTeamNumber(i == 0 ? 2 : 3);
			player->m_flMaxspeed = 320.0f;
			players[i] = player;
		}
		players[0]->m_bLagCompensation = true;
		players[0]->m_fLerpTime = 0.1f;
		engine.SetNetInfo(1, 0.1f, 0.0f);
		// A second of history.
		for (int i = 0; i < 70; ++i)
			Frame();
	}

	// One server frame: everyone strafes 4 units and is simulated, then the
	// manager records.
	void Frame()
	{
		++tick;
		engine.Globals().m_nTickCount = tick;
		engine.Globals().m_flCurTime = static_cast<float>(tick) * kTick;
		const float step = (tick / 20) % 2 ? -4.0f : 4.0f;
		for (CBasePlayer *player : players)
		{
			player->SetAbsoluteOrigin(player->GetLocalOrigin() + Vector(0.0f, step, 0.0f));
			player->StoreSimulationTime(engine.Globals().m_flCurTime);
		}
		LagCompensationManager().FrameUpdatePostEntityThink();
	}
};

Arena &TheArena()
{
	static Arena *s_pArena = [] {
		SpewOutputFunc(QuietSpew);
		return new Arena;
	}();
	return *s_pArena;
}

void BM_RecordFrame32Players(benchmark::State &state)
{
	Arena &arena = TheArena();
	for (auto _ : state)
		arena.Frame();
}
BENCHMARK(BM_RecordFrame32Players)->Unit(benchmark::kMicrosecond);

void BM_StartFinishRewinding31(benchmark::State &state)
{
	Arena &arena = TheArena();
	CBasePlayer *shooter = arena.players[0];
	// The players turn round every 20 ticks, and the recording bench above
	// leaves the arena at whatever tick its iteration count reached. Go on
	// to the last tick of a 20-tick leg so that the whole rewound span lies
	// in one leg: otherwise the way out and back can cancel and a rewound
	// player sits where it stands now.
	while (arena.tick % 20 != 19)
		arena.Frame();
	CUserCmd cmd;
	cmd.tick_count = arena.tick - 14 + 7;

	// Every other player moves back, and comes back exactly.
	const Vector before = arena.players[5]->GetLocalOrigin();
	lagcompensation->StartLagCompensation(shooter, &cmd);
	int rewound = 0;
	for (int slot = 1; slot < kPlayers; ++slot)
		rewound += LagCompensationManager().WasRestored(slot) ? 1 : 0;
	const bool moved = !(arena.players[5]->GetLocalOrigin() == before);
	lagcompensation->FinishLagCompensation(shooter);
	if (rewound != kPlayers - 1 || !moved || !(arena.players[5]->GetLocalOrigin() == before))
	{
		fprintf(stderr, "expected 31 players rewound and restored, got %d\n", rewound);
		abort();
	}

	for (auto _ : state)
	{
		lagcompensation->StartLagCompensation(shooter, &cmd);
		lagcompensation->FinishLagCompensation(shooter);
	}
}
BENCHMARK(BM_StartFinishRewinding31)->Unit(benchmark::kMicrosecond);
} // namespace
