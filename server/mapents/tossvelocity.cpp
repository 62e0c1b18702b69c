#include "server/mapents/tossvelocity.h"

#include <algorithm>
#include <cmath>

#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "game_shared/util/traces.h"
#include "engine/icvar.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "server/core/entity/baseentity.h"
#include "server/core/util/debugdraw.h"
#include "vstdlib/random.h"

// How far the apex may rise above the midpoint, and how far it stays under
// a ceiling.
static const float kMaxApexRise = 300.0f;
static const float kCeilingClearance = 15.0f;
// The highest target a lob reaches above its start.
static const float kMaxTargetRise = 500.0f;
// The shortest rise to the apex, in seconds.
static const float kMinRiseTime = 0.1f;
// What blocks a throw's path, and a look.
static const unsigned int kThrowStartMask = 0x0200400B;
static const unsigned int kThrowEndMask = 0x400B;
static const unsigned int kSightMask = 0x4081;
static const int kSightTries = 5;

extern ConVar r_visualizetraces;

static float ScaledGravity(float gravityScale)
{
	ConVar *gravityVar = g_pCVar ? g_pCVar->FindVar("sv_gravity") : nullptr;
	return (gravityVar ? gravityVar->GetFloat() : 600.0f) * gravityScale;
}

Vector ComputeTossVelocity(CBaseEntity *thrower, const Vector &start, const Vector &target, float arcLimit,
	float gravityScale)
{
	const Vector none(0.0f, 0.0f, 0.0f);
	if (target.z - start.z > kMaxTargetRise)
		return none;
	const float gravity = ScaledGravity(gravityScale);
	if (!(gravity > 0.0f))
		return none;

	const Vector midpoint = start + (target - start) * 0.5f;
	Vector apex = midpoint + Vector(0.0f, 0.0f, kMaxApexRise);
	CTraceResult trace;
	UTIL_TraceLineIgnore(midpoint, apex, MASK_SOLID_BRUSHONLY, thrower, 0, &trace);
	if (trace.m_flFraction < 1.0f)
		apex.z = trace.m_vecEnd.z - kCeilingClearance;
	if (arcLimit != -1.0f)
	{
		const float distance = VectorLength(target - start);
		apex.z = std::min(apex.z, std::max(start.z, target.z) + distance * arcLimit);
	}

	const float rise = apex.z - start.z;
	const float fall = apex.z - target.z;
	if (rise <= 0.0f || fall < 0.0f)
		return none;
	const float riseTime = std::sqrt(rise / (0.5f * gravity));
	if (riseTime < kMinRiseTime)
		return none;
	const float fallTime = std::sqrt(fall / (0.5f * gravity));

	Vector velocity = (target - start) * (1.0f / (riseTime + fallTime));
	velocity.z = gravity * riseTime;
	return velocity;
}

Vector ThrowVelocity(CBaseEntity *thrower, const Vector &start, const Vector &target, float speed,
	float gravityScale, const Vector *hullMins, const Vector *hullMaxs)
{
	const Vector none(0.0f, 0.0f, 0.0f);
	const float gravity = ScaledGravity(gravityScale);
	const Vector offset = target - start;
	const float distance = VectorLength(offset);
	if (!(speed > 0.0f) || !(distance > 0.0f) || !(gravity > 0.0f) || !std::isfinite(distance / speed))
		return none;
	const float time = distance / speed;
	Vector velocity = offset * (1.0f / time);
	velocity.z += gravity * time * 0.5f;

	Vector apex = start + offset * 0.5f;
	const float half = time * 0.5f;
	apex.z += 0.5f * gravity * half * half;

	CTraceResult trace;
	UTIL_TraceLineIgnore(start, apex, kThrowStartMask, thrower, 0, &trace);
	if (trace.m_flFraction != 1.0f)
		return none;
	UTIL_TraceLineIgnore(target, apex, kThrowEndMask, thrower, 0, &trace);
	if (trace.m_flFraction != 1.0f)
		return none;
	if (hullMins && hullMaxs)
	{
		UTIL_TraceHullIgnore(start, apex, *hullMins, *hullMaxs, kThrowStartMask, thrower, 0, &trace);
		if (trace.m_flFraction != 1.0f)
			return none;
	}
	return velocity;
}

bool BoxVisibleFrom(CBaseEntity *looker, CBaseEntity *target, Vector *visiblePoint, float margin)
{
	if (!looker || !target)
		return false;
	// Water is a wall between eyes under it and a target above it, and back.
	if (looker->m_nWaterLevel == 3 && target->m_nWaterLevel == 0)
		return false;
	if (looker->m_nWaterLevel != 3 && target->m_nWaterLevel == 3)
		return false;

	const Vector eye = looker->GetEyePoint();
	const Vector origin = target->CurrentAbsOrigin();
	const Vector mins = target->CollisionProp()->BoxMins();
	const Vector maxs = target->CollisionProp()->BoxMaxs();
	for (int i = 0; i < kSightTries; ++i)
	{
		Vector point;
		for (int axis = 0; axis < 3; ++axis)
			point[axis] = origin[axis] + RandomFloat(mins[axis] + margin, maxs[axis] - margin);
		CTraceResult trace;
		UTIL_TraceLineIgnore(eye, point, kSightMask, looker, 0, &trace);
		if (r_visualizetraces.GetInt() != 0)
			DebugDraw::Line(eye, trace.m_vecEnd, 255, 0, 0, true, -1.0f);
		if (trace.m_flFraction == 1.0f)
		{
			if (visiblePoint)
				*visiblePoint = point;
			return true;
		}
	}
	return false;
}
