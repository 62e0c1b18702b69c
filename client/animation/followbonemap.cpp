/*
 * Pairs the owner's bones with same-named bones of the entity it follows, then uses the pairs
 * either to copy finished matrices or to find where the owner must stand. Both uses start with
 * Refresh and stop when there is no pair. Only then are the followed entity's bones set up,
 * because its cached matrices are read straight afterwards. Without an owner from Init the map
 * stays empty.
 */
#include "client/animation/followbonemap.h"

#include "client/animation/baseanimating.h"
#include "client/core/engineinterfaces.h"
#include "engine/edict.h"
#include "game_shared/animation/bonesetup.h"
#include "game_shared/animation/sequencemetrics.h"
#include "game_shared/animation/studiomodelheader.h"
#include "tier1/quaternion.h"

namespace
{
// A bone's local transform (relative to its parent bone) in the first frame
// of a sequence of the model, posed with the entity's pose parameters.
void StudioLocalBoneTransform(C_BaseAnimating *entity, StudioModelHeader *hdr, int sequence, int bone,
	Matrix3x4 &local)
{
	// These arrays are shared by all calls and overwritten by each one; only the matrix written to
	// local outlives the call.
	static Vector positions[MAXSTUDIOBONES];
	static Quaternion rotations[MAXSTUDIOBONES];
	float poses[MAXSTUDIOPOSEPARAM] = {};
	entity->CopyPoseParameters(hdr, poses);
	// The rest pose goes in first, so every bone has a defined transform before the sequence is
	// applied.
	InitRestPose(hdr, positions, rotations);
	ComputeSequencePose(hdr, nullptr, positions, rotations, sequence, 0.0f, poses, BONE_USED_BY_ANYTHING, 1.0f,
		gpGlobals ? gpGlobals->m_flCurTime : 0.0f);
	QuaternionPositionToMatrix3x4(rotations[bone], positions[bone], local);
}
} // namespace

CFollowBoneMap::CFollowBoneMap()
	: m_pOwner(nullptr), m_pFollow(nullptr), m_pFollowHdr(nullptr), m_pFollowStudioData(nullptr),
	  m_pOwnerHdr(nullptr), m_pOwnerStudioData(nullptr), m_nFollowBoneSetupMask(0)
{
}

void CFollowBoneMap::Init(C_BaseAnimating *owner)
{
	m_pOwner = owner;
	m_pFollow = nullptr;
	m_pFollowHdr = nullptr;
	m_pFollowStudioData = nullptr;
	// A null owner header never equals a live one, so the next Refresh that finds an owner model
	// matches the bones again.
	m_pOwnerHdr = nullptr;
	m_pOwnerStudioData = nullptr;
	m_nFollowBoneSetupMask = 0;
}

void CFollowBoneMap::Refresh()
{
	if (!m_pOwner)
		return;
	StudioModelHeader *ownerHdr = m_pOwner->StudioHeader();
	if (!ownerHdr)
		return;
	C_BaseAnimating *follow = m_pOwner->FindFollowedEntity();
	StudioModelHeader *followHdr = follow ? follow->StudioHeader() : nullptr;
	// The wrappers stay while their models change: the studio data they
	// read tell a new model.
	const void *followData = followHdr ? followHdr->Header() : nullptr;
	const void *ownerData = ownerHdr->Header();
	if (follow == m_pFollow && followHdr == m_pFollowHdr && followData == m_pFollowStudioData &&
		ownerHdr == m_pOwnerHdr && ownerData == m_pOwnerStudioData)
		return;

	m_MergedBones.RemoveAll();
	m_BoneMergeBits.RemoveAll();
	if (!follow || !followHdr)
	{
		// Back to null pointers but with the same owner: the comparison above keeps failing, so
		// matching starts as soon as a followed model turns up.
		Init(m_pOwner);
		return;
	}
	m_pFollow = follow;
	m_pFollowHdr = followHdr;
	m_pFollowStudioData = followData;
	m_pOwnerHdr = ownerHdr;
	m_pOwnerStudioData = ownerData;
	const int bones = ownerHdr->BoneCount();
	// One bit per owner bone: 20 bones take 3 bytes, and 16 also take 3, the last one spare. The
	// bits are only OR-ed in later, so each byte must start at 0.
	m_BoneMergeBits.SetCount(bones / 8 + 1);
	for (int i = 0; i < m_BoneMergeBits.Count(); ++i)
		m_BoneMergeBits[i] = 0;
	m_nFollowBoneSetupMask = BONE_USED_BY_BONE_MERGE;
	for (int i = 0; i < bones; ++i)
	{
		const int j = StudioBoneIndexByName(followHdr, ownerHdr->BoneAt(i)->Name());
		if (j < 0)
			continue;
		m_MergedBones.AddToTail(BonePair{static_cast<unsigned short>(i), static_cast<unsigned short>(j)});
		// Owner bone 13 sets bit 5 of byte 1.
		m_BoneMergeBits[i >> 3] |= static_cast<unsigned char>(1 << (i & 7));
		// One matched bone not marked for merging widens the mask for the whole setup; with the
		// narrow mask its matrix might not be computed.
		if (!(followHdr->BoneAt(j)->m_nFlags & BONE_USED_BY_BONE_MERGE))
			m_nFollowBoneSetupMask = BONE_USED_BY_ANYTHING;
	}
	if (m_MergedBones.Count() == 0)
		m_nFollowBoneSetupMask = 0;
}

