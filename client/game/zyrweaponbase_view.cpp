// The client half of the game's weapon and firearm bases
// (game_shared/player/zyrweaponbase.*, zyrfirearmbase.*): prediction while
// the local player owns the weapon, the aim transition with the field of
// view it asks for, the view model's placement and bob, the world model's
// placement on its owner's body and its looks under thermoptic camouflage
// and the vision modes, the fire flash and the melee hit reaction.
#include "game_shared/player/zyrfirearmbase.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/player/weaponshotgun.h"

#include <cmath>

#include "client/effects/clienteffects.h"
#include "client/effects/itempents.h"
#include "client/game/muzzleflashfp.h"
#include "client/game/thermopticmaterial.h"
#include "client/game/zyrviewmodel.h"
#include "client/game/zyrvisionlooks.h"
#include "engine/iefx.h"
#include "engine/ienginetrace.h"
#include "engine/ivmodelrender.h"
#include "game_shared/util/effectparams.h"
#include "game_shared/game/zyrclassinfo.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

// Developer tuning of the view model: while "v_vmtweak" is on, the view
// model takes these values instead of the script's (the aimed set while
// aimed), with no blend.
ConVar v_vmtweak("v_vmtweak", "0", 0);
ConVar v_vm_fov("v_vm_fov", "54.0", 0);
ConVar v_vm_aimfov("v_vm_aimfov", "54.0", 0);
ConVar v_vmoffsetup("v_vmoffsetup", "0.0", 0);
ConVar v_vmoffsetforward("v_vmoffsetforward", "0.0", 0);
ConVar v_vmoffsetright("v_vmoffsetright", "0.0", 0);
ConVar v_vmaimoffsetup("v_vmaimoffsetup", "0.0", 0);
ConVar v_vmaimoffsetforward("v_vmaimoffsetforward", "0.0", 0);
ConVar v_vmaimoffsetright("v_vmaimoffsetright", "0.0", 0);
ConVar v_vmangleyaw("v_vmangleyaw", "0.0", 0);
ConVar v_vmanglepitch("v_vmanglepitch", "0.0", 0);
ConVar v_vmangleroll("v_vmangleroll", "0.0", 0);
ConVar v_vmaimangleyaw("v_vmaimangleyaw", "0.0", 0);
ConVar v_vmaimanglepitch("v_vmaimanglepitch", "0.0", 0);
ConVar v_vmaimangleroll("v_vmaimangleroll", "0.0", 0);

namespace
{
const float kPi = 3.14159265f;
// The aim transition runs its remaining fraction down at 1 / 0.1 s.
const float kAimRate = 10.0f;

// The bob: one vertical period of 0.45 s of bob time (the lateral one is
// twice that), the speed that bobs at full rate, and the vertical and
// lateral limits. One set of values for every weapon of the library: only
// the local player's view model reads them.
const float kBobCycle = 0.45f;
const float kLateralBobCycle = 0.9f;
const float kLateralCyclesPerTime = 4.4444447f;
const float kBobMaxSpeed = 320.0f;
const float kBobMin = -7.0f;
const float kBobMax = 4.0f;
struct BobState
{
	float m_flVertical = 0.0f;
	float m_flLateral = 0.0f;
	float m_flBobTime = 0.0f;
	float m_flLastBobTime = 0.0f;
} s_Bob;

// The fire flash's dynamic light: key offset, radius range, decay per
// radius, colour (its lifetime is the caller's: 0.05 s by default); the
// shotgun's light lasts shorter; its first-person flashes' lifetime; the
// muzzle effect's scale and lifetime.
const int kFlashLightKey = 0x40000000;
const int kFlashRadiusMin = 64;
const int kFlashRadiusMax = 96;
const float kShotgunFlashLife = 0.03f;
const float kShotgunMuzzleFlashLife = 0.05f;
const float kMuzzleEffectScale = 1.0f;
const float kMuzzleEffectLife = 0.075f;

// The vision looks: the heat of a weapon under thermal vision, and the
// motion look's weight per unit of speed.
const float kThermalWeaponHeat = 3.0f;
const float kMotionPerSpeed = 0.013333334f;
const float kMotionMax = 4.0f;

// The shell a firearm's hook ejects, and where.
const int kShellType = 2;
const int kShellAttachment = 2;

float Clamp(float value, float low, float high)
{
	return value < low ? low : (value > high ? high : value);
}

// One bob value at a bob time: the whole periods are taken off, the rest
// becomes an angle (the first half of the period covers the first half turn
// as fast as the second), and the speed's share follows its sine.
float BobValue(float speed, float phase, float period)
{
	float cycle = phase / period;
	if (cycle < 0.5f)
		cycle = 2.0f * kPi * cycle;
	else
		cycle = kPi + 2.0f * kPi * (cycle - 0.5f);
	float value = speed * 0.005f;
	value = value * 0.3f + value * 0.7f * std::sin(cycle);
	return Clamp(value, kBobMin, kBobMax);
}
} // namespace

