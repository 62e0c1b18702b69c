// The host's physics environment on Bullet beside a plain Bullet world: N
// boxes (16 inches on a side, 30 x 30 to a layer, 20 inches apart) fall onto
// a floor and settle; 1,000 steps of 0.015 s. The host's environment runs
// with the server's collision events (g_CollisionEvents) installed as its
// solver and handlers; the plain world has the same shapes, masses, friction,
// restitution, damping, gravity and insertion order and is stepped with
// btDiscreteDynamicsWorld::stepSimulation.
//
// Counters: ms per step over the 1,000 steps; the step at which every box
// slept (0: not within the run) and ms per step after it; the share of a
// 1.5 ms server tick the average step takes. Each benchmark first checks that
// the boxes came to rest on the floor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "server/physics/physcollisionevents.h"

namespace
{
const int kSteps = 1000;
const float kStep = 0.015f;
const float kHalf = 8.0f;
const float kSpacing = 20.0f;
const int kRow = 30;
const float kGravity = 800.0f;
const float kMass = 20.0f;
const float kFriction = 0.8f;
const float kElasticity = 0.25f;
const float kDamping = 0.1f;

Vector BoxOrigin(int i)
{
	const int layer = i / (kRow * kRow);
	const int cell = i % (kRow * kRow);
	return Vector((static_cast<float>(cell % kRow) - kRow / 2) * kSpacing,
		(static_cast<float>(cell / kRow) - kRow / 2) * kSpacing, 40.0f + static_cast<float>(layer) * kSpacing);
}

using Clock = std::chrono::steady_clock;

struct RunFigures
{
	double totalMs = 0.0;
	double asleepMs = 0.0;
	int asleepSteps = 0;
	int sleepStep = 0;
};

void Report(benchmark::State &state, const RunFigures &figures)
{
	state.counters["ms_per_step"] = figures.totalMs / kSteps;
	state.counters["sleep_step"] = figures.sleepStep;
	state.counters["ms_per_step_asleep"] = figures.asleepSteps ? figures.asleepMs / figures.asleepSteps : 0.0;
	state.counters["tick_share"] = figures.totalMs / kSteps / 1.5;
}

void Fail(benchmark::State &state, const char *what, float z)
{
	char text[128];
	snprintf(text, sizeof(text), "%s: a box rests at z %.2f", what, z);
	state.SkipWithError(text);
}

void BM_HostEnvironment(benchmark::State &state)
{
	const int count = static_cast<int>(state.range(0));
	for (auto _ : state)
	{
		CPhysicsEnvironment environment;
		environment.SetGravity(Vector(0.0f, 0.0f, -kGravity));
		environment.SetCollisionSolver(&g_CollisionEvents);
		environment.SetCollisionEventHandler(&g_CollisionEvents);
		environment.SetObjectEventHandler(&g_CollisionEvents);
		const CPhysCollide floor(Vector(-4096.0f, -4096.0f, -64.0f), Vector(4096.0f, 4096.0f, 0.0f));
		const CPhysCollide box(Vector(-kHalf, -kHalf, -kHalf), Vector(kHalf, kHalf, kHalf));
		PhysObjectParams params = {};
		params.mass = kMass;
		params.inertia = 1.0f;
		params.damping = kDamping;
		params.rotdamping = kDamping;
		params.enableCollisions = true;
		environment.CreatePolyObjectStatic(&floor, 0, Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), &params);
		std::vector<IPhysicsObject *> boxes;
		for (int i = 0; i < count; ++i)
		{
			boxes.push_back(
				environment.CreatePolyObject(&box, 0, BoxOrigin(i), QAngle(0.0f, 0.0f, 0.0f), &params));
			boxes.back()->Wake();
		}
		RunFigures figures;
		for (int step = 0; step < kSteps; ++step)
		{
			const auto start = Clock::now();
			environment.Simulate(kStep);
			const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
			figures.totalMs += ms;
			if (figures.sleepStep)
			{
				figures.asleepMs += ms;
				++figures.asleepSteps;
			}
			else if (environment.GetActiveObjectCount() == 0)
				figures.sleepStep = step + 1;
		}
		g_CollisionEvents.Reset();
		for (IPhysicsObject *object : boxes)
		{
			Vector origin;
			object->GetPosition(&origin, nullptr);
			if (origin.z < kHalf - 1.0f || origin.z > 40.0f + kSpacing * (count / (kRow * kRow) + 1))
			{
				Fail(state, "host", origin.z);
				return;
			}
		}
		Report(state, figures);
	}
}

