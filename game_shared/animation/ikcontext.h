// Inverse kinematics of an animated character's limbs. The model declares
// IK chains of three bones (thigh, knee, foot); its animations carry IK
// rules that say, over a window of the cycle, where a chain's end should be
// (relative to a bone, the world, the ground or an attachment) or that it
// should be released; sequences and the model carry IK locks that keep a
// chain's end where it was while other animation is layered on top.
//
// A CIKSolverContext collects the rules the sequences of one pose
// computation contribute (ComputeSequencePose calls AddSequenceRules), turns
// them into up to MAXSTUDIOIKGOALS goals, lets the entity trace each ground
// goal (it moves the goal's estimate), latches goals between frames so feet
// stay put, releases goals whose solve keeps failing, and bends each chain
// so its end reaches the blended goal, rewriting the local pose of its three
// bones. Frame order:
//   Setup (angles, origin, time, counter + 1, mask); build the skeleton;
//   UpdateGoals; trace the goals; SolveGoals.
//
// The solvers keep static matrices: engine thread only. Chain, bone and slot
// numbers from model data are checked before use.
#pragma once

#include "engine/studio.h"
#include "game_shared/animation/bonetransforms.h"
#include "tier1/matrix3x4.h"
#include "tier1/quaternion.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class StudioModelHeader;

// One IK rule evaluated at a cycle (a plain record, copied by value).
struct IKRuleState
{
	int32 m_nIndex;
	int32 m_nType;              // IK_SELF .. IK_UNLATCH
	int32 m_nChain;
	int32 m_nBone;              // IK_SELF: the bone it is relative to, -1 the root
	int32 m_nSlot;              // the goal it drives
	float m_flHeight;
	float m_flRadius;
	float m_flFloor;
	Vector m_vecPosition;
	Quaternion m_qRotation;
	float m_flStart;
	float m_flPeak;
	float m_flTail;
	float m_flEnd;
	float m_flFullInfluence;    // 1 while the cycle lies in [peak, end)
	float m_flRelease;          // how far into the tail
	float m_flWeight;           // the ramp at the cycle
	float m_flRuleWeight;       // the sequence's weight
	float m_flLatched;          // full influence x weight
	const char *m_pszAttachment;
	Vector m_vecKneeDirection;  // IK locks: world knee direction, zero for none
	Vector m_vecKneePosition;

	void Clear();
};

// One goal: where a chain's end should go (a plain record, copied by value).
class CIKGoal
{
public:
	void Clear();

	void AttachToOwner(int entityIndex, const Vector &origin, const QAngle &angles);
	void DetachOwner() { m_nOwnerIndex = -1; }
	int OwnerIndex() const { return m_nOwnerIndex; }
	// Moves the latched pose with its owner when the owner moved.
	void FollowOwner(int entityIndex, const Vector &origin, const QAngle &angles);
	void SetEstimatedPosition(const Vector &position) { m_vecPosition = position; }
	void SetEstimatedAngles(const QAngle &angles);
	void SetEstimatedRotation(const Quaternion &rotation) { m_qRotation = rotation; }
	// Turns the estimate so its up axis is the normal.
	void AlignToNormal(const Vector &normal);
	// The estimate on a slope: lowered so a foot of the goal's radius rests on it.
	void SetPositionOnSlope(const Vector &position, const Vector &normal);
	bool HasWeight() const { return m_flWeight > 0.0f; }
	void MarkFailed();

	int32 m_nChain;
	int32 m_nType;
	const char *m_pszAttachment;
	// The foot relative to the contact point.
	Vector m_vecOffset;
	Quaternion m_qOffset;
	// The contact point the animation alone gives.
	Vector m_vecIdealPosition;
	Quaternion m_qIdealRotation;
	// The estimate (traced by the entity).
	float m_flLatched;
	float m_flRelease;
	float m_flHeight;
	float m_flFloor;
	float m_flRadius;
	float m_flReservedTime;
	float m_flWeight;
	Vector m_vecPosition;
	Quaternion m_qRotation;
	// Where the foot may be moved to.
	Vector m_vecClosest;
	Vector m_vecFarthest;
	Vector m_vecLowest;
	// The latch.
	bool m_bNeedsLatch;
	bool m_bHasLatch;
	float m_flInfluence;
	int32 m_nFrameCounter;
	int32 m_nOwnerIndex;
	Vector m_vecOwnerOrigin;
	QAngle m_angOwnerAngles;
	Vector m_vecLatchedPosition;
	Quaternion m_qLatchedRotation;
	Vector m_vecPositionError;
	Quaternion m_qRotationError;
	// Automatic release of a goal whose solve keeps failing.
	float m_flLastErrorTime;
	float m_flLastRampUpdate;
	float m_flRamp;
	bool m_bInError;
};

