// The host's physics engine ("VPhysics031") on Bullet: rigid bodies, static
// and sleeping, in a btDiscreteDynamicsWorld with the sequential-impulse
// solver; boxes and brush hulls (host/physics/physicscollision.h); contacts with
// friction and restitution from the surface properties.
//
// Units at the boundary: the game speaks inches, degrees and (for angular
// velocity) degrees per second about the object's own axes; Bullet metres,
// radians and world radians per second (39.37008 inches to the metre).
//
// The clock: Simulate(dt) adds dt to the time carried from earlier calls and
// runs as many sub-steps of exactly the set time step as fit; the rest is
// carried to the next call (ResetSimulationClock drops it). A call may
// advance at most MAX_SIMULATE_TIME.
//
// Order: objects are numbered in creation order (their serial); the active
// list, the pair rules and every event walk objects in that order, never by
// address, and the solver runs on one thread without random ordering, so
// the same objects created in the same order with the same steps move the
// same way every time.
//
// The game's handlers (SetCollisionSolver and the event handlers) are
// called from inside Simulate:
//  - AllowCollision, when two objects' boxes start to overlap (Bullet's
//    overlap filter) and for every pair the narrow phase visits (the
//    dispatcher); the answer is kept per pair until either object's
//    RecheckCollisionFilter;
//  - a pair's first contact point: OnBeforeCollision and OnStartTouch before
//    that sub-step's solve, OnAfterCollision after it;
//  - the last contact point gone: OnEndTouch after the sub-step;
//  - sliding contacts: OnFriction after the sub-step (one per moving side
//    and pair);
//  - movable pairs deeper than PENETRATION_DEPTH inside each other:
//    AllowPenetrationSolve after the sub-step;
//  - OnAfterSimulationFrame after every sub-step; sleep and wake changes
//    after it (the object-event handler).
// Collision checks are budgeted: a check is one convex piece tested against
// another between two movable objects of several pieces; past
// CHECK_BUDGET checks in a sub-step the engine asks ExtraCollisionChecks for
// more, and skips the pairs it gets no room for. A pair that sleeps is not
// checked and spends nothing.
//
// Objects destroyed while simulating (the delete queue is on) leave the
// world after the sub-step. Environments belong to the engine (CPhysics) and
// are destroyed with their objects.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/ivphysics.h"
#include "host/core/hostapi.h"
#include "host/physics/pairtable.h"
#include "host/physics/physicscollision.h"
#include "host/physics/shadowcontrol.h"
#include "tier1/vector.h"

class IDebugOverlay;
class btCollisionConfiguration;
class btCollisionObject;
class btCompoundShape;
class btDynamicsWorld;
class btManifoldPoint;
class btRigidBody;
class btTransform;
class CPhysicsConstraintGroup;
class CPhysicsEnvironment;
class CPhysicsJointSet;
class CPhysicsPlayerController;
class CPhysicsRagdollConstraint;
class CPhysicsSurfaceProps;
class CPhysicsVehicleController;

class HOST_API CPhysicsObject final : public IPhysicsObject, public IPhysicsShadowController
{
public:
	CPhysicsObject(CPhysicsEnvironment *environment, const CPhysCollide &model, int materialIndex,
		const Vector &origin, const QAngle &angles, const PhysObjectParams &params, bool isStatic, uint32 serial);
	~CPhysicsObject();
	CPhysicsObject(const CPhysicsObject &) = delete;
	CPhysicsObject &operator=(const CPhysicsObject &) = delete;

