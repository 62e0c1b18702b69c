// Creating and destroying physics objects: the server describes to the
// physics engine what to simulate. Every object is made in the running
// level's environment (g_pPhysicsEnvironment) with the entity as its game
// data; without an environment (no physics engine, or no level) nothing is
// made and the answer is none.
//
// Model collision data here is the engine's collision model of the model
// (the model information's lookup); a model has one solid, part 0, whose
// description is the default one. Objects made from a model or a box are
// recorded with the physics save/restore manager so that saved games can
// make them again; destroying an object forgets it.
#pragma once

#include "engine/ivphysics.h"
#include "tier1/vector.h"

class CBaseEntity;

// The default object parameters: no mass-centre override, mass 1, inertia 1,
// damping 0.1, rotational damping 0.1, rotational inertia limit 0.05, name
// "DEFAULT", no game data, volume 0, drag 1, collisions enabled.
extern const PhysObjectParams PhysDefaultObjectParams;

// The default parameters with mass 85, inertia 1e24 and surface "default".
void PhysInitDefaultBoxSolid(PhysSolid &solid);
// The solid of the model: the default parameters, collisions enabled, the
// entity as game data and the entity's model path as name. False (the
// record still filled) when the model has no collision model.
bool PhysParseFirstModelSolid(PhysSolid &solid, CBaseEntity *entity, int modelIndex);

// A movable object from the model's collision model (the first solid when
// none is given); none when the model has none.
IPhysicsObject *PhysCreateModelObject(CBaseEntity *entity, int modelIndex, const Vector &origin,
	const QAngle &angles, PhysSolid *solid);
// The same, immovable, always with the model's first solid.
IPhysicsObject *PhysCreateStaticModelObject(CBaseEntity *entity, int modelIndex, const Vector &origin,
	const QAngle &angles);
// An object of a collision model (the default box solid when none is given),
// named for reports.
IPhysicsObject *PhysCreateCustomObject(CBaseEntity *entity, const CPhysCollide *model, const Vector &origin,
	const QAngle &angles, const char *name, bool isStatic, PhysSolid *solid);
// A box object (surface "flesh", volume the box's) at the origin, turned by
// the angles or axis-aligned.
IPhysicsObject *PhysCreateBoxObject(CBaseEntity *entity, const Vector &mins, const Vector &maxs,
	const Vector &origin, const QAngle &angles, bool isStatic);
IPhysicsObject *PhysCreateAxisBoxObject(CBaseEntity *entity, const Vector &mins, const Vector &maxs,
	const Vector &origin, bool isStatic);
// Clears the object's game data and destroys it in the environment; none is
// ignored.
void PhysDestroyObject(IPhysicsObject *object, CBaseEntity *entity);
// A box collision model (give it back with g_pCollisionModels->DestroyCollide).
CPhysCollide *PhysCreateBoxCollide(const Vector &mins, const Vector &maxs);
// The world's static object, from the collision model of model index 1 with
// the default parameters and the world entity as game data; none without.
IPhysicsObject *PhysCreateWorldObject(CBaseEntity *world);
// The handler of constraint events (no constraints are made yet: it records
// how many broke).
class IPhysicsConstraintEvent *PhysConstraintEvents();
int PhysConstraintsBroken();