class CIKSolverContext
{
public:
	// The most chains a model has (MAXSTUDIOIKCHAINS).
	static constexpr int MAX_CHAINS = MAXSTUDIOIKCHAINS;

	CIKSolverContext();

	// Binds the model and starts a frame: empty rule lists, one per chain;
	// 12 cleared goals the first time for a model with chains (none for one
	// without); the root transform from the angles (degrees) and origin.
	void Setup(StudioModelHeader *model, const QAngle &angles, const Vector &origin, float time, int frameCounter,
		int boneMask);
	// Every goal's latch becomes stale (a teleport).
	void ClearGoals();

	// The sequence's IK rules at the cycle with the sequence's weight.
	void AddSequenceRules(const StudioSequenceDesc &desc, int sequence, float cycle, const float *poseParameters,
		float weight);
	void RecordSequenceLocks(const StudioSequenceDesc &desc, const Vector *positions, const Quaternion *rotations);
	void SolveSequenceLocks(const StudioSequenceDesc &desc, Vector *positions, Quaternion *rotations);
	void RecordAutoplayLocks(const Vector *positions, const Quaternion *rotations);
	void SolveAutoplayLocks(Vector *positions, Quaternion *rotations);

	// After the skeleton's pose is built: the goals from the rules, their
	// ideal contact, latches and reach.
	void UpdateGoals(const Vector *positions, const Quaternion *rotations, Matrix3x4 *boneToWorld,
		BoneVisitedSet &visited);
	// After the entity has traced its goals: bends every chain with a goal.
	void SolveGoals(Vector *positions, Quaternion *rotations, Matrix3x4 *boneToWorld, BoneVisitedSet &visited);
	// Releases goals whose solves failed lately (run by UpdateGoals).
	void AutoIKRelease();

	// The chain-builder of the context's model under its root transform.
	void BuildChainMatrix(const Vector *positions, const Quaternion *rotations, int bone, Matrix3x4 *boneToWorld,
		BoneVisitedSet &visited);

	int GoalCount() const { return m_Goals.Count(); }
	CIKGoal &Goal(int i) { return m_Goals[i]; }
	// The rules a chain has this frame.
	const CUtlVector<IKRuleState> &ChainRules(int chain) const { return m_ChainRules[chain]; }
	int ChainRuleListCount() const { return m_ChainRules.Count(); }
	const Matrix3x4 &RootTransform() const { return m_RootTransform; }
	float Time() const { return m_flTime; }

private:
	// The model's chain, or null for a number outside its chains.
	const StudioIKChain *Chain(int chain) const;
	bool BoneInMask(int bone) const;
	void RecordLocks(const StudioIKLock *locks, int count, const Vector *positions, const Quaternion *rotations);
	void SolveLocks(const StudioIKLock *locks, int count, Vector *positions, Quaternion *rotations);
	void CreateGoals();

	CUtlVector<CIKGoal> m_Goals;
	StudioModelHeader *m_pModel;
	CUtlVector<CUtlVector<IKRuleState>> m_ChainRules;
	CUtlVector<IKRuleState> m_LockRules;
	Matrix3x4 m_RootTransform;
	int32 m_nFrameCounter;
	float m_flTime;
	int32 m_nBoneMask;
};

// Evaluates rule k of a sequence at the cycle over its weighted blend-grid
// animations; false when it cannot (animations with different rules, no
// weight, a bone the model does not have).
bool BuildIKRuleState(StudioModelHeader *model, const StudioSequenceDesc &desc, int sequence, int rule, float cycle,
	const float *poseParameters, IKRuleState &state);
// A stored rule's error data at the cycle (the animation has `frames`
// frames): false when it gives nothing.
bool SampleIKRuleError(const StudioIKRule &rule, int frames, float cycle, Vector &position, Quaternion &rotation);