	bool IsAsleep() const override;
	const CPhysCollide *GetCollisionModel() const override { return &m_Model; }
	float GetSphereRadius() const override { return m_Model.SphereRadius(); }
	bool IsStatic() const override { return m_bStatic; }
	bool IsMoveable() const override { return !m_bStatic && m_bMotionEnabled; }
	void *GetGameData() const override { return m_pGameData; }
	void GetPosition(Vector *origin, QAngle *angles) const override;
	void SetPosition(const Vector &origin, const QAngle &angles, bool teleport) override;
	void SetVelocity(const Vector *velocity, const Vector *angularVelocity) override;
	IPhysicsShadowController *GetShadowController() const override;
	bool GetShadowPosition(Vector *origin, QAngle *angles) const override;
	bool GetContactPoint(Vector *point, IPhysicsObject **other) const override;
	void RecheckCollisionFilter() override;
	void GetVelocity(Vector *velocity, Vector *angularVelocity) const override;
	void Wake() override;
	void Sleep() override;
	void EnableMotion(bool enable) override;
	bool IsMotionEnabled() const override { return m_bMotionEnabled; }
	float GetMass() const override { return m_flMass; }
	void SetMass(float mass) override;
	void SetGameData(void *data) override { m_pGameData = data; }
	uint16 GetGameFlags() const override { return m_nGameFlags; }
	void SetGameFlags(uint16 flags) override { m_nGameFlags = flags; }
	uint16 GetCallbackFlags() const override { return m_nCallbackFlags; }
	void SetCallbackFlags(uint16 flags) override { m_nCallbackFlags = flags; }
	void AddVelocity(const Vector *velocity, const Vector *angularVelocity) override;
	void LocalToWorldVector(Vector *world, const Vector &local) const override;
	void SetShadow(float maxSpeed, float maxAngularSpeed, bool allowTranslation, bool allowRotation) override;
	void UpdateShadow(const Vector &origin, const QAngle &angles, bool tempDisableGravity, float timeOffset) override;
	int GetMaterialIndex() const override { return m_nMaterialIndex; }
	IPhysicsContactSnapshot *CreateContactSnapshot() override;
	void DestroyContactSnapshot(IPhysicsContactSnapshot *snapshot) override;
	uint16 GetGameIndex() const override { return m_nGameIndex; }
	void SetGameIndex(uint16 index) override { m_nGameIndex = index; }
	uint32 GetContents() const override { return m_nContents; }
	void SetContents(uint32 contents) override { m_nContents = contents; }
	void SetMaterialIndex(int materialIndex) override;
	float CalculateLinearDrag(const Vector &direction) const override;
	float CalculateAngularDrag(const Vector &axis) const override;
	void ApplyForceCenter(const Vector &impulse) override;
	void ApplyTorqueCenter(const Vector &angularImpulse) override;
	float GetInertiaScale() const override { return m_flInertia; }
	float GetInvMass() const override;
	Vector GetInertia() const override;
	void RemoveShadowController() override;
	void EnableGravity(bool enable) override;
	const char *GetName() const override { return m_Name.c_str(); }
	bool IsTrigger() const override { return m_bTrigger; }
	bool IsFluid() const override { return m_pFluid != nullptr; }
	bool IsAttachedToConstraint(bool externalOnly) const override;
	void BecomeTrigger() override;
	void RemoveTrigger() override;
	void EnableCollisions(bool enable) override;
	bool IsCollisionEnabled() const override { return m_bCollisionsEnabled; }
	void ApplyForceOffset(const Vector &impulse, const Vector &worldPosition) override;
	void CalculateForceOffset(const Vector &force, const Vector &worldPosition, Vector *centreForce,
		Vector *centreTorque) const override;
	// A hinged object's turn off its axis is dropped (HoldHinge, before and
	// after each sub-step). An axis outside 0 .. 2 is ignored.
	void SetDamping(const float *speed, const float *rot) override;
	void GetDamping(float *speed, float *rot) const override;
	void BecomeHinged(int localAxis) override;
	void RemoveHinged() override;
	bool IsHinged() const override { return m_nHingedAxis >= 0; }
	void HoldHinge();
	void WorldToLocalVector(Vector *local, const Vector &world) const override;
	void LocalToWorld(Vector *world, const Vector &local) const override;
	void WorldToLocal(Vector *local, const Vector &world) const override;
	// IPhysicsShadowController
	void GetTargetPosition(Vector *origin, QAngle *angles) override;
	bool IsPhysicallyControlled() const override { return m_Shadow.IsPhysicallyControlled(); }
	void SetPhysicallyControlled(bool controlled) override { m_Shadow.m_bPhysicallyControlled = controlled; }
	void GetLastImpulse(Vector *impulse) const override { *impulse = m_vecLastShadowImpulse; }
	void SetTeleportDistance(float distance) override { m_Shadow.SetTeleportDistance(distance); }

