// A level's worth of physics on the host beside the same bodies, joints and
// car on a plain Bullet world: ten of the bundled walker's ragdolls (ten
// solids and nine joints each, built by the ragdoll module) dropped in a row,
// fifty 20 kg doors hinged to the floor and set swinging, and one car driving
// at full throttle, stepped 1,000 times at 0.015 s. The host runs its
// environment with the walker's collision rules as its solver; its car
// takes the driver's controls each step (Update) before the step, whose
// sub-steps run its engine law. The plain world gets copies of the host's
// bodies (shapes, masses, inertia, places, friction, restitution, damping,
// velocities), its joints
// (frames, limits, friction motors), and a btRaycastVehicle with the host's
// wheels and tuning driven by the host's engine law at full throttle;
// joined bodies do not collide, every other pair does. Both are stepped in
// the same order with one sub-step a step.
//
// Counters: ms of the thread's CPU time per step (Simulate for the host,
// the engine law and stepSimulation for the plain world; the host's car
// update, the driver's controls, apart); the plain run's counter is the
// yardstick (aim: the host within 1.15 times it). Each run first checks
// that the ragdolls came down, the doors still hang and the car went
// forward.
#include <benchmark/benchmark.h>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

#include "host/physics/constraints.h"
#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "host/physics/physicsconstraint.h"
#include "host/physics/vehicle.h"
#include "plainbullet.h"
#include "testvehicle.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/physics/ragdoll.h"
#include "walkerragdoll.h"

namespace
{
const int kRagdolls = 10;
const int kDoors = 50;
const int kSteps = 1000;
const float kStep = 0.015f;
const float kGravity = CWalkerRagdollScene::kGravity;

double ThreadMs()
{
	timespec now;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

const char kCarScript[] = R"(
vehicle
{
	wheelsperaxle 2
	body { massoverride 800 }
	engine { horsepower 150 maxspeed 40 maxReverseSpeed 12 axleratio 4 gear 3 gear 1.8 gear 1.2 }
	steering { degrees 35 }
	axle { wheel { radius 14 mass 25 } suspension { springconstant 40 } torquefactor 1 }
	axle { wheel { radius 14 mass 25 } torquefactor 0 }
}
)";

VehicleParams CarParams()
{
	VehicleParams params = ParseVehicleScript(kCarScript);
	PlaceTestAxles(params);
	return params;
}

Vector HingePoint(int door)
{
	return Vector(-1600.0f + static_cast<float>(door) * 64.0f, 600.0f, 56.0f);
}

// The host's level: the walker's ragdolls in a row, the doors in another,
// the car on its own lane.
struct HostScene
{
	bool Build()
	{
		if (!walker.m_Walker.Header())
			return false;
		environment = walker.m_pEnvironment = static_cast<CPhysicsEnvironment *>(walker.m_Physics.CreateEnvironment());
		environment->SetGravity(Vector(0.0f, 0.0f, -kGravity));
		environment->SetCollisionSolver(&walker.m_Solver);
		PhysObjectParams params = {};
		params.mass = 1.0f;
		params.enableCollisions = true;
		floor = environment->CreatePolyObjectStatic(&floorShape, 0, Vector(0, 0, 0), QAngle(0, 0, 0), &params);
		for (int r = 0; r < kRagdolls; ++r)
		{
			Matrix3x4 bones[32];
			for (int b = 0; b < 32; ++b)
			{
				CopyMatrix3x4(walker.m_Bones[b], bones[b]);
				bones[b][0][3] += -1600.0f + 96.0f * static_cast<float>(r);
			}
			RagdollParams ragdoll{};
			ragdoll.pGameData = &walker.m_nSetId;
			ragdoll.pCollide = modelinfo->GetCollisionModelSet(walker.m_nModel);
			ragdoll.pStudioHdr = &walker.m_Walker;
			ragdoll.modelIndex = walker.m_nModel;
			ragdoll.forceBoneIndex = -1;
			ragdoll.pPrevBones = bones;
			ragdoll.pCurrentBones = bones;
			ragdoll.boneDt = 0.1f;
			ragdolls.emplace_back();
			if (!ragdoll.pCollide || !BuildRagdollFromModel(ragdolls.back(), ragdoll, environment))
				return false;
			ActivateRagdollElements(ragdolls.back(), ragdoll.pCollide, walker.m_nModel, true);
		}
		PhysObjectParams doorParams = {};
		doorParams.mass = 20.0f;
		doorParams.inertia = 1.0f;
		doorParams.rotdamping = 0.1f;
		doorParams.enableCollisions = true;
		for (int i = 0; i < kDoors; ++i)
		{
			const Vector hinge = HingePoint(i);
			IPhysicsObject *door = nullptr;
			hinges.push_back(HangSwingingDoor(*environment, floor, doorShape, hinge, doorParams, &door));
			doors.push_back(door);
		}
		PhysObjectParams carParams = {};
		carParams.mass = 800.0f;
		carParams.enableCollisions = true;
		carBody = environment->CreatePolyObject(&carShape, 0, carStart, QAngle(0, 0, 0), &carParams);
		carBody->Wake();
		car = static_cast<CPhysicsVehicleController *>(
			environment->CreateVehicleController(carBody, CarParams(), 1, nullptr));
		return car != nullptr;
	}

