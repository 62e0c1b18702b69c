/*
 * Receives the physics engine's callbacks (pair tests, collisions, friction, touches, triggers,
 * fluids, penetrations) and passes them to the entities found through the physics objects' game
 * data. Damage, impulses, velocities and removals asked for during a step go into lists, mostly by
 * way of the free functions at the end, and OnAfterSimulationFrame applies them once the step is
 * over. Touches are held the same way while m_bBufferTouches is set, until DispatchTouchEvents
 * delivers them. OnBeforeCollision and OnAfterCollision fill one shared m_GameEvent, so they must
 * run in that order for the same pair. The touch, damage and fluid lists keep plain entity
 * pointers, so RemoveEntityRecords has to run before an entity is freed.
 */
#include "game_shared/util/gametime.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physicsimpactdamage.h"
#include "server/physics/physicssolver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/ienginetrace.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/physics/physicsglue.h"
#include "game_shared/sound/soundenvelope.h"
#include "game_shared/physics/ragdoll.h"
#include "server/core/gameinterface.h"
#include "server/core/util/entityutils.h"
#include "server/game/gamerules.h"
#include "server/physics/physicshook.h"
#include "server/physics/physicssounds.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

// The one handler instance; the free functions at the end of the file forward to it, so they all
// share its lists.
CCollisionEvent g_CollisionEvents;

ConVar phys_penetration_error_time("phys_penetration_error_time", "10", 0,
	"Controls the duration of vphysics penetration error boxes.");

namespace
{
// The entity state bits that tell whether damage changed an entity.
const int kStateAlive = 0x1;
const int kStateDeleted = 0x2;
const int kStateNotSolid = 0x4;
// The flag-word bits this handler reads (the table in physicshook.h).
const uint16 kGameFlagSlicer = 0x0001;
const uint16 kGameFlagFixed = 0x0002;
const uint16 kCallbackShadowCollision = 0x0010;
const uint16 kCallbackWheel = 0x0040;
// Codes handed to HandleEntityEvent, with the fluid's contents as data, when an object enters or
// leaves a fluid.
const int kWaterTouchEvent = 0;
const int kWaterUntouchEvent = 1;

// Null for a null object and for an object without game data, so callers need one test for both.
// Game data that is set must be a CBaseEntity pointer, since the cast is unchecked.
CBaseEntity *EntityOf(const IPhysicsObject *object)
{
	return object ? static_cast<CBaseEntity *>(object->GetGameData()) : nullptr;
}

// ApplyQueuedDamage compares this word before and after a hit. A living solid entity gives 1; if
// the hit kills it and makes it non-solid the word becomes 4, and the difference means that the
// hit changed it.
int EntityState(CBaseEntity *entity)
{
	int state = 0;
	if (entity->m_lifeState == 0)
		state |= kStateAlive;
	if (entity->IsMarkedForDeletion())
		state |= kStateDeleted;
	if (entity->CollisionProp()->SolidFlagBits() & FSOLID_NOT_SOLID)
		state |= kStateNotSolid;
	return state;
}

// The top of the move hierarchy, which is the entity itself when it has no move parent; the result
// is never null.
CBaseEntity *RootMoveParent(CBaseEntity *entity)
{
	CBaseEntity *root = entity;
	for (CBaseEntity *parent = entity->MoveParentEntity(); parent; parent = parent->MoveParentEntity())
		root = parent;
	return root;
}

// A speed raised to at least the minimum, in the same direction.
Vector AtLeast(const Vector &v, float minimum)
{
	// A zero vector has no direction to keep and comes back unchanged, which also avoids a
	// division by zero. With a minimum of 10, a speed of 2 is multiplied by 5 and a speed of 12
	// stays.
	const float length = v.Length();
	if (length <= 0.0f || length >= minimum)
		return v;
	return v * (minimum / length);
}

// True means the wheel must not hit the other object. Interactive debris is refused first,
// whatever its move type; pushers and physics-driven entities are accepted; anything else is
// accepted only when its physics object is static.
bool WheelRuleFails(IPhysicsObject *other, CBaseEntity *otherEntity)
{
	if (otherEntity->m_CollisionGroup == COLLISION_GROUP_INTERACTIVE_DEBRIS)
		return true;
	if (otherEntity->m_MoveType == MOVETYPE_PUSH || otherEntity->m_MoveType == MOVETYPE_VPHYSICS)
		return false;
	return !other->IsStatic();
}

// May an NPC solver separate an NPC from this object and its entity.
bool CanBeSolvedByNpc(IPhysicsObject *object, CBaseEntity *entity)
{
	if (!object || !entity || entity->m_MoveType != MOVETYPE_VPHYSICS)
		return false;
	// The engine has no further query of this kind: it answers false.
	if (object->IsAttachedToConstraint(true))
		return false;
	return object->IsMoveable() || entity->GetVehicleInterface() != nullptr;
}

} // namespace

CCollisionEvent::CCollisionEvent()
{
	// The friction slots must start as zeros, because later code takes a null pObject or patch to
	// mean an empty slot.
	memset(m_FrictionSounds, 0, sizeof(m_FrictionSounds));
	memset(static_cast<void *>(&m_GameEvent), 0, sizeof(m_GameEvent));
	memset(&m_CurrentTrigger, 0, sizeof(m_CurrentTrigger));
}

// Pending work is dropped here, not applied. The friction sound slots and m_GameEvent are left as
// they are.
void CCollisionEvent::Reset()
{
	m_TouchEvents.Purge();
	m_DamageEvents.Purge();
	m_Inflictors.Purge();
	m_Penetrations.Purge();
	m_FluidEvents.Purge();
	m_ImpulseEvents.Purge();
	m_VelocityEvents.Purge();
	m_RemoveObjects.Purge();
	memset(&m_CurrentTrigger, 0, sizeof(m_CurrentTrigger));
	m_bBufferTouches = false;
}

