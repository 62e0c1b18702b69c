// The rules of a shadow controller, one copy for every physics object that
// has one: the host's physics objects (over Bullet) and the stand-in
// physics of the tests keep their shadow state in this record, so that
// both take limits and targets the same way.
//
// A shadow is moved towards its target rather than by forces: each step the
// object gets the velocity that reaches the target by the target time (at
// the latest by the end of that step), within the speed limits. The caller
// applies the velocity in its own units. A shadow given a teleport distance
// that finds itself farther than that from its target is put on the target
// at once, at rest, instead. A shadow teleported elsewhere (SetPosition as a
// teleport) keeps the place it was put in: its target moves there with it,
// to be held until the next target, instead of drawing it back to where it
// was told to go before (a pusher placed at spawn, or moved by a teleport
// while it stands still, would otherwise be pulled back to its old target).
//
// Bad input: a negative or not finite speed limit counts as 0 (a speed can
// be no less, and a NaN limit would lift it); a target that is not finite is
// refused (the old one stays); a time offset that is negative or not finite
// means "at once"; a teleport distance that is not a positive number means
// "never".
#pragma once

#include <algorithm>
#include <cmath>

#include "tier1/vector.h"

struct ShadowControl
{
	bool m_bShadow = false;     // the object is a shadow
	bool m_bHasTarget = false;  // a target was given since it became one
	bool m_bAllowTranslation = false;
	bool m_bAllowRotation = false;
	bool m_bPhysicallyControlled = false;  // driven by its owner's physics (SetPhysicallyControlled)
	float m_flMaxSpeed = 0.0f;        // inches per second
	float m_flMaxAngularSpeed = 0.0f; // degrees per second
	Vector m_vecTarget{0.0f, 0.0f, 0.0f};
	QAngle m_angTarget{0.0f, 0.0f, 0.0f};
	float m_flTimeLeft = 0.0f; // seconds until the target is to be reached
	float m_flTeleportDistance = 0.0f; // inches; 0: never teleports

	static float SpeedLimit(float limit) { return std::isfinite(limit) && limit > 0.0f ? limit : 0.0f; }

	// The object becomes a shadow with these limits (its target, if any,
	// stays).
	void Set(float maxSpeed, float maxAngularSpeed, bool allowTranslation, bool allowRotation)
	{
		m_bShadow = true;
		m_flMaxSpeed = SpeedLimit(maxSpeed);
		m_flMaxAngularSpeed = SpeedLimit(maxAngularSpeed);
		m_bAllowTranslation = allowTranslation;
		m_bAllowRotation = allowRotation;
	}

	// A new target, to be reached in timeOffset seconds. False, with nothing
	// changed, when the object is no shadow or the target is not finite.
	bool Update(const Vector &origin, const QAngle &angles, float timeOffset)
	{
		if (!m_bShadow || !IsFiniteTriple(origin.x, origin.y, origin.z) || !IsFiniteTriple(angles.x, angles.y, angles.z))
			return false;
		m_vecTarget = origin;
		m_angTarget = angles;
		m_flTimeLeft = std::isfinite(timeOffset) && timeOffset > 0.0f ? timeOffset : 0.0f;
		m_bHasTarget = true;
		return true;
	}

	// The object was teleported to this placement: a shadow with a target
	// holds it from now on (reached at once). Nothing changes for an object
	// that is no shadow or has no target yet; a position or angles that are
	// not finite leave that part of the target as it was.
	void Teleported(const Vector &origin, const QAngle &angles)
	{
		if (!m_bShadow || !m_bHasTarget)
			return;
		if (IsFiniteTriple(origin.x, origin.y, origin.z))
			m_vecTarget = origin;
		if (IsFiniteTriple(angles.x, angles.y, angles.z))
			m_angTarget = angles;
		m_flTimeLeft = 0.0f;
	}

	// No shadow any more; the target and the physical control go with it.
	void Remove()
	{
		m_bShadow = false;
		m_bHasTarget = false;
		m_bPhysicallyControlled = false;
	}

	// Beyond this distance from its target the shadow is put there at once;
	// a distance that is not a positive number turns teleporting off.
	void SetTeleportDistance(float distance)
	{
		m_flTeleportDistance = std::isfinite(distance) && distance > 0.0f ? distance : 0.0f;
	}
	// Whether a shadow at the position is put straight on its target.
	bool TeleportsFrom(const Vector &position) const
	{
		if (!m_bHasTarget || m_flTeleportDistance <= 0.0f)
			return false;
		const Vector d = m_vecTarget - position;
		return d.x * d.x + d.y * d.y + d.z * d.z > m_flTeleportDistance * m_flTeleportDistance;
	}
	// Collisions may push it off its way, or its owner's physics drives it.
	bool IsPhysicallyControlled() const { return m_bAllowTranslation || m_bAllowRotation || m_bPhysicallyControlled; }

	// The time a step of h seconds aims to reach the target in.
	float StepTime(float h) const { return std::max(m_flTimeLeft, h); }
	// After a step of h seconds.
	void Advance(float h) { m_flTimeLeft = std::max(0.0f, m_flTimeLeft - h); }

	// The target placement; without one, the object's own (given).
	void GetTarget(const Vector &origin, const QAngle &angles, Vector *outOrigin, QAngle *outAngles) const
	{
		if (outOrigin)
			*outOrigin = m_bHasTarget ? m_vecTarget : origin;
		if (outAngles)
			*outAngles = m_bHasTarget ? m_angTarget : angles;
	}

private:
	static bool IsFiniteTriple(float a, float b, float c)
	{
		return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
	}
};
