// Traces among 2,000 box entities standing on a floor (a 45 x 45 grid, every
// 64 units): line traces of 512 units between random points at chest
// height, through the host's world, spatial partition and tracer, with no
// filter and with CTraceFilterSimple (passing over one entity, collision
// group 0, under the base game rules). The filter is asked once for every
// entity a trace meets; the comparison shows what the filter's rules cost
// beside the trace itself.
//
// Before timing, the benchmark checks that both ways hit the same entities.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/ienginetrace.h"
#include "fakeengine.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/entity/collisionproperty.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/tracefilter.h"
#include "server/game/gamerules.h"
#include "spewcapture.h"
#include "testworld.h"

namespace
{
constexpr int kEntities = 2000;
constexpr int kRays = 4096;

class CBenchRules : public CGameRules
{
public:
	bool IsMultiplayerGame() override { return true; }
	float FallDamageAmount(CBasePlayer *) override { return 0.0f; }
	void OnPlayerThink(CBasePlayer *) override {}
};

struct Ray
{
	Vector start, end;
};

// The level and its entities, made once for both benchmarks.
struct Level
{
	CFakeEngine engine;
	CTestWorld world{"box -2048 -2048 -64 2048 2048 0\n"};
	CBenchRules rules;
	CBaseEntity *pass = nullptr;
	std::vector<Ray> rays;

	Level()
	{
		if (world.Problems() != 0)
			abort();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		g_DirtySpatialPartitionEntityList.InitSystem();
		ReserveEdictForNextEntity(engine.CreateEdict(0));
		CBaseEntity *worldEntity = new CBaseEntity();
		worldEntity->FinishConstruction("worldspawn");
		worldEntity->CollisionProp()->SetSolidKind(SOLID_BSP);
		for (int i = 0; i < kEntities; ++i)
		{
			CBaseEntity *entity = new CBaseEntity();
			entity->FinishConstruction("prop_box");
			entity->CollisionProp()->SetSolidKind(SOLID_BBOX);
			entity->SetCollisionBounds(Vector(-12, -12, 0), Vector(12, 12, 64));
			entity->SetAbsoluteOrigin(Vector(-1440.0f + (i % 45) * 64.0f, -1440.0f + (i / 45) * 64.0f, 0.0f));
			if (i == 0)
				pass = entity;
		}
		std::mt19937 random(11);
		std::uniform_real_distribution<float> coordinate(-1400.0f, 1400.0f);
		std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
		for (int i = 0; i < kRays; ++i)
		{
			const Vector start(coordinate(random), coordinate(random), 32.0f);
			const float a = angle(random);
			rays.push_back({start, start + Vector(512.0f * std::cos(a), 512.0f * std::sin(a), 0.0f)});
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

CBaseEntity *Trace(const Ray &ray, ITraceFilter *filter)
{
	CTraceRay traceRay;
	traceRay.InitLine(ray.start, ray.end);
	CTraceResult trace;
	enginetrace->TraceRay(traceRay, MASK_SOLID_BASE, filter, &trace);
	return trace.m_pEnt;
}

void Check(Level &level)
{
	CTraceFilterSimple filter(nullptr, COLLISION_GROUP_NONE);
	int hits = 0;
	for (const Ray &ray : level.rays)
	{
		CBaseEntity *plain = Trace(ray, nullptr);
		if (plain != Trace(ray, &filter))
		{
			fprintf(stderr, "the filter changed what a trace hit\n");
			abort();
		}
		hits += plain && plain->EntityIndex() > 0;
	}
	if (hits < kRays / 2)
	{
		fprintf(stderr, "too few traces hit an entity: %d\n", hits);
		abort();
	}
}

void BM_TraceAmongEntities(benchmark::State &state)
{
	Level &level = TheLevel();
	Check(level);
	const bool filtered = state.range(0) != 0;
	CTraceFilterSimple filter(level.pass, COLLISION_GROUP_NONE);
	size_t next = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(Trace(level.rays[next], filtered ? &filter : nullptr));
		next = (next + 1) % level.rays.size();
	}
	state.SetItemsProcessed(state.iterations());
	state.SetLabel(filtered ? "CTraceFilterSimple" : "no filter");
}
BENCHMARK(BM_TraceAmongEntities)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
