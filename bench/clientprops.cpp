// 300 client-side physics props (C_PhysPropClientside) dropped in a heap
// onto a floor and stepped by the client's physics step
// (CPhysicsSystem::PhysicsSimulate: the environment step, then every prop's
// entity follows its body), beside plain Bullet stepping copies of the same
// bodies with stepSimulation, in the same run. The client's own environment
// (gravity 800, 0.015 s step), one frame of 0.015 s per step, 300 frames.
//
// Counters: ms of the thread's CPU time per frame; the props' run also
// reports the ratio to the plain run (aim: 1.15). Each run first checks
// that the heap came down onto the floor.
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/physics/clientphysics.h"
#include "client/physics/physpropclientside.h"
#include "engine/edict.h"
#include "game_shared/entity/movekinds.h"
#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "plainbullet.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier0/dbg.h"

namespace
{
const int kProps = 300;
const int kFrames = 300;
const float kFrame = 0.015f;

double ThreadMs()
{
	timespec now;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The client's physics world with the props in it; it releases the props
// and gives the library's pointers back when it goes.
class CClientPropScene
{
public:
	CClientPropScene() : m_Globals(gpGlobals, 10.0f, 100, 1)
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
		for (int i = 0; i < kProps; ++i)
		{
			C_PhysPropClientside *prop = new C_PhysPropClientside;
			prop->m_MoveType = MOVETYPE_VPHYSICS;
			PhysObjectParams box = params;
			box.mass = 10.0f;
			box.damping = 0.1f;
			box.rotdamping = 0.1f;
			box.pGameData = prop;
			const Vector origin(static_cast<float>(i % 10) * 12.0f - 60.0f,
				static_cast<float>((i / 10) % 10) * 12.0f - 60.0f, 40.0f + static_cast<float>(i / 100) * 12.0f);
			IPhysicsObject *object = m_pEnvironment->CreatePolyObject(&m_Box, 0, origin, QAngle(0, 0, 0), &box);
			object->Wake();
			// Placed above the heap: only following its body brings it down.
			prop->SetAbsoluteOrigin(origin + Vector(0, 0, 100));
			prop->AssignPhysicsObject(object);
			m_Props.push_back(prop);
		}
	}
	~CClientPropScene()
	{
		for (C_PhysPropClientside *prop : m_Props)
		{
			prop->AssignPhysicsObject(nullptr);
			prop->ReleaseObject();
		}
		PhysicsSystem()->OnLevelUnloadAfterEntities();
		physics = m_pSavedPhysics;
		physcollision = m_pSavedCollision;
	}
	CClientPropScene(const CClientPropScene &) = delete;
	CClientPropScene &operator=(const CClientPropScene &) = delete;

	// Whether every prop's entity rests between the floor and the heap's
	// height (the entities follow their bodies).
	bool HeapFell() const
	{
		for (C_PhysPropClientside *prop : m_Props)
		{
			const float z = prop->GetAbsoluteOrigin().z;
			if (z < -1.0f || z > 60.0f)
				return false;
		}
		return true;
	}

	CPhysicsEnvironment *m_pEnvironment = nullptr;

private:
	CScopedTestGlobals m_Globals;
	CPhysics m_Physics;
	CPhysicsCollision m_Collision;
	IPhysics *m_pSavedPhysics = nullptr;
	IPhysicsCollision *m_pSavedCollision = nullptr;
	const CPhysCollide m_Floor{Vector(-1024, -1024, -16), Vector(1024, 1024, 0)};
	const CPhysCollide m_Box{Vector(-4, -4, -4), Vector(4, 4, 4)};
	std::vector<C_PhysPropClientside *> m_Props;
};

double s_flPlainMsPerFrame = 0.0;

void BM_PlainBulletProps(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	for (auto _ : state)
	{
		CClientPropScene scene;
		CPlainBulletWorld plain(800.0f);
		for (int i = 0; i < scene.m_pEnvironment->GetObjectCount(); ++i)
			plain.CopyBody(*scene.m_pEnvironment->GetObject(i)->Body());
		const double start = ThreadMs();
		for (int frame = 0; frame < kFrames; ++frame)
			plain.world.stepSimulation(kFrame, 0, kFrame);
		const double ms = ThreadMs() - start;
		bool fell = true;
		for (size_t i = 1; i < plain.Bodies().size(); ++i)
		{
			const float z = plain.Bodies()[i]->getWorldTransform().getOrigin().z() * HOST_INCHES_PER_METRE;
			fell = fell && z > -1.0f && z < 60.0f;
		}
		if (!fell)
		{
			state.SkipWithError("the plain heap did not come down onto the floor");
			return;
		}
		s_flPlainMsPerFrame = ms / kFrames;
		state.counters["ms_per_frame"] = s_flPlainMsPerFrame;
	}
}

void BM_ClientPropsSimulate(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	for (auto _ : state)
	{
		CClientPropScene scene;
		const double start = ThreadMs();
		for (int frame = 0; frame < kFrames; ++frame)
		{
			gpGlobals->m_flCurTime += kFrame;
			PhysicsSystem()->PhysicsSimulate();
		}
		const double ms = ThreadMs() - start;
		if (!scene.HeapFell())
		{
			state.SkipWithError("the client's props did not come down onto the floor");
			return;
		}
		state.counters["ms_per_frame"] = ms / kFrames;
		if (s_flPlainMsPerFrame > 0.0)
			state.counters["ratio_to_plain"] = (ms / kFrames) / s_flPlainMsPerFrame;
	}
}
} // namespace

BENCHMARK(BM_PlainBulletProps)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClientPropsSimulate)->Unit(benchmark::kMillisecond)->Iterations(3);
