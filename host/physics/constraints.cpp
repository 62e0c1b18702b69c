// Constraints and motion controllers on Bullet.
#include "host/physics/constraints.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "host/physics/physics.h"
#include "host/physics/massscalesolver.h"
#include "host/physics/physicsfinite.h"
#include "host/physics/physicsconstraint.h"
#include "host/physics/physicsrecord.h"
#include "tier0/dbg.h"
#include "tier1/matrix3x4.h"

namespace
{
// The weight of a kilogram (N): the unit of the break limits.
const float kKilogramWeight = 9.81f;


// A vector that fails the test is replaced as a whole: one bad component also drops the good ones,
// so a half-valid direction is not used.
Vector FiniteOrZero(const Vector &v)
{
	return IsFinite(v) ? v : Vector(0.0f, 0.0f, 0.0f);
}

// Scales lengths without turning the axes, so Bullet's world has the same orientation as the
// game's.
btVector3 Metres(const Vector &inches)
{
	return btVector3(inches.x, inches.y, inches.z) * HOST_METRES_PER_INCH;
}

// Cleans the limits before CPhysicsJoint stores them. A negative or non-finite force or torque
// limit becomes 0, which IsPastLimits reads as no limit; a mass scale that is not a positive
// finite number becomes 1, which leaves the mass as it is.
ConstraintBreakParams SaneBreak(const ConstraintBreakParams &in)
{
	ConstraintBreakParams out = in;
	out.strength = PhysFiniteOrZero(in.strength);
	out.forceLimit = std::max(PhysFiniteOrZero(in.forceLimit), 0.0f);
	out.torqueLimit = std::max(PhysFiniteOrZero(in.torqueLimit), 0.0f);
	for (float &scale : out.bodyMassScale)
		scale = std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
	return out;
}

// The object's placement (inches) as a matrix.
Matrix3x4 ObjectMatrix(const CPhysicsObject *object)
{
	Vector origin;
	QAngle angles;
	object->GetPosition(&origin, &angles);
	Matrix3x4 m;
	AnglesOriginToMatrix3x4(angles, origin, m);
	return m;
}

// A point of the object's space (inches) in its body's space (metres: the
// body sits at the mass centre, turned as the object is).
btVector3 BodyPoint(const CPhysicsObject *object, const Vector &local)
{
	// With the mass centre at (0, 0, 4) and the point at (0, 0, 10), the body sees a point 6
	// inches above its origin, converted to metres.
	Vector centre;
	object->GetMassCentre(&centre);
	return Metres(local - centre);
}

// A frame of the object's space (inches) in its body's space.
btTransform BodyFrame(const CPhysicsObject *object, const Matrix3x4 &frame)
{
	// btMatrix3x3 takes its elements row by row, as the matrix stores them. The rotation is copied
	// unchanged because body and object are turned alike; the fourth column, the origin, is the
	// part that needs the shift to the mass centre and the scaling.
	const btMatrix3x3 basis(frame[0][0], frame[0][1], frame[0][2], frame[1][0], frame[1][1], frame[1][2], frame[2][0],
		frame[2][1], frame[2][2]);
	return btTransform(basis, BodyPoint(object, Vector(frame[0][3], frame[1][3], frame[2][3])));
}

// Takes the object's placement at the moment of the call, so the result holds for as long as the
// object has not moved since.
Vector WorldToObject(const CPhysicsObject *object, const Vector &world)
{
	Vector local;
	InverseTransformPoint3x4(world, ObjectMatrix(object), local);
	return local;
}

Vector ObjectToWorld(const CPhysicsObject *object, const Vector &local)
{
	Vector world;
	TransformPoint3x4(local, ObjectMatrix(object), world);
	return world;
}

// A rope between a point of each body: its length |pA - pB| (or, over
// pulleys, |pA - pulleyA| + ratio |pB - pulleyB|) stays at most the maximum
// and at least the minimum. One row while it is outside them; none while
// it is slack.
class CRopeConstraint final : public btTypedConstraint
{
public:
	// Pivots are in each body's own space, pulleys in world space, all in metres. The minimum is
	// capped at the maximum so that the two limits cannot contradict each other: a maximum of 2
	// with a minimum of 3 is held as 2 and 2, a rigid rope.
	CRopeConstraint(btRigidBody &a, btRigidBody &b, const btVector3 &pivotA, const btVector3 &pivotB, bool pulley,
		const btVector3 &pulleyA, const btVector3 &pulleyB, btScalar ratio, btScalar maxLength, btScalar minLength)
		: btTypedConstraint(POINT2POINT_CONSTRAINT_TYPE, a, b), m_PivotA(pivotA), m_PivotB(pivotB),
		  m_bPulley(pulley), m_PulleyA(pulleyA), m_PulleyB(pulleyB), m_flRatio(ratio), m_flMax(maxLength),
		  m_flMin(std::min(minLength, maxLength))
	{
	}

	// Bullet asks for the row count here and for the row's contents in getInfo2. Both run Measure
	// on the same body transforms, so they agree on whether there is a row to fill.
	void getInfo1(btConstraintInfo1 *info) override
	{
		State state;
		Measure(state);
		info->m_numConstraintRows = state.m_bAct ? 1 : 0;
		info->nub = state.m_bAct ? 5 : 6;
	}

	void getInfo2(btConstraintInfo2 *info) override
	{
		// The state is measured again rather than kept from getInfo1, so the constraint holds
		// nothing between calls.
		State state;
		Measure(state);
		if (!state.m_bAct)
			return;
		// Bullet's row: J1 . (vA, wA) + J2 . (vB, wB) driven to the error
		// term; a positive impulse pulls A along nA and B along nB.
		for (int i = 0; i < 3; ++i)
		{
			info->m_J1linearAxis[i] = state.m_NormalA[i];
			// The angular part is arm x normal because a point's speed along the normal is v . n +
			// w . (r x n), with r the arm from the mass centre.
			info->m_J1angularAxis[i] = state.m_ArmA.cross(state.m_NormalA)[i];
			info->m_J2linearAxis[i] = state.m_NormalB[i];
			info->m_J2angularAxis[i] = state.m_ArmB.cross(state.m_NormalB)[i];
		}
		// The error becomes a speed that corrects the fraction erp of it in one step. A rope 0.1 m
		// too long with erp 0.2 at 100 steps a second asks for 100 * 0.2 * 0.1 = 2 m/s of
		// shortening.
		info->m_constraintError[0] = info->fps * info->erp * state.m_flError;
		// One of the two bounds is 0, which makes the row one-sided: a rope at its maximum can
		// pull but not push, one at its minimum can push but not pull.
		info->m_lowerLimit[0] = state.m_flLower;
		info->m_upperLimit[0] = state.m_flUpper;
	}

	// The rope has no tunable parameters: writes are ignored and reads give 0.
	void setParam(int, btScalar, int) override {}
	btScalar getParam(int, int) const override { return 0.0f; }

private:
	struct State
	{
		// Stays false when Measure returns early or the length is within its limits. The vectors
		// below have no default value, so they may be read only after Measure has set this.
		bool m_bAct = false;
		btVector3 m_NormalA, m_NormalB, m_ArmA, m_ArmB;
		btScalar m_flError = 0.0f, m_flLower = 0.0f, m_flUpper = 0.0f;
	};

