/*
 * Links named key frames into a two-way chain and steps a mover along it by time alone. Activation
 * resolves the links and segment times; StartMovingInDirection then picks a current and a target
 * frame and schedules the move-done call for the end of the segment. RunMoveDone continues the
 * same way or, at an end of the chain, turns back. StopMovingNow keeps the place inside a segment
 * as a time, from which a later start in either direction can resume.
 */
#include "server/mapents/keyframemovers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "game_shared/entity/movekinds.h"

REGISTER_ENTITY_FACTORY(keyframe_track, CPathKeyFrame);
REGISTER_ENTITY_FACTORY(move_keyframed, CBaseMoveBehavior);

namespace
{
constexpr float kFirstMoveDelay = 0.5f;

// Compares the map classname, not the C++ type, so an entity of this class under another name
// neither starts nor steps by itself.
bool IsKeyframedMoverClass(CBaseEntity *entity)
{
	return strcmp(entity->GetClassname(), "move_keyframed") == 0;
}

// A difference of angles brought into 0-360.
float WrapTurn(float degrees)
{
	// -90 becomes 270 and 450 becomes 90. Exactly 360 stays 360, as the second loop tests for more
	// than that.
	while (degrees < 0.0f)
		degrees += 360.0f;
	while (degrees > 360.0f)
		degrees -= 360.0f;
	return degrees;
}

float Distance(const CPathKeyFrame *a, const CPathKeyFrame *b)
{
	return (a->m_Origin - b->m_Origin).Length();
}
} // namespace

BEGIN_DATADESC(CPathKeyFrame)
	DEFINE_FIELD(m_Origin, FIELD_VECTOR),
	DEFINE_FIELD(m_Angles, FIELD_VECTOR),
	DEFINE_FIELD(m_qAngle, FIELD_QUATERNION),
	DEFINE_KEYFIELD(m_iNextKey, FIELD_STRING, "NextKey"),
	DEFINE_FIELD(m_flNextTime, FIELD_FLOAT),
	DEFINE_FIELD(m_pNextKey, FIELD_EHANDLE),
	DEFINE_FIELD(m_pPrevKey, FIELD_EHANDLE),
	DEFINE_KEYFIELD(m_flSpeed, FIELD_FLOAT, "MoveSpeed"),
END_DATADESC()

BEGIN_DATADESC(CBaseMoveBehavior)
	DEFINE_KEYFIELD(m_iPositionInterpolator, FIELD_INTEGER, "PositionInterpolator"),
	DEFINE_KEYFIELD(m_iRotationInterpolator, FIELD_INTEGER, "RotationInterpolator"),
	DEFINE_FIELD(m_pCurrentKeyFrame, FIELD_EHANDLE),
	DEFINE_FIELD(m_pTargetKeyFrame, FIELD_EHANDLE),
	DEFINE_FIELD(m_pPreKeyFrame, FIELD_EHANDLE),
	DEFINE_FIELD(m_pPostKeyFrame, FIELD_EHANDLE),
	DEFINE_FIELD(m_flAnimStartTime, FIELD_FLOAT),
	DEFINE_FIELD(m_flAnimEndTime, FIELD_FLOAT),
	DEFINE_FIELD(m_flAverageSpeedAcrossFrame, FIELD_FLOAT),
	DEFINE_FIELD(m_flTimeIntoFrame, FIELD_FLOAT),
	DEFINE_FIELD(m_iDirection, FIELD_INTEGER),
END_DATADESC()

// ---------------------------------------------------------------------------
// keyframe_track

void CPathKeyFrame::SpawnEntity()
{
	// A snapshot: segment lengths use these copies, not the entity's later position.
	m_Origin = GetLocalOrigin();
	m_Angles = GetLocalAngles();
	AnglesToQuaternion(m_Angles, m_qAngle);
}

