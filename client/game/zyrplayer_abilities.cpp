// The game player's abilities as the client shows them: the lean, the
// thermoptic distortion and its sounds and light, the rank and vision
// sounds, the local vision mode the view draws, the muzzle flash and the
// friendly player under the crosshair. The server decides the abilities;
// these steps only follow the states it sends (the lean also runs here for
// prediction).
#include <cmath>

#include "client/core/calljournal.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/beams.h"
#include "client/effects/muzzleeffects.h"
#include "client/game/zyrplayer.h"
#include "client/view/viewpostprocess.h"
#include "engine/contents.h"
#include "engine/iefx.h"
#include "engine/ienginetrace.h"
#include "game_shared/movement/gamemovement.h"
#include "game_shared/player/zyrweaponbase.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/traces.h"
#include "tier1/matrix3x4.h"
#include "game_shared/entity/entityflags.h"

namespace
{
// Room a local player needs to lean: a hull over the upper body moved this
// far sideways must meet nothing.
const Vector kLeanHullMins(-16.0f, -16.0f, 30.0f);
const Vector kLeanHullMaxs(16.0f, 16.0f, 72.0f);
const float kLeanRoom = 31.0f;

// Thermoptic distortion: gained per unit of speed a second while moving
// faster than kMovingSpeed, lost per second otherwise.
const float kMovingSpeed = 20.0f;
const float kDistortionPerSpeed = 0.004f;
const float kDistortionDecay = 1.1f;
// The engine's distortion render effect.
const unsigned char kRenderFxDistort = 15;
// A cloaked player that fired within this long shows.
const float kFiredShowTime = 1.0f;

// Keys of the player's dynamic lights.
const int kThermopticLightKey = 0x10000000;

// Another player's weapon light: how far it reaches and
// the light where it ends.
const float kWeaponLightReach = 200.0f;
const float kWeaponLightRadius = 50.0f;
// The beam shown along another player's weapon light: a halo beam that
// lives until released, its noise computed once, untiled.
const char kWeaponLightSprite[] = "sprites/glow01.vmt";
const int kWeaponLightBeamFlags = FBEAM_HALOBEAM | FBEAM_FOREVER | FBEAM_NOTILE | FBEAM_ONLYNOISEONCE;

// The friendly-target search.
const float kTargetStart = 10.0f;
const float kTargetReach = 1500.0f;

float Clamp01(float value)
{
	return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}
} // namespace

void C_ZYRPlayer::UpdateLean()
{
	int wish = m_iLean;
	if (IsLocalPlayer())
	{
		if (wish == ZYR_LEAN_REQUEST_LEFT || wish == ZYR_LEAN_REQUEST_RIGHT)
		{
			Vector right;
			AnglesToVectors(QAngle(0.0f, GetAbsoluteAngles().y, 0.0f), nullptr, &right, nullptr);
			const float side = wish == ZYR_LEAN_REQUEST_LEFT ? -kLeanRoom : kLeanRoom;
			const Vector origin = GetAbsoluteOrigin();
			CTraceResult trace;
			UTIL_TraceHullIgnore(origin, origin + right * side, kLeanHullMins, kLeanHullMaxs, 0xFFFFFFFFu, this,
				wish == ZYR_LEAN_REQUEST_LEFT ? COLLISION_GROUP_PLAYER : COLLISION_GROUP_PLAYER_MOVEMENT, &trace);
			if (trace.m_flFraction != 1.0f || trace.m_bStartSolid || trace.m_bAllSolid)
				wish = ZYR_LEAN_REQUEST_NONE;
		}
		else
			wish = ZYR_LEAN_REQUEST_NONE;
	}
	ZYRStepLean(m_Lean, wish, Now());
	SetBoneControllerValue(0, ZYR_LEAN_BODY_ANGLE * ZYRLeanExtent(m_Lean));
}

void C_ZYRPlayer::UpdateThermoptic()
{
	if (HasControlledEntity())
		return;
	const float now = Now();
	const float dt = now - m_flLastPreThink;
	if (m_iThermoptic != m_iOldThermoptic)
	{
		if (m_iThermoptic == 1)
		{
			EmitSound("ZyrPlayer.ThermOpticOn");
			if (DynamicLight *light = effects ? effects->AllocateDynamicLight(kThermopticLightKey + EntityIndex()) : nullptr)
			{
				light->m_vecOrigin = GetAbsoluteOrigin();
				light->m_flRadius = 96.0f;
				light->m_flDecay = 192.0f;
				light->m_Red = 64;
				light->m_Green = 64;
				light->m_Blue = 255;
				light->m_Exponent = 10;
				light->m_flDie = now + 0.5f;
			}
		}
		else
			EmitSound("ZyrPlayer.ThermOpticOff");
	}

	const Vector velocity = IsLocalPlayer() ? CurrentAbsVelocity() : EstimatedVelocity();
	const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
	if (speed > kMovingSpeed)
		m_flThermopticDistortion += speed * dt * kDistortionPerSpeed;
	else
		m_flThermopticDistortion -= dt * kDistortionDecay;
	m_flThermopticDistortion = Clamp01(m_flThermopticDistortion);

	if (m_iThermoptic == 1 && m_flLastFireTime + kFiredShowTime > now)
	{
		m_nRenderFX = kRenderFxDistort;
		m_flThermopticDistortion = 1.0f - m_flThermopticDistortion;
	}
	else
		m_nRenderFX = 0;
	m_iOldThermoptic = m_iThermoptic;
}

