// Ragdoll joints and constraint groups on Bullet.
#include "host/physics/physicsconstraint.h"

#include <utility>
#include <vector>

#include <algorithm>
#include <cmath>

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletDynamicsCommon.h>

#include "host/physics/constraints.h"
#include "host/physics/physics.h"
#include "host/physics/massscalesolver.h"
#include "host/physics/physicsfinite.h"
#include "host/physics/physicsrecord.h"
#include "host/physics/vehicle.h"
#include "tier0/dbg.h"

namespace
{
// Bullet's middle axis (y) of an x-y-z joint is singular at +-90 degrees.
const float kMaxMiddleAxis = 89.0f;

// The joint's frame in the object's space (inches) as Bullet wants it: in
// the body's space (metres), which sits at the object's mass centre.
btTransform FrameInBody(const Matrix3x4 &jointToObject, const CPhysicsObject *object)
{
	// A frame with a non-finite number would spread through the solver to both bodies, so it is
	// replaced by the identity: the joint then sits at the object's origin with the object's axes.
	Matrix3x4 m;
	if (PhysIsFinite(jointToObject))
		m = jointToObject;
	else
		SetIdentityMatrix3x4(m);
	Vector centre;
	object->GetMassCentre(&centre);
	const btMatrix3x3 basis(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
	// Only the position is shifted and scaled; the rotation has no unit. With the mass centre at x
	// = 10 inches, a joint at x = 49.37008 inches lies 39.37008 inches from it, which is 1 metre
	// in the body's space.
	const btVector3 origin((m[0][3] - centre.x) * HOST_METRES_PER_INCH, (m[1][3] - centre.y) * HOST_METRES_PER_INCH,
		(m[2][3] - centre.z) * HOST_METRES_PER_INCH);
	return btTransform(basis, origin);
}
} // namespace

// ---------------------------------------------------------------------------
// Groups

CPhysicsConstraintGroup::CPhysicsConstraintGroup(CPhysicsEnvironment *environment, const ConstraintGroupParams &params,
	uint32 serial)
	: m_pEnvironment(environment), m_nSerial(serial), m_Params(params)
{
	// The group keeps its own corrected copy of the parameters, and the methods below rely on
	// these ranges.
	m_Params.additionalIterations = std::clamp(m_Params.additionalIterations, 0, 100);
	m_Params.minErrorTicks = std::max(m_Params.minErrorTicks, 0);
	// std::max alone would let a NaN through, and no stretch compares greater than NaN, so the
	// group could never report an error.
	m_Params.errorTolerance = std::isfinite(m_Params.errorTolerance) ? std::max(m_Params.errorTolerance, 0.0f) : 0.0f;
}

void CPhysicsConstraintGroup::Activate()
{
	if (m_bActive)
		return;
	// Joints of an inactive group do not act (see ShouldAct), so the environment must look at its
	// constraints again once the flag is set. A second call changes nothing.
	m_bActive = true;
	m_pEnvironment->UpdateConstraintsInWorld();
}

void CPhysicsConstraintGroup::RestoreState(bool active, bool errorState, int errorTicks)
{
	m_bErrorState = errorState;
	// The constructor keeps minErrorTicks at 0 or more, which std::clamp needs for a valid range.
	// The saved count is limited because NoteStretch never counts past minErrorTicks either.
	m_nErrorTicks = std::clamp(errorTicks, 0, m_Params.minErrorTicks);
	if (active)
		Activate();
}

void CPhysicsConstraintGroup::ClearErrorState()
{
	m_bErrorState = false;
	m_nErrorTicks = 0;
}

void CPhysicsConstraintGroup::NoteStretch(float stretch)
{
	// Written as a negation so that a NaN stretch counts as within tolerance. One good measurement
	// restarts the count but does not clear an error already set; ClearErrorState does that.
	if (!(stretch > m_Params.errorTolerance))
	{
		m_nErrorTicks = 0;
		return;
	}
	// The count stops at minErrorTicks. With minErrorTicks 3, the third bad measurement in a row
	// sets the error; with 0, the first one does.
	if (m_nErrorTicks < m_Params.minErrorTicks)
		++m_nErrorTicks;
	if (m_nErrorTicks >= m_Params.minErrorTicks)
		m_bErrorState = true;
}

// ---------------------------------------------------------------------------
// Ragdoll joints

CPhysicsRagdollConstraint::CPhysicsRagdollConstraint(CPhysicsObject *reference, CPhysicsObject *attached,
	CPhysicsConstraintGroup *group, const RagdollJointParams &params, int solverIterations)
	: m_pReference(reference), m_pAttached(attached), m_pGroup(group), m_Params(params)
{
	// The reference object is Bullet's body A and the attached one body B; Stretch relies on this
	// order. RO_XYZ makes y the middle axis, the one limited to 89 degrees below.
	m_pConstraint = std::make_unique<btGeneric6DofSpring2Constraint>(*reference->Body(), *attached->Body(),
		FrameInBody(params.constraintToReference, reference), FrameInBody(params.constraintToAttached, attached),
		RO_XYZ);
	if (params.onlyAngularLimits)
	{
		// Lower above upper: free.
		m_pConstraint->setLinearLowerLimit(btVector3(1.0f, 1.0f, 1.0f));
		m_pConstraint->setLinearUpperLimit(btVector3(-1.0f, -1.0f, -1.0f));
	}
	else
	{
		// Equal limits lock an axis: the two joint frames are held at the same point.
		m_pConstraint->setLinearLowerLimit(btVector3(0.0f, 0.0f, 0.0f));
		m_pConstraint->setLinearUpperLimit(btVector3(0.0f, 0.0f, 0.0f));
	}
	btVector3 lower, upper;
	for (int axis = 0; axis < 3; ++axis)
	{
		const RagdollJointAxis &limits = params.axes[axis];
		float low = PhysFiniteOrZero(limits.minRotation);
		float high = PhysFiniteOrZero(limits.maxRotation);
		if (params.useClockwiseRotations)
		{
			// Turning the other way negates the range, and its ends must swap to keep low below
			// high: -10 to 45 becomes -45 to 10.
			const float mirroredLow = -high;
			high = -low;
			low = mirroredLow;
		}
		if (axis == 1)
		{
			low = std::clamp(low, -kMaxMiddleAxis, kMaxMiddleAxis);
			high = std::clamp(high, -kMaxMiddleAxis, kMaxMiddleAxis);
		}
		// Bullet measures this joint's angles the other way round (the
		// reference against the attached object): its limits are mirrored.
		lower[axis] = -high * MATH_DEG_TO_RAD;
		// A range of -10 to 45 degrees reaches Bullet as -45 to 10, in radians. With clockwise
		// rotations it has been mirrored once already, so it arrives as -10 to 45.
		upper[axis] = -low * MATH_DEG_TO_RAD;
		const float torque = PhysFiniteOrZero(limits.torque);
		// A motor with target velocity 0 works as joint friction, resisting any turn with up to
		// this torque. Bullet numbers the linear axes 0 to 2 and the angular ones 3 to 5, hence 3
		// + axis. A zero, negative or non-finite torque leaves the axis without a motor.
		if (torque > 0.0f)
		{
			m_pConstraint->enableMotor(3 + axis, true);
			m_pConstraint->setTargetVelocity(3 + axis, 0.0f);
			m_pConstraint->setMaxMotorForce(3 + axis, torque * MATH_DEG_TO_RAD);
		}
	}
	m_pConstraint->setAngularLowerLimit(lower);
	m_pConstraint->setAngularUpperLimit(upper);
	// The override replaces the solver's iteration count for this joint and is not added to it, so
	// the sum is passed: 10 plus 4 extra gives 14.
	if (group && group->Params().additionalIterations > 0)
		m_pConstraint->setOverrideNumSolverIterations(solverIterations + group->Params().additionalIterations);
	m_pConstraint->setEnabled(params.isActive);
	// Repaired in the member copy, not in the argument, so that the solver mark below and a later
	// save both see usable scales. 1 means unscaled.
	for (float &scale : m_Params.constraint.bodyMassScale)
		scale = std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
	MarkMassScaledConstraint(m_pConstraint.get(), m_Params.constraint.bodyMassScale);
}

CPhysicsRagdollConstraint::~CPhysicsRagdollConstraint() = default;

IPhysicsObject *CPhysicsRagdollConstraint::GetReferenceObject() const
{
	return m_pReference;
}

IPhysicsObject *CPhysicsRagdollConstraint::GetAttachedObject() const
{
	return m_pAttached;
}

void CPhysicsRagdollConstraint::Activate()
{
	m_pConstraint->setEnabled(true);
	// Sleeping bodies are not simulated, so without the wake a newly enabled joint would not pull
	// on them. Both pointers are null after Orphan.
	if (m_pReference && m_pAttached)
	{
		m_pReference->Wake();
		m_pAttached->Wake();
	}
}

void CPhysicsRagdollConstraint::Deactivate()
{
	m_pConstraint->setEnabled(false);
}

bool CPhysicsRagdollConstraint::IsActive() const
{
	// The on or off state lives in the Bullet constraint itself. It is separate from ShouldAct,
	// which asks whether both objects exist and the group, if there is one, is active.
	return m_pConstraint->isEnabled();
}

bool CPhysicsRagdollConstraint::ShouldAct() const
{
	return m_pReference && m_pAttached && (!m_pGroup || m_pGroup->IsActive());
}

float CPhysicsRagdollConstraint::Stretch() const
{
	if (!m_pReference || !m_pAttached)
		return 0.0f;
	// Both products give the joint's position in the world, one as seen from each body. They
	// coincide while the joint holds, so their distance is how far it has been pulled apart.
	const btVector3 a = (m_pReference->Body()->getWorldTransform() * m_pConstraint->getFrameOffsetA()).getOrigin();
	const btVector3 b = (m_pAttached->Body()->getWorldTransform() * m_pConstraint->getFrameOffsetB()).getOrigin();
	return (a - b).length() * HOST_INCHES_PER_METRE;
}

void CPhysicsRagdollConstraint::Orphan()
{
	// From here on the joint is inert: ShouldAct is false, Stretch is 0 and the joint can no
	// longer be saved.
	m_pReference = nullptr;
	m_pAttached = nullptr;
}

// ---------------------------------------------------------------------------
// Save records

namespace
{
const uint32 kConstraintRecordVersion = 1;
// Eight 4-byte fields. The sizes here must match the writes in SaveConstraintObject, because they
// are what protects the buffer.
const int kGroupRecordSize = 32;
// Ragdoll joints: version 3 adds the two mass scales to version 1's record.
const uint32 kRagdollJointRecordVersion = 3;
// Eight integers (32 bytes), two frames of 12 floats (96) and three axes of 4 floats (48) make
// 176; the two mass scales add 8 for 184.
const int kJointRecordSizeVersion1 = 176;
const int kJointRecordSize = 184;

// Writes the 12 numbers row by row and moves the caller's pointer past them. GetFrame must read
// them in the same order.
void PutFrame(unsigned char *&out, const Matrix3x4 &m)
{
	for (int row = 0; row < 3; ++row)
	{
		for (int column = 0; column < 4; ++column)
			PutRecordFloat(out, m[row][column]);
	}
}

void GetFrame(const unsigned char *&in, Matrix3x4 &m)
{
	for (int row = 0; row < 3; ++row)
	{
		for (int column = 0; column < 4; ++column)
			m[row][column] = GetRecordFloat(in);
	}
}
} // namespace

// Returns the record's length, or 0 when the object is unknown or cannot be saved. For groups and
// ragdoll joints a null or too small buffer writes nothing and returns the size needed, so a
// caller can ask first and then save.
int CPhysicsEnvironment::SaveConstraintObject(const void *object, int kind, unsigned char *buffer, int size) const
{
	if (!object)
		return 0;
	unsigned char *out = buffer;
	if (kind == 4)
	{
		const CPhysicsConstraintGroup *group = nullptr;
		for (const auto &owned : m_ConstraintGroups)
		{
			// The untyped pointer is only compared, not followed, until it matches an owned
			// object. The cast to the interface matters because a base class may sit at another
			// address than the whole object.
			if (static_cast<const IPhysicsConstraintGroup *>(owned.get()) == object)
				group = owned.get();
		}
		if (!group)
			return 0;
		if (!buffer || size < kGroupRecordSize)
			return kGroupRecordSize;
		auto *mutableGroup = const_cast<CPhysicsConstraintGroup *>(group);
		PutRecordInt(out, kConstraintRecordVersion);
		PutRecordInt(out, 4);
		PutRecordInt(out, group->Serial());
		PutRecordInt(out, static_cast<uint32>(group->Params().additionalIterations));
		PutRecordInt(out, static_cast<uint32>(group->Params().minErrorTicks));
		// Bit 0 is active, bit 1 is the error state; the restore takes them apart the same way.
		PutRecordInt(out, (group->IsActive() ? 1u : 0u) | (mutableGroup->IsInErrorState() ? 2u : 0u));
		PutRecordInt(out, static_cast<uint32>(group->ErrorTicks()));
		PutRecordFloat(out, group->Params().errorTolerance);
		return kGroupRecordSize;
	}
	if (kind == 8)
		return m_pJoints->SaveController(object, buffer, size);
	if (kind == 9)
	{
		for (const auto &vehicle : m_Vehicles)
		{
			if (static_cast<const IPhysicsVehicleController *>(vehicle.get()) == object)
				return vehicle->Save(buffer, size);
		}
		return 0;
	}
	if (kind == 5)
	{
		// Kind 5 covers the ragdoll joints and the other constraints. The joint set is asked
		// first, and a result of 0 means the object may still be a ragdoll joint.
		const int length = m_pJoints->SaveJoint(object, buffer, size);
		if (length > 0)
			return length;
	}
	const CPhysicsRagdollConstraint *joint = nullptr;
	for (const auto &owned : m_Constraints)
	{
		if (static_cast<const IPhysicsConstraint *>(owned.get()) == object)
			joint = owned.get();
	}
	// A joint whose object is gone cannot be made again.
	if (kind != 5 || !joint || !joint->Reference() || !joint->Attached())
		return 0;
	if (!buffer || size < kJointRecordSize)
		return kJointRecordSize;
	const RagdollJointParams &params = joint->Params();
	PutRecordInt(out, kRagdollJointRecordVersion);
	PutRecordInt(out, 5);
	PutRecordInt(out, joint->Reference()->Serial());
	PutRecordInt(out, joint->Attached()->Serial());
	// 0 stands for no group, and the restore reads it so. Objects and groups are named by serial,
	// since pointers mean nothing in a later run.
	PutRecordInt(out, joint->Group() ? joint->Group()->Serial() : 0u);
	PutRecordInt(out, (params.onlyAngularLimits ? 1u : 0u) | (joint->IsActive() ? 2u : 0u) |
						  (params.useClockwiseRotations ? 4u : 0u));
	PutRecordInt(out, static_cast<uint32>(params.parentIndex));
	PutRecordInt(out, static_cast<uint32>(params.childIndex));
	PutFrame(out, params.constraintToReference);
	PutFrame(out, params.constraintToAttached);
	for (const RagdollJointAxis &axis : params.axes)
	{
		PutRecordFloat(out, axis.minRotation);
		PutRecordFloat(out, axis.maxRotation);
		PutRecordFloat(out, axis.angularVelocity);
		PutRecordFloat(out, axis.torque);
	}
	PutRecordFloat(out, params.constraint.bodyMassScale[0]);
	PutRecordFloat(out, params.constraint.bodyMassScale[1]);
	return kJointRecordSize;
}

namespace
{
// What a restore made so far, by the numbers their records carried.
struct RestoredSoFar
{
	// Handed as an untyped context through the joint set's and vehicle's restore calls to the two
	// lookup functions below.
	const CPhysicsEnvironment *environment;
	const std::vector<std::pair<uint32, CPhysicsConstraintGroup *>> *groups;
};

template <class T>
T *FindRestored(const std::vector<std::pair<uint32, T *>> &restored, uint32 serial)
{
	for (const auto &entry : restored)
	{
		if (entry.first == serial)
			return entry.second;
	}
	return nullptr;
}

CPhysicsObject *FindRestoredObject(void *context, uint32 serial)
{
	return static_cast<RestoredSoFar *>(context)->environment->ObjectOfSavedNumber(serial);
}

CPhysicsConstraintGroup *FindRestoredGroup(void *context, uint32 serial)
{
	return FindRestored(*static_cast<RestoredSoFar *>(context)->groups, serial);
}
} // namespace

CPhysicsObject *CPhysicsEnvironment::ObjectOfSavedNumber(uint32 serial) const
{
	if (CPhysicsObject *restored = FindRestored(m_RestoredObjects, serial))
		return restored;
	// A number that this restore has not mapped may still name an object already in the
	// environment, but only during a restore and only if it is below m_nRestoreFirstSerial. 0
	// names no object.
	if (!m_bRestoring || serial == 0 || serial >= m_nRestoreFirstSerial)
		return nullptr;
	for (const auto &object : m_Objects)
	{
		if (object->Serial() == serial)
			return object.get();
	}
	return nullptr;
}

void *CPhysicsEnvironment::RestoreConstraintObject(int kind, const unsigned char *record, int size)
{
	// Groups and objects must be restored before the joints that name them, because the lookups
	// see only what exists at this moment. The context lives on the stack and serves this one
	// call.
	RestoredSoFar restored = {this, &m_RestoredGroups};
	if (kind == 8)
		return m_pJoints->RestoreController(record, size, FindRestoredObject, &restored);
	if (kind == 9)
	{
		// The new vehicle belongs to this function until m_Vehicles takes it, so a refusal below
		// has to delete it.
		CPhysicsVehicleController *vehicle = CPhysicsVehicleController::Restore(this, record, size,
			FindRestoredObject, &restored, m_pVehicleTrace, m_nNextVehicleSerial);
		if (!vehicle)
			return nullptr;
		// A body or wheel another vehicle already drives is refused.
		auto partOf = [](const CPhysicsVehicleController &other, const CPhysicsObject *part) {
			if (part == other.Body())
				return true;
			for (int j = 0; j < VEHICLE_MAX_WHEELS; ++j)
			{
				if (other.Wheel(j) == part)
					return true;
			}
			return false;
		};
		for (const auto &other : m_Vehicles)
		{
			// -1 stands for the body and 0 upwards for the wheels, so one loop checks them all.
			// Null wheel slots are skipped; otherwise two vehicles with empty slots would seem to
			// share a part.
			for (int i = -1; i < VEHICLE_MAX_WHEELS; ++i)
			{
				const CPhysicsObject *part = i < 0 ? vehicle->Body() : vehicle->Wheel(i);
				if (part && partOf(*other, part))
				{
					DevMsg("RestoreObject: a vehicle names a body or wheel of another vehicle; left out\n");
					delete vehicle;
					return nullptr;
				}
			}
		}
		// Advanced only once the vehicle is kept, so a refused one uses up no serial.
		++m_nNextVehicleSerial;
		m_Vehicles.emplace_back(vehicle);
		return static_cast<IPhysicsVehicleController *>(vehicle);
	}
	// Constraints other than ragdoll joints carry their own record version.
	if (kind == 5 && record && size >= 4)
	{
		// A copy of the pointer, because reading a number moves it and the record must still be
		// passed on from its start.
		const unsigned char *version = record;
		if (GetRecordInt(version) == CPhysicsJointSet::JOINT_RECORD_VERSION)
			return m_pJoints->RestoreJoint(record, size, FindRestoredObject, FindRestoredGroup, &restored);
	}
	if (!record || size < 4)
		return nullptr;
	const unsigned char *in = record;
	const uint32 version = GetRecordInt(in);
	// Version 3 is accepted for joints only; groups and older ragdoll joints carry version 1.
	const bool scaledJoint = kind == 5 && version == kRagdollJointRecordVersion;
	if (version != kConstraintRecordVersion && !scaledJoint)
		return nullptr;
	// The whole record's size is checked before its fields are read, so none of the reads below
	// can run past the end. The kind stored in the record must also match the one asked for.
	const int needed = kind == 4 ? kGroupRecordSize : scaledJoint ? kJointRecordSize : kJointRecordSizeVersion1;
	if (size < needed || GetRecordInt(in) != static_cast<uint32>(kind))
		return nullptr;
	if (kind == 4)
	{
		const uint32 serial = GetRecordInt(in);
		ConstraintGroupParams params;
		params.additionalIterations = static_cast<int>(GetRecordInt(in));
		params.minErrorTicks = static_cast<int>(GetRecordInt(in));
		const uint32 flags = GetRecordInt(in);
		const int errorTicks = static_cast<int>(GetRecordInt(in));
		params.errorTolerance = GetRecordFloat(in);
		// The group is made anew and then given its saved state. Joints still name it by its old
		// number, so that number is kept beside the new group in m_RestoredGroups.
		auto *group = static_cast<CPhysicsConstraintGroup *>(CreateConstraintGroup(params));
		group->RestoreState((flags & 1u) != 0, (flags & 2u) != 0, errorTicks);
		m_RestoredGroups.emplace_back(serial, group);
		return group;
	}
	const uint32 referenceSerial = GetRecordInt(in);
	const uint32 attachedSerial = GetRecordInt(in);
	const uint32 groupSerial = GetRecordInt(in);
	const uint32 flags = GetRecordInt(in);
	RagdollJointParams params = {};
	params.parentIndex = static_cast<int>(GetRecordInt(in));
	params.childIndex = static_cast<int>(GetRecordInt(in));
	GetFrame(in, params.constraintToReference);
	GetFrame(in, params.constraintToAttached);
	for (RagdollJointAxis &axis : params.axes)
	{
		axis.minRotation = GetRecordFloat(in);
		axis.maxRotation = GetRecordFloat(in);
		axis.angularVelocity = GetRecordFloat(in);
		axis.torque = GetRecordFloat(in);
	}
	// A version 1 record ends before the scales, so nothing more may be read from it; 1 leaves the
	// masses unscaled.
	params.constraint.bodyMassScale[0] = scaledJoint ? GetRecordFloat(in) : 1.0f;
	params.constraint.bodyMassScale[1] = scaledJoint ? GetRecordFloat(in) : 1.0f;
	params.onlyAngularLimits = (flags & 1u) != 0;
	params.isActive = (flags & 2u) != 0;
	params.useClockwiseRotations = (flags & 4u) != 0;
	CPhysicsObject *reference = FindRestoredObject(&restored, referenceSerial);
	CPhysicsObject *attached = FindRestoredObject(&restored, attachedSerial);
	CPhysicsConstraintGroup *group = groupSerial ? FindRestoredGroup(&restored, groupSerial) : nullptr;
	// A group that is named but not found refuses the joint. Made without its group, it would act
	// at once instead of waiting for the group's activation.
	if (!reference || !attached || (groupSerial && !group))
	{
		DevMsg("RestoreObject: a ragdoll joint names an object or group this restore did not make; left out\n");
		return nullptr;
	}
	return CreateRagdollConstraint(reference, attached, group, params);
}