	bool IsShadow() const { return m_Shadow.m_bShadow; }
	// The world box of its shape (inches).
	void WorldBounds(Vector *mins, Vector *maxs) const;
	// Where its mass centre is in its own space (inches): the override it was
	// made with, else its origin.
	void GetMassCentre(Vector *centre) const;
	// Whether Simulate moves it now.
	bool IsActive() const;
	uint32 Serial() const { return m_nSerial; }
	btRigidBody *Body() const { return m_pBody; }
	CPhysicsEnvironment *Environment() const { return m_pEnvironment; }
	float Damping() const { return m_flDamping; }
	float RotDamping() const { return m_flRotDamping; }
	float DragCoefficient() const { return m_flDrag; }
	// Bumped by RecheckCollisionFilter: pair answers of an older generation
	// are asked again.
	uint32 FilterGeneration() const { return m_nFilterGeneration; }
	// Drives a shadow towards its target for one sub-step of h seconds.
	void StepShadow(float h);
	bool m_bPendingDelete = false;
	// A vehicle's wheel (host/physics/vehicle.h): it meets nothing.
	bool m_bVehicleWheel = false;
	// Makes the object a vehicle's wheel: named "vehicle_wheel", meeting
	// nothing and feeling no gravity. A wheel made again from a saved
	// record gets the same, whatever name its restore was given.
	void MakeVehicleWheel();
	// The fluid this object holds (CreateFluidController).
	class CPhysicsFluidController *m_pFluid = nullptr;

private:
	void ApplyMaterial();
	void UpdateMassProps();
	// The object's place from the body's (which sits at the mass centre),
	// and back.
	btTransform ObjectTransform() const;
	btTransform BodyTransformOf(const btTransform &objectTransform) const;

	CPhysicsEnvironment *m_pEnvironment;
	CPhysCollide m_Model;
	// With a mass-centre override: the model's shape moved by it.
	std::unique_ptr<btCompoundShape> m_pOffsetShape;
	Vector m_vecMassCentre = Vector(0.0f, 0.0f, 0.0f);   // in its own space (inches)
	btRigidBody *m_pBody = nullptr;
	bool m_bCollisionsEnabled = true;
	std::string m_Name;
	uint32 m_nSerial;
	int m_nMaterialIndex;
	float m_flMass;
	float m_flInertia;
	float m_flDamping;
	float m_flRotDamping;
	float m_flDrag;
	void *m_pGameData;
	uint32 m_nContents = 0xFFFFFFFF;
	uint32 m_nFilterGeneration = 0;
	uint16 m_nGameFlags = 0;
	uint16 m_nCallbackFlags = 0;
	uint16 m_nGameIndex = 0;
	bool m_bStatic;
	bool m_bMotionEnabled = true;
	bool m_bTrigger = false;
	int m_nHingedAxis = -1;

	// Shadow control (the rules both physics share).
	ShadowControl m_Shadow;
	// The velocity change (inches per second) the shadow's last step gave it.
	Vector m_vecLastShadowImpulse{0.0f, 0.0f, 0.0f};
};

// A fluid in the volume of an immovable object: objects whose box reaches
// below its surface inside the object's box are in it (entering and leaving
// is reported after the sub-step); those with callback flag 0x1000 float:
// the fluid lifts them by the weight of the fluid their submerged share
// displaces and drags them towards its current.
class HOST_API CPhysicsFluidController final : public IPhysicsFluidController
{
public:
	CPhysicsFluidController(CPhysicsObject *object, const PhysFluidParams &params, float density);
	void *GetGameData() const override { return m_Params.pGameData; }
	void GetSurfacePlane(Vector *normal, float *dist) const override;
	float GetDensity() const override { return m_flDensity; }
	int GetContents() const override { return m_Params.contents; }
	void WakeAllSleepingObjects() override;

	CPhysicsObject *Object() const { return m_pObject; }
	const Vector &CurrentVelocity() const { return m_Params.currentVelocity; }
	float Damping() const { return m_Params.damping; }
	float Viscosity() const { return m_Params.viscosityFactor; }
	// The share (0 .. 1) of the object's box below the surface while the
	// boxes overlap; 0 outside.
	float SubmergedShare(const CPhysicsObject *object) const;
	// The objects in it, in the order they entered.
	std::vector<CPhysicsObject *> m_Inside;

private:
	CPhysicsObject *m_pObject;
	PhysFluidParams m_Params;
	float m_flDensity;
};