void CPathKeyFrame::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// Only the forward link is reset. m_pPrevKey belongs to whichever frame names this one, and
	// that frame may have been activated earlier. If two frames name the same next key, the one
	// activated last becomes its previous key.
	m_pNextKey = nullptr;
	if (m_iNextKey && m_iNextKey[0])
	{
		// A name that belongs to something other than a key frame fails the cast and counts as no
		// next key.
		auto *next = dynamic_cast<CPathKeyFrame *>(gEntList.FindEntityNamed(nullptr, m_iNextKey));
		if (next)
		{
			m_pNextKey = next;
			next->m_pPrevKey = this;
		}
	}
	ComputeSegmentTime();
}

void CPathKeyFrame::ComputeSegmentTime()
{
	CPathKeyFrame *next = m_pNextKey.Get();
	// Without a next key or a positive speed the time stays as it was, 0 by default, and the
	// division is avoided.
	if (!next || !(m_flSpeed > 0.0f))
		return;
	// 200 units at speed 50 take 4 seconds.
	m_flNextTime = Distance(this, next) / m_flSpeed;
	if (m_flNextTime != 0.0f)
		return;
	// At one place: the time of the largest turn.
	float largest = 0.0f;
	for (int i = 0; i < 3; ++i)
		largest = std::max(largest, std::fabs(WrapTurn(m_Angles[i] - next->m_Angles[i])));
	// Angles of 100 here and 10 at the next frame differ by 90, which at speed 45 takes 2 seconds.
	m_flNextTime = largest / m_flSpeed;
}

CPathKeyFrame *CPathKeyFrame::KeyInDirection(int direction)
{
	if (direction == 1)
		return m_pNextKey.Get();
	if (direction == -1)
		return m_pPrevKey.Get();
	return this;
}

// ---------------------------------------------------------------------------
// move_keyframed

void CBaseMoveBehavior::SpawnEntity()
{
	// The mover is a key frame itself, so the route starts from its own spawn place.
	m_pCurrentKeyFrame = this;
	m_flTimeIntoFrame = 0.0f;
	SetMoveKind(MOVETYPE_PUSH);
	BaseClass::SpawnEntity();
}

void CBaseMoveBehavior::ActivateOnLevelStart()
{
	// Must run first: it sets the next link and segment time that StartMovingInDirection reads.
	BaseClass::ActivateOnLevelStart();
	ScheduleMoveDone(kFirstMoveDelay);
	if (IsKeyframedMoverClass(this))
		StartMovingInDirection(1);
}

