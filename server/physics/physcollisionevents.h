// The game's handler of what the physics engine reports while it simulates
// (g_CollisionEvents): which pairs may collide, collisions handed to the
// entities (PhysicsCollided), touches, triggers, fluid entries, friction,
// pairs stuck inside each other, and the work that must wait until the
// engine is out of its simulation (damage, removals, impulses, velocity
// changes), which PhysicsStep runs afterwards in a fixed order.
#pragma once

#include "engine/ivphysics.h"
#include "server/core/entity/baseentity.h"
#include "server/core/entity/ehandle.h"
#include "game_shared/entity/takedamageinfo.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CBaseEntity;
class IServerNetworkable;
class CSoundPatch;

// A collision as the entities see it: the engine's record, then the
// velocities around the solve and the two entities.
struct CGameCollisionEvent : public PhysCollisionEvent
{
	Vector preVelocity[2];
	Vector postVelocity[2];
	Vector preAngularVelocity[2];
	CBaseEntity *pEntities[2];
};

// The trigger event being dispatched (PhysicsCurrentTriggerEvent).
struct TriggerEvent
{
	CBaseEntity *pTriggerEntity;
	IPhysicsObject *pTriggerPhysics;
	CBaseEntity *pEntity;
	IPhysicsObject *pObject;
	bool bStart;
};

// One looping scrape (server/physics/physicssounds.cpp).
struct FrictionSound
{
	CSoundPatch *patch;
	CBaseEntity *pObject;
	float flLastUpdateTime;
	float flLastEffectTime;
};

#include "game_shared/physics/collisionevent.h"

extern CCollisionEvent g_CollisionEvents;

// Damage from inside the simulation waits for the end of the step.
int PhysicsTakeDamage(CBaseEntity *entity, const CTakeDamageInfo &info);
void PhysicsQueueCollisionDamage(CBaseEntity *entity, const CTakeDamageInfo &info, CGameCollisionEvent *event,
	int index);
void PhysicsQueueImpulse(IPhysicsObject *object, const Vector &impulse, const Vector &angularImpulse);
void PhysicsQueueVelocity(IPhysicsObject *object, const Vector &velocity);
// Queues the networkable's removal until the step's callbacks are over
// (once; null is ignored).
void PhysicsQueueRemove(IServerNetworkable *networkable);
bool PhysicsCurrentTriggerEvent(TriggerEvent *event, CBaseEntity *trigger);
void PhysicsPenetratingEntities(CBaseEntity *entity, CUtlVector<CBaseEntity *> &out);

