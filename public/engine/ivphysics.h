// The physics engine ("VPhysics031"): the objects it simulates.
#pragma once

#include "tier0/platform.h"
#include "tier1/interface.h"
#include "tier1/matrix3x4.h"
#include "tier1/vector.h"

#define VPHYSICS_INTERFACE_VERSION "VPhysics031"

// A collision model of the physics engine (opaque to the game).
class CPhysCollide;

// Drives a shadow object towards a target place.
class IPhysicsShadowController
{
public:
	virtual void GetTargetPosition(Vector *origin, QAngle *angles) = 0;  // the place it drives the shadow to
	// Appended operations: without the physics engine's own, a controller is never pushed off its
	// way, gives no impulse, never teleports and is never marked physically controlled.
	// Collisions may push the shadow off its way (translation or rotation
	// allowed), or it was marked physically controlled.
	virtual bool IsPhysicallyControlled() const { return false; }
	// Marks the shadow as driven by its owner's physics (a bone follower's);
	// IsPhysicallyControlled answers true from then on.
	virtual void SetPhysicallyControlled(bool controlled) {}
	// The velocity change (units per second) the controller gave it in the last step.
	virtual void GetLastImpulse(Vector *impulse) const { impulse->Init(); }
	// Farther than this (units) from its target, the shadow is put there at once instead of
	// being driven; 0 (or a value that is not a positive number) never teleports it.
	virtual void SetTeleportDistance(float distance) {}

protected:
	~IPhysicsShadowController() = default;
};

class IPhysicsObject;

// The game's side of a player controller: asked, before the controller
// pushes a movable object, whether it may (0: the player stops against it).
class IPhysicsPlayerControllerEvent
{
public:
	virtual int ShouldMoveTo(IPhysicsObject *object, const Vector &position) = 0;

protected:
	~IPhysicsPlayerControllerEvent() = default;
};

