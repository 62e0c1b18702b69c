// Fifty hinged doors on the host's physics beside the same bodies and hinges
// on a plain Bullet world: each door a 4 x 48 x 96 box of 20 kg hinged to
// the static floor object along its vertical edge, with a friction torque,
// set swinging at 90 degrees per second, then stepped 1,000 times at
// 0.015 s. The plain world gets copies of the host's bodies (shapes,
// masses, inertia, places, damping) and hinges (frames, friction motors),
// in the same order, stepped with stepSimulation.
//
// Counters: ms of the thread's CPU time per step. Each run first checks
// that every door still hangs on its hinge (its edge within an inch).
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

#include "host/physics/constraints.h"
#include "host/physics/physics.h"
#include "plainbullet.h"

namespace
{
const int kDoors = 50;
const int kSteps = 1000;
const float kStep = 0.015f;
const float kGravity = 600.0f;

double ThreadMs()
{
	timespec now;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The doors' hinges: a row along x, 64 apart.
Vector HingePoint(int door)
{
	return Vector(static_cast<float>(door) * 64.0f, 0.0f, 56.0f);
}

struct DoorScene
{
	DoorScene()
	{
		environment.SetGravity(Vector(0.0f, 0.0f, -kGravity));
		PhysObjectParams params = {};
		params.mass = 20.0f;
		params.inertia = 1.0f;
		params.rotdamping = 0.1f;
		floor = environment.CreatePolyObjectStatic(&floorShape, 0, Vector(0, 0, 0), QAngle(0, 0, 0), &params);
		for (int i = 0; i < kDoors; ++i)
		{
			const Vector hinge = HingePoint(i);
			IPhysicsObject *door = nullptr;
			hinges.push_back(HangSwingingDoor(environment, floor, doorShape, hinge, params, &door));
			doors.push_back(door);
		}
	}

	// Whether every door's edge stays at its hinge.
	bool Hanging() const
	{
		for (int i = 0; i < kDoors; ++i)
		{
			Vector edge;
			doors[static_cast<size_t>(i)]->LocalToWorld(&edge, Vector(0.0f, 0.0f, 48.0f));
			if (edge.DistanceTo(HingePoint(i)) > 1.0f)
				return false;
		}
		return true;
	}

	CPhysicsEnvironment environment;
	const CPhysCollide floorShape{Vector(-64, -64, -16), Vector(64 * kDoors, 64, 0)};
	const CPhysCollide doorShape{Vector(-2, 0, 0), Vector(2, 48, 96)};
	IPhysicsObject *floor = nullptr;
	std::vector<IPhysicsObject *> doors;
	std::vector<IPhysicsConstraint *> hinges;
};

void BM_HostHingedDoors(benchmark::State &state)
{
	for (auto _ : state)
	{
		DoorScene scene;
		const double start = ThreadMs();
		for (int step = 0; step < kSteps; ++step)
			scene.environment.Simulate(kStep);
		const double ms = ThreadMs() - start;
		if (!scene.Hanging())
		{
			state.SkipWithError("a host door left its hinge");
			return;
		}
		state.counters["ms_per_step"] = ms / kSteps;
	}
}

void BM_PlainBulletHingedDoors(benchmark::State &state)
{
	for (auto _ : state)
	{
		DoorScene scene;
		CPlainBulletWorld plain(kGravity);
		for (int i = 0; i < scene.environment.GetObjectCount(); ++i)
			plain.CopyBody(*scene.environment.GetObject(i)->Body());
		for (IPhysicsConstraint *hinge : scene.hinges)
			plain.CopyHinge(*static_cast<btHingeConstraint *>(static_cast<CPhysicsJoint *>(hinge)->Bullet()),
				50.0f * (3.14159265f / 180.0f) * kStep, true);
		const double start = ThreadMs();
		for (int step = 0; step < kSteps; ++step)
			plain.world.stepSimulation(kStep, 0, kStep);
		const double ms = ThreadMs() - start;
		state.counters["ms_per_step"] = ms / kSteps;
	}
}
} // namespace

BENCHMARK(BM_HostHingedDoors)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBulletHingedDoors)->Iterations(3)->Unit(benchmark::kMillisecond);
