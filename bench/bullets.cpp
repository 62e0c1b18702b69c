// One bullet volley of 6 bullets through a level of 400 brushes (a floor and
// a grid of pillars) with 48 target entities standing between them: the
// bullet traces through the host's world and spatial partition, the damage
// to triggers along each bullet, the gathered damage, impact effects and
// tracers. The volleys turn round the shooter so that the bullets meet
// pillars, targets and open space by turns.
//
// BM_BulletVolley/0 is a character's volley (6 line traces), /1 a player's
// (3 lines and 3 swept boxes). Each benchmark first checks that its volleys
// hit targets and the world.
//
// The test-support library's fake engine supplies the entity memory; the host's
// world, tracer and spatial partition the world.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fakeengine.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/entity/bullets.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/effects/effectdispatch.h"
#include "server/effects/tempentssystem.h"
#include "game_shared/player/ammodef.h"
#include "server/player/baseplayer.h"
#include "pillarmap.h"
#include "spewcapture.h"
#include "testworld.h"
#include "tier0/dbg.h"

namespace
{
long long s_nHits = 0;
long long s_nEffects = 0;

class CBenchTarget : public CBaseEntity
{
public:
	int ApplyDamage(const CTakeDamageInfo &info) override
	{
		++s_nHits;
		return 1;
	}
};

// Counts the effects it is asked to send.
class CCountingTempEnts final : public CTempEntsSystem
{
public:
	void DispatchEffect(IRecipientFilter &, float, const Vector &, const char *, const CEffectParams &) override
	{
		++s_nEffects;
	}
	void Decal(IRecipientFilter &, float, const Vector *, const Vector *, int, int, int) override {}
};

// The fake engine with one client slot, the counting effects and the world
// entity in edict 0, for the benchmark's lifetime.
struct BenchLevel
{
	BenchLevel()
	{
		SpewOutputFunc(QuietSpew);
		CEngineGlobals &globals = engine.Globals();
		globals.m_nMaxClients = 1;
		globals.m_flIntervalPerTick = 0.015f;
		savedTempEnts = g_pTempEnts;
		g_pTempEnts = &tempEnts;
		ReserveEdictForNextEntity(engine.CreateEdict(0));
		world = new CBaseEntity();
		world->FinishConstruction("worldspawn");
		world->CollisionProp()->SetSolidKind(SOLID_BSP);
	}
	~BenchLevel() { g_pTempEnts = savedTempEnts; }

	CFakeEngine engine;
	CCountingTempEnts tempEnts;
	ITempEntsSystem *savedTempEnts = nullptr;
	CBaseEntity *world = nullptr;
};

void BM_BulletVolley(benchmark::State &state)
{
	BenchLevel bench;
	CFakeEngine &engine = bench.engine;
	CBaseEntity *world = bench.world;

	CAmmoDef *ammo = AmmoDefinitions();
	ammo->AddAmmoTypeByValues("bench_bullet", 0x2, 1, 0, 0, 100, 200.0f, 0);
	const int ammoType = ammo->FindAmmoIndex("bench_bullet");

	const std::string map = PillarMapBody();
	{
		CTestWorld level(map.c_str());
		if (level.Problems() != 0)
			abort();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		g_DirtySpatialPartitionEntityList.InitSystem();

		// The shooter: a player at client slot 1, or a plain entity.
		const bool player = state.range(0) != 0;
		CBaseEntity *shooter;
		if (player)
		{
			ReserveEdictForNextEntity(engine.CreateEdict(1));
			shooter = new CBasePlayer();
			shooter->FinishConstruction("player");
		}
		else
		{
			shooter = new CBaseEntity();
			shooter->FinishConstruction("info_target");
		}
		shooter->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 48.0f));

