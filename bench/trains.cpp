// Track trains and the wind trigger.
//
// BM_TrackTrainsWithRiders: 50 track trains (brush model *1 of the host's
// world, move type 7) each on its own square loop of four path_tracks
// (200 units a side) at 100 units a second, each carrying a box that stands
// on it: one server tick of all of them, their look-ahead thinks, the pushes
// with the rider's swept trace and touches. Each rider rests where a ground
// trace leaves a standing box, the distance epsilon above the train's top (a
// box that touches the top counts as inside it: the train would be blocked
// by its rider at its first turn and stand still from then on). It checks,
// before and after the timed ticks, that every train drives and carries its
// rider. Aim: at most 0.1 ms a tick.
//
// BM_WindOverBoxes: 100 boxes of the physics benchmark's size and mass
// resting on a floor in the host's environment on Bullet, kept awake as a
// wind keeps what it blows (woken every 0.1 s); the step alone against the
// same step with a wind's motion controller (speed 100) on all of them.
// Counters: ms per step of each and their ratio. Aim: at most 1.1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/imodelinfo.h"
#include "fakeengine.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/entity/entitydataobjects.h"
#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "hostengineworld.h"
#include "server/core/entity/baseentity.h"
#include "server/core/io/eventqueue.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/functracktrain.h"
#include "server/mapents/pathtrack.h"
#include "server/mapents/triggers/vphysicstriggers.h"
#include "spewcapture.h"
#include "testworld.h"
#include "tier0/dbg.h"

namespace
{
const int kTrains = 50;
const float kSide = 200.0f;
const float kLoopSpacing = 300.0f;
// How far above a floor a ground trace leaves a box (the tracer's distance
// epsilon).
const float kRestHeight = 0.03125f;

std::string Name(const char *prefix, int train, int node)
{
	return std::string(prefix) + std::to_string(train) + "_" + std::to_string(node);
}

void Tick(CEngineGlobals &globals, const std::vector<CBaseEntity *> &trains)
{
	AdvanceTick(globals);
	for (CBaseEntity *train : trains)
		train->PhysicsSimulate();
	g_EntityEventQueue.DeliverDueEvents();
}

void BM_TrackTrainsWithRiders(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	CFakeEngine engine;
	CEngineGlobals &globals = engine.Globals();
	StartLevelClock(globals);
	EntityListSystem()->OnLevelLoadBeforeEntities();
	{
		CTestWorld map("model *1\nbox -24 -16 -8 24 16 8\nworld\n");
		if (map.Problems() != 0)
			abort();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		g_DirtySpatialPartitionEntityList.InitSystem();
		g_DataObjectAccessSystem.InitSystem();
		engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(-24, -16, -8), Vector(24, 16, 8));

		std::vector<CBaseEntity *> made;
		std::vector<CBaseEntity *> trains;
		std::vector<CBaseEntity *> riders;
		const Vector corners[4] = {Vector(0, 0, 0), Vector(kSide, 0, 0), Vector(kSide, kSide, 0), Vector(0, kSide, 0)};
		for (int t = 0; t < kTrains; ++t)
		{
			const Vector base(static_cast<float>(t % 10) * kLoopSpacing, static_cast<float>(t / 10) * kLoopSpacing, 100.0f);
			std::vector<CPathTrack *> nodes;
			for (int n = 0; n < 4; ++n)
			{
				CPathTrack *node = new CPathTrack();
				node->FinishConstruction("path_track");
				node->m_iName = MakePooledString(Name("n", t, n).c_str());
				node->ApplyKeyValue("target", Name("n", t, (n + 1) % 4).c_str());
				node->AssignLocalOrigin(base + corners[n]);
				node->SpawnEntity();
				nodes.push_back(node);
				made.push_back(node);
			}
			for (CPathTrack *node : nodes)
				node->ActivateOnLevelStart();
			CFuncTrackTrain *train = new CFuncTrackTrain();
			train->FinishConstruction("func_tracktrain");
			train->ApplyKeyValue("model", "*1");
			train->ApplyKeyValue("target", Name("n", t, 0).c_str());
			train->ApplyKeyValue("speed", "100");
			train->ApplyKeyValue("wheels", "24");
			RunEntitySpawn(train);
			trains.push_back(train);
			made.push_back(train);

			CBaseEntity *rider = new CBaseEntity();
			rider->FinishConstruction("bench_rider");
			rider->CollisionProp()->SetSolidKind(SOLID_BBOX);
			rider->SetCollisionBounds(Vector(-8.0f, -8.0f, 0.0f), Vector(8.0f, 8.0f, 16.0f));
			rider->SetMoveKind(MOVETYPE_FLYGRAVITY);
			rider->AssignLocalOrigin(base + Vector(0.0f, 0.0f, 8.0f + kRestHeight));
			rider->AssignGroundEntity(train);
			riders.push_back(rider);
			made.push_back(rider);
		}

		// Placed, then a second of driving: every train has left its first
		// node and carried its rider along.
		for (int i = 0; i < 70; ++i)
			Tick(globals, trains);
		for (int t = 0; t < kTrains; ++t)
		{
			const Vector moved = trains[t]->GetLocalOrigin() - Vector(static_cast<float>(t % 10) * kLoopSpacing,
				static_cast<float>(t / 10) * kLoopSpacing, 100.0f);
			if (moved.x < 50.0f)
				abort();
			if (std::fabs(riders[t]->CurrentAbsOrigin().x - trains[t]->GetLocalOrigin().x) > 1.0f)
				abort();
		}

		std::vector<Vector> before;
		for (CBaseEntity *train : trains)
			before.push_back(train->GetLocalOrigin());
		for (auto _ : state)
			Tick(globals, trains);
		state.SetItemsProcessed(state.iterations() * kTrains);
		// Every train moved on (none stood blocked), its rider still on it: a
		// turn shifts the rider a little (the train pushes it from the corner
		// of its box), never off the train's top.
		for (int t = 0; t < kTrains; ++t)
		{
			const Vector at = trains[t]->GetLocalOrigin();
			if ((at - before[t]).Length() < 1.0f)
				abort();
			const Vector rider = riders[t]->CurrentAbsOrigin();
			if (Vector(rider.x - at.x, rider.y - at.y, 0.0f).Length() > 40.0f || std::fabs(rider.z - at.z - 8.0f) > 1.0f)
				abort();
		}

		for (CBaseEntity *entity : made)
			UTIL_RemoveEntity(entity);
		gEntList.CleanupDeleteList();
		g_EntityEventQueue.Clear();
		g_DataObjectAccessSystem.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
	}
	EntityListSystem()->OnLevelUnloadAfterEntities();
	GetGameStringPool()->FreeAll();
}
BENCHMARK(BM_TrackTrainsWithRiders)->Unit(benchmark::kMicrosecond);