void BM_PlainBullet(benchmark::State &state)
{
	const int count = static_cast<int>(state.range(0));
	const float m = HOST_METRES_PER_INCH;
	for (auto _ : state)
	{
		btDefaultCollisionConfiguration configuration;
		btCollisionDispatcher dispatcher(&configuration);
		btDbvtBroadphase broadphase;
		btSequentialImpulseConstraintSolver solver;
		btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
		world.setGravity(btVector3(0.0f, 0.0f, -kGravity * m));
		world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
		// The same shapes as the host's (its margin of a quarter inch).
		btBoxShape floorShape(btVector3(4096.0f, 4096.0f, 32.0f) * m);
		floorShape.setMargin(0.25f * m);
		btCompoundShape floorCompound(true, 0);
		btTransform offset;
		offset.setIdentity();
		offset.setOrigin(btVector3(0.0f, 0.0f, -32.0f) * m);
		floorCompound.addChildShape(offset, &floorShape);
		btBoxShape boxShape(btVector3(kHalf, kHalf, kHalf) * m);
		boxShape.setMargin(0.25f * m);
		btRigidBody floorBody(btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, &floorCompound));
		floorBody.setFriction(kFriction);
		floorBody.setRestitution(kElasticity);
		world.addRigidBody(&floorBody, btBroadphaseProxy::StaticFilter,
			btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
		btVector3 inertia;
		boxShape.calculateLocalInertia(kMass, inertia);
		std::vector<std::unique_ptr<btRigidBody>> bodies;
		for (int i = 0; i < count; ++i)
		{
			btRigidBody::btRigidBodyConstructionInfo info(kMass, nullptr, &boxShape, inertia);
			const Vector origin = BoxOrigin(i);
			info.m_startWorldTransform.setIdentity();
			info.m_startWorldTransform.setOrigin(btVector3(origin.x, origin.y, origin.z) * m);
			bodies.push_back(std::make_unique<btRigidBody>(info));
			bodies.back()->setFriction(kFriction);
			bodies.back()->setRestitution(kElasticity);
			bodies.back()->setDamping(kDamping, kDamping);
			world.addRigidBody(bodies.back().get());
		}
		RunFigures figures;
		for (int step = 0; step < kSteps; ++step)
		{
			const auto start = Clock::now();
			world.stepSimulation(kStep, 0, kStep);
			const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
			figures.totalMs += ms;
			if (figures.sleepStep)
			{
				figures.asleepMs += ms;
				++figures.asleepSteps;
				continue;
			}
			bool allAsleep = true;
			for (const auto &body : bodies)
				allAsleep = allAsleep && !body->isActive();
			if (allAsleep)
				figures.sleepStep = step + 1;
		}
		for (const auto &body : bodies)
		{
			const float z = body->getWorldTransform().getOrigin().z() / m;
			if (z < kHalf - 1.0f || z > 40.0f + kSpacing * (count / (kRow * kRow) + 1))
			{
				Fail(state, "plain", z);
				break;
			}
		}
		for (const auto &body : bodies)
			world.removeRigidBody(body.get());
		world.removeRigidBody(&floorBody);
		Report(state, figures);
	}
}
} // namespace

BENCHMARK(BM_HostEnvironment)->Arg(100)->Arg(1000)->Arg(2700)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBullet)->Arg(100)->Arg(1000)->Arg(2700)->Iterations(1)->Unit(benchmark::kMillisecond);
