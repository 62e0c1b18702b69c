// The physics engine ("VPhysics031"): the objects it simulates.
#pragma once

#include "tier0/platform.h"
#include "tier1/vector.h"

#define VPHYSICS_INTERFACE_VERSION "VPhysics031"

// A collision model of the physics engine (opaque to the game).
class CPhysCollide;

// Drives a shadow object towards a target place.
class IPhysicsShadowController
{
public:
	virtual void GetTargetPosition(Vector *origin, QAngle *angles) = 0;  // the place it drives the shadow to

protected:
	~IPhysicsShadowController() = default;
};

// One simulated physics object.
class IPhysicsObject
{
public:
	// Operations are added as the game code comes to need them.
	virtual bool IsAsleep() const = 0;                              // the object sleeps (does not move)
	virtual const CPhysCollide *GetCollisionModel() const = 0;      // its collision model, or null
	virtual float GetSphereRadius() const = 0;                      // the radius of a sphere object, 0 for other shapes
	virtual bool IsStatic() const = 0;                              // immovable world geometry
	virtual bool IsMoveable() const = 0;                            // takes part in the simulation (not static or frozen)
	virtual void *GetGameData() const = 0;                          // what the game attached (the owning entity), or null
	virtual void GetPosition(Vector *origin, QAngle *angles) const = 0;                  // where it is (either may be null)
	virtual void SetPosition(const Vector &origin, const QAngle &angles, bool teleport) = 0; // moves it; a teleport keeps no motion
	virtual void SetVelocity(const Vector *velocity, const Vector *angularVelocity) = 0;   // null leaves that part unchanged
	virtual IPhysicsShadowController *GetShadowController() const = 0; // the controller of a shadow object, else null
	virtual bool GetShadowPosition(Vector *origin, QAngle *angles) const = 0;          // where its shadow is; false without one
	virtual bool GetContactPoint(Vector *point, IPhysicsObject **other) const = 0;     // an object it touches; false for none
	virtual void RecheckCollisionFilter() = 0;                      // reads the owner's collision rules again
	virtual void GetVelocity(Vector *velocity, Vector *angularVelocity) const = 0;     // linear and angular (either may be null)

protected:
	~IPhysicsObject() = default;
};