// Drives a player's shadow object towards where the player's movement put
// the player: the shadow follows a target place and arrives in a given time,
// no faster than the given velocity (per axis) allows, carried along by the
// object it stands on; it pushes movable objects up to a mass limit, and
// never faster than a push-speed limit. The controller does not turn its
// object.
class IPhysicsPlayerController
{
public:
	// A new target: the place, the velocity whose components (as sizes) are
	// the speed limits on each axis, the seconds until it is to be reached,
	// whether the player stands on the ground and the object it stands on
	// (none, or one whose velocity carries the shadow). A target that is not
	// finite is refused.
	virtual void Update(const Vector &position, const Vector &velocity, float secondsToArrival, bool onground,
		IPhysicsObject *ground) = 0;
	virtual void SetEventHandler(IPhysicsPlayerControllerEvent *handler) = 0;
	// The shadow touches a movable object now.
	virtual bool IsInContact() = 0;
	// Moves the controller to another object (none stops it).
	virtual void SetObject(IPhysicsObject *object) = 0;
	virtual IPhysicsObject *GetObject() = 0;
	// Where the shadow is; answers how many simulation steps moved it since
	// the last call (0: it has not moved).
	virtual int GetShadowPosition(Vector *position, QAngle *angles) = 0;
	// Lifts the shadow by the height (a step climbed by the movement).
	virtual void StepUp(float height) = 0;
	// Lets go of the ground: the ground object no longer carries the shadow
	// until the next Update names one.
	virtual void Jump() = 0;
	virtual void GetShadowVelocity(Vector *velocity) = 0;
	// The velocity change contacts gave the shadow in the last step.
	virtual void GetLastImpulse(Vector *impulse) = 0;
	// Kilograms; heavier movable objects are not pushed.
	virtual void SetPushMassLimit(float maxPushMass) = 0;
	// Inches per second.
	virtual void SetPushSpeedLimit(float maxPushSpeed) = 0;
	virtual float GetPushMassLimit() = 0;
	virtual float GetPushSpeedLimit() = 0;

protected:
	~IPhysicsPlayerController() = default;
};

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
	// Appended operations do nothing unless the physics engine's snapshot overrides them.
	virtual void ClearFrictionForce() {}                           // the current contact holds no friction force
	virtual void RecomputeFriction() {}                            // the current contact finds its friction anew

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
	virtual void SetPosition(const Vector &origin, const QAngle &angles, bool teleport) = 0; // moves it; a teleport keeps no motion, and a shadow holds the new place until its next target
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
	virtual uint16 GetGameIndex() const { return 0; }                // the game's number of the object within its entity
	virtual void SetGameIndex(uint16 index) {}
	virtual uint32 GetContents() const { return 0; }                // the contents bits it collides as
	virtual void SetContents(uint32 contents) {}
	virtual bool IsTrigger() const { return false; }                // reports overlaps instead of colliding
	virtual void BecomeTrigger() {}                                 // stops colliding; objects entering and leaving it are reported
	virtual void RemoveTrigger() {}                                 // collides again
	virtual bool IsFluid() const { return false; }                  // a fluid volume
	virtual bool IsAttachedToConstraint(bool externalOnly) const { return false; }
	virtual void SetMaterialIndex(int materialIndex) {}
	// Drag the object meets moving along a unit direction, and turning about
	// a unit axis (per unit of speed, per unit of air or fluid density).
	virtual float CalculateLinearDrag(const Vector &direction) const { return 0.0f; }
	virtual float CalculateAngularDrag(const Vector &axis) const { return 0.0f; }
	virtual void ApplyForceCenter(const Vector &impulse) {}          // a linear impulse through the mass centre (kg in/s)
	virtual void ApplyTorqueCenter(const Vector &angularImpulse) {}  // an angular impulse about its local axes (kg deg/s)
	virtual float GetInertiaScale() const { return 1.0f; }
	virtual const char *GetName() const { return ""; }               // the name it was made with
	virtual float GetInvMass() const { const float m = GetMass(); return m > 0.0f ? 1.0f / m : 0.0f; } // 1 / mass; 0 for immovable objects
	virtual Vector GetInertia() const { return Vector(1.0f, 1.0f, 1.0f); } // principal moments of inertia in its own space
	virtual void RemoveShadowController() {}                        // a shadow object becomes an ordinary one
	virtual void EnableGravity(bool enable) {}                      // false: the environment's gravity no longer pulls it
	virtual void EnableCollisions(bool enable) {}                   // false: it meets nothing (objects pass through it)
	virtual bool IsCollisionEnabled() const { return true; }
	virtual void ApplyForceOffset(const Vector &impulse, const Vector &worldPosition) {} // a linear impulse at a world point (also turns it)
	// Splits a force (or impulse) at a world point into the part through the
	// mass centre (world) and the turn it adds (local axes, in the units
	// ApplyTorqueCenter takes): ApplyForceOffset(f, p) acts as
	// ApplyForceCenter(centre) with ApplyTorqueCenter(torque).
	virtual void CalculateForceOffset(const Vector &force, const Vector &worldPosition, Vector *centreForce,
		Vector *centreTorque) const
	{
		*centreForce = force;
		*centreTorque = Vector(0.0f, 0.0f, 0.0f);
	}
	// Linear and rotational damping (either may be null: that one is left
	// as it is); negative or non-finite values are taken as 0.
	virtual void SetDamping(const float *speed, const float *rot) {}
	virtual void GetDamping(float *speed, float *rot) const
	{
		if (speed)
			*speed = 0.0f;
		if (rot)
			*rot = 0.0f;
	}
	// The object turns only about one of its own axes (0, 1 or 2) through
	// its mass centre; RemoveHinged frees it again.
	virtual void BecomeHinged(int localAxis) {}
	virtual void RemoveHinged() {}
	virtual bool IsHinged() const { return false; }
	// Points and directions between its space and the world's.
	virtual void WorldToLocalVector(Vector *local, const Vector &world) const { *local = world; }
	virtual void LocalToWorld(Vector *world, const Vector &local) const { *world = local; }
	virtual void WorldToLocal(Vector *local, const Vector &world) const { *local = world; }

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

// What the engine reports of one contact while it simulates.
class IPhysicsCollisionData
{
public:
	virtual void GetSurfaceNormal(Vector &normal) = 0;  // unit, pointing from the event's object 0 towards object 1
	virtual void GetContactPoint(Vector &point) = 0;
	virtual void GetContactSpeed(Vector &speed) = 0;    // velocity of object 1 relative to object 0 at the point

protected:
	~IPhysicsCollisionData() = default;
};