// ---------------------------------------------------------------------------
// Pair rules

int CCollisionEvent::AllowCollision(IPhysicsObject *object0, IPhysicsObject *object1, void *gameData0,
	void *gameData1)
{
	// Returns 1 to let the pair collide and 0 to refuse it. The tests run in order and the first
	// that decides wins, so moving one changes which rule has priority. An object without an
	// entity collides with everything.
	CallbackScope scope(*this);
	auto *entity0 = static_cast<CBaseEntity *>(gameData0);
	auto *entity1 = static_cast<CBaseEntity *>(gameData1);
	if (!entity0 || !entity1)
		return 1;

	// Parts of one entity, such as the pieces of a ragdoll, have their own rule. The owner and
	// parent tests below would be meaningless for them.
	if (entity0 == entity1)
		return PhysEntitySelfCollision(entity0, object0, object1);

	if ((object0->GetGameFlags() & kGameFlagFixed) && (object1->GetGameFlags() & kGameFlagFixed))
		return 0;

	if ((object0->GetCallbackFlags() & kCallbackWheel) && WheelRuleFails(object1, entity1))
		return 0;
	if ((object1->GetCallbackFlags() & kCallbackWheel) && WheelRuleFails(object0, entity0))
		return 0;

	// Either entity can insist on the collision. This skips the owner, hierarchy, solidity, group
	// and contents rules below, but not the fixed and wheel rules above.
	if (entity0->ForcePhysicsCollision(object0, object1) || entity1->ForcePhysicsCollision(object1, object0))
		return 1;

	if (entity0->GetEdict() && entity1->GetEdict() &&
		(entity0->OwnerEntity() == entity1 || entity1->OwnerEntity() == entity0))
		return 0;

	// Members of one move hierarchy do not collide with each other. For different hierarchies, a
	// pair disabled between the roots, as entities or as physics objects, also disables their
	// children.
	if (entity0->MoveParentEntity() || entity1->MoveParentEntity())
	{
		CBaseEntity *root0 = RootMoveParent(entity0);
		CBaseEntity *root1 = RootMoveParent(entity1);
		if (root0 == root1)
			return 0;
		if (g_pEntityPairHash)
		{
			if (g_pEntityPairHash->IsObjectPairInHash(root0, root1))
				return 0;
			IPhysicsObject *rootObject0 = root0->PhysicsObject();
			IPhysicsObject *rootObject1 = root1->PhysicsObject();
			if (rootObject0 && rootObject1 && g_pEntityPairHash->IsObjectPairInHash(rootObject0, rootObject1))
				return 0;
		}
	}

	const int solid0 = entity0->CollisionProp()->SolidKind();
	const int solid1 = entity1->CollisionProp()->SolidKind();
	const int flags0 = entity0->CollisionProp()->SolidFlagBits();
	const int flags1 = entity1->CollisionProp()->SolidFlagBits();
	auto isMover = [](CBaseEntity *entity) {
		if (entity->m_MoveType == MOVETYPE_PUSH)
			return true;
		if (!entity->MoveParentEntity())
			return false;
		// A parented entity counts as a mover because its parent drives it, unless both it and its
		// root are moved by physics, in which case the simulation drives them.
		return !(entity->m_MoveType == MOVETYPE_VPHYSICS && RootMoveParent(entity)->m_MoveType == MOVETYPE_VPHYSICS);
	};
	const bool mover0 = isMover(entity0);
	const bool mover1 = isMover(entity1);
	// A mover cannot be pushed back by contact, so hitting something unmoveable or another mover
	// could not be resolved.
	if ((mover0 && !object1->IsMoveable()) || (mover1 && !object0->IsMoveable()) || (mover0 && mover1))
		return 0;

	if (object0->GetShadowController() && object1->GetShadowController())
		return 0;

	if (solid0 == SOLID_NONE || solid1 == SOLID_NONE)
		return 0;

	// A non-solid object takes part only as a physics trigger, and then only against something
	// solid. If both are non-solid, both inner tests fail and the pair is refused.
	if ((flags0 | flags1) & FSOLID_NOT_SOLID)
	{
		if (object0->IsTrigger() && !(flags1 & FSOLID_NOT_SOLID))
			return 1;
		if (object1->IsTrigger() && !(flags0 & FSOLID_NOT_SOLID))
			return 1;
		return 0;
	}

	// An entity with the trigger flag accepts only partners that are physics-driven or have a
	// VPHYSICS or BSP solid; the test is made in both directions.
	auto triggerRefuses = [](int triggerFlags, CBaseEntity *other, int otherSolid) {
		return (triggerFlags & FSOLID_TRIGGER) && otherSolid != SOLID_VPHYSICS && otherSolid != SOLID_BSP &&
			   other->m_MoveType != MOVETYPE_VPHYSICS;
	};
	if (triggerRefuses(flags0, entity1, solid1) || triggerRefuses(flags1, entity0, solid0))
		return 0;

	if (g_pGameRules && !g_pGameRules->CollisionGroupsCollide(entity0->m_CollisionGroup, entity1->m_CollisionGroup))
		return 0;

	// Both directions must agree: each object's contents have to appear in the other entity's
	// solid mask.
	if (!(object0->GetContents() & entity1->GetSolidMask()) || !(object1->GetContents() & entity0->GetSolidMask()))
		return 0;

	if (g_pEntityPairHash &&
		(g_pEntityPairHash->IsObjectPairInHash(entity0, entity1) || g_pEntityPairHash->IsObjectPairInHash(object0, object1)))
		return 0;
	return 1;
}

