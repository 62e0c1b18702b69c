// C_BasePlayer: the observer views of a dead or spectating player.
#include <cmath>

#include "client/core/cliententitylist.h"
#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/core/hltvcamera.h"
#include "client/input/prediction.h"
#include "client/physics/ragdoll.h"
#include "client/player/baseplayer.h"
#include "client/player/iclientvehicle.h"
#include "client/view/vieweffects.h"
#include "client/view/viewpostprocess.h"
#include "client/view/viewrender.h"
#include "client/input/prediction.h"
#include "engine/contents.h"
#include "engine/iengineclient.h"
#include "engine/ienginetrace.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/movement/gamemovement.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/traces.h"
#include "game_shared/player/viewvectors.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"

// Works out where the camera sits and looks for the player. ComputeView picks the vehicle,
// observer or own-eyes path, and the observer path goes on to a death, roaming, in-eye or chase
// camera by mode. The death and chase cameras share m_flObserverChaseDistance, which grows frame
// by frame and shrinks when a trace hits something; the other views set it back to zero so that
// the next pull-back starts close. Mode and target are read through GetObserverModeValue and
// GetSpectatedTarget, because on an HLTV client the broadcast camera decides both for the local
// player.
ConVar spec_track("spec_track", "0", 0, "Tracks an entity in spec mode");

namespace
{
// How fast the chase and death cameras back away, and how far.
const float kChaseSpeed = 48.0f;
// Growing at 48 units a second, the distance takes about 1.7 seconds to go from 16 to 96. A
// distance reset to zero is lifted to 16 by the clamp on the first frame.
const float kChaseMinDistance = 16.0f;
const float kChaseMaxDistance = 96.0f;
// The camera's box.
const Vector kCameraBoxMins(-6.0f, -6.0f, -6.0f);
const Vector kCameraBoxMaxs(6.0f, 6.0f, 6.0f);

float Clamp(float value, float low, float high)
{
	return value < low ? low : (value > high ? high : value);
}

QAngle AnglesOfDirection(const Vector &direction)
{
	QAngle angles;
	DirectionToAngles(direction, angles);
	return angles;
}

// The camera's box from origin towards the wanted eye origin (the absolute
// placements are not recomputed meanwhile).
CTraceResult TraceCamera(const Vector &origin, const Vector &eyeOrigin, C_BaseEntity *ignore)
{
	// The push and pop must stay paired around the trace: a return between them would leave the
	// recompute state pushed for whatever runs next.
	CTraceResult trace;
	C_BaseEntity::PushAbsoluteRecomputeState(false);
	UTIL_TraceHullIgnore(origin, eyeOrigin, kCameraBoxMins, kCameraBoxMaxs, MASK_SOLID_BASE, ignore, 0, &trace);
	C_BaseEntity::PopAbsoluteRecomputeState();
	return trace;
}
} // namespace

int C_BasePlayer::GetObserverModeValue() const
{
	if (engine && engine->IsHLTV() && IsLocalPlayer())
		return GetBroadcastCamera()->GetEffectiveMode();
	return m_iObserverMode;
}

// Null in mode 5 even while m_hObserverTarget holds a live entity, so ComputeRoamingView then
// falls back to the player itself. The broadcast camera's answer comes first and is not subject to
// that rule.
C_BaseEntity *C_BasePlayer::GetSpectatedTarget() const
{
	if (engine && engine->IsHLTV() && IsLocalPlayer())
		return GetBroadcastCamera()->CurrentTarget();
	return GetObserverModeValue() == 5 ? nullptr : ResolveClientHandle(m_hObserverTarget);
}

// The local player and the broadcast camera's primary target are interpolated whatever the base
// class would say. The test for a primary above zero keeps an unset target from matching an entity
// index.
bool C_BasePlayer::WantsInterpolation()
{
	if (IsLocalPlayer())
		return true;
	const int primary = GetBroadcastCamera()->m_iPrimaryTarget;
	if (primary > 0 && primary == GetEntityIndex())
		return true;
	return C_BaseCombatCharacter::WantsInterpolation();
}