	// Computes the rope's current length, the pull direction at each end and, if a limit is
	// passed, the error and the impulse bounds. It works from the bodies' present transforms and
	// changes nothing in the constraint.
	void Measure(State &state) const
	{
		const btTransform &a = getRigidBodyA().getCenterOfMassTransform();
		const btTransform &b = getRigidBodyB().getCenterOfMassTransform();
		const btVector3 pointA = a * m_PivotA;
		const btVector3 pointB = b * m_PivotB;
		// Arms are world-space offsets from the mass centre to the rope's ends, as the angular
		// part of the row needs them.
		state.m_ArmA = pointA - a.getOrigin();
		state.m_ArmB = pointB - b.getOrigin();
		btScalar length;
		if (m_bPulley)
		{
			// Each end is pulled towards its pulley.
			const btVector3 toA = m_PulleyA - pointA;
			const btVector3 toB = m_PulleyB - pointB;
			const btScalar lengthA = toA.length();
			const btScalar lengthB = toB.length();
			// An end that sits on its pulley has no pull direction, and dividing by its length
			// would give infinities or NaN. The rope does nothing for that step.
			if (lengthA < SIMD_EPSILON || lengthB < SIMD_EPSILON)
				return;
			state.m_NormalA = toA / lengthA;
			// B's normal carries the ratio, so that J . v matches the rate of the weighted length
			// below, and B is pulled with ratio times the force on A. With ratio 2, 1 m on A's
			// side and 1.5 m on B's side count as a length of 4 m.
			state.m_NormalB = toB / lengthB * m_flRatio;
			length = lengthA + m_flRatio * lengthB;
		}
		else
		{
			const btVector3 apart = pointB - pointA;
			length = apart.length();
			// Two coinciding points give no direction to push or pull along.
			if (length < SIMD_EPSILON)
				return;
			state.m_NormalA = apart / length;
			state.m_NormalB = -state.m_NormalA;
		}
		// J . v is minus the rate the length grows at: a positive impulse
		// shortens the rope, a negative one (a minimum) lengthens it.
		if (length > m_flMax)
		{
			state.m_bAct = true;
			state.m_flError = length - m_flMax;
			state.m_flLower = 0.0f;
			state.m_flUpper = SIMD_INFINITY;
		}
		else if (length < m_flMin)
		{
			state.m_bAct = true;
			// Negative here, so the target speed is negative as well and the row lengthens the
			// rope. With a minimum of 2 m and a length of 1.5 m the error is -0.5.
			state.m_flError = length - m_flMin;
			state.m_flLower = -SIMD_INFINITY;
			state.m_flUpper = 0.0f;
		}
	}

	// The pivots are in body space and move with the bodies; the pulleys are fixed points of the
	// world. Lengths are in metres and m_flMin <= m_flMax.
	btVector3 m_PivotA, m_PivotB;
	bool m_bPulley;
	btVector3 m_PulleyA, m_PulleyB;
	btScalar m_flRatio, m_flMax, m_flMin;
};
// The writers and readers below advance the caller's cursor, so a payload is laid out by the order
// of the calls. They do not check for room: the caller must know the array is long enough.
void PutVector(float *&out, const Vector &v)
{
	*out++ = v.x;
	*out++ = v.y;
	*out++ = v.z;
}

// Twelve floats, row by row; GetMatrix must read them back in the same order.
void PutMatrix(float *&out, const Matrix3x4 &m)
{
	for (int row = 0; row < 3; ++row)
	{
		for (int column = 0; column < 4; ++column)
			*out++ = m[row][column];
	}
}

Vector GetVector(const float *&in)
{
	const Vector v(in[0], in[1], in[2]);
	in += 3;
	return v;
}

void GetMatrix(const float *&in, Matrix3x4 &m)
{
	for (int row = 0; row < 3; ++row)
	{
		for (int column = 0; column < 4; ++column)
			m[row][column] = *in++;
	}
}
} // namespace

// ---------------------------------------------------------------------------
// Constraints

CPhysicsJoint::CPhysicsJoint(btDynamicsWorld *world, Kind kind, CPhysicsObject *reference, CPhysicsObject *attached,
	CPhysicsConstraintGroup *group, const ConstraintBreakParams &breakParams, std::unique_ptr<btTypedConstraint> bullet,
	const Vector &attachedPoint, uint32 serial)
	: m_pWorld(world), m_eKind(kind), m_pReference(reference), m_pAttached(attached), m_pGroup(group),
	  m_Break(SaneBreak(breakParams)), m_pConstraint(std::move(bullet)),
	  m_pFeedback(std::make_unique<btJointFeedback>()), m_vecAttachedPoint(attachedPoint), m_nSerial(serial),
	  m_bActive(breakParams.isActive)
{
	// Bullet keeps the bare pointer and writes the solver's loads through it, so the feedback has
	// to live as long as the constraint can be solved. The joint owns both.
	m_pConstraint->setJointFeedback(m_pFeedback.get());
	MarkMassScaledConstraint(m_pConstraint.get(), m_Break.bodyMassScale);
	// btVector3 does not clear itself; without this, LastLoad before the first step would read
	// garbage.
	m_pFeedback->m_appliedForceBodyB.setZero();
	m_pFeedback->m_appliedTorqueBodyB.setZero();
}

// The world holds a bare pointer to the constraint and does not own it, so it must be taken out
// before the joint's members are freed.
CPhysicsJoint::~CPhysicsJoint()
{
	if (m_bInWorld)
		m_pWorld->removeConstraint(m_pConstraint.get());
}

const char *CPhysicsJoint::KindName(Kind kind)
{
	switch (kind)
	{
	case HINGE:
		return "hinge";
	case BALLSOCKET:
		return "ballsocket";
	case FIXED:
		return "fixed";
	case SLIDING:
		return "sliding";
	case PULLEY:
		return "pulley";
	case LENGTH:
		return "length";
	}
	return "?";
}

IPhysicsObject *CPhysicsJoint::GetReferenceObject() const
{
	return m_pReference;
}

IPhysicsObject *CPhysicsJoint::GetAttachedObject() const
{
	return m_pAttached;
}

// The single rule for whether the joint belongs in the world: its own switch is on, both objects
// still exist, and its group, if it has one, is active. Sync carries the answer out.
bool CPhysicsJoint::ShouldAct() const
{
	return m_bActive && m_pReference && m_pAttached && (!m_pGroup || m_pGroup->IsActive());
}