// The return value is the number of further checks granted. After 500 checks, 700 more are
// allowed; from 1200 on the answer is 0 and the engine has to stop.
int CCollisionEvent::ExtraCollisionChecks(int done)
{
	const int budget = 1200;
	if (done > budget - 1)
	{
		DevMsg(1, "VPhysics exceeded collision check limit (%d)!!!\nInterpenetration may result!\n", done);
		return 0;
	}
	DevMsg(1, "VPhysics Collision detection getting expensive, check for too many convex pieces!\n");
	return budget - done;
}

// ---------------------------------------------------------------------------
// Collisions

void CCollisionEvent::OnBeforeCollision(PhysCollisionEvent *event)
{
	CallbackScope scope(*this);
	// Copies the engine's part of the event into the larger game event. The entity pointers are
	// cleared because OnAfterCollision fills them in.
	static_cast<PhysCollisionEvent &>(m_GameEvent) = *event;
	m_GameEvent.pEntities[0] = m_GameEvent.pEntities[1] = nullptr;
	for (int i = 0; i < 2; ++i)
	{
		IPhysicsObject *object = event->pObjects[i];
		if (!object)
			continue;
		// An object held by a player that meets a non-player entity is given at least 10 units of
		// speed and 1 of spin, so a slowly moved object still registers a hit. One that is
		// completely still stays still, as AtLeast keeps zero.
		if (object->GetGameFlags() & FVPHYSICS_PLAYER_HELD)
		{
			CBaseEntity *other = EntityOf(event->pObjects[!i]);
			if (other && !other->IsPlayerClass())
			{
				Vector velocity, angular;
				object->GetVelocity(&velocity, &angular);
				velocity = AtLeast(velocity, 10.0f);
				angular = AtLeast(angular, 1.0f);
				object->SetVelocity(&velocity, &angular);
			}
		}
		// Read after the raise above, so the saved velocities include it.
		// PhysicsQueueCollisionDamage later passes them on as the state to restore.
		object->GetVelocity(&m_GameEvent.preVelocity[i], &m_GameEvent.preAngularVelocity[i]);
	}
}

void CCollisionEvent::OnAfterCollision(PhysCollisionEvent *event)
{
	CallbackScope scope(*this);
	bool shadow[2] = {false, false};
	for (int i = 0; i < 2; ++i)
	{
		IPhysicsObject *object = event->pObjects[i];
		CBaseEntity *entity = EntityOf(object);
		// If either side has no entity, nobody is notified, not even the side that has one.
		if (!entity)
			return;
		m_GameEvent.pEntities[i] = entity;
		shadow[i] = (object->GetCallbackFlags() & kCallbackShadowCollision) != 0;
		object->GetVelocity(&m_GameEvent.postVelocity[i], nullptr);
	}
	m_GameEvent.collisionSpeed = event->collisionSpeed;
	m_GameEvent.pInternalData = event->pInternalData;
	if (m_GameEvent.pEntities[0] != m_GameEvent.pEntities[1])
	{
		// Two shadow-driven objects do not produce an ordinary collision. The flag is cleared in
		// the engine's own event as well as in the copy, and shadow notices below can still go
		// out.
		if (shadow[0] && shadow[1])
			event->isCollision = 0;
		m_GameEvent.isCollision = event->isCollision;
		for (int i = 0; i < 2; ++i)
		{
			if (event->isCollision)
				m_GameEvent.pEntities[i]->PhysicsCollided(i, &m_GameEvent);
			if (event->isShadowCollision && shadow[i])
				m_GameEvent.pEntities[i]->ShadowPhysicsCollided(i, &m_GameEvent);
		}
	}
	else if (event->isCollision)
	{
		// Both objects belong to one entity, so it is told once, with index 0, instead of once for
		// each side.
		m_GameEvent.pEntities[0]->PhysicsCollided(0, &m_GameEvent);
	}
}

void CCollisionEvent::OnFriction(IPhysicsObject *object, float energy, int surfaceProps, int surfacePropsHit,
	IPhysicsCollisionData *data)
{
	CallbackScope scope(*this);
	if (!object || !data)
		return;
	Vector point, speed;
	data->GetContactPoint(point);
	data->GetContactSpeed(speed);
	if (CBaseEntity *entity = EntityOf(object))
	{
		FrictionSound *slot = FindFrictionSound(entity);
		// If this entity's friction slot had its last effect under half a second ago, only its
		// update time is refreshed, and both the entity's event and the effects are skipped.
		// Contact with no entity behind it still reaches the effects below.
		if (slot && slot->pObject == entity && Now() - slot->flLastEffectTime < 0.5f)
		{
			slot->flLastUpdateTime = Now();
			return;
		}
		entity->PhysicsFrictionEvent(object, energy, surfaceProps, surfacePropsHit);
	}
	PhysFrictionEffects(point, speed, energy, surfaceProps, surfacePropsHit);
}

// ---------------------------------------------------------------------------
// Touches and triggers

void CCollisionEvent::DispatchStartTouch(CBaseEntity *entity0, CBaseEntity *entity1, const Vector &point,
	const Vector &normal)
{
	// Touch handlers expect a trace, so one is built from the contact: fraction 1, the end at the
	// contact point, and the plane through that point. A point at height 64 with an upward normal
	// gives a plane distance of 64.
	CTraceResult trace;
	memset(static_cast<void *>(&trace), 0, sizeof(trace));
	trace.m_flFraction = 1.0f;
	trace.m_vecEnd = point;
	trace.m_Plane.normal = normal;
	trace.m_Plane.dist = DotProduct(point, normal);
	entity0->LinkMutualTouchFromPhysics(entity1, trace);
}