void C_BasePlayer::SetObserverTarget(const CBaseHandle &handle)
{
	// Setting the same target again must do nothing, or each repeat would restart the local
	// player's tone mapping.
	if (handle == m_hObserverTarget)
		return;
	m_hObserverTarget = handle;
	if (IsLocalPlayer())
		ResetToneMapping(1.0f);
}

void C_BasePlayer::ComputeDeathCamView(Vector &eyeOrigin, QAngle &eyeAngles, float &fov)
{
	C_BaseEntity *killer = GetSpectatedTarget();
	// The turn towards the killer takes three seconds: 1.5 seconds after death t is 0.5, and from
	// three seconds on the camera faces the killer fully.
	const float t = Clamp((Now() - m_flDeathTime) / 3.0f, 0.0f, 1.0f);
	m_flObserverChaseDistance =
		Clamp(m_flObserverChaseDistance + FrameTime() * kChaseSpeed, kChaseMinDistance, kChaseMaxDistance);

	eyeAngles = GetEyeOrientation();
	Vector origin = GetEyePoint();
	// A dead player's body lies where its ragdoll is: the camera starts at
	// the dead eye height above it.
	if (IRagdoll *ragdoll = RagdollObject())
	{
		origin = ragdoll->CurrentOrigin();
		if (const CViewVectors *vectors = GameViewVectors())
			origin.z += vectors->m_vDeadViewHeight.z;
	}
	// Only another player is turned to. After a suicide, or a death by something that is not a
	// player, the camera keeps the player's own eye angles and just backs away.
	if (killer && killer != this && dynamic_cast<C_BasePlayer *>(killer))
	{
		const QAngle towards = AnglesOfDirection(killer->GetEyePoint() - origin);
		QAngle turned;
		AnglesSlerp(eyeAngles, towards, t, turned);
		eyeAngles = turned;
	}
	Vector forward;
	AnglesToVectors(eyeAngles, &forward, nullptr, nullptr);
	VectorNormalize(forward);
	eyeOrigin = origin - forward * m_flObserverChaseDistance;
	const CTraceResult trace = TraceCamera(origin, eyeOrigin, this);
	if (trace.m_flFraction < 1.0f)
	{
		eyeOrigin = trace.m_vecEnd;
		// Keeping the shortened distance makes the camera ease out again instead of jumping.
		// Stopped at 40 units, it asks for 40.96 on a following frame of 0.02 seconds.
		m_flObserverChaseDistance = (origin - trace.m_vecEnd).Length();
	}
	fov = CurrentFOV();
}

void C_BasePlayer::ComputeRoamingView(Vector &eyeOrigin, QAngle &eyeAngles, float &fov)
{
	C_BaseEntity *target = GetSpectatedTarget();
	if (!target)
		target = this;
	m_flObserverChaseDistance = 0.0f;
	eyeOrigin = target->GetEyePoint();
	eyeAngles = target->GetEyeOrientation();
	// Zero or a negative value turns tracking off; a positive one is an entity index, and an index
	// with no entity leaves the angles alone.
	C_BaseEntity *tracked = spec_track.GetInt() > 0 ? (cl_entitylist ? cl_entitylist->GetEntityAtIndex(spec_track.GetInt()) : nullptr) : nullptr;
	if (tracked)
	{
		eyeAngles = AnglesOfDirection(tracked->GetAbsoluteOrigin() + Vector(0.0f, 0.0f, 54.0f) - eyeOrigin);
		WrapAnglesOnce(eyeAngles);
		// The engine's view angles follow the tracked direction, so code that reads them, such as
		// ComputeChaseCamView, carries on from there.
		if (engine)
			engine->SetViewAngles(eyeAngles);
	}
	Vector smoothing;
	PredictionErrorSmoothingOffset(smoothing);
	eyeOrigin += smoothing;
	fov = CurrentFOV();
}

