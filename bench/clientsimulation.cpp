// The client's own simulation, against the 16.7 ms of a 60 Hz frame:
//
// - Touch checks: 500 pairs of solid entities touching each other (1,000
//   touch links). Each tick every entity asks for its untouch check, every
//   contact is seen again (both ways), and the checks run: a contact goes on
//   touching, none ends.
// - Tossed entities: 500 entities of the fly-with-gravity move type thrown
//   up over a floor, each simulated once a tick (think, gravity, the swept
//   move against the world, landing), started again when they come to rest.
//
// Before timing, each case checks its answer: the touch case that all 1,000
// links stay and that every tick runs one touch per link; the toss case that
// every entity lands on the floor and comes to rest.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "engine/ienginetrace.h"
#include "game_shared/entity/entitydataobjects.h"
#include "host/world/spatialpartition.h"
#include "host/world/tmap.h"
#include "host/world/tracer.h"
#include "host/world/world.h"
#include "spewcapture.h"
#include "testglobals.h"

namespace
{
const float TICK = 0.015f;
const int kPairs = 500;
const int kTossed = 500;

long long s_nTouches = 0;

class CBenchToucher : public C_BaseEntity
{
public:
	void HandleTouch(C_BaseEntity *other) override { ++s_nTouches; }
};

void Fail(const char *what)
{
	fprintf(stderr, "bench_clientsimulation: %s\n", what);
	abort();
}

struct TouchWorld
{
	TouchWorld()
	{
		g_DataObjectAccessSystem.InitSystem();
		for (int i = 0; i < 2 * kPairs; i++)
		{
			auto *entity = new CBenchToucher;
			entity->InitNetworkedEntity(1 + i, 1);
			entity->CollisionProp()->SetSolidKind(SOLID_BBOX);
			m_Entities.push_back(entity);
		}
		for (int i = 0; i < kPairs; i++)
			m_Entities[2 * i]->MarkTouchingBoth(m_Entities[2 * i + 1]);
	}
	~TouchWorld()
	{
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
	}
	// One tick: checks asked, every contact seen again, the checks run.
	void Tick()
	{
		for (C_BaseEntity *entity : m_Entities)
			entity->SetCheckUntouch(true);
		for (int i = 0; i < kPairs; i++)
			m_Entities[2 * i]->MarkTouchingBoth(m_Entities[2 * i + 1]);
		for (C_BaseEntity *entity : m_Entities)
		{
			if (entity->CheckUntouchPending())
				entity->CheckForUntouch();
		}
	}
	std::vector<C_BaseEntity *> m_Entities;
};

void BM_TouchChecks1000Links(benchmark::State &state)
{
	TouchWorld world;
	if (TouchLinksInUse() != 2 * kPairs)
		Fail("the pairs did not make 1,000 links");
	s_nTouches = 0;
	world.Tick();
	if (TouchLinksInUse() != 2 * kPairs || s_nTouches != 2 * kPairs)
		Fail("a tick did not keep every link with one touch each");
	for (auto _ : state)
		world.Tick();
	state.SetItemsProcessed(state.iterations() * 2 * kPairs);
}
BENCHMARK(BM_TouchChecks1000Links)->Unit(benchmark::kMicrosecond);

// A floor whose top is z = 0.
const char *const FLOOR_WORLD = "tmap 1\nbox -4096 -4096 -64 4096 4096 0\n";

struct TossWorld
{
	TossWorld()
	{
		if (CTmapLoader::Load(FLOOR_WORLD, strlen(FLOOR_WORLD), "floor.tmap", "floor", m_World) != 0)
			Fail("the floor did not load");
		m_Tracer.SetWorld(&m_World);
		m_Tracer.SetPartition(&m_Partition);
		m_Tracer.SetClientSide(true);
		m_Tracer.SetClientEntities(cl_entitylist);
		m_pTraceBefore = enginetrace;
		enginetrace = &m_Tracer;
		m_Globals->m_flFrameTime = TICK;
		m_pFloor = new C_BaseEntity;
		m_pFloor->InitNetworkedEntity(0, 1);
		m_pFloor->CollisionProp()->SetSolidKind(SOLID_BSP);
		for (int i = 0; i < kTossed; i++)
		{
			auto *entity = new C_BaseEntity;
			entity->InitNetworkedEntity(1 + i, 1);
			entity->SetCollisionBounds(Vector(-4, -4, 0), Vector(4, 4, 8));
			entity->m_MoveType = MOVETYPE_FLYGRAVITY;
			entity->m_MoveCollide = 1; // bounce
			entity->m_flElasticity = 0.5f;
			Throw(entity, i);
			m_Entities.push_back(entity);
		}
	}
	~TossWorld()
	{
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		m_pFloor->ReleaseObject();
		enginetrace = m_pTraceBefore;
	}
	static void Throw(C_BaseEntity *entity, int i)
	{
		entity->AssignGroundEntity(nullptr);
		entity->SetAbsoluteOrigin(Vector(static_cast<float>((i % 25) * 40 - 500), static_cast<float>((i / 25) * 40 - 400), 8));
		entity->SetAbsoluteVelocity(Vector(static_cast<float>(i % 7) * 10, static_cast<float>(i % 5) * 10, 300));
	}
	// One tick; entities at rest are thrown again. Answers how many rested.
	int Tick()
	{
		m_Globals->m_nTickCount++;
		m_Globals->m_flCurTime = m_Globals->m_nTickCount * TICK;
		int rested = 0;
		for (int i = 0; i < kTossed; i++)
		{
			C_BaseEntity *entity = m_Entities[static_cast<size_t>(i)];
			entity->PhysicsSimulate();
			if ((entity->m_fFlags & FL_ONGROUND) && entity->CurrentAbsVelocity() == Vector(0, 0, 0))
			{
				++rested;
				Throw(entity, i);
			}
		}
		return rested;
	}
	CScopedTestGlobals m_Globals{gpGlobals, 100 * TICK, 100};
	CHostWorld m_World;
	CSpatialPartition m_Partition;
	CTracer m_Tracer;
	IEngineTrace *m_pTraceBefore = nullptr;
	C_BaseEntity *m_pFloor = nullptr;
	std::vector<C_BaseEntity *> m_Entities;
};

void BM_TossedEntities500(benchmark::State &state)
{
	TossWorld world;
	// Thrown at 300 units a second under 800 of gravity they land within a
	// second (67 ticks) and settle soon after.
	int rested = 0;
	for (int tick = 0; tick < 400 && rested < kTossed; tick++)
		rested += world.Tick();
	if (rested < kTossed)
		Fail("not every tossed entity came to rest on the floor");
	for (auto _ : state)
		benchmark::DoNotOptimize(world.Tick());
	state.SetItemsProcessed(state.iterations() * kTossed);
}
BENCHMARK(BM_TossedEntities500)->Unit(benchmark::kMicrosecond);
} // namespace
