/*
 * Bends a model's three-bone IK chains so that their end bones reach targets, then writes the
 * result back as local rotations. Each frame Setup empties the rule lists, AddSequenceRules fills
 * them per chain, UpdateGoals turns them into goals with estimated positions, and SolveGoals
 * solves the chains. Changes to a goal's estimate belong between the last two, since UpdateGoals
 * overwrites it and SolveGoals reads it. Goals outlive the frame because they carry latches, world
 * poses that an end bone is held to. Locks are a separate pair: record end bones from one pose,
 * then pull a later pose back to them.
 */
#include "game_shared/animation/ikcontext.h"

#include <cmath>
#include <cstring>

#include "game_shared/animation/animationdata.h"
#include "game_shared/animation/bonesetup.h"
#include "game_shared/animation/iksolver.h"
#include "game_shared/animation/sequencemetrics.h"
#include "game_shared/animation/studiomodelheader.h"
#include "tier0/dbg.h"

namespace
{
// How long a goal's solve may fail before it is released, and how fast the
// release ramps in and out (per second).
constexpr float kErrorMemory = 0.5f;
// For this long after the last error the ramp rises, then it falls. At 4 per second it is full
// after 0.25 s and empty again after another 0.25 s, which is when kErrorMemory runs out.
constexpr float kErrorRise = 0.25f;
constexpr float kRampRate = 4.0f;

// Eases a ramp of 0 to 1 with zero slope at both ends: 0.25 becomes 0.15625, and 0.5 stays 0.5.
float Smooth(float r)
{
	return 3.0f * r * r - 2.0f * r * r * r;
}

float Clamp01(float value)
{
	// The negated test also sends a NaN to 0.
	if (!(value >= 0.0f))
		return 0.0f;
	return value > 1.0f ? 1.0f : value;
}

// A rule's window in cycle units.
struct Window
{
	// The end may pass 1 when the window crosses the loop point: for a window from 0.8 to 1.2 the
	// cycle 0.1 is read as 1.1.
	float start, peak, tail, end;

	// The cycle moved into the window's frame (a window past 1 wraps).
	float Wrap(float cycle) const { return end > 1.0f && cycle < start ? cycle + 1.0f : cycle; }
	// Rises from start to peak, holds 1 to the tail and falls to the end. A ramp of zero length is
	// never divided by, because its branch cannot be reached when both its ends are equal.
	float Ramp(float cycle) const
	{
		const float c = Wrap(cycle);
		float r;
		if (c < start)
			r = 0.0f;
		else if (c < peak)
			r = (c - start) / (peak - start);
		else if (c < tail)
			r = 1.0f;
		else if (c < end)
			r = 1.0f - (c - tail) / (end - tail);
		else
			r = 0.0f;
		return Smooth(r);
	}
	// Holds from the peak through the fall to the end, so a latch is also wanted while the weight
	// is fading.
	bool ShouldLatch(float cycle) const
	{
		const float c = Wrap(cycle);
		return peak <= c && c < end;
	}
	// How far the fall has gone: 0 up to the tail, nearing 1 at the end, and 0 again past it.
	float TailFraction(float cycle) const
	{
		const float c = Wrap(cycle);
		return tail < c && c < end ? (c - tail) / (end - tail) : 0.0f;
	}
};

Window WindowOf(const StudioIKRule &rule)
{
	return {rule.m_flStart, rule.m_flPeak, rule.m_flTail, rule.m_flEnd};
}

Vector Origin(const Matrix3x4 &matrix)
{
	return Vector(matrix[0][3], matrix[1][3], matrix[2][3]);
}

void Lerp(Vector &value, const Vector &target, float t)
{
	value = value + (target - value) * t;
}

void Lerp(float &value, float target, float t)
{
	value = value + (target - value) * t;
}

// Scratch matrices of the lock and goal solvers.
Matrix3x4 s_LockMatrices[MAXSTUDIOBONES];
} // namespace

// ---------------------------------------------------------------------------
// Records.

void IKRuleState::Clear()
{
	// BuildIKRuleState adds weighted values onto these fields, so they must start at zero.
	memset(static_cast<void *>(this), 0, sizeof(*this));
}

void CIKGoal::Clear()
{
	memset(static_cast<void *>(this), 0, sizeof(*this));
}

// Stores the owner's placement as the reference that FollowOwner measures movement from.
void CIKGoal::AttachToOwner(int entityIndex, const Vector &origin, const QAngle &angles)
{
	m_nOwnerIndex = entityIndex;
	m_vecOwnerOrigin = origin;
	m_angOwnerAngles = angles;
}

// Carries the latched pose along with a moving owner by applying the owner's motion since
// AttachToOwner: an owner shifted 10 units without turning shifts the latch by 10. The stored
// placement is not updated here, so until AttachToOwner runs again the next call measures from the
// same reference.
void CIKGoal::FollowOwner(int entityIndex, const Vector &origin, const QAngle &angles)
{
	if (m_nOwnerIndex == -1 || entityIndex != m_nOwnerIndex)
		return;
	// An owner that has not moved skips the matrix round trip, which would add rounding to the
	// latch each time.
	if (origin == m_vecOwnerOrigin && angles.x == m_angOwnerAngles.x && angles.y == m_angOwnerAngles.y &&
		angles.z == m_angOwnerAngles.z)
		return;
	Matrix3x4 owner, storedOwner, inverse, moved, latched;
	AnglesOriginToMatrix3x4(angles, origin, owner);
	AnglesOriginToMatrix3x4(m_angOwnerAngles, m_vecOwnerOrigin, storedOwner);
	InvertRigidMatrix3x4(storedOwner, inverse);
	ConcatMatrix3x4(owner, inverse, moved);
	QuaternionPositionToMatrix3x4(m_qLatchedRotation, m_vecLatchedPosition, latched);
	ConcatMatrix3x4(moved, latched, latched);
	Matrix3x4ToQuaternionPosition(latched, m_qLatchedRotation, m_vecLatchedPosition);
}

void CIKGoal::SetEstimatedAngles(const QAngle &angles)
{
	AnglesToQuaternion(angles, m_qRotation);
}