void C_BasePlayer::ComputeInEyeCamView(Vector &eyeOrigin, QAngle &eyeAngles, float &fov)
{
	C_BaseEntity *target = GetSpectatedTarget();
	if (!target)
	{
		eyeOrigin = GetEyePoint();
		eyeAngles = GetEyeOrientation();
		fov = CurrentFOV();
		return;
	}
	// A dead target has no eyes to look through, so its view becomes the chase view. This has to
	// come before the distance is zeroed, since the chase camera still needs its running value.
	if (!target->IsAlive())
	{
		ComputeChaseCamView(eyeOrigin, eyeAngles, fov);
		return;
	}
	m_flObserverChaseDistance = 0.0f;
	const QAngle &targetAngles = target->GetEyeOrientation();
	const QAngle &punch = m_Local.m_vecPunchAngle;
	eyeAngles = QAngle(targetAngles.x + punch.x, targetAngles.y + punch.y, targetAngles.z + punch.z);
	eyeOrigin = target->GetAbsoluteOrigin();
	const CViewVectors *vectors = GameViewVectors();
	// On an HLTV client the eye height comes from the game's view vectors and the duck flag,
	// otherwise from the target's own view offset.
	if (engine && engine->IsHLTV())
	{
		if (vectors)
			eyeOrigin += (target->m_fFlags & FL_DUCKING) ? vectors->m_vDuckView : vectors->m_vView;
	}
	else
		eyeOrigin += target->m_vecViewOffset;
	if (engine)
		engine->SetViewAngles(eyeAngles);
	fov = CurrentFOV();
}

void C_BasePlayer::ComputeChaseCamView(Vector &eyeOrigin, QAngle &eyeAngles, float &fov)
{
	C_BaseEntity *target = GetSpectatedTarget();
	if (!target)
	{
		eyeOrigin = GetEyePoint();
		eyeAngles = GetEyeOrientation();
		return;
	}
	Vector origin = target->GetDrawOrigin();
	if (const CViewVectors *vectors = GameViewVectors())
	{
		// Standing or ducked eye height suits only a living player; a corpse or any other entity
		// is viewed from the lower dead height.
		const bool livingPlayer = target->IsAlive() && dynamic_cast<C_BasePlayer *>(target);
		if (livingPlayer)
			origin += (target->m_fFlags & FL_DUCKING) ? vectors->m_vDuckView : vectors->m_vView;
		else
			origin += vectors->m_vDeadViewHeight;
	}
	QAngle viewAngles;
	if (IsLocalPlayer() && engine)
		engine->GetViewAngles(viewAngles);
	else
		viewAngles = GetEyeOrientation();

	m_flObserverChaseDistance =
		Clamp(m_flObserverChaseDistance + FrameTime() * kChaseSpeed, kChaseMinDistance, kChaseMaxDistance);
	Vector forward;
	AnglesToVectors(viewAngles, &forward, nullptr, nullptr);
	VectorNormalize(forward);
	const Vector passedIn = eyeOrigin;
	eyeOrigin = origin - forward * m_flObserverChaseDistance;
	// The target is left out of the trace, as the box starts inside it and would otherwise be
	// stopped at once.
	const CTraceResult trace = TraceCamera(origin, eyeOrigin, target);
	if (trace.m_flFraction < 1.0f)
	{
		eyeOrigin = trace.m_vecEnd;
		m_flObserverChaseDistance = (origin - passedIn).Length();
	}
	eyeAngles = viewAngles;
	fov = CurrentFOV();
}

IRagdoll *C_BasePlayer::RagdollObject()
{
	return m_pRagdoll;
}

void C_BasePlayer::ComputeView(Vector &eyeOrigin, QAngle &eyeAngles, float &zNear, float &zFar, float &fov)
{
	// A vehicle wins over observing. Only that path writes zNear and zFar; on the others the
	// caller's values stand.
	if (VehicleInterface())
		VehicleView(eyeOrigin, eyeAngles, zNear, zFar, fov);
	else if (!IsNotObserving())
		ComputeObserverView(eyeOrigin, eyeAngles, fov);
	else
		ComputePlayerView(eyeOrigin, eyeAngles, fov);
}

extern ConVar sv_rollangle;
extern ConVar sv_rollspeed;

