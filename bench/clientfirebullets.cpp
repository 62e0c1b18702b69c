// The client's build of FX_FireBullets: one shotgun-like shot of 8 bullets
// (tests/support/wallrange.h) fired by a game player through three walls,
// traced by the host's tracer on the client side, with its effects on:
// each wall's entry and exit impact played through the client's "Impact"
// effect (the surface found again on the hit entity, its surface effect and
// sound) and the volley's impact sounds grouped. bench_firebullets'
// BM_FireBulletsEightThroughThreeWalls fires the server's build of the same
// shot through the same walls; the two are compared in the README's figures.
//
// The benchmark checks its answer before it times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game_shared/entity/bullets.h"

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/clienteffects.h"
#include "client/game/zyrplayer.h"
#include "game_shared/player/firebullets.h"
#include "game_shared/player/weaponinfo.h"
#include "game_shared/game/zyrweaponalias.h"
#include "host/world/spatialpartition.h"
#include "host/world/tmap.h"
#include "host/world/tracer.h"
#include "host/world/world.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier0/dbg.h"
#include "tier1/keyvalues.h"
#include "wallrange.h"

namespace
{
size_t ImpactsRecorded()
{
	size_t impacts = 0;
	for (const RecordedClientEffect &effect : RecordedClientEffects())
		impacts += effect.m_Name == "Impact";
	return impacts;
}

void BM_ClientFireBulletsEightThroughThreeWalls(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	const std::string map = "tmap 1\n" + WallRange::Body(0.0f);
	CHostWorld world;
	if (CTmapLoader::Load(map.c_str(), map.size(), "bench.tmap", "bench", world) != 0)
		abort();
	CSpatialPartition partition;
	CTracer tracer;
	tracer.SetWorld(&world);
	tracer.SetPartition(&partition);
	tracer.SetClientSide(true);
	tracer.SetClientEntities(cl_entitylist);
	IEngineTrace *savedTrace = enginetrace;
	enginetrace = &tracer;
	{
		CScopedTestGlobals globals{gpGlobals, 10.0f, 100};
		ResetWeaponInfoTable();
		KeyValues *script = new KeyValues("WeaponData");
		if (!script->LoadFromText("weapon_srm", WallRange::kScript))
			abort();
		WeaponInfoFromHandle(AcquireWeaponInfoSlot("weapon_srm"))->Parse(script, "weapon_srm");
		script->Destroy();
		C_BaseEntity *worldEntity = new C_BaseEntity;
		worldEntity->InitNetworkedEntity(0, 1);
		C_ZYRPlayer *shooter = new C_ZYRPlayer;
		shooter->InitNetworkedEntity(1, 1);

		auto shoot = [&]() {
			FX_FireBullets(1, WallRange::Origin(0.0f), QAngle(0, 0, 0), ZYR_WEAPON_SRM, 0, 17, WallRange::kSpread,
				false);
		};
		// Every bullet shows an entry and an exit impact at each wall.
		ClearRecordedClientEffects();
		const int before = tracer.GetStatByIndex(TRACE_STAT_TRACES, false);
		shoot();
		const int traces = tracer.GetStatByIndex(TRACE_STAT_TRACES, false) - before;
		const size_t impacts = ImpactsRecorded();
		if (impacts != static_cast<size_t>(WallRange::kBullets * WallRange::kWalls * 2) ||
			traces < WallRange::kBullets * WallRange::kTracesPerBullet)
		{
			fprintf(stderr, "the shot went wrong: %zu impacts, %d traces\n", impacts, traces);
			abort();
		}
		for (auto _ : state)
			shoot();
		state.SetItemsProcessed(state.iterations() * WallRange::kBullets);
		state.counters["traces"] = traces;
		ClearRecordedClientEffects();
		shooter->ReleaseObject();
		worldEntity->ReleaseObject();
		ResetWeaponInfoTable();
	}
	enginetrace = savedTrace;
}
BENCHMARK(BM_ClientFireBulletsEightThroughThreeWalls)->Unit(benchmark::kMicrosecond);
} // namespace
