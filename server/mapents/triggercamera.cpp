/*
 * Shows the player the view from an entity that can turn towards a target and fly along a chain of
 * path nodes. TurnOn works on the player already stored in m_hPlayer, gives it this view and
 * starts FollowTarget, which turns the camera, schedules itself again and calls StepPath for the
 * movement. TurnOff hands the view back; the waiting time, a lost target, a button press, a use or
 * an input can lead to it. m_state says whether the camera is on and decides if clients are sent
 * it.
 */
#include "server/mapents/triggercamera.h"

#include <cmath>
#include <strings.h>

#include "game_shared/entity/movekinds.h"
#include "game_shared/util/textparsing.h"
#include "engine/edict.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/angles.h"
#include "engine/icollideable.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"

REGISTER_ENTITY_FACTORY(point_viewcontrol, CTriggerCamera);

BEGIN_DATADESC(CTriggerCamera)
	DEFINE_FIELD(m_hPlayer, FIELD_EHANDLE),
	DEFINE_FIELD(m_hTarget, FIELD_EHANDLE),
	DEFINE_FIELD(m_pPath, FIELD_EHANDLE),
	DEFINE_FIELD(m_sPath, FIELD_STRING),
	DEFINE_FIELD(m_flWait, FIELD_FLOAT),
	DEFINE_FIELD(m_flReturnTime, FIELD_TIME),
	DEFINE_FIELD(m_flStopTime, FIELD_TIME),
	DEFINE_FIELD(m_moveDistance, FIELD_FLOAT),
	DEFINE_FIELD(m_targetSpeed, FIELD_FLOAT),
	DEFINE_FIELD(m_initialSpeed, FIELD_FLOAT),
	DEFINE_FIELD(m_acceleration, FIELD_FLOAT),
	DEFINE_FIELD(m_deceleration, FIELD_FLOAT),
	DEFINE_FIELD(m_state, FIELD_INTEGER),
	DEFINE_FIELD(m_vecMoveDir, FIELD_VECTOR),
	DEFINE_KEYFIELD(m_iszTargetAttachment, FIELD_STRING, "targetattachment"),
	DEFINE_FIELD(m_iAttachmentIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_bSnapToGoal, FIELD_BOOLEAN),
	DEFINE_FIELD(m_nPlayerButtons, FIELD_INTEGER),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
	DEFINE_FUNCTION(FollowTarget),
	DEFINE_OUTPUT(m_OnEndFollow, "OnEndFollow"),
END_DATADESC()

namespace
{
constexpr float kDefaultRate = 500.0f;
constexpr float kTurnRate = 40.0f;
constexpr float kVelocityDamping = 0.8f;
constexpr float kStillSpeed = 10.0f;

float ParseDecimal(const char *text)
{
	float value = 0.0f;
	UTIL_ParseFloats(&value, 1, text);
	return value;
}

// Picks the short way round: from a yaw of 10 to a goal of 350 the difference 340 becomes -20.
float WrapHalfTurn(float angle)
{
	while (angle > 180.0f)
		angle -= 360.0f;
	while (angle < -180.0f)
		angle += 360.0f;
	return angle;
}
} // namespace

bool CTriggerCamera::ApplyKeyValue(const char *key, const char *value)
{
	if (!strcasecmp(key, "wait"))
		m_flWait = ParseDecimal(value);
	else if (!strcasecmp(key, "acceleration"))
		m_acceleration = ParseDecimal(value);
	else if (!strcasecmp(key, "deceleration"))
		m_deceleration = ParseDecimal(value);
	else if (!strcasecmp(key, "moveto"))
		m_sPath = MakePooledString(value);
	else
		return BaseClass::ApplyKeyValue(key, value);
	return true;
}

void CTriggerCamera::SpawnEntity()
{
	BaseClass::SpawnEntity();
	SetMoveKind(MOVETYPE_NOCLIP);
	CollisionProp()->SetSolidKind(SOLID_NONE);
	SetRenderAlpha(0);
	StoreRenderMode(2);
	// StepPath alters m_flSpeed as the camera flies, so the map's speed is kept for TurnOn to
	// start from again.
	m_initialSpeed = m_flSpeed;
	m_state = 0;
	if (m_acceleration == 0.0f)
		m_acceleration = kDefaultRate;
	if (m_deceleration == 0.0f)
		m_deceleration = kDefaultRate;
	RefreshTransmitState();
}

int CTriggerCamera::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(m_state == 1 ? FL_EDICT_ALWAYS : FL_EDICT_DONTSEND);
}

void CTriggerCamera::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	if (!ShouldToggle(useType, m_state != 0))
		return;
	if (m_state)
	{
		TurnOff();
		return;
	}
	m_hPlayer = activator;
	TurnOn();
}

void CTriggerCamera::InputEnable(inputdata_t &data)
{
	m_hPlayer = data.pActivator;
	TurnOn();
}

void CTriggerCamera::InputDisable(inputdata_t &data)
{
	TurnOff();
}