// Tilts the estimate so that its third axis is the normal while the second keeps its heading as
// far as it can. The normal must be of unit length and not parallel to the second axis, where the
// cross product would vanish.
void CIKGoal::AlignToNormal(const Vector &normal)
{
	Matrix3x4 matrix;
	QuaternionPositionToMatrix3x4(m_qRotation, m_vecPosition, matrix);
	Vector axis0, axis1;
	Matrix3x4ColumnToVector(matrix, 1, axis1);
	// The first axis comes from the old second axis, then the second is rebuilt square to both.
	// With normal (0,0,1) and second axis (0,1,0) this gives (1,0,0) and (0,1,0) again, so an
	// upright goal is unchanged.
	VectorCrossProduct(axis1, normal, axis0);
	VectorNormalize(axis0);
	VectorCrossProduct(normal, axis0, axis1);
	VectorNormalize(axis1);
	VectorToMatrix3x4Column(axis0, 0, matrix);
	VectorToMatrix3x4Column(axis1, 1, matrix);
	VectorToMatrix3x4Column(normal, 2, matrix);
	Vector unused;
	Matrix3x4ToQuaternionPosition(matrix, m_qRotation, unused);
}

// Lowers the goal by the radius times the slope's tangent: a normal z of 0.8 gives 0.6 / 0.8 =
// 0.75, so a radius of 4 lowers it by 3.
void CIKGoal::SetPositionOnSlope(const Vector &position, const Vector &normal)
{
	m_vecPosition = position;
	const float nz = normal.z;
	// Near-flat ground needs no shift, and leaving here keeps the square root from a negative
	// argument when z is slightly above 1.
	if (nz > 0.9999f)
		return;
	// At 0.707, about 45 degrees, the tangent is 1, so capping the drop at one radius joins on
	// smoothly and avoids dividing by a small or zero z.
	if (nz > 0.707f)
		m_vecPosition.z -= m_flRadius * MathSqrt(1.0f - nz * nz) / nz;
	else
		m_vecPosition.z -= m_flRadius;
}

// Gives the goal up for this frame: weight 0 makes SolveGoals pass over it, and the latch falls
// back to the animated pose. It has to follow UpdateGoals, which sets both the ideal pose and the
// weight.
void CIKGoal::MarkFailed()
{
	m_vecPositionError.Init();
	m_qRotationError.Init(0.0f, 0.0f, 0.0f, 1.0f);
	m_vecLatchedPosition = m_vecIdealPosition;
	m_qLatchedRotation = m_qIdealRotation;
	m_flLatched = 0.0f;
	m_flWeight = 0.0f;
}

// ---------------------------------------------------------------------------
// Stored rules.

namespace
{
// The error-data frame of a rule at the cycle: frames from the first frame.
void ErrorFrame(const StudioIKRule &rule, int frames, float cycle, int &frame, float &fraction)
{
	// Works in the same wrapped cycle as the ramp, so a window across the loop point reads its
	// error frames in one run.
	const Window window = WindowOf(rule);
	float c = window.Wrap(cycle);
	frame = rule.m_nErrorFirstFrame;
	fraction = 0.0f;
	if (!(c > window.start))
		return;
	if (c > window.end)
		c = window.end;
	// A full cycle spans frames - 1 intervals. With 31 frames, a start of 0.2, a cycle of 0.35 and
	// first frame 6, this is 0.15 * 30 + 6 = 10.5: frame 10, fraction 0.5.
	const float f = (c - window.start) * static_cast<float>(frames - 1) + static_cast<float>(rule.m_nErrorFirstFrame);
	if (!(f > static_cast<float>(rule.m_nErrorFirstFrame)))
		return;
	frame = static_cast<int>(f);
	fraction = f - static_cast<float>(frame);
}

// Streams 0 to 2 hold the position and 3 to 5 the angles in radians, each read for two
// neighbouring frames. The position is blended per axis, the rotation as quaternions.
void EulerPair(const StudioCompressedIKError &error, int frame, float fraction, Vector &position,
	Quaternion &rotation)
{
	float first[6], second[6];
	for (int i = 0; i < 6; i++)
		ReadAnimValuePair(frame, error.Stream(i), error.m_flScale[i], first[i], second[i]);
	for (int axis = 0; axis < 3; axis++)
		position[axis] = first[axis] * (1.0f - fraction) + second[axis] * fraction;
	RadianAnglesToQuaternion(RadianAngles(first[3], first[4], first[5]), rotation);
	// Equal angles need no blend, so the second conversion is skipped.
	if (first[3] != second[3] || first[4] != second[4] || first[5] != second[5])
	{
		Quaternion next, blended;
		RadianAnglesToQuaternion(RadianAngles(second[3], second[4], second[5]), next);
		QuaternionBlend(rotation, next, fraction, blended);
		rotation = blended;
	}
}
} // namespace

// Gives the rule's error at the cycle, from plain records when the rule has them and otherwise
// from the compressed streams; false when it has neither.
bool SampleIKRuleError(const StudioIKRule &rule, int frames, float cycle, Vector &position, Quaternion &rotation)
{
	const float weight = Clamp01(WindowOf(rule).Ramp(cycle));
	// Ground rules are read even at no weight, because BuildIKRuleState can keep one alive outside
	// its ramp.
	if (rule.m_nType != IK_GROUND && weight < 0.0001f)
		return false;
	int frame;
	float fraction;
	ErrorFrame(rule, frames, cycle, frame, fraction);
	// The stored data begins at the rule's first error frame, so the index counts from there.
	const int index = frame - rule.m_nErrorFirstFrame;
	if (rule.m_nErrorOffset != 0)
	{
		const StudioIKError current = *rule.ErrorAt(index);
		position = current.m_vecPosition;
		rotation = current.m_qRotation;
		// Leaving here avoids reading the next record, which need not exist when the cycle lands
		// on the last one.
		if (fraction < 0.001f)
			return true;
		const StudioIKError next = *rule.ErrorAt(index + 1);
		const Quaternion from = current.m_qRotation, to = next.m_qRotation;
		const Vector toPosition = next.m_vecPosition;
		QuaternionBlend(from, to, fraction, rotation);
		Lerp(position, toPosition, fraction);
		return true;
	}
	if (rule.m_nCompressedErrorOffset != 0)
	{
		EulerPair(*rule.CompressedError(), index, fraction, position, rotation);
		return true;
	}
	return false;
}