void CCollisionEvent::DispatchEndTouch(CBaseEntity *entity0, CBaseEntity *entity1)
{
	// The touch link is mutual, so it has to be taken off from both sides.
	UnlinkToucher(entity0, entity1);
	UnlinkToucher(entity1, entity0);
}

void CCollisionEvent::OnStartTouch(IPhysicsObject *object0, IPhysicsObject *object1, IPhysicsCollisionData *data)
{
	CallbackScope scope(*this);
	CBaseEntity *entity0 = EntityOf(object0);
	CBaseEntity *entity1 = EntityOf(object1);
	if (!entity0 || !entity1 || !data)
		return;
	Vector point, normal;
	data->GetContactPoint(point);
	data->GetSurfaceNormal(normal);
	if (m_bBufferTouches)
		m_TouchEvents.AddToTail(TouchEvent{entity0, entity1, 0, point, normal});
	else
		DispatchStartTouch(entity0, entity1, point, normal);
}

void CCollisionEvent::OnEndTouch(IPhysicsObject *object0, IPhysicsObject *object1, IPhysicsCollisionData *data)
{
	CallbackScope scope(*this);
	CBaseEntity *entity0 = EntityOf(object0);
	CBaseEntity *entity1 = EntityOf(object1);
	if (!entity0 || !entity1)
		return;
	// Still touching through another contact: nothing ends.
	IPhysicsObject *objects[32];
	// Up to 32 of the first entity's physics objects are searched for contacts with the second.
	// One contact found still lets the touch end; two or more keep it, and both loops stop as soon
	// as the second is seen.
	const int count = entity0->ListPhysicsObjects(objects, 32);
	int contacts = 0;
	for (int i = 0; i < count && contacts <= 1; ++i)
	{
		IPhysicsContactSnapshot *snapshot = objects[i]->CreateContactSnapshot();
		if (!snapshot)
			continue;
		for (; snapshot->IsValid() && contacts <= 1; snapshot->NextContact())
		{
			if (EntityOf(snapshot->GetOtherObject()) == entity1)
				++contacts;
		}
		objects[i]->DestroyContactSnapshot(snapshot);
	}
	if (contacts > 1)
		return;
	if (m_bBufferTouches)
		m_TouchEvents.AddToTail(TouchEvent{entity0, entity1, 1, Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f)});
	else
		DispatchEndTouch(entity0, entity1);
}

void CCollisionEvent::OnObjectEnterTrigger(IPhysicsObject *trigger, IPhysicsObject *object)
{
	CallbackScope scope(*this);
	CBaseEntity *triggerEntity = EntityOf(trigger);
	CBaseEntity *entity = EntityOf(object);
	if (!triggerEntity || !entity)
		return;
	// The trigger event is valid only while TouchBegins runs, so a handler can fetch it through
	// PhysicsCurrentTriggerEvent. It is cleared straight after so that no later query sees old
	// pointers.
	m_CurrentTrigger = TriggerEvent{triggerEntity, trigger, entity, object, true};
	triggerEntity->TouchBegins(entity);
	memset(&m_CurrentTrigger, 0, sizeof(m_CurrentTrigger));
}

void CCollisionEvent::OnObjectLeaveTrigger(IPhysicsObject *trigger, IPhysicsObject *object)
{
	CallbackScope scope(*this);
	CBaseEntity *triggerEntity = EntityOf(trigger);
	CBaseEntity *entity = EntityOf(object);
	if (!triggerEntity || !entity)
		return;
	m_CurrentTrigger = TriggerEvent{triggerEntity, trigger, entity, object, false};
	triggerEntity->TouchEnds(entity);
	memset(&m_CurrentTrigger, 0, sizeof(m_CurrentTrigger));
}

bool CCollisionEvent::GetTriggerEvent(TriggerEvent *event, CBaseEntity *trigger) const
{
	// Answers only for the trigger now being dispatched; another trigger, or a call outside a
	// dispatch, gets false and the output is left untouched.
	if (!event || !trigger || m_CurrentTrigger.pTriggerEntity != trigger)
		return false;
	*event = m_CurrentTrigger;
	return true;
}

void CCollisionEvent::RemoveEntityRecords(CBaseEntity *entity)
{
	if (!entity)
		return;
	// Touches and damage are cleared in place, not removed: the entity may
	// go while those very lists are being walked (a touch or a hit that
	// deletes it), and the walks go by index.
	for (int i = 0; i < m_TouchEvents.Count(); ++i)
	{
		TouchEvent &event = m_TouchEvents[i];
		if (event.pEntity0 == entity || event.pEntity1 == entity)
			event.pEntity0 = event.pEntity1 = nullptr;
	}
	for (int i = 0; i < m_DamageEvents.Count(); ++i)
	{
		if (m_DamageEvents[i].pEntity == entity)
			m_DamageEvents[i].pEntity = nullptr;
	}
	// FastRemove fills the gap with the last element, so the walk goes backwards: whatever moves
	// into the slot has been looked at already.
	for (int i = m_FluidEvents.Count() - 1; i >= 0; --i)
	{
		if (m_FluidEvents[i].pEntity == entity)
			m_FluidEvents.FastRemove(i);
	}
	for (FrictionSound &slot : m_FrictionSounds)
	{
		if (slot.pObject != entity)
			continue;
		// The slot owns its sound patch, which must be destroyed before the pointer is dropped or
		// the sound would outlive its entity.
		if (slot.patch)
			CSoundEnvelopeController::Instance().DestroyPatch(slot.patch);
		slot.patch = nullptr;
		slot.pObject = nullptr;
	}
	if (m_CurrentTrigger.pTriggerEntity == entity || m_CurrentTrigger.pEntity == entity)
		memset(&m_CurrentTrigger, 0, sizeof(m_CurrentTrigger));
}

