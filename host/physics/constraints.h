// Constraints beside the ragdoll joints, and motion controllers, on Bullet.
//
// Constraints (CPhysicsJoint): hinge (btHingeConstraint, with a motor and a
// friction torque that resists turning), ball and socket
// (btPoint2PointConstraint), weld (btFixedConstraint), slider
// (btSliderConstraint: the turn held, limits and a motor along the axis),
// and our own btTypedConstraint rows for the pulley and the length (one
// row each, acting only while the rope is taut or, for a minimum, pushed
// short). Either object may be static (the world).
//
// Breaking: after each sub-step the force and torque each constraint put on
// its attached object during the sub-step (Bullet's joint feedback) are
// compared with its limits: the force limit in kilograms is the weight of
// that mass (x 9.81 N), the torque limit the same weight at one metre (the
// torque about the constraint's point on the attached object). A constraint
// past either is switched off and reported once to the constraint-event
// handler, after every constraint was checked. A switched-off constraint
// stays until destroyed; Activate switches it on again.
//
// Motion controllers run before each sub-step, in order of priority (high
// first) and creation: each awake, movable object attached to one, in the
// order attached, gets its handler's linear and angular values applied over
// the sub-step (accelerations change the velocity by value x dt; forces act
// as impulses of value x dt; angular values are degrees about the object's
// own axes, or the world's for the global results).
//
// Objects hinged on an axis (CPhysicsObject::BecomeHinged) keep only the
// part of their turn about that axis, before and after each sub-step.
#pragma once

#include <memory>
#include <vector>

#include "engine/ivphysics.h"
#include "host/core/hostapi.h"

class btDynamicsWorld;
class btTypedConstraint;
struct btJointFeedback;
class CPhysicsConstraintGroup;
class CPhysicsObject;

class HOST_API CPhysicsJoint final : public IPhysicsConstraint
{
public:
	enum Kind
	{
		HINGE,
		BALLSOCKET,
		FIXED,
		SLIDING,
		PULLEY,
		LENGTH,
	};
	CPhysicsJoint(btDynamicsWorld *world, Kind kind, CPhysicsObject *reference, CPhysicsObject *attached,
		CPhysicsConstraintGroup *group, const ConstraintBreakParams &breakParams,
		std::unique_ptr<btTypedConstraint> bullet, const Vector &attachedPoint, uint32 serial);
	~CPhysicsJoint();

	IPhysicsObject *GetReferenceObject() const override;
	IPhysicsObject *GetAttachedObject() const override;
	void Activate() override;
	void Deactivate() override;
	bool IsActive() const override { return m_bActive; }
	void SetGameData(void *data) override { m_pGameData = data; }
	void *GetGameData() const override { return m_pGameData; }
	void SetAngularMotor(float rotSpeed, float maxTorque) override { SetMotor(HINGE, rotSpeed, maxTorque); }
	void SetLinearMotor(float speed, float maxForce) override { SetMotor(SLIDING, speed, maxForce); }

	Kind GetKind() const { return m_eKind; }
	static const char *KindName(Kind kind);
	CPhysicsObject *Reference() const { return m_pReference; }
	CPhysicsObject *Attached() const { return m_pAttached; }
	CPhysicsConstraintGroup *Group() const { return m_pGroup; }
	void LeaveGroup() { m_pGroup = nullptr; }
	const ConstraintBreakParams &BreakParams() const { return m_Break; }
	btTypedConstraint *Bullet() const { return m_pConstraint.get(); }
	uint32 Serial() const { return m_nSerial; }
	bool ShouldAct() const;
	// Puts it into Bullet's world or takes it out, as ShouldAct says.
	void Sync();
	bool m_bInWorld = false;
	void Orphan();
	// Before a sub-step of h seconds: the motors' impulses for it, and the
	// feedback cleared.
	void PrepareStep(float h);
	// After it: the force (N) and torque (N m) it put on the attached object.
	bool IsPastLimits() const;
	void LastLoad(float *force, float *torque) const;
	// The friction and motor a hinge or slider was made with.
	void SetFriction(float friction) { m_flFriction = friction; }
	// What it was made with, in its objects' spaces (the save record's
	// payload; see CPhysicsJointSet::SaveJoint).
	static constexpr int PAYLOAD_FLOATS = 32;
	float m_Payload[PAYLOAD_FLOATS] = {};
	float Friction() const { return m_flFriction; }
	bool HasMotor() const { return m_bMotor; }
	float MotorSpeed() const { return m_flMotorSpeed; }
	float MotorLimit() const { return m_flMotorLimit; }

private:
	// A motor of a constraint of the kind (others have none).
	void SetMotor(Kind kind, float speed, float limit);