class HOST_API CPhysicsEnvironment final : public IPhysicsEnvironment
{
public:
	static constexpr float DEFAULT_TIMESTEP = 0.015f;
	// Shortest and longest timestep SetSimulationTimestep keeps.
	static constexpr float MIN_TIMESTEP = 0.001f;
	static constexpr float MAX_TIMESTEP = 0.1f;
	// Longest time one Simulate call advances (a longer one is cut).
	static constexpr float MAX_SIMULATE_TIME = 1.0f;
	// Collision checks of a sub-step before the solver is asked for more.
	static constexpr int CHECK_BUDGET = 1000;
	// Contacts deeper than this (inches) between movable objects are
	// penetrations.
	static constexpr float PENETRATION_DEPTH = 1.0f;
	// Default air density (kg/m^3).
	static constexpr float DEFAULT_AIR_DENSITY = 2.0f;
	// Version of the object records SaveObject writes (version 1 records,
	// without a sphere's radius and the mass centre, and version 2 ones,
	// without the object's number, are still read).
	static constexpr int SAVE_RECORD_VERSION = 3;

	// configuration: the collision configuration to use, shared with other
	// environments and outliving this one (null: one of its own). It holds
	// Bullet's pools of contact manifolds and pair algorithms, large blocks
	// that are costly to set up and free at every level; which pool a
	// manifold comes from changes no result.
	explicit CPhysicsEnvironment(const CPhysicsSurfaceProps *surfaceProps = nullptr,
		btCollisionConfiguration *configuration = nullptr);
	~CPhysicsEnvironment();
	CPhysicsEnvironment(const CPhysicsEnvironment &) = delete;
	CPhysicsEnvironment &operator=(const CPhysicsEnvironment &) = delete;