void CCollisionEvent::DispatchTouchEvents()
{
	const bool old = m_bBufferTouches;
	// Touches caused by the handlers are appended to this list instead of being dispatched from
	// inside another touch. The loop reads Count() on each pass, so it reaches them too before the
	// list is emptied.
	m_bBufferTouches = true;
	for (int i = 0; i < m_TouchEvents.Count(); ++i)
	{
		// A copy, because a handler may add touches and make the list reallocate.
		const TouchEvent event = m_TouchEvents[i];
		if (!event.pEntity0 || !event.pEntity1)
			continue;
		if (event.touchType == 0)
			DispatchStartTouch(event.pEntity0, event.pEntity1, event.endPoint, event.normal);
		else
			DispatchEndTouch(event.pEntity0, event.pEntity1);
	}
	m_TouchEvents.RemoveAll();
	memset(&m_CurrentTrigger, 0, sizeof(m_CurrentTrigger));
	m_bBufferTouches = old;
}

// ---------------------------------------------------------------------------
// Fluids

float CCollisionEvent::TimeSinceFluidEvent(CBaseEntity *entity)
{
	// This is more than a query: an entity without a record gets one stamped now, and 2.0 is
	// returned so that it passes the callers' half-second test. An existing record keeps its time.
	// After entry at 10.0, leaving at 10.3 is too soon for a splash, while leaving at 10.7 makes
	// one.
	for (int i = m_FluidEvents.Count() - 1; i >= 0; --i)
	{
		if (m_FluidEvents[i].pEntity == entity)
			return Now() - m_FluidEvents[i].impactTime;
	}
	m_FluidEvents.AddToTail(FluidEvent{entity, Now()});
	return 2.0f;
}

void CCollisionEvent::ExpireFluidEvents()
{
	// Once a record older than two seconds is gone, the entity's next fluid contact counts as a
	// first one again.
	for (int i = m_FluidEvents.Count() - 1; i >= 0; --i)
	{
		if (Now() - m_FluidEvents[i].impactTime > 2.0f)
			m_FluidEvents.FastRemove(i);
	}
}

void CCollisionEvent::OnFluidStartTouch(IPhysicsObject *object, IPhysicsFluidController *fluid)
{
	CallbackScope scope(*this);
	CBaseEntity *entity = EntityOf(object);
	if (!entity || !fluid)
		return;
	entity->AddEngineFlags(EFL_TOUCHING_FLUID);
	entity->HandleEntityEvent(kWaterTouchEvent, fluid->GetContents());
	// The flag and the event above go out on every entry, but an object bobbing at the surface
	// gets neither a new splash nor another slowdown within half a second of its record.
	if (TimeSinceFluidEvent(entity) < 0.5f)
		return;
	Vector normal;
	float dist;
	fluid->GetSurfacePlane(&normal, &dist);
	Vector velocity, angular;
	object->GetVelocity(&velocity, &angular);
	Vector direction = velocity, axis = angular;
	VectorNormalize(direction);
	VectorNormalize(axis);
	// With no environment, a step of 0.015 seconds is assumed. At that step a density of 1000
	// makes k 15.
	const float k = (g_pPhysicsEnvironment ? g_pPhysicsEnvironment->GetSimulationTimestep() : 0.015f) * fluid->GetDensity();
	// The fraction of linear velocity lost on entry. With k at 15, a drag of 0.02 and motion
	// straight against the surface normal, f is 0.02 * 15 * 1 * 0.5 = 0.15. The clamp keeps the
	// drag from reversing the motion, and motion along the normal gives 0.
	const float f = std::clamp(object->CalculateLinearDrag(-normal) * k * DotProduct(-normal, direction) * 0.5f, 0.0f, 1.0f);
	const float g = std::clamp(object->CalculateAngularDrag(axis) * k * 0.25f, 0.0f, 1.0f);
	// The splash is made before the slowdown, while the object still has its entry velocity.
	PhysicsSplash(fluid, object, entity);
	const Vector dv = velocity * -f;
	const Vector dw = angular * -g;
	object->AddVelocity(&dv, &dw);
}

void CCollisionEvent::OnFluidEndTouch(IPhysicsObject *object, IPhysicsFluidController *fluid)
{
	CallbackScope scope(*this);
	CBaseEntity *entity = EntityOf(object);
	if (!entity || !fluid)
		return;
	if (TimeSinceFluidEvent(entity) >= 0.5f)
		PhysicsSplash(fluid, object, entity);
	entity->RemoveEngineFlags(EFL_TOUCHING_FLUID);
	entity->HandleEntityEvent(kWaterUntouchEvent, fluid->GetContents());
}

// ---------------------------------------------------------------------------
// Penetrations

int CCollisionEvent::FindOrAddPenetration(CBaseEntity *entity0, CBaseEntity *entity1)
{
	// The match depends on order, so the caller must pass the pair already sorted. A repeated
	// report renews timeStamp only; startTime stays, which lets the caller measure how long the
	// overlap has lasted.
	for (int i = 0; i < m_Penetrations.Count(); ++i)
	{
		PenetrationEvent &event = m_Penetrations[i];
		if (event.hEntity0.Get() == entity0 && event.hEntity1.Get() == entity1)
		{
			event.timeStamp = Now();
			return i;
		}
	}
	PenetrationEvent event;
	event.hEntity0 = entity0;
	event.hEntity1 = entity1;
	event.startTime = Now();
	event.timeStamp = Now();
	event.state = PENETRATION_TRACKED;
	// Marked when the record is made, not on each report, so that one DropPenetration undoes it.
	PhysicsMarkPenetrating(entity0, true);
	PhysicsMarkPenetrating(entity1, true);
	return m_Penetrations.AddToTail(event);
}

