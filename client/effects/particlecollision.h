// Cheap particle collision. Instead of tracing every particle every frame an
// effect probes the world once along a few ballistic arcs from its origin and
// caches up to six planes those probes hit; afterwards each particle's move is
// tested against the cached planes only, and a crossing is confirmed with one
// real trace (contents mask 0x400B, no entity passed over, group 0). The same
// object applies gravity, lets particles come to rest on floors (normal z at
// least 0.5, falling at most 48 units a second) and bounces them off
// everything else with a random damping. Without a cached plane particles
// fall under gravity and pass through walls.
#pragma once

#include "tier1/vector.h"

struct CTraceResult;

class CBaseSimpleCollision
{
public:
	static constexpr int kMaxPlanes = 6;
	static constexpr unsigned int kCollisionMask = 0x400B;

	CBaseSimpleCollision() { ClearPlanes(); }

	// The six axis probes (+x, -x, +y, -y, +z, -z).
	virtual void ProbeAllAxes(const Vector &origin, float speed, float gravity);
	// The first cached plane the move crosses: the trace's end, fraction
	// (less 0.01) and plane; with skipWorldCheck false and a fraction below 1
	// a real trace replaces it. No plane crossed: fraction 1, no hit.
	virtual void TraceAgainstPlanes(const Vector &start, const Vector &end, CTraceResult *trace,
		bool skipWorldCheck);
	// Up to eight quarter-second steps of a ballistic arc; the first hit's
	// plane is cached.
	virtual void ProbeDirection(const Vector &origin, const Vector &direction, float speed, float gravity);
	// A plane already cached, or a seventh one, is ignored.
	virtual void AddPlane(const Vector &normal, float distance);

	void ClearPlanes();
	int GetPlaneCount() const { return m_nActivePlanes; }
	void GetPlane(int index, Vector &normal, float &distance) const
	{
		normal = m_Planes[index].m_Normal;
		distance = m_Planes[index].m_flDistance;
	}

protected:
	struct CachedPlane
	{
		Vector m_Normal;
		float m_flDistance;
	};
	CachedPlane m_Planes[kMaxPlanes];
	int m_nActivePlanes = 0;
};

class CParticleCollision : public CBaseSimpleCollision
{
public:
	// Stores gravity and damping, empties the cache and probes with the mean
	// speed: along the direction and both ways along its right vector, or
	// along the six axes without a direction.
	virtual void Setup(const Vector &origin, const Vector *direction, float spread, float minSpeed, float maxSpeed,
		float gravity, float damping);
	// Moves the particle one step. False for a particle at rest (zero
	// velocity: it never moves again), that came to rest now or that hit
	// nothing; true when it bounced.
	virtual bool MoveParticle(Vector &position, Vector &velocity, float *rollSpeed, float frameTime,
		CTraceResult *trace);

	float GetGravity() const { return m_flGravity; }
	// The gravity and bounce damping the moves use (effects set them
	// without probing when they need no planes).
	void SetGravity(float gravity) { m_flGravity = gravity; }
	void SetDamping(float damping) { m_flCollisionDampen = damping; }
	float GetDamping() const { return m_flCollisionDampen; }

private:
	float m_flGravity = 800.0f;
	float m_flCollisionDampen = 0.5f;
};
