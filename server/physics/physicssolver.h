// "physics_npc_solver": resolves a non-player character (NPC) and a physics
// object blocking it. Watching (the default), it tells navigation to ignore
// the object and checks every few seconds whether they still touch; an
// object resting on the NPC's head, or one inside it, switches it to
// pushing: collisions between the two go off and the object is pushed out
// of the NPC (Simulate, the solver's motion event) until they are apart.
// Removal gives back what it changed (navigation or collisions).
//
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

#include "engine/ivphysics.h"
#include "server/core/entity/ehandle.h"
#include "server/core/entity/pointentity.h"

// Collisions between two entities off and on again (nothing unless both are
// given); each then re-reads its collision rules.
void PhysDisableEntityPairCollisions(CBaseEntity *entity0, CBaseEntity *entity1);
void PhysEnableEntityPairCollisions(CBaseEntity *entity0, CBaseEntity *entity1);
bool PhysEntityPairCollisionsDisabled(CBaseEntity *entity0, CBaseEntity *entity1);
// The same for two physics objects, by their game data; static objects do
// not re-read their rules.
void PhysDisableObjectPairCollisions(IPhysicsObject *object0, IPhysicsObject *object1);
void PhysEnableObjectPairCollisions(IPhysicsObject *object0, IPhysicsObject *object1);

class CPhysicsNPCSolver : public CLogicalEntity, public IMotionEvent
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	CPhysicsNPCSolver();
	~CPhysicsNPCSolver() override;
	const char *GetDeclaredClassName() override { return "CPhysicsNPCSolver"; }
	void SpawnEntity() override;
	// Watching: the contact check; pushing: the interpenetration check.
	// Either failing removes the solver.
	void RunThink() override;
	void PrepareForRemoval() override;
	void AfterRestore() override;
	// The push on one of the object's physics objects for a step: 0 (none)
	// once the two are apart or while a player holds it, else 3 (a global
	// acceleration in linear) away from the NPC, flat along the object's
	// contacts, until it moves off at 75 units per second; angular stays 0.
	int Simulate(IPhysicsObject *object, float deltaTime, Vector &linear, Vector &angular);
	// The motion controller's step: the push above on each attached object.
	simresult_e Simulate(IPhysicsMotionController *controller, IPhysicsObject *object, float deltaTime,
		Vector &linear, Vector &angular) override;
	// The NPC's box grown by a unit on every side starts inside the object.
	bool IsIntersecting();
	// Whether the object touches the NPC; one resting on its head (slower
	// than 10 units per second, within 2 units of the top of its hull), or a
	// penetrating one inside it, switches the solver to pushing.
	bool CheckContact();
	void StartPushing();
	// Pushing: the controller that runs Simulate on the object's physics
	// objects (none while watching).
	IPhysicsMotionController *Controller() const { return m_pController; }
	// The first solver of the list of all of them, and the next after this.
	static CPhysicsNPCSolver *First() { return s_pFirst; }
	CPhysicsNPCSolver *Next() const { return m_pNext; }

	CHandle<CBaseEntity> m_hNPC;
	CHandle<CBaseEntity> m_hEntity;
	float m_separationDuration = 0.0f;
	float m_cancelTime = 0.0f;
	bool m_allowIntersection = false;

private:
	void DestroyController();

	static CPhysicsNPCSolver *s_pFirst;
	CPhysicsNPCSolver *m_pNext = nullptr;
	IPhysicsMotionController *m_pController = nullptr;
};

// A solver for the NPC and the physics entity: pushing at once (null when
// collisions between them are off already) or watching (null while
// navigation still ignores the entity); null when either is missing or the
// solver cannot be made.
CBaseEntity *CreateNpcPhysicsSolver(CBaseEntity *npc, CBaseEntity *physicsEntity, bool pushAtOnce,
	float separationDuration);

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
