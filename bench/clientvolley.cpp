// The client's build of the shared bullet volley: a local player's 8 shots
// through the pillar range (tests/support/pillarmap.h), traced by the host's
// tracer on the client side, with impacts and a tracer every fourth bullet
// played through the client's effects. bench_bullets' BM_PlayerVolleyOfEight
// fires the server's build of the same volley through the same range; the
// two are compared in the README's figures.
//
// Also the resolution of a character's active weapon from its handle, which
// the HUD and prediction ask for many times a frame.
//
// Each benchmark checks its answer before it times.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game_shared/entity/bullets.h"

#include "client/animation/basecombatcharacter.h"
#include "client/core/classmap.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/clienteffects.h"
#include "client/player/baseplayer.h"
#include "game/clientclass.h"
#include "game_shared/player/ammodef.h"
#include "host/world/spatialpartition.h"
#include "host/world/tmap.h"
#include "host/world/tracer.h"
#include "host/world/world.h"
#include "pillarmap.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier0/dbg.h"

namespace
{
void BM_ClientPlayerVolleyOfEight(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	const std::string map = "tmap 1\n" + PillarMapBody();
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
		C_BaseEntity *worldEntity = new C_BaseEntity;
		worldEntity->InitNetworkedEntity(0, 1);
		C_BasePlayer *shooter = new C_BasePlayer;
		shooter->InitNetworkedEntity(1, 1);
		shooter->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 48.0f));

		CAmmoDef *ammo = AmmoDefinitions();
		if (ammo->FindAmmoIndex("bench_bullet") == -1)
			ammo->AddAmmoTypeByValues("bench_bullet", 0x2, 1, 0, 0, 100, 200.0f, 0);
		BulletVolleyInfo info = PillarRangeVolley(ammo->FindAmmoIndex("bench_bullet"));
		int step = 0;
		auto fire = [&]() {
			AimPillarRangeVolley(info, step);
			C_BaseEntity::SetPredictionSeed(step);
			shooter->FireBulletVolley(info);
			++step;
		};
		// A volley's every bullet shows an impact (the pillars or the floor
		// stop it) and two of them a tracer.
		ClearRecordedClientEffects();
		fire();
		if (RecordedClientEffects().size() < 10)
		{
			fprintf(stderr, "the volley hit too little: %zu effects\n", RecordedClientEffects().size());
			abort();
		}
		for (int i = 1; i < 90; i++)
			fire();
		for (auto _ : state)
			fire();
		state.SetItemsProcessed(state.iterations() * 8);
		ClearRecordedClientEffects();
		C_BaseEntity::SetPredictionSeed(-1);
		shooter->ReleaseObject();
		worldEntity->ReleaseObject();
	}
	enginetrace = savedTrace;
}
BENCHMARK(BM_ClientPlayerVolleyOfEight)->Unit(benchmark::kMicrosecond);

// A weapon as the network makes one (the "CBaseCombatWeapon" class), or a
// plain entity while the client has no weapon class.
C_BaseEntity *MakeWeaponEntity(int index)
{
	for (CClientClassRecord *record = g_pClientClassHead; record; record = record->GetNext())
	{
		if (record->GetName() && strcmp(record->GetName(), "CBaseCombatWeapon") == 0)
			return static_cast<C_BaseEntity *>(record->m_pCreateFn(index, 1));
	}
	C_BaseEntity *entity = new C_BaseEntity;
	entity->InitNetworkedEntity(index, 1);
	return entity;
}

// A character's active weapon from its handle: the slot's entity when the
// serial number matches.
void BM_ActiveWeaponResolution(benchmark::State &state)
{
	C_BaseCombatCharacter *character = new C_BaseCombatCharacter;
	character->InitNetworkedEntity(3, 1);
	C_BaseEntity *weapon = MakeWeaponEntity(40);
	character->m_hActiveWeapon = CBaseHandle(weapon->GetRefEHandle().ToInt());
#ifdef CLIENT_COMBAT_WEAPON_BUILT
	auto resolve = [&]() { return static_cast<void *>(character->ActiveWeapon()); };
#else
	// Before the client's weapon class is built in: ActiveWeapon's own step,
	// the handle's resolution.
	auto resolve = [&]() { return static_cast<void *>(CHandle<C_BaseEntity>(character->m_hActiveWeapon).Get()); };
#endif
	if (resolve() != static_cast<void *>(weapon))
		abort();
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(character);
		benchmark::DoNotOptimize(resolve());
	}
	weapon->ReleaseObject();
	character->ReleaseObject();
}
BENCHMARK(BM_ActiveWeaponResolution);
} // namespace
