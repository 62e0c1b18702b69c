// The game player's lean, eye position and view, and the lean and aim
// buttons of each command. The lean steps themselves are shared with the
// client (game_shared/player/zyrplayer_lean.*).
#include "server/core/engineinterfaces.h"
#include "server/game/zyrplayer.h"
#include "game_shared/player/zyrweaponbase.h"
#include "tier1/matrix3x4.h"

void CZYRPlayer::UpdateLeanAndAim()
{
	if (HasControlledEntity())
	{
		m_iLean = ZYR_LEAN_REQUEST_NONE;
		UpdateLean();
		if (CWeaponZYRBase *weapon = ZYRAnim_GetActiveWeapon())
			weapon->SetAimed(false);
		return;
	}

	// No lean in the air or while sprinting; otherwise the buttons, released
	// before pressed, left before right.
	if (!GroundEntity() || m_iSprint != 0)
		m_iLean = ZYR_LEAN_REQUEST_NONE;
	else if (m_afButtonReleased & IN_LEAN_LEFT)
		m_iLean = ZYR_LEAN_REQUEST_NONE;
	else if (m_afButtonPressed & IN_LEAN_LEFT)
		m_iLean = ZYR_LEAN_REQUEST_LEFT;
	else if (m_afButtonReleased & IN_LEAN_RIGHT)
		m_iLean = ZYR_LEAN_REQUEST_NONE;
	else if (m_afButtonPressed & IN_LEAN_RIGHT)
		m_iLean = ZYR_LEAN_REQUEST_RIGHT;
	UpdateLean();

	CWeaponZYRBase *weapon = ZYRAnim_GetActiveWeapon();
	if (!weapon)
		return;
	if (weapon->AllowsAimZoom() && (m_afButtonReleased & IN_AIM))
		weapon->SetAimed(!weapon->bAimed);
	if (m_iSprint != 0)
		weapon->SetAimed(false);
}

void CZYRPlayer::UpdateLean()
{
	ZYRStepLean(m_Lean, m_iLean, gpGlobals->m_flCurTime);
	SetBoneControllerValue(0, ZYR_LEAN_BODY_ANGLE * ZYRLeanExtent(m_Lean));
}

Vector CZYRPlayer::GetEyePoint()
{
	// A seat's view has no lean.
	if (HasVehicle())
		return BaseClass::GetEyePoint();
	if (CBaseEntity *controlled = ControlledEntity())
		return controlled->GetEyePoint();
	// Out of a seat the base player's eye is the entity's (its own seat
	// test would look the vehicle up a second time).
	return ZYRLeanedEyePoint(*this, m_Lean, CBaseEntity::GetEyePoint());
}

void CZYRPlayer::EyeAxes(Vector *forward, Vector *right, Vector *up)
{
	if (HasControlledEntity() && !HasVehicle())
		AnglesToVectors(pl.v_angle, forward, right, up);
	else
		BaseClass::EyeAxes(forward, right, up);
}

void CZYRPlayer::EyePositionAndAxes(Vector *position, Vector *forward, Vector *right, Vector *up)
{
	if (CBaseEntity *controlled = HasVehicle() ? nullptr : ControlledEntity())
	{
		if (position)
			*position = controlled->GetEyePoint();
		AnglesToVectors(pl.v_angle, forward, right, up);
		return;
	}
	BaseClass::EyePositionAndAxes(position, forward, right, up);
}

void CZYRPlayer::ComputeView(Vector &origin, QAngle &angles, float &fov)
{
	BaseClass::ComputeView(origin, angles, fov);
	angles.z = ZYR_LEAN_VIEW_ROLL * ZYRLeanExtent(m_Lean);
}