// Blends rule k of the up to four weighted animations into one state. Rules are matched by number
// alone, so animations with differing rule counts make it fail. On false the state may be partly
// filled and is not to be used.
bool BuildIKRuleState(StudioModelHeader *model, const StudioSequenceDesc &desc, int sequence, int k, float cycle,
	const float *poseParameters, IKRuleState &state)
{
	state.Clear();
	const StudioAnimDesc *animations[4];
	float weights[4];
	SequenceBlendWeights(model, sequence, poseParameters, animations, weights);

	// The weighted animations' windows, each moved within half a cycle of
	// the first's.
	int ruleCount = -1;
	int type = -1;
	float reference = 0.0f;
	const StudioIKRule *rules[4] = {};
	for (int i = 0; i < 4; i++)
	{
		if (!(weights[i] > 0.0f))
			continue;
		const StudioAnimDesc &animation = *animations[i];
		const bool first = ruleCount == -1;
		if (first)
			ruleCount = animation.m_nIKRuleCount;
		if (animation.m_nIKRuleCount != ruleCount || animation.m_nIKRuleCount <= k)
			return false;
		rules[i] = animation.IKRuleAt(k);
		if (!rules[i])
			return false;
		Window window = WindowOf(*rules[i]);
		if (first)
		{
			reference = window.start;
			type = rules[i]->m_nType;
		}
		else
		{
			// Averaging unshifted windows would land halfway round the cycle. With a reference
			// start of 0.9 and another start at 0.1, the difference of -0.8 shifts the second to
			// 1.1, and equal weights average to 1.0 instead of 0.5.
			float shift = 0.0f;
			if (window.start - reference > 0.5f)
				shift = -1.0f;
			else if (window.start - reference < -0.5f)
				shift = 1.0f;
			window.start += shift;
			window.peak += shift;
			window.tail += shift;
			window.end += shift;
		}
		state.m_flStart += weights[i] * window.start;
		state.m_flPeak += weights[i] * window.peak;
		state.m_flTail += weights[i] * window.tail;
		state.m_flEnd += weights[i] * window.end;
	}
	if (ruleCount == -1)
		return false;
	// The blended start is brought back to 0 to 1 because Window::Wrap can only add a cycle: a
	// start of 1.05 becomes 0.05, with the other three moved alike.
	if (state.m_flStart > 1.0f)
	{
		state.m_flStart -= 1.0f;
		state.m_flPeak -= 1.0f;
		state.m_flTail -= 1.0f;
		state.m_flEnd -= 1.0f;
	}
	else if (state.m_flStart < 0.0f)
	{
		state.m_flStart += 1.0f;
		state.m_flPeak += 1.0f;
		state.m_flTail += 1.0f;
		state.m_flEnd += 1.0f;
	}
	const Window window = {state.m_flStart, state.m_flPeak, state.m_flTail, state.m_flEnd};
	float weight = window.Ramp(cycle);
	if (weight <= 0.001f)
	{
		// A ground rule covering more than three quarters of the cycle is kept at a token weight
		// between its windows, read just before its end. Its goal then still has a weight above
		// zero, so UpdateGoals goes on advancing it and does not age out its latch.
		if (type != IK_GROUND || !(state.m_flEnd - state.m_flStart > 0.75f))
			return false;
		weight = 0.001f;
		cycle = state.m_flEnd - 0.001f;
	}
	state.m_flWeight = weight;
	state.m_vecPosition.Init();
	// All zeros and not the identity, since weighted rotations are summed onto it.
	state.m_qRotation.Init(0.0f, 0.0f, 0.0f, 0.0f);
	state.m_flFullInfluence = window.ShouldLatch(cycle) ? 1.0f : 0.0f;

	float total = 0.0f;
	for (int i = 0; i < 4; i++)
	{
		if (!rules[i])
			continue;
		const StudioIKRule &rule = *rules[i];
		const float a = weights[i];
		// Whole-number fields cannot be blended, so the last weighted animation's values stand;
		// the measurements below are averaged.
		state.m_nType = rule.m_nType;
		state.m_nChain = rule.m_nChain;
		state.m_nBone = rule.m_nBone;
		state.m_nSlot = rule.m_nSlot;
		state.m_flHeight += a * rule.m_flHeight;
		state.m_flRadius += a * rule.m_flRadius;
		state.m_flFloor += a * rule.m_flFloor;
		state.m_flRelease += a * WindowOf(rule).TailFraction(cycle);
		if (rule.m_nType == IK_SELF || rule.m_nType == IK_WORLD || rule.m_nType == IK_GROUND ||
			rule.m_nType == IK_ATTACHMENT)
		{
			Vector position;
			Quaternion rotation;
			// An animation without error data is left out of the total, and the scaling below
			// makes up for it: with weights 0.6 and 0.4 and the second one missing, position and
			// rotation are multiplied by 1 / 0.6.
			if (!SampleIKRuleError(rule, animations[i]->m_nFrameCount, cycle, position, rotation))
				continue;
			state.m_vecPosition += position * a;
			QuaternionAddScaled(state.m_qRotation, a, rotation, state.m_qRotation);
		}
		total += a;
		if (rule.m_nType == IK_ATTACHMENT)
			state.m_pszAttachment = rule.AttachmentName();
	}
	state.m_nIndex = k;
	// Reaches exactly 1 only where the ramp is full, which is the value UpdateGoals tests for
	// before a new latch is taken.
	state.m_flLatched = state.m_flFullInfluence * weight;
	if (total <= 0.0001f)
		return false;
	if (total < 0.999f)
	{
		state.m_vecPosition = state.m_vecPosition * (1.0f / total);
		QuaternionScaleRotation(state.m_qRotation, 1.0f / total, state.m_qRotation);
	}
	if (state.m_nType == IK_SELF && state.m_nBone != -1)
	{
		// The rule numbers its bone as the sequence's model does; without a matching bone here the
		// rule cannot be placed and is dropped.
		state.m_nBone = model->BoneForSequence(sequence, state.m_nBone);
		if (state.m_nBone == -1)
			return false;
	}
	QuaternionNormalize(state.m_qRotation);
	return true;
}

// ---------------------------------------------------------------------------
// The context.