		std::vector<CBaseEntity *> targets;
		for (int ring = 1; ring <= 3; ring++)
		{
			for (int k = 0; k < 16; k++)
			{
				const float angle = static_cast<float>(k) * 0.3926991f + static_cast<float>(ring) * 0.2f;
				const float radius = static_cast<float>(ring) * 150.0f;
				CBaseEntity *target = new CBenchTarget();
				target->FinishConstruction("info_target");
				target->StoreTakeDamageMode(2);
				target->CollisionProp()->SetSolidKind(SOLID_BBOX);
				target->SetCollisionBounds(Vector(-16.0f, -16.0f, 0.0f), Vector(16.0f, 16.0f, 72.0f));
				target->SetAbsoluteOrigin(Vector(radius * std::cos(angle), radius * std::sin(angle), 0.0f));
				targets.push_back(target);
			}
		}

		BulletVolleyInfo info;
		info.m_iShots = 6;
		info.m_vecSrc.Init(0.0f, 0.0f, 48.0f);
		info.m_vecSpread.Init(0.05f, 0.05f, 0.0f);
		info.m_flDistance = 4096.0f;
		info.m_iAmmoType = ammoType;
		info.m_iTracerFreq = 2;
		info.m_iDamage = 10;

		int step = 0;
		auto fire = [&]() {
			const float yaw = static_cast<float>(step % 90) * 0.0698132f;
			info.m_vecDirShooting.Init(std::cos(yaw), std::sin(yaw), -0.02f);
			shooter->FireBulletVolley(info);
			++step;
		};

		// A full turn hits targets, and every bullet shows an impact or
		// misses into open space.
		s_nHits = 0;
		s_nEffects = 0;
		for (int i = 0; i < 90; i++)
			fire();
		if (s_nHits < 10 || s_nEffects < 90 * 3)
		{
			fprintf(stderr, "the volleys hit too little: %lld hits, %lld effects\n", s_nHits, s_nEffects);
			abort();
		}

		for (auto _ : state)
			fire();
		state.SetItemsProcessed(state.iterations() * 6);

		for (CBaseEntity *target : targets)
			UTIL_RemoveEntity(target);
		UTIL_RemoveEntity(shooter);
		UTIL_RemoveEntity(world);
		gEntList.CleanupDeleteList();
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
	}
}
BENCHMARK(BM_BulletVolley)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The server's build of a player's 8-shot volley through the range alone (no
// targets), as bench_clientvolley fires the client's build: lines and boxes
// into pillars and floor, impacts, a tracer every fourth bullet.
void BM_PlayerVolleyOfEight(benchmark::State &state)
{
	BenchLevel bench;
	CAmmoDef *ammo = AmmoDefinitions();
	if (ammo->FindAmmoIndex("bench_bullet") == -1)
		ammo->AddAmmoTypeByValues("bench_bullet", 0x2, 1, 0, 0, 100, 200.0f, 0);
	const std::string map = PillarMapBody();
	{
		CTestWorld level(map.c_str());
		if (level.Problems() != 0)
			abort();
		ReserveEdictForNextEntity(bench.engine.CreateEdict(1));
		CBasePlayer *shooter = new CBasePlayer();
		shooter->FinishConstruction("player");
		shooter->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 48.0f));
		BulletVolleyInfo info = PillarRangeVolley(ammo->FindAmmoIndex("bench_bullet"));
		int step = 0;
		auto fire = [&]() {
			AimPillarRangeVolley(info, step);
			CBaseEntity::SetPredictionSeed(step);
			shooter->FireBulletVolley(info);
			++step;
		};
		// Every bullet of a full turn shows an impact (the pillars or the
		// floor stop it), every fourth a tracer.
		s_nEffects = 0;
		for (int i = 0; i < 90; i++)
			fire();
		if (s_nEffects < 90 * 8)
		{
			fprintf(stderr, "the volleys hit too little: %lld effects\n", s_nEffects);
			abort();
		}
		for (auto _ : state)
			fire();
		state.SetItemsProcessed(state.iterations() * 8);
		UTIL_RemoveEntity(shooter);
		UTIL_RemoveEntity(bench.world);
		gEntList.CleanupDeleteList();
	}
	CBaseEntity::SetPredictionSeed(-1);
}
BENCHMARK(BM_PlayerVolleyOfEight)->Unit(benchmark::kMicrosecond);
} // namespace
