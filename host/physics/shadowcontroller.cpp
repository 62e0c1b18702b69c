// The host's player controller on Bullet (host/physics/shadowcontroller.h).
#include "host/physics/shadowcontroller.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/physics/physics.h"

namespace
{
float Dot(const Vector &a, const Vector &b)
{
	return a.x * b.x + a.y * b.y + a.z * b.z;
}

float Limit(float value)
{
	return std::isfinite(value) && value > 0.0f ? value : 0.0f;
}

// Bodies closer than this (inches) count as touching.
const float kTouchMargin = 0.5f;

// Whether box a moved by move (and grown by the margin) meets box b; the
// normal from a towards b is the axis along which they lie furthest apart
// now, and gap that distance (negative when they overlap).
bool SweptBoxesMeet(const Vector &aMins, const Vector &aMaxs, const Vector &move, const Vector &bMins,
	const Vector &bMaxs, Vector *normal, float *gap = nullptr)
{
	float bestGap = -1e30f;
	for (int axis = 0; axis < 3; ++axis)
	{
		const float lo = std::min(aMins[axis], aMins[axis] + move[axis]) - kTouchMargin;
		const float hi = std::max(aMaxs[axis], aMaxs[axis] + move[axis]) + kTouchMargin;
		if (hi < bMins[axis] || lo > bMaxs[axis])
			return false;
		const float above = bMins[axis] - aMaxs[axis];  // b beyond a's maximum
		const float below = aMins[axis] - bMaxs[axis];  // b below a's minimum
		const float gap = std::max(above, below);
		if (gap > bestGap)
		{
			bestGap = gap;
			*normal = Vector(0.0f, 0.0f, 0.0f);
			(*normal)[axis] = above >= below ? 1.0f : -1.0f;
		}
	}
	if (gap)
		*gap = bestGap;
	return true;
}

// One axis driven towards the target within its limit; an axis without a
// limit keeps what physics gives it.
float DriveAxis(float distance, float time, float limit, float current)
{
	if (!(limit > 0.0f))
		return current;
	return std::clamp(distance / time, -limit, limit);
}
} // namespace

CPhysicsPlayerController::CPhysicsPlayerController(CPhysicsEnvironment *environment, CPhysicsObject *object)
	: m_pEnvironment(environment)
{
	SetObject(object);
}

CPhysicsPlayerController::~CPhysicsPlayerController()
{
	SetObject(nullptr);
}

void CPhysicsPlayerController::Update(const Vector &position, const Vector &velocity, float secondsToArrival,
	bool onground, IPhysicsObject *ground)
{
	if (!IsFinite(position) || !IsFinite(velocity))
		return;
	m_vecTarget = position;
	m_vecMaxVelocity = Vector(std::fabs(velocity.x), std::fabs(velocity.y), std::fabs(velocity.z));
	m_flTimeLeft = std::isfinite(secondsToArrival) && secondsToArrival > 0.0f ? secondsToArrival : 0.0f;
	m_bHasTarget = true;
	m_bOnGround = onground;
	m_pGround = ground && m_pEnvironment->Owns(ground) && ground != m_pObject ? static_cast<CPhysicsObject *>(ground)
																				: nullptr;
	if (m_pObject)
		m_pObject->Wake();
}

void CPhysicsPlayerController::SetObject(IPhysicsObject *object)
{
	CPhysicsObject *next = object && m_pEnvironment->Owns(object) ? static_cast<CPhysicsObject *>(object) : nullptr;
	if (next == m_pObject)
		return;
	if (m_pObject)
		m_pObject->SetCallbackFlags(m_pObject->GetCallbackFlags() & ~CALLBACK_PLAYER_CONTROLLER);
	m_pObject = next;
	m_nSteps = 0;
	m_bInContact = false;
	m_bDrove = false;
	m_vecLastImpulse = Vector(0.0f, 0.0f, 0.0f);
	if (m_pObject)
		m_pObject->SetCallbackFlags(m_pObject->GetCallbackFlags() | CALLBACK_PLAYER_CONTROLLER);
}

IPhysicsObject *CPhysicsPlayerController::GetObject()
{
	return m_pObject;
}

int CPhysicsPlayerController::GetShadowPosition(Vector *position, QAngle *angles)
{
	if (!m_pObject)
	{
		if (position)
			*position = Vector(0.0f, 0.0f, 0.0f);
		if (angles)
			*angles = QAngle(0.0f, 0.0f, 0.0f);
		return 0;
	}
	m_pObject->GetPosition(position, angles);
	const int steps = m_nSteps;
	m_nSteps = 0;
	return steps;
}

void CPhysicsPlayerController::StepUp(float height)
{
	if (!m_pObject || !std::isfinite(height) || height <= 0.0f)
		return;
	Vector origin;
	QAngle angles;
	m_pObject->GetPosition(&origin, &angles);
	origin.z += height;
	m_pObject->SetPosition(origin, angles, false);
}

void CPhysicsPlayerController::Jump()
{
	m_pGround = nullptr;
	m_bOnGround = false;
}

void CPhysicsPlayerController::GetShadowVelocity(Vector *velocity)
{
	if (m_pObject)
		m_pObject->GetVelocity(velocity, nullptr);
	else
		*velocity = Vector(0.0f, 0.0f, 0.0f);
}

void CPhysicsPlayerController::SetPushMassLimit(float maxPushMass)
{
	m_flPushMassLimit = Limit(maxPushMass);
}