// Brings the world into line with ShouldAct. m_bInWorld records what was last done, so repeated
// calls are harmless and the constraint is not added or removed twice. Call it after a change to
// anything ShouldAct reads.
void CPhysicsJoint::Sync()
{
	const bool act = ShouldAct();
	if (act == m_bInWorld)
		return;
	if (act)
	{
		// The game's collision rules decide whether joined objects collide.
		m_pWorld->addConstraint(m_pConstraint.get(), false);
		// A sleeping body is not simulated, so without the wake a new constraint might have no
		// effect until something else disturbed the objects.
		m_pReference->Wake();
		m_pAttached->Wake();
	}
	else
		m_pWorld->removeConstraint(m_pConstraint.get());
	m_bInWorld = act;
}

void CPhysicsJoint::Activate()
{
	m_bActive = true;
	Sync();
}

void CPhysicsJoint::Deactivate()
{
	m_bActive = false;
	Sync();
}

// Called when one of the objects is going away. The joint itself stays, for its holder to destroy
// later, but it cannot act again: ShouldAct needs both objects, even after an Activate.
void CPhysicsJoint::Orphan()
{
	// The order matters. Sync has to remove the constraint while both bodies still exist, because
	// Bullet's removeConstraint touches them; the pointers are cleared after that.
	m_bActive = false;
	Sync();
	m_pReference = nullptr;
	m_pAttached = nullptr;
}

// A call for a kind other than the joint's own is ignored. The values are only stored here and
// reach Bullet at the next PrepareStep. Once set, the motor replaces friction, even at speed 0,
// where it acts as a brake with the given limit.
void CPhysicsJoint::SetMotor(Kind kind, float speed, float limit)
{
	if (m_eKind != kind)
		return;
	m_flMotorSpeed = PhysFiniteOrZero(speed);
	m_flMotorLimit = std::fabs(PhysFiniteOrZero(limit));
	m_bMotor = true;
	// Sleeping objects would not be solved, so the motor would not start to move them.
	if (m_pReference)
		m_pReference->Wake();
	if (m_pAttached)
		m_pAttached->Wake();
}

// Runs for each joint before every substep, from BeforeSubStep. It clears the loads and hands the
// motor or friction values to Bullet.
void CPhysicsJoint::PrepareStep(float h)
{
	// A joint the solver passes over in this step, for instance between sleeping bodies, does not
	// get new loads. Clearing them keeps IsPastLimits from judging it by an older step.
	m_pFeedback->m_appliedForceBodyB.setZero();
	m_pFeedback->m_appliedTorqueBodyB.setZero();
	// A motor drives the joint; without one the friction holds it still.
	const float speed = m_bMotor ? m_flMotorSpeed : 0.0f;
	// Friction is a motor with a target speed of 0 and a limited strength: it resists movement up
	// to that limit and then slips. A limit of 0 turns the motor off, so the joint moves freely.
	const float limit = m_bMotor ? m_flMotorLimit : m_flFriction;
	if (m_eKind == HINGE)
	{
		// Bullet's hinge takes an impulse per step, hence the factor h, while the slider below
		// takes a force. A speed of 90 and a limit of 180 with h = 0.01 become about -1.571 rad/s
		// and 0.0314.
		auto *hinge = static_cast<btHingeConstraint *>(m_pConstraint.get());
		// Bullet's hinge angle is the reference's against the attached
		// object: the speed turns the other way.
		if (limit > 0.0f)
			hinge->enableAngularMotor(true, -speed * MATH_DEG_TO_RAD, limit * MATH_DEG_TO_RAD * h);
		else
			hinge->enableMotor(false);
	}
	else if (m_eKind == SLIDING)
	{
		auto *slider = static_cast<btSliderConstraint *>(m_pConstraint.get());
		slider->setPoweredLinMotor(limit > 0.0f);
		slider->setTargetLinMotorVelocity(speed * HOST_METRES_PER_INCH);
		slider->setMaxLinMotorForce(limit * HOST_METRES_PER_INCH);
	}
}

// Gives the sizes of the force and torque that the last solve put on the attached object, in
// Bullet's metric units. IsPastLimits compares them with the break limits.
void CPhysicsJoint::LastLoad(float *force, float *torque) const
{
	const btVector3 &appliedForce = m_pFeedback->m_appliedForceBodyB;
	*force = appliedForce.length();
	// The torque about the constraint's point on the attached object (the
	// feedback's is about its mass centre).
	btVector3 arm(0.0f, 0.0f, 0.0f);
	if (m_pAttached)
	{
		const btRigidBody *body = m_pAttached->Body();
		// Moving a torque from the mass centre to a point r away subtracts r x F. Without it, a
		// plain pull at an off-centre point would count as a twist of the joint.
		arm = Metres(ObjectToWorld(m_pAttached, m_vecAttachedPoint)) - body->getCenterOfMassPosition();
	}
	*torque = (m_pFeedback->m_appliedTorqueBodyB - arm.cross(appliedForce)).length();
}

// A limit of 0 is no limit, and with both at 0 the load is not computed at all. Limits are in
// kilograms of weight: a force limit of 100 breaks above 981 N, and exactly 981 N still holds.
bool CPhysicsJoint::IsPastLimits() const
{
	if (!m_bInWorld || (m_Break.forceLimit <= 0.0f && m_Break.torqueLimit <= 0.0f))
		return false;
	float force, torque;
	LastLoad(&force, &torque);
	return (m_Break.forceLimit > 0.0f && force > m_Break.forceLimit * kKilogramWeight) ||
		   (m_Break.torqueLimit > 0.0f && torque > m_Break.torqueLimit * kKilogramWeight);
}

// ---------------------------------------------------------------------------
// Motion controllers

void CPhysicsMotionController::AttachObject(IPhysicsObject *object, bool checkIfAlreadyAttached)
{
	if (!object)
		return;
	if (checkIfAlreadyAttached && std::find(m_Objects.begin(), m_Objects.end(), object) != m_Objects.end())
		return;
	m_Objects.push_back(object);
}

// Removes every entry of the object, including duplicates; an object that is not in the list
// changes nothing.
void CPhysicsMotionController::DetachObject(IPhysicsObject *object)
{
	m_Objects.erase(std::remove(m_Objects.begin(), m_Objects.end(), object), m_Objects.end());
}

// The caller must provide room for as many pointers as there are attached objects.
void CPhysicsMotionController::GetObjects(IPhysicsObject **objectList)
{
	std::copy(m_Objects.begin(), m_Objects.end(), objectList);
}

void CPhysicsMotionController::WakeObjects()
{
	for (IPhysicsObject *object : m_Objects)
		object->Wake();
}