// Chooses the segment to run and schedules its end. A new direction picks fresh frames, the same
// direction after the end time advances by one frame, and the same direction before it keeps the
// frames and only works out the times again.
bool CBaseMoveBehavior::StartMovingInDirection(int direction)
{
	if (direction == 0)
	{
		StopMovingNow();
		return false;
	}
	const float now = m_flLocalTime;
	CPathKeyFrame *current = m_pCurrentKeyFrame.Get();
	if (direction != m_iDirection)
	{
		if (m_iDirection != 0)
			StopMovingNow();
		// Read again because StopMovingNow may have changed the current frame.
		current = m_pCurrentKeyFrame.Get();
		m_iDirection = direction;
		CPathKeyFrame *target = nullptr;
		if (current)
		{
			if (direction == 1)
				target = current->m_pNextKey.Get();
			else if (m_flTimeIntoFrame > 0.0f)
			{
				// Turning back inside a segment: head for the frame it left.
				target = current;
				current = current->m_pNextKey.Get();
				m_pCurrentKeyFrame = current;
			}
			else
				target = current->m_pPrevKey.Get();
		}
		m_pTargetKeyFrame = target;
		if (!target || !current)
		{
			StopMovingNow();
			return false;
		}
		CPathKeyFrame *post = target->KeyInDirection(direction);
		// At the end of the chain the target stands in for the missing frame beyond it, as the
		// current frame does on the other side.
		m_pPostKeyFrame = post ? post : target;
		CPathKeyFrame *pre = current->KeyInDirection(-direction);
		m_pPreKeyFrame = pre ? pre : current;
	}
	else if (now >= m_flAnimEndTime)
	{
		// Arrived: the target is the new current.
		current = m_pTargetKeyFrame.Get();
		m_pCurrentKeyFrame = current;
		m_flTimeIntoFrame = 0.0f;
		// Checked before the target advances: it still equals the new current frame, so
		// StopMovingNow leaves the mover resting on that frame.
		if (!current || !current->KeyInDirection(direction) || current->KeyInDirection(direction) == current)
		{
			m_flAnimStartTime = 0.0f;
			m_flAnimEndTime = 0.0f;
			StopMovingNow();
			return false;
		}
		m_pTargetKeyFrame = current->KeyInDirection(direction);
	}

	CPathKeyFrame *target = m_pTargetKeyFrame.Get();
	current = m_pCurrentKeyFrame.Get();
	if (!target || !current)
		return false;

	float segment;
	if (direction == 1)
	{
		m_flAnimStartTime = now - m_flTimeIntoFrame;
		segment = current->m_flNextTime;
	}
	else
	{
		// Time into a segment is stored from its earlier frame, so going backward it is mirrored.
		// Turning back 1 s into a 4 s segment gives 3 s already spent, and the end lies 1 s ahead.
		if (m_flTimeIntoFrame != 0.0f)
			m_flTimeIntoFrame = target->m_flNextTime - m_flTimeIntoFrame;
		m_flAnimStartTime = now - m_flTimeIntoFrame;
		// A segment's time is kept by its earlier frame, which is the target when going backward.
		segment = target->m_flNextTime;
	}
	m_flAnimEndTime = segment + now - m_flTimeIntoFrame;
	const float length = Distance(current, target);
	// Frames at one place (a turn only) have no length to spread the time over.
	m_flAverageSpeedAcrossFrame = length > 0.0f ? (m_flAnimEndTime - m_flAnimStartTime) / length : 0.0f;
	// Only the time left is scheduled, so a resumed segment does not start over.
	ScheduleMoveDone(m_flAnimEndTime - now);
	return true;
}

// Leaves the current frame as the earlier frame of the segment and m_flTimeIntoFrame as the time
// from it, whichever way the mover was going. After an arrival the time is 0 and the current frame
// is the one reached.
void CBaseMoveBehavior::StopMovingNow()
{
	const float now = m_flLocalTime;
	m_flTimeIntoFrame = 0.0f;
	if (m_iDirection == 1)
	{
		if (now < m_flAnimEndTime)
			m_flTimeIntoFrame = now - m_flAnimStartTime;
		else if (m_pTargetKeyFrame.Get())
			m_pCurrentKeyFrame = m_pTargetKeyFrame;
	}
	else if (m_iDirection == -1)
	{
		m_pCurrentKeyFrame = m_pTargetKeyFrame;
		// Going backward, the time left to the target equals the forward time from it: 0.5 s
		// before arrival is stored as 0.5 s.
		if (now < m_flAnimEndTime)
			m_flTimeIntoFrame = m_flAnimEndTime - now;
	}
	ScheduleMoveDone(-1.0f);
	m_iDirection = 0;
	m_flAnimStartTime = 0.0f;
	m_flAnimEndTime = 0.0f;
	// Cleared only now, because the branches above still read the target and the times.
	m_pTargetKeyFrame = nullptr;
	SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
	AssignAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
}

void CBaseMoveBehavior::RunMoveDone()
{
	if (IsKeyframedMoverClass(this))
	{
		// Saved first, since a failed start runs StopMovingNow, which sets m_iDirection to 0 and
		// would lose the way to turn back from.
		const int direction = m_iDirection;
		// A stopped mover has direction 0, for which both calls just stop it again.
		if (!StartMovingInDirection(direction))
			StartMovingInDirection(-direction);
	}
	BaseClass::RunMoveDone();
}
