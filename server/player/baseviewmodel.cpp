/*
 * Decides which client receives a first-person weapon model, which of its fields travel over the
 * network and which are saved. RecomputeTransmitState derives the edict's flags from the hidden
 * bit, DecideTransmit compares the owner's edict with the receiving client, and MarkForTransmit
 * carries the mark on to the attached screens. The weapon and owner handles drive the rest: the
 * setters announce a networked field before writing it, and a handle whose entity is gone reads as
 * null.
 */
#include "server/player/baseviewmodel.h"

#include <cmath>

#include "engine/checktransmitinfo.h"
#include "game_shared/save/saverestore.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/serverclass.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "tier1/matrix3x4.h"

REGISTER_ENTITY_FACTORY(viewmodel, CBaseViewModel);
REGISTER_ENTITY_FACTORY(predicted_viewmodel, CPredictedViewModel);


#define VM_OFFSET(field) static_cast<int>(offsetof(CBaseViewModel, field))

// The last two entries belong together: the float property describes one element, and the array
// property after it repeats that element MAXSTUDIOPOSEPARAM times, sizeof(float) apart. Bit counts
// limit what arrives: a 3-bit parity holds 0 to 7, and 8 bits over the span from -4 to 12 give the
// playback rate steps of about 0.06.
BEGIN_SEND_TABLE(DT_BaseViewModel)
	MakeSendPropInteger("m_nModelIndex", VM_OFFSET(m_nModelIndex), 2, 11),
	MakeSendPropInteger("m_nBody", VM_OFFSET(m_nBody), 4, 8),
	MakeSendPropInteger("m_nSkin", VM_OFFSET(m_nSkin), 4, 10),
	MakeSendPropInteger("m_nSequence", VM_OFFSET(m_nSequence), 4, 8, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nViewModelIndex", VM_OFFSET(m_nViewModelIndex), 4, 1, SPROP_UNSIGNED),
	MakeSendPropFloat("m_flPlaybackRate", VM_OFFSET(m_flPlaybackRate), 4, 8, SPROP_ROUNDUP, -4.0f, 12.0f),
	MakeSendPropInteger("m_fEffects", VM_OFFSET(m_fEffects), 4, 10, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nAnimationParity", VM_OFFSET(m_nAnimationParity), 4, 3, SPROP_UNSIGNED),
	MakeSendPropEntityHandle("m_hWeapon", VM_OFFSET(m_hWeapon)),
	MakeSendPropEntityHandle("m_hOwner", VM_OFFSET(m_hOwner)),
	MakeSendPropInteger("m_nNewSequenceParity", VM_OFFSET(m_nNewSequenceParity), 4, 3, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nResetEventsParity", VM_OFFSET(m_nResetEventsParity), 4, 3, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nMuzzleFlashParity", VM_OFFSET(m_nMuzzleFlashParity), 1, 2, SPROP_UNSIGNED),
	MakeSendPropFloat("m_flPoseParameter", VM_OFFSET(m_flPoseParameter), 4, 8, 0, 0.0f, 1.0f),
	MakeSendPropArray(MAXSTUDIOPOSEPARAM, static_cast<int>(sizeof(float)), "m_flPoseParameter"),
END_SEND_TABLE(DT_BaseViewModel)

BEGIN_SEND_TABLE(DT_PredictedViewModel)
	MakeSendPropTable("baseclass", 0, &DT_BaseViewModel),
END_SEND_TABLE(DT_PredictedViewModel)

IMPLEMENT_SERVER_CLASS_RECORD(CBaseViewModel, DT_BaseViewModel)
IMPLEMENT_SERVER_CLASS_RECORD(CPredictedViewModel, DT_PredictedViewModel)

CServerClassRecord *CBaseViewModel::GetNetworkClass()
{
	return &g_CBaseViewModel_ServerClass;
}

CServerClassRecord *CPredictedViewModel::GetNetworkClass()
{
	return &g_CPredictedViewModel_ServerClass;
}

// m_pszModelName is left out, so a restored view model starts with it null and the next non-empty
// path counts as new. m_hScreens needs its own save operations because it is a growable list, not
// a fixed-size field.
BEGIN_DATADESC(CBaseViewModel)
	DEFINE_FIELD(m_hOwner, FIELD_EHANDLE),
	DEFINE_FIELD(m_nViewModelIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_flTimeWeaponIdle, FIELD_FLOAT),
	DEFINE_FIELD(m_nAnimationParity, FIELD_INTEGER),
	DEFINE_FIELD(m_vecLastFacing, FIELD_VECTOR),
	DEFINE_FIELD(m_hWeapon, FIELD_EHANDLE),
	DEFINE_CUSTOM_FIELD(m_hScreens, GetHandleVectorSaveDataOps()),
END_DATADESC()

CBaseViewModel::CBaseViewModel()
{
	StoreRenderColor(255, 255, 255, 255);
}

void CBaseViewModel::SpawnEntity()
{
	PrecacheAssets();
	AssignSize(Vector(-8.0f, -4.0f, -2.0f), Vector(8.0f, 4.0f, 2.0f));
	CollisionProp()->SetSolidKind(SOLID_NONE);
}

int CBaseViewModel::RecomputeTransmitState()
{
	if (m_fEffects & EF_NODRAW)
		return SetEdictTransmitFlags(FL_EDICT_DONTSEND);
	// Zero sets neither "always" nor "don't send", which leaves the choice to the per-client check
	// in DecideTransmit.
	return SetEdictTransmitFlags(0);
}

int CBaseViewModel::DecideTransmit(const CCheckTransmitInfo *info)
{
	CBasePlayer *owner = ToBasePlayer(m_hOwner.Get());
	// Without a live owner that is a player, the model goes to nobody.
	if (owner && owner->GetEdict() == info->m_pClientEnt)
		return FL_EDICT_ALWAYS;
	return FL_EDICT_DONTSEND;
}

void CBaseViewModel::MarkForTransmit(CCheckTransmitInfo *info, bool always)
{
	const int index = EntityIndex();
	// A bit already set means this entity and its screens were handled for this client, so the
	// work is not repeated. The range test guards the bit lookup; an index outside it still
	// reaches the base class.
	if (index >= 0 && index < MAX_EDICTS && info->m_pTransmitEdict->IsBitSet(index))
		return;
	BaseClass::MarkForTransmit(info, always);
	for (int i = 0; i < m_hScreens.Count(); ++i)
	{
		if (CBaseEntity *screen = m_hScreens[i].Get())
			screen->MarkForTransmit(info, always);
	}
}


void CBaseViewModel::AssignWeaponModel(const char *modelPath, CBaseCombatWeapon *weapon)
{
	// The handle is updated before the path test below, because two weapons may share one model
	// path: the early return then skips only the model, not the change of weapon.
	if (m_hWeapon.Get() != weapon)
	{
		NoteNetworkVarChanged(&m_hWeapon);
		m_hWeapon = weapon;
	}
	if (modelPath && !modelPath[0])
		modelPath = nullptr;
	// Compared by identity: the same record's text changes nothing.
	if (modelPath == m_pszModelName)
		return;
	// Only the pointer is kept, so the text must outlive its use here. An empty path has become
	// null by now, so going from null to "" counts as no change, while AssignModel still receives
	// a valid string.
	m_pszModelName = modelPath;
	AssignModel(modelPath ? modelPath : "");
}


CBaseEntity *CBaseViewModel::OwnerEntity() const
{
	return m_hOwner.Get();
}

CBaseCombatWeapon *CBaseViewModel::WeaponEntity() const
{
	return ToBaseCombatWeapon(m_hWeapon.Get());
}

void CBaseViewModel::SetOwnerPlayer(CBaseEntity *owner)
{
	NoteNetworkVarChanged(&m_hOwner);
	m_hOwner = owner;
}

void CBaseViewModel::SetIndex(int index)
{
	NoteNetworkVarChanged(&m_nViewModelIndex);
	m_nViewModelIndex = index;
}
