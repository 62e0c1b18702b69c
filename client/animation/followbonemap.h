// CFollowBoneMap: which bones of a bone-merged model (one that follows its
// move parent bone for bone) match bones of the same name in the parent's
// model. The names are matched again only when the followed entity or
// either model changes; every bone setup of the follower then copies the
// parent's matrices of the matched bones onto its own.
#pragma once

#include "tier1/matrix3x4.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class C_BaseAnimating;
class StudioModelHeader;

// Bones a model marks as used by bone merging.
#define BONE_USED_BY_BONE_MERGE 0x00040000

class CFollowBoneMap
{
public:
	struct BonePair
	{
		unsigned short m_nOwnerBone;
		unsigned short m_nFollowedBone;
	};

	CFollowBoneMap();
	void Init(C_BaseAnimating *owner);
	// Matches the bones again when the followed entity or a model changed.
	void Refresh();
	// Sets up the followed entity's bones and copies the matched ones whose
	// owner bone is used by the mask onto the owner's cached bones.
	void CopyFollowedBones(int ownerMask);
	// The origin and angles that line the owner's first matched bone up with
	// its parent's bone (its bone in the first frame of the owner's current
	// sequence); false without a match.
	bool ComputeFollowPlacement(Vector &origin, QAngle &angles);
	// Whether the owner bone has a match (it is copied, not computed).
	bool IsBoneMerged(int bone) const;

	C_BaseAnimating *FollowedEntity() const { return m_pFollow; }
	int FollowedBoneMask() const { return m_nFollowBoneSetupMask; }
	int PairCount() const { return m_MergedBones.Count(); }
	const BonePair &Pair(int i) const { return m_MergedBones[i]; }

private:
	// Sets up the followed entity's bones for the map's mask.
	void SetUpFollowedBones();

	C_BaseAnimating *m_pOwner;
	C_BaseAnimating *m_pFollow;
	StudioModelHeader *m_pFollowHdr;
	const void *m_pFollowStudioData;
	StudioModelHeader *m_pOwnerHdr;
	const void *m_pOwnerStudioData;
	int m_nFollowBoneSetupMask;
	CUtlVector<BonePair> m_MergedBones;
	CUtlVector<unsigned char> m_BoneMergeBits;
};