bool C_WeaponZYRBase::WantsPrediction()
{
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	return local && OwnerCharacter() == local;
}

void C_WeaponZYRBase::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	if (HasPredictionSlots() && !WantsPrediction())
		ReleasePredictedEntity();
}

bool C_WeaponZYRBase::WantsToBeDrawn()
{
	if (m_iWorldModelIndex == 0)
		return false;
	C_ZYRPlayer *owner = ZyrOwner();
	if (!owner)
		return true;
	if (owner->HasControlledEntity())
		return false;
	if (owner->IsLocalPlayer())
		return false;
	return IsShownWhenHolstered() || m_iState == WEAPON_IS_ACTIVE;
}

void C_WeaponZYRBase::UpdateHolsteredPlacement()
{
	C_ZYRPlayer *owner = ZyrOwner();
	if (!owner || owner->GetRenderHandleRef() == 0xFFFF || owner->HasControlledEntity())
	{
		m_iHolsterPlacement = 0;
		return;
	}
	const int wanted = m_iState == WEAPON_IS_ACTIVE ? 1 : 2;
	if (wanted == 1)
	{
		if (m_iHolsterPlacement != 1)
		{
			AddEffectFlags(EF_BONEMERGE);
			AttachToParent(owner, 0);
			m_iHolsterPlacement = 1;
		}
		return;
	}
	m_iHolsterPlacement = 2;
	SetEffectFlags(GetEffectFlags() & ~EF_BONEMERGE);
	const int attachment = owner->FindAttachment(GetHolsterAttachmentName());
	Vector origin;
	QAngle angles;
	if (owner->GetAttachmentPlacement(attachment, origin, angles))
	{
		SetAbsoluteOrigin(origin);
		SetAbsoluteAngles(angles);
	}
	AttachToParent(owner, attachment);
}

// A forced look is recorded and the model drawn as it is (see
// zyrvisionlooks.h).
int C_WeaponZYRBase::RenderStudioModel(int flags)
{
	UpdateHolsteredPlacement();
	C_ZYRPlayer *owner = ZyrOwner();
	C_ZYRPlayer *local = C_ZYRPlayer::LocalZYRPlayer();
	if (!owner || !local)
		return BaseClass::RenderStudioModel(flags);

	bool drawn = false;
	int result = 0;
	if (owner->m_iThermoptic == 1)
	{
		// Camouflaged: the refraction look, or nothing without the shaders.
		if (!SupportsPixelShaders20())
			return 0;
		RecordForcedLook("ThermopticMaterial");
		UpdateThermopticMaterial(owner->m_flThermopticDistortion);
		if (modelrender)
			modelrender->ForcedMaterialOverride(ThermopticMaterial());
		result = BaseClass::RenderStudioModel(flags);
		if (modelrender)
			modelrender->ForcedMaterialOverride(nullptr);
		drawn = true;
	}
	else if (local->m_iVision == ZYR_VISION_THERMAL)
	{
		if (!SupportsPixelShaders20())
			return BaseClass::RenderStudioModel(flags);
		// Without the look the model draws plainly (this is the draw the
		// weapon's DrawModel reached: drawing through it again would never
		// end).
		IMaterial *thermal = FindVisionLookMaterial("dev/vm_thermal");
		if (!thermal)
			return BaseClass::RenderStudioModel(flags);
		Vector forward;
		AnglesToVectors(local->GetEyeOrientation(), &forward, nullptr, nullptr);
		SetVisionEyeVector(thermal, forward, kThermalWeaponHeat);
		CForcedLook forced(thermal, "dev/vm_thermal");
		return BaseClass::RenderStudioModel(flags);
	}

	if (local->m_iVision == ZYR_VISION_MOTION && SupportsPixelShaders20())
	{
		IMaterial *motion = FindVisionLookMaterial("dev/motion");
		if (!motion)
			return drawn ? result : BaseClass::RenderStudioModel(flags);
		const float weight = std::fmin(owner->CurrentAbsVelocity().Length() * kMotionPerSpeed, kMotionMax);
		Vector forward;
		AnglesToVectors(local->GetEyeOrientation(), &forward, nullptr, nullptr);
		SetVisionEyeVector(motion, forward, weight);
		if (!drawn)
			result = BaseClass::RenderStudioModel(flags);
		CForcedLook forced(motion, "dev/motion");
		BaseClass::RenderStudioModel(flags);
		return result;
	}
	return drawn ? result : BaseClass::RenderStudioModel(flags);
}