CIKSolverContext::CIKSolverContext()
	: m_Goals(0, MAXSTUDIOIKGOALS), m_pModel(nullptr), m_nFrameCounter(-1), m_flTime(-1.0f), m_nBoneMask(0)
{
	SetIdentityMatrix3x4(m_RootTransform);
}

// Starts a frame. Rule lists are emptied, but existing goals are kept, as their latches must carry
// over from the frame before.
void CIKSolverContext::Setup(StudioModelHeader *model, const QAngle &angles, const Vector &origin, float time,
	int frameCounter, int boneMask)
{
	m_pModel = model;
	const int chains = model && model->Header() ? model->Header()->m_nIKChainCount : 0;
	for (int c = 0; c < m_ChainRules.Count(); c++)
		m_ChainRules[c].RemoveAll();
	// The cap matters to SolveGoals, whose per-chain array has MAX_CHAINS entries.
	m_ChainRules.SetCount(chains < MAX_CHAINS ? chains : MAX_CHAINS);
	if (chains <= 0)
		m_Goals.RemoveAll();
	else if (m_Goals.Count() == 0)
		CreateGoals();
	AnglesOriginToMatrix3x4(angles, origin, m_RootTransform);
	m_nFrameCounter = frameCounter;
	m_flTime = time;
	m_nBoneMask = boneMask;
}

void CIKSolverContext::CreateGoals()
{
	m_Goals.SetCount(MAXSTUDIOIKGOALS);
	for (int i = 0; i < m_Goals.Count(); i++)
		m_Goals[i].Clear();
	ClearGoals();
}

// A counter this far back fails the one-frame test in UpdateGoals, so a latch is dropped the next
// time its goal is used.
void CIKSolverContext::ClearGoals()
{
	for (int i = 0; i < m_Goals.Count(); i++)
		m_Goals[i].m_nFrameCounter = -9999;
}

// The limit is the rule-list count set by Setup, not the model's own chain count, so chains past
// MAX_CHAINS give null as well.
const StudioIKChain *CIKSolverContext::Chain(int chain) const
{
	if (!m_pModel || !m_pModel->Header() || chain < 0 || chain >= m_ChainRules.Count())
		return nullptr;
	return m_pModel->Header()->IKChainAt(chain);
}

// A bone of -1 is simply not in the mask. The model must be set, which callers check first.
bool CIKSolverContext::BoneInMask(int bone) const
{
	return bone >= 0 && bone < m_pModel->BoneCount() && (m_pModel->BoneAt(bone)->m_nFlags & m_nBoneMask) != 0;
}

// Bones already in the visited set are not rebuilt, so the set must belong to this matrix array
// and this pose.
void CIKSolverContext::BuildChainMatrix(const Vector *positions, const Quaternion *rotations, int bone,
	Matrix3x4 *boneToWorld, BoneVisitedSet &visited)
{
	BuildBoneChainMatrix(m_pModel, m_RootTransform, positions, rotations, bone, boneToWorld, visited);
}

void CIKSolverContext::AddSequenceRules(const StudioSequenceDesc &desc, int sequence, float cycle,
	const float *poseParameters, float weight)
{
	if (!m_pModel || desc.m_nIKRuleCount <= 0)
		return;
	weight = Clamp01(weight);
	cycle = NormalizeSequenceCycle(m_pModel, desc, sequence, cycle, poseParameters, m_flTime);
	// Rules past the weighted animations' own cannot evaluate: the count the
	// sequence gives is not walked beyond them.
	const StudioAnimDesc *animations[4];
	float weights[4];
	SequenceBlendWeights(m_pModel, sequence, poseParameters, animations, weights);
	int rules = 0;
	for (int i = 0; i < 4; i++)
	{
		if (weights[i] > 0.0f && animations[i]->m_nIKRuleCount > rules)
			rules = animations[i]->m_nIKRuleCount;
	}
	if (rules > desc.m_nIKRuleCount)
		rules = desc.m_nIKRuleCount;
	for (int k = 0; k < rules; k++)
	{
		IKRuleState state;
		if (!BuildIKRuleState(m_pModel, desc, sequence, k, cycle, poseParameters, state))
			continue;
		const StudioIKChain *chain = Chain(state.m_nChain);
		// Link 2 is the chain's end bone. A rule is dropped when that bone, or the bone it is
		// relative to, is masked out of this setup.
		if (!chain || !BoneInMask(chain->LinkAt(2)->m_nBone) || (state.m_nBone != -1 && !BoneInMask(state.m_nBone)))
			continue;
		if (m_Goals.Count() == 0)
			CreateGoals();
		state.m_flRuleWeight = weight;
		// Within the block this name hides the count; the loop's own test still reads the count.
		CUtlVector<IKRuleState> &rules = m_ChainRules[state.m_nChain];
		// Makes the order of calls matter: a sequence added later at full strength overrides
		// earlier ones. An unlatch rule affects latches and not the target, so it does not
		// displace other rules.
		if (state.m_flWeight * state.m_flRuleWeight > 0.999f && state.m_nType != IK_UNLATCH)
		{
			// A rule at full strength replaces whatever its chain had.
			rules.RemoveAll();
			// The list has just been emptied, so a full release has nothing left to release.
			if (state.m_nType == IK_RELEASE)
				continue;
		}
		rules.AddToTail(state);
	}
}

void CIKSolverContext::RecordLocks(const StudioIKLock *locks, int count, const Vector *positions,
	const Quaternion *rotations)
{
	// There is a single list, so recording again discards the earlier locks: each recording has to
	// be solved before the next one.
	m_LockRules.RemoveAll();
	BoneVisitedSet visited;
	visited.Clear();
	for (int i = 0; i < count; i++)
	{
		// An entry is added even for a lock that is then skipped, because SolveLocks pairs rule i
		// with lock i.
		IKRuleState &rule = m_LockRules[m_LockRules.AddToTail()];
		rule.Clear();
		const StudioIKChain *chain = Chain(locks[i].m_nChain);
		if (!chain)
			continue;
		const int foot = chain->LinkAt(2)->m_nBone;
		if (!BoneInMask(foot))
			continue;
		BuildChainMatrix(positions, rotations, foot, s_LockMatrices, visited);
		rule.m_nChain = locks[i].m_nChain;
		rule.m_nType = IK_WORLD;
		Matrix3x4ToQuaternionPosition(s_LockMatrices[foot], rule.m_qRotation, rule.m_vecPosition);
		const StudioIKLink thigh = *chain->LinkAt(0);
		const Vector kneeDirection = thigh.m_vecKneeDirection;
		if (kneeDirection.x != 0.0f || kneeDirection.y != 0.0f || kneeDirection.z != 0.0f)
		{
			// The knee direction is stored in the thigh's frame and is turned to world space by
			// the pose being recorded. Left at zero, it tells SolveLocks to use the general chain
			// solver.
			RotateVector3x4(kneeDirection, s_LockMatrices[thigh.m_nBone], rule.m_vecKneeDirection);
			rule.m_vecKneePosition = Origin(s_LockMatrices[chain->LinkAt(1)->m_nBone]);
		}
	}
}