	void SetGravity(const Vector &gravity) override;
	void GetGravity(Vector *gravity) const override { *gravity = m_vecGravity; }
	void SetSimulationTimestep(float timestep) override;
	float GetSimulationTimestep() const override { return m_flTimestep; }
	// A non-finite or negative dt simulates nothing.
	void Simulate(float deltaTime) override;
	bool IsInSimulation() const override { return m_bInSimulation; }
	// Null for a null or empty model; a non-finite origin or angles is placed at zero.
	IPhysicsObject *CreatePolyObject(const CPhysCollide *model, int materialIndex, const Vector &origin,
		const QAngle &angles, PhysObjectParams *params) override;
	IPhysicsObject *CreatePolyObjectStatic(const CPhysCollide *model, int materialIndex, const Vector &origin,
		const QAngle &angles, PhysObjectParams *params) override;
	// An object of another environment (or none of any) is reported and left.
	void DestroyObject(IPhysicsObject *object) override;
	// Null (with a warning) for a radius that is not finite, above 0 and at
	// most CPhysicsCollision::MAX_COORD.
	IPhysicsObject *CreateSphereObject(float radius, int materialIndex, const Vector &origin, const QAngle &angles,
		PhysObjectParams *params, bool isStatic) override;
	int GetActiveObjectCount() const override;
	void GetActiveObjects(IPhysicsObject **outputList) const override;
	void SetCollisionSolver(IPhysicsCollisionSolver *solver) override { m_pSolver = solver; }
	void SetCollisionEventHandler(IPhysicsCollisionEvent *handler) override { m_pCollisionEvents = handler; }
	void SetObjectEventHandler(IPhysicsObjectEvent *handler) override { m_pObjectEvents = handler; }
	void SetConstraintEventHandler(IPhysicsConstraintEvent *handler) override { m_pConstraintEvents = handler; }
	void SetAirDensity(float density) override;
	float GetAirDensity() const override { return m_flAirDensity; }
	void ResetSimulationClock() override { m_flCarried = 0.0; }
	void SetQuickDelete(bool quick) override { m_bQuickDelete = quick; }
	void EnableDeleteQueue(bool enable) override { m_bDeleteQueue = enable; }
	int SaveObject(const void *object, int kind, unsigned char *buffer, int size) const override;
	void PreRestore(int count, void *const *oldObjects, void *const *newObjects) override;
	void *RestoreObject(int kind, const unsigned char *record, int size, const PhysRestoreObjectParams &params) override;
	// Records of kind 1 (objects), 4 (constraint groups), 5 (ragdoll
	// joints, host/physics/physicsconstraint.cpp, and the other constraints),
	// 8 (motion controllers, host/physics/constraints.h) and 9 (vehicles,
	// host/physics/vehicle.h). A joint is made again
	// only between objects, and in a group, restored earlier in the same
	// restore (PostRestore ends it).
	void PostRestore() override
	{
		m_RestoreMap.clear();
		m_RestoredObjects.clear();
		m_RestoredGroups.clear();
		m_bRestoring = false;
	}
	// The object a record of the restore under way names by its number: one
	// this restore made, else one that was there before it began (the
	// level's world objects); null for none.
	CPhysicsObject *ObjectOfSavedNumber(uint32 serial) const;
	void GetObjectDebugText(const IPhysicsObject *object, char *text, int size) const override;
	// Null (with a warning) for an object of another environment, a movable
	// one, or one that already holds a fluid.
	IPhysicsFluidController *CreateFluidController(IPhysicsObject *fluidObject, const PhysFluidParams &params) override;
	void DestroyFluidController(IPhysicsFluidController *fluid) override;
	void CleanupDeleteList() override;
	// Ragdoll joints and their groups (host/physics/physicsconstraint.h).
	IPhysicsConstraintGroup *CreateConstraintGroup(const ConstraintGroupParams &params) override;
	IPhysicsConstraint *CreateRagdollConstraint(IPhysicsObject *reference, IPhysicsObject *attached,
		IPhysicsConstraintGroup *group, const RagdollJointParams &params) override;
	// A joint or group of another environment is reported and left; a
	// group's joints stay (without a group) when it goes.
	void DestroyConstraint(IPhysicsConstraint *constraint) override;
	void DestroyConstraintGroup(IPhysicsConstraintGroup *group) override;
	int GetConstraintCount() const { return static_cast<int>(m_Constraints.size()); }
	const CPhysicsRagdollConstraint *GetRagdollConstraint(int index) const
	{
		return m_Constraints[static_cast<size_t>(index)].get();
	}
	// Hinges, ball-sockets, welds, sliders, pulleys and lengths, and the
	// motion controllers (host/physics/constraints.h). Null objects, an
	// object of another environment, two static ones or the same one twice,
	// or a group of another environment: refused with a warning (null).
	IPhysicsConstraint *CreateHingeConstraint(IPhysicsObject *reference, IPhysicsObject *attached,
		IPhysicsConstraintGroup *group, const HingeParams &params) override;
	IPhysicsConstraint *CreateFixedConstraint(IPhysicsObject *reference, IPhysicsObject *attached,
		IPhysicsConstraintGroup *group, const FixedParams &params) override;
	IPhysicsConstraint *CreateSlidingConstraint(IPhysicsObject *reference, IPhysicsObject *attached,
		IPhysicsConstraintGroup *group, const SlidingParams &params) override;
	IPhysicsConstraint *CreateBallsocketConstraint(IPhysicsObject *reference, IPhysicsObject *attached,
		IPhysicsConstraintGroup *group, const BallSocketParams &params) override;
	IPhysicsConstraint *CreatePulleyConstraint(IPhysicsObject *reference, IPhysicsObject *attached,
		IPhysicsConstraintGroup *group, const PulleyParams &params) override;
	IPhysicsConstraint *CreateLengthConstraint(IPhysicsObject *reference, IPhysicsObject *attached,
		IPhysicsConstraintGroup *group, const LengthParams &params) override;
	IPhysicsMotionController *CreateMotionController(IMotionEvent *handler) override;
	void DestroyMotionController(IPhysicsMotionController *controller) override;
	const CPhysicsJointSet &Joints() const { return *m_pJoints; }
	// Puts the joints that should act into Bullet's world and takes the
	// others out (after a group's activation or an object's destruction).
	void UpdateConstraintsInWorld();
	// Whether the object is held by a joint (externalOnly: to an object of
	// another owner).
	bool IsAttachedToConstraint(const CPhysicsObject *object, bool externalOnly) const;
	int GetFluidCount() const { return static_cast<int>(m_Fluids.size()); }
	// Player controllers (host/physics/shadowcontroller.h): null (with a
	// warning) for an object of another environment; one of another
	// environment is reported and left.
	IPhysicsPlayerController *CreatePlayerController(IPhysicsObject *object) override;
	void DestroyPlayerController(IPhysicsPlayerController *controller) override;
	int GetPlayerControllerCount() const { return static_cast<int>(m_PlayerControllers.size()); }
	// Vehicles (host/physics/vehicle.h): null (with a warning) for a body
	// that is not a movable object of this environment or already drives a
	// vehicle, or parameters without wheels. Destroying one destroys its
	// wheels; destroying its body stops it (it stays until destroyed).
	IPhysicsVehicleController *CreateVehicleController(IPhysicsObject *body, const VehicleParams &params,
		unsigned int vehicleType, IPhysicsGameTrace *trace) override;
	void DestroyVehicleController(IPhysicsVehicleController *controller) override;
	IPhysicsSpring *CreateSpring(IPhysicsObject *start, IPhysicsObject *end, const SpringParams &params) override;
	void DestroySpring(IPhysicsSpring *spring) override;
	// Takes the debug overlay from the factory (null, or a factory without
	// one: none); host_physics_dump draws with it.
	void SetDebugOverlay(InterfaceFactory debugOverlayFactory) override;
	IDebugOverlay *DebugOverlay() const { return m_pDebugOverlay; }
	int GetVehicleCount() const { return static_cast<int>(m_Vehicles.size()); }
	const CPhysicsVehicleController *GetVehicle(int index) const { return m_Vehicles[static_cast<size_t>(index)].get(); }

