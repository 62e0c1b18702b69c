#include "server/ai_nav/ai_motor.h"

#include <cmath>

#include "server/ai/ai_basenpc.h"
#include "server/core/engineinterfaces.h"
#include "vstdlib/random.h"

float AI_QuantizeYaw(float yaw)
{
	return static_cast<float>(static_cast<int>(yaw * 182.04445f) & 0xFFFF) * 0.0054931640625f;
}

float AI_ApproachYaw(float rate, float current, float target, float dt)
{
	if (current == target)
		return target;
	float difference = target - current;
	if (target > current)
	{
		if (difference >= 180.0f)
			difference -= 360.0f;
	}
	else if (difference <= -180.0f)
	{
		difference += 360.0f;
	}
	const float step = rate * dt;
	if (difference > step)
		difference = step;
	else if (difference < -step)
		difference = -step;
	return AI_QuantizeYaw(current + difference);
}

void CAI_Motor::SetIdealYawAndTurn(float yaw, float yawSpeed)
{
	m_IdealYaw = yaw;
	if (yawSpeed == -1.0f)
		RecalculateYawSpeed();
	else if (yawSpeed != -2.0f)
		m_YawSpeed = yawSpeed;
	UpdateYaw(-1.0f);
}

void CAI_Motor::SetIdealYawToward(const Vector &position, float spread, float offset)
{
	float yaw = GetOuter()->FaceTowardsYaw(position) + offset;
	if (spread > 0.0f)
	{
		yaw += RandomFloat(-spread * 0.5f, spread * 0.5f);
		yaw = std::fmod(yaw, 360.0f);
		if (yaw < 0.0f)
			yaw += 360.0f;
	}
	m_IdealYaw = yaw;
}

void CAI_Motor::FaceTowardAndTurn(const Vector &position, float yawSpeed)
{
	SetIdealYawAndTurn(GetOuter()->FaceTowardsYaw(position), yawSpeed);
}

float CAI_Motor::IdealYawDelta()
{
	const float current = AI_QuantizeYaw(GetOuter()->GetLocalAngles().y);
	const float ideal = AI_QuantizeYaw(m_IdealYaw);
	if (current == ideal)
		return 0.0f;
	float difference = ideal - current;
	if (difference > 180.0f)
		difference -= 360.0f;
	else if (difference <= -180.0f)
		difference += 360.0f;
	return difference;
}

void CAI_Motor::UpdateYaw(float yawSpeed)
{
	if (m_bYawLocked)
		return;
	CAI_BaseNPC *npc = GetOuter();
	npc->NoteTaskUpdatedYaw();
	const float speed = yawSpeed == -1.0f ? m_YawSpeed : yawSpeed;
	float dt = gpGlobals->m_flCurTime - npc->LastThinkSeconds();
	if (dt > 0.2f)
		dt = 0.2f;
	if (dt < 0.0f)
		dt = 0.0f;
	const QAngle &angles = npc->GetLocalAngles();
	const float yaw = AI_ApproachYaw(speed * 10.0f, angles.y, m_IdealYaw, dt);
	if (yaw != angles.y)
		npc->AssignLocalAngles(QAngle(angles.x, yaw, angles.z));
}

void CAI_Motor::RecalculateYawSpeed()
{
	m_YawSpeed = GetOuter()->DefaultYawSpeed();
}

int CAI_Motor::MoveGroundStep(const Vector &, CBaseEntity *, float, bool, bool, CTraceResult *)
{
	return MOTOR_FAILED;
}
