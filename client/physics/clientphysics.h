// The client physics environment's connection to the physics engine.
#pragma once

#include "tier1/interface.h"

class IPhysics;
class IPhysicsSurfaceProps;
class IPhysicsCollision;
class IPhysicsEnvironment;
class IPhysicsObject;

// The physics engine ("VPhysics031"), its surface properties
// ("VPhysicsSurfaceProps001") and collision models ("VPhysicsCollision007");
// null until InitClientPhysics.
extern IPhysics *physics;
extern IPhysicsSurfaceProps *physprops;
extern IPhysicsCollision *physcollision;
// The client's environment; null outside a level (and while nothing creates
// one).
extern IPhysicsEnvironment *g_pPhysicsEnvironment;
// The static physics object of the map's geometry (the world entity's);
// null outside a level.
IPhysicsObject *GetClientWorldPhysicsObject();

// Asks the physics factory for the three interfaces, in that order, and
// keeps them; false at the first one missing (client start-up then fails).
// The engine reads the surface-property manifest the first time the surface
// properties are asked for.
bool InitClientPhysics(InterfaceFactory physicsFactory);
// The client physics environment's simulation step for the frame. The
// environment stands in for the client's physics until they are built: the
// step is recorded in the call journal.
void PhysicsSimulate();
// Client-side physics props: all destroyed; destroyed and, when
// "cl_phys_props_enable" is not 0, made again from the map's entity text.
void DestroyClientSideProps();
void RebuildClientSideProps();
