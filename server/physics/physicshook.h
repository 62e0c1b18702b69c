// The physics hook: the per-frame game system through which the level's
// physics environment follows the server's levels and frames. At library
// start-up it takes the physics factory from the kept factories and connects
// the physics engine ("VPhysics031"), its collision models
// ("VPhysicsCollision007") and its surface properties
// ("VPhysicsSurfaceProps001"); start-up fails without any of them. Each
// level gets its own environment (gravity (0, 0, -sv_gravity), time step
// 0.015 s, the collision events of g_CollisionEvents), with the world's
// static object; it is stepped once per tick after the entities think, and
// every active object's entity then follows it (CBaseEntity::SyncFromPhysics).
//
// The flag words of physics objects, as the game uses them:
//   game flags      0x0001 slices (its velocity is restored after it hurts)
//                   0x0002 fixed to the world (two never collide)
//                   0x0004 held by a player
//                   0x0008 part of a ragdoll
//                   0x0010 one of several objects of its entity
//                   0x0040 in an unresolved penetration
//                   0x0080 players cannot pick it up
//                   0x0100 thrown           0x0200 dissolving
//                   0x0400, 0x0800 impact-damage rules
//                   0x8000 the entity's own objects never collide
//   callback flags  0x0004 bone follower
//                   0x0010 collisions are shadow collisions
//                   0x0040 vehicle wheel
//                   0x1000 floats (the engine's fluid simulation)
//                   0x2000 a player's movement controller
//                   0x8000 marked by physics_select
#pragma once

#include "game_shared/core/gamestringpool.h"
#include "game_shared/core/gamesystem.h"
#include "game_shared/physics/impactsounds.h"
#include "server/core/entity/ehandle.h"
#include "tier1/interface.h"
#include "tier1/matrix3x4.h"
#include "tier1/utllinkedlist.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class IPhysics;
class IPhysicsEnvironment;
class IPhysicsObject;
class IPhysicsObjectPairHash;
class IServerNetworkable;
class IPhysicsSurfaceProps;
class CBaseEntity;
struct PhysSolid;

// A mass centre set for an entity's physics object before it is made.
struct MassCentreOverride
{
	enum
	{
		POINT = 0,   // the mass centre is the point
		AXIS = 1,    // the model's own mass centre moved onto the line through the point along the axis
	};
	Vector point;
	Vector axis;
	int kind;
	string_t entityName;
};

class CPhysicsHook : public CBaseGameSystemPerFrame
{
public:
	const char *GetSystemName() override { return "CPhysicsHook"; }
	// Reads the kept factories (FactoryList_Get) and connects the three
	// physics interfaces; false when one is missing.
	bool InitSystem() override;
	// Creates the level's environment; paused until the entities exist.
	void OnLevelLoadBeforeEntities() override;
	void OnLevelLoadAfterEntities() override;
	void OnLevelUnloadBeforeEntities() override;
	// Destroys the environment and everything bound to the level.
	void OnLevelUnloadAfterEntities() override;
	// The tick's physics step (two on alternate ticks).
	void FrameUpdatePostEntityThink() override;
	// Plays the gathered impact sounds every 0.05 s.
	void BeforeClientUpdate() override;

	bool IsPaused() const { return m_bPaused; }
	InterfaceFactory GetPhysicsFactory() const { return m_pPhysicsFactory; }
	// The final-tick flag: set during the last physics step of a tick.
	bool IsFinalTick() const { return m_bFinalTick; }
	void SetFinalTick(bool set) { m_bFinalTick = set; }

	CUtlVector<ImpactSoundEntry> m_ImpactSounds;
	CUtlVector<MassCentreOverride> m_MassCentreOverrides;

private:
	InterfaceFactory m_pPhysicsFactory = nullptr;
	bool m_bPaused = false;
	bool m_bFinalTick = true;
	float m_flImpactSoundTime = 0.0f;
};

// The physics engine, surface properties (g_pCollisionModels is in
// engineinterfaces.h), the running level's environment and world object;
// null without.
extern IPhysics *g_pPhysicsEngine;
extern IPhysicsSurfaceProps *g_pSurfaceProps;
extern IPhysicsEnvironment *g_pPhysicsEnvironment;
extern IPhysicsObject *g_pWorldPhysicsObject;
// The running level's table of pairs (entities or physics objects) that
// must not collide; null without.
extern IPhysicsObjectPairHash *g_pEntityPairHash;
// Entities whose physics shadow is refreshed after every step; null between
// levels.
extern CUtlLinkedList<CHandle<CBaseEntity>> *g_pShadowEntityList;

// One physics step of dt seconds: nothing without an environment or while
// paused. A dt above 1 s or below 0 prints "Reset physics clock\n" and steps
// 0 s; above 0.1 s steps 0.1 s; then dt is scaled by phys_timescale and
// limited to 0.1 s again. Afterwards the active objects' entities follow
// them, the shadow entities are updated and the collision events' deferred
// work runs.
void PhysicsStep(float dt);
// True while the environment simulates or a collision callback runs.
bool PhysicsInCallback();
bool PhysicsIsFinalTick();
// Sum of the masses of the entity's physics objects.
float PhysicsEntityMass(CBaseEntity *entity);
// "phys_timescale": the physics step is scaled by it (0 pauses it).
float PhysicsTimeScale();
void PhysicsAddShadowEntity(CBaseEntity *entity);
// Also drops every entry whose entity is gone.
void PhysicsRemoveShadowEntity(CBaseEntity *entity);
int PhysicsShadowEntityCount();
void PhysicsSetFloating(IPhysicsObject *object, bool enable);
void PhysicsForceEntityToSleep(CBaseEntity *entity, IPhysicsObject *object);
void PhysicsMarkPenetrating(CBaseEntity *entity, bool on);
IPhysicsObject *PhysicsFindNamedObject(const char *name);
// Applies "key,value,key,value" text to a solid (keys the engine's parser
// does not know are ignored; the solid keeps its enable-collisions flag).
void PhysicsApplySolidOverride(PhysSolid &solid, const char *overrideText);
void PhysicsSetMassCentreOverride(const MassCentreOverride &override);
// The entity's collision data gives the mass centre of the solid's part.
void PhysicsTakeMassCentreOverride(CBaseEntity *entity, const struct PhysCollideSet *collide, PhysSolid &solid);
void PhysicsPrecacheSurfaceSounds();
void PhysicsForEachActiveEntity(void (*function)(CBaseEntity *entity));
// Zeroes the object's velocities (its contacts are walked as well).
void PhysicsClearVelocity(IPhysicsObject *object);
// The object's space to the world's, from its position and angles.
Matrix3x4 PhysicsObjectToWorld(IPhysicsObject *object);
// Places the object at once where the transform takes it from where it is
// (the transform applied to its placement).
void PhysicsTransformObject(IPhysicsObject *object, const Matrix3x4 &transform);

// The library's one physics hook (start-up adds it to the game systems).
CPhysicsHook *PhysicsGameSystem();
