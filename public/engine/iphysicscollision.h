// The physics engine's collision models ("VPhysicsCollision007").
#pragma once

#include "engine/ienginetrace.h"
#include "engine/ivphysics.h"
#include "tier1/vector.h"

#define VPHYSICS_COLLISION_INTERFACE_VERSION "VPhysicsCollision007"

// A model's collision data: its collision parts (convex shapes or groups
// of them) and the key text that describes them ("solid", "fluid",
// "materialtable" blocks; a block's "index" names its part).
struct PhysCollideSet
{
	int solidCount;
	const CPhysCollide *const *solids;
	const char *keyText;
};

// A fluid block of collision text: which part holds the fluid, its surface
// property and how it acts on what floats in it.
struct PhysFluid
{
	int index;
	char surfaceprop[512];
	PhysFluidParams params;
};

// Entries of a "materialtable" block.
#define PHYS_MATERIAL_TABLE_SIZE 128

// The game's handler of the keys of collision text that the parser does not
// know itself, and of a record's defaults.
class IVPhysicsKeyHandler
{
public:
	virtual void ParseKeyValue(void *data, const char *key, const char *value) = 0;
	virtual void SetDefaults(void *data) = 0;

protected:
	~IVPhysicsKeyHandler() = default;
};

// Reads collision text: blocks such as
//     solid { "index" "0" "mass" "50" "surfaceprop" "metal" }
// one after another.
class IVPhysicsKeyParser
{
public:
	virtual const char *GetCurrentBlockName() = 0;   // the name of the next block ("" at the end)
	virtual bool Finished() = 0;
	// Reads the next block into the solid description; keys the parser does
	// not know go to the handler (may be null).
	virtual void ParseSolid(PhysSolid *solid, IVPhysicsKeyHandler *handler) = 0;
	virtual void SkipBlock() = 0;
	// Reads the next block as a fluid (its parameters start at the defaults:
	// surface plane from the part's top, no current, damping 0.01).
	virtual void ParseFluid(PhysFluid *fluid, IVPhysicsKeyHandler *handler) = 0;
	// Reads the next block as a table of PHYS_MATERIAL_TABLE_SIZE surface
	// indices, "slot" "surface index" pairs; slots not named keep their value.
	virtual void ParseSurfaceTable(int *table, IVPhysicsKeyHandler *handler) = 0;
	// Reads the next block as the game's own: the handler sets the record's
	// defaults, then receives every key and value in text order; a nested
	// block arrives as its name (lower case) with an empty value, followed
	// by its keys (blocks nested deeper than four levels are skipped).
	virtual void ParseCustom(void *data, IVPhysicsKeyHandler *handler) = 0;
	// Reads the next block as a "vehicle" block (VehicleParams, ivphysics.h):
	// "wheelsperaxle", "body", "engine" (with "boost"), "steering" and up
	// to two "axle" blocks (with "wheel" and "suspension"); bad values keep
	// the defaults.
	virtual void ParseVehicle(VehicleParams *params, IVPhysicsKeyHandler *handler) { SkipBlock(); }

protected:
	~IVPhysicsKeyParser() = default;
};

class IPhysicsCollision
{
public:
	// Operations are added as the game code comes to need them.
	// The world box around the collision model placed at the origin with the angles.
	virtual void CollisionModelBounds(const CPhysCollide *model, const Vector &origin, const QAngle &angles,
		Vector *mins, Vector *maxs) = 0;
	// The bodies of the operations below answer as a service that has no
	// collision models: none made, nothing measured, nothing hit or drawn.
	virtual CPhysCollide *BBoxToCollide(const Vector &mins, const Vector &maxs) { return nullptr; } // a box model (DestroyCollide frees it); null for an empty box
	virtual void DestroyCollide(CPhysCollide *model) {}              // frees a model BBoxToCollide made; null is ignored
	virtual IVPhysicsKeyParser *VPhysicsKeyParserCreate(const char *text) { return nullptr; }
	virtual void VPhysicsKeyParserDestroy(IVPhysicsKeyParser *parser) {}
	virtual void CollideGetMassCenter(const CPhysCollide *model, Vector *massCenter) { massCenter->Init(); }
	virtual float CollideVolume(const CPhysCollide *model) { return 0.0f; }
	// The model's point farthest along the direction (world space) when it
	// is placed at the origin with the angles; the origin for a null model.
	virtual Vector CollideGetExtent(const CPhysCollide *model, const Vector &origin, const QAngle &angles,
		const Vector &direction)
	{
		return origin;
	}
	// The part of a collision set that the model is (0 for a model of one part).
	virtual int CollideIndex(const CPhysCollide *model) { return 0; }
	// Traces the ray (a line or a swept box) against the one collision model
	// placed at the origin with the angles: the fraction travelled before it
	// hits, the hit surface's normal, contents CONTENTS_SOLID. A trace that
	// starts inside the model is all solid.
	virtual void TraceBox(const CTraceRay &ray, const CPhysCollide *model, const Vector &origin, const QAngle &angles,
		CTraceResult *trace)
	{
		EmptyTraceResult(ray, trace);
	}
	// Traces the first model, placed at the origin with the angles and not
	// moving, against the second one placed at its own: all solid (fraction
	// 0, contents CONTENTS_SOLID) when the two overlap, else nothing hit.
	virtual void TraceCollide(const CPhysCollide *model, const Vector &origin, const QAngle &angles,
		const CPhysCollide *against, const Vector &againstOrigin, const QAngle &againstAngles, CTraceResult *trace)
	{
		EmptyTraceResultAt(origin, trace);
	}
	// Debug drawing: the edges of the collision model's convex pieces (a
	// sphere as three great circles), placed by the matrix (model space to
	// world), as one frame's lines of the engine's debug overlay in the
	// colour (alpha is not used by lines).
	virtual void DrawCollideDebug(const CPhysCollide *model, const Matrix3x4 &collideToWorld, int r, int g, int b,
		int a)
	{
	}
	// Virtual terrain: collision meshes the engine builds itself for map
	// surfaces that have no collision part of their own (displacements).
	virtual bool SupportsVirtualTerrain() { return false; }
	// Prints what the service knows of its virtual terrain.
	virtual void OutputVirtualTerrainInfo() {}

protected:
	~IPhysicsCollision() = default;
};