void CPhysicsPlayerController::SetPushSpeedLimit(float maxPushSpeed)
{
	m_flPushSpeedLimit = Limit(maxPushSpeed);
}

void CPhysicsPlayerController::BeforeSubStep(float h)
{
	m_bDrove = false;
	if (!m_pObject || !m_pObject->IsMoveable() || m_pObject->m_bPendingDelete)
		return;
	if (!m_bHasTarget || Dot(m_vecMaxVelocity, m_vecMaxVelocity) <= 0.1f)
		return;

	Vector origin, current;
	m_pObject->GetPosition(&origin, nullptr);
	m_pObject->GetVelocity(&current, nullptr);
	const float time = std::max(m_flTimeLeft, h);
	Vector velocity(DriveAxis(m_vecTarget.x - origin.x, time, m_vecMaxVelocity.x, current.x),
		DriveAxis(m_vecTarget.y - origin.y, time, m_vecMaxVelocity.y, current.y),
		DriveAxis(m_vecTarget.z - origin.z, time, m_vecMaxVelocity.z, current.z));
	if (m_pGround && m_bOnGround)
	{
		Vector carried;
		m_pGround->GetVelocity(&carried, nullptr);
		if (IsFinite(carried))
			velocity = velocity + carried;
	}

	// What it is about to move into this sub-step: too heavy, refused or too
	// fast. Bullet finds contacts only once bodies meet, too late to stop a
	// push, so the shadow's box moved by the step is tested against the
	// boxes of the movable objects near it; the normal is the axis along
	// which the two boxes lie furthest apart now.
	Vector mins, maxs;
	m_pObject->WorldBounds(&mins, &maxs);
	const Vector move = velocity * h;
	for (int i = 0; i < m_pEnvironment->GetObjectCount(); ++i)
	{
		CPhysicsObject *other = const_cast<CPhysicsObject *>(m_pEnvironment->GetObject(i));
		if (other == m_pObject || other == m_pGround || !other->IsMoveable() || other->m_bPendingDelete ||
			!other->IsCollisionEnabled() || other->IsTrigger() || other->IsFluid())
			continue;
		Vector otherMins, otherMaxs;
		other->WorldBounds(&otherMins, &otherMaxs);
		Vector normal(0.0f, 0.0f, 0.0f);
		float gap = 0.0f;
		if (!SweptBoxesMeet(mins, maxs, move, otherMins, otherMaxs, &normal, &gap))
			continue;
		if (!m_pEnvironment->PairCollides(m_pObject, other))
			continue;
		const float into = Dot(velocity, normal);
		if (into <= 0.0f)
			continue;
		const bool pushable = other->GetMass() <= m_flPushMassLimit &&
			(!m_pHandler || m_pHandler->ShouldMoveTo(other, origin + move) != 0);
		// What it may not push it still closes in on, to half the margin.
		const float allowed = pushable ? std::min(into, m_flPushSpeedLimit)
									   : std::clamp((gap - 0.5f * kTouchMargin) / h, 0.0f, into);
		velocity = velocity - normal * (into - allowed);
	}

	m_pObject->SetVelocity(&velocity, nullptr);
	m_vecDriven = velocity;
	m_bDrove = true;
	m_flTimeLeft = std::max(0.0f, m_flTimeLeft - h);
}

void CPhysicsPlayerController::AfterSubStep(float h)
{
	if (!m_pObject || m_pObject->m_bPendingDelete)
		return;
	if (m_pObject->IsActive())
		++m_nSteps;

	m_bInContact = false;
	std::vector<CPhysicsEnvironment::Contact> contacts;
	m_pEnvironment->GatherContacts(m_pObject, contacts);
	for (const CPhysicsEnvironment::Contact &contact : contacts)
		m_bInContact = m_bInContact || contact.m_pOther->IsMoveable();
	if (!m_bInContact)
	{
		// Held at a push limit the shadow rests a hair away from what it
		// presses against, where Bullet sees no contact.
		Vector mins, maxs, normal;
		m_pObject->WorldBounds(&mins, &maxs);
		for (int i = 0; i < m_pEnvironment->GetObjectCount() && !m_bInContact; ++i)
		{
			CPhysicsObject *other = const_cast<CPhysicsObject *>(m_pEnvironment->GetObject(i));
			if (other == m_pObject || !other->IsMoveable() || other->m_bPendingDelete || !other->IsCollisionEnabled() ||
				other->IsTrigger() || other->IsFluid())
				continue;
			Vector otherMins, otherMaxs;
			other->WorldBounds(&otherMins, &otherMaxs);
			m_bInContact = SweptBoxesMeet(mins, maxs, Vector(0.0f, 0.0f, 0.0f), otherMins, otherMaxs, &normal) &&
				m_pEnvironment->PairCollides(m_pObject, other);
		}
	}

	if (!m_bDrove)
	{
		m_vecLastImpulse = Vector(0.0f, 0.0f, 0.0f);
		return;
	}
	Vector velocity, gravity;
	m_pObject->GetVelocity(&velocity, nullptr);
	m_pEnvironment->GetGravity(&gravity);
	m_vecLastImpulse = velocity - m_vecDriven - gravity * h;
}

void CPhysicsPlayerController::ObjectGone(const IPhysicsObject *object)
{
	if (object == m_pGround)
		m_pGround = nullptr;
	if (object == m_pObject)
	{
		m_pObject = nullptr;
		m_nSteps = 0;
		m_bInContact = false;
		m_bDrove = false;
	}
}