void CCollisionEvent::ShowPenetrationError(CBaseEntity *entity)
{
	if (!entity || entity->m_MoveType != MOVETYPE_VPHYSICS)
		return;
	if (developer.GetInt() > 1)
		entity->m_debugOverlays |= OVERLAY_ABSBOX_BIT;
	char text[256];
	snprintf(text, sizeof(text), "VPhysics Penetration Error (%s)!", CBaseEntity::GetDebugLabel(entity));
	// The cast cuts the display time to whole seconds: 2.9 shows for 2.
	entity->DrawOverlayText(0, text, static_cast<float>(static_cast<int>(phys_penetration_error_time.GetFloat())),
		255, 255, 255, 255);
}

int CCollisionEvent::AllowPenetrationSolve(IPhysicsObject *object0, IPhysicsObject *object1, void *gameData0,
	void *gameData1, float dt)
{
	CallbackScope scope(*this);
	// While paused, game time gives no measure of an overlap, so nothing is recorded.
	if (PhysicsGameSystem()->IsPaused())
		return 1;
	auto *entity0 = static_cast<CBaseEntity *>(gameData0);
	auto *entity1 = static_cast<CBaseEntity *>(gameData1);
	// One record serves both orders. The order is by entity index and serial
	// number (never by address, which would change between runs); a missing
	// entity goes first.
	auto key = [](CBaseEntity *entity) -> long long {
		if (!entity)
			return -1;
		const CBaseHandle handle = entity->GetEntityHandle();
		// The index fills the high bits and the serial number the low ones: index 5 with serial 3
		// gives 5 * 1048576 + 3 = 5242883, so the index decides first.
		return (static_cast<long long>(handle.GetEntryIndex()) << 20) | handle.GetSerialNumber();
	};
	if (key(entity0) > key(entity1))
	{
		// The objects are swapped along with the entities, because the tests below rely on object0
		// belonging to entity0.
		std::swap(entity0, entity1);
		std::swap(object0, object1);
	}
	const int index = FindOrAddPenetration(entity0, entity1);
	PenetrationEvent &event = m_Penetrations[index];
	const float age = Now() - event.startTime;
	if (entity0 && entity1)
	{
		// An NPC overlapping something it can be separated from is left to a solver, which
		// UpdatePenetrations creates later and not inside this callback.
		if ((entity0->AsNonPlayerCharacter() && CanBeSolvedByNpc(object1, entity1)) ||
			(entity1->AsNonPlayerCharacter() && CanBeSolvedByNpc(object0, entity0)))
			event.state = PENETRATION_SOLVER_NEXT;
	}
	// After three seconds of overlap the pair is to be put to sleep, replacing a solver choice
	// made just above. Pairs with a player or a shadow controller keep their state. Restarting the
	// clock makes this repeat every three seconds, not on every call.
	if (age > 3.0f)
	{
		const bool player = (entity0 && entity0->IsPlayerClass()) || (entity1 && entity1->IsPlayerClass());
		if (!player && !object0->GetShadowController() && !object1->GetShadowController())
			event.state = PENETRATION_SLEEP_NEXT;
		if (developer.GetInt() && entity0 != entity1)
		{
			ShowPenetrationError(entity0);
			ShowPenetrationError(entity1);
		}
		event.startTime = Now();
	}
	return 1;
}

void CCollisionEvent::DropPenetration(int index)
{
	// The handles are read before the removal, since FastRemove puts another record into this
	// slot.
	CBaseEntity *entity0 = m_Penetrations[index].hEntity0.Get();
	CBaseEntity *entity1 = m_Penetrations[index].hEntity1.Get();
	m_Penetrations.FastRemove(index);
	PhysicsMarkPenetrating(entity0, false);
	PhysicsMarkPenetrating(entity1, false);
}

void CCollisionEvent::UpdatePenetrations()
{
	// Backwards, because DropPenetration can move the last record into slot i. After a drop the
	// event reference no longer means this pair and must not be used.
	for (int i = m_Penetrations.Count() - 1; i >= 0; --i)
	{
		PenetrationEvent &event = m_Penetrations[i];
		CBaseEntity *entity0 = event.hEntity0.Get();
		CBaseEntity *entity1 = event.hEntity1.Get();
		switch (event.state)
		{
		case PENETRATION_SLEEP_NEXT:
			if (entity0 && entity1)
			{
				if (entity0->PhysicsObject())
					PhysicsForceEntityToSleep(entity0, entity0->PhysicsObject());
				if (entity1->PhysicsObject())
					PhysicsForceEntityToSleep(entity1, entity1->PhysicsObject());
				event.state = PENETRATION_ASLEEP;
			}
			else
			{
				DropPenetration(i);
			}
			break;
		case PENETRATION_SOLVER_NEXT:
			if (entity0 && entity1)
			{
				// This state is set only when at least one side is an NPC, so if entity0 is not
				// one, entity1 is. The record is then dropped, and a new report would start a
				// fresh one.
				CBaseEntity *npc = entity0->AsNonPlayerCharacter() ? entity0 : entity1;
				CBaseEntity *blocker = npc == entity0 ? entity1 : entity0;
				CreateNpcPhysicsSolver(npc, blocker, true, 1.0f);
			}
			DropPenetration(i);
			break;
		default:
			// No report for over a second means the overlap has probably ended. A tracked pair is
			// dropped. A sleeping pair reports nothing, so it first goes back to tracked, and is
			// dropped at the next update unless it is reported again in between.
			if (Now() - event.timeStamp > 1.0f)
			{
				if (event.state == PENETRATION_ASLEEP && entity0 && entity1 && entity0->PhysicsObject() &&
					entity1->PhysicsObject())
					event.state = PENETRATION_TRACKED;
				else
					DropPenetration(i);
			}
			break;
		}
	}
}

