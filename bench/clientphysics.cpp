// The client's physics step (CPhysicsSystem::PhysicsSimulate) beside plain
// Bullet stepping the same bodies: ten ragdolls of 24 elements (chains of
// 8-unit boxes joined by ragdoll joints, each ragdoll a client entity that
// follows its first element) and 300 boxes dropped in a heap onto a floor,
// in the client's own environment (gravity 800, 0.015 s step), one frame of
// 0.015 s per step, 300 frames. The plain world gets copies of the host's
// bodies and joints in the same order and is stepped with stepSimulation.
//
// Counters: ms of the thread's CPU time per frame; the client's run also
// reports the ratio to the plain run of the same scene (aim: 1.15). Each run
// first checks that the heap came down onto the floor.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/physics/clientphysics.h"
#include "engine/edict.h"
#include "game_shared/entity/movekinds.h"
#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "host/physics/physicsconstraint.h"
#include "plainbullet.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier0/dbg.h"

namespace
{
const int kRagdolls = 10;
const int kElements = 24;
const int kBoxes = 300;
const int kFrames = 300;
const float kFrame = 0.015f;

double ThreadMs()
{
	timespec now;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The client's physics world with the scene in it; it gives the library's
// pointers back when it goes.
class CClientPhysicsScene
{
public:
	CClientPhysicsScene() : m_Globals(gpGlobals, 10.0f, 100, 1)
	{
		m_pSavedPhysics = physics;
		m_pSavedCollision = physcollision;
		physics = &m_Physics;
		physcollision = &m_Collision;
		gpGlobals->m_flFrameTime = kFrame;
		PhysicsSystem()->OnLevelLoadAfterEntities();
		m_pEnvironment = static_cast<CPhysicsEnvironment *>(g_pPhysicsEnvironment);
		PhysObjectParams params = {};
		params.mass = 1.0f;
		params.enableCollisions = true;
		m_pEnvironment->CreatePolyObjectStatic(&m_Floor, 0, Vector(0, 0, 0), QAngle(0, 0, 0), &params);
		for (int r = 0; r < kRagdolls; ++r)
			MakeRagdoll(r);
		for (int i = 0; i < kBoxes; ++i)
		{
			PhysObjectParams box = params;
			box.mass = 10.0f;
			box.damping = 0.1f;
			box.rotdamping = 0.1f;
			const Vector origin(static_cast<float>(i % 10) * 12.0f - 60.0f, static_cast<float>((i / 10) % 10) * 12.0f - 60.0f,
				40.0f + static_cast<float>(i / 100) * 12.0f);
			IPhysicsObject *object = m_pEnvironment->CreatePolyObject(&m_Box, 0, origin, QAngle(0, 0, 0), &box);
			object->Wake();
			m_Boxes.push_back(object);
		}
	}
	~CClientPhysicsScene()
	{
		for (auto &entity : m_Entities)
			entity->AssignPhysicsObject(nullptr);
		PhysicsSystem()->OnLevelUnloadAfterEntities();
		physics = m_pSavedPhysics;
		physcollision = m_pSavedCollision;
	}
	CClientPhysicsScene(const CClientPhysicsScene &) = delete;
	CClientPhysicsScene &operator=(const CClientPhysicsScene &) = delete;

	// Whether every box rests between the floor and the heap's height.
	bool HeapFell() const
	{
		for (IPhysicsObject *object : m_Boxes)
		{
			Vector origin;
			object->GetPosition(&origin, nullptr);
			if (origin.z < -1.0f || origin.z > 60.0f)
				return false;
		}
		return true;
	}

	CPhysicsEnvironment *m_pEnvironment = nullptr;
	std::vector<IPhysicsConstraint *> m_Joints;

private:
	void MakeRagdoll(int r)
	{
		auto entity = std::make_unique<C_BaseEntity>();
		entity->m_MoveType = MOVETYPE_VPHYSICS;
		PhysObjectParams params = {};
		params.mass = 5.0f;
		params.damping = 0.1f;
		params.rotdamping = 0.1f;
		params.pGameData = entity.get();
		params.enableCollisions = true;
		IPhysicsObject *previous = nullptr;
		for (int e = 0; e < kElements; ++e)
		{
			const Vector origin(static_cast<float>(e) * 8.0f - 96.0f, static_cast<float>(r) * 20.0f - 100.0f, 120.0f);
			IPhysicsObject *element = m_pEnvironment->CreatePolyObject(&m_Element, 0, origin, QAngle(0, 0, 0), &params);
			element->SetGameFlags(0x0008);
			element->SetGameIndex(static_cast<uint16>(e));
			element->Wake();
			if (e == 0)
				entity->AssignPhysicsObject(element);
			if (previous)
			{
				RagdollJointParams joint = {};
				SetIdentityMatrix3x4(joint.constraintToReference);
				SetIdentityMatrix3x4(joint.constraintToAttached);
				joint.constraintToAttached[0][3] = 8.0f;
				joint.parentIndex = e - 1;
				joint.childIndex = e;
				for (RagdollJointAxis &axis : joint.axes)
					axis = RagdollJointAxis{-30.0f, 30.0f, 0.0f, 5.0f};
				joint.isActive = true;
				m_Joints.push_back(m_pEnvironment->CreateRagdollConstraint(element, previous, nullptr, joint));
			}
			previous = element;
		}
		m_Entities.push_back(std::move(entity));
	}

	CScopedTestGlobals m_Globals;
	CPhysics m_Physics;
	CPhysicsCollision m_Collision;
	IPhysics *m_pSavedPhysics = nullptr;
	IPhysicsCollision *m_pSavedCollision = nullptr;
	const CPhysCollide m_Floor{Vector(-1024, -1024, -16), Vector(1024, 1024, 0)};
	const CPhysCollide m_Box{Vector(-4, -4, -4), Vector(4, 4, 4)};
	const CPhysCollide m_Element{Vector(-3, -2, -2), Vector(3, 2, 2)};
	std::vector<std::unique_ptr<C_BaseEntity>> m_Entities;
	std::vector<IPhysicsObject *> m_Boxes;
};

double s_flPlainMsPerFrame = 0.0;

void BM_PlainBulletScene(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	for (auto _ : state)
	{
		CClientPhysicsScene scene;
		CPlainBulletWorld plain(800.0f);
		for (int i = 0; i < scene.m_pEnvironment->GetObjectCount(); ++i)
			plain.CopyBody(*scene.m_pEnvironment->GetObject(i)->Body());
		for (IPhysicsConstraint *joint : scene.m_Joints)
		{
			if (joint)
				plain.CopyRagdollJoint(*static_cast<CPhysicsRagdollConstraint *>(joint)->Bullet());
		}
		const double start = ThreadMs();
		for (int frame = 0; frame < kFrames; ++frame)
			plain.world.stepSimulation(kFrame, 0, kFrame);
		const double ms = ThreadMs() - start;
		bool fell = true;
		for (size_t i = 1; i < plain.Bodies().size(); ++i)
		{
			const float z = plain.Bodies()[i]->getWorldTransform().getOrigin().z() * HOST_INCHES_PER_METRE;
			fell = fell && z > -1.0f && z < 130.0f;
		}
		if (!fell)
		{
			state.SkipWithError("the plain scene did not come down onto the floor");
			return;
		}
		s_flPlainMsPerFrame = ms / kFrames;
		state.counters["ms_per_frame"] = s_flPlainMsPerFrame;
	}
}

void BM_ClientPhysicsSimulate(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	for (auto _ : state)
	{
		CClientPhysicsScene scene;
		const double start = ThreadMs();
		for (int frame = 0; frame < kFrames; ++frame)
		{
			gpGlobals->m_flCurTime += kFrame;
			PhysicsSystem()->PhysicsSimulate();
		}
		const double ms = ThreadMs() - start;
		if (!scene.HeapFell())
		{
			state.SkipWithError("the client's heap did not come down onto the floor");
			return;
		}
		state.counters["ms_per_frame"] = ms / kFrames;
		if (s_flPlainMsPerFrame > 0.0)
			state.counters["ratio_to_plain"] = (ms / kFrames) / s_flPlainMsPerFrame;
	}
}
} // namespace

BENCHMARK(BM_PlainBulletScene)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClientPhysicsSimulate)->Unit(benchmark::kMillisecond)->Iterations(3);
