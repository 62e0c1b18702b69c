#include "server/physics/bonefollower.h"

#include "game_shared/animation/sequencemetrics.h"
#include "server/animation/baseanimating.h"
#include "server/core/util/entityutils.h"
#include "tier0/dbg.h"

namespace
{
CBaseEntity *AnimatingOwner(CBaseEntity *owner)
{
	return owner && owner->AsAnimating() ? owner : nullptr;
}
}  // namespace

void CBoneFollowerSet::InitFollowers(CBaseEntity *owner, int count, const char *const *boneNames)
{
	m_hOuter = AnimatingOwner(owner);
	if (count < 0)
		count = 0;
	m_iNumBones = count;
	m_physBones.SetCount(count);
	for (int i = 0; i < count; ++i)
		CreateFollower(m_physBones[i], boneNames ? boneNames[i] : nullptr);
}

bool CBoneFollowerSet::AddFollower(CBaseEntity *owner, const char *boneName)
{
	m_hOuter = AnimatingOwner(owner);
	m_iNumBones++;
	const int index = m_physBones.AddToTail();
	return CreateFollower(m_physBones[index], boneName);
}

bool CBoneFollowerSet::CreateFollower(BoneFollowerEntry &entry, const char *boneName)
{
	entry.hFollower = nullptr;
	CBaseEntity *owner = m_hOuter.Get();
	CBaseAnimating *animating = owner ? owner->AsAnimating() : nullptr;
	const int bone = animating && boneName ? StudioBoneIndexByName(animating->StudioHeader(), boneName) : -1;
	if (bone < 0)
	{
		Warning("ERROR: Tried to create bone follower on invalid bone %s\n", boneName ? boneName : "");
		return false;
	}
	entry.boneIndex = bone;
	return true;
}

void CBoneFollowerSet::UpdateFollowers()
{
	// Followers are not made in this build, so no entry has one to move.
}

void CBoneFollowerSet::DestroyFollowers()
{
	for (int i = 0; i < m_physBones.Count(); ++i)
	{
		if (CBaseEntity *follower = m_physBones[i].hFollower.Get())
			UTIL_RemoveEntity(follower);
		m_physBones[i].hFollower = nullptr;
	}
	m_physBones.Purge();
	m_iNumBones = 0;
}

BoneFollowerEntry *CBoneFollowerSet::GetFollower(int index)
{
	if (index < 0 || index >= m_physBones.Count())
		return nullptr;
	return &m_physBones[index];
}
