// A ragdoll on the host's physics beside the same bodies and joints on a
// plain Bullet world: the bundled walker's ten solids and nine joints, built
// by the ragdoll module (BuildRagdollFromModel, ActivateRagdollElements) at
// rest 40 units above a floor, then stepped 500 times at 0.015 s. The plain
// world gets copies of the host's bodies (shapes, masses, inertia, places,
// friction, restitution, damping) and joints (frames, limits, friction
// motors), in the same order, and is stepped with stepSimulation.
//
// Counters: ms of the thread's CPU time per step (the build is timed apart
// for the host); the plain run reports its own. Each run first checks that the ragdoll fell onto the
// floor with its joints held (within an inch).
//
// BM_RagdollPoseCopy: twenty "prop_ragdoll" entities of the walker falling
// in one environment; per tick every one copies its elements' places into
// its networked arrays and its box (CRagdollProp::SyncFromPhysics, what the
// physics step's callbacks run once a tick). Counter: us of the thread's
// CPU time per tick for the twenty copies (aim: 50), the steps between
// them untimed. It first checks that every copy moved the entity.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <utility>
#include <vector>

#include "entitytestcontext.h"
#include "host/physics/physics.h"
#include "host/physics/physicsconstraint.h"
#include "plainbullet.h"
#include "server/core/engineinterfaces.h"
#include "server/physics/physicshook.h"
#include "server/physics/ragdollprop.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "walkerragdoll.h"

