// "physics_entity_solver": lets an entity that moves by code (a door, a
// train, a prop) pass through a physics object blocking it. For a fixed time
// collisions between the two are switched off and the blocker is put in the
// debris collision group; when the solver goes (its time is up, or it is
// removed with the level), collisions and the blocker's group come back.
//
// The collision-pair switches keep the pairs of entities that must not
// collide in one set (g_pEntityPairHash), which the physics collision rules
// and the entity trace filter both read.
#pragma once

#include "server/core/entity/ehandle.h"
#include "server/core/entity/pointentity.h"

class IPhysicsObject;

// Collisions between two entities off and on again (nothing unless both are
// given); each then re-reads its collision rules.
void PhysDisableEntityPairCollisions(CBaseEntity *entity0, CBaseEntity *entity1);
void PhysEnableEntityPairCollisions(CBaseEntity *entity0, CBaseEntity *entity1);
bool PhysEntityPairCollisionsDisabled(CBaseEntity *entity0, CBaseEntity *entity1);
// The same for two physics objects, by their game data; static objects do
// not re-read their rules.
void PhysDisableObjectPairCollisions(IPhysicsObject *object0, IPhysicsObject *object1);
void PhysEnableObjectPairCollisions(IPhysicsObject *object0, IPhysicsObject *object1);

class CPhysicsEntitySolver : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPhysicsEntitySolver"; }
	// Switches the pair off, moves the blocker to the debris group and
	// schedules its own end.
	void SpawnEntity() override;
	// The time is up: the solver removes itself.
	void RunThink() override;
	// Restores the pair and the blocker's group (what still exists of them).
	void PrepareForRemoval() override;

	CHandle<CBaseEntity> m_hMovingEntity;
	CHandle<CBaseEntity> m_hPhysicsBlocker;
	float m_separationDuration;
	float m_cancelTime;
	int m_savedCollisionGroup;
};

// A solver for the pair for the seconds given; null when their collisions
// are off already or the entity cannot be made. The flag is not read.
CBaseEntity *CreateEntityPhysicsSolver(CBaseEntity *movingEntity, CBaseEntity *physicsBlocker, bool disableCollisions,
	float separationDuration);