	int GetObjectCount() const { return static_cast<int>(m_Objects.size()); }
	// The objects in creation order.
	const CPhysicsObject *GetObject(int index) const { return m_Objects[static_cast<size_t>(index)].get(); }
	// Total time simulated (whole sub-steps).
	double GetSimulatedTime() const { return m_flSimulatedTime; }
	int GetSubStepCount() const { return m_nSubSteps; }
	// Wall time spent in Simulate since the environment was made, in
	// nanoseconds (what the game's own frame costs apart from the physics
	// step is the frame's time less this).
	int64_t GetSimulateNanoseconds() const { return m_nSimulateNanoseconds; }
	// The same as processor time of the simulating thread.
	int64_t GetSimulateCpuNanoseconds() const { return m_nSimulateCpuNanoseconds; }
	IPhysicsCollisionSolver *Solver() const { return m_pSolver; }
	IPhysicsCollisionEvent *CollisionEvents() const { return m_pCollisionEvents; }
	const CPhysicsSurfaceProps *SurfaceProps() const { return m_pSurfaceProps; }
	bool Owns(const IPhysicsObject *object) const;
	// Inside a sub-step: the pair rule of two objects (cached), and the
	// check budget.
	bool PairCollides(CPhysicsObject *object0, CPhysicsObject *object1);
	// The budget of two bodies' pair (see SetBudgetPieces).
	bool SpendChecks(const btCollisionObject *body0, const btCollisionObject *body1);
	// Bullet's view (for the engine's own callbacks).
	struct World;
	World *GetWorld() const { return m_pWorld.get(); }
	btDynamicsWorld *BulletWorld() const;
	void OnContactStarted(CPhysicsObject *object0, CPhysicsObject *object1, const void *manifold);
	void OnContactEnded(CPhysicsObject *object0, CPhysicsObject *object1);
	void BeforeSolve();
	void AfterSubStep(float h);
	// The objects a Bullet body touches now (its manifolds' points).
	struct Contact
	{
		CPhysicsObject *m_pOther;
		Vector m_vecPoint;
		Vector m_vecNormal;   // from this object towards the other
		float m_flForce;
		btManifoldPoint *m_pPoint;  // the engine's contact point, for its friction
	};
	void GatherContacts(const CPhysicsObject *object, std::vector<Contact> &contacts) const;
	void RemoveFromWorld(CPhysicsObject *object);
	// How many of the objects are shadows, are hinged: a sub-step walks the
	// objects for those only when there are any.
	int m_nShadowObjects = 0;
	int m_nHingedObjects = 0;
	// The collision-check budget a body's pairs spend, kept in the body's
	// user index so that the narrow phase need not reach the object: its
	// model's piece count while it moves, 0 while it does not.
	static void SetBudgetPieces(CPhysicsObject *object);

private:
	IPhysicsObject *CreateObject(const CPhysCollide *model, int materialIndex, const Vector &origin,
		const QAngle &angles, PhysObjectParams *params, bool isStatic);
	void SubStep(float h);
	// Hinged objects drop their turn off their axes.
	void HoldHinges();
	void FlushDeletes();
	// Fluid entries and exits, and what floats, after a sub-step.
	void UpdateFluids(float h);
	void DispatchTriggerEvents();