// The engine's record of a collision between two objects.
struct PhysCollisionEvent
{
	IPhysicsObject *pObjects[2];
	int surfaceProps[2];
	int isCollision;          // the pair collided (0 once the game turned it off)
	int isShadowCollision;    // a shadow object took part
	float deltaCollisionTime; // seconds since the pair's previous collision
	float collisionSpeed;     // closing speed along the normal (units per second)
	IPhysicsCollisionData *pInternalData;
};

// How a fluid acts on what enters it.
struct PhysFluidParams
{
	Vector surfaceNormal;     // the surface n . x = dist, n pointing up out of the fluid
	float surfaceDist;
	Vector currentVelocity;   // the flow (units per second)
	float damping;            // velocity lost per second inside (fraction)
	float torqueFactor;
	float viscosityFactor;
	void *pGameData;
	bool useAerodynamics;
	int contents;
};

// A volume of fluid (water) that objects float in.
class IPhysicsFluidController
{
public:
	virtual void *GetGameData() const = 0;
	virtual void GetSurfacePlane(Vector *normal, float *dist) const = 0;  // the surface n . x = d, n pointing up out of the fluid
	virtual float GetDensity() const = 0;                                  // kg/m^3
	virtual int GetContents() const = 0;
	// Wakes every object asleep in the fluid (the fluid's surface moved).
	virtual void WakeAllSleepingObjects() {}

protected:
	~IPhysicsFluidController() = default;
};

// The game's handler of what happens while the engine simulates.
class IPhysicsCollisionEvent
{
public:
	virtual void OnBeforeCollision(PhysCollisionEvent *event) = 0;   // a pair's first contact, before it is solved
	virtual void OnAfterCollision(PhysCollisionEvent *event) = 0;    // the same contact after the solve
	virtual void OnFriction(IPhysicsObject *object, float energy, int surfaceProps, int surfacePropsHit,
		IPhysicsCollisionData *data) = 0;                            // the object slides over a contact
	virtual void OnStartTouch(IPhysicsObject *object0, IPhysicsObject *object1, IPhysicsCollisionData *data) = 0;
	virtual void OnEndTouch(IPhysicsObject *object0, IPhysicsObject *object1, IPhysicsCollisionData *data) = 0;
	virtual void OnFluidStartTouch(IPhysicsObject *object, IPhysicsFluidController *fluid) = 0;
	virtual void OnFluidEndTouch(IPhysicsObject *object, IPhysicsFluidController *fluid) = 0;
	virtual void OnAfterSimulationFrame() = 0;                       // after each internal sub-step
	virtual void OnObjectEnterTrigger(IPhysicsObject *trigger, IPhysicsObject *object) = 0;
	virtual void OnObjectLeaveTrigger(IPhysicsObject *trigger, IPhysicsObject *object) = 0;

protected:
	~IPhysicsCollisionEvent() = default;
};

struct CTraceRay;
struct CTraceResult;

// The game's traces for the engine's vehicle controllers: the engine hands
// each controller the game's object and calls it while it simulates.
class IPhysicsGameTrace
{
public:
	// A ray against solid things (not water), passing over the vehicle.
	virtual void TraceVehicleRay(const CTraceRay &ray, IPhysicsObject *vehicle, CTraceResult *trace) = 0;
	// The same, stopping at water and slime too.
	virtual void TraceVehicleRayWithWater(const CTraceRay &ray, IPhysicsObject *vehicle, CTraceResult *trace) = 0;
	virtual bool IsPointInWater(const Vector &point) = 0;

protected:
	~IPhysicsGameTrace() = default;
};

// The game's rules on which objects collide.
class IPhysicsCollisionSolver
{
public:
	// 1 when the pair may collide. The engine keeps the answer for the pair
	// until either object's RecheckCollisionFilter.
	virtual int AllowCollision(IPhysicsObject *object0, IPhysicsObject *object1, void *gameData0, void *gameData1) = 0;
	// The pair is deeply inside each other; the engine separates it itself.
	virtual int AllowPenetrationSolve(IPhysicsObject *object0, IPhysicsObject *object1, void *gameData0,
		void *gameData1, float dt) = 0;
	virtual int AllowFreeze(IPhysicsObject *object) = 0;
	// The step's budget of collision checks is spent after done checks: how
	// many more may be made.
	virtual int ExtraCollisionChecks(int done) = 0;

protected:
	~IPhysicsCollisionSolver() = default;
};

