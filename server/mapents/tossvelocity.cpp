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
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

// How far the apex may rise above the midpoint, and how far it stays under
// a ceiling.
static const float kMaxApexRise = 300.0f;
static const float kCeilingClearance = 15.0f;
// The highest target a lob reaches above its start.
static const float kMaxTargetRise = 500.0f;
// The shortest rise to the apex, in seconds.
static const float kMinRiseTime = 0.1f;
// What blocks a toss's path.
static const unsigned int kTossStartMask = CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_MOVEABLE | CONTENTS_MONSTER;
static const unsigned int kTossEndMask = CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_MOVEABLE;
static const int kSightTries = 5;

extern ConVar r_visualizetraces;

// Whether the flight is clear: a line from the start to the apex, one from
// the target to it, and (with hull bounds) the box swept from the start.
static bool FlightIsClear(CBaseEntity *thrower, const Vector &start, const Vector &target, const Vector &apex,
	unsigned int startMask, unsigned int targetMask, const Vector *hullMins, const Vector *hullMaxs)
{
	CTraceResult trace;
	UTIL_TraceLineIgnore(start, apex, startMask, thrower, 0, &trace);
	if (trace.m_flFraction != 1.0f)
		return false;
	UTIL_TraceLineIgnore(target, apex, targetMask, thrower, 0, &trace);
	if (trace.m_flFraction != 1.0f)
		return false;
	if (hullMins && hullMaxs)
	{
		UTIL_TraceHullIgnore(start, apex, *hullMins, *hullMaxs, startMask, thrower, 0, &trace);
		if (trace.m_flFraction != 1.0f)
			return false;
	}
	return true;
}

static float ScaledGravity(float gravityScale)
{
	ConVar *gravityVar = g_pCVar ? g_pCVar->FindVar("sv_gravity") : nullptr;
	return (gravityVar ? gravityVar->GetFloat() : 600.0f) * gravityScale;
}

Vector TossVelocity(CBaseEntity *thrower, const Vector &start, const Vector &target, float arcLimit,
	float gravityScale, bool randomise, const Vector *hullMins, const Vector *hullMaxs)
{
	const Vector none(0.0f, 0.0f, 0.0f);
	const float gravity = ScaledGravity(gravityScale);
	if (target.z - start.z > kMaxTargetRise)
		return none;
	if (!(gravity > 0.0f))
		return none;

	// A loose aim: the target moved sideways, then along the facing.
	Vector end = target;
	if (randomise && thrower)
	{
		Vector forward, right;
		AnglesToVectors(thrower->GetLocalAngles(), &forward, &right, nullptr);
		end = end + right * (RandomFloat(-8.0f, 8.0f) + RandomFloat(-16.0f, 16.0f));
		end = end + forward * (RandomFloat(-8.0f, 8.0f) + RandomFloat(-16.0f, 16.0f));
	}

	const Vector midpoint = start + (end - start) * 0.5f;
	Vector apex = midpoint + Vector(0.0f, 0.0f, kMaxApexRise);
	CTraceResult trace;
	UTIL_TraceLineIgnore(midpoint, apex, MASK_SOLID_BRUSHONLY, thrower, 0, &trace);
	if (trace.m_flFraction < 1.0f)
		apex.z = trace.m_vecEnd.z - kCeilingClearance;
	if (arcLimit != -1.0f)
	{
		const float distance = VectorLength(end - start);
		apex.z = std::min(apex.z, std::max(start.z, end.z) + distance * arcLimit);
	}

	const float rise = apex.z - start.z;
	const float fall = apex.z - end.z;
	if (rise <= 0.0f || fall < 0.0f)
		return none;
	const float riseTime = std::sqrt(rise / (0.5f * gravity));
	if (riseTime < kMinRiseTime)
		return none;
	const float fallTime = std::sqrt(fall / (0.5f * gravity));

	Vector velocity = (end - start) * (1.0f / (riseTime + fallTime));
	velocity.z = gravity * riseTime;

	// The path: up from the start, down to the end, and the object's box on
	// the way up.
	Vector apexPoint = start + velocity * riseTime;
	apexPoint.z = apex.z;
	if (!FlightIsClear(thrower, start, end, apexPoint, kTossStartMask, kTossEndMask, hullMins, hullMaxs))
		return none;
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

	if (!FlightIsClear(thrower, start, target, apex, MASK_SOLID_BASE, MASK_SOLID_BRUSHONLY, hullMins, hullMaxs))
		return none;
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
		UTIL_TraceLineIgnore(eye, point, MASK_BLOCKLOS, looker, 0, &trace);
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