	struct PairRule
	{
		uint32 m_nGeneration0;
		uint32 m_nGeneration1;
		bool m_bCollides;
	};
	struct PendingCollision
	{
		CPhysicsObject *m_pObjects[2];
		Vector m_vecPoint;
		Vector m_vecNormal;      // from object 0 towards object 1
		Vector m_vecSpeed;
		float m_flSpeed;
		float m_flDeltaTime;
	};

	std::unique_ptr<World> m_pWorld;
	std::vector<std::unique_ptr<CPhysicsObject>> m_Objects;   // creation order
	// The objects' bodies in creation order, with whether each is static and
	// (when not) whether it slept after the last sub-step: the walks of a
	// sub-step over every body read these without reaching the objects.
	struct BodyState
	{
		btRigidBody *m_pBody;
		CPhysicsObject *m_pObject;
		bool m_bStatic;
		bool m_bWasAsleep;
	};
	std::vector<BodyState> m_Bodies;
	// Whether any body is awake now (Bullet's own test): a manifold whose
	// bodies both sleep is passed over after a sub-step.
	bool AnyBodyActive() const;
	int m_nPendingDeletes = 0;
	CPairTable<PairRule> m_PairRules;          // by the two serials, lower first
	CPairTable<double> m_LastCollision;        // time of each pair's last collision
	std::vector<PendingCollision> m_Started;
	std::vector<std::pair<CPhysicsObject *, CPhysicsObject *>> m_Ended;
	struct TriggerEvent
	{
		CPhysicsObject *m_pTrigger;
		CPhysicsObject *m_pObject;
		bool m_bEnter;
	};
	std::vector<TriggerEvent> m_TriggerEvents;
	std::vector<std::unique_ptr<CPhysicsFluidController>> m_Fluids;   // creation order
	std::vector<std::unique_ptr<CPhysicsConstraintGroup>> m_ConstraintGroups;   // creation order
	std::vector<std::unique_ptr<CPhysicsRagdollConstraint>> m_Constraints;      // creation order
	std::unique_ptr<CPhysicsJointSet> m_pJoints;
	// The two objects of a new constraint, checked; false (with a warning) when refused.
	bool CheckConstraintObjects(const char *operation, IPhysicsObject *reference, IPhysicsObject *attached,
		IPhysicsConstraintGroup *group, CPhysicsConstraintGroup **owned) const;
	// Declared after the objects: they go first, letting go of their objects.
	std::vector<std::unique_ptr<CPhysicsPlayerController>> m_PlayerControllers;   // creation order
	std::vector<std::unique_ptr<CPhysicsVehicleController>> m_Vehicles;           // creation order
	uint32 m_nNextVehicleSerial = 1;
	// The game trace of the last vehicle made: a restored vehicle uses it.
	IPhysicsGameTrace *m_pVehicleTrace = nullptr;
	// Joints' stretch into their groups' error state, after a sub-step.
	void UpdateConstraintErrors();
	int SaveConstraintObject(const void *object, int kind, unsigned char *buffer, int size) const;
	void *RestoreConstraintObject(int kind, const unsigned char *record, int size);
	// What this restore made, by the number its record carried.
	std::vector<std::pair<uint32, CPhysicsObject *>> m_RestoredObjects;
	// The first number an object made during the restore under way takes:
	// objects numbered below it (the level's world objects, which every load
	// makes again first and in the same order, so with the numbers they had
	// when the game was saved) are found by their numbers too.
	uint32 m_nRestoreFirstSerial = 0;
	bool m_bRestoring = false;

