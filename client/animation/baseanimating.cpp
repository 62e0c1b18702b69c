#include "client/animation/baseanimating.h"

#include "client/core/calljournal.h"

#include "tier1/utlvector.h"

namespace
{
struct BoneAccessRights
{
	bool m_bAllowNormal;
	bool m_bAllowViewModels;
};

BoneAccessRights s_BoneAccess = {false, false};
int s_nBoneCacheFrame = 0;

CUtlVector<BoneAccessRights> &SavedBoneAccess()
{
	static CUtlVector<BoneAccessRights> s_Saved;
	return s_Saved;
}
} // namespace

void C_BaseAnimating::SetBoneAccessRights(bool allowNormal, bool allowViewModels)
{
	SavedBoneAccess().RemoveAll();
	s_BoneAccess = {allowNormal, allowViewModels};
}

void C_BaseAnimating::PushBoneAccessRights(bool allowNormal, bool allowViewModels)
{
	SavedBoneAccess().AddToTail(s_BoneAccess);
	s_BoneAccess = {allowNormal, allowViewModels};
}

void C_BaseAnimating::PopBoneAccessRights()
{
	CUtlVector<BoneAccessRights> &saved = SavedBoneAccess();
	if (saved.Count() == 0)
		return;
	s_BoneAccess = saved[saved.Count() - 1];
	saved.Remove(saved.Count() - 1);
}

bool C_BaseAnimating::IsBoneAccessAllowed(bool viewModel)
{
	return viewModel ? s_BoneAccess.m_bAllowViewModels : s_BoneAccess.m_bAllowNormal;
}

void AdvanceBoneCacheFrame()
{
	CallJournal_RecordFrame("AdvanceBoneCacheFrame");
	++s_nBoneCacheFrame;
}

int GetBoneCacheFrame()
{
	return s_nBoneCacheFrame;
}

void UpdateClientSideAnimations()
{
	CallJournal_RecordFrame("UpdateClientSideAnimations");
}
