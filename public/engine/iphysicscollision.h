// The physics engine's collision models ("VPhysicsCollision007").
#pragma once

#include "engine/ivphysics.h"
#include "tier1/vector.h"

#define VPHYSICS_COLLISION_INTERFACE_VERSION "VPhysicsCollision007"

class IPhysicsCollision
{
public:
	// Operations are added as the game code comes to need them.
	// The world box around the collision model placed at the origin with the angles.
	virtual void CollisionModelBounds(const CPhysCollide *model, const Vector &origin, const QAngle &angles,
		Vector *mins, Vector *maxs) = 0;
	// Appended operations answer neutrally unless the physics engine's service overrides them.
	virtual CPhysCollide *BBoxToCollide(const Vector &mins, const Vector &maxs) { return nullptr; } // a box model (DestroyCollide frees it); null for an empty box
	virtual void DestroyCollide(CPhysCollide *model) {}              // frees a model BBoxToCollide made; null is ignored

protected:
	~IPhysicsCollision() = default;
};
