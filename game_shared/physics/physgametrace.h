// What the physics engine asks of the game besides collisions, and small
// questions the game asks of an object's current contacts:
// - the game trace (g_PhysGameTrace) the engine's vehicle controllers use
//   for their wheel rays and water tests;
// - contact queries over an object's contact snapshot: stopping an object
//   with its friction cleared, sliding a velocity along the contacts that
//   cannot give way, and whether the object touches anything on one side.
#pragma once

#include "engine/ivphysics.h"

class CPhysicsGameTrace : public IPhysicsGameTrace
{
public:
	// Solid, window, grate, movable and character contents (0x200400B),
	// passing over the vehicle's entity, collision group 0.
	void TraceVehicleRay(const CTraceRay &ray, IPhysicsObject *vehicle, CTraceResult *trace) override;
	// The same with water and slime (0x200403B).
	void TraceVehicleRayWithWater(const CTraceRay &ray, IPhysicsObject *vehicle, CTraceResult *trace) override;
	// The point's contents hold water, slime or the water mask's other bit
	// (0x4030).
	bool IsPointInWater(const Vector &point) override;
};

// The one object the engine is handed with every vehicle controller.
extern CPhysicsGameTrace g_PhysGameTrace;

// Stops the object (velocity and angular velocity zero) and clears and
// recomputes the friction of each of its contacts.
void PhysClearVelocityAndFriction(IPhysicsObject *object);
// Slides the velocity along every contact with an object that cannot move
// or is heavier than the mass limit: the part into the contact's normal
// goes, and (when the angular output is wanted) only the spin about that
// normal stays. Either output may be null.
void PhysComputeContactSlide(IPhysicsObject *object, const Vector &velocity, const Vector &angularVelocity,
	Vector *outVelocity, Vector *outAngularVelocity, float massLimit);
// Whether a contact with another owner's object has a normal along the
// direction (positive dot product).
bool PhysHasContactInDirection(IPhysicsObject *object, const Vector &direction);
