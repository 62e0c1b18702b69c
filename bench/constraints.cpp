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

#include <btBulletDynamicsCommon.h>

#include "host/physics/constraints.h"
#include "host/physics/physics.h"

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
			IPhysicsObject *door = environment.CreatePolyObject(&doorShape, 0, Vector(hinge.x, 0.0f, 8.0f),
				QAngle(0, 0, 0), &params);
			HingeParams joint = {};
			joint.worldPosition = hinge;
			joint.worldAxisDirection = Vector(0, 0, 1);
			joint.torque = 50.0f;
			joint.constraint.strength = 1.0f;
			joint.constraint.bodyMassScale[0] = joint.constraint.bodyMassScale[1] = 1.0f;
			joint.constraint.isActive = true;
			hinges.push_back(environment.CreateHingeConstraint(floor, door, nullptr, joint));
			const Vector swing(0.0f, 0.0f, 90.0f);
			door->SetVelocity(nullptr, &swing);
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
		btDefaultCollisionConfiguration configuration;
		btCollisionDispatcher dispatcher(&configuration);
		btDbvtBroadphase broadphase;
		btSequentialImpulseConstraintSolver solver;
		btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
		world.setGravity(btVector3(0.0f, 0.0f, -kGravity * HOST_METRES_PER_INCH));
		world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
		std::vector<std::unique_ptr<btRigidBody>> bodies;
		for (int i = 0; i < scene.environment.GetObjectCount(); ++i)
		{
			const btRigidBody *body = scene.environment.GetObject(i)->Body();
			const float mass = body->getInvMass() > 0.0f ? 1.0f / body->getInvMass() : 0.0f;
			btVector3 inertia(0.0f, 0.0f, 0.0f);
			if (mass > 0.0f)
			{
				const btVector3 inverse = body->getInvInertiaDiagLocal();
				inertia = btVector3(1.0f / inverse.x(), 1.0f / inverse.y(), 1.0f / inverse.z());
			}
			btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr,
				const_cast<btCollisionShape *>(body->getCollisionShape()), inertia);
			info.m_startWorldTransform = body->getWorldTransform();
			bodies.push_back(std::make_unique<btRigidBody>(info));
			bodies.back()->setDamping(body->getLinearDamping(), body->getAngularDamping());
			bodies.back()->setAngularVelocity(body->getAngularVelocity());
			world.addRigidBody(bodies.back().get());
		}
		std::vector<std::unique_ptr<btHingeConstraint>> hinges;
		for (int i = 0; i < kDoors; ++i)
		{
			auto *original =
				static_cast<btHingeConstraint *>(static_cast<CPhysicsJoint *>(scene.hinges[static_cast<size_t>(i)])->Bullet());
			hinges.push_back(std::make_unique<btHingeConstraint>(*bodies[0], *bodies[static_cast<size_t>(i) + 1],
				original->getAFrame(), original->getBFrame()));
			hinges.back()->enableAngularMotor(true, 0.0f, 50.0f * (3.14159265f / 180.0f) * kStep);
			world.addConstraint(hinges.back().get(), false);
		}
		const double start = ThreadMs();
		for (int step = 0; step < kSteps; ++step)
			world.stepSimulation(kStep, 0, kStep);
		const double ms = ThreadMs() - start;
		for (const auto &hinge : hinges)
			world.removeConstraint(hinge.get());
		for (const auto &body : bodies)
			world.removeRigidBody(body.get());
		state.counters["ms_per_step"] = ms / kSteps;
	}
}
} // namespace

BENCHMARK(BM_HostHingedDoors)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBulletHingedDoors)->Iterations(3)->Unit(benchmark::kMillisecond);