// Pulls each chain's end bone back towards where RecordLocks saw it. It needs the same locks in
// the same order as that call.
void CIKSolverContext::SolveLocks(const StudioIKLock *locks, int count, Vector *positions, Quaternion *rotations)
{
	for (int i = 0; i < count && i < m_LockRules.Count(); i++)
	{
		const StudioIKLock lock = locks[i];
		const StudioIKChain *chain = Chain(lock.m_nChain);
		if (!chain)
			continue;
		const int thigh = chain->LinkAt(0)->m_nBone;
		const int knee = chain->LinkAt(1)->m_nBone;
		const int foot = chain->LinkAt(2)->m_nBone;
		if (!BoneInMask(foot))
			continue;
		const IKRuleState &rule = m_LockRules[i];
		// A new set for each lock, since the previous one changed the rotations and its matrices
		// no longer match the pose.
		BoneVisitedSet visited;
		visited.Clear();
		BuildChainMatrix(positions, rotations, foot, s_LockMatrices, visited);
		const Vector footAt = Origin(s_LockMatrices[foot]);
		// With a position weight of 0.75, a recorded 10 and a current 2 give 7.5 + 0.5 = 8.
		const Vector target = rule.m_vecPosition * lock.m_flPositionWeight + footAt * (1.0f - lock.m_flPositionWeight);
		const Vector &kneeDirection = rule.m_vecKneeDirection;
		if (kneeDirection.x != 0.0f || kneeDirection.y != 0.0f || kneeDirection.z != 0.0f)
			SolveTwoBoneIK(thigh, knee, foot, target, rule.m_vecKneePosition, kneeDirection, s_LockMatrices);
		else
			SolveIKChain(m_pModel, *chain, target, s_LockMatrices);
		// The end bone keeps the position the solver reached but takes the recorded world
		// rotation.
		QuaternionPositionToMatrix3x4(rule.m_qRotation, Origin(s_LockMatrices[foot]), s_LockMatrices[foot]);
		// Saved first, because the next call overwrites it. A local rotation weight of 1 restores
		// this value and 0 keeps the recorded world rotation.
		const Quaternion old = rotations[foot];
		SolveBoneFromWorld(m_pModel, foot, s_LockMatrices, positions, rotations);
		Quaternion blended;
		QuaternionSlerp(rotations[foot], old, lock.m_flLocalRotationWeight, blended);
		rotations[foot] = blended;
		SolveBoneFromWorld(m_pModel, knee, s_LockMatrices, positions, rotations);
		SolveBoneFromWorld(m_pModel, thigh, s_LockMatrices, positions, rotations);
	}
}

void CIKSolverContext::RecordSequenceLocks(const StudioSequenceDesc &desc, const Vector *positions,
	const Quaternion *rotations)
{
	RecordLocks(desc.IKLockAt(0), desc.m_nIKLockCount, positions, rotations);
}

// Pairs with RecordSequenceLocks for the same sequence, called after the pose has been changed.
void CIKSolverContext::SolveSequenceLocks(const StudioSequenceDesc &desc, Vector *positions, Quaternion *rotations)
{
	SolveLocks(desc.IKLockAt(0), desc.m_nIKLockCount, positions, rotations);
}

namespace
{
// The model's autoplay locks, copied out (a virtual model's come from
// several models).
int AutoplayLocks(StudioModelHeader *model, StudioIKLock *locks)
{
	const int count = model->IKLockCount();
	// The cap is the size of the arrays both callers pass.
	const int kept = count < MAXSTUDIOIKCHAINS ? count : MAXSTUDIOIKCHAINS;
	for (int i = 0; i < kept; i++)
		locks[i] = model->IKLockAt(i);
	return kept;
}
} // namespace

void CIKSolverContext::RecordAutoplayLocks(const Vector *positions, const Quaternion *rotations)
{
	if (!m_pModel)
		return;
	StudioIKLock locks[MAXSTUDIOIKCHAINS];
	RecordLocks(locks, AutoplayLocks(m_pModel, locks), positions, rotations);
}

// The locks are copied out again in the same order, so their numbers match those of
// RecordAutoplayLocks.
void CIKSolverContext::SolveAutoplayLocks(Vector *positions, Quaternion *rotations)
{
	if (!m_pModel)
		return;
	StudioIKLock locks[MAXSTUDIOIKCHAINS];
	SolveLocks(locks, AutoplayLocks(m_pModel, locks), positions, rotations);
}

