/*
 * Runs the two timed moves of a toggling entity and reads the map keys they share. MoveLinearTo
 * and RotateTo store the destination and the kind of move first, then set a velocity and a
 * move-done time. RunMoveDone reads both back, snaps the entity to the destination and hands over
 * to the base class. A move that cannot take any time calls RunMoveDone directly, so a caller may
 * see its move-done function run before the call returns.
 */
#include "server/mapents/basetoggle.h"

#include <cmath>

#include "server/core/level/mapkeys.h"
#include "server/core/util/entityutils.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

namespace
{
// Rotations last at least this long.
constexpr float kMinimumTurnTime = 0.01f;

// Whether a move ends inside its call: at its destination already, or at a
// speed at which it would never arrive (reported).
bool EndsAtOnce(CBaseToggle *mover, bool atDestination, float speed, const char *move)
{
	// Tested before the speed, so a move of no distance ends without a warning even at speed 0.
	if (atDestination)
		return true;
	if (speed > 0.0f && std::isfinite(speed))
		return false;
	Warning("%s: %s at speed %f never arrives; it ends at once\n", CBaseEntity::GetDebugLabel(mover), move,
		static_cast<double>(speed));
	return true;
}
} // namespace

BEGIN_DATADESC(CBaseToggle)
	DEFINE_FIELD(m_toggle_state, FIELD_INTEGER),
	DEFINE_FIELD(m_flMoveDistance, FIELD_FLOAT),
	DEFINE_FIELD(m_flWait, FIELD_FLOAT),
	DEFINE_FIELD(m_flLip, FIELD_FLOAT),
	DEFINE_FIELD(m_vecPosition1, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_vecPosition2, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_vecMoveAng, FIELD_VECTOR),
	DEFINE_FIELD(m_vecAngle1, FIELD_VECTOR),
	DEFINE_FIELD(m_vecAngle2, FIELD_VECTOR),
	DEFINE_FIELD(m_flHeight, FIELD_FLOAT),
	DEFINE_FIELD(m_hActivator, FIELD_EHANDLE),
	DEFINE_FIELD(m_vecFinalDest, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_vecFinalAngle, FIELD_VECTOR),
	DEFINE_FIELD(m_sMaster, FIELD_STRING),
	DEFINE_FIELD(m_movementType, FIELD_INTEGER),
END_DATADESC()

CBaseToggle::CBaseToggle()
{
	m_hActivator = nullptr;
}

bool CBaseToggle::ApplyKeyValue(const char *key, const char *value)
{
	// The numbers are read as every float map key is: decimal only, so a word
	// such as "info_target" is no number rather than the C library's infinity.
	float *number = nullptr;
	if (!V_CompareNoCase(key, "lip"))
		number = &m_flLip;
	else if (!V_CompareNoCase(key, "wait"))
		number = &m_flWait;
	else if (!V_CompareNoCase(key, "distance"))
		number = &m_flMoveDistance;
	if (number)
	{
		// A value that is no number is reported, but the key still counts as handled.
		if (!ReadMapKeyFloat(value, number))
			ReportBadMapKeyValue(key, value);
	}
	else if (!V_CompareNoCase(key, "master"))
		m_sMaster = MakePooledString(value);
	else
		return BaseClass::ApplyKeyValue(key, value);
	return true;
}

bool CBaseToggle::IsMasterLocked()
{
	// The activator is passed along because the master may answer differently for each one.
	return m_sMaster && !UTIL_IsMasterTriggered(m_sMaster, m_hActivator.Get());
}

void CBaseToggle::MoveLinearTo(const Vector &destination, float speed)
{
	m_vecFinalDest = destination;
	m_movementType = MOVE_TOGGLE_LINEAR;
	if (EndsAtOnce(this, destination == GetLocalOrigin(), speed, "MoveLinearTo"))
	{
		RunMoveDone();
		return;
	}
	// 100 units at speed 50 take 2 s, and the delta times 1/2 gives 50 units per second along the
	// line.
	const Vector delta = destination - GetLocalOrigin();
	const float travelTime = delta.Length() / speed;
	ScheduleMoveDone(travelTime);
	AssignLocalVelocity(delta * (1.0f / travelTime));
}

void CBaseToggle::RotateTo(const QAngle &destination, float speed)
{
	m_vecFinalAngle = destination;
	m_movementType = MOVE_TOGGLE_ANGULAR;
	const QAngle &angles = GetLocalAngles();
	if (EndsAtOnce(this, destination == angles, speed, "RotateTo"))
	{
		RunMoveDone();
		return;
	}
	const QAngle delta(destination.x - angles.x, destination.y - angles.y, destination.z - angles.z);
	float travelTime = Vector(delta.x, delta.y, delta.z).Length() / speed;
	// Half a degree at speed 100 would take 0.005 s; it is stretched to 0.01 s and so turns at 50
	// degrees per second.
	if (travelTime < kMinimumTurnTime)
		travelTime = kMinimumTurnTime;
	ScheduleMoveDone(travelTime);
	const float scale = 1.0f / travelTime;
	AssignAngularVelocity(QAngle(delta.x * scale, delta.y * scale, delta.z * scale));
}

bool CBaseToggle::ApplyKeyVector(const char *key, const Vector &value)
{
	return BaseClass::ApplyKeyVector(key, value);
}

bool CBaseToggle::ApplyKeyFloat(const char *key, float value)
{
	return BaseClass::ApplyKeyFloat(key, value);
}

void CBaseToggle::RunMoveDone()
{
	if (m_movementType == MOVE_TOGGLE_LINEAR)
		FinishLinearMove();
	else if (m_movementType == MOVE_TOGGLE_ANGULAR)
		FinishAngularMove();
	// Cleared before the base call, because the move-done function may start the next move, whose
	// type must survive.
	m_movementType = MOVE_TOGGLE_NONE;
	BaseClass::RunMoveDone();
}

void CBaseToggle::FinishLinearMove()
{
	// Stepping by velocity seldom lands exactly on the spot, so the stored destination replaces
	// wherever the entity got to.
	UTIL_SetEntityOrigin(this, m_vecFinalDest, false);
	SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
	ScheduleMoveDone(-1.0f);
}

void CBaseToggle::FinishAngularMove()
{
	AssignLocalAngles(m_vecFinalAngle);
	AssignAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
	ScheduleMoveDone(-1.0f);
}

void CBaseToggle::SetMoveAxisFromFlags()
{
	if (m_spawnflags & SF_DOOR_ROTATE_ROLL)
		m_vecMoveAng = Vector(0.0f, 0.0f, 1.0f);
	else if (m_spawnflags & SF_DOOR_ROTATE_PITCH)
		m_vecMoveAng = Vector(1.0f, 0.0f, 0.0f);
	else
		m_vecMoveAng = Vector(0.0f, 1.0f, 0.0f);
}

float CBaseToggle::AxisComponent(int spawnFlags, const QAngle &angles)
{
	if (spawnFlags & SF_DOOR_ROTATE_ROLL)
		return angles.z;
	if (spawnFlags & SF_DOOR_ROTATE_PITCH)
		return angles.x;
	return angles.y;
}

float CBaseToggle::AxisComponentDelta(int spawnFlags, const QAngle &a, const QAngle &b)
{
	// A plain subtraction without wrapping: yaw 350 against yaw 10 gives 340, not -20.
	return AxisComponent(spawnFlags, a) - AxisComponent(spawnFlags, b);
}
