// The client's own physics world: the physics services the client connects
// at start-up, the environment it creates for each level (objects that exist
// only on the client: its physics props, gibs and ragdolls), the per-frame
// step, and what the physics engine reports back while it steps.
//
// The environment is independent of the server's simulation: gravity is
// (0, 0, -"sv_gravity") as the level starts, the internal step 0.015 s, and
// it advances once per rendered frame by the frame time times
// "cl_phys_timescale". During the step the collision events queue impact
// sounds (merged by surface: one entry per surface, everything into the last
// entry once more than 4 exist), modulate up to 8 looping scrape sounds,
// splash ragdoll parts that fall into water and buffer touch starts and ends;
// after the step the touches are dispatched, expired scrapes silenced and
// the impact queue played and emptied.
#pragma once

#include "game_shared/core/gamesystem.h"
#include "game_shared/physics/impactsounds.h"
#include "tier1/interface.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"
#include "engine/ivphysics.h"

class C_BaseEntity;
class IPhysicsSurfaceProps;
class IPhysicsCollision;
class ConVar;

// The physics engine ("VPhysics031"), its surface properties
// ("VPhysicsSurfaceProps001") and collision models ("VPhysicsCollision007");
// null until InitClientPhysics.
extern IPhysics *physics;
extern IPhysicsSurfaceProps *physprops;
extern IPhysicsCollision *physcollision;
// The client's environment and its table of pairs (entities or physics
// objects) that must not collide; null outside a level.
extern IPhysicsEnvironment *g_pPhysicsEnvironment;
extern IPhysicsObjectPairHash *g_pEntityPairHash;

extern ConVar cl_phys_timescale;
extern ConVar cl_ragdoll_collide;

// Asks the physics factory for the three interfaces, in that order, and
// keeps them; false at the first one missing (client start-up then fails).
// Then hands the surface-property scripts of the manifest to the surface
// properties (a missing manifest or script stops the library).
bool InitClientPhysics(InterfaceFactory physicsFactory);
// The static physics object of the map's geometry; null outside a level.
IPhysicsObject *GetClientWorldPhysicsObject();

// The pair of entities stops or starts colliding (the client's pair table);
// nothing when either is missing. The entities do not re-read their
// collision rules: the pair takes effect at the next collision decision.
void DisableEntityCollisions(C_BaseEntity *entityA, C_BaseEntity *entityB);
void EnableEntityCollisions(C_BaseEntity *entityA, C_BaseEntity *entityB);

class CPhysicsSystem : public CAutoGameSystemPerFrame
{
public:
	CPhysicsSystem() : CAutoGameSystemPerFrame("CPhysicsSystem") {}

	bool InitSystem() override { return true; }
	void ShutdownSystem() override {}
	// Empties the impact queue.
	void OnLevelLoadBeforeEntities() override;
	// Creates the environment and the world's object.
	void OnLevelLoadAfterEntities() override;
	// Quick deletion while the level's entities go.
	void OnLevelUnloadBeforeEntities() override;
	// Destroys the environment, the pair table and every collision set.
	void OnLevelUnloadAfterEntities() override;
	// The step runs from the render-start frame stage instead.
	void FrameUpdate(float) override {}

	// One step of the frame, then the end-of-step updates and the impact
	// sounds (played every frame, with or without an environment).
	void PhysicsSimulate();
	void QueueImpactSound(C_BaseEntity *gameData, IPhysicsObject *object, int surface, int hitSurface, float volume,
		float impactSpeed);
	// Plays the queue from its last entry to its first and empties it.
	void PlayImpactSounds();

	CUtlVector<ImpactSoundEntry> m_ImpactSounds;

private:
	// The awake objects of the step, reused from frame to frame.
	CUtlVector<IPhysicsObject *> m_ActiveObjects;
};

CPhysicsSystem *PhysicsSystem();

class CSoundPatch;

// A looping scrape sound of one entity.
struct FrictionSlot
{
	bool IsFree() const { return pEntity == nullptr; }

	CSoundPatch *pPatch = nullptr;    // the looping scrape; null while silent
	C_BaseEntity *pEntity = nullptr;  // null: the slot is free
	float flLastUpdateTime = 0.0f;
	float flLastEffectTime = 0.0f;
};

struct FluidContactEntry
{
	C_BaseEntity *pEntity;
	float flFirstContactTime;
};

struct BufferedTouchEvent
{
	enum
	{
		TOUCH_START = 0,
		TOUCH_END = 1,
	};
	C_BaseEntity *pEntityA;
	C_BaseEntity *pEntityB;
	int kind;
};

#include "game_shared/physics/collisionevent.h"

CCollisionEvent &ClientCollisionEvents();

// The entity's scrape sound stops and its slot is freed (client props and
// ragdolls call it when they go away).
void StopEntityFriction(C_BaseEntity *entity);

// The splash of a ragdoll part entering a fluid: at the centre of the part's
// footprint on the surface one main splash (or ripple) and one per corner of
// the footprint; nothing for other objects or below 25 units/s.
void PhysicsWaterSplash(IPhysicsFluidController *fluid, IPhysicsObject *object, C_BaseEntity *entity);
