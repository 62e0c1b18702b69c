#include "server/physics/physicshook.h"

#include "engine/icvar.h"
#include "engine/iphysicscollision.h"
#include "engine/iphysicssurfaceprops.h"
#include "engine/ivphysics.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/factorylist.h"
#include "server/core/util/entityutils.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

IPhysics *g_pPhysicsEngine = nullptr;
IPhysicsObjectPairHash *g_pEntityPairHash = nullptr;
IPhysicsSurfaceProps *g_pSurfaceProps = nullptr;
IPhysicsEnvironment *g_pPhysicsEnvironment = nullptr;

namespace
{
CPhysicsHook g_PhysicsHook;

// The environment's time step.
const float kPhysicsTimestep = 0.015f;
// Longest step; a step above kResetInterval (or below 0) is a clock jump.
const float kMaxStepInterval = 0.1f;
const float kResetInterval = 1.0f;

CUtlVector<CHandle<CBaseEntity>> s_ShadowEntities;
// Removals asked for while the environment simulated.
CUtlVector<IServerNetworkable *> s_QueuedRemovals;

void RemoveQueuedEntities()
{
	// A removal may queue no further one (the simulation is over), but walk
	// by index all the same.
	for (int i = 0; i < s_QueuedRemovals.Count(); ++i)
		UTIL_RemoveNetworkable(s_QueuedRemovals[i]);
	s_QueuedRemovals.RemoveAll();
}

template <typename T>
T *AskFactory(InterfaceFactory factory, const char *name)
{
	return static_cast<T *>(factory(name, nullptr));
}

float ServerGravity()
{
	ConVar *gravity = g_pCVar ? g_pCVar->FindVar("sv_gravity") : nullptr;
	return gravity ? gravity->GetFloat() : 800.0f;
}
} // namespace

CPhysicsHook *GetPhysicsHook()
{
	return &g_PhysicsHook;
}

bool PhysicsHook_StepFlag()
{
	return g_PhysicsHook.StepFlag();
}

bool CPhysicsHook::InitSystem()
{
	FactoryList factories;
	FactoryList_Get(factories);
	m_pPhysicsFactory = factories.physicsFactory;
	g_pPhysicsEngine = nullptr;
	g_pCollisionModels = nullptr;
	g_pSurfaceProps = nullptr;
	if (m_pPhysicsFactory)
	{
		g_pPhysicsEngine = AskFactory<IPhysics>(m_pPhysicsFactory, VPHYSICS_INTERFACE_VERSION);
		g_pCollisionModels = AskFactory<IPhysicsCollision>(m_pPhysicsFactory, VPHYSICS_COLLISION_INTERFACE_VERSION);
		g_pSurfaceProps = AskFactory<IPhysicsSurfaceProps>(m_pPhysicsFactory, VPHYSICS_SURFACEPROPS_INTERFACE_VERSION);
	}
	return true;
}

void CPhysicsHook::OnLevelLoadBeforeEntities()
{
	if (!g_pPhysicsEngine || g_pPhysicsEnvironment)
		return;
	g_pPhysicsEnvironment = g_pPhysicsEngine->CreateEnvironment();
	if (!g_pPhysicsEnvironment)
		return;
	g_pEntityPairHash = g_pPhysicsEngine->CreateObjectPairHash();
	g_pPhysicsEnvironment->SetSimulationTimestep(kPhysicsTimestep);
	g_pPhysicsEnvironment->SetGravity(Vector(0.0f, 0.0f, -ServerGravity()));
	s_ShadowEntities.RemoveAll();
	m_bPaused = true;
}

void CPhysicsHook::OnLevelLoadAfterEntities()
{
	m_bPaused = false;
}

void CPhysicsHook::OnLevelUnloadAfterEntities()
{
	if (!g_pPhysicsEnvironment)
		return;
	if (g_pPhysicsEngine)
	{
		g_pPhysicsEngine->DestroyObjectPairHash(g_pEntityPairHash);
		g_pPhysicsEngine->DestroyEnvironment(g_pPhysicsEnvironment);
	}
	g_pEntityPairHash = nullptr;
	g_pPhysicsEnvironment = nullptr;
	s_QueuedRemovals.Purge();
	s_ShadowEntities.Purge();
}

void CPhysicsHook::FrameUpdatePostEntityThink()
{
	const float interval = gpGlobals && gpGlobals->m_flFrameTime > 0.0f ? gpGlobals->m_flIntervalPerTick : 0.0f;
	m_bStepFlag = true;
	PhysicsStep(interval);
}

void PhysicsStep(float dt)
{
	if (!g_pPhysicsEnvironment || g_PhysicsHook.IsPaused())
		return;
	if (dt > kResetInterval || dt < 0.0f)
	{
		Msg("Reset physics clock\n");
		dt = 0.0f;
	}
	else if (dt > kMaxStepInterval)
	{
		dt = kMaxStepInterval;
	}

	g_pPhysicsEnvironment->Simulate(dt);
	RemoveQueuedEntities();

	const int count = g_pPhysicsEnvironment->GetActiveObjectCount();
	if (count > 0)
	{
		CUtlVector<IPhysicsObject *> active;
		active.SetCount(count);
		g_pPhysicsEnvironment->GetActiveObjects(active.Base());
		for (int i = 0; i < count; ++i)
		{
			CBaseEntity *entity = static_cast<CBaseEntity *>(active[i]->GetGameData());
			if (!entity)
				continue;
			if (entity->CollisionProp()->PhysicsStalesSurroundingBox())
				entity->CollisionProp()->MarkPartitionDirty();
			entity->SyncFromPhysics(active[i]);
		}
	}

	for (int i = 0; i < s_ShadowEntities.Count(); ++i)
	{
		CBaseEntity *entity = s_ShadowEntities[i].Get();
		if (!entity)
		{
			Msg("Dangling pointer to physics entity!!!\n");
			continue;
		}
		IPhysicsObject *object = entity->PhysicsObject();
		if (object && !object->IsAsleep())
			entity->ShadowPhysicsUpdated(object);
	}
}

bool PhysicsInCallback()
{
	return g_pPhysicsEnvironment && g_pPhysicsEnvironment->IsInSimulation();
}

void PhysicsQueueRemove(IServerNetworkable *networkable)
{
	if (networkable && s_QueuedRemovals.Find(networkable) == -1)
		s_QueuedRemovals.AddToTail(networkable);
}

int PhysicsQueuedRemovalCount()
{
	return s_QueuedRemovals.Count();
}

void PhysicsAddShadowEntity(CBaseEntity *entity)
{
	if (!entity)
		return;
	CHandle<CBaseEntity> handle(entity);
	if (s_ShadowEntities.Find(handle) == -1)
		s_ShadowEntities.AddToTail(handle);
}

void PhysicsRemoveShadowEntity(CBaseEntity *entity)
{
	CHandle<CBaseEntity> handle(entity);
	for (int i = s_ShadowEntities.Count() - 1; i >= 0; --i)
	{
		if (s_ShadowEntities[i] == handle || !s_ShadowEntities[i].Get())
			s_ShadowEntities.Remove(i);
	}
}

int PhysicsShadowEntityCount()
{
	return s_ShadowEntities.Count();
}