// Asks the handler for the motion of each attached object that can move and is awake, then applies
// the answer. BeforeSubStep calls this once per controller, with h the length of the substep.
void CPhysicsMotionController::Run(float h)
{
	if (!m_pHandler)
		return;
	// The handler may detach objects: walk a copy.
	const std::vector<IPhysicsObject *> objects = m_Objects;
	for (IPhysicsObject *object : objects)
	{
		if (!object->IsMoveable() || object->IsAsleep() ||
			std::find(m_Objects.begin(), m_Objects.end(), object) == m_Objects.end())
			continue;
		Vector linear(0.0f, 0.0f, 0.0f);
		Vector angular(0.0f, 0.0f, 0.0f);
		const IMotionEvent::simresult_e result = m_pHandler->Simulate(this, object, h, linear, angular);
		// Rates become amounts for this step: an acceleration becomes a change of velocity and a
		// force an impulse. An acceleration of 600 with h = 0.01 adds 6. A non-finite answer
		// becomes zero before it can reach the object's velocity.
		linear = FiniteOrZero(linear) * h;
		angular = FiniteOrZero(angular) * h;
		Vector world;
		switch (result)
		{
		// In all four cases the linear part is applied in world space and the angular part in the
		// object's own space. The local results therefore turn the linear part, the global ones
		// the angular part.
		case IMotionEvent::SIM_LOCAL_ACCELERATION:
			object->LocalToWorldVector(&world, linear);
			object->AddVelocity(&world, &angular);
			break;
		case IMotionEvent::SIM_LOCAL_FORCE:
			object->LocalToWorldVector(&world, linear);
			object->ApplyForceCenter(world);
			object->ApplyTorqueCenter(angular);
			break;
		case IMotionEvent::SIM_GLOBAL_ACCELERATION:
		{
			Vector local;
			object->WorldToLocalVector(&local, angular);
			object->AddVelocity(&linear, &local);
			break;
		}
		case IMotionEvent::SIM_GLOBAL_FORCE:
		{
			Vector local;
			object->WorldToLocalVector(&local, angular);
			object->ApplyForceCenter(linear);
			object->ApplyTorqueCenter(local);
			break;
		}
		// Any other result, such as no motion wanted, leaves the object as it is.
		default:
			break;
		}
	}
}

// ---------------------------------------------------------------------------
// The set

CPhysicsJointSet::~CPhysicsJointSet() = default;

// Takes over the Bullet constraint and puts the joint into the world if it may act. The set owns
// the joint; the returned pointer stays good while others are added, since the vector moves the
// owning pointers and not the joints.
IPhysicsConstraint *CPhysicsJointSet::Add(CPhysicsJoint::Kind kind, CPhysicsObject *reference,
	CPhysicsObject *attached, CPhysicsConstraintGroup *group, const ConstraintBreakParams &breakParams,
	std::unique_ptr<btTypedConstraint> bullet, const Vector &attachedPoint)
{
	// The override replaces Bullet's own count for this constraint, so the set's normal count is
	// added in: 10 with 4 additional gives 14.
	if (group && group->Params().additionalIterations > 0)
		bullet->setOverrideNumSolverIterations(m_nSolverIterations + group->Params().additionalIterations);
	// Serials come from a counter shared with the motion controllers. They identify a joint after
	// a callback, when a pointer might be stale.
	m_Joints.push_back(std::make_unique<CPhysicsJoint>(m_pWorld, kind, reference, attached, group, breakParams,
		std::move(bullet), attachedPoint, m_nNextSerial++));
	m_Joints.back()->Sync();
	return m_Joints.back().get();
}

// Builds a hinge from a world-space point and axis, expressed in both bodies' spaces from where
// the objects are now. Returns null, with a warning, if there is no usable axis; RestoreJoint
// passes that on.
IPhysicsConstraint *CPhysicsJointSet::CreateHinge(CPhysicsObject *reference, CPhysicsObject *attached,
	CPhysicsConstraintGroup *group, const HingeParams &params)
{
	Vector axis = FiniteOrZero(params.worldAxisDirection);
	// Tested before the division below, which would otherwise produce infinities for a zero axis.
	if (axis.Length() < 1e-6f)
	{
		Warning("CreateHingeConstraint: the hinge has no axis\n");
		return nullptr;
	}
	axis = axis * (1.0f / axis.Length());
	const Vector point = FiniteOrZero(params.worldPosition);
	const Vector pointA = WorldToObject(reference, point);
	const Vector pointB = WorldToObject(attached, point);
	// A rotation's transpose is its inverse, so basis.transpose() * axis turns the world axis into
	// the body's space.
	const btMatrix3x3 &basisA = reference->Body()->getWorldTransform().getBasis();
	const btMatrix3x3 &basisB = attached->Body()->getWorldTransform().getBasis();
	const btVector3 worldAxis(axis.x, axis.y, axis.z);
	auto hinge = std::make_unique<btHingeConstraint>(*reference->Body(), *attached->Body(), BodyPoint(reference, pointA),
		BodyPoint(attached, pointB), basisA.transpose() * worldAxis, basisB.transpose() * worldAxis, false);
	const float low = PhysFiniteOrZero(params.minRotation);
	const float high = PhysFiniteOrZero(params.maxRotation);
	// Both angles at 0 mean no limit, not a locked hinge. Otherwise their order does not matter:
	// 45 and -30 give the same range as -30 and 45.
	if (low != 0.0f || high != 0.0f)
		hinge->setLimit(std::min(low, high) * MATH_DEG_TO_RAD, std::max(low, high) * MATH_DEG_TO_RAD);
	IPhysicsConstraint *made =
		Add(CPhysicsJoint::HINGE, reference, attached, group, params.constraint, std::move(hinge), pointB);
	auto *joint = static_cast<CPhysicsJoint *>(made);
	// The same torque serves as friction and, if a speed is given, as the motor's strength. The
	// friction value stays stored beside the motor and is saved separately.
	joint->SetFriction(std::fabs(PhysFiniteOrZero(params.torque)));
	if (PhysFiniteOrZero(params.angularVelocity) != 0.0f)
		joint->SetAngularMotor(params.angularVelocity, std::fabs(PhysFiniteOrZero(params.torque)));
	// The payload holds what RestoreJoint needs to build the joint again, and its order must match
	// the reads there. Point and axis are stored in the attached object's space, so they stay
	// right after the objects have moved.
	float *out = joint->m_Payload;
	PutVector(out, pointB);
	Vector axisB;
	attached->WorldToLocalVector(&axisB, axis);
	PutVector(out, axisB);
	*out++ = low;
	*out++ = high;
	return made;
}

// Holds the attached object at a given placement in the reference's space: the target frame on the
// reference is made to coincide with the attached object's own origin and axes. An unusable matrix
// becomes the identity, which puts the two origins together.
IPhysicsConstraint *CPhysicsJointSet::CreateFixed(CPhysicsObject *reference, CPhysicsObject *attached,
	CPhysicsConstraintGroup *group, const FixedParams &params)
{
	Matrix3x4 attachedToReference;
	if (PhysIsFinite(params.attachedRefXform))
		attachedToReference = params.attachedRefXform;
	else
		SetIdentityMatrix3x4(attachedToReference);
	Matrix3x4 identity;
	SetIdentityMatrix3x4(identity);
	auto fixed = std::make_unique<btFixedConstraint>(*reference->Body(), *attached->Body(),
		BodyFrame(reference, attachedToReference), BodyFrame(attached, identity));
	IPhysicsConstraint *made = Add(CPhysicsJoint::FIXED, reference, attached, group, params.constraint,
		std::move(fixed), Vector(0.0f, 0.0f, 0.0f));
	float *out = static_cast<CPhysicsJoint *>(made)->m_Payload;
	PutMatrix(out, attachedToReference);
	return made;
}

