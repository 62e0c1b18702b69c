// CCollisionEvent: the handler of what the physics engine reports while it
// simulates and the collision solver it asks, declared once for both
// libraries. The server's (g_CollisionEvents, server/physics/
// physcollisionevents.h) decides which pairs may collide, hands collisions
// to the entities, queues touches, damage, removals, impulses and velocity
// changes until the engine is out of its simulation, and tracks pairs stuck
// inside each other; the client's (ClientCollisionEvents, client/physics/
// clientphysics.h) plays impact and scrape sounds for its own objects,
// buffers touches and splashes ragdolls into water. Each library's physics
// header includes this file after the records and headers its part names.
#pragma once

#include "engine/ivphysics.h"
#include "tier1/utlvector.h"

#ifdef CLIENT_DLL
class CCollisionEvent : public IPhysicsCollisionEvent, public IPhysicsCollisionSolver
#else
class CCollisionEvent final : public IPhysicsCollisionEvent, public IPhysicsCollisionSolver, public IPhysicsObjectEvent
#endif
{
public:
#ifdef CLIENT_DLL
	static constexpr int MAX_FRICTION_SLOTS = 8;

	// IPhysicsCollisionEvent
	void OnBeforeCollision(PhysCollisionEvent *) override {}
#else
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
#endif
	void OnAfterCollision(PhysCollisionEvent *event) override;
	void OnFriction(IPhysicsObject *object, float energy, int surfaceProps, int surfacePropsHit,
		IPhysicsCollisionData *data) override;
	void OnStartTouch(IPhysicsObject *object0, IPhysicsObject *object1, IPhysicsCollisionData *data) override;
	void OnEndTouch(IPhysicsObject *object0, IPhysicsObject *object1, IPhysicsCollisionData *data) override;
	void OnFluidStartTouch(IPhysicsObject *object, IPhysicsFluidController *fluid) override;
#ifdef CLIENT_DLL
	void OnFluidEndTouch(IPhysicsObject *, IPhysicsFluidController *) override {}
	void OnAfterSimulationFrame() override {}
	void OnObjectEnterTrigger(IPhysicsObject *, IPhysicsObject *) override {}
	void OnObjectLeaveTrigger(IPhysicsObject *, IPhysicsObject *) override {}

	// IPhysicsCollisionSolver
	int AllowCollision(IPhysicsObject *object0, IPhysicsObject *object1, void *gameData0, void *gameData1) override;
	int AllowPenetrationSolve(IPhysicsObject *, IPhysicsObject *, void *, void *, float) override { return 1; }
	int AllowFreeze(IPhysicsObject *) override { return 1; }
	int ExtraCollisionChecks(int) override { return 0; }

	// Touch events are queued instead of dispatched while buffering.
	void SetBuffering(bool buffering) { m_bBufferTouchEvents = buffering; }
	bool IsBuffering() const { return m_bBufferTouchEvents; }
	// After the step: expired scrapes, buffered touches, old fluid contacts.
	void UpdateFrictionSounds();
	void UpdateTouchEvents();
	void UpdateFluidEvents();

	// The entity's slot, else the first free one; null when all 8 are
	// taken by other entities.
	FrictionSlot *FindFrictionSlot(C_BaseEntity *entity);
	void UpdateScrapeSound(C_BaseEntity *entity, IPhysicsObject *object, const char *soundName, int handle,
		float volume);
	void StopEntityFriction(C_BaseEntity *entity);
	// Seconds since the entity's recorded first contact with a fluid; 2.0
	// after recording a new contact for it.
	float SecondsSinceFluidContact(C_BaseEntity *entity);
	// Forgets every slot, fluid contact and buffered touch (level end).
	void Clear();

	const FrictionSlot &Slot(int index) const { return m_FrictionSlots[index]; }
	int FluidContactCount() const { return m_FluidContacts.Count(); }
	int BufferedTouchCount() const { return m_BufferedTouches.Count(); }

private:
	void DispatchTouch(C_BaseEntity *entityA, C_BaseEntity *entityB, int kind);

	FrictionSlot m_FrictionSlots[MAX_FRICTION_SLOTS];
	CUtlVector<FluidContactEntry> m_FluidContacts;
	CUtlVector<BufferedTouchEvent> m_BufferedTouches;
	bool m_bBufferTouchEvents = false;
#else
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
	// Drops every pending record that names the entity (its touches, queued
	// damage, fluid window, scrape sound and the trigger event being
	// dispatched): called as it is destroyed, so nothing later reaches it.
	void RemoveEntityRecords(CBaseEntity *entity);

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
#endif
};