class IPhysicsObjectEvent
{
public:
	virtual void OnObjectWake(IPhysicsObject *object) = 0;
	virtual void OnObjectSleep(IPhysicsObject *object) = 0;

protected:
	~IPhysicsObjectEvent() = default;
};

class IPhysicsConstraint;

// Constraint breaks: once for each constraint that went past its force or
// torque limit (it is switched off before the call).
class IPhysicsConstraintEvent
{
public:
	virtual void ConstraintBroken(IPhysicsConstraint *constraint) = 0;

protected:
	~IPhysicsConstraintEvent() = default;
};

// Which parts of one model collide with each other.
class IPhysicsCollisionSet
{
public:
	virtual void EnableCollisions(int index0, int index1) = 0;
	virtual void DisableCollisions(int index0, int index1) = 0;
	virtual bool ShouldCollide(int index0, int index1) = 0;

protected:
	~IPhysicsCollisionSet() = default;
};

// A joint between two objects (a ragdoll's joint to its parent element, a
// hinge, a slider ...).
class IPhysicsConstraint
{
public:
	virtual IPhysicsObject *GetReferenceObject() const = 0;  // the first object it was made with
	virtual IPhysicsObject *GetAttachedObject() const = 0;   // the second
	// Appended operations do nothing unless the physics engine's constraint overrides them.
	virtual void Activate() {}                               // acts again (after Deactivate)
	virtual void Deactivate() {}                             // stops acting; it stays until destroyed
	virtual bool IsActive() const { return false; }
	virtual void SetGameData(void *data) {}                  // what the game attached (the owning entity)
	virtual void *GetGameData() const { return nullptr; }
	// A hinge's motor: drives its turn at rotSpeed (degrees per second) with
	// at most maxTorque (kg deg/s^2, as ApplyTorqueCenter's units per second).
	virtual void SetAngularMotor(float rotSpeed, float maxTorque) {}
	// A slider's motor: drives its slide at speed (inches per second) with at
	// most maxForce (kg in/s^2).
	virtual void SetLinearMotor(float speed, float maxForce) {}

protected:
	~IPhysicsConstraint() = default;
};

// Joints solved together (a ragdoll's), with an error state when they
// stay stretched beyond their tolerance.
class IPhysicsConstraintGroup
{
public:
	virtual void Activate() = 0;                 // its joints start acting
	virtual bool IsInErrorState() = 0;           // stretched too long
	virtual void ClearErrorState() = 0;

protected:
	~IPhysicsConstraintGroup() = default;
};

// When a constraint breaks: above the force it holds (kilograms: the
// weight of that mass under 9.81 m/s^2) or the torque (the same weight at
// one metre); 0 for no limit. Mass scales weigh each side in the solve.
struct ConstraintBreakParams
{
	float strength;
	float forceLimit;
	float torqueLimit;
	float bodyMassScale[2];
	bool isActive;
};

// A hinge: the attached object turns against the reference about the axis
// through the world position (both as they are now); limits (degrees, both
// 0: free), a motor (degrees per second) and the friction torque that
// resists turning.
struct HingeParams
{
	Vector worldPosition;
	Vector worldAxisDirection;
	float minRotation;
	float maxRotation;
	float angularVelocity;
	float torque;
	ConstraintBreakParams constraint;
};

// A weld: the attached object keeps its placement in the reference's space
// (the transform takes the attached object's space to the reference's).
struct FixedParams
{
	Matrix3x4 attachedRefXform;
	ConstraintBreakParams constraint;
};

// A slider: the attached object keeps its turn against the reference and
// slides along the axis (reference space) between the limits (inches from
// where it is now; both 0: free), with friction and a motor.
struct SlidingParams
{
	Matrix3x4 attachedRefXform;
	Vector slideAxisRef;
	float limitMin;
	float limitMax;
	float friction;
	float velocity;
	ConstraintBreakParams constraint;
};

// A pulley: a rope from a point of each object (object space) over its
// pulley point (world); |p0 - pulley0| + gearRatio |p1 - pulley1| stays at
// most the total length (exactly with isRigid).
struct PulleyParams
{
	ConstraintBreakParams constraint;
	Vector pulleyPosition[2];
	Vector objectPosition[2];
	float totalLength;
	float gearRatio;
	bool isRigid;
};

