// Ragdoll joints and constraint groups of the host's physics (Bullet's
// btGeneric6DofSpring2Constraint).
//
// A ragdoll joint holds the attached object to the reference object: the
// joint's origin, as each object carries it (its frame in that object's
// space), stays one point (unless the joint limits only rotations), and the
// attached object turns against the reference within three axes of limits
// (degrees about the joint frame's x, y and z, positive by the right hand
// rule, as the game's pitch turns a forward +x down; clockwise joints mirror
// them). Each
// axis' friction torque resists turning: a motor that drives the relative
// turn towards rest with at most that torque (kg deg/s^2, taken as Bullet
// takes a unit mass turned at one metre, as ApplyTorqueCenter does).
// Bullet's y axis cannot reach +-90 degrees with x and z free; its limits
// are held within +-89.
//
// A group gathers joints solved together: they act once the group is
// activated (a joint without a group acts at once), get the group's
// additional solver iterations, and put the group in its error state when
// one of them stays stretched (its origin apart by more than the tolerance,
// in inches) for the minimum number of sub-steps in a row. Clearing the
// error state starts the count again.
//
// Save records (little-endian 32-bit fields; SaveObject kinds 4 and 5):
//  - group, 32 bytes: version (1), kind (4), the group's number, additional
//    iterations, minimum error ticks, flags (bit 0 active, 1 in its error
//    state), error ticks counted; the error tolerance (float);
//  - joint, 184 bytes: version (3), kind (5), the numbers of its reference
//    and attached objects and of its group (0: none), flags (bit 0 only
//    angular limits, 1 active, 2 clockwise), parent index, child index; the
//    two frames (12 floats each, row by row), then per axis minimum,
//    maximum, angular velocity and torque; then the mass scales of the
//    reference and the attached side. A version 1 record (176 bytes, no
//    scales) restores with scales 1.
// Each side's mass scale (finite and above 0, else 1) weighs that object in
// this joint's solve (host/physics/massscalesolver.h).
// A joint record is made again only between objects restored (from records
// of version 3, which carry the object's number) earlier in the same
// restore, and only in a group restored there; otherwise it makes nothing.
//
// Bad input: a joint needs two different objects of the same environment
// and a group of that environment (or none); frames or limits that are not
// finite count as identity and 0. Otherwise the joint is refused with a
// warning (null). Destroying an object takes its joints out of the
// simulation; they stay until destroyed and answer a null object.
#pragma once

#include <memory>

#include "engine/ivphysics.h"
#include "host/core/hostapi.h"

class btGeneric6DofSpring2Constraint;
class CPhysicsEnvironment;
class CPhysicsObject;

class HOST_API CPhysicsConstraintGroup final : public IPhysicsConstraintGroup
{
public:
	CPhysicsConstraintGroup(CPhysicsEnvironment *environment, const ConstraintGroupParams &params, uint32 serial);
	void Activate() override;
	bool IsInErrorState() override { return m_bErrorState; }
	void ClearErrorState() override;

	bool IsActive() const { return m_bActive; }
	const ConstraintGroupParams &Params() const { return m_Params; }
	// After a sub-step: the largest stretch (inches) of the group's acting
	// joints.
	void NoteStretch(float stretch);
	int ErrorTicks() const { return m_nErrorTicks; }
	// Its number in its environment (joint records name their group by it).
	uint32 Serial() const { return m_nSerial; }
	// A restored group's state (its activation acts as Activate does).
	void RestoreState(bool active, bool errorState, int errorTicks);

private:
	CPhysicsEnvironment *m_pEnvironment;
	uint32 m_nSerial;
	ConstraintGroupParams m_Params;
	bool m_bActive = false;
	bool m_bErrorState = false;
	int m_nErrorTicks = 0;
};

class HOST_API CPhysicsRagdollConstraint final : public IPhysicsConstraint
{
public:
	CPhysicsRagdollConstraint(CPhysicsObject *reference, CPhysicsObject *attached, CPhysicsConstraintGroup *group,
		const RagdollJointParams &params, int solverIterations);
	~CPhysicsRagdollConstraint();
	IPhysicsObject *GetReferenceObject() const override;
	IPhysicsObject *GetAttachedObject() const override;
	// Off and on: Bullet's joint stays in the world, disabled.
	void Activate() override;
	void Deactivate() override;
	bool IsActive() const override;
	void SetGameData(void *data) override { m_pGameData = data; }
	void *GetGameData() const override { return m_pGameData; }

	CPhysicsObject *Reference() const { return m_pReference; }
	CPhysicsObject *Attached() const { return m_pAttached; }
	CPhysicsConstraintGroup *Group() const { return m_pGroup; }
	void LeaveGroup() { m_pGroup = nullptr; }
	const RagdollJointParams &Params() const { return m_Params; }
	btGeneric6DofSpring2Constraint *Bullet() const { return m_pConstraint.get(); }
	// Whether it acts now (its group, if any, is active).
	bool ShouldAct() const;
	bool m_bInWorld = false;
	// The distance (inches) between the joint's origin as the reference
	// object carries it and as the attached one does.
	float Stretch() const;
	// One of its objects is gone: it acts no more.
	void Orphan();

private:
	CPhysicsObject *m_pReference;
	CPhysicsObject *m_pAttached;
	CPhysicsConstraintGroup *m_pGroup;
	RagdollJointParams m_Params;
	std::unique_ptr<btGeneric6DofSpring2Constraint> m_pConstraint;
	void *m_pGameData = nullptr;
};