	btDynamicsWorld *m_pWorld;
	Kind m_eKind;
	CPhysicsObject *m_pReference;
	CPhysicsObject *m_pAttached;
	CPhysicsConstraintGroup *m_pGroup;
	ConstraintBreakParams m_Break;
	std::unique_ptr<btTypedConstraint> m_pConstraint;
	std::unique_ptr<btJointFeedback> m_pFeedback;
	Vector m_vecAttachedPoint;   // the constraint's point in the attached object's space (inches)
	uint32 m_nSerial;
	void *m_pGameData = nullptr;
	bool m_bActive;
	float m_flMotorSpeed = 0.0f;   // degrees or inches per second
	float m_flMotorLimit = 0.0f;   // kg deg/s^2 or kg in/s^2
	bool m_bMotor = false;
	float m_flFriction = 0.0f;
};

class HOST_API CPhysicsMotionController final : public IPhysicsMotionController
{
public:
	CPhysicsMotionController(IMotionEvent *handler, uint32 serial) : m_pHandler(handler), m_nSerial(serial) {}
	void SetEventHandler(IMotionEvent *handler) override { m_pHandler = handler; }
	void AttachObject(IPhysicsObject *object, bool checkIfAlreadyAttached) override;
	void DetachObject(IPhysicsObject *object) override;
	int CountObjects() override { return static_cast<int>(m_Objects.size()); }
	void GetObjects(IPhysicsObject **objectList) override;
	void ClearObjects() override { m_Objects.clear(); }
	void WakeObjects() override;
	void SetPriority(priority_t priority) override { m_ePriority = priority; }

	priority_t Priority() const { return m_ePriority; }
	uint32 Serial() const { return m_nSerial; }
	IMotionEvent *Handler() const { return m_pHandler; }
	// Runs the handler over the awake objects for a sub-step of h seconds.
	void Run(float h);
	std::vector<IPhysicsObject *> m_Objects;   // in the order attached

private:
	IMotionEvent *m_pHandler;
	uint32 m_nSerial;
	priority_t m_ePriority = MEDIUM_PRIORITY;
};

// A spring (IPhysicsSpring): its points are kept in each object's space;
// before each sub-step it pushes both objects along the line between the
// points (see SpringParams) with impulses of force x h at those points, and
// wakes them while it acts. It goes inert when an object is removed.
class HOST_API CSpringJoint final : public IPhysicsSpring
{
public:
	CSpringJoint(CPhysicsObject *start, CPhysicsObject *end, const SpringParams &params);

	void GetEndpoints(Vector *start, Vector *end) const override;
	void SetSpringConstant(float constant) override;
	void SetSpringDamping(float damping) override;
	void SetSpringLength(float length) override;
	IPhysicsObject *GetStartObject() const override;
	IPhysicsObject *GetEndObject() const override;

	float Constant() const { return m_flConstant; }
	float Damping() const { return m_flDamping; }
	float Length() const { return m_flLength; }
	void Step(float h);
	void OnObjectRemoved(CPhysicsObject *object);

private:
	CPhysicsObject *m_pStart;
	CPhysicsObject *m_pEnd;
	Vector m_vecLocalStart;   // in the start object's space
	Vector m_vecLocalEnd;     // in the end object's space
	float m_flConstant;
	float m_flLength;
	float m_flDamping;
	float m_flRelativeDamping;
	bool m_bOnlyStretch;
};

// An environment's constraints and motion controllers.
class HOST_API CPhysicsJointSet
{
public:
	CPhysicsJointSet(btDynamicsWorld *world, int solverIterations) : m_pWorld(world), m_nSolverIterations(solverIterations) {}
	~CPhysicsJointSet();