const int kBoxes = 100;
const int kWindSteps = 600;
const float kStep = 0.015f;
const int kWakeEvery = 7; // about 0.1 s

// ms per step of 100 resting boxes kept awake, with a wind or without.
double RunBoxes(bool wind)
{
	CPhysicsEnvironment environment;
	environment.SetGravity(Vector(0.0f, 0.0f, -800.0f));
	const CPhysCollide floor(Vector(-4096.0f, -4096.0f, -64.0f), Vector(4096.0f, 4096.0f, 0.0f));
	const CPhysCollide box(Vector(-8.0f, -8.0f, -8.0f), Vector(8.0f, 8.0f, 8.0f));
	PhysObjectParams params = {};
	params.mass = 20.0f;
	params.inertia = 1.0f;
	params.damping = 0.1f;
	params.rotdamping = 0.1f;
	params.enableCollisions = true;
	environment.CreatePolyObjectStatic(&floor, 0, Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), &params);
	std::vector<IPhysicsObject *> boxes;
	for (int i = 0; i < kBoxes; ++i)
		boxes.push_back(environment.CreatePolyObject(&box, 0,
			Vector(static_cast<float>(i % 10) * 20.0f, static_cast<float>(i / 10) * 20.0f, 8.0f), QAngle(0.0f, 0.0f, 0.0f),
			&params));
	CPhysicsWind callback;
	callback.m_nWindYaw = 0;
	callback.m_flWindSpeed = 100.0f;
	IPhysicsMotionController *controller = wind ? environment.CreateMotionController(&callback) : nullptr;
	for (IPhysicsObject *object : boxes)
	{
		if (controller)
			controller->AttachObject(object, true);
		object->Wake();
	}
	double total = 0.0;
	for (int step = 0; step < kWindSteps; ++step)
	{
		if (step % kWakeEvery == 0)
		{
			for (IPhysicsObject *object : boxes)
				object->Wake();
		}
		const auto start = std::chrono::steady_clock::now();
		environment.Simulate(kStep);
		total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
	}
	// Friction holds the boxes against a wind of 100: all rest on the floor,
	// awake.
	for (IPhysicsObject *object : boxes)
	{
		Vector origin;
		object->GetPosition(&origin, nullptr);
		if (origin.z < 7.0f || origin.z > 9.0f || object->IsAsleep())
			abort();
	}
	environment.DestroyMotionController(controller);
	return total / kWindSteps;
}

void BM_WindOverBoxes(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	CFakeEngine engine; // the wind reads the game's clock
	StartLevelClock(engine.Globals());
	double plain = 0.0, blown = 0.0;
	for (auto _ : state)
	{
		plain = RunBoxes(false);
		blown = RunBoxes(true);
	}
	state.counters["ms_per_step_plain"] = plain;
	state.counters["ms_per_step_wind"] = blown;
	state.counters["wind_ratio"] = plain > 0.0 ? blown / plain : 0.0;
}
BENCHMARK(BM_WindOverBoxes)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