// Adds the partners to the list without emptying it first. Records whose other entity is gone are
// skipped.
void CCollisionEvent::PenetratingEntities(CBaseEntity *entity, CUtlVector<CBaseEntity *> &out) const
{
	for (int i = m_Penetrations.Count() - 1; i >= 0; --i)
	{
		CBaseEntity *entity0 = m_Penetrations[i].hEntity0.Get();
		CBaseEntity *entity1 = m_Penetrations[i].hEntity1.Get();
		if (entity0 == entity && entity1)
			out.AddToTail(entity1);
		else if (entity1 == entity && entity0)
			out.AddToTail(entity0);
	}
}

// ---------------------------------------------------------------------------
// Deferred work

void CCollisionEvent::QueueDamage(CBaseEntity *entity, const CTakeDamageInfo &info, IPhysicsObject *inflictor,
	bool restore, const Vector &savedVelocity, const Vector &savedAngularVelocity)
{
	if (!entity || entity->IsMarkedForDeletion())
		return;
	// Something static or missing has no velocity worth giving back, so its hit is queued as plain
	// damage.
	if (!inflictor || !inflictor->IsMoveable())
		restore = false;
	DamageEvent event{entity, inflictor, info, restore};
	m_DamageEvents.AddToTail(event);
	if (!restore)
		return;
	// The mass of a damaged entity without a physics object counts as 0.
	IPhysicsObject *damaged = entity->PhysicsObject();
	const float mass = damaged ? damaged->GetMass() : 0.0f;
	const int found = FindInflictor(inflictor);
	if (found >= 0)
	{
		// The velocity saved at the inflictor's first hit is kept, since later hits in the step
		// would report one already slowed. Only the largest damaged mass is updated: hits on 20 kg
		// and then 80 kg leave 80.
		m_Inflictors[found].otherMassMax = std::max(m_Inflictors[found].otherMassMax, mass);
		return;
	}
	AddInflictor(inflictor, mass, savedVelocity, savedAngularVelocity, true);
}

int CCollisionEvent::FindInflictor(IPhysicsObject *inflictor) const
{
	for (int i = m_Inflictors.Count() - 1; i >= 0; --i)
	{
		if (m_Inflictors[i].pInflictorPhysics == inflictor)
			return i;
	}
	return -1;
}

// With addOthers set, the inflictor entity's other physics objects are recorded too and chained
// behind this one, so that a many-part object is restored as a whole. Their velocities are the
// current ones, as only the hitting part has a saved one.
void CCollisionEvent::AddInflictor(IPhysicsObject *inflictor, float mass, const Vector &velocity,
	const Vector &angularVelocity, bool addOthers)
{
	InflictorState state{velocity, angularVelocity, inflictor, mass, -1, 0};
	int previous = m_Inflictors.AddToTail(state);
	if (!addOthers)
		return;
	CBaseEntity *entity = EntityOf(inflictor);
	if (!entity)
		return;
	IPhysicsObject *objects[32];
	const int count = entity->ListPhysicsObjects(objects, 32);
	if (count <= 1)
		return;
	for (int i = 0; i < count; ++i)
	{
		if (objects[i] == inflictor)
			continue;
		Vector otherVelocity, otherAngular;
		objects[i]->GetVelocity(&otherVelocity, &otherAngular);
		const int added = m_Inflictors.AddToTail(InflictorState{otherVelocity, otherAngular, objects[i], mass, -1, 0});
		// The chain links by index and not by pointer, because AddToTail may move the list; -1
		// ends it.
		m_Inflictors[previous].nextIndex = static_cast<int16>(added);
		previous = added;
	}
}

void CCollisionEvent::RestoreInflictor(IPhysicsObject *inflictor)
{
	const int found = FindInflictor(inflictor);
	// Several hits by one inflictor can ask for this; the first restores it and the others find it
	// done.
	if (found < 0 || m_Inflictors[found].restored)
		return;
	float blend;
	// Heavy objects and slicers go through what they break with their full saved velocity.
	if (inflictor->GetMass() >= 500.0f || (inflictor->GetGameFlags() & kGameFlagSlicer))
	{
		blend = 1.0f;
	}
	else
	{
		const float other = m_Inflictors[found].otherMassMax;
		const float ratio = std::clamp(other > 0.0f ? inflictor->GetMass() / other : 1.0f, 0.1f, 10.0f);
		// Maps the mass ratio to the share of saved velocity: 0.1 gives 0, 1 gives 0.5 and 10
		// gives about 1. An inflictor of 50 kg against 100 kg has ratio 0.5 and gets 0.4 * 0.5556,
		// about 0.22. A damaged mass of 0 counts as ratio 1.
		blend = ratio < 1.0f ? (ratio - 0.1f) * 0.5556f : (ratio - 1.0f) * 0.05556f + 0.5f;
	}
	for (int index = found; index >= 0;)
	{
		InflictorState &state = m_Inflictors[index];
		if (state.restored)
			break;
		state.restored = 1;
		if (blend > 0.0f)
		{
			Vector velocity, angular;
			state.pInflictorPhysics->GetVelocity(&velocity, &angular);
			// The result mixes the velocity from before the hit with the one the collision left,
			// and is also written back into the record.
			state.savedVelocity = state.savedVelocity * blend + velocity * (1.0f - blend);
			state.savedAngularVelocity = state.savedAngularVelocity * blend + angular * (1.0f - blend);
			state.pInflictorPhysics->SetVelocity(&state.savedVelocity, &state.savedAngularVelocity);
		}
		index = state.nextIndex;
	}
}