void CTriggerCamera::TurnOn()
{
	m_state = 1;
	CBasePlayer *player = ToBasePlayer(m_hPlayer.Get());
	if (!player)
	{
		player = UTIL_SinglePlayerHost();
		m_hPlayer = player;
	}
	if (!player)
	{
		RefreshTransmitState();
		return;
	}

	// Buttons already held at the start are the baseline, so they do not count as an interruption
	// in StepPath.
	m_nPlayerButtons = player->m_nButtons;
	if (m_spawnflags & SF_CAMERA_PLAYER_NOT_SOLID)
		player->CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);

	const float now = gpGlobals->m_flCurTime;
	m_flReturnTime = now + m_flWait;
	m_flSpeed = m_initialSpeed;
	m_targetSpeed = m_initialSpeed;
	if (m_spawnflags & SF_CAMERA_PLAYER_SNAP_TO)
		m_bSnapToGoal = true;

	if (m_spawnflags & SF_CAMERA_PLAYER_TARGET)
		m_hTarget = player;
	else
		m_hTarget = FindMyTarget();

	CBaseEntity *target = m_hTarget.Get();
	if (target)
	{
		// Index 0 means no attachment: FollowTarget then aims at the target's origin. A failed
		// search is brought back to it below.
		m_iAttachmentIndex = 0;
		if (m_iszTargetAttachment && *m_iszTargetAttachment)
		{
			CBaseAnimating *animating = target->AsAnimating();
			if (!target->ModelHandle() || !animating)
			{
				Warning("%s tried to target an attachment (%s) on target %s, which has no model.\n",
					GetClassname(), m_iszTargetAttachment, target->GetEntityName());
			}
			else
			{
				m_iAttachmentIndex = animating->FindAttachmentByName(m_iszTargetAttachment);
				if (m_iAttachmentIndex <= 0)
				{
					m_iAttachmentIndex = 0;
					Warning("%s could not find attachment %s on target %s.\n", GetClassname(),
						m_iszTargetAttachment, target->GetEntityName());
				}
			}
		}
	}

	if (m_spawnflags & SF_CAMERA_PLAYER_TAKECONTROL)
		player->SetControlEnabled(false);

	m_pPath = (m_sPath && *m_sPath) ? gEntList.FindEntityNamed(nullptr, m_sPath, nullptr, player) : nullptr;
	// The first node's delay holds the camera back: StepPath slows it until the stop time and
	// speeds it up afterwards.
	m_flStopTime = now;
	if (CBaseEntity *path = m_pPath.Get())
	{
		if (path->m_flSpeed != 0.0f)
			m_targetSpeed = path->m_flSpeed;
		m_flStopTime += path->GetActionDelay();
	}

	if (m_spawnflags & SF_CAMERA_PLAYER_POSITION)
	{
		SetAbsoluteOrigin(player->GetEyePoint());
		const QAngle &eyes = player->GetLocalEyeOrientation();
		AssignLocalAngles(QAngle(eyes.x, eyes.y, 0.0f));
		SetAbsoluteVelocity(player->CurrentAbsVelocity());
	}
	else
	{
		SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
	}

	player->AssignViewEntity(this);
	if (CBaseCombatWeapon *weapon = player->ActiveWeapon())
		weapon->AddEffectFlags(EF_NODRAW);

	// Without a target there is no think, so the waiting time is not checked and the path advances
	// only by the single StepPath below.
	if (target)
	{
		SetThinkContext(static_cast<BASEPTR>(&CTriggerCamera::FollowTarget), 0.0f, nullptr);
		ScheduleThink(now);
	}

	// Nothing left to travel makes the first StepPath count the named node as reached, fire its
	// InPass and head for the node after it.
	m_moveDistance = 0.0f;
	StepPath();
	RefreshTransmitState();
}

void CTriggerCamera::TurnOff()
{
	if (CBasePlayer *player = ToBasePlayer(m_hPlayer.Get()))
	{
		if (player->m_lifeState == 0)
		{
			if (m_spawnflags & SF_CAMERA_PLAYER_NOT_SOLID)
				player->CollisionProp()->RemoveSolidFlags(FSOLID_NOT_SOLID);
			player->AssignViewEntity(player);
			player->SetControlEnabled(true);
			if (CBaseCombatWeapon *weapon = player->ActiveWeapon())
			{
				weapon->AndEffects(~EF_NODRAW);
				weapon->RefreshTransmitState();
			}
		}
		else if (player->ViewEntity() == this)
		{
			// A player who died under the camera gets its own view back:
			// spawning keeps the view entity, so it would otherwise see from
			// here (and with this camera's visibility) after respawning.
			player->AssignViewEntity(player);
		}
	}

	m_state = 0;
	m_flReturnTime = gpGlobals->m_flCurTime;
	SetThinkContext(nullptr, 0.0f, nullptr);
	ScheduleThink(-1.0f);
	m_OnEndFollow.FireWithoutValue(this, this);
	AssignAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
	RefreshTransmitState();
}

