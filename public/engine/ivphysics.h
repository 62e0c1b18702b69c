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

class IPhysicsObject;

// The contacts of one physics object at the moment it was taken, walked one
// by one: while IsValid, read the current contact, then NextContact.
class IPhysicsContactSnapshot
{
public:
	virtual bool IsValid() const = 0;                              // a current contact remains
	virtual IPhysicsObject *GetOtherObject() const = 0;           // the object on the other side
	virtual void GetContactPoint(Vector &point) const = 0;         // where they touch
	virtual void GetSurfaceNormal(Vector &normal) const = 0;       // unit normal, pointing from this object to the other
	virtual float GetNormalForce() const = 0;                      // the force along the normal
	virtual void NextContact() = 0;

protected:
	~IPhysicsContactSnapshot() = default;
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
	// Appended operations answer neutrally unless the physics engine's object overrides them.
	virtual void Wake() {}                                          // takes part in the simulation again
	virtual void Sleep() {}                                         // stops moving until woken
	virtual void EnableMotion(bool enable) {}                       // false freezes it where it is
	virtual bool IsMotionEnabled() const { return false; }          // not frozen
	virtual float GetMass() const { return 0.0f; }                  // kilograms
	virtual void SetMass(float mass) {}                             // kilograms (above 0)
	virtual void SetGameData(void *data) {}                         // what the game attaches (the owning entity)
	virtual uint16 GetGameFlags() const { return 0; }               // the game's flag word
	virtual void SetGameFlags(uint16 flags) {}
	virtual uint16 GetCallbackFlags() const { return 0; }           // the game's callback-flag word
	virtual void SetCallbackFlags(uint16 flags) {}
	virtual void AddVelocity(const Vector *velocity, const Vector *angularVelocity) {} // adds world velocity and local angular velocity (either may be null)
	virtual void LocalToWorldVector(Vector *world, const Vector &local) const { *world = local; } // a direction in its space turned into the world's
	virtual void SetShadow(float maxSpeed, float maxAngularSpeed, bool allowTranslation, bool allowRotation) {} // makes it a shadow object that follows a target
	virtual void UpdateShadow(const Vector &origin, const QAngle &angles, bool tempDisableGravity, float timeOffset) {} // the shadow's new target, reached in timeOffset seconds (0: the next step)
	virtual int GetMaterialIndex() const { return 0; }             // its surface property (index into the surface properties)
	virtual IPhysicsContactSnapshot *CreateContactSnapshot() { return nullptr; } // its current contacts (null: none); give it back with DestroyContactSnapshot
	virtual void DestroyContactSnapshot(IPhysicsContactSnapshot *snapshot) {}

protected:
	~IPhysicsObject() = default;
};

// The parameters of a new physics object.
struct PhysObjectParams
{
	const Vector *massCenterOverride;  // local mass centre, or null for the shape's own
	float mass;                        // kilograms
	float inertia;
	float damping;                     // linear velocity lost per second (fraction)
	float rotdamping;                  // angular velocity lost per second (fraction)
	float rotInertiaLimit;
	const char *pName;                 // a name for reports
	void *pGameData;                   // the owning entity
	float volume;                      // cubic units; 0 for the shape's own
	float dragCoefficient;
	bool enableCollisions;
};

// A solid of a model's collision data: which part, its names, and the
// parameters of the object made from it.
struct PhysSolid
{
	int index;                         // the collision part of the model's collision data
	char name[512];
	char parent[512];
	char surfaceprop[512];             // surface-property name ("" for the default)
	Vector massCenterOverride;
	PhysObjectParams params;
};

// One level's rigid-body simulation.
class IPhysicsEnvironment
{
public:
	virtual void SetGravity(const Vector &gravity) = 0;            // units per second squared
	virtual void GetGravity(Vector *gravity) const = 0;
	virtual void SetSimulationTimestep(float timestep) = 0;        // the longest internal step (seconds)
	virtual float GetSimulationTimestep() const = 0;
	virtual void Simulate(float deltaTime) = 0;                    // advances every awake movable object
	virtual bool IsInSimulation() const = 0;                       // inside Simulate
	// A movable (CreatePolyObject) or immovable object of the collision model
	// (copied) at the origin and angles; null when the model is null.
	virtual IPhysicsObject *CreatePolyObject(const CPhysCollide *model, int materialIndex, const Vector &origin,
		const QAngle &angles, PhysObjectParams *params) = 0;
	virtual IPhysicsObject *CreatePolyObjectStatic(const CPhysCollide *model, int materialIndex,
		const Vector &origin, const QAngle &angles, PhysObjectParams *params) = 0;
	virtual void DestroyObject(IPhysicsObject *object) = 0;        // null is ignored
	virtual int GetActiveObjectCount() const = 0;                  // awake movable objects
	virtual void GetActiveObjects(IPhysicsObject **outputList) const = 0; // room for GetActiveObjectCount entries

protected:
	~IPhysicsEnvironment() = default;
};

// A table of unordered pairs of objects (entities or physics objects, by
// address): the pairs that must not collide, or that travel together.
// Adding a pair twice keeps one; the two orders are the same pair.
class IPhysicsObjectPairHash
{
public:
	virtual void AddObjectPair(void *object0, void *object1) = 0;
	virtual void RemoveObjectPair(void *object0, void *object1) = 0;
	virtual bool IsObjectPairInHash(void *object0, void *object1) = 0;
	virtual void RemoveAllPairsForObject(void *object) = 0;
	// Whether the object is in any pair.
	virtual bool IsObjectInHash(void *object) = 0;
	// The number of objects paired with the object, and up to maxCount of
	// them (in the order their pairs were added); the count written.
	virtual int GetPairCountForObject(void *object) = 0;
	virtual int GetPairListForObject(void *object, int maxCount, void **objectList) = 0;

protected:
	~IPhysicsObjectPairHash() = default;
};

// The physics engine: creates and destroys environments and pair tables.
class IPhysics
{
public:
	virtual IPhysicsEnvironment *CreateEnvironment() = 0;
	virtual void DestroyEnvironment(IPhysicsEnvironment *environment) = 0; // destroys its objects too
	virtual IPhysicsObjectPairHash *CreateObjectPairHash() = 0;
	virtual void DestroyObjectPairHash(IPhysicsObjectPairHash *hash) = 0;   // null is ignored

protected:
	~IPhysics() = default;
};
