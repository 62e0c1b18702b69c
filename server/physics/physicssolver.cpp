#include "server/physics/physicssolver.h"

#include "engine/ivphysics.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/entityutils.h"
#include "server/physics/physicshook.h"

REGISTER_ENTITY_FACTORY(physics_entity_solver, CPhysicsEntitySolver);

// ---------------------------------------------------------------------------
// Collision pairs

void PhysDisableEntityPairCollisions(CBaseEntity *entity0, CBaseEntity *entity1)
{
	if (!entity0 || !entity1 || !g_pEntityPairHash)
		return;
	g_pEntityPairHash->AddObjectPair(entity0, entity1);
	entity0->RefreshCollisionRules();
	entity1->RefreshCollisionRules();
}

void PhysEnableEntityPairCollisions(CBaseEntity *entity0, CBaseEntity *entity1)
{
	if (!entity0 || !entity1 || !g_pEntityPairHash)
		return;
	g_pEntityPairHash->RemoveObjectPair(entity0, entity1);
	entity0->RefreshCollisionRules();
	entity1->RefreshCollisionRules();
}

bool PhysEntityPairCollisionsDisabled(CBaseEntity *entity0, CBaseEntity *entity1)
{
	return entity0 && entity1 && g_pEntityPairHash && g_pEntityPairHash->IsObjectPairInHash(entity0, entity1);
}

namespace
{
void RecheckUnlessStatic(IPhysicsObject *object)
{
	if (!object->IsStatic())
		object->RecheckCollisionFilter();
}
} // namespace

void PhysDisableObjectPairCollisions(IPhysicsObject *object0, IPhysicsObject *object1)
{
	if (!object0 || !object1 || !g_pEntityPairHash)
		return;
	g_pEntityPairHash->AddObjectPair(object0->GetGameData(), object1->GetGameData());
	RecheckUnlessStatic(object0);
	RecheckUnlessStatic(object1);
}

void PhysEnableObjectPairCollisions(IPhysicsObject *object0, IPhysicsObject *object1)
{
	if (!object0 || !object1 || !g_pEntityPairHash)
		return;
	g_pEntityPairHash->RemoveObjectPair(object0->GetGameData(), object1->GetGameData());
	RecheckUnlessStatic(object0);
	RecheckUnlessStatic(object1);
}

// ---------------------------------------------------------------------------
// physics_entity_solver

BEGIN_DATADESC(CPhysicsEntitySolver)
	DEFINE_FIELD(m_hMovingEntity, FIELD_EHANDLE),
	DEFINE_FIELD(m_hPhysicsBlocker, FIELD_EHANDLE),
	DEFINE_FIELD(m_separationDuration, FIELD_FLOAT),
	DEFINE_FIELD(m_cancelTime, FIELD_TIME),
	DEFINE_FIELD(m_savedCollisionGroup, FIELD_INTEGER),
END_DATADESC()

CBaseEntity *CreateEntityPhysicsSolver(CBaseEntity *movingEntity, CBaseEntity *physicsBlocker, bool disableCollisions,
	float separationDuration)
{
	(void)disableCollisions;
	if (PhysEntityPairCollisionsDisabled(movingEntity, physicsBlocker))
		return nullptr;
	CBaseEntity *entity = CBaseEntity::CreateUnspawned("physics_entity_solver", Vector(0.0f, 0.0f, 0.0f),
		QAngle(0.0f, 0.0f, 0.0f), nullptr);
	CPhysicsEntitySolver *solver = dynamic_cast<CPhysicsEntitySolver *>(entity);
	if (!solver)
		return nullptr;
	solver->m_hMovingEntity = movingEntity;
	solver->m_hPhysicsBlocker = physicsBlocker;
	solver->m_separationDuration = separationDuration;
	RunEntitySpawn(solver);
	return solver;
}

void CPhysicsEntitySolver::SpawnEntity()
{
	ScheduleThink(gpGlobals->m_flCurTime + m_separationDuration);
	CBaseEntity *moving = m_hMovingEntity.Get();
	CBaseEntity *blocker = m_hPhysicsBlocker.Get();
	PhysDisableEntityPairCollisions(moving, blocker);
	if (!blocker)
		return;
	m_savedCollisionGroup = blocker->m_CollisionGroup;
	blocker->SetCollisionGroupValue(COLLISION_GROUP_DEBRIS);
	// The blocker drops the contacts the debris group no longer makes.
	if (IPhysicsObject *object = blocker->PhysicsObject())
		object->RecheckCollisionFilter();
}

void CPhysicsEntitySolver::RunThink()
{
	UTIL_RemoveEntity(this);
}

void CPhysicsEntitySolver::PrepareForRemoval()
{
	CBaseEntity *moving = m_hMovingEntity.Get();
	CBaseEntity *blocker = m_hPhysicsBlocker.Get();
	if (moving && blocker)
		PhysEnableEntityPairCollisions(moving, blocker);
	if (blocker)
		blocker->SetCollisionGroupValue(m_savedCollisionGroup);
	BaseClass::PrepareForRemoval();
}