void C_BasePlayer::VehicleView(Vector &eyeOrigin, QAngle &eyeAngles, float &zNear, float &zFar, float &fov)
{
	IClientVehicle *vehicle = VehicleInterface();
	// The seat's view must be written first, because roll, punch and shake are added on top of it.
	vehicle->PassengerView(vehicle->RoleOfPassenger(this), &eyeOrigin, &eyeAngles);
	fov = CurrentFOV();
	vehicle->GetSeatClipPlanes(zNear, zFar);
	// The roll of the player's own movement, except in noclip.
	if (m_MoveType != MOVETYPE_NOCLIP)
		eyeAngles.z += ComputeViewRoll(GetAbsoluteAngles(), CurrentAbsVelocity(), sv_rollangle.GetFloat(),
			sv_rollspeed.GetFloat());
	const QAngle &punch = m_Local.m_vecPunchAngle;
	eyeAngles.x += punch.x;
	eyeAngles.y += punch.y;
	eyeAngles.z += punch.z;
	if (vieweffects && !(prediction && prediction->IsPredicting()))
	{
		vieweffects->UpdateShake();
		vieweffects->ApplyShakeToView(eyeOrigin, eyeAngles, 1.0f);
	}
}

Vector C_BasePlayer::GetEyePoint()
{
	Vector origin;
	QAngle angles;
	// The order matters: a seat decides before the observer mode does. In chase mode the local
	// player's eye is the primary view's origin, not the body, and ComputeChaseCamView gets that
	// point when it has no target.
	if (SeatEyePlacement(origin, angles))
		return origin;
	if (GetObserverModeValue() == 4 && IsLocalPlayer())
		return PrimaryViewOrigin();
	return BaseClass::GetEyePoint();
}

void C_BasePlayer::ComputeObserverView(Vector &eyeOrigin, QAngle &eyeAngles, float &fov)
{
	switch (GetObserverModeValue())
	{
	case 1:
		ComputeDeathCamView(eyeOrigin, eyeAngles, fov);
		break;
	case 2:
	case 5:
		ComputeRoamingView(eyeOrigin, eyeAngles, fov);
		break;
	case 3:
		ComputeInEyeCamView(eyeOrigin, eyeAngles, fov);
		break;
	case 4:
		ComputeChaseCamView(eyeOrigin, eyeAngles, fov);
		break;
	// An unlisted mode leaves the origin, angles and field of view as the caller passed them in.
	default:
		break;
	}
}

void C_BasePlayer::ComputePlayerView(Vector &eyeOrigin, QAngle &eyeAngles, float &fov)
{
	// A pass of prediction asks for the view too: the pitch drift, the stair
	// smoothing and the shakes advance only once per frame, outside it.
	const bool predicting = prediction && prediction->IsPredicting();
	if (!predicting && TheViewRender)
		TheViewRender->UpdatePitchRecenter();
	eyeOrigin = GetEyePoint();
	// The local player's eye angles are the engine's view angles (what
	// prediction gives the player each frame).
	if (engine)
		engine->GetViewAngles(eyeAngles);
	else
		eyeAngles = GetEyeOrientation();
	if (!predicting)
		SmoothStairView(eyeOrigin);
	ApplyViewRoll(eyeAngles);
	// Punch and shake go into the returned angles only. Written back to the engine, they would be
	// read again next frame and pile up.
	const QAngle &punch = m_Local.m_vecPunchAngle;
	eyeAngles.x += punch.x;
	eyeAngles.y += punch.y;
	eyeAngles.z += punch.z;
	if (!predicting && vieweffects)
	{
		vieweffects->UpdateShake();
		vieweffects->ApplyShakeToView(eyeOrigin, eyeAngles, 1.0f);
	}
	Vector smoothing;
	PredictionErrorSmoothingOffset(smoothing);
	eyeOrigin += smoothing;
	m_flObserverChaseDistance = 0.0f;
	fov = CurrentFOV();
}

// While the local player looks through another player's eyes, that player's weapon counts as the
// active one. The check against this keeps the call from recursing on itself.
C_BaseCombatWeapon *C_BasePlayer::ActiveWeapon() const
{
	if (IsLocalPlayer() && GetObserverModeValue() == OBS_MODE_IN_EYE)
	{
		C_BaseEntity *target = GetSpectatedTarget();
		if (target && target != this && target->IsPlayerClass())
			return static_cast<C_BasePlayer *>(target)->ActiveWeapon();
	}
	return BaseClass::ActiveWeapon();
}