// A length: the two points (object space) stay between the minimum and the
// total length apart.
struct LengthParams
{
	ConstraintBreakParams constraint;
	Vector objectPosition[2];
	float totalLength;
	float minLength;
};

// A ball and socket: the two points (object space) stay one.
struct BallSocketParams
{
	Vector constraintPosition[2];
	ConstraintBreakParams constraint;
};

// A spring between two objects: a force along the line between its two
// points, constant x (distance - natural length) plus damping x the speed
// at which the points part, pulling them together when stretched and (unless
// onlyStretch) pushing them apart when compressed; relativeDamping damps the
// rest of their relative motion. Either object may be static (the world).
struct SpringParams
{
	float constant;          // force per inch of stretch (kg in/s^2 per in)
	float naturalLength;     // inches
	float damping;           // force per inch per second of parting speed
	float relativeDamping;   // fraction of the relative velocity removed per second
	Vector startPosition;    // world positions (object space with useLocalPositions)
	Vector endPosition;
	bool useLocalPositions;
	bool onlyStretch;
};

class IPhysicsSpring
{
public:
	// Its two points in world space, where the objects are now.
	virtual void GetEndpoints(Vector *start, Vector *end) const = 0;
	virtual void SetSpringConstant(float constant) = 0;
	virtual void SetSpringDamping(float damping) = 0;
	virtual void SetSpringLength(float length) = 0;
	virtual IPhysicsObject *GetStartObject() const = 0;   // null once the object is gone
	virtual IPhysicsObject *GetEndObject() const = 0;

protected:
	~IPhysicsSpring() = default;
};

class IPhysicsMotionController;

// A motion controller's handler: each sub-step, for each awake object of
// the controller, fills linear and angular (degrees) and answers how they
// act over the step of deltaTime seconds.
class IMotionEvent
{
public:
	enum simresult_e
	{
		SIM_NOTHING = 0,
		SIM_LOCAL_ACCELERATION,   // in the object's own space
		SIM_LOCAL_FORCE,
		SIM_GLOBAL_ACCELERATION,  // in the world's space
		SIM_GLOBAL_FORCE,
	};
	virtual simresult_e Simulate(IPhysicsMotionController *controller, IPhysicsObject *object, float deltaTime,
		Vector &linear, Vector &angular) = 0;

protected:
	~IMotionEvent() = default;
};

// The objects one handler moves. Controllers run before each sub-step in
// the order of their priority (higher first), then of their creation.
class IPhysicsMotionController
{
public:
	enum priority_t
	{
		LOW_PRIORITY = 0,
		MEDIUM_PRIORITY = 1,
		HIGH_PRIORITY = 2,
	};
	virtual void SetEventHandler(IMotionEvent *handler) = 0;
	// checkIfAlreadyAttached: an object already held is not added twice.
	virtual void AttachObject(IPhysicsObject *object, bool checkIfAlreadyAttached) = 0;
	virtual void DetachObject(IPhysicsObject *object) = 0;
	virtual int CountObjects() = 0;
	virtual void GetObjects(IPhysicsObject **objectList) = 0;   // room for CountObjects entries
	virtual void ClearObjects() = 0;
	virtual void WakeObjects() = 0;
	virtual void SetPriority(priority_t priority) = 0;

protected:
	~IPhysicsMotionController() = default;
};

// A constraint group's solving: extra solver passes, and when its joints
// count as separated (stretched beyond the tolerance, in units, for at least
// the number of ticks).
struct ConstraintGroupParams
{
	int additionalIterations;
	int minErrorTicks;
	float errorTolerance;
};

// One rotation axis of a ragdoll joint: limits in degrees, and the friction
// torque that resists turning (an angular motor of the velocity).
struct RagdollJointAxis
{
	float minRotation;
	float maxRotation;
	float angularVelocity;
	float torque;
};

// A ragdoll joint: the child element turns against its parent within three
// axes of limits. The frames take the joint's space to each object's space
// (the reference object is the first the joint is made with).
struct RagdollJointParams
{
	ConstraintBreakParams constraint;  // strength and limits unused; the two sides' mass scales
	Matrix3x4 constraintToReference;   // joint space to the reference object's space
	Matrix3x4 constraintToAttached;    // joint space to the attached object's space
	int parentIndex;
	int childIndex;
	RagdollJointAxis axes[3];
	bool onlyAngularLimits;
	bool isActive;
	bool useClockwiseRotations;
};