IPhysicsConstraint *CPhysicsJointSet::CreateSliding(CPhysicsObject *reference, CPhysicsObject *attached,
	CPhysicsConstraintGroup *group, const SlidingParams &params)
{
	Vector axis = FiniteOrZero(params.slideAxisRef);
	if (axis.Length() < 1e-6f)
	{
		Warning("CreateSlidingConstraint: the slider has no axis\n");
		return nullptr;
	}
	axis = axis * (1.0f / axis.Length());
	Matrix3x4 attachedToReference;
	if (PhysIsFinite(params.attachedRefXform))
		attachedToReference = params.attachedRefXform;
	else
		SetIdentityMatrix3x4(attachedToReference);
	// Bullet slides along its frames' x axis: the frame in the reference's
	// space sits at the attached object's origin with x along the axis; the
	// attached object carries the same frame.
	Vector right, up;
	DirectionToRightUp(axis, right, up);
	Matrix3x4 frameA;
	Matrix3x4FromAxes(frameA, Vector(attachedToReference[0][3], attachedToReference[1][3], attachedToReference[2][3]),
		axis, right, up);
	Matrix3x4 referenceToAttached, frameB;
	// frameB = inverse(attachedToReference) * frameA describes the same frame from the attached
	// object's side. The two coincide when the objects are at their given placement, which is the
	// zero of the slide.
	InvertRigidMatrix3x4(attachedToReference, referenceToAttached);
	ConcatMatrix3x4(referenceToAttached, frameA, frameB);
	auto slider = std::make_unique<btSliderConstraint>(*reference->Body(), *attached->Body(),
		BodyFrame(reference, frameA), BodyFrame(attached, frameB), true);
	const float low = PhysFiniteOrZero(params.limitMin);
	const float high = PhysFiniteOrZero(params.limitMax);
	// As for the hinge, two zeros mean no limit and the order of the values does not matter.
	if (low != 0.0f || high != 0.0f)
	{
		slider->setLowerLinLimit(std::min(low, high) * HOST_METRES_PER_INCH);
		slider->setUpperLinLimit(std::max(low, high) * HOST_METRES_PER_INCH);
	}
	else
	{
		// Lower above upper: free along the axis.
		slider->setLowerLinLimit(1.0f);
		slider->setUpperLinLimit(-1.0f);
	}
	// Equal limits lock the rotation about the slide axis, so the object can slide but not spin.
	slider->setLowerAngLimit(0.0f);
	slider->setUpperAngLimit(0.0f);
	IPhysicsConstraint *made =
		Add(CPhysicsJoint::SLIDING, reference, attached, group, params.constraint, std::move(slider),
			Vector(0.0f, 0.0f, 0.0f));
	auto *joint = static_cast<CPhysicsJoint *>(made);
	joint->SetFriction(std::fabs(PhysFiniteOrZero(params.friction)));
	if (PhysFiniteOrZero(params.velocity) != 0.0f)
		joint->SetLinearMotor(params.velocity, std::fabs(PhysFiniteOrZero(params.friction)));
	// Seventeen floats, twelve for the matrix, three for the axis and two for the limits: the
	// longest payload written here, so PAYLOAD_FLOATS cannot be less.
	float *out = joint->m_Payload;
	PutMatrix(out, attachedToReference);
	PutVector(out, axis);
	*out++ = low;
	*out++ = high;
	return made;
}

// The two points are given in each object's own space and need not meet in the world yet; the
// solver draws them together.
IPhysicsConstraint *CPhysicsJointSet::CreateBallsocket(CPhysicsObject *reference, CPhysicsObject *attached,
	CPhysicsConstraintGroup *group, const BallSocketParams &params)
{
	const Vector pointA = FiniteOrZero(params.constraintPosition[0]);
	const Vector pointB = FiniteOrZero(params.constraintPosition[1]);
	auto ball = std::make_unique<btPoint2PointConstraint>(*reference->Body(), *attached->Body(),
		BodyPoint(reference, pointA), BodyPoint(attached, pointB));
	IPhysicsConstraint *made =
		Add(CPhysicsJoint::BALLSOCKET, reference, attached, group, params.constraint, std::move(ball), pointB);
	float *out = static_cast<CPhysicsJoint *>(made)->m_Payload;
	PutVector(out, pointA);
	PutVector(out, pointB);
	return made;
}

IPhysicsConstraint *CPhysicsJointSet::CreatePulley(CPhysicsObject *reference, CPhysicsObject *attached,
	CPhysicsConstraintGroup *group, const PulleyParams &params)
{
	const Vector pointA = FiniteOrZero(params.objectPosition[0]);
	const Vector pointB = FiniteOrZero(params.objectPosition[1]);
	// The ratio weights B's side of the rope and must be positive; anything else falls back to 1,
	// where both sides count equally.
	const float ratio = std::isfinite(params.gearRatio) && params.gearRatio > 0.0f ? params.gearRatio : 1.0f;
	const float length = std::max(PhysFiniteOrZero(params.totalLength), 0.0f) * HOST_METRES_PER_INCH;
	// A rigid pulley has its minimum equal to its maximum, so the rope pushes as well as pulls.
	// Otherwise the minimum is 0, which a length cannot fall below, and the rope just goes slack.
	auto rope = std::make_unique<CRopeConstraint>(*reference->Body(), *attached->Body(), BodyPoint(reference, pointA),
		BodyPoint(attached, pointB), true, Metres(FiniteOrZero(params.pulleyPosition[0])),
		Metres(FiniteOrZero(params.pulleyPosition[1])), ratio, length, params.isRigid ? length : 0.0f);
	IPhysicsConstraint *made =
		Add(CPhysicsJoint::PULLEY, reference, attached, group, params.constraint, std::move(rope), pointB);
	// The length goes back to inches for the payload, because RestoreJoint passes it to
	// CreatePulley as a parameter again.
	float *out = static_cast<CPhysicsJoint *>(made)->m_Payload;
	PutVector(out, FiniteOrZero(params.pulleyPosition[0]));
	PutVector(out, FiniteOrZero(params.pulleyPosition[1]));
	PutVector(out, pointA);
	PutVector(out, pointB);
	*out++ = length * HOST_INCHES_PER_METRE;
	*out++ = ratio;
	*out++ = params.isRigid ? 1.0f : 0.0f;
	return made;
}