void C_ZYRPlayer::UpdateRankSound()
{
	if (m_iRank > m_iOldRank)
		EmitSound("Geiger.BeepHigh");
	else if (m_iRank < m_iOldRank)
		EmitSound("Geiger.BeepLow");
	m_iOldRank = m_iRank;
}

void C_ZYRPlayer::UpdateVision()
{
	g_iLocalPlayerVision = m_iVision;
	if (m_iVision != m_iOldVision)
		EmitSound(m_iVision != 0 ? "ZyrPlayer.VisionOn" : "ZyrPlayer.VisionOff");
	m_iOldVision = m_iVision;
}

void C_ZYRPlayer::UpdateFriendlyTarget()
{
	m_iFriendlyTarget = 0;
	m_bHasFriendlyTarget = false;
	Vector forward;
	EyeAxes(&forward, nullptr, nullptr);
	const Vector eye = GetEyePoint();
	CTraceResult trace;
	UTIL_TraceLineIgnore(eye + forward * kTargetStart, eye + forward * kTargetReach, MASK_SOLID_BASE, this, 0, &trace);
	C_BaseEntity *hit = reinterpret_cast<C_BaseEntity *>(trace.m_pEnt);
	if (trace.m_bStartSolid || !hit || hit->EntityIndex() == 0 || hit == this || !hit->IsPlayerClass())
		return;
	if (hit->GetTeamNumberValue() != GetTeamNumberValue())
		return;
	m_iFriendlyTarget = hit->EntityIndex();
	m_bHasFriendlyTarget = true;
}

void C_ZYRPlayer::UpdateFrameEffects()
{
	BaseClass::UpdateFrameEffects();
	if (IsLocalPlayer())
		return;
	if (!(GetEffectFlags() & EF_DIMLIGHT))
	{
		ReleaseFlashlightBeam();
		return;
	}
	Vector origin;
	QAngle angles;
	const int attachment = FindAttachment("muzzle_flash");
	if (attachment < 1 || !GetAttachmentPlacement(attachment, origin, angles))
		return;
	Vector forward;
	AnglesToVectors(angles, &forward, nullptr, nullptr);
	CTraceResult trace;
	UTIL_TraceLineIgnore(origin, origin + forward * kWeaponLightReach, MASK_SHOT, this, 0, &trace);

	BeamCreateParams beam;
	beam.m_nType = TE_BEAMPOINTS;
	beam.m_vecStart = trace.m_vecStart;
	beam.m_vecEnd = trace.m_vecEnd;
	beam.m_flRed = beam.m_flGreen = beam.m_flBlue = 255.0f;
	if (!m_pFlashlightBeam && g_pViewRenderBeams)
	{
		beam.m_pszModelName = kWeaponLightSprite;
		beam.m_pszHaloName = kWeaponLightSprite;
		beam.m_flHaloScale = 3.0f;
		beam.m_flLife = 0.5f;
		beam.m_flWidth = 8.0f;
		beam.m_flEndWidth = 35.0f;
		beam.m_flFadeLength = 300.0f;
		beam.m_flAmplitude = 0.0f;
		beam.m_flBrightness = 60.0f;
		beam.m_flSpeed = 0.0f;
		beam.m_nStartFrame = 0;
		beam.m_flFrameRate = 0.0f;
		beam.m_nSegments = 8;
		beam.m_bRenderable = true;
		beam.m_nFlags = kWeaponLightBeamFlags;
		m_pFlashlightBeam = g_pViewRenderBeams->MakePointBeam(beam);
	}
	if (!m_pFlashlightBeam)
		return;
	g_pViewRenderBeams->RefreshBeamFromParams(m_pFlashlightBeam, beam);
	if (DynamicLight *light = effects ? effects->AllocateDynamicLight(0) : nullptr)
	{
		light->m_vecOrigin = trace.m_vecEnd;
		light->m_flRadius = kWeaponLightRadius;
		light->m_Red = light->m_Green = light->m_Blue = 200;
		light->m_flDie = Now() + 0.1f;
	}
}

void C_ZYRPlayer::ReleaseFlashlightBeam()
{
	if (!m_pFlashlightBeam)
		return;
	// The beam renderer frees a beam without flags once its time is past.
	m_pFlashlightBeam->flags = 0;
	m_pFlashlightBeam->die = Now() - 1.0f;
	m_pFlashlightBeam = nullptr;
}

void C_ZYRPlayer::MuzzleFlashLight()
{
	// The light at attachment 1 (255/192/64, 32 to 64 units, 0.05 s) is the
	// animated entity's own.
	BaseClass::MuzzleFlashLight();
	if (C_WeaponZYRBase *weapon = ActiveZYRWeapon())
		FX_MuzzleEffectAttached(weapon->GetTPMuzzleFlashScale(), GetRefEHandle(), 1, nullptr, false);
}
