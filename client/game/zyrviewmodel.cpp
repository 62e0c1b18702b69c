/*
 * Draws the first-person model in the look the local player's state calls for, and keeps a muzzle
 * flash entity attached to it. A draw tests camouflage first, then thermal vision, and otherwise
 * falls through to the base draw. The flash is held by handle and looked up again at each use: the
 * frame-effects update creates it, a model change points it at the new muzzle, and the destructor
 * releases it.
 */
#include "client/game/zyrviewmodel.h"

#include <algorithm>

#include "client/core/classmap.h"
#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/game/muzzleflashfp.h"
#include "client/game/thermopticmaterial.h"
#include "client/game/zyrplayer.h"
#include "client/game/zyrvisionlooks.h"
#include "engine/ivmodelrender.h"
#include "game/clientclass.h"
#include "game_shared/player/zyrweaponbase.h"
#include "game_shared/game/zyrclassinfo.h"
#include "tier0/dbg.h"
#include "tier1/matrix3x4.h"

namespace
{
ReceiveProp s_ViewModelProps[2];
ReceivePropTable s_ViewModelTable;

struct ZyrViewModelTable
{
	ZyrViewModelTable()
	{
		MakeReceivePropInteger(s_ViewModelProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(s_ViewModelProps[1], "baseclass", 0, 0, C_PredictedViewModel::GetReceiveTable());
		s_ViewModelTable.Setup(s_ViewModelProps + 1, 1, "DT_ZyrViewModel");
	}
} s_ZyrViewModelTables;

CClientClassRecord s_ZyrViewModelClass("CZyrViewModel", CreateNetworkedEntityOf<C_ZyrViewModel>, nullptr,
	&s_ViewModelTable);
CClassMapRegistration<C_ZyrViewModel> s_ZyrViewModelFactory("zyr_viewmodel", "CZyrViewModel");

// The draw flag that marks a view model's draw.
const int kDrawViewModel = 0x1000;
// The thermal look's heat: at a shot, its floor, and its fall per second.
const float kShotHeat = 2.75f;
const float kCoolHeat = 1.25f;
const float kCoolingRate = 4.0f;
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_ZyrViewModel, s_ZyrViewModelClass, s_ViewModelTable)

float ThermalViewModelHeat(C_BaseCombatWeapon *activeWeapon, float now)
{
	C_WeaponZYRBase *weapon = ToZYRWeapon(activeWeapon);
	if (!weapon)
		return kCoolHeat;
	// A straight fall held at the floor: 0.25 s after a shot gives 2.75 - 1 = 1.75, and from 0.375
	// s on the result stays 1.25.
	return std::max(kCoolHeat, kShotHeat - (now - weapon->GetLastShotTime()) * kCoolingRate);
}

int C_ZyrViewModel::DrawModelNow(int flags)
{
	flags |= kDrawViewModel;
	C_ZYRPlayer *local = C_ZYRPlayer::LocalZYRPlayer();
	if (local && local->m_iThermoptic == 1)
	{
		if (!SupportsPixelShaders14())
			return 0;
		RecordForcedLook("ThermopticMaterial");
		UpdateThermopticMaterial(local->m_flThermopticDistortion);
		if (modelrender)
			modelrender->ForcedMaterialOverride(ThermopticMaterial());
		const int drawn = BaseClass::DrawModelNow(flags);
		// The override stays on the shared model renderer until it is cleared, so without this the
		// models drawn next would take the look too.
		if (modelrender)
			modelrender->ForcedMaterialOverride(nullptr);
		return drawn;
	}
	if (local && local->m_iVision == ZYR_VISION_THERMAL)
	{
		if (!SupportsPixelShaders14())
			return RenderStudioModel(flags);
		if (IMaterial *thermal = FindVisionLookMaterial("dev/vm_thermal"))
		{
			Vector forward;
			AnglesToVectors(local->GetEyeOrientation(), &forward, nullptr, nullptr);
			const float heat = ThermalViewModelHeat(local->m_hActiveWeapon.Get(),
				gpGlobals->m_flCurTime);
			if (!SetVisionEyeVector(thermal, forward, heat))
				DevMsg("eyevec not found\n");
			// Has to be a named local: it lives until the draw in the return statement is done,
			// and its destructor then lifts the material.
			CForcedLook forced(thermal, "dev/vm_thermal");
			return RenderStudioModel(flags);
		}
	}
	return BaseClass::DrawModelNow(flags);
}

C_ZyrViewModel::~C_ZyrViewModel()
{
	if (CZYR_MuzzleflashFP *flash = MuzzleFlash())
		flash->ReleaseObject();
}

CZYR_MuzzleflashFP *C_ZyrViewModel::MuzzleFlash() const
{
	return dynamic_cast<CZYR_MuzzleflashFP *>(ResolveClientHandle(m_hMuzzleFlash));
}

void C_ZyrViewModel::UpdateFrameEffects()
{
	BaseClass::UpdateFrameEffects();
	// A failed creation leaves the handle unset, so the next update tries again.
	if (m_hMuzzleFlash.IsValid())
		return;
	if (CZYR_MuzzleflashFP *flash = CreateMuzzleflashFP(this, 1))
		m_hMuzzleFlash = flash->GetRefEHandle();
}

bool C_ZyrViewModel::AssignWeaponModel(const char *modelPath, C_BaseCombatWeapon *weapon)
{
	// The base goes first, so that the attachment lookup below searches the new model.
	const bool assigned = BaseClass::AssignWeaponModel(modelPath, weapon);
	if (CZYR_MuzzleflashFP *flash = MuzzleFlash())
	{
		flash->ClearFlashes();
		const int muzzle = FindAttachment("muzzle");
		// Attachment numbers start at 1; a lower result means the model has no muzzle.
		flash->SetEnabled(muzzle >= 1);
		if (muzzle >= 1)
			flash->SetAttachmentIndex(muzzle);
	}
	return assigned;
}