	std::vector<std::pair<uint32, CPhysicsConstraintGroup *>> m_RestoredGroups;
	uint32 m_nNextGroupSerial = 1;
	std::vector<std::pair<void *, void *>> m_RestoreMap;
	const CPhysicsSurfaceProps *m_pSurfaceProps;
	IPhysicsCollisionSolver *m_pSolver = nullptr;
	IDebugOverlay *m_pDebugOverlay = nullptr;
	IPhysicsCollisionEvent *m_pCollisionEvents = nullptr;
	IPhysicsObjectEvent *m_pObjectEvents = nullptr;
	IPhysicsConstraintEvent *m_pConstraintEvents = nullptr;
	Vector m_vecGravity = Vector(0.0f, 0.0f, 0.0f);
	float m_flTimestep = DEFAULT_TIMESTEP;
	float m_flAirDensity = DEFAULT_AIR_DENSITY;
	double m_flCarried = 0.0;
	double m_flSimulatedTime = 0.0;
	int64_t m_nSimulateNanoseconds = 0;
	int64_t m_nSimulateCpuNanoseconds = 0;
	int m_nSubSteps = 0;
	uint32 m_nNextSerial = 1;
	int m_nChecks = 0;
	int m_nCheckLimit = CHECK_BUDGET;
	bool m_bChecksExhausted = false;
	bool m_bInSimulation = false;
	bool m_bQuickDelete = false;
	bool m_bDeleteQueue = false;
};

// Pairs kept in the order added (a pair's two objects in either order).
class HOST_API CPhysicsObjectPairHash final : public IPhysicsObjectPairHash
{
public:
	void AddObjectPair(void *object0, void *object1) override;
	void RemoveObjectPair(void *object0, void *object1) override;
	bool IsObjectPairInHash(void *object0, void *object1) override;
	void RemoveAllPairsForObject(void *object) override;
	bool IsObjectInHash(void *object) override;
	int GetPairCountForObject(void *object) override;
	int GetPairListForObject(void *object, int maxCount, void **objectList) override;

private:
	std::vector<std::pair<void *, void *>> m_Pairs;
};

// Which parts of one model collide (up to 32 parts; none do at first: the
// game enables the pairs it wants, and a part outside the set collides).
class HOST_API CPhysicsCollisionSet final : public IPhysicsCollisionSet
{
public:
	explicit CPhysicsCollisionSet(int maxElements);
	void EnableCollisions(int index0, int index1) override;
	void DisableCollisions(int index0, int index1) override;
	bool ShouldCollide(int index0, int index1) override;

private:
	std::vector<uint32> m_Bits;
	int m_nMax;
};

class HOST_API CPhysics final : public IPhysics
{
public:
	CPhysics();
	~CPhysics();
	CPhysics(const CPhysics &) = delete;
	CPhysics &operator=(const CPhysics &) = delete;

	// Surface properties give new objects their friction and elasticity.
	void SetSurfaceProps(const CPhysicsSurfaceProps *surfaceProps) { m_pSurfaceProps = surfaceProps; }
	IPhysicsEnvironment *CreateEnvironment() override;
	// An environment this engine did not make is reported and left.
	void DestroyEnvironment(IPhysicsEnvironment *environment) override;
	int GetEnvironmentCount() const { return static_cast<int>(m_Environments.size()); }
	CPhysicsEnvironment *GetEnvironment(int index) const { return m_Environments[static_cast<size_t>(index)].get(); }
	IPhysicsObjectPairHash *CreateObjectPairHash() override;
	// A table this engine did not make is reported and left.
	void DestroyObjectPairHash(IPhysicsObjectPairHash *hash) override;
	int GetPairHashCount() const { return static_cast<int>(m_PairHashes.size()); }
	IPhysicsCollisionSet *FindCollisionSet(unsigned int id) override;
	IPhysicsCollisionSet *FindOrCreateCollisionSet(unsigned int id, int maxElements) override;
	void DestroyAllCollisionSets() override { m_CollisionSets.clear(); }

private:
	const CPhysicsSurfaceProps *m_pSurfaceProps = nullptr;
	// The collision configuration every environment made here shares, made
	// with the first (declared before them: it outlives them all).
	struct SharedConfiguration;
	std::unique_ptr<SharedConfiguration> m_pConfiguration;
	std::vector<std::unique_ptr<CPhysicsEnvironment>> m_Environments;
	std::vector<std::unique_ptr<CPhysicsObjectPairHash>> m_PairHashes;
	std::vector<std::pair<unsigned int, std::unique_ptr<CPhysicsCollisionSet>>> m_CollisionSets;
};