void CCollisionEvent::ApplyQueuedDamage()
{
	// The step is over: the entities take this damage now. Damage it causes
	// in turn (a breaking prop hurting its neighbours) is taken at once too.
	const bool wasDelivering = m_bDeliveringDamage;
	m_bDeliveringDamage = true;
	for (int i = 0; i < m_DamageEvents.Count(); ++i)
	{
		// A copy: damage applied here may queue more (a prop breaking into
		// pieces), which can move the list.
		const DamageEvent event = m_DamageEvents[i];
		if (!event.pEntity)
			continue;
		const int before = EntityState(event.pEntity);
		event.pEntity->TakeDamage(event.info);
		const int after = EntityState(event.pEntity);
		// The inflictor gets velocity back only if the hit killed, removed or unsolidified the
		// entity. One that survives unchanged remains an obstacle, and the bounce stands.
		if (event.bRestoreVelocity && before != after)
			RestoreInflictor(event.pInflictorPhysics);
	}
	m_bDeliveringDamage = wasDelivering;
	m_DamageEvents.RemoveAll();
	// Emptied only after the damage list, whose entries look up their inflictors here.
	m_Inflictors.RemoveAll();
}

// Keeps the plain object pointer, so the object must exist until the end of the step.
void CCollisionEvent::QueueImpulse(IPhysicsObject *object, const Vector &impulse, const Vector &angularImpulse)
{
	m_ImpulseEvents.AddToTail(ImpulseEvent{object, impulse, angularImpulse});
}

void CCollisionEvent::QueueVelocity(IPhysicsObject *object, const Vector &velocity)
{
	m_VelocityEvents.AddToTail(VelocityEvent{object, velocity});
}

void CCollisionEvent::QueueRemove(IServerNetworkable *networkable)
{
	// Queued once however often it is asked for, so that RemoveQueuedEntities does not remove the
	// same one twice.
	if (networkable && m_RemoveObjects.Find(networkable) == -1)
		m_RemoveObjects.AddToTail(networkable);
}

void CCollisionEvent::ApplyQueuedImpulses()
{
	for (int i = 0; i < m_ImpulseEvents.Count(); ++i)
	{
		m_ImpulseEvents[i].pObject->ApplyForceCenter(m_ImpulseEvents[i].vecCenterImpulse);
		m_ImpulseEvents[i].pObject->ApplyTorqueCenter(m_ImpulseEvents[i].vecAngularImpulse);
	}
	m_ImpulseEvents.RemoveAll();
}

void CCollisionEvent::ApplyQueuedVelocities()
{
	// The null leaves the object's spin as it was; only the linear velocity is replaced.
	for (int i = 0; i < m_VelocityEvents.Count(); ++i)
		m_VelocityEvents[i].pObject->SetVelocity(&m_VelocityEvents[i].vecVelocity, nullptr);
	m_VelocityEvents.RemoveAll();
}

void CCollisionEvent::RemoveQueuedEntities()
{
	// A removal may queue another (a child): walk by index.
	for (int i = 0; i < m_RemoveObjects.Count(); ++i)
		UTIL_RemoveNetworkable(m_RemoveObjects[i]);
	m_RemoveObjects.RemoveAll();
}

void CCollisionEvent::OnAfterSimulationFrame()
{
	// The order matters. A queued velocity replaces the linear velocity an impulse gave the same
	// object, damage then blends its restored velocity with the result, and removal comes last so
	// that the earlier steps still find their entities.
	ApplyQueuedImpulses();
	ApplyQueuedVelocities();
	ApplyQueuedDamage();
	RemoveQueuedEntities();
}

// ---------------------------------------------------------------------------
// The free functions

int PhysicsTakeDamage(CBaseEntity *entity, const CTakeDamageInfo &info)
{
	// Outside a callback the damage is taken at once and its result returned. Inside one it is
	// queued without velocity recovery and 0 is returned, so the caller cannot learn the outcome.
	if (!PhysicsInCallback())
		return entity ? entity->TakeDamage(info) : 0;
	CBaseEntity *inflictor = info.InflictorEntity();
	IPhysicsObject *inflictorObject = inflictor ? inflictor->PhysicsObject() : nullptr;
	g_CollisionEvents.QueueDamage(entity, info, inflictorObject, false, Vector(0.0f, 0.0f, 0.0f),
		Vector(0.0f, 0.0f, 0.0f));
	if (entity && inflictor)
		DevMsg(2, "Warning: Physics damage event with no recovery info!\nObjects: %s, %s\n", entity->GetClassname(),
			inflictor->GetClassname());
	return 0;
}

void PhysicsQueueCollisionDamage(CBaseEntity *entity, const CTakeDamageInfo &info, CGameCollisionEvent *event,
	int index)
{
	// The index is the damaged entity's side of the event, so the other side is the inflictor. Its
	// velocities from before the collision are passed on, letting it carry on through whatever it
	// breaks.
	const int other = !index;
	g_CollisionEvents.QueueDamage(entity, info, event->pObjects[other], true, event->preVelocity[other],
		event->preAngularVelocity[other]);
}

void PhysicsQueueImpulse(IPhysicsObject *object, const Vector &impulse, const Vector &angularImpulse)
{
	g_CollisionEvents.QueueImpulse(object, impulse, angularImpulse);
}

void PhysicsQueueVelocity(IPhysicsObject *object, const Vector &velocity)
{
	g_CollisionEvents.QueueVelocity(object, velocity);
}

void PhysicsQueueRemove(IServerNetworkable *networkable)
{
	g_CollisionEvents.QueueRemove(networkable);
}

bool PhysicsCurrentTriggerEvent(TriggerEvent *event, CBaseEntity *trigger)
{
	return g_CollisionEvents.GetTriggerEvent(event, trigger);
}

void PhysicsPenetratingEntities(CBaseEntity *entity, CUtlVector<CBaseEntity *> &out)
{
	g_CollisionEvents.PenetratingEntities(entity, out);
}
