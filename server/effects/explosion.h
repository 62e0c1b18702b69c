// Explosions made by code: a blast at a point with an owner, a magnitude, a
// radius and spawn flags. The explosion entity itself is not built yet: each
// request is recorded (ExplosionRequests) so that callers and tests can see
// what would have gone off.
#pragma once

#include <vector>

#include "server/core/entity/baseentity.h"
#include "tier1/vector.h"

class CBaseEntity;

struct ExplosionRequest
{
	Vector centre;
	QAngle angles;
	CHandle<CBaseEntity> owner;
	int magnitude;
	int radius;
	int spawnflags;
	float force;
	CHandle<CBaseEntity> inflictor;
};

// Full form.
void CreateExplosion(const Vector &centre, const QAngle &angles, CBaseEntity *owner, int magnitude, int radius,
	int spawnflags, float force, CBaseEntity *inflictor);
// Short form: spawn flags 0x428, plus 0x1 without damage, 0x2000 for a
// surface-only blast and 0x40 for a silent one; no inflictor.
void CreateExplosion(const Vector &centre, const QAngle &angles, CBaseEntity *owner, int magnitude, int radius,
	bool doDamage, float force, bool surfaceOnly, bool silent);

// A magnitude or radius as a whole number: a value outside the int range is
// clamped to it and one that is not a number is 0.
int ExplosionWholeNumber(float value);

// The requests made since the last clear, oldest first.
const std::vector<ExplosionRequest> &ExplosionRequests();
void ClearExplosionRequests();