// Fades out goals whose target was recently out of reach by adding a release rule to their chain.
// The error time is set at the end of UpdateGoals, so a failure takes effect from the next update.
void CIKSolverContext::AutoIKRelease()
{
	for (int g = 0; g < m_Goals.Count(); g++)
	{
		CIKGoal &goal = m_Goals[g];
		const float t = m_flTime;
		if (!goal.m_bInError)
		{
			if (t - goal.m_flLastErrorTime >= kErrorMemory)
				continue;
			goal.m_bInError = true;
			goal.m_flRamp = 0.0f;
			// The ramp counts from the error itself, so the first step already covers the time
			// passed since then.
			goal.m_flLastRampUpdate = goal.m_flLastErrorTime;
		}
		// A step of 0.1 s moves the ramp by 0.4.
		const float d = (t - goal.m_flLastRampUpdate) * kRampRate;
		const bool rising = t - goal.m_flLastErrorTime < kErrorRise;
		if (rising)
			goal.m_flRamp = goal.m_flRamp + d > 1.0f ? 1.0f : goal.m_flRamp + d;
		else
			goal.m_flRamp = goal.m_flRamp - d < 0.0f ? 0.0f : goal.m_flRamp - d;
		if (goal.m_flRamp <= 0.0f)
		{
			goal.m_bInError = false;
			goal.m_flLastRampUpdate = t;
			continue;
		}
		IKRuleState rule;
		rule.Clear();
		rule.m_nType = IK_RELEASE;
		rule.m_nChain = goal.m_nChain;
		rule.m_nSlot = g;
		rule.m_flWeight = Smooth(goal.m_flRamp);
		// With rule weight 1, UpdateGoals takes the goal's latched share to 0 and multiplies its
		// weight by 1 less the rule's: a ramp of 0.5 smooths to 0.5 and halves the goal.
		rule.m_flRuleWeight = 1.0f;
		rule.m_flLatched = rising ? 0.0f : rule.m_flWeight;
		const int chains = m_ChainRules.Count();
		if (rule.m_nChain < 0 || rule.m_nChain >= chains)
		{
			DevWarning(1, "AutoIKRelease (%s) got an out of range chain %d (%d)\n", m_pModel->Name(), rule.m_nChain,
				chains);
			// The time advances although no rule was added, so the next step does not cover this
			// frame twice.
			goal.m_flLastRampUpdate = t;
			continue;
		}
		const int foot = Chain(rule.m_nChain)->LinkAt(2)->m_nBone;
		if (foot < 0 || foot >= m_pModel->BoneCount())
		{
			DevWarning(1, "AutoIKRelease (%s) got an out of range bone %d (%d)\n", m_pModel->Name(), foot,
				m_pModel->BoneCount());
			goal.m_flLastRampUpdate = t;
			continue;
		}
		if (BoneInMask(foot))
		{
			m_ChainRules[rule.m_nChain].AddToTail(rule);
			goal.m_flLastRampUpdate = t;
		}
		else
			goal.m_bInError = false;
	}
}