// Objects are saved and restored as the engine's own records: SaveObject
// writes the record of an object into a buffer, RestoreObject makes an object
// again from one. Old object pointers inside records (the world object) are
// mapped to new ones through the pairs given to PreRestore.
struct PhysRestoreObjectParams
{
	const CPhysCollide *pCollide;   // the shape (null: a sphere rebuilt from the record)
	void *pGameData;                // the owning entity
	const char *pName;
};

// Four-wheel vehicles. A script's "vehicle" block fills VehicleParams (the
// collision key parser's ParseVehicle); the game writes the wheel geometry
// it reads from its model into it before the controller is made. Lengths
// are inches in the body's own space (x right, y forward, z up), speeds
// miles per hour unless said otherwise; every field is 32 bits wide (the
// save record holds the record word by word).
enum
{
	VEHICLE_MAX_AXLES = 2,
	VEHICLE_MAX_WHEELS = 4,
	VEHICLE_MAX_GEARS = 6,
};

struct VehicleWheelParams
{
	float radius;          // inches
	float mass;            // kilograms
	float friction;        // tyre grip (Bullet's friction slip)
	float rollInfluence;   // how much of the side force rolls the body (0..1)
};

struct VehicleSuspensionParams
{
	float springConstant;        // stiffness per kilogram of body (Bullet's)
	float springDamping;         // damping while extending
	float springDampingCompression;
	float maxBodyForce;          // kilograms of body the spring can carry
};

struct VehicleAxleParams
{
	Vector offset;                 // the axle's centre
	Vector wheelOffset;            // the right wheel from the centre (the left one mirrors it)
	Vector raytraceCenterOffset;   // where the axle's rays start (zero: the wheels)
	Vector raytraceOffset;
	float springAdditionalLength;  // the wheel's travel below its top position
	float torqueFactor;            // share of the engine's drive (0..1)
	float brakeFactor;             // share of the brakes (0..1)
	VehicleWheelParams wheels;
	VehicleSuspensionParams suspension;
};

struct VehicleBodyParams
{
	Vector massCenterOverride;     // zero: the model's own
	float massOverride;            // kilograms; 0: the model's own
	float addGravity;              // extra gravity while on the wheels (fraction of the world's)
};

struct VehicleEngineParams
{
	float horsepower;
	float maxSpeed;           // miles per hour forwards
	float maxRevSpeed;        // miles per hour backwards
	float maxRPM;
	float axleRatio;
	float throttleTime;       // seconds from 0 to full throttle (0: at once)
	int32 isAutoTransmission;
	int32 gearCount;
	float gearRatio[VEHICLE_MAX_GEARS];
	float shiftUpRPM;
	float shiftDownRPM;
	float boostForce;         // times the engine's force while boosting (0: no boost)
	float boostDuration;      // seconds
	float boostDelay;         // seconds from a boost's start to the next
	float boostMaxSpeed;      // miles per hour while boosting
};

struct VehicleSteeringParams
{
	float degrees;               // the wheels' turn at full lock
	float steeringRestFactor;    // the driver's return to straight ahead (game)
	int32 dustCloud;             // wheels throw dust while steering (game)
	float brakeTorque;           // Bullet's brake at full brake, per wheel
	float handbrakeTorque;       // on the rear axle
};

struct VehicleParams
{
	int32 axleCount;
	int32 wheelsPerAxle;
	VehicleBodyParams body;
	VehicleAxleParams axles[VEHICLE_MAX_AXLES];
	VehicleEngineParams engine;
	VehicleSteeringParams steering;
};

// What the driver asks of the vehicle this frame.
struct VehicleControls
{
	float throttle;    // -1 .. 1
	float steering;    // -1 full left .. 1 full right
	float brake;       // 0 .. 1
	float boost;       // above 0: start a boost
	bool handbrake;
	bool handbrakeLeft;
	bool handbrakeRight;
	bool brakepedal;
	bool bHasBrakePedal;
};