	// The ragdolls came down, the doors hang, the car went forward.
	const char *Check() const
	{
		for (const RagdollRecord &ragdoll : ragdolls)
		{
			for (int i = 0; i < ragdoll.listCount; ++i)
			{
				Vector origin;
				ragdoll.list[i].pObject->GetPosition(&origin, nullptr);
				if (origin.z < -1.0f || origin.z > 30.0f)
					return "a host ragdoll did not come down onto the floor";
			}
		}
		for (int i = 0; i < kDoors; ++i)
		{
			Vector edge;
			doors[static_cast<size_t>(i)]->LocalToWorld(&edge, Vector(0.0f, 0.0f, 48.0f));
			if (edge.DistanceTo(HingePoint(i)) > 1.0f)
				return "a host door came off its hinge";
		}
		Vector origin;
		carBody->GetPosition(&origin, nullptr);
		return origin.y - carStart.y > 100.0f ? nullptr : "the host's car did not drive";
	}

	CWalkerRagdollScene walker;
	CPhysicsEnvironment *environment = nullptr;
	const CPhysCollide floorShape{Vector(-5000, -5000, -16), Vector(5000, 5000, 0)};
	const CPhysCollide doorShape{Vector(-2, 0, 0), Vector(2, 48, 96)};
	const CPhysCollide carShape{Vector(-30, -60, -6), Vector(30, 60, 10)};
	const Vector carStart{0.0f, -4000.0f, 40.0f};
	IPhysicsObject *floor = nullptr;
	std::vector<RagdollRecord> ragdolls;
	std::vector<IPhysicsObject *> doors;
	std::vector<IPhysicsConstraint *> hinges;
	IPhysicsObject *carBody = nullptr;
	CPhysicsVehicleController *car = nullptr;
};

VehicleControls FullThrottle()
{
	VehicleControls controls = {};
	controls.throttle = 1.0f;
	return controls;
}

void BM_HostScene(benchmark::State &state)
{
	for (auto _ : state)
	{
		HostScene scene;
		if (!scene.Build())
		{
			state.SkipWithError("the host's scene was not built");
			return;
		}
		VehicleControls controls = FullThrottle();
		double ms = 0.0, updateMs = 0.0;
		for (int step = 0; step < kSteps; ++step)
		{
			const double begin = ThreadMs();
			scene.car->Update(kStep, controls);
			const double updated = ThreadMs();
			scene.environment->Simulate(kStep);
			updateMs += updated - begin;
			ms += ThreadMs() - updated;
		}
		if (const char *error = scene.Check())
		{
			state.SkipWithError(error);
			return;
		}
		state.counters["ms_per_step"] = ms / kSteps;
		state.counters["car_update_ms_per_step"] = updateMs / kSteps;
	}
}

void BM_PlainBulletScene(benchmark::State &state)
{
	for (auto _ : state)
	{
		// The host's bodies, joints and car, copied into a plain world.
		HostScene scene;
		if (!scene.Build())
		{
			state.SkipWithError("the host's scene was not built");
			return;
		}
		CPlainBulletWorld plain(kGravity);
		for (int i = 0; i < scene.environment->GetObjectCount(); ++i)
		{
			const CPhysicsObject *object = scene.environment->GetObject(i);
			if (!object->m_bVehicleWheel)   // the host's wheels meet nothing; the plain car has none
				plain.CopyBody(*object->Body());
		}
		for (const RagdollRecord &ragdoll : scene.ragdolls)
		{
			for (int i = 0; i < ragdoll.listCount; ++i)
			{
				if (auto *joint = static_cast<CPhysicsRagdollConstraint *>(ragdoll.list[i].pConstraint))
					plain.CopyRagdollJoint(*joint->Bullet());
			}
		}
		for (IPhysicsConstraint *hinge : scene.hinges)
			plain.CopyHinge(*static_cast<btHingeConstraint *>(static_cast<CPhysicsJoint *>(hinge)->Bullet()),
				50.0f * (3.14159265f / 180.0f) * kStep, false);

		// The car: the host's wheels and their tuning on the copied chassis.
		btRaycastVehicle *hostCar = scene.car->Bullet();
		btRigidBody *chassis = &plain.CopyOf(*scene.car->Body()->Body());
		btRaycastVehicle::btVehicleTuning tuning;
		std::unique_ptr<btVehicleRaycaster> raycaster = CreateWorldRaycaster(&plain.world, chassis);
		btRaycastVehicle car(tuning, chassis, raycaster.get());
		car.setCoordinateSystem(hostCar->getRightAxis(), hostCar->getUpAxis(), hostCar->getForwardAxis());
		for (int i = 0; i < hostCar->getNumWheels(); ++i)
		{
			const btWheelInfo &wheel = hostCar->getWheelInfo(i);
			btWheelInfo &copy = car.addWheel(wheel.m_chassisConnectionPointCS, wheel.m_wheelDirectionCS,
				wheel.m_wheelAxleCS, wheel.m_suspensionRestLength1, wheel.m_wheelsRadius, tuning,
				wheel.m_bIsFrontWheel);
			copy.m_suspensionStiffness = wheel.m_suspensionStiffness;
			copy.m_wheelsDampingCompression = wheel.m_wheelsDampingCompression;
			copy.m_wheelsDampingRelaxation = wheel.m_wheelsDampingRelaxation;
			copy.m_frictionSlip = wheel.m_frictionSlip;
			copy.m_rollInfluence = wheel.m_rollInfluence;
			copy.m_maxSuspensionTravelCm = wheel.m_maxSuspensionTravelCm;
			copy.m_maxSuspensionForce = wheel.m_maxSuspensionForce;
		}
		plain.world.addAction(&car);
		chassis->setActivationState(DISABLE_DEACTIVATION);

		// The plain car runs the host's engine law at full throttle: the
		// horsepower over the forward speed (at least 8 m/s), shared by the
		// axles' torque factors, none past the top speed.
		const VehicleParams &params = scene.car->GetVehicleParams();
		const btVector3 start = chassis->getWorldTransform().getOrigin();
		double ms = 0.0;
		for (int step = 0; step < kSteps; ++step)
		{
			const double begin = ThreadMs();
			const float speed = chassis->getLinearVelocity().dot(chassis->getWorldTransform().getBasis().getColumn(1));
			const float force = speed / 0.44704f < params.engine.maxSpeed
				? params.engine.horsepower * 745.7f / std::max(std::fabs(speed), 8.0f)
				: 0.0f;
			for (int i = 0; i < car.getNumWheels(); ++i)
			{
				const VehicleAxleParams &axle = params.axles[i / params.wheelsPerAxle];
				car.applyEngineForce(force * axle.torqueFactor / static_cast<float>(params.wheelsPerAxle), i);
			}
			plain.world.stepSimulation(kStep, 0, kStep);
			ms += ThreadMs() - begin;
		}
		const float driven =
			(chassis->getWorldTransform().getOrigin() - start).length() * HOST_INCHES_PER_METRE;
		plain.world.removeAction(&car);
		if (driven < 100.0f)
		{
			state.SkipWithError("the plain car did not drive");
			return;
		}
		state.counters["ms_per_step"] = ms / kSteps;
	}
}
} // namespace

BENCHMARK(BM_HostScene)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBulletScene)->Iterations(3)->Unit(benchmark::kMillisecond);