	IPhysicsConstraint *CreateHinge(CPhysicsObject *reference, CPhysicsObject *attached, CPhysicsConstraintGroup *group,
		const HingeParams &params);
	IPhysicsConstraint *CreateFixed(CPhysicsObject *reference, CPhysicsObject *attached, CPhysicsConstraintGroup *group,
		const FixedParams &params);
	IPhysicsConstraint *CreateSliding(CPhysicsObject *reference, CPhysicsObject *attached,
		CPhysicsConstraintGroup *group, const SlidingParams &params);
	IPhysicsConstraint *CreateBallsocket(CPhysicsObject *reference, CPhysicsObject *attached,
		CPhysicsConstraintGroup *group, const BallSocketParams &params);
	IPhysicsConstraint *CreatePulley(CPhysicsObject *reference, CPhysicsObject *attached, CPhysicsConstraintGroup *group,
		const PulleyParams &params);
	IPhysicsConstraint *CreateLength(CPhysicsObject *reference, CPhysicsObject *attached, CPhysicsConstraintGroup *group,
		const LengthParams &params);
	// False when the constraint is not one of this set.
	bool Destroy(IPhysicsConstraint *constraint);
	void OnGroupDestroyed(CPhysicsConstraintGroup *group);
	void OnObjectRemoved(CPhysicsObject *object);
	void UpdateInWorld();
	bool IsAttached(const CPhysicsObject *object, bool externalOnly) const;

	IPhysicsSpring *CreateSpring(CPhysicsObject *start, CPhysicsObject *end, const SpringParams &params);
	// False when the spring is not one of this set.
	bool DestroySpring(IPhysicsSpring *spring);
	int SpringCount() const { return static_cast<int>(m_Springs.size()); }
	IPhysicsMotionController *CreateController(IMotionEvent *handler);
	bool DestroyController(IPhysicsMotionController *controller);

	// Around each sub-step: the controllers and motors before it, breaking
	// after it (reported to the handler, when there is one).
	void BeforeSubStep(float h);
	void AfterSubStep(IPhysicsConstraintEvent *handler);

	// Save records (SaveObject kinds 5 and 8; little-endian 32-bit fields):
	//  - constraint, 192 bytes: version (2), kind (5), the constraint's kind
	//    (0 hinge, 1 ball-socket, 2 weld, 3 slider, 4 pulley, 5 length), the
	//    numbers of its reference and attached objects and of its group (0:
	//    none), flags (bit 0 on, 1 a motor set), motor speed and limit,
	//    friction, the five break values, then 32 floats of what it was made
	//    with in its objects' spaces (hinge: point and axis in the attached
	//    object's space, minimum and maximum rotation; weld: the 12 floats of
	//    the attached-to-reference transform; slider: those, the axis and
	//    the two limits; ball-socket: the two points; pulley: the two pulley
	//    points, the two object points, length, gear ratio, rigid; length:
	//    the two points, length, minimum);
	//  - motion controller, 16 + 4 n bytes: version (1), kind (8), priority,
	//    n, then the numbers of its n objects. Its handler is the game's to
	//    set again (null until then).
	// A record answers 0 for what is not this set's (or has lost an
	// object), the size it needs when the buffer is short.
	int SaveJoint(const void *constraint, unsigned char *buffer, int size) const;
	int SaveController(const void *controller, unsigned char *buffer, int size) const;
	// Made again between the objects (and in the group) the lookups find by
	// number; null when one is missing or the record is bad.
	IPhysicsConstraint *RestoreJoint(const unsigned char *record, int size,
		CPhysicsObject *(*findObject)(void *context, uint32 serial),
		CPhysicsConstraintGroup *(*findGroup)(void *context, uint32 serial), void *context);
	IPhysicsMotionController *RestoreController(const unsigned char *record, int size,
		CPhysicsObject *(*findObject)(void *context, uint32 serial), void *context);
	static constexpr int JOINT_RECORD_SIZE = 192;
	static constexpr uint32 JOINT_RECORD_VERSION = 2;

	int JointCount() const { return static_cast<int>(m_Joints.size()); }
	const CPhysicsJoint *Joint(int index) const { return m_Joints[static_cast<size_t>(index)].get(); }
	int ControllerCount() const { return static_cast<int>(m_Controllers.size()); }

private:
	IPhysicsConstraint *Add(CPhysicsJoint::Kind kind, CPhysicsObject *reference, CPhysicsObject *attached,
		CPhysicsConstraintGroup *group, const ConstraintBreakParams &breakParams,
		std::unique_ptr<btTypedConstraint> bullet, const Vector &attachedPoint);

	btDynamicsWorld *m_pWorld;
	int m_nSolverIterations;
	uint32 m_nNextSerial = 1;
	std::vector<std::unique_ptr<CPhysicsJoint>> m_Joints;                   // creation order
	std::vector<std::unique_ptr<CPhysicsMotionController>> m_Controllers;   // creation order
	std::vector<std::unique_ptr<CSpringJoint>> m_Springs;                  // creation order
};
