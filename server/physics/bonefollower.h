// CBoneFollowerSet: the record an animated entity keeps of its bone
// followers, one entry per bone that a "bone_followers" block of its model's
// key text names. This build records the bones only: no follower entity is
// made yet, so every entry's follower handle stays empty and updating moves
// nothing.
#pragma once

#include "server/core/entity/ehandle.h"
#include "tier1/utlvector.h"

class CBaseEntity;

struct BoneFollowerEntry
{
	int boneIndex = -1;                // the model bone the follower takes its transform from
	CHandle<CBaseEntity> hFollower;    // empty: no follower made
};

class CBoneFollowerSet
{
public:
	// Records count bones of the owner's model by name.
	void InitFollowers(CBaseEntity *owner, int count, const char *const *boneNames);
	// Records one more bone; false when the owner's model has no such bone
	// ("ERROR: Tried to create bone follower on invalid bone %s\n").
	bool AddFollower(CBaseEntity *owner, const char *boneName);
	// Moves every follower that exists to its bone.
	void UpdateFollowers();
	// Removes the followers that exist and forgets every entry.
	void DestroyFollowers();
	// The entry, or null for an index outside the entries.
	BoneFollowerEntry *GetFollower(int index);
	int GetNumBoneFollowers() const { return m_iNumBones; }

private:
	bool CreateFollower(BoneFollowerEntry &entry, const char *boneName);

	CHandle<CBaseEntity> m_hOuter;
	int m_iNumBones = 0;
	CUtlVector<BoneFollowerEntry> m_physBones;
};