// Resets each goal's per-frame values, folds the chain rules into the goals, then gives each
// weighted goal an estimate from the animated pose and its latch. The caller's matrix array gains
// the chains built on the way.
void CIKSolverContext::UpdateGoals(const Vector *positions, const Quaternion *rotations, Matrix3x4 *boneToWorld,
	BoneVisitedSet &visited)
{
	if (!m_pModel)
		return;
	for (int g = 0; g < m_Goals.Count(); g++)
	{
		CIKGoal &goal = m_Goals[g];
		// Weight 0 means that no rule has asked for the goal yet, while latched starts at 1 so
		// that rules can lower it. The latched pose, its error and the influence are left alone,
		// as they belong to the previous frame.
		goal.m_flWeight = 0.0f;
		goal.m_flLatched = 1.0f;
		goal.m_flRelease = 1.0f;
		goal.m_flHeight = goal.m_flFloor = goal.m_flRadius = 0.0f;
		goal.m_vecOffset.Init();
		goal.m_qOffset.Init(0.0f, 0.0f, 0.0f, 0.0f);
	}
	// Has to come after the sequences' rules are in, as a full-strength rule would clear the
	// release, and before the loop below, which applies it.
	AutoIKRelease();

	for (int c = 0; c < m_ChainRules.Count(); c++)
	{
		for (int r = 0; r < m_ChainRules[c].Count(); r++)
		{
			const IKRuleState &rule = m_ChainRules[c][r];
			if (rule.m_nType < IK_GROUND || rule.m_nType > IK_UNLATCH || rule.m_nSlot < 0 ||
				rule.m_nSlot >= m_Goals.Count())
				continue;
			CIKGoal &goal = m_Goals[rule.m_nSlot];
			switch (rule.m_nType)
			{
			case IK_RELEASE:
			case IK_UNLATCH:
			{
				const float kept = 1.0f - rule.m_flRuleWeight;
				// A release or unlatch with a latched share of its own drops the latch outright;
				// otherwise it only caps it, so a rule weight of 0.3 leaves at most 0.7.
				goal.m_flLatched = rule.m_flLatched > 0.0f ? 0.0f : (kept < goal.m_flLatched ? kept : goal.m_flLatched);
				if (rule.m_nType == IK_RELEASE)
					goal.m_flWeight *= 1.0f - rule.m_flRuleWeight * rule.m_flWeight;
				break;
			}
			default:  // ground and attachment
				goal.m_nChain = c;
				goal.m_nType = rule.m_nType;
				if (rule.m_nType == IK_ATTACHMENT)
					goal.m_pszAttachment = rule.m_pszAttachment;
				// A goal without weight has no offset worth blending from, so the first rule is
				// copied whole, as is one at full rule weight.
				if (rule.m_flRuleWeight == 1.0f || goal.m_flWeight == 0.0f)
				{
					goal.m_qOffset = rule.m_qRotation;
					goal.m_vecOffset = rule.m_vecPosition;
					goal.m_flHeight = rule.m_flHeight;
					goal.m_flFloor = rule.m_flFloor;
					goal.m_flRadius = rule.m_flRadius;
					goal.m_flRelease = rule.m_flRelease;
					goal.m_flLatched = rule.m_flLatched * rule.m_flRuleWeight;
					goal.m_flWeight = rule.m_flWeight * rule.m_flRuleWeight;
				}
				else
				{
					// A partial rule moves each value towards its own by the rule weight: a goal
					// weight of 0.8 and a rule weight factor of 0.25 towards 1 give 0.85. The
					// latched share takes the lower of the two.
					const float t = rule.m_flRuleWeight;
					Quaternion offset;
					QuaternionSlerp(goal.m_qOffset, rule.m_qRotation, t, offset);
					goal.m_qOffset = offset;
					Lerp(goal.m_vecOffset, rule.m_vecPosition, t);
					Lerp(goal.m_flHeight, rule.m_flHeight, t);
					Lerp(goal.m_flFloor, rule.m_flFloor, t);
					Lerp(goal.m_flRadius, rule.m_flRadius, t);
					Lerp(goal.m_flRelease, rule.m_flRelease, t);
					Lerp(goal.m_flWeight, rule.m_flWeight, t);
					if (rule.m_flLatched < goal.m_flLatched)
						goal.m_flLatched = rule.m_flLatched;
				}
				if (rule.m_nType == IK_GROUND)
				{
					goal.m_vecPositionError.z = 0.0f;
					goal.m_vecPosition.z = m_RootTransform[2][3] + goal.m_flFloor;
				}
				break;
			}
		}
	}

	for (int g = 0; g < m_Goals.Count(); g++)
	{
		CIKGoal &goal = m_Goals[g];
		// A goal passed over here does not advance its frame counter, so its latch is lost if it
		// comes back after a gap.
		if (!(goal.m_flWeight > 0.0f))
			continue;
		const StudioIKChain *chain = Chain(goal.m_nChain);
		if (!chain)
			continue;
		const int hip = chain->LinkAt(0)->m_nBone;
		const int knee = chain->LinkAt(1)->m_nBone;
		const int foot = chain->LinkAt(2)->m_nBone;
		BuildChainMatrix(positions, rotations, foot, boneToWorld, visited);

		// The contact point: the foot less the offset.
		Matrix3x4 offset, inverseOffset, contact;
		// Taking the offset out leaves the point that is compared with the latch; SolveGoals
		// multiplies the offset back in to find the end bone.
		QuaternionPositionToMatrix3x4(goal.m_qOffset, goal.m_vecOffset, offset);
		InvertRigidMatrix3x4(offset, inverseOffset);
		ConcatMatrix3x4(boneToWorld[foot], inverseOffset, contact);
		Matrix3x4ToQuaternionPosition(contact, goal.m_qIdealRotation, goal.m_vecIdealPosition);
		goal.m_bNeedsLatch = goal.m_flLatched == 1.0f;

		// A latch lives while the frame counter moves on by one each frame.
		if (m_nFrameCounter < 0 || goal.m_nFrameCounter < m_nFrameCounter - 1 ||
			goal.m_nFrameCounter > m_nFrameCounter)
		{
			// At frame 50 a goal last updated at 49 or 50 keeps its latch and one from 48 loses
			// it, as does any goal when the counter is negative.
			goal.m_bHasLatch = false;
			goal.m_flInfluence = 0.0f;
		}
		goal.m_nFrameCounter = m_nFrameCounter;
		goal.m_vecPosition = goal.m_vecIdealPosition;
		goal.m_qRotation = goal.m_qIdealRotation;

		if (goal.m_bHasLatch)
		{
			if (goal.m_flLatched == 1.0f)
			{
				// Fully latched: the goal stays at the latched pose, and its distance from the
				// animated one is kept as the error to fade later.
				goal.m_vecPositionError = goal.m_vecLatchedPosition - goal.m_vecPosition;
				Quaternion inverse;
				QuaternionInvert(goal.m_qRotation, inverse);
				QuaternionMultiplyAligned(inverse, goal.m_qLatchedRotation, goal.m_qRotationError);
				goal.m_vecPosition = goal.m_vecLatchedPosition;
				goal.m_qRotation = goal.m_qLatchedRotation;
			}
			else if (goal.m_flLatched > 0.0f)
			{
				if (goal.m_flLatched < goal.m_flInfluence)
				{
					// The error shrinks in step with the latch: from influence 1 to 0.5 it is
					// halved, and from 0.5 to 0.25 halved again. The influence exceeds a positive
					// value here, so it cannot be zero.
					const float scale = goal.m_flLatched / goal.m_flInfluence;
					goal.m_vecPositionError = goal.m_vecPositionError * scale;
					QuaternionScaleRotation(goal.m_qRotationError, scale, goal.m_qRotationError);
				}
				goal.m_vecPosition += goal.m_vecPositionError;
				Quaternion turned;
				QuaternionMultiplyAligned(goal.m_qRotation, goal.m_qRotationError, turned);
				QuaternionNormalize(turned);
				goal.m_qRotation = turned;
				goal.m_vecLatchedPosition = goal.m_vecPosition;
				goal.m_qLatchedRotation = goal.m_qRotation;
			}
			else
			{
				// Nothing is latched any more, so the goal returns to the animated pose and the
				// stored error is cleared.
				goal.m_bHasLatch = false;
				goal.m_vecLatchedPosition = goal.m_vecPosition;
				goal.m_qLatchedRotation = goal.m_qRotation;
				goal.m_vecPositionError.Init();
				goal.m_qRotationError.Init(0.0f, 0.0f, 0.0f, 1.0f);
			}
		}
		// Set after the branches above, which need the previous frame's value for their ratio.
		goal.m_flInfluence = goal.m_flLatched;

		const Vector hipAt = Origin(boneToWorld[hip]);
		const Vector kneeAt = Origin(boneToWorld[knee]);
		const Vector footAt = Origin(boneToWorld[foot]);
		const float l1 = (kneeAt - hipAt).Length();
		const float l2 = (footAt - kneeAt).Length();
		if (goal.m_bHasLatch && goal.m_flLatched > 0.2f)
		{
			const float d = (footAt + goal.m_vecPositionError - hipAt).Length();
			// The latch counts as failed when it is nearer than the two bones can fold, farther
			// than they reach with some slack (20 + 20 fails beyond about 42.1), or turned by more
			// than about 63 degrees from the animation.
			if (d < std::fabs(l1 - l2) || l1 + l2 < 0.95f * d ||
				2.0f * std::fabs(goal.m_qRotationError.w) - 1.0f < 0.707f)
				goal.m_flLastErrorTime = m_flTime;
		}
		Vector direction = goal.m_vecPosition - hipAt;
		VectorNormalize(direction);
		// Limits along the line from hip to goal, each 1% inside what the chain can do: bones of
		// 20 and 18 give 2.02 and 37.62.
		goal.m_vecClosest = hipAt + direction * (1.01f * std::fabs(l1 - l2));
		goal.m_vecFarthest = hipAt + direction * (0.99f * (l1 + l2));
		goal.m_vecLowest = hipAt - Vector(0.0f, 0.0f, l1 + l2);
	}
}

