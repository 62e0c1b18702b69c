#include "server/effects/explosion.h"

#include <cmath>

namespace
{
std::vector<ExplosionRequest> g_ExplosionRequests;
// At most this many are kept: a long run forgets the oldest.
const size_t MAX_EXPLOSION_REQUESTS = 256;
} // namespace

void CreateExplosion(const Vector &centre, const QAngle &angles, CBaseEntity *owner, int magnitude, int radius,
	int spawnflags, float force, CBaseEntity *inflictor)
{
	if (g_ExplosionRequests.size() >= MAX_EXPLOSION_REQUESTS)
		g_ExplosionRequests.erase(g_ExplosionRequests.begin());
	ExplosionRequest request;
	request.centre = centre;
	request.angles = angles;
	request.owner = owner;
	request.magnitude = magnitude;
	request.radius = radius;
	request.spawnflags = spawnflags;
	request.force = force;
	request.inflictor = inflictor;
	g_ExplosionRequests.push_back(request);
}

void CreateExplosion(const Vector &centre, const QAngle &angles, CBaseEntity *owner, int magnitude, int radius,
	bool doDamage, float force, bool surfaceOnly, bool silent)
{
	int spawnflags = 0x428;
	if (!doDamage)
		spawnflags |= 0x1;
	if (surfaceOnly)
		spawnflags |= 0x2000;
	if (silent)
		spawnflags |= 0x40;
	CreateExplosion(centre, angles, owner, magnitude, radius, spawnflags, force, nullptr);
}

int ExplosionWholeNumber(float value)
{
	if (std::isnan(value))
		return 0;
	// The largest float below 2^31 and the smallest one at -2^31.
	if (value >= 2147483520.0f)
		return 2147483520;
	if (value <= -2147483648.0f)
		return -2147483647 - 1;
	return static_cast<int>(value);
}

const std::vector<ExplosionRequest> &ExplosionRequests()
{
	return g_ExplosionRequests;
}

void ClearExplosionRequests()
{
	g_ExplosionRequests.clear();
}