void CFollowBoneMap::SetUpFollowedBones()
{
	// No output array is passed, since callers read the results through CachedBone. The followed
	// entity is not checked here: callers must have found a pair first, and pairs exist only with
	// a followed entity.
	m_pFollow->SetupBones(nullptr, -1, m_nFollowBoneSetupMask, gpGlobals ? gpGlobals->m_flCurTime : 0.0f);
}

void CFollowBoneMap::CopyFollowedBones(int ownerMask)
{
	Refresh();
	if (m_MergedBones.Count() == 0)
		return;
	SetUpFollowedBones();
	for (int i = 0; i < m_MergedBones.Count(); ++i)
	{
		const BonePair &pair = m_MergedBones[i];
		if (!(m_pOwnerHdr->BoneAt(pair.m_nOwnerBone)->m_nFlags & ownerMask))
			continue;
		const Matrix3x4 *followed = m_pFollow->CachedBone(pair.m_nFollowedBone);
		// A bone without a followed matrix or a slot in the owner's cache is skipped and keeps
		// what it had.
		if (followed && pair.m_nOwnerBone < m_pOwner->m_CachedBones.Count())
			CopyMatrix3x4(*followed, m_pOwner->m_CachedBones[pair.m_nOwnerBone]);
	}
}

bool CFollowBoneMap::ComputeFollowPlacement(Vector &origin, QAngle &angles)
{
	Refresh();
	if (m_MergedBones.Count() == 0)
		return false;
	SetUpFollowedBones();
	// Pairs are added in owner bone order, so this is the matched bone with the lowest index.
	const BonePair &pair = m_MergedBones[0];
	const Matrix3x4 *followed = m_pFollow->CachedBone(pair.m_nFollowedBone);
	if (!followed)
		return false;
	Matrix3x4 local, inverse, placement;
	StudioLocalBoneTransform(m_pOwner, m_pOwnerHdr, m_pOwner->GetSequence(), pair.m_nOwnerBone, local);
	InvertRigidMatrix3x4(local, inverse);
	// The placement must satisfy placement x local = followed, hence followed x inverse(local).
	// Without rotation, a followed bone at (10, 0, 50) and a local offset of (0, 0, 40) put the
	// origin at (10, 0, 10).
	ConcatMatrix3x4(*followed, inverse, placement);
	Matrix3x4ColumnToVector(placement, 3, origin);
	Matrix3x4ToAngles(placement, angles);
	return true;
}

bool CFollowBoneMap::IsBoneMerged(int bone) const
{
	const int byte = bone >> 3;
	// A negative bone gives a negative byte index and so counts as not merged.
	return byte >= 0 && byte < m_BoneMergeBits.Count() && (m_BoneMergeBits[byte] & (1 << (bone & 7))) != 0;
}