// The same rope without pulleys, held between the two lengths. If the minimum is above the total
// length, the rope lowers it, while the payload keeps the value that was asked for.
IPhysicsConstraint *CPhysicsJointSet::CreateLength(CPhysicsObject *reference, CPhysicsObject *attached,
	CPhysicsConstraintGroup *group, const LengthParams &params)
{
	const Vector pointA = FiniteOrZero(params.objectPosition[0]);
	const Vector pointB = FiniteOrZero(params.objectPosition[1]);
	const float length = std::max(PhysFiniteOrZero(params.totalLength), 0.0f) * HOST_METRES_PER_INCH;
	const float minimum = std::max(PhysFiniteOrZero(params.minLength), 0.0f) * HOST_METRES_PER_INCH;
	auto rope = std::make_unique<CRopeConstraint>(*reference->Body(), *attached->Body(), BodyPoint(reference, pointA),
		BodyPoint(attached, pointB), false, btVector3(0, 0, 0), btVector3(0, 0, 0), 1.0f, length, minimum);
	IPhysicsConstraint *made =
		Add(CPhysicsJoint::LENGTH, reference, attached, group, params.constraint, std::move(rope), pointB);
	float *out = static_cast<CPhysicsJoint *>(made)->m_Payload;
	PutVector(out, pointA);
	PutVector(out, pointB);
	*out++ = length * HOST_INCHES_PER_METRE;
	*out++ = minimum * HOST_INCHES_PER_METRE;
	return made;
}

// Erasing the owner runs the joint's destructor, which takes the constraint out of the world.
// Returns false for a pointer this set does not own, without reading through it.
bool CPhysicsJointSet::Destroy(IPhysicsConstraint *constraint)
{
	auto found = std::find_if(m_Joints.begin(), m_Joints.end(),
		[constraint](const std::unique_ptr<CPhysicsJoint> &owned) { return owned.get() == constraint; });
	if (found == m_Joints.end())
		return false;
	m_Joints.erase(found);
	return true;
}

// Joints outlive their group. Those that an inactive group held back may act once they have left
// it, hence the update at the end.
void CPhysicsJointSet::OnGroupDestroyed(CPhysicsConstraintGroup *group)
{
	for (auto &joint : m_Joints)
	{
		if (joint->Group() == group)
			joint->LeaveGroup();
	}
	UpdateInWorld();
}

// Must run while the object's body still exists, since orphaned joints are removed from the world
// here. Controllers, joints and springs all hold bare object pointers, and each has to let go.
void CPhysicsJointSet::OnObjectRemoved(CPhysicsObject *object)
{
	for (auto &joint : m_Joints)
	{
		if (joint->Reference() == object || joint->Attached() == object)
			joint->Orphan();
	}
	for (auto &controller : m_Controllers)
		controller->DetachObject(object);
	for (auto &spring : m_Springs)
		spring->OnObjectRemoved(object);
}

// For changes the joints do not see themselves, such as a group switched on or off: ShouldAct
// reads the group's state, but nothing reaches the world until Sync runs.
void CPhysicsJointSet::UpdateInWorld()
{
	for (auto &joint : m_Joints)
		joint->Sync();
}

// Tells whether a joint, active or not, links the object to another. With externalOnly, joints
// between objects with the same game data do not count, for instance those inside one ragdoll.
// Orphaned joints are passed over, as both their pointers are null.
bool CPhysicsJointSet::IsAttached(const CPhysicsObject *object, bool externalOnly) const
{
	for (auto &joint : m_Joints)
	{
		const CPhysicsObject *other = joint->Reference() == object ? joint->Attached()
									  : joint->Attached() == object ? joint->Reference()
																	: nullptr;
		if (other && (!externalOnly || other->GetGameData() != object->GetGameData()))
			return true;
	}
	return false;
}

IPhysicsMotionController *CPhysicsJointSet::CreateController(IMotionEvent *handler)
{
	m_Controllers.push_back(std::make_unique<CPhysicsMotionController>(handler, m_nNextSerial++));
	return m_Controllers.back().get();
}

bool CPhysicsJointSet::DestroyController(IPhysicsMotionController *controller)
{
	auto found = std::find_if(m_Controllers.begin(), m_Controllers.end(),
		[controller](const std::unique_ptr<CPhysicsMotionController> &owned) { return owned.get() == controller; });
	if (found == m_Controllers.end())
		return false;
	m_Controllers.erase(found);
	return true;
}

// Order matters: controllers run first, then the joints take over their motor values, so a motor
// changed by a handler already counts in this substep. Springs come last and see the velocities
// the controllers have set.
void CPhysicsJointSet::BeforeSubStep(float h)
{
	// Priority first, then creation order; a handler may make or destroy
	// controllers, so they are looked up again by serial.
	std::vector<std::pair<int, uint32>> order;
	// The priority is negated so that an ascending sort puts the highest first; equal priorities
	// fall back to the serial. Priorities 0, 2, 2 with serials 5, 9, 7 run in the order 7, 9, 5.
	for (auto &controller : m_Controllers)
		order.emplace_back(-static_cast<int>(controller->Priority()), controller->Serial());
	std::sort(order.begin(), order.end());
	for (const auto &[priority, serial] : order)
	{
		for (auto &controller : m_Controllers)
		{
			if (controller->Serial() == serial)
			{
				controller->Run(h);
				// Leaving the loop at once is required: the handler may have changed
				// m_Controllers, which would make the loop's iterator invalid.
				break;
			}
		}
	}
	for (auto &joint : m_Joints)
		joint->PrepareStep(h);
	for (auto &spring : m_Springs)
		spring->Step(h);
}

// Runs after the solver, while the loads of this substep are still in the feedback. Breaking and
// reporting are separate passes, so the handler is not called while the joints are being checked.
void CPhysicsJointSet::AfterSubStep(IPhysicsConstraintEvent *handler)
{
	std::vector<uint32> broken;
	for (auto &joint : m_Joints)
	{
		if (joint->IsPastLimits())
		{
			// A broken joint is switched off but not destroyed, and this happens even without a
			// handler.
			joint->Deactivate();
			broken.push_back(joint->Serial());
		}
	}
	if (!handler)
		return;
	// The handler may destroy constraints: each is looked up again.
	for (uint32 serial : broken)
	{
		for (auto &joint : m_Joints)
		{
			if (joint->Serial() == serial)
			{
				handler->ConstraintBroken(joint.get());
				break;
			}
		}
	}
}

// ---------------------------------------------------------------------------
// Save records

int CPhysicsJointSet::SaveJoint(const void *constraint, unsigned char *buffer, int size) const
{
	const CPhysicsJoint *joint = nullptr;
	for (const auto &owned : m_Joints)
	{
		if (static_cast<const IPhysicsConstraint *>(owned.get()) == constraint)
			joint = owned.get();
	}
	// A constraint whose object is gone cannot be made again.
	if (!joint || !joint->Reference() || !joint->Attached())
		return 0;
	if (!buffer || size < JOINT_RECORD_SIZE)
		return JOINT_RECORD_SIZE;
	unsigned char *out = buffer;
	PutRecordInt(out, JOINT_RECORD_VERSION);
	PutRecordInt(out, 5);
	PutRecordInt(out, static_cast<uint32>(joint->GetKind()));
	// Objects and the group are written as serials, since pointers mean nothing after a load.
	// Group serial 0 stands for no group.
	PutRecordInt(out, joint->Reference()->Serial());
	PutRecordInt(out, joint->Attached()->Serial());
	PutRecordInt(out, joint->Group() ? joint->Group()->Serial() : 0u);
	// Bit 1 is the joint's own switch and bit 2 the motor: an active joint with a motor writes 3.
	PutRecordInt(out, (joint->IsActive() ? 1u : 0u) | (joint->HasMotor() ? 2u : 0u));
	const ConstraintBreakParams &breakParams = joint->BreakParams();
	for (float value : {joint->MotorSpeed(), joint->MotorLimit(), joint->Friction(), breakParams.strength,
			 breakParams.forceLimit, breakParams.torqueLimit, breakParams.bodyMassScale[0], breakParams.bodyMassScale[1]})
		PutRecordFloat(out, value);
	for (float value : joint->m_Payload)
		PutRecordFloat(out, value);
	return JOINT_RECORD_SIZE;
}