// How the vehicle runs now.
struct VehicleOperatingParams
{
	float speed;          // inches per second along the body's forward axis (negative: backwards)
	float engineRPM;
	int gear;
	float boostDelay;     // seconds until the next boost may start (above the delay: boosting)
	int boostTimeLeft;    // percent of the current boost left
	float steeringAngle;  // degrees
	int wheelsInContact;
	bool isSkidding;      // a wheel in contact slides
};

// The controller's rays, for debug drawing: metres on the engine's own
// axes (x, y down, z forward; the game's point is (x, z, -y)).
struct VehicleDebugWheel
{
	Vector rayStart;
	Vector rayEnd;
	Vector impact;
};

struct VehicleDebugCarSystem
{
	VehicleDebugWheel wheels[VEHICLE_MAX_WHEELS];
};

// The engine's vehicle: drives a body on raycast wheels.
class IPhysicsVehicleController
{
public:
	// Runs the controls for the frame (they act over the sub-steps that follow).
	virtual void Update(float dt, VehicleControls &controls) = 0;
	virtual const VehicleOperatingParams &GetOperatingParams() = 0;
	virtual const VehicleParams &GetVehicleParams() = 0;
	virtual VehicleParams &GetVehicleParamsForChange() = 0;
	// Counts a boost's delay down; the seconds left.
	virtual float UpdateBooster(float dt) = 0;
	virtual int GetWheelCount() = 0;
	virtual IPhysicsObject *GetWheel(int index) = 0;
	// Where the wheel touches the ground; false when it does not.
	virtual bool GetWheelContactPoint(int index, Vector *contact, int *surfaceProps) = 0;
	virtual void SetEngineDisabled(bool disable) = 0;
	virtual bool IsEngineDisabled() = 0;
	virtual void GetCarSystemDebugData(VehicleDebugCarSystem &debug) = 0;
	virtual void OnVehicleEnter() = 0;
	virtual void OnVehicleExit() = 0;
	virtual IPhysicsObject *GetBody() = 0;

protected:
	~IPhysicsVehicleController() = default;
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
	// Appended operations answer neutrally unless the physics engine's environment overrides them.
	virtual void SetCollisionSolver(IPhysicsCollisionSolver *solver) {}
	virtual void SetCollisionEventHandler(IPhysicsCollisionEvent *handler) {}
	virtual void SetObjectEventHandler(IPhysicsObjectEvent *handler) {}
	virtual void SetConstraintEventHandler(IPhysicsConstraintEvent *handler) {}
	virtual void SetAirDensity(float density) {}                    // kg/m^3
	virtual float GetAirDensity() const { return 0.0f; }
	virtual void ResetSimulationClock() {}                         // drops the time carried to the next step
	virtual void SetQuickDelete(bool quick) {}                     // objects are destroyed without their contacts being reported
	virtual void EnableDeleteQueue(bool enable) {}                 // objects destroyed while simulating go at the end of Simulate
	// Writes the engine's record of the object (kind 1: a physics object)
	// into the buffer: its length, 0 when it cannot, or the length it needs
	// when the buffer is too small.
	virtual int SaveObject(const void *object, int kind, unsigned char *buffer, int size) const { return 0; }
	virtual void PreRestore(int count, void *const *oldObjects, void *const *newObjects) {}
	// Makes an object again from its record; null for a record it refuses.
	virtual void *RestoreObject(int kind, const unsigned char *record, int size,
		const PhysRestoreObjectParams &params) { return nullptr; }
	virtual void PostRestore() {}
	// A sphere of the radius (units) centred on the origin; null for a
	// radius that is not above 0.
	virtual IPhysicsObject *CreateSphereObject(float radius, int materialIndex, const Vector &origin,
		const QAngle &angles, PhysObjectParams *params, bool isStatic)
	{
		return nullptr;
	}
	// A fluid in the volume of the object (an immovable one): objects
	// overlapping it are reported entering and leaving, and those with
	// callback flag 0x1000 float. Null when the object is not this
	// environment's or already holds a fluid. The fluid goes with its object.
	virtual IPhysicsFluidController *CreateFluidController(IPhysicsObject *fluidObject, const PhysFluidParams &params)
	{
		return nullptr;
	}
	virtual void DestroyFluidController(IPhysicsFluidController *fluid) {}
	// Frees the objects destroyed while the delete queue held them (outside
	// Simulate; nothing otherwise).
	virtual void CleanupDeleteList() {}
	// A line of text about the object for developers.
	virtual void GetObjectDebugText(const IPhysicsObject *object, char *text, int size) const { if (size > 0) text[0] = 0; }
	// A group for joints solved together; null when the engine makes none.
	virtual IPhysicsConstraintGroup *CreateConstraintGroup(const ConstraintGroupParams &params) { return nullptr; }
	// A ragdoll joint between the reference and attached objects, in the
	// group; null when the engine makes none.
	virtual IPhysicsConstraint *CreateRagdollConstraint(IPhysicsObject *reference, IPhysicsObject *attached,
		IPhysicsConstraintGroup *group, const RagdollJointParams &params) { return nullptr; }
	virtual void DestroyConstraint(IPhysicsConstraint *constraint) {}          // null is ignored
	virtual void DestroyConstraintGroup(IPhysicsConstraintGroup *group) {}   // null is ignored
	// A player controller on the object (see IPhysicsPlayerController);
	// null when the engine makes none or the object is not this environment's.
	virtual IPhysicsPlayerController *CreatePlayerController(IPhysicsObject *object) { return nullptr; }
	virtual void DestroyPlayerController(IPhysicsPlayerController *controller) {}   // null is ignored
	// Constraints between a reference and an attached object (either may be
	// a static object), in the group or none; null when refused.
	virtual IPhysicsConstraint *CreateHingeConstraint(IPhysicsObject *reference, IPhysicsObject *attached,
		IPhysicsConstraintGroup *group, const HingeParams &params) { return nullptr; }
	virtual IPhysicsConstraint *CreateFixedConstraint(IPhysicsObject *reference, IPhysicsObject *attached,
		IPhysicsConstraintGroup *group, const FixedParams &params) { return nullptr; }
	virtual IPhysicsConstraint *CreateSlidingConstraint(IPhysicsObject *reference, IPhysicsObject *attached,
		IPhysicsConstraintGroup *group, const SlidingParams &params) { return nullptr; }
	virtual IPhysicsConstraint *CreateBallsocketConstraint(IPhysicsObject *reference, IPhysicsObject *attached,
		IPhysicsConstraintGroup *group, const BallSocketParams &params) { return nullptr; }
	virtual IPhysicsConstraint *CreatePulleyConstraint(IPhysicsObject *reference, IPhysicsObject *attached,
		IPhysicsConstraintGroup *group, const PulleyParams &params) { return nullptr; }
	virtual IPhysicsConstraint *CreateLengthConstraint(IPhysicsObject *reference, IPhysicsObject *attached,
		IPhysicsConstraintGroup *group, const LengthParams &params) { return nullptr; }
	// A controller run by the handler; null when the engine makes none.
	virtual IPhysicsMotionController *CreateMotionController(IMotionEvent *handler) { return nullptr; }
	virtual void DestroyMotionController(IPhysicsMotionController *controller) {}   // null is ignored
	// A vehicle driving the body on the parameters' wheels (its wheels are
	// new objects of this environment); the trace finds the ground (null:
	// this environment's objects). Null when refused.
	virtual IPhysicsVehicleController *CreateVehicleController(IPhysicsObject *body, const VehicleParams &params,
		unsigned int vehicleType, IPhysicsGameTrace *trace) { return nullptr; }
	virtual void DestroyVehicleController(IPhysicsVehicleController *controller) {}   // null is ignored
	// A spring between two different objects of this environment (not both
	// static); null when refused.
	virtual IPhysicsSpring *CreateSpring(IPhysicsObject *start, IPhysicsObject *end, const SpringParams &params)
	{
		return nullptr;
	}
	virtual void DestroySpring(IPhysicsSpring *spring) {}   // null is ignored
	// The factory the environment takes its debug drawing from (the
	// engine's, answering "VDebugOverlay003"); null: it draws nothing.
	virtual void SetDebugOverlay(InterfaceFactory debugOverlayFactory) {}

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
	// Appended operations answer neutrally unless the physics engine overrides them.
	virtual IPhysicsCollisionSet *FindCollisionSet(unsigned int id) { return nullptr; }
	virtual IPhysicsCollisionSet *FindOrCreateCollisionSet(unsigned int id, int maxElements) { return nullptr; }
	virtual void DestroyAllCollisionSets() {}

protected:
	~IPhysics() = default;
};