void C_WeaponZYRBase::UpdateAimState()
{
	const float now = gpGlobals->m_flCurTime;
	switch (m_iAimState)
	{
	case ZYR_AIM_LOWERED:
		if (bAimed)
		{
			m_iAimState = ZYR_AIM_RAISING;
			m_flAimTransitionEnd = now + ZYR_AIM_TRANSITION_TIME;
			m_flAimFraction = (m_flAimTransitionEnd - now) * kAimRate;
		}
		break;
	case ZYR_AIM_RAISING:
		if (!bAimed)
		{
			// Turned around: lowering takes as long as the raise took.
			m_iAimState = ZYR_AIM_LOWERING;
			m_flAimTransitionEnd = now + ZYR_AIM_TRANSITION_TIME - (m_flAimTransitionEnd - now);
			m_flAimFraction = (m_flAimTransitionEnd - now) * kAimRate;
		}
		else if (now >= m_flAimTransitionEnd)
		{
			m_iAimState = ZYR_AIM_AIMED;
			m_flAimFraction = 1.0f;
		}
		else
			m_flAimFraction = (m_flAimTransitionEnd - now) * kAimRate;
		break;
	case ZYR_AIM_AIMED:
		if (!bAimed)
		{
			m_iAimState = ZYR_AIM_LOWERING;
			m_flAimFraction = 1.0f;
			m_flAimTransitionEnd = now + ZYR_AIM_TRANSITION_TIME;
		}
		break;
	case ZYR_AIM_LOWERING:
		if (bAimed)
		{
			m_iAimState = ZYR_AIM_RAISING;
			m_flAimTransitionEnd = now + ZYR_AIM_TRANSITION_TIME - (m_flAimTransitionEnd - now);
			m_flAimFraction = (m_flAimTransitionEnd - now) * kAimRate;
		}
		else if (now >= m_flAimTransitionEnd)
		{
			m_iAimState = ZYR_AIM_LOWERED;
			m_flAimFraction = 0.0f;
		}
		else
			m_flAimFraction = (m_flAimTransitionEnd - now) * kAimRate;
		break;
	default:
		break;
	}
	UpdateAimView();
}

void C_WeaponZYRBase::UpdateAimView()
{
	m_flCurrentFov = ZYR_DEFAULT_FOV;
	if (m_iAimType == ZYR_AIM_TYPE_NONE)
		return;
	if (m_iAimState == ZYR_AIM_RAISING && m_iAimType == ZYR_AIM_TYPE_ZOOM)
		m_flCurrentFov = m_fAimFov + m_flAimFraction * (ZYR_DEFAULT_FOV - m_fAimFov);
	else if (m_iAimState == ZYR_AIM_AIMED &&
			 (m_iAimType == ZYR_AIM_TYPE_ZOOM || m_iAimType == ZYR_AIM_TYPE_SCOPE))
		m_flCurrentFov = m_fAimFov;
	else if (m_iAimState == ZYR_AIM_LOWERING && m_iAimType == ZYR_AIM_TYPE_ZOOM)
		m_flCurrentFov = ZYR_DEFAULT_FOV + m_flAimFraction * (m_fAimFov - ZYR_DEFAULT_FOV);
	// A fully aimed scope hides the view model.
	if (C_BasePlayer *player = OwnerPlayer())
		player->m_Local.m_bDrawViewmodel = !(m_iAimType == ZYR_AIM_TYPE_SCOPE && m_iAimState == ZYR_AIM_AIMED);
}

