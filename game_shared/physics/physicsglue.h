// The game's side of the physics engine, for both libraries: loading the
// surface properties, the defaults of "solid" blocks, and creating and
// destroying physics objects. Every object is made in the library's running
// environment (the level's on the server, the client's own on the client;
// "sharedphysics.h" names it) with the entity as its game data; without an
// environment (no physics engine, or no level) nothing is made and the
// answer is none.
//
// A model's collision data is the engine's (the model information's
// lookup): collision parts and key text whose "solid" blocks describe them
// (which part, surface property, mass, damping, contents). Objects made from
// a model or a box are recorded with the physics save/restore manager so
// that saved games can make them again; destroying an object forgets it.
#pragma once

#include "engine/iphysicscollision.h"
#include "engine/ivphysics.h"
#include "tier1/vector.h"

class CBaseEntity;
class IFileSystem;
class IPhysicsSurfaceProps;

// The manifest that lists the surface-property scripts, read under "GAME".
#define SURFACEPROP_MANIFEST_FILE "scripts/surfaceproperties_manifest.txt"

// Hands every script the manifest lists to the surface-property parser, in
// order: each root entry named "file" (any case) names one script; another
// name warns "surfaceprops::Init:  Manifest '%s' with bogus file type '%s',
// expecting 'file'\n" and is skipped. A manifest that cannot be read is the
// fatal error "Unable to load manifest file '%s'\n".
void LoadSurfacePropertyManifest(IPhysicsSurfaceProps *surfaceProps, IFileSystem *fileSystem);
// Reads one script whole and hands it to the parser; a script that cannot
// be opened is the fatal error "Unable to load surface prop file '%s'
// (referenced by manifest file '%s')\n".
void LoadSurfacePropertyFile(const char *path, IPhysicsSurfaceProps *surfaceProps, IFileSystem *fileSystem);

// The key handler of "solid" blocks: before a block it sets the default
// object parameters and contents 1; a "contents" key sets the contents.
class CSolidSetDefaults final : public IVPhysicsKeyHandler
{
public:
	void ParseKeyValue(void *data, const char *key, const char *value) override;
	void SetDefaults(void *data) override;
	// The contents of the last solid parsed.
	int m_nContents = 1;
};
extern CSolidSetDefaults g_SolidSetup;

// The default object parameters: no mass-centre override, mass 1, inertia 1,
// damping 0.1, rotational damping 0.1, rotational inertia limit 0.05, name
// "DEFAULT", no game data, volume 0, drag 1, collisions enabled.
extern const PhysObjectParams PhysDefaultObjectParams;

// The default parameters with mass 85, inertia 1e24 and surface "default".
void PhysInitDefaultBoxSolid(PhysSolid &solid);
// The "solid" block of the collision data whose index is solidIndex (the
// first for -1); false (the record holding the defaults) without one. The
// record then gets collisions enabled, the entity as game data and the
// entity's model path as name.
bool PhysParseSolidFromCollide(PhysSolid &solid, CBaseEntity *entity, const PhysCollideSet *collide, int solidIndex);
// The same for the model's collision data; false when it has none.
bool PhysParseModelSolid(PhysSolid &solid, CBaseEntity *entity, int modelIndex, int solidIndex);
bool PhysParseFirstModelSolid(PhysSolid &solid, CBaseEntity *entity, int modelIndex);

// A movable object from the part of the model's collision data that the
// solid names (the first solid when none is given); none when the model has
// no collision data or solid. A brush model's contents are set on it (with
// solid added to water, slime or movable contents).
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
// A movable sphere of the radius at the origin, of the solid's surface
// property and parameters, with the entity as game data.
IPhysicsObject *PhysCreateSphereObject(CBaseEntity *entity, float radius, const Vector &origin, PhysSolid &solid);
// Clears the object's game data, removes every entity collision pair that
// holds it (and those that hold the entity, when it is marked for removal)
// and destroys it in the environment; none is ignored.
void PhysDestroyObject(IPhysicsObject *object, CBaseEntity *entity);

// The collision solver's answer (1 collide, 0 not) for two physics objects
// of one entity: 0 when either carries the no-self-collisions game flag
// (0x8000); otherwise what the collision set of the entity's model says, and
// 1 without one.
int PhysEntitySelfCollision(CBaseEntity *entity, IPhysicsObject *object0, IPhysicsObject *object1);
// A box collision model (give it back with g_pCollisionModels->DestroyCollide).
CPhysCollide *PhysCreateBoxCollide(const Vector &mins, const Vector &maxs);
// The world's static objects from its collision data (model index 1's, for
// the level): part 0, then an object for each further "solid" or
// "staticsolid" block's part and a fluid for each "fluid" block's; a
// "materialtable" block goes to the surface properties; a "virtualterrain"
// block, or a solid without its part, asks for virtual terrain. Answers the
// first object (none without collision data).
IPhysicsObject *PhysCreateWorldObjects(CBaseEntity *world, const PhysCollideSet *collide,
	const PhysObjectParams &defaults);
// A static object for each model (index 0 .. 2047) of which the
// engine's model information has a virtual-terrain collision model. The
// world calls it when its collision data asks for virtual terrain and the
// engine supports it.
void PhysCreateVirtualTerrain(CBaseEntity *world, const PhysObjectParams &defaults);
