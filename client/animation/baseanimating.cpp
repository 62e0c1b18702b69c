#include "client/animation/baseanimating.h"

#include <cstddef>

#include "client/core/calljournal.h"
#include "client/core/engineinterfaces.h"
#include "engine/imodelinfo.h"
#include "client/core/receivetable.h"
#include "game/clientclass.h"
#include "tier1/convar.h"

#include "tier1/utlvector.h"

// The shared animation code reads models through the client's model
// information.
IModelInfo *StudioModelInfo()
{
	return modelinfoclient;
}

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

// ---------------------------------------------------------------------------
// Network data and prediction.

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

ConVar r_sequence_debug("r_sequence_debug", "");

#define ANIMATING_OFFSET(field) static_cast<int>(offsetof(C_BaseAnimating, field))

namespace
{
ReceiveProp s_ServerAnimationDataProps[2];
ReceivePropTable s_ServerAnimationDataTable;
ReceiveProp s_BaseAnimatingProps[24];
ReceivePropTable s_BaseAnimatingTable;

struct BaseAnimatingTables
{
	BaseAnimatingTables()
	{
		MakeReceivePropInteger(s_ServerAnimationDataProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropFloat(s_ServerAnimationDataProps[1], "m_flCycle", ANIMATING_OFFSET(m_flCycle), 4, 0,
			ReceiveProxy_FloatToFloat);
		s_ServerAnimationDataTable.Setup(s_ServerAnimationDataProps + 1, 1, "DT_ServerAnimationData");

		ReceiveProp *p = s_BaseAnimatingProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropInteger(p[n++], "m_nSequence", ANIMATING_OFFSET(m_nSequence), 4);
		MakeReceivePropInteger(p[n++], "m_nForceBone", ANIMATING_OFFSET(m_nForceBone), 4);
		MakeReceivePropVector(p[n++], "m_vecForce", ANIMATING_OFFSET(m_vecForce), 12, 0, ReceiveProxy_VectorToVector);
		MakeReceivePropInteger(p[n++], "m_nSkin", ANIMATING_OFFSET(m_nSkin), 4);
		MakeReceivePropInteger(p[n++], "m_nBody", ANIMATING_OFFSET(m_nBody), 4);
		MakeReceivePropInteger(p[n++], "m_nHitboxSet", ANIMATING_OFFSET(m_nHitboxSet), 4);
		MakeReceivePropFloat(p[n++], "m_flModelWidthScale", ANIMATING_OFFSET(m_flModelWidthScale), 4, 0,
			ReceiveProxy_FloatToFloat);
		ReceiveProp pose;
		MakeReceivePropFloat(pose, "m_flPoseParameter[0]", 0, 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropIndexedTable(p[n++], "m_flPoseParameter", ANIMATING_OFFSET(m_flPoseParameter), sizeof(float),
			MAXSTUDIOPOSEPARAM, pose);
		MakeReceivePropFloat(p[n++], "m_flPlaybackRate", ANIMATING_OFFSET(m_flPlaybackRate), 4, 0,
			ReceiveProxy_FloatToFloat);
		ReceiveProp controller;
		MakeReceivePropFloat(controller, "m_flEncodedController[0]", 0, 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropIndexedTable(p[n++], "m_flEncodedController", ANIMATING_OFFSET(m_flEncodedController),
			sizeof(float), MAXSTUDIOBONECTRLS, controller);
		MakeReceivePropInteger(p[n++], "m_bClientSideAnimation", ANIMATING_OFFSET(m_bClientSideAnimation), 1);
		MakeReceivePropInteger(p[n++], "m_bClientSideFrameReset", ANIMATING_OFFSET(m_bClientSideFrameReset), 1);
		MakeReceivePropInteger(p[n++], "m_nNewSequenceParity", ANIMATING_OFFSET(m_nNewSequenceParity), 4);
		MakeReceivePropInteger(p[n++], "m_nResetEventsParity", ANIMATING_OFFSET(m_nResetEventsParity), 4);
		MakeReceivePropInteger(p[n++], "m_nMuzzleFlashParity", ANIMATING_OFFSET(m_nMuzzleFlashParity), 1);
		MakeReceivePropIntegerWithProxy(p[n++], "m_hLightingOrigin", ANIMATING_OFFSET(m_hLightingOrigin), 4,
			ReceiveEntityHandleProxy);
		MakeReceivePropIntegerWithProxy(p[n++], "m_hLightingOriginRelative",
			ANIMATING_OFFSET(m_hLightingOriginRelative), 4, ReceiveEntityHandleProxy);
		MakeReceivePropTable(p[n++], "serveranimdata", 0, 0, &s_ServerAnimationDataTable);
		MakeReceivePropFloat(p[n++], "m_fadeMinDist", ANIMATING_OFFSET(m_fadeMinDist), 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropFloat(p[n++], "m_fadeMaxDist", ANIMATING_OFFSET(m_fadeMaxDist), 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropFloat(p[n++], "m_flFadeScale", ANIMATING_OFFSET(m_flFadeScale), 4, 0, ReceiveProxy_FloatToFloat);
		s_BaseAnimatingTable.Setup(p + 1, n - 1, "DT_BaseAnimating");
	}
} s_BaseAnimatingTables;

CClientClassRecord s_BaseAnimatingClass("CBaseAnimating", C_BaseAnimating::CreateNetworked, nullptr,
	&s_BaseAnimatingTable);
} // namespace

BEGIN_PREDICTION_DESC(C_BaseAnimating)
	DEFINE_PRED_FIELD(m_nSkin, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_nBody, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_nSequence, FIELD_INTEGER, FTYPEDESC_OVERRIDE | FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_flPlaybackRate, FIELD_FLOAT, FTYPEDESC_OVERRIDE | FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_flCycle, FIELD_FLOAT, FTYPEDESC_OVERRIDE | FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_ARRAY_TOL(m_flEncodedController, FIELD_FLOAT, MAXSTUDIOBONECTRLS, FTYPEDESC_INSENDTABLE, 0.02f),
	DEFINE_PRED_FIELD(m_nPrevSequence, FIELD_INTEGER, FTYPEDESC_PRIVATE),
	DEFINE_PRED_FIELD(m_nNewSequenceParity, FIELD_INTEGER, FTYPEDESC_OVERRIDE | FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_nResetEventsParity, FIELD_INTEGER, FTYPEDESC_OVERRIDE | FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_nMuzzleFlashParity, FIELD_CHARACTER, FTYPEDESC_INSENDTABLE),
END_PREDICTION_DESC()

C_BaseAnimating::C_BaseAnimating() = default;

ReceivePropTable *C_BaseAnimating::GetReceiveTable()
{
	return &s_BaseAnimatingTable;
}

CClientClassRecord *C_BaseAnimating::GetNetworkClass()
{
	return &s_BaseAnimatingClass;
}

IClientNetworkable *C_BaseAnimating::CreateNetworked(int entityIndex, int serialNumber)
{
	C_BaseAnimating *entity = new C_BaseAnimating;
	entity->InitNetworkedEntity(entityIndex, serialNumber);
	return entity;
}
