// The physics shadows of 32 players against the 1.5 ms tick (aim: at most
// 0.1 ms): each player's hand-over after its command (the new target, the
// collision state) and the controller's update, then, after the physics
// step (not timed), each player's reconciliation with its shadow. The
// players strafe 4 units a tick on a floor, each behind a crate it pushes
// now and then, so the feedback takes its pushing paths as well as the
// quiet ones.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "benchplayers.h"
#include "fakeengine.h"
#include "game_shared/movement/moverecord.h"
#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/physics/physicsglue.h"
#include "server/physics/physicshook.h"
#include "server/physics/propvariants.h"
#include "server/player/baseplayer.h"
#include "server/player/playermove.h"
#include "spewcapture.h"
#include "testgamerules.h"
#include "testworld.h"
#include "tier1/utllinkedlist.h"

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
	CPhysicsCollision collision;
	CPhysicsEnvironment environment;
	CUtlLinkedList<CHandle<CBaseEntity>> shadowEntities;
	CBasePlayer *players[kPlayers] = {};
	int tick = 1000;

	Arena()
	{
		if (world.Problems() != 0)
			abort();
		engine.Globals().m_nMaxClients = kPlayers;
		engine.Globals().m_flIntervalPerTick = kTick;
		engine.Globals().m_flFrameTime = kTick;
		g_pCollisionModels = &collision;
		g_pPhysicsEnvironment = &environment;
		g_pShadowEntityList = &shadowEntities;
		sv_turbophysics.SetIntValue(0);
		environment.SetGravity(Vector(0.0f, 0.0f, -600.0f));
		const CPhysCollide floor(Vector(-4096.0f, -4096.0f, -64.0f), Vector(4096.0f, 4096.0f, 0.0f));
		PhysObjectParams floorParams = PhysDefaultObjectParams;
		environment.CreatePolyObjectStatic(&floor, 0, Vector(0, 0, 0), QAngle(0, 0, 0), &floorParams);
		const CPhysCollide crate(Vector(-8.0f, -8.0f, 0.0f), Vector(8.0f, 8.0f, 16.0f));
		CreateBenchWorldEntity(engine);
		for (int i = 0; i < kPlayers; ++i)
		{
			CBasePlayer *player = CreateBenchPlayer(i + 1);
			const Vector origin(128.0f * static_cast<float>(i), 0.0f, 0.0f);
			player->SetAbsoluteOrigin(origin);
			player->m_flMaxspeed = 320.0f;
			player->SetupPhysicsShadow();
			if (!player->GetPhysicsController())
				abort();
			PhysObjectParams crateParams = PhysDefaultObjectParams;
			crateParams.mass = 20.0f;
			environment.CreatePolyObject(&crate, 0, origin + Vector(0.0f, 30.0f, 0.0f), QAngle(0, 0, 0), &crateParams);
			players[i] = player;
		}
	}

	// The players' moves of one tick (the movement itself is another
	// benchmark's): 4 units to the side, the ground under them.
	void Move()
	{
		++tick;
		engine.Globals().m_nTickCount = tick;
		engine.Globals().m_flCurTime = static_cast<float>(tick) * kTick;
		const float step = (tick / 20) % 2 ? -4.0f : 4.0f;
		for (CBasePlayer *player : players)
		{
			player->SetAbsoluteOrigin(player->CurrentAbsOrigin() + Vector(0.0f, step, 0.0f));
			player->SetAbsoluteVelocity(Vector(0.0f, step / kTick, 0.0f));
			player->AddEntityFlags(FL_ONGROUND);
			// Each command starts without touched physics.
			player->m_bTouchedPhysObject = false;
		}
	}

	void HandOver()
	{
		CMoveRecord *record = ServerMoveRecord();
		for (CBasePlayer *player : players)
		{
			record->m_flOutStepHeight = 0.0f;
			record->m_vecOutWishVel = player->CurrentAbsVelocity();
			player->UpdatePhysicsShadowAfterMove();
			player->UpdatePhysicsShadowPosition(player->m_vNewVPhysicsPosition, player->m_vNewVPhysicsVelocity, kTick);
		}
	}

	void Feedback()
	{
		for (CBasePlayer *player : players)
			player->ShadowPhysicsUpdated(player->PhysicsObject());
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

void BM_ShadowUpdateAndFeedback32Players(benchmark::State &state)
{
	Arena &arena = TheArena();
	int touched = 0;
	for (auto _ : state)
	{
		state.PauseTiming();
		arena.Move();
		state.ResumeTiming();
		arena.HandOver();
		state.PauseTiming();
		arena.environment.Simulate(kTick);
		state.ResumeTiming();
		arena.Feedback();
		state.PauseTiming();
		for (CBasePlayer *player : arena.players)
			touched += player->m_bTouchedPhysObject ? 1 : 0;
		state.ResumeTiming();
	}
	// The crates are met: the pushing paths ran too.
	if (touched == 0)
	{
		fprintf(stderr, "no player's shadow met its crate\n");
		abort();
	}
	state.counters["touched"] = static_cast<double>(touched);
}
BENCHMARK(BM_ShadowUpdateAndFeedback32Players)->Unit(benchmark::kMicrosecond);
} // namespace
