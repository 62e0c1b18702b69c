// Head turning, facing and aiming: the head's two bone controllers follow a
// look point (an enemy in view, the route ahead, a combat or danger sound, or
// an idle point ahead), the eyes' view target blends toward it, the weapon's
// aim pose parameters ("aim_pitch", "aim_yaw") follow the enemy, and others
// aim at a point on the body between the hips and the eyes.
#include <cmath>

#include "game_shared/util/gametime.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_path.h"
#include "server/ai_nav/ai_waypoint.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entitylist.h"
#include "server/effects/soundent.h"
#include "tier1/angles.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

namespace
{
const float kDegreesPerRadian = 180.0f / 3.14159265358979f;

// The heard sounds the head turns to: every kind of sound but scents.
const int kHeadSoundMask = 0xFFF1F;
} // namespace

float CAI_BaseNPC::YawOfVector(const Vector &vector)
{
	// A vector without horizontal length has no yaw, so the present one is kept. Otherwise the
	// result lies in 0 to 360: for (0, -1) the arctangent gives -90, which becomes 270.
	if (vector.x == 0.0f && vector.y == 0.0f)
		return GetLocalAngles().y;
	float yaw = std::atan2(vector.y, vector.x) * kDegreesPerRadian;
	if (yaw < 0.0f)
		yaw += 360.0f;
	return yaw;
}

float CAI_BaseNPC::FaceTowardsYaw(const Vector &target)
{
	const Vector origin = GetLocalOrigin();
	const int activity = m_pNavigator ? m_pNavigator->GetMovementActivity() : ACT_INVALID;
	Vector offset = target - origin;
	if (activity == ACT_STRAFE_LEFT)
		offset = Vector(-target.y - origin.x, target.x - origin.y, 0.0f);
	else if (activity == ACT_STRAFE_RIGHT)
		offset = Vector(target.y - origin.x, target.x - origin.y, 0.0f);
	// With no horizontal offset the current yaw is returned as it is, without quantizing.
	if (offset.x == 0.0f && offset.y == 0.0f)
		return GetLocalAngles().y;
	return AI_QuantizeYaw(YawOfVector(offset));
}

// ---------------------------------------------------------------------------
// Facings.

Vector CAI_BaseNPC::HeadFacing2D()
{
	// The head yaw is relative to the body, so the two are added before the conversion to radians.
	const float yaw = (GetBodyAngles().y + m_flHeadYaw) / kDegreesPerRadian;
	return Vector(std::cos(yaw), std::sin(yaw), 0.0f);
}

Vector CAI_BaseNPC::HeadFacing3D()
{
	Vector forward;
	AnglesToForward(QAngle(m_flHeadPitch, GetBodyAngles().y + m_flHeadYaw, 0.0f), forward);
	return forward;
}

bool CAI_BaseNPC::CanSeeFromHead(const Vector &position)
{
	Vector direction = position - GetEyePoint();
	VectorNormalize(direction);
	// A dot product above 0.7 means within about 45 degrees of the head's facing. Only the angle
	// is tested; walls and distance play no part.
	return DotProduct(direction, HeadFacing3D()) > 0.7f;
}

bool CAI_BaseNPC::PointInAimCone(const Vector &point)
{
	Vector direction = point - CurrentAbsOrigin();
	// Height is dropped, so a point far above or below still counts when its bearing fits.
	direction.z = 0.0f;
	VectorNormalize(direction);
	// These are cosines: about 30 degrees to either side for an NPC that can aim its gun, and
	// about 6 degrees for one that must turn its whole body.
	const float limit = (CapabilityBits() & bits_CAP_AIM_GUN) ? 0.866025403784f : 0.994f;
	return DotProduct(direction, BodyFacing2D()) > limit;
}

Vector CAI_BaseNPC::GetAimPointBody(const Vector &source, bool noisy)
{
	const Vector origin = CurrentAbsOrigin();
	// With the origin at height 0, the centre at 36 and the eyes at 64, low is 27 and the span 37,
	// so the steady aim point lies at 45.5.
	const Vector low = origin + (GetWorldCentre() - origin) * 0.75f;
	const Vector span = GetEyePoint() - low;
	if (!noisy)
		return low + span * 0.5f;
	// The sum of two draws covers 0 to 1 but gathers around 0.5, so noisy aim favours the middle
	// of the span over its ends.
	const float r1 = RandomFloat(0.0f, 0.5f);
	const float r2 = RandomFloat(0.0f, 0.5f);
	return low + span * (r1 + r2);
}

// ---------------------------------------------------------------------------
// The head.

