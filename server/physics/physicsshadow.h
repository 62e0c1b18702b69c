// Physics objects that the game drives itself (a player's hulls), and the
// entities touching an entity's physics object.
#pragma once

#include "engine/ivphysics.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CBaseEntity;

// A physics object of the collision model for the entity, of the named
// surface property (the default one when the name is unknown), with the
// parameters' mass, inertia and damping and the entity as game data; none
// without a model or a level's physics. The model is the caller's.
IPhysicsObject *PhysCreateShadowObject(CBaseEntity *entity, const CPhysCollide *model, const Vector &origin,
	const QAngle &angles, const char *surfaceName, bool isStatic, const PhysObjectParams &params);
// Appends each entity whose physics object touches the entity's physics
// object now, once; answers how many it appended.
int PhysicsContactEntities(CBaseEntity *entity, CUtlVector<CBaseEntity *> &list);
