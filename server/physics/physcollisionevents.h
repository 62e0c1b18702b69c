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

class CCollisionEvent final : public IPhysicsCollisionEvent, public IPhysicsCollisionSolver, public IPhysicsObjectEvent
{
public:
	static constexpr int MAX_FRICTION_SOUNDS = 4;
	// Penetration states.
	enum
	{
		PENETRATION_TRACKED = 0,
		PENETRATION_SLEEP_NEXT = 1,
		PENETRATION_SOLVER_NEXT = 2,
		PENETRATION_ASLEEP = 3,
	};

	CCollisionEvent();

	// IPhysicsCollisionEvent
	void OnBeforeCollision(PhysCollisionEvent *event) override;
	void OnAfterCollision(PhysCollisionEvent *event) override;
	void OnFriction(IPhysicsObject *object, float energy, int surfaceProps, int surfacePropsHit,
		IPhysicsCollisionData *data) override;
	void OnStartTouch(IPhysicsObject *object0, IPhysicsObject *object1, IPhysicsCollisionData *data) override;
	void OnEndTouch(IPhysicsObject *object0, IPhysicsObject *object1, IPhysicsCollisionData *data) override;
	void OnFluidStartTouch(IPhysicsObject *object, IPhysicsFluidController *fluid) override;
	void OnFluidEndTouch(IPhysicsObject *object, IPhysicsFluidController *fluid) override;
	void OnAfterSimulationFrame() override;
	void OnObjectEnterTrigger(IPhysicsObject *trigger, IPhysicsObject *object) override;
	void OnObjectLeaveTrigger(IPhysicsObject *trigger, IPhysicsObject *object) override;
	// IPhysicsCollisionSolver
	int AllowCollision(IPhysicsObject *object0, IPhysicsObject *object1, void *gameData0, void *gameData1) override;
	int AllowPenetrationSolve(IPhysicsObject *object0, IPhysicsObject *object1, void *gameData0, void *gameData1,
		float dt) override;
	int AllowFreeze(IPhysicsObject *object) override { return 1; }
	int ExtraCollisionChecks(int done) override;
	// IPhysicsObjectEvent
	void OnObjectWake(IPhysicsObject *object) override {}
	void OnObjectSleep(IPhysicsObject *object) override {}

	// The deferred work, in the order PhysicsStep runs it.
	void ExpireFrictionSounds();
	void DispatchTouchEvents();
	void UpdatePenetrations();
	void ExpireFluidEvents();
	void ApplyQueuedImpulses();
	void ApplyQueuedVelocities();
	void ApplyQueuedDamage();
	void RemoveQueuedEntities();
	void StopAllFrictionSounds();

	void QueueDamage(CBaseEntity *entity, const CTakeDamageInfo &info, IPhysicsObject *inflictor, bool restore,
		const Vector &savedVelocity, const Vector &savedAngularVelocity);
	void QueueImpulse(IPhysicsObject *object, const Vector &impulse, const Vector &angularImpulse);
	void QueueVelocity(IPhysicsObject *object, const Vector &velocity);
	void QueueRemove(IServerNetworkable *networkable);
	// Seconds since the entity's first fluid contact of its window (2.0 for
	// a new window, which starts now).
	float TimeSinceFluidEvent(CBaseEntity *entity);
	bool GetTriggerEvent(TriggerEvent *event, CBaseEntity *trigger) const;
	void PenetratingEntities(CBaseEntity *entity, CUtlVector<CBaseEntity *> &out) const;

	void SetBufferTouches(bool buffer) { m_bBufferTouches = buffer; }
	bool BufferTouches() const { return m_bBufferTouches; }
	int CallbackDepth() const { return m_nCallbackDepth; }
	// True while queued damage is being delivered after a step: that damage
	// is taken at once, not queued again.
	bool DeliveringDamage() const { return m_bDeliveringDamage; }
	int QueuedRemovalCount() const { return m_RemoveObjects.Count(); }
	int PenetrationCount() const { return m_Penetrations.Count(); }
	int PenetrationState(int index) const { return m_Penetrations[index].state; }
	int FluidEventCount() const { return m_FluidEvents.Count(); }
	// Empties every list (a new level; tests).
	void Reset();

	FrictionSound *FindFrictionSound(CBaseEntity *entity);
	FrictionSound m_FrictionSounds[MAX_FRICTION_SOUNDS];

private:
	struct TouchEvent
	{
		CBaseEntity *pEntity0;
		CBaseEntity *pEntity1;
		int touchType;
		Vector endPoint;
		Vector normal;
	};
	struct DamageEvent
	{
		CBaseEntity *pEntity;
		IPhysicsObject *pInflictorPhysics;
		CTakeDamageInfo info;
		bool bRestoreVelocity;
	};
	struct InflictorState
	{
		Vector savedVelocity;
		Vector savedAngularVelocity;
		IPhysicsObject *pInflictorPhysics;
		float otherMassMax;
		int16 nextIndex;
		int16 restored;
	};
	struct PenetrationEvent
	{
		CHandle<CBaseEntity> hEntity0;
		CHandle<CBaseEntity> hEntity1;
		float startTime;
		float timeStamp;
		int state;
	};
	struct FluidEvent
	{
		CBaseEntity *pEntity;
		float impactTime;
	};
	struct ImpulseEvent
	{
		IPhysicsObject *pObject;
		Vector vecCenterImpulse;
		Vector vecAngularImpulse;
	};
	struct VelocityEvent
	{
		IPhysicsObject *pObject;
		Vector vecVelocity;
	};

	// Keeps the callback depth while a callback reaches game code.
	struct CallbackScope
	{
		explicit CallbackScope(CCollisionEvent &events) : m_Events(events) { ++m_Events.m_nCallbackDepth; }
		~CallbackScope() { --m_Events.m_nCallbackDepth; }
		CCollisionEvent &m_Events;
	};

	void DispatchStartTouch(CBaseEntity *entity0, CBaseEntity *entity1, const Vector &point, const Vector &normal);
	void DispatchEndTouch(CBaseEntity *entity0, CBaseEntity *entity1);
	int FindOrAddPenetration(CBaseEntity *entity0, CBaseEntity *entity1);
	void DropPenetration(int index);
	void AddInflictor(IPhysicsObject *inflictor, float mass, const Vector &velocity, const Vector &angularVelocity,
		bool addOthers);
	int FindInflictor(IPhysicsObject *inflictor) const;
	void RestoreInflictor(IPhysicsObject *inflictor);
	void ShowPenetrationError(CBaseEntity *entity);

	CGameCollisionEvent m_GameEvent;
	TriggerEvent m_CurrentTrigger;
	CUtlVector<TouchEvent> m_TouchEvents;
	CUtlVector<DamageEvent> m_DamageEvents;
	CUtlVector<InflictorState> m_Inflictors;
	CUtlVector<PenetrationEvent> m_Penetrations;
	CUtlVector<FluidEvent> m_FluidEvents;
	CUtlVector<ImpulseEvent> m_ImpulseEvents;
	CUtlVector<VelocityEvent> m_VelocityEvents;
	CUtlVector<IServerNetworkable *> m_RemoveObjects;
	int m_nCallbackDepth = 0;
	bool m_bDeliveringDamage = false;
	bool m_bBufferTouches = false;
};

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

