/*
 * Bounces particles off planes found ahead of time by a few world traces. Setup empties the plane
 * cache and fires the probes, whose first hits go through AddPlane; MoveParticle then tests each
 * step against the cache and traces the world only when the cache reports a crossing. Setup has to
 * run before any move that should collide, since an empty cache skips the collision branch.
 */
#include "client/effects/particlecollision.h"

#include <cmath>

#include "client/effects/particlemgr.h"
#include "engine/ienginetrace.h"
#include "game_shared/util/traces.h"
#include "tier1/matrix3x4.h"

namespace
{
void TraceWorldLine(const Vector &start, const Vector &end, CTraceResult *trace)
{
	UTIL_TraceLineIgnore(start, end, CBaseSimpleCollision::kCollisionMask, nullptr, 0, trace);
}
} // namespace

void CBaseSimpleCollision::ClearPlanes()
{
	for (CachedPlane &plane : m_Planes)
	{
		plane.m_Normal.Init(0, 0, 0);
		plane.m_flDistance = -1.0f;
	}
	m_nActivePlanes = 0;
}

void CBaseSimpleCollision::ProbeAllAxes(const Vector &origin, float speed, float gravity)
{
	static const Vector kAxes[6] = {Vector(1, 0, 0), Vector(-1, 0, 0), Vector(0, 1, 0), Vector(0, -1, 0),
		Vector(0, 0, 1), Vector(0, 0, -1)};
	for (const Vector &axis : kAxes)
		ProbeDirection(origin, axis, speed, gravity);
}

void CBaseSimpleCollision::ProbeDirection(const Vector &origin, const Vector &direction, float speed, float gravity)
{
	const Vector step = direction * (speed * 0.25f);
	const float g = gravity * 0.25f;
	Vector start = origin;
	// Each segment starts where the last one ended, and the drop grows with every step: with
	// gravity 800 the first (t 0.25) ends 6.25 units lower than a straight step, the eighth (t 2)
	// 400 units.
	for (int h = 1; h <= 8; ++h)
	{
		Vector end = start + step;
		const float t = 0.25f * static_cast<float>(h);
		end.z -= 0.5f * t * t * g;
		CTraceResult trace;
		TraceWorldLine(start, end, &trace);
		if (trace.m_flFraction != 1.0f)
		{
			AddPlane(trace.m_Plane.normal, trace.m_Plane.dist);
			return;
		}
		start = end;
	}
}

void CBaseSimpleCollision::AddPlane(const Vector &normal, float distance)
{
	for (int i = 0; i < m_nActivePlanes; ++i)
	{
		if (m_Planes[i].m_Normal == normal && m_Planes[i].m_flDistance == distance)
			return;
	}
	if (m_nActivePlanes >= kMaxPlanes)
		return;
	m_Planes[m_nActivePlanes].m_Normal = normal;
	m_Planes[m_nActivePlanes].m_flDistance = distance;
	++m_nActivePlanes;
}

void CBaseSimpleCollision::TraceAgainstPlanes(const Vector &start, const Vector &end, CTraceResult *trace,
	bool skipWorldCheck)
{
	for (int i = 0; i < m_nActivePlanes; ++i)
	{
		const Vector &normal = m_Planes[i].m_Normal;
		const float d1 = DotProduct(start, normal) - m_Planes[i].m_flDistance;
		const float d2 = DotProduct(end, normal) - m_Planes[i].m_flDistance;
		// Distances are measured along the normal. With d1 = 3 and d2 = -1 the move crosses: f is
		// 0.75 and the reported fraction 0.74. A start more than 0.01 behind the plane is passed
		// over, and the first match in cache order wins, not the nearest.
		if (d1 < -0.01f || (d1 > 0.01f) == (d2 > 0.01f))
			continue;
		const float f = d1 / (d1 - d2);
		trace->m_vecEnd = start + (end - start) * f;
		trace->m_flFraction = f - 0.01f;
		trace->m_Plane.normal = normal;
		trace->m_Plane.dist = m_Planes[i].m_flDistance;
		if (!skipWorldCheck && trace->m_flFraction < 1.0f)
			TraceWorldLine(start, end, trace);
		return;
	}
	trace->m_Plane.normal.Init(0, 0, 0);
	trace->m_Plane.dist = 0.0f;
	trace->m_flFraction = 1.0f;
	trace->m_bAllSolid = trace->m_bStartSolid = false;
	trace->m_pEnt = nullptr;
}

void CParticleCollision::Setup(const Vector &origin, const Vector *direction, float spread, float minSpeed,
	float maxSpeed, float gravity, float damping)
{
	m_flGravity = gravity;
	m_flCollisionDampen = damping;
	ClearPlanes();
	const float speed = (minSpeed + maxSpeed) * 0.5f;
	if (!direction)
	{
		ProbeAllAxes(origin, speed, gravity);
		return;
	}
	QAngle angles;
	DirectionToAngles(*direction, angles);
	Vector right;
	AnglesToVectors(angles, nullptr, &right, nullptr);
	ProbeDirection(origin, *direction, speed, gravity);
	ProbeDirection(origin, right, speed, gravity);
	ProbeDirection(origin, -right, speed, gravity);
}

bool CParticleCollision::MoveParticle(Vector &position, Vector &velocity, float *rollSpeed, float frameTime,
	CTraceResult *trace)
{
	// Tested before gravity is added; otherwise a particle at rest would start falling again.
	if (velocity.x == 0.0f && velocity.y == 0.0f && velocity.z == 0.0f)
		return false;
	velocity.z -= frameTime * m_flGravity;
	const Vector end = position + velocity * frameTime;
	if (m_nActivePlanes > 0)
	{
		TraceAgainstPlanes(position, end, trace, true);
		if (trace->m_flFraction != 1.0f)
		{
			// A cached plane has no edges, so the crossing may lie beyond the real surface. This
			// trace decides and overwrites the cached result.
			TraceWorldLine(position, end, trace);
			const float f = trace->m_flFraction;
			if (f != 1.0f)
			{
				const Vector &normal = trace->m_Plane.normal;
				// Stops a hundredth of the step short of the hit, so the next move starts in front
				// of the surface.
				position += velocity * (frameTime * (f - 0.01f));
				if (normal.z >= 0.5f && std::fabs(velocity.z) <= 48.0f)
				{
					velocity.Init(0, 0, 0);
					if (rollSpeed)
						*rollSpeed = 0.0f;
					return false;
				}
				// Mirrors the velocity about the plane: falling at 100 onto a level floor adds
				// 200, giving 100 upwards, which a damping of 0.5 then scales to between 40 and
				// 60.
				velocity += normal * (-2.0f * DotProduct(normal, velocity));
				velocity = velocity * ParticleRandomFloat(m_flCollisionDampen - 0.1f, m_flCollisionDampen + 0.1f);
				if (rollSpeed)
					*rollSpeed *= -0.25f;
				return true;
			}
		}
	}
	position = end;
	return false;
}
