/*
 * Pulls displacement terrain toward an entity, either in one go or spread over time.
 * InputBeginMorph fixes the direction, depth and time span, then starts MorphThink, which reruns
 * until the time is up and removes the entity. m_iIterations holds the whole units already
 * applied, so a think sends just the difference.
 */
#include "server/effects/terrainmorph.h"

#include <algorithm>
#include <cmath>

#include "engine/contents.h"
#include "engine/iengineserver.h"
#include "game_shared/util/traces.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/terrainmod.h"
#include "tier1/matrix3x4.h"

REGISTER_ENTITY_FACTORY(env_terrainmorph, CTerrainMorph);
REGISTER_ENTITY_FACTORY(tectonic, CTerrainMorph);

namespace
{
constexpr float kMinRadius = 1.0f;
constexpr float kMaxRadius = 1000.0f;
} // namespace

BEGIN_DATADESC(CTerrainMorph)
	DEFINE_FUNCTION(MorphThink),
	DEFINE_INPUTFUNC(FIELD_VOID, "BeginMorph", InputBeginMorph),
	DEFINE_KEYFIELD(m_Params.m_flDuration, FIELD_FLOAT, "duration"),
	DEFINE_KEYFIELD(m_Params.m_flStartRadius, FIELD_FLOAT, "startradius"),
	DEFINE_KEYFIELD(m_Params.m_flGoalRadius, FIELD_FLOAT, "goalradius"),
	DEFINE_KEYFIELD(m_Params.m_flFraction, FIELD_FLOAT, "fraction"),
	DEFINE_FIELD(m_iIterations, FIELD_INTEGER),
END_DATADESC()

void CTerrainMorph::InputBeginMorph(inputdata_t &)
{
	const float now = gpGlobals->m_flCurTime;
	m_Params.m_flStartTime = now;
	m_Params.m_flEndTime = now + m_Params.m_flDuration;
	AnglesToForward(CurrentAbsAngles(), m_Params.m_vecDirection);
	m_Params.m_flRadius = m_Params.m_flStartRadius;

	const Vector origin = CurrentAbsOrigin();
	CTraceResult trace;
	// Traces backwards from the facing to find the ground behind the entity. Ground 200 units away
	// with a fraction of 0.5 gives a depth of 100; with no hit the full 4096 counts as the
	// distance.
	UTIL_TraceLineIgnore(origin, origin - m_Params.m_vecDirection * kProbeLength, MASK_BLOCKLOS, this,
		COLLISION_GROUP_NONE, &trace);
	m_Params.m_flDepth = (trace.m_vecEnd - trace.m_vecStart).Length() * m_Params.m_flFraction;

	SetThinkContext(static_cast<BASEPTR>(&CTerrainMorph::MorphThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime);
	m_iIterations = 0;
}

float CTerrainMorph::Progress() const
{
	// No duration to spread the morph over: all of it at once.
	if (!(m_Params.m_flDuration > 0.0f))
		return 1.0f;
	const float f = (gpGlobals->m_flCurTime - m_Params.m_flStartTime) / m_Params.m_flDuration;
	return std::clamp(f, 0.0f, 1.0f);
}

void CTerrainMorph::Apply(float radius, float strength)
{
	TerrainModParams params = {};
	params.m_vCenter = CurrentAbsOrigin();
	params.m_vNormal = m_Params.m_vecDirection;
	params.m_Flags = TMOD_FLAG_SUCKTONORMAL;
	// Both the instant and the gradual path pass through this clamp.
	params.m_flRadius = std::clamp(radius, kMinRadius, kMaxRadius);
	params.m_flStrength = strength;
	ApplyTerrainModification(TMOD_SUCKTONORMAL, params);
}

void CTerrainMorph::MorphThink()
{
	if (m_spawnflags & SF_TERRAINMORPH_INSTANT)
	{
		Apply(m_Params.m_flRadius, m_Params.m_flDepth);
		UTIL_RemoveEntity(this);
		return;
	}

	const float f = Progress();
	// Counts whole units due by now: depth 10 at 0.25 gives 2, and with 1 already applied the step
	// is 1. The remainder waits for later thinks. A non-finite or huge total counts as 0, as
	// converting it to int would be undefined.
	const float whole = std::floor(f * m_Params.m_flDepth);
	const int step = (std::isfinite(whole) && whole < 2.0e9f ? static_cast<int>(whole) : 0) - m_iIterations;
	if (step > 0)
	{
		// Start radius 100 and goal 500 at 0.25 give 200.
		Apply(f * m_Params.m_flGoalRadius + (1.0f - f) * m_Params.m_flStartRadius, static_cast<float>(step));
		m_iIterations += step;
	}

	const float now = gpGlobals->m_flCurTime;
	// Tested after the step above, so a late think still applies what is left before removal.
	if (now > m_Params.m_flEndTime || !(m_Params.m_flDuration > 0.0f))
	{
		SetThinkContext(nullptr, 0.0f, nullptr);
		UTIL_RemoveEntity(this);
		return;
	}
	ScheduleThink(now + kThinkInterval);
}