// Reads a SaveJoint record and makes the joint again through the same Create methods, which check
// the values once more. The objects must already be restored and in place, because a hinge is
// rebuilt from the attached object's current placement.
IPhysicsConstraint *CPhysicsJointSet::RestoreJoint(const unsigned char *record, int size,
	CPhysicsObject *(*findObject)(void *context, uint32 serial),
	CPhysicsConstraintGroup *(*findGroup)(void *context, uint32 serial), void *context)
{
	if (!record || size < JOINT_RECORD_SIZE)
		return nullptr;
	const unsigned char *in = record;
	if (GetRecordInt(in) != JOINT_RECORD_VERSION || GetRecordInt(in) != 5u)
		return nullptr;
	const uint32 kind = GetRecordInt(in);
	CPhysicsObject *reference = findObject(context, GetRecordInt(in));
	CPhysicsObject *attached = findObject(context, GetRecordInt(in));
	const uint32 groupSerial = GetRecordInt(in);
	CPhysicsConstraintGroup *group = groupSerial ? findGroup(context, groupSerial) : nullptr;
	const uint32 flags = GetRecordInt(in);
	const float motorSpeed = GetRecordFloat(in);
	const float motorLimit = GetRecordFloat(in);
	const float friction = GetRecordFloat(in);
	ConstraintBreakParams breakParams;
	breakParams.strength = GetRecordFloat(in);
	breakParams.forceLimit = GetRecordFloat(in);
	breakParams.torqueLimit = GetRecordFloat(in);
	breakParams.bodyMassScale[0] = GetRecordFloat(in);
	breakParams.bodyMassScale[1] = GetRecordFloat(in);
	breakParams.isActive = (flags & 1u) != 0;
	float payload[CPhysicsJoint::PAYLOAD_FLOATS];
	for (float &value : payload)
		value = GetRecordFloat(in);
	// Refuses a joint whose objects or group were not found, one that links an object to itself,
	// and one between two static objects, which could not move anything. A lost group counts as a
	// failure because the joint would otherwise act without the group's switch.
	if (!reference || !attached || reference == attached || (groupSerial && !group) ||
		(reference->IsStatic() && attached->IsStatic()))
	{
		DevMsg("RestoreObject: a constraint names an object or group this restore did not make; left out\n");
		return nullptr;
	}
	const float *p = payload;
	IPhysicsConstraint *made = nullptr;
	switch (kind)
	{
	case CPhysicsJoint::HINGE:
	{
		HingeParams hinge = {};
		const Vector pointB = GetVector(p);
		const Vector axisB = GetVector(p);
		// CreateHinge expects world space, so the stored point and axis are carried back through
		// the attached object.
		hinge.worldPosition = ObjectToWorld(attached, pointB);
		attached->LocalToWorldVector(&hinge.worldAxisDirection, FiniteOrZero(axisB));
		hinge.minRotation = *p++;
		hinge.maxRotation = *p++;
		// Only friction is set here. The motor's speed is left at 0, so CreateHinge starts no
		// motor; the saved one is set at the end with its own limit.
		hinge.torque = friction;
		hinge.constraint = breakParams;
		made = CreateHinge(reference, attached, group, hinge);
		break;
	}
	case CPhysicsJoint::FIXED:
	{
		FixedParams fixed = {};
		GetMatrix(p, fixed.attachedRefXform);
		fixed.constraint = breakParams;
		made = CreateFixed(reference, attached, group, fixed);
		break;
	}
	case CPhysicsJoint::SLIDING:
	{
		SlidingParams slide = {};
		GetMatrix(p, slide.attachedRefXform);
		slide.slideAxisRef = GetVector(p);
		slide.limitMin = *p++;
		slide.limitMax = *p++;
		slide.friction = friction;
		slide.constraint = breakParams;
		made = CreateSliding(reference, attached, group, slide);
		break;
	}
	case CPhysicsJoint::BALLSOCKET:
	{
		BallSocketParams ball = {};
		ball.constraintPosition[0] = GetVector(p);
		ball.constraintPosition[1] = GetVector(p);
		ball.constraint = breakParams;
		made = CreateBallsocket(reference, attached, group, ball);
		break;
	}
	case CPhysicsJoint::PULLEY:
	{
		PulleyParams pulley = {};
		pulley.pulleyPosition[0] = GetVector(p);
		pulley.pulleyPosition[1] = GetVector(p);
		pulley.objectPosition[0] = GetVector(p);
		pulley.objectPosition[1] = GetVector(p);
		pulley.totalLength = *p++;
		pulley.gearRatio = *p++;
		pulley.isRigid = *p++ != 0.0f;
		pulley.constraint = breakParams;
		made = CreatePulley(reference, attached, group, pulley);
		break;
	}
	case CPhysicsJoint::LENGTH:
	{
		LengthParams length = {};
		length.objectPosition[0] = GetVector(p);
		length.objectPosition[1] = GetVector(p);
		length.totalLength = *p++;
		length.minLength = *p++;
		length.constraint = breakParams;
		made = CreateLength(reference, attached, group, length);
		break;
	}
	default:
		return nullptr;
	}
	// The motor is set after creation because its limit may differ from the friction, which is the
	// one strength the Create parameters carry.
	if (made && (flags & 2u))
	{
		made->SetAngularMotor(motorSpeed, motorLimit);
		made->SetLinearMotor(motorSpeed, motorLimit);
	}
	return made;
}

int CPhysicsJointSet::SaveController(const void *controller, unsigned char *buffer, int size) const
{
	const CPhysicsMotionController *found = nullptr;
	for (const auto &owned : m_Controllers)
	{
		if (static_cast<const IPhysicsMotionController *>(owned.get()) == controller)
			found = owned.get();
	}
	if (!found)
		return 0;
	// Four words of header and one serial per object: three objects need 16 + 4 * 3 = 28 bytes.
	const int needed = 16 + 4 * static_cast<int>(found->m_Objects.size());
	if (!buffer || size < needed)
		return needed;
	unsigned char *out = buffer;
	PutRecordInt(out, 1);
	PutRecordInt(out, 8);
	PutRecordInt(out, static_cast<uint32>(found->Priority()));
	PutRecordInt(out, static_cast<uint32>(found->m_Objects.size()));
	for (IPhysicsObject *object : found->m_Objects)
		PutRecordInt(out, static_cast<CPhysicsObject *>(object)->Serial());
	return needed;
}

