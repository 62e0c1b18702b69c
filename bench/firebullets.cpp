// One shot of one bullet through FX_FireBullets: the script lookup, the
// temp entity, lag compensation's start and finish, and the bullet's
// segments and exit probes through 1, 5 and 11 thin walls (1 unit of a
// material of factor 1, 40 units apart) in the host's world.
//
// Each lane first checks its answer: a bullet through n walls traces a
// segment and a probe per wall, and one last segment into open space while
// fewer than 11 walls stop it (3, 11 and 22 traces). The counter "traces"
// reports the traces per bullet.
//
// BM_FireBulletsEightThroughThreeWalls fires the server's build of one
// shotgun-like shot (tests/support/wallrange.h) through three walls;
// bench_clientfirebullets fires the client's build of the same shot, with
// its effects, through the same walls.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "benchplayers.h"
#include "engine/ienginetrace.h"
#include "fakeengine.h"
#include "game_shared/core/gameusermessages.h"
#include "game_shared/player/firebullets.h"
#include "game_shared/core/usermessages.h"
#include "game_shared/player/weaponinfo.h"
#include "game_shared/game/zyrweaponalias.h"
#include "server/game/zyrplayer.h"
#include "spewcapture.h"
#include "testgamerules.h"
#include "testworld.h"
#include "tier1/keyvalues.h"
#include "wallrange.h"

namespace
{
// Lanes 1000 units apart along y, each with its walls along +x.
constexpr int kLaneWalls[] = {1, 5, 11};
// The wall range's lane, clear of the others.
constexpr float kWallRangeY = 4000.0f;

std::string LaneMap()
{
	std::string map;
	char line[128];
	for (int lane = 0; lane < 3; ++lane)
	{
		const float y = 1000.0f * static_cast<float>(lane);
		for (int wall = 0; wall < kLaneWalls[lane]; ++wall)
		{
			const float x = 100.0f + 40.0f * static_cast<float>(wall);
			snprintf(line, sizeof(line), "box %g %g -64 %g %g 64\n", x, y - 64.0f, x + 1.0f, y + 64.0f);
			map += line;
		}
	}
	return map + WallRange::Body(kWallRangeY);
}

struct Range
{
	CFakeEngine engine;
	CTestWorld world{LaneMap().c_str()};
	CTestGameRules rules;

	Range()
	{
		if (world.Problems() != 0)
			abort();
		engine.Globals().m_nMaxClients = 2;
		engine.Globals().m_flIntervalPerTick = 0.015f;
		engine.Globals().m_nTickCount = 1000;
		engine.Globals().m_flCurTime = 15.0f;
		if (g_pUserMessageRegistry->FindUserMessageIndex("ResetHUD") == -1)
			RegisterUserMessages();
		CreateBenchWorldEntity(engine);
		CZYRPlayer *shooter = ToZYRPlayer(CreateBenchPlayer(1));
		if (!shooter)
			abort();
		shooter->SetLifeStateValue(ZYR_LIFE_ALIVE);
		KeyValues *script = new KeyValues("WeaponData");
		if (!script->LoadFromText("weapon_mx",
				"\"WeaponData\" { \"Bullets\" \"1\" \"Damage\" \"30\" \"Penetration\" \"100\" }"))
			abort();
		WeaponInfoFromHandle(AcquireWeaponInfoSlot("weapon_mx"))->Parse(script, "weapon_mx");
		script->Destroy();
		KeyValues *eight = new KeyValues("WeaponData");
		if (!eight->LoadFromText("weapon_srm", WallRange::kScript))
			abort();
		WeaponInfoFromHandle(AcquireWeaponInfoSlot("weapon_srm"))->Parse(eight, "weapon_srm");
		eight->Destroy();
	}

	int Traces() { return world.Tracer().GetStatByIndex(TRACE_STAT_TRACES, false); }
	void Shoot(int lane)
	{
		FX_FireBullets(1, Vector(0.0f, 1000.0f * static_cast<float>(lane), 0.0f), QAngle(0, 0, 0), ZYR_WEAPON_MX, 0,
			17, 0.0f, false);
		engine.ClearTempEntities();
	}
};

Range &TheRange()
{
	static Range *s_pRange = [] {
		SpewOutputFunc(QuietSpew);
		return new Range;
	}();
	return *s_pRange;
}

void BM_FireBulletsThroughThinWalls(benchmark::State &state)
{
	Range &range = TheRange();
	const int lane = static_cast<int>(state.range(0));
	const int walls = kLaneWalls[lane];
	const int expected = walls < BULLET_MAX_SEGMENTS ? 2 * walls + 1 : 2 * walls;
	const int before = range.Traces();
	range.Shoot(lane);
	const int traces = range.Traces() - before;
	if (traces != expected)
	{
		fprintf(stderr, "%d walls: expected %d traces per bullet, got %d\n", walls, expected, traces);
		abort();
	}
	for (auto _ : state)
		range.Shoot(lane);
	state.counters["walls"] = walls;
	state.counters["traces"] = traces;
}
BENCHMARK(BM_FireBulletsThroughThinWalls)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_FireBulletsEightThroughThreeWalls(benchmark::State &state)
{
	Range &range = TheRange();
	auto shoot = [&]() {
		FX_FireBullets(1, WallRange::Origin(kWallRangeY), QAngle(0, 0, 0), ZYR_WEAPON_SRM, 0, 17, WallRange::kSpread,
			false);
		range.engine.ClearTempEntities();
	};
	const int before = range.Traces();
	shoot();
	const int traces = range.Traces() - before;
	if (traces != WallRange::kBullets * WallRange::kTracesPerBullet)
	{
		fprintf(stderr, "expected %d traces per shot, got %d\n", WallRange::kBullets * WallRange::kTracesPerBullet,
			traces);
		abort();
	}
	for (auto _ : state)
		shoot();
	state.SetItemsProcessed(state.iterations() * WallRange::kBullets);
}
BENCHMARK(BM_FireBulletsEightThroughThreeWalls)->Unit(benchmark::kMicrosecond);
} // namespace