void C_WeaponZYRBase::ApplyViewModelOffset(C_BaseViewModel *viewModel, Vector &origin, QAngle &angles)
{
	Vector forward, right;
	AnglesToVectors(angles, &forward, &right, nullptr);

	// Field of view, up, forward, right, yaw, pitch, roll.
	float values[7];
	if (v_vmtweak.GetFloat() != 0.0f)
	{
		ConVar *const aimed[7] = {&v_vm_aimfov, &v_vmaimoffsetup, &v_vmaimoffsetforward, &v_vmaimoffsetright,
			&v_vmaimangleyaw, &v_vmaimanglepitch, &v_vmaimangleroll};
		ConVar *const lowered[7] = {&v_vm_fov, &v_vmoffsetup, &v_vmoffsetforward, &v_vmoffsetright, &v_vmangleyaw,
			&v_vmanglepitch, &v_vmangleroll};
		for (int i = 0; i < 7; ++i)
			values[i] = (bAimed ? aimed[i] : lowered[i])->GetFloat();
	}
	else
	{
		const float aimed[7] = {m_fVMAimFov, m_fVMAimOffsetUp, m_fVMAimOffsetForward, m_fVMAimOffsetRight,
			m_fVMAimAngleYaw, m_fVMAimAnglePitch, m_fVMAimAngleRoll};
		const float lowered[7] = {m_fVMFov, m_fVMOffsetUp, m_fVMOffsetForward, m_fVMOffsetRight, m_fVMAngleYaw,
			m_fVMAnglePitch, m_fVMAngleRoll};
		for (int i = 0; i < 7; ++i)
		{
			switch (m_iAimState)
			{
			case ZYR_AIM_AIMED:
				values[i] = aimed[i];
				break;
			case ZYR_AIM_RAISING:
				values[i] = aimed[i] + m_flAimFraction * (lowered[i] - aimed[i]);
				break;
			case ZYR_AIM_LOWERING:
				values[i] = lowered[i] + m_flAimFraction * (aimed[i] - lowered[i]);
				break;
			default:
				values[i] = lowered[i];
				break;
			}
		}
	}
	m_flViewModelFov = values[0];
	origin += forward * values[2];
	origin += right * values[3];
	// Up is the world's, not the view's.
	origin.z += values[1];
	angles.y += values[4];
	angles.x += values[5];
	angles.z += values[6];
}

float C_WeaponZYRBase::ComputeViewModelBob()
{
	if (gpGlobals->m_flFrameTime == 0.0f)
		return 0.0f;
	C_BasePlayer *player = OwnerPlayer();
	if (!player)
		return 0.0f;
	const Vector &velocity = player->CurrentAbsVelocity();
	const float speed =
		Clamp(Vector(velocity.x, velocity.y, 0.0f).Length() * 1.2f, -kBobMaxSpeed, kBobMaxSpeed);
	const float now = gpGlobals->m_flCurTime;
	s_Bob.m_flBobTime += (now - s_Bob.m_flLastBobTime) * speed / kBobMaxSpeed;
	s_Bob.m_flLastBobTime = now;
	const float bobTime = s_Bob.m_flBobTime;
	s_Bob.m_flVertical =
		BobValue(speed, bobTime - static_cast<int>(bobTime / kBobCycle) * kBobCycle, kBobCycle);
	s_Bob.m_flLateral = BobValue(
		speed, bobTime - static_cast<int>(bobTime * kLateralCyclesPerTime) * kLateralBobCycle, kLateralBobCycle);
	return 0.0f;
}

void C_WeaponZYRBase::ApplyViewModelBob(C_BaseViewModel *viewModel, Vector &origin, QAngle &angles)
{
	float scale = 1.0f;
	switch (m_iAimState)
	{
	case ZYR_AIM_RAISING:
		scale = (m_flAimFraction + 1.0f) * 0.5f;
		break;
	case ZYR_AIM_AIMED:
		scale = 0.5f;
		break;
	case ZYR_AIM_LOWERING:
		scale = 1.0f - m_flAimFraction * 0.5f;
		break;
	default:
		break;
	}
	Vector forward, right;
	AnglesToVectors(angles, &forward, &right, nullptr);
	ComputeViewModelBob();
	const float vertical = s_Bob.m_flVertical * scale;
	const float lateral = s_Bob.m_flLateral * scale;
	origin += forward * (vertical * 0.1f);
	origin.z += vertical * 0.2f;
	angles.z += vertical * 0.5f;
	angles.x -= vertical * 0.4f;
	angles.y -= lateral * 0.3f;
	origin += right * (lateral * 0.8f);
}

