// Touch-link churn: 500 entities move over a 10 x 10 grid of 100 triggers.
// Every tick each mover moves and asks for its touch check (as a move does),
// the contacts of the movers inside a trigger are reported both ways (as the
// engine's trigger check does), and then the touch checks run (the entity-list
// system's hook after thinking), which end the contacts of the movers that
// left. The movers cross trigger edges every few ticks, so contacts start and
// end all the time.
//
// Before timing, the benchmark checks that contacts start and end, that every
// start is matched by an end once the movers stop, and that no link is left.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "fakeengine.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/entity/entitydataobjects.h"
#include "game_shared/core/gamesystem.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/entitylistsystems.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
long long s_nStarts = 0;
long long s_nEnds = 0;
long long s_nTouches = 0;

class CBenchTrigger : public CBaseEntity
{
public:
	CBenchTrigger() : CBaseEntity(true) {}
	void TouchBegins(CBaseEntity *other) override { ++s_nStarts; }
	void HandleTouch(CBaseEntity *other) override { ++s_nTouches; }
	void TouchEnds(CBaseEntity *other) override { ++s_nEnds; }
};

class CBenchMover : public CBaseEntity
{
public:
	CBenchMover() : CBaseEntity(true) {}
	float x = 0.0f, y = 0.0f, vx = 0.0f, vy = 0.0f;
};

const int GRID = 10;           // triggers per row
const float CELL = 128.0f;     // grid spacing
const float INSIDE_MIN = 32.0f; // each trigger spans 32..96 of its cell on both axes
const float INSIDE_MAX = 96.0f;
const float AREA = GRID * CELL;
const float TICK = 0.015f;

float Wrap(float value)
{
	value = std::fmod(value, AREA);
	return value < 0.0f ? value + AREA : value;
}

struct TouchWorld
{
	std::vector<CBenchTrigger *> triggers;
	std::vector<CBenchMover *> movers;
	CTraceResult trace = {};

	void Tick(float speedScale)
	{
		for (CBenchMover *mover : movers)
		{
			mover->x = Wrap(mover->x + mover->vx * speedScale * TICK);
			mover->y = Wrap(mover->y + mover->vy * speedScale * TICK);
			mover->SetCheckUntouch(true);
		}
		for (CBenchMover *mover : movers)
		{
			const int cx = static_cast<int>(mover->x / CELL);
			const int cy = static_cast<int>(mover->y / CELL);
			const float lx = mover->x - cx * CELL;
			const float ly = mover->y - cy * CELL;
			if (lx >= INSIDE_MIN && lx < INSIDE_MAX && ly >= INSIDE_MIN && ly < INSIDE_MAX)
				mover->LinkMutualTouch(triggers[cy * GRID + cx], trace);
		}
		static_cast<IGameSystemPerFrame *>(EntityListSystem())->FrameUpdatePostEntityThink();
	}
};

void BM_TouchLinkChurn(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	CFakeEngine engine;
	engine.Globals().m_flIntervalPerTick = TICK;
	engine.Globals().m_flFrameTime = TICK;
	g_EntityListSystemServices.m_pfnEndStaleTouches = EndStaleTouches;
	g_DataObjectAccessSystem.InitSystem();
	EntityListSystem()->OnLevelLoadBeforeEntities();

	TouchWorld world;
	for (int i = 0; i < GRID * GRID; ++i)
	{
		CBenchTrigger *trigger = new CBenchTrigger();
		trigger->FinishConstruction("trigger_bench");
		trigger->CollisionProp()->SetSolidKind(SOLID_BBOX);
		trigger->CollisionProp()->SetSolidFlagBits(FSOLID_TRIGGER | FSOLID_NOT_SOLID);
		world.triggers.push_back(trigger);
	}
	srand(7);
	const int count = static_cast<int>(state.range(0));
	for (int i = 0; i < count; ++i)
	{
		CBenchMover *mover = new CBenchMover();
		mover->FinishConstruction("mover_bench");
		mover->CollisionProp()->SetSolidKind(SOLID_BBOX);
		mover->x = static_cast<float>(rand() % static_cast<int>(AREA));
		mover->y = static_cast<float>(rand() % static_cast<int>(AREA));
		const float angle = static_cast<float>(rand() % 360) * 0.0174533f;
		const float speed = 200.0f + static_cast<float>(rand() % 600);
		mover->vx = std::cos(angle) * speed;
		mover->vy = std::sin(angle) * speed;
		world.movers.push_back(mover);
	}
	for (CBaseEntity *entity : world.movers)
		if (!entity->GetEntityHandle().IsValid())
			abort();

	// Contacts start and end while the movers move; once they stand still
	// outside every trigger, every start has had its end and no link is left.
	s_nStarts = s_nEnds = 0;
	for (int tick = 0; tick < 200; ++tick)
		world.Tick(1.0f);
	if (s_nStarts < count || s_nEnds < count / 2)
		abort();
	for (CBenchMover *mover : world.movers)
		mover->x = mover->y = 0.0f;
	world.Tick(0.0f);
	world.Tick(0.0f);
	if (s_nStarts != s_nEnds || TouchLinksInUse() != 0)
		abort();

	s_nStarts = s_nEnds = s_nTouches = 0;
	int peakLinks = 0;
	for (auto _ : state)
	{
		world.Tick(1.0f);
		if (TouchLinksInUse() > peakLinks)
			peakLinks = TouchLinksInUse();
	}
	state.SetItemsProcessed(state.iterations() * count);
	state.counters["starts_per_tick"] = static_cast<double>(s_nStarts) / static_cast<double>(state.iterations());
	state.counters["ends_per_tick"] = static_cast<double>(s_nEnds) / static_cast<double>(state.iterations());
	state.counters["touches_per_tick"] = static_cast<double>(s_nTouches) / static_cast<double>(state.iterations());
	state.counters["peak_links"] = peakLinks;

	for (CBaseEntity *entity : world.movers)
		delete entity;
	for (CBaseEntity *entity : world.triggers)
		delete entity;
	gEntList.CleanupDeleteList();
	EntityListSystem()->OnLevelUnloadBeforeEntities();
	EntityListSystem()->OnLevelUnloadAfterEntities();
	if (TouchLinksInUse() != 0)
		abort();
}
BENCHMARK(BM_TouchLinkChurn)->Arg(500)->Unit(benchmark::kMicrosecond);
} // namespace