void CAI_BaseNPC::TurnHeadToward(const Vector &position, float interval)
{
	if (!(CapabilityBits() & bits_CAP_TURN_HEAD))
		return;
	float desiredYaw = YawOfVector(position - GetLocalOrigin()) - GetLocalAngles().y;
	// Brings the angle into -180 to 180 so the head turns the short way: a target at 350 with the
	// body at 10 gives 340, which becomes -20.
	while (desiredYaw > 180.0f)
		desiredYaw -= 360.0f;
	while (desiredYaw <= -180.0f)
		desiredYaw += 360.0f;

	const float yawTarget = 0.2f * desiredYaw;
	// Each 0.1 second step closes a fifth of the gap: toward 50 from 0 the yaw goes 10, 18, 24.4.
	// A remainder counts as a full step, so an interval of 0.25 takes three.
	for (float t = interval; t > 0.0f; t -= 0.1f)
		m_flHeadYaw = 0.8f * m_flHeadYaw + yawTarget;
	if (m_flHeadYaw > 360.0f)
		m_flHeadYaw = 0.0f;
	// The value the controller returns is stored, and the next blend starts from it.
	m_flHeadYaw = SetBoneControllerValue(0, m_flHeadYaw);

	const Vector eyes = GetEyePoint();
	const float distance = (position - eyes).Length();
	// The distance check guards the division below when the point lies exactly at the eyes.
	if (interval > 0.0f && distance > 0.0f)
	{
		// The sign is negative because a positive pitch looks down.
		const float pitchTarget = -0.2f * std::atan((position.z - eyes.z) / distance) * kDegreesPerRadian;
		for (float t = interval; t > 0.0f; t -= 0.1f)
			m_flHeadPitch = 0.8f * m_flHeadPitch + pitchTarget;
	}
	if (m_flHeadPitch > 360.0f)
		m_flHeadPitch = 0.0f;
	SetBoneControllerValue(1, m_flHeadPitch);
}

void CAI_BaseNPC::UpdateHeadTurn(float interval)
{
	// The look points are tried in order of importance: enemy, route, sound, then the idle point.
	// Each of the first three must lie within the head's view, and the first to qualify ends the
	// update.
	if (CBaseEntity *enemy = GetEnemy())
	{
		const Vector eyes = enemy->GetEyePoint();
		if (CanSeeFromHead(eyes))
		{
			TurnHeadToward(eyes, interval);
			SetViewTargetPosition(eyes);
			return;
		}
	}
	if (m_pNavigator && m_pNavigator->HasActiveRoute())
	{
		AI_Waypoint_t *waypoint = m_pNavigator->GetPath()->GetCurWaypoint();
		if (waypoint && CanSeeFromHead(waypoint->vecLocation))
		{
			TurnHeadToward(waypoint->vecLocation, interval);
			SetViewTargetPosition(waypoint->vecLocation);
			return;
		}
	}
	if (HasConditionBit(COND_HEAR_COMBAT) || HasConditionBit(COND_HEAR_DANGER))
	{
		CSound *sound = BestHeardSound(kHeadSoundMask);
		// The mask lets other kinds of sound win the choice, so the winner's own type is checked;
		// if it is neither combat nor danger, the head goes on to the idle point.
		if (sound && (sound->m_iType & (SOUND_COMBAT | SOUND_DANGER)) && CanSeeFromHead(sound->m_vecOrigin))
		{
			TurnHeadToward(sound->m_vecOrigin, interval);
			SetViewTargetPosition(sound->m_vecOrigin);
			return;
		}
	}

	const float now = Now();
	// When a turn of the body leaves the idle point outside the head's view, its time is cancelled
	// and a new point is picked at once.
	if (m_flNextEyeLookTime > now && !CanSeeFromHead(m_vEyeLookTarget))
		m_flNextEyeLookTime = 0.0f;
	if (m_flNextEyeLookTime <= now)
	{
		m_vEyeLookTarget = GetEyePoint() + BodyFacing2D() * 500.0f;
		m_flNextEyeLookTime = now + 0.5f;
	}
	TurnHeadToward(m_vEyeLookTarget, interval);
	// Only the idle point is blended in; the targets above are set directly and leave
	// m_vCurEyeTarget as it was.
	for (float t = interval; t > 0.0f; t -= 0.1f)
		m_vCurEyeTarget = m_vEyeLookTarget * m_flEyeIntegRate + m_vCurEyeTarget * (1.0f - m_flEyeIntegRate);
	SetViewTargetPosition(m_vCurEyeTarget);
}