void CTriggerCamera::FollowTarget()
{
	if (!m_hPlayer.Get())
		return;
	CBaseEntity *target = m_hTarget.Get();
	if (!target)
	{
		TurnOff();
		return;
	}
	const float now = gpGlobals->m_flCurTime;
	// With a wait of 5 started at time 100, the first think later than 105 ends the shot, unless
	// the spawn flag lets it last.
	if (!(m_spawnflags & SF_CAMERA_PLAYER_INFINITE_WAIT) && (!target || m_flReturnTime < now))
	{
		TurnOff();
		return;
	}

	Vector aimAt = target->CurrentAbsOrigin();
	if (m_iAttachmentIndex)
	{
		Vector origin;
		QAngle angles;
		CBaseAnimating *animating = target->AsAnimating();
		if (animating && animating->AttachmentOriginAngles(m_iAttachmentIndex, origin, angles))
			aimAt = origin;
	}
	QAngle goal;
	DirectionToAngles(aimAt - CurrentAbsOrigin(), goal);

	if (m_bSnapToGoal)
	{
		SetAbsoluteAngles(goal);
		m_bSnapToGoal = false;
	}
	else
	{
		QAngle local = GetLocalAngles();
		if (local.y > 360.0f)
			local.y -= 360.0f;
		if (local.y < 0.0f)
			local.y += 360.0f;
		AssignLocalAngles(local);
		const float frameTime = gpGlobals->m_flFrameTime;
		// The turn rate is proportional to the angle still missing, so it eases off near the goal.
		// At a frame time of 0.015 a yaw error of 90 degrees gives 90 * 40 * 0.015 = 54 degrees
		// per second. Roll is left as it is.
		const float dx = WrapHalfTurn(goal.x - local.x);
		const float dy = WrapHalfTurn(goal.y - local.y);
		AssignAngularVelocity(QAngle(dx * kTurnRate * frameTime, dy * kTurnRate * frameTime, m_vecAngVelocity.z));
	}

	if (!(m_spawnflags & SF_CAMERA_PLAYER_TAKECONTROL))
	{
		// Loses a fifth of the speed at each think: without a path, 100 falls to 80, then 64, and
		// the eleventh think, at about 8.6, sets it to zero.
		Vector velocity = CurrentAbsVelocity() * kVelocityDamping;
		if (velocity.Length() < kStillSpeed)
			velocity = Vector(0.0f, 0.0f, 0.0f);
		SetAbsoluteVelocity(velocity);
	}

	// Scheduled before StepPath, because an interruption there calls TurnOff, which has to be able
	// to cancel this think.
	ScheduleThink(now);
	StepPath();
}

void CTriggerCamera::StepPath()
{
	if ((m_spawnflags & SF_CAMERA_PLAYER_INTERRUPT))
	{
		if (CBasePlayer *player = ToBasePlayer(m_hPlayer.Get()))
		{
			const int buttons = player->m_nButtons;
			// Ends the shot when the held buttons change to another set that is not empty. Letting
			// go of everything merely resets the baseline, so pressing the same button again does
			// end it.
			if (buttons != m_nPlayerButtons && buttons != 0)
			{
				TurnOff();
				return;
			}
			m_nPlayerButtons = buttons;
		}
	}

	CBaseEntity *path = m_pPath.Get();
	if (!path)
		return;

	const float now = gpGlobals->m_flCurTime;
	const float frameTime = gpGlobals->m_flFrameTime;
	// A node counts as reached by distance travelled, not by position: at speed 100 and a frame
	// time of 0.015, 1.5 units come off the rest.
	m_moveDistance -= m_flSpeed * frameTime;
	if (m_moveDistance <= 0.0f)
	{
		path->ReceiveInput("InPass", this, this, variant_t(), 0);
		CBaseEntity *next = path->FindMyTarget();
		m_pPath = next;
		if (!next)
		{
			SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
		}
		else
		{
			if (next->m_flSpeed != 0.0f)
				m_targetSpeed = next->m_flSpeed;
			Vector delta = next->GetLocalOrigin() - GetLocalOrigin();
			m_moveDistance = delta.Length();
			// Two nodes at one spot give no direction; the zero vector avoids a division by zero,
			// and the next step moves on.
			m_vecMoveDir = m_moveDistance > 0.0f ? delta * (1.0f / m_moveDistance) : Vector(0.0f, 0.0f, 0.0f);
			m_flStopTime = now + next->GetActionDelay();
		}
	}

	if (m_flStopTime > now)
		m_flSpeed = ApproachValue(0.0f, m_flSpeed, m_deceleration * frameTime);
	else
		m_flSpeed = ApproachValue(m_targetSpeed, m_flSpeed, m_acceleration * frameTime);

	// Blends the velocity towards the wanted one, which rounds off corners. At a frame time of
	// 0.015, f is 0.03: 97 percent of the old velocity stays and 3 percent of the path's is added,
	// so from rest with m_flSpeed at 100 the first step gives 3 units per second.
	const float f = 2.0f * frameTime;
	SetAbsoluteVelocity(CurrentAbsVelocity() * (1.0f - f) + m_vecMoveDir * (f * m_flSpeed));
}