IPhysicsMotionController *CPhysicsJointSet::RestoreController(const unsigned char *record, int size,
	CPhysicsObject *(*findObject)(void *context, uint32 serial), void *context)
{
	if (!record || size < 16)
		return nullptr;
	const unsigned char *in = record;
	if (GetRecordInt(in) != 1u || GetRecordInt(in) != 8u)
		return nullptr;
	const uint32 priority = GetRecordInt(in);
	const uint32 count = GetRecordInt(in);
	// The count is checked against the bytes really present before anything is read: 28 bytes
	// allow at most 3 serials. The priority is checked before it is cast to the enum.
	if (priority > IPhysicsMotionController::HIGH_PRIORITY || count > static_cast<uint32>((size - 16) / 4))
		return nullptr;
	// A handler cannot be saved, so the controller starts without one and Run does nothing until
	// it is given one.
	IPhysicsMotionController *controller = CreateController(nullptr);
	controller->SetPriority(static_cast<IPhysicsMotionController::priority_t>(priority));
	for (uint32 i = 0; i < count; ++i)
	{
		// Objects this restore did not make are left out.
		if (CPhysicsObject *object = findObject(context, GetRecordInt(in)))
			controller->AttachObject(object, true);
	}
	return controller;
}

// ---------------------------------------------------------------------------
// Springs

CSpringJoint::CSpringJoint(CPhysicsObject *start, CPhysicsObject *end, const SpringParams &params)
	: m_pStart(start),
	  m_pEnd(end),
	  m_flConstant(PhysFiniteOrZero(params.constant)),
	  m_flLength(PhysFiniteOrZero(params.naturalLength)),
	  m_flDamping(PhysFiniteOrZero(params.damping)),
	  m_flRelativeDamping(PhysFiniteOrZero(params.relativeDamping)),
	  m_bOnlyStretch(params.onlyStretch)
{
	if (params.useLocalPositions)
	{
		m_vecLocalStart = params.startPosition;
		m_vecLocalEnd = params.endPosition;
	}
	else
	{
		// World points are turned into each object's own space once, so that they follow the
		// objects from then on.
		start->WorldToLocal(&m_vecLocalStart, params.startPosition);
		end->WorldToLocal(&m_vecLocalEnd, params.endPosition);
	}
}

// Either pointer may be null if that end is not wanted. Once the objects are gone, the stored
// points are already in world space and are returned as they are.
void CSpringJoint::GetEndpoints(Vector *start, Vector *end) const
{
	if (start)
	{
		if (m_pStart)
			m_pStart->LocalToWorld(start, m_vecLocalStart);
		else
			*start = m_vecLocalStart;
	}
	if (end)
	{
		if (m_pEnd)
			m_pEnd->LocalToWorld(end, m_vecLocalEnd);
		else
			*end = m_vecLocalEnd;
	}
}

void CSpringJoint::SetSpringConstant(float constant)
{
	m_flConstant = PhysFiniteOrZero(constant);
}

void CSpringJoint::SetSpringDamping(float damping)
{
	m_flDamping = PhysFiniteOrZero(damping);
}

void CSpringJoint::SetSpringLength(float length)
{
	m_flLength = PhysFiniteOrZero(length);
}

IPhysicsObject *CSpringJoint::GetStartObject() const
{
	return m_pStart;
}

IPhysicsObject *CSpringJoint::GetEndObject() const
{
	return m_pEnd;
}

// Both ends are released even if one object remains, and the spring stops acting: Step needs both.
// It still exists, and still reports its endpoints, until DestroySpring.
void CSpringJoint::OnObjectRemoved(CPhysicsObject *object)
{
	if (m_pStart == object || m_pEnd == object)
	{
		// The points stay where they were, in the world.
		GetEndpoints(&m_vecLocalStart, &m_vecLocalEnd);
		m_pStart = nullptr;
		m_pEnd = nullptr;
	}
}

// Applies one substep of spring force as an impulse at each attachment point, equal and opposite
// at the two ends.
void CSpringJoint::Step(float h)
{
	if (!m_pStart || !m_pEnd)
		return;
	Vector start, end;
	GetEndpoints(&start, &end);
	Vector direction = end - start;
	const float distance = direction.Length();
	// Written as a negated comparison so that a NaN distance is caught too. Points that coincide
	// give no direction for the force.
	if (!(distance > 1e-4f) || !std::isfinite(distance))
		return;
	direction = direction * (1.0f / distance);
	const float stretch = distance - m_flLength;
	if (m_bOnlyStretch && stretch <= 0.0f)
		return;

	Vector startVelocity(0, 0, 0), endVelocity(0, 0, 0);
	// An object that cannot move counts as standing still.
	if (m_pStart->IsMoveable())
		m_pStart->GetVelocity(&startVelocity, nullptr);
	if (m_pEnd->IsMoveable())
		m_pEnd->GetVelocity(&endVelocity, nullptr);
	const Vector relative = endVelocity - startVelocity;
	// Positive while the ends move apart, so the damping adds to the pull then and weakens it
	// while they close.
	const float parting = DotProduct(relative, direction);
	// Along the line: the stretch and the parting speed; across it: the
	// relative damping, as a force that would remove that fraction per second.
	const float along = m_flConstant * stretch + m_flDamping * parting;
	const Vector across = relative - direction * parting;
	float mass = 0.0f;
	for (CPhysicsObject *object : {m_pStart, m_pEnd})
	{
		// Uses the lighter of the movable masses, so that the damping suits the object that reacts
		// most strongly. An immovable end is left out.
		if (object->IsMoveable())
			mass = mass > 0.0f ? std::min(mass, object->GetMass()) : object->GetMass();
	}
	const Vector force = direction * along + across * (m_flRelativeDamping * mass);
	if (!std::isfinite(force.x) || !std::isfinite(force.y) || !std::isfinite(force.z))
		return;
	const Vector impulse = force * h;
	// A negligible impulse is dropped before the Wake calls below; a spring at rest would
	// otherwise keep its objects awake forever.
	if (DotProduct(impulse, impulse) < 1e-12f)
		return;
	// The start is pulled towards the end, the end towards the start.
	if (m_pStart->IsMoveable())
	{
		m_pStart->Wake();
		m_pStart->ApplyForceOffset(impulse, start);
	}
	if (m_pEnd->IsMoveable())
	{
		m_pEnd->Wake();
		m_pEnd->ApplyForceOffset(impulse * -1.0f, end);
	}
}

IPhysicsSpring *CPhysicsJointSet::CreateSpring(CPhysicsObject *start, CPhysicsObject *end, const SpringParams &params)
{
	m_Springs.push_back(std::make_unique<CSpringJoint>(start, end, params));
	return m_Springs.back().get();
}

bool CPhysicsJointSet::DestroySpring(IPhysicsSpring *spring)
{
	auto found = std::find_if(m_Springs.begin(), m_Springs.end(),
		[spring](const std::unique_ptr<CSpringJoint> &owned) { return owned.get() == spring; });
	if (found == m_Springs.end())
		return false;
	m_Springs.erase(found);
	return true;
}