CBaseEntity *CAI_BaseNPC::ChooseEyeLookTarget()
{
	const float now = Now();
	// UpdateHeadTurn uses this same timer for its idle point, so a time set by either one holds
	// back the other.
	if (m_flNextEyeLookTime <= now)
	{
		const Vector origin = CurrentAbsOrigin();
		CBaseEntity *best = nullptr;
		float bestDistance = 16384.0f;
		for (CBaseEntity *entity = gEntList.FindEntityInSphere(nullptr, origin, 1024.0f); entity;
			 entity = gEntList.FindEntityInSphere(entity, origin, 1024.0f))
		{
			if (entity == this || (!entity->IsNonPlayerCharacter() && !entity->IsPlayerClass()))
				continue;
			const Vector eyes = entity->GetEyePoint();
			const float distance = (eyes - origin).Length();
			// The nearest character within the head's view wins. The cheap distance test comes
			// first, so the view test is skipped for those farther away.
			if (distance < bestDistance && CanSeeFromHead(eyes))
			{
				best = entity;
				bestDistance = distance;
			}
		}
		// When nobody qualifies, the previous target and the expired timer stay, so the next call
		// searches again.
		if (best)
		{
			m_flNextEyeLookTime = now + static_cast<float>(RandomInt(1, 5));
			m_hEyeLookTarget = best;
		}
	}
	return m_hEyeLookTarget.Get();
}

void CAI_BaseNPC::MaintainTurnGestures()
{
	// Without the globals a frame time of zero is passed.
	if (m_pMotor)
		m_pMotor->MaintainTurnGestures(gpGlobals ? gpGlobals->m_flFrameTime : 0.0f);
}

void CAI_BaseNPC::AddTurnGestureToIdealYaw()
{
	if (m_pMotor)
		m_pMotor->AddTurnGesture(m_pMotor->IdealYawDelta());
}

// ---------------------------------------------------------------------------
// The aim.

void CAI_BaseNPC::UpdateAim()
{
	if (!GetEnemy())
	{
		RelaxAimPose();
		return;
	}
	const Vector origin = WeaponFirePosition();
	SetAimPoseToward(AimDirectionAtEnemy(origin, false));
}

Vector CAI_BaseNPC::AimDirectionAtEnemy(const Vector &shootOrigin, bool noisy)
{
	CBaseEntity *enemy = GetEnemy();
	if (!enemy)
	{
		Vector forward;
		AnglesToForward(GetLocalAngles(), forward);
		return forward;
	}
	// The aim follows where the enemy is remembered to be, not where it is. With a memory at x
	// 100, the enemy at x 300 and its body point 45 above its origin, the aim point is x 100,
	// height 45.
	const Vector known = m_pEnemies ? m_pEnemies->LastKnownPosition(enemy) : enemy->CurrentAbsOrigin();
	const Vector aim = known + (enemy->GetAimPointBody(shootOrigin, noisy) - enemy->CurrentAbsOrigin());
	Vector direction = aim - shootOrigin;
	VectorNormalize(direction);
	return direction;
}

void CAI_BaseNPC::SetAimPoseToward(const Vector &direction)
{
	QAngle wanted;
	DirectionToAngles(direction, wanted);
	const float currentPitch = PoseParameterByName("aim_pitch");
	const float currentYaw = PoseParameterByName("aim_yaw");
	const bool hasEnemy = GetEnemy() != nullptr;

	// The pitch steps at most 20 degrees toward the wanted pitch, and only a
	// share of that step is taken.
	const float pitchTarget = ApproachAngleValue(wanted.x, currentPitch, 20.0f);
	// From 0 toward 30 the target is 20, so the pitch becomes 16 with an enemy and 12 without.
	float newPitch = currentPitch + AngleDelta(pitchTarget, currentPitch) * (hasEnemy ? 0.8f : 0.6f);

	// The pose yaw is relative to the body: a wanted yaw of 350 with the body at 10 gives -20.
	// With an enemy the whole difference is taken at once, otherwise 0.6 of it.
	const float relative = AngleDifference180(NormalizeAngle360(wanted.y), NormalizeAngle360(CurrentAbsAngles().y));
	float newYaw = currentYaw + AngleDifference180(relative, currentYaw) * (hasEnemy ? 1.0f : 0.6f);

	newPitch = NormalizeAngle180(newPitch);
	newYaw = NormalizeAngle180(newYaw);
	AssignPoseParameterByName("aim_pitch", newPitch);
	AssignPoseParameterByName("aim_yaw", newYaw);
	// Within 20 degrees of straight ahead the aim's own yaw is kept for interactions; beyond that
	// the body's yaw is used.
	m_flInteractionYaw = std::fabs(newYaw) < 20.0f ? wanted.y : CurrentAbsAngles().y;
}

void CAI_BaseNPC::RelaxAimPose()
{
	// The steps are per call and not scaled by time: a pitch of 30 needs ten calls to come back to
	// 0, and a yaw of 30 needs fifteen.
	const float pitch = ApproachAngleValue(0.0f, PoseParameterByName("aim_pitch"), 3.0f);
	const float yaw = ApproachAngleValue(0.0f, PoseParameterByName("aim_yaw"), 2.0f);
	AssignPoseParameterByName("aim_pitch", NormalizeAngle180(pitch));
	AssignPoseParameterByName("aim_yaw", NormalizeAngle180(yaw));
}