// Gathers one target per chain, first from its self and release rules and then from the goals, and
// solves the chains last, so that targets are all measured in the unsolved pose. The visited set
// must describe this matrix array.
void CIKSolverContext::SolveGoals(Vector *positions, Quaternion *rotations, Matrix3x4 *boneToWorld,
	BoneVisitedSet &visited)
{
	if (!m_pModel)
		return;
	struct ChainGoal
	{
		int goal;
		Vector position;
		Quaternion rotation;
		float weight;
	};
	ChainGoal chainGoals[MAX_CHAINS];
	const int chains = m_ChainRules.Count();
	for (int c = 0; c < chains; c++)
	{
		ChainGoal &chainGoal = chainGoals[c];
		chainGoal.goal = -1;
		chainGoal.weight = 0.0f;
		chainGoal.position.Init();
		chainGoal.rotation.Init(0.0f, 0.0f, 0.0f, 1.0f);
		const int foot = Chain(c)->LinkAt(2)->m_nBone;
		if (BoneInMask(foot))
		{
			// Each target starts at the animated end bone, so partial weights pull away from the
			// pose and not from the origin.
			BuildChainMatrix(positions, rotations, foot, boneToWorld, visited);
			Matrix3x4ToQuaternionPosition(boneToWorld[foot], chainGoal.rotation, chainGoal.position);
		}
	}

	for (int c = 0; c < chains; c++)
	{
		ChainGoal &chainGoal = chainGoals[c];
		const int foot = Chain(c)->LinkAt(2)->m_nBone;
		for (int r = 0; r < m_ChainRules[c].Count(); r++)
		{
			const IKRuleState &rule = m_ChainRules[c][r];
			chainGoal.goal = -1;
			const float w = rule.m_flWeight * rule.m_flRuleWeight;
			Vector targetPosition;
			Quaternion targetRotation;
			if (rule.m_nType == IK_SELF)
			{
				Matrix3x4 placed, target;
				QuaternionPositionToMatrix3x4(rule.m_qRotation, rule.m_vecPosition, placed);
				// Without a bone of its own the rule is placed relative to the entity's root.
				if (rule.m_nBone >= 0 && rule.m_nBone < m_pModel->BoneCount())
				{
					BuildChainMatrix(positions, rotations, rule.m_nBone, boneToWorld, visited);
					ConcatMatrix3x4(boneToWorld[rule.m_nBone], placed, target);
				}
				else
					ConcatMatrix3x4(m_RootTransform, placed, target);
				Matrix3x4ToQuaternionPosition(target, targetRotation, targetPosition);
				// Weights combine without passing 1: 0.5 and 0.5 give 0.75.
				chainGoal.weight = w + (1.0f - w) * chainGoal.weight;
			}
			else if (rule.m_nType == IK_RELEASE)
			{
				// A release draws the target back to the animated end bone and leaves the chain's
				// weight as it was.
				BuildChainMatrix(positions, rotations, foot, boneToWorld, visited);
				Matrix3x4ToQuaternionPosition(boneToWorld[foot], targetRotation, targetPosition);
			}
			else
				continue;
			Lerp(chainGoal.position, targetPosition, w);
			Quaternion turned;
			QuaternionSlerp(chainGoal.rotation, targetRotation, w, turned);
			chainGoal.rotation = turned;
		}
	}

	for (int g = 0; g < m_Goals.Count(); g++)
	{
		CIKGoal &goal = m_Goals[g];
		if (!(goal.m_flWeight > 0.0f) || goal.m_nChain < 0 || goal.m_nChain >= chains)
			continue;
		Matrix3x4 estimate, offset, target;
		QuaternionPositionToMatrix3x4(goal.m_qRotation, goal.m_vecPosition, estimate);
		QuaternionPositionToMatrix3x4(goal.m_qOffset, goal.m_vecOffset, offset);
		ConcatMatrix3x4(estimate, offset, target);
		Vector targetPosition;
		Quaternion targetRotation;
		Matrix3x4ToQuaternionPosition(target, targetRotation, targetPosition);
		ChainGoal &chainGoal = chainGoals[goal.m_nChain];
		chainGoal.goal = g;
		// This replaces the weight the rules built up. The blending is already in the target, so
		// the weight only decides below whether the chain is solved.
		chainGoal.weight = goal.m_flWeight;
		Lerp(chainGoal.position, targetPosition, goal.m_flWeight);
		Quaternion turned;
		QuaternionSlerp(chainGoal.rotation, targetRotation, goal.m_flWeight, turned);
		chainGoal.rotation = turned;
		// Taken from the estimate as it stands now, including any change made since UpdateGoals;
		// the next frame's error is measured against it.
		if (goal.m_bNeedsLatch)
		{
			goal.m_bHasLatch = true;
			goal.m_vecLatchedPosition = goal.m_vecPosition;
			goal.m_qLatchedRotation = goal.m_qRotation;
		}
	}

	for (int c = 0; c < chains; c++)
	{
		ChainGoal &chainGoal = chainGoals[c];
		if (!(chainGoal.weight > 0.0f))
			continue;
		const StudioIKChain &chain = *Chain(c);
		const int thigh = chain.LinkAt(0)->m_nBone;
		const int knee = chain.LinkAt(1)->m_nBone;
		const int foot = chain.LinkAt(2)->m_nBone;
		BuildChainMatrix(positions, rotations, foot, boneToWorld, visited);
		// Only a successful solve is written back, so a target the solver turns down leaves the
		// chain's animated rotations in place.
		if (SolveIKChain(m_pModel, chain, chainGoal.position, boneToWorld))
		{
			// The solver places the end bone; its rotation comes from the blended target.
			QuaternionPositionToMatrix3x4(chainGoal.rotation, Origin(boneToWorld[foot]), boneToWorld[foot]);
			SolveBoneFromWorld(m_pModel, foot, boneToWorld, positions, rotations);
			SolveBoneFromWorld(m_pModel, knee, boneToWorld, positions, rotations);
			SolveBoneFromWorld(m_pModel, thigh, boneToWorld, positions, rotations);
		}
		else if (chainGoal.goal >= 0)
		{
			// A failing solve gives up a fifth of the latch's error each frame.
			CIKGoal &goal = m_Goals[chainGoal.goal];
			goal.m_vecPositionError = goal.m_vecPositionError * 0.8f;
			QuaternionScaleRotation(goal.m_qRotationError, 0.8f, goal.m_qRotationError);
		}
	}
}