void C_WeaponZYRBase::ShowFireFlashLight(C_BaseViewModel *viewModel, float life)
{
	Vector muzzle;
	QAngle facing;
	viewModel->GetAttachmentPlacement(1, muzzle, facing);
	if (DynamicLight *light = effects ? effects->AllocateDynamicLight(EntityIndex() + kFlashLightKey) : nullptr)
	{
		const int radius = random_stream ? random_stream->RandomInt(kFlashRadiusMin, kFlashRadiusMax)
										 : kFlashRadiusMin;
		light->m_vecOrigin = muzzle;
		light->m_flRadius = static_cast<float>(radius);
		light->m_flDecay = 20.0f * radius;
		light->m_Red = 255;
		light->m_Green = 192;
		light->m_Blue = 64;
		light->m_Exponent = 5;
		light->m_flDie = gpGlobals->m_flCurTime + life;
	}
}

void C_WeaponZYRBase::ShowFireFlash()
{
	C_BaseViewModel *viewModel = OwnerViewModel();
	if (!viewModel)
		return;
	ShowFireFlashLight(viewModel);
	CEffectParams params;
	params.m_hEntity = viewModel->GetRefEHandle().ToInt();
	params.m_flScale = kMuzzleEffectScale;
	params.m_flMagnitude = kMuzzleEffectLife;
	DispatchEffect("MuzzleFlash", params);
}

void C_WeaponZYRBase::HandleMeleeHit(CTraceResult &trace)
{
	if (trace.m_pEnt)
		PlayWeaponSound(MELEE_HIT);
	PlayImpactForTrace(trace, DMG_SLASH, nullptr);
}

void C_WeaponZyrBaseFirearm::ShowFireFlash()
{
	ShowFirearmFlash(ZyrFireFlash{});
	m_flLastShotTime = gpGlobals->m_flCurTime;
}

void C_WeaponZyrBaseFirearm::ShowFirearmFlash(const ZyrFireFlash &flash)
{
	C_BaseViewModel *viewModel = OwnerViewModel();
	if (!viewModel)
		return;
	ShowFireFlashLight(viewModel, flash.lightLife);
	auto *gameViewModel = dynamic_cast<C_ZyrViewModel *>(viewModel);
	if (CZYR_MuzzleflashFP *muzzle = gameViewModel ? gameViewModel->MuzzleFlash() : nullptr)
	{
		m_flMuzzleFlashRoll += flash.rollStep;
		if (m_flMuzzleFlashRoll >= 360.0f)
			m_flMuzzleFlashRoll -= 360.0f;
		const float scale = flash.scale + (random_stream ? random_stream->RandomFloat(flash.scaleDraw, flash.scaleDraw)
														 : flash.scaleDraw);
		const float roll = m_flMuzzleFlashRoll + (random_stream ? random_stream->RandomFloat(-5.0f, 5.0f) : 0.0f);
		muzzle->AddFlash(scale, roll, flash.flashLife, 0);
	}
}

void C_WeaponShotgun::ShowFireFlash()
{
	C_BaseViewModel *viewModel = OwnerViewModel();
	if (!viewModel)
		return;
	ShowFireFlashLight(viewModel, kShotgunFlashLife);
	auto *gameViewModel = dynamic_cast<C_ZyrViewModel *>(viewModel);
	CZYR_MuzzleflashFP *flash = gameViewModel ? gameViewModel->MuzzleFlash() : nullptr;
	if (!flash)
		return;
	m_flMuzzleFlashRoll += 30.0f;
	if (m_flMuzzleFlashRoll >= 360.0f)
		m_flMuzzleFlashRoll -= 360.0f;
	// Two flashes, the second larger, each turned its own way.
	for (const float scale : {0.6f - 0.02f, 0.7f - 0.02f})
	{
		const float roll = m_flMuzzleFlashRoll + (random_stream ? random_stream->RandomFloat(-50.0f, 50.0f) : 0.0f);
		flash->AddFlash(scale, roll, kShotgunMuzzleFlashLife, 0);
	}
}

void C_WeaponZyrBaseFirearm::FirearmHook()
{
	if (!g_pTempEntityManager)
		return;
	// Without that attachment the shell leaves from the weapon's origin.
	Vector origin;
	QAngle angles;
	GetAttachmentPlacement(kShellAttachment, origin, angles);
	g_pTempEntityManager->EjectShell(origin, angles, GetAbsoluteAngles(), kShellType);
}
