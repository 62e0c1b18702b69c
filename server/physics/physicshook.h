// The physics hook: the per-frame game system through which the physics
// environment follows the server's levels and frames. At library start-up
// it takes the physics factory from the kept factories and connects the
// physics engine, its collision models and its surface properties (a factory
// that does not give them leaves them null: no environment is made and no
// physics object exists). Each level gets its own environment (gravity
// (0, 0, -sv_gravity), time step 0.015 s), stepped once per tick after the
// entities think; every active object's entity then follows it
// (CBaseEntity::SyncFromPhysics).
#pragma once

#include "server/core/entity/ehandle.h"
#include "game_shared/gamesystem.h"
#include "tier1/interface.h"
#include "tier1/utlvector.h"

class IPhysics;
class IPhysicsEnvironment;
class IPhysicsObjectPairHash;
class IServerNetworkable;
class IPhysicsSurfaceProps;
class CBaseEntity;

class CPhysicsHook : public CBaseGameSystemPerFrame
{
public:
	const char *GetSystemName() override { return "CPhysicsHook"; }
	// Reads the kept factories (FactoryList_Get), keeps the physics one and
	// connects the three physics interfaces through it.
	bool InitSystem() override;
	// Creates the level's environment; paused until the entities exist.
	void OnLevelLoadBeforeEntities() override;
	void OnLevelLoadAfterEntities() override;
	// Destroys the environment and forgets the shadow entities.
	void OnLevelUnloadAfterEntities() override;
	// The tick's physics step (setting the step flag): one tick interval, 0
	// when the frame time is 0.
	void FrameUpdatePostEntityThink() override;
	bool IsPaused() const { return m_bPaused; }

	InterfaceFactory GetPhysicsFactory() const { return m_pPhysicsFactory; }

	// The step flag: pushed hierarchies are checked against their physics
	// shadows only while it is set. The physics step sets it.
	bool StepFlag() const { return m_bStepFlag; }
	void SetStepFlag(bool set) { m_bStepFlag = set; }

private:
	InterfaceFactory m_pPhysicsFactory = nullptr;
	bool m_bStepFlag = false;
	bool m_bPaused = false;
};

// The physics engine ("VPhysics031") and surface properties
// ("VPhysicsSurfaceProps001") the hook connected (g_pCollisionModels is in
// engineinterfaces.h), and the running level's environment; null without.
extern IPhysics *g_pPhysicsEngine;
extern IPhysicsSurfaceProps *g_pSurfaceProps;
extern IPhysicsEnvironment *g_pPhysicsEnvironment;
// The running level's table of entity pairs that must not collide (made with
// the environment, destroyed with it); null without.
extern IPhysicsObjectPairHash *g_pEntityPairHash;

// One physics step of dt seconds: nothing without an environment or while
// paused. A dt above 1 s or below 0 prints "Reset physics clock\n" and steps
// 0 s; above 0.1 s steps 0.1 s. Afterwards every active object's entity marks
// its partition entry dirty when its box follows the physics, and follows
// the object (SyncFromPhysics); every shadow entity whose object is awake
// gets ShadowPhysicsUpdated.
void PhysicsStep(float dt);
// True while the environment is inside its simulation.
bool PhysicsInCallback();
// Queues the networkable's removal until the step's callbacks are over
// (once; null is ignored); the step then removes every queued entity
// through UTIL_RemoveNetworkable, in the order queued.
void PhysicsQueueRemove(IServerNetworkable *networkable);
// The removals queued so far.
int PhysicsQueuedRemovalCount();
// The shadow-entity list: entities whose physics shadow is refreshed after
// every step. Adding keeps one entry per entity; removing also drops the
// entries whose entity is gone.
void PhysicsAddShadowEntity(CBaseEntity *entity);
void PhysicsRemoveShadowEntity(CBaseEntity *entity);
int PhysicsShadowEntityCount();

// The library's one physics hook (start-up adds it to the game systems).
CPhysicsHook *GetPhysicsHook();
// The physics hook's step flag.
bool PhysicsHook_StepFlag();