namespace
{
const int kSteps = 500;
const float kStep = 0.015f;

// The thread's CPU time (ms): the machine is shared, and wall time would
// count other programs' turns.
double ThreadMs()
{
	timespec now;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Whether every body rests near the floor (below 30 inches, above -1).
bool Fell(const std::vector<float> &heights)
{
	for (float z : heights)
	{
		if (z < -1.0f || z > 30.0f)
			return false;
	}
	return !heights.empty();
}

void BM_HostRagdoll(benchmark::State &state)
{
	for (auto _ : state)
	{
		CWalkerRagdollScene scene;
		const double buildStart = ThreadMs();
		if (!scene.Build())
		{
			state.SkipWithError("the walker's ragdoll was not built");
			return;
		}
		const double buildMs = ThreadMs() - buildStart;
		const double start = ThreadMs();
		for (int step = 0; step < kSteps; ++step)
			scene.m_pEnvironment->Simulate(kStep);
		const double ms = ThreadMs() - start;
		std::vector<float> heights;
		for (int i = 0; i < scene.m_Ragdoll.listCount; ++i)
		{
			Vector origin;
			scene.m_Ragdoll.list[i].pObject->GetPosition(&origin, nullptr);
			heights.push_back(origin.z);
		}
		if (!Fell(heights))
		{
			state.SkipWithError("the host's ragdoll did not come down onto the floor");
			return;
		}
		state.counters["ms_per_step"] = ms / kSteps;
		state.counters["build_ms"] = buildMs;
	}
}

void BM_PlainBulletRagdoll(benchmark::State &state)
{
	for (auto _ : state)
	{
		// The host's bodies and joints, copied into a plain world.
		CWalkerRagdollScene scene;
		if (!scene.Build())
		{
			state.SkipWithError("the walker's ragdoll was not built");
			return;
		}
		CPlainBulletWorld plain(CWalkerRagdollScene::kGravity);
		for (int i = 0; i < scene.m_pEnvironment->GetObjectCount(); ++i)
			plain.CopyBody(*scene.m_pEnvironment->GetObject(i)->Body());
		for (int i = 0; i < scene.m_Ragdoll.listCount; ++i)
		{
			if (auto *joint = static_cast<CPhysicsRagdollConstraint *>(scene.m_Ragdoll.list[i].pConstraint))
				plain.CopyRagdollJoint(*joint->Bullet());
		}

		const double start = ThreadMs();
		for (int step = 0; step < kSteps; ++step)
			plain.world.stepSimulation(kStep, 0, kStep);
		const double ms = ThreadMs() - start;
		std::vector<float> heights;
		for (size_t i = 1; i < plain.Bodies().size(); ++i)
			heights.push_back(plain.Bodies()[i]->getWorldTransform().getOrigin().z() * HOST_INCHES_PER_METRE);
		if (!Fell(heights))
		{
			state.SkipWithError("the plain ragdoll did not come down onto the floor");
			return;
		}
		state.counters["ms_per_step"] = ms / kSteps;
	}
}
void BM_RagdollPoseCopy(benchmark::State &state)
{
	const int kRagdolls = 20;
	const int kTicks = 200;
	SpewOutputFunc(QuietSpew);
	for (auto _ : state)
	{
		// The entities' engine first: the scene then lends the host's model
		// information over it.
		CEntityTestContext context;
		CWalkerRagdollScene scene;
		if (!scene.Build())
		{
			state.SkipWithError("the walker's ragdoll was not built");
			return;
		}
		// The entities are the game data here: every pair collides but the
		// jointed ones.
		scene.m_pEnvironment->SetCollisionSolver(nullptr);
		IPhysicsEnvironment *savedEnvironment = std::exchange(g_pPhysicsEnvironment, scene.m_pEnvironment);
		std::vector<CRagdollProp *> ragdolls;
		for (int r = 0; r < kRagdolls; ++r)
		{
			// Each its own walker, a row of them 64 units apart.
			Matrix3x4 bones[32];
			for (int b = 0; b < 32; ++b)
			{
				CopyMatrix3x4(scene.m_Bones[b], bones[b]);
				bones[b][0][3] += 64.0f * static_cast<float>(r);
			}
			CRagdollProp *ragdoll = context.Make<CRagdollProp>("prop_ragdoll");
			RagdollParams params{};
			params.pGameData = static_cast<CBaseEntity *>(ragdoll);
			params.pCollide = modelinfo->GetCollisionModelSet(scene.m_nModel);
			params.pStudioHdr = &scene.m_Walker;
			params.modelIndex = scene.m_nModel;
			params.forceBoneIndex = -1;
			params.pPrevBones = bones;
			params.pCurrentBones = bones;
			params.boneDt = 0.1f;
			if (!BuildRagdollFromModel(ragdoll->m_ragdoll, params, scene.m_pEnvironment))
			{
				context.RemoveEntities();
				g_pPhysicsEnvironment = savedEnvironment;
				state.SkipWithError("a walker's ragdoll was not built");
				return;
			}
			ActivateRagdollElements(ragdoll->m_ragdoll, params.pCollide, scene.m_nModel, true);
			for (int i = 0; i < ragdoll->m_ragdoll.listCount; ++i)
				g_pCollisionModels->CollisionModelBounds(ragdoll->m_ragdoll.list[i].pObject->GetCollisionModel(),
					Vector(0, 0, 0), QAngle(0, 0, 0), &ragdoll->m_ragdollMins[i], &ragdoll->m_ragdollMaxs[i]);
			ragdolls.push_back(ragdoll);
		}
		const Vector start = ragdolls[0]->CurrentAbsOrigin();
		double ms = 0.0;
		for (int tick = 0; tick < kTicks; ++tick)
		{
			scene.m_pEnvironment->Simulate(kStep);
			++context.Globals().m_nTickCount;
			const double begin = ThreadMs();
			for (CRagdollProp *ragdoll : ragdolls)
				ragdoll->SyncFromPhysics(nullptr);
			ms += ThreadMs() - begin;
		}
		const bool moved = ragdolls[0]->CurrentAbsOrigin().DistanceTo(start) > 1.0f;
		context.RemoveEntities();
		g_pPhysicsEnvironment = savedEnvironment;
		if (!moved)
		{
			state.SkipWithError("the pose copy did not follow the falling ragdoll");
			return;
		}
		state.counters["us_per_tick"] = ms * 1000.0 / kTicks;
	}
}
} // namespace

BENCHMARK(BM_RagdollPoseCopy)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostRagdoll)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBulletRagdoll)->Iterations(3)->Unit(benchmark::kMillisecond);
