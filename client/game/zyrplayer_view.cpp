// The game player's eye and view on the client: the lean moves the eye
// sideways along the eye's right vector (x and y only) and rolls the view;
// the field of view is the active game weapon's, or the seat's in a vehicle
// that gives one. A seated player's eye is the seat's view. A mobile armour
// the player controls gives its driver's camera; for its first 10 s the
// local player's death is seen from its ragdoll's eyes.
#include "client/game/zyrplayer.h"

#include "client/core/cliententitylist.h"
#include "client/game/zyrragdoll.h"
#include "client/physics/ragdoll.h"
#include "client/player/iclientvehicle.h"
#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "game_shared/player/zyrmobilearmor.h"
#include "game_shared/player/zyrweaponbase.h"
#include "game_shared/player/usercmd.h"
#include "game_shared/util/traces.h"
#include "tier1/matrix3x4.h"

namespace
{
// The box dropped onto the ragdoll's eyes and what stops it.
const Vector kDeathViewBoxMins(-12.0f, -12.0f, -12.0f);
const Vector kDeathViewBoxMaxs(12.0f, 12.0f, 12.0f);
} // namespace

C_ZyrMobileArmorBase *C_ZYRPlayer::ControlledArmour() const
{
	return dynamic_cast<C_ZyrMobileArmorBase *>(ResolveClientHandle(m_MobileArmor));
}

void C_ZYRPlayer::EyeAxes(Vector *forward, Vector *right, Vector *up)
{
	// Seated, the seat's view; inside a mobile armour the player turns its
	// view, not its body.
	if (VehicleInterface())
		BaseClass::EyeAxes(forward, right, up);
	else if (ControlledArmour())
		AnglesToVectors(pl.v_angle, forward, right, up);
	else
		AnglesToVectors(GetEyeOrientation(), forward, right, up);
}

Vector C_ZYRPlayer::GetEyePoint()
{
	// The seat's view position carries no lean.
	if (VehicleInterface())
		return BaseClass::GetEyePoint();
	if (C_ZyrMobileArmorBase *armour = ControlledArmour())
	{
		Vector origin;
		QAngle angles;
		armour->DriverViewPosition(origin, angles);
		return origin;
	}
	return ZYRLeanedEyePoint(*this, m_Lean, BaseClass::GetEyePoint());
}

void C_ZYRPlayer::EyePositionAndAxes(Vector &position, Vector *forward, Vector *right, Vector *up)
{
	if (VehicleInterface())
	{
		BaseClass::EyePositionAndAxes(&position, forward, right, up);
		return;
	}
	if (C_ZyrMobileArmorBase *armour = ControlledArmour())
	{
		QAngle angles;
		armour->DriverViewPosition(position, angles);
		AnglesToVectors(pl.v_angle, forward, right, up);
		return;
	}
	position = GetEyePoint();
	AnglesToVectors(GetEyeOrientation(), forward, right, up);
}

float C_ZYRPlayer::LeanViewRoll() const
{
	return ZYR_LEAN_VIEW_ROLL * ZYRLeanExtent(m_Lean);
}

void C_ZYRPlayer::ComputePlayerView(Vector &eyeOrigin, QAngle &eyeAngles, float &fov)
{
	BaseClass::ComputePlayerView(eyeOrigin, eyeAngles, fov);
	eyeAngles.z = LeanViewRoll();
}

bool C_ZYRPlayer::ComputeDeathView(Vector &eyeOrigin, QAngle &eyeAngles)
{
	if (IsAlive() || !m_bDeathView)
		return false;
	C_BaseEntity *ragdoll = ResolveClientHandle(m_hRagdoll);
	if (!ragdoll)
		return false;
	Vector origin;
	QAngle angles;
	if (!ragdoll->GetAttachmentPlacement(ragdoll->FindAttachment("eyes"), origin, angles))
	{
		// A body without eyes is seen from its origin.
		origin = ragdoll->GetAbsoluteOrigin();
		angles = ragdoll->GetAbsoluteAngles();
	}
	eyeOrigin = origin;
	eyeAngles = angles;

	// A box dropped from above onto the eyes keeps the camera out of the
	// floor and walls the body lies against.
	CTraceResult trace;
	C_BaseEntity::PushAbsoluteRecomputeState(false);
	UTIL_TraceHullIgnore(origin + Vector(0.0f, 0.0f, kDeathViewDrop), origin, kDeathViewBoxMins, kDeathViewBoxMaxs,
		MASK_SOLID_BRUSHONLY, this, 0, &trace);
	C_BaseEntity::PopAbsoluteRecomputeState();
	if (trace.m_flFraction < 1.0f)
		eyeOrigin = trace.m_vecEnd;

	if (m_flDeathViewStart + kDeathViewDuration <= gpGlobals->m_flCurTime)
		m_bDeathView = false;
	return true;
}

void C_ZYRPlayer::ComputeView(Vector &eyeOrigin, QAngle &eyeAngles, float &zNear, float &zFar, float &fov)
{
	if (ComputeDeathView(eyeOrigin, eyeAngles))
		return;
	if (C_ZyrMobileArmorBase *armour = ControlledArmour())
	{
		armour->DriverViewPosition(eyeOrigin, eyeAngles);
		eyeAngles = pl.v_angle;
		fov = armour->DriverFov();
		return;
	}
	BaseClass::ComputeView(eyeOrigin, eyeAngles, zNear, zFar, fov);
}

void C_ZYRPlayer::AdjustUserCommand(float sampleTime, CUserCmd *command)
{
	// The limited angles become the engine's, so the view does not drift
	// past the limits between commands.
	if (C_ZyrMobileArmorBase *armour = ControlledArmour())
	{
		armour->LimitCommandAngles(this, command);
		SetEngineViewAngles(command->viewangles);
	}
	BaseClass::AdjustUserCommand(sampleTime, command);
}

IRagdoll *C_ZYRPlayer::RagdollObject()
{
	C_BaseEntity *entity = ResolveClientHandle(m_hRagdoll);
	C_BaseAnimating *ragdoll = entity ? entity->AsAnimating() : nullptr;
	return ragdoll ? ragdoll->m_pRagdoll : nullptr;
}

float C_ZYRPlayer::CurrentFOV()
{
	// Seated, the seat's field of view when it gives one.
	if (IClientVehicle *vehicle = VehicleInterface())
	{
		float seatFov = 0.0f;
		vehicle->GetSeatFOV(seatFov);
		if (seatFov != 0.0f)
			return seatFov;
	}
	// The game's weapons carry the field of view (their aim moves it);
	// without one in hand the player sees at the default.
	C_WeaponZYRBase *weapon = ActiveZYRWeapon();
	return weapon ? weapon->m_flCurrentFov : ZYR_DEFAULT_FOV;
}
