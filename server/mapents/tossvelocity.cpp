#include "server/mapents/tossvelocity.h"

#include <algorithm>
#include <cmath>

#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "game_shared/util/traces.h"
#include "engine/icvar.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

// How far the apex may rise above the midpoint, and how far it stays under
// a ceiling.
static const float kMaxApexRise = 300.0f;
static const float kCeilingClearance = 15.0f;
// The highest target a lob reaches above its start.
static const float kMaxTargetRise = 500.0f;
// The shortest rise to the apex, in seconds.
static const float kMinRiseTime = 0.1f;

Vector ComputeTossVelocity(CBaseEntity *thrower, const Vector &start, const Vector &target, float arcLimit,
	float gravityScale)
{
	const Vector none(0.0f, 0.0f, 0.0f);
	if (target.z - start.z > kMaxTargetRise)
		return none;
	ConVar *gravityVar = g_pCVar ? g_pCVar->FindVar("sv_gravity") : nullptr;
	const float gravity = (gravityVar ? gravityVar->GetFloat() : 600.0f) * gravityScale;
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
