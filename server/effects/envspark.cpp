/*
 * Produces bursts of sparks from a think function that schedules its own next run after a random
 * wait. The inputs work by changing the think function or its time, and one of them calls the
 * think directly for a single burst. The burst itself is a free function that uses nothing of the
 * entity but its sound, so other code can share it.
 */
#include "server/effects/envspark.h"

#include "engine/ienginerandom.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/effects/effectsserver.h"
#include "server/effects/tempentssystem.h"
#include "tier1/matrix3x4.h"

REGISTER_ENTITY_FACTORY(env_spark, CEnvSpark);

BEGIN_DATADESC(CEnvSpark)
	DEFINE_KEYFIELD(m_flDelay, FIELD_FLOAT, "MaxDelay"),
	DEFINE_FIELD(m_nGlowSpriteIndex, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_nMagnitude, FIELD_INTEGER, "Magnitude"),
	DEFINE_KEYFIELD(m_nTrailLength, FIELD_INTEGER, "TrailLength"),
	DEFINE_FUNCTION(SparkThink),
	DEFINE_INPUTFUNC(FIELD_VOID, "StartSpark", InputStartSpark),
	DEFINE_INPUTFUNC(FIELD_VOID, "StopSpark", InputStopSpark),
	DEFINE_INPUTFUNC(FIELD_VOID, "ToggleSpark", InputToggleSpark),
	DEFINE_INPUTFUNC(FIELD_VOID, "SparkOnce", InputSparkOnce),
	DEFINE_OUTPUT(m_OnSpark, "OnSpark"),
END_DATADESC()

namespace
{
constexpr float kBurstInterval = 0.1f;
constexpr float kFirstBurstSpread = 1.5f;

float RandomSeconds(float high)
{
	// Without a random stream the wait is 0, so bursts come at the fixed interval.
	return random_stream ? random_stream->RandomFloat(0.0f, high) : 0.0f;
}
} // namespace

void MakeSparkBurst(CBaseEntity *entity, const Vector &position, int magnitude, int trailLength, bool playSound,
	const Vector *direction)
{
	CEffectsServer::GetInstance()->Sparks(position, magnitude, trailLength, direction);
	if (playSound && entity)
		entity->EmitSound("DoSpark");
}

void CEnvSpark::SpawnEntity()
{
	SetThinkContext(nullptr, 0.0f, nullptr);
	SetUse(nullptr);
	if (m_spawnflags & SF_SPARK_START_ON)
		SetThinkContext(static_cast<BASEPTR>(&CEnvSpark::SparkThink), 0.0f, nullptr);
	// The first burst comes 0.1 to 1.6 seconds after spawning, whatever the "MaxDelay" key says,
	// so that sparks spawned together do not fire in step.
	ScheduleThink(gpGlobals->m_flCurTime + kBurstInterval + RandomSeconds(kFirstBurstSpread));
	// SparkThink uses this as the upper end of a random range that begins at 0, so it must not be
	// negative.
	if (m_flDelay < 0.0f)
		m_flDelay = 0.0f;
	PrecacheAssets();
}

void CEnvSpark::PrecacheAssets()
{
	m_nGlowSpriteIndex = PrecacheModelFile("sprites/glow01.vmt");
	PrecacheScriptSound("DoSpark");
}

void CEnvSpark::SparkThink()
{
	// With a "MaxDelay" of 2 the next burst is 0.1 to 2.1 seconds away. The time is set before the
	// output fires and before control returns to InputSparkOnce, which can then override it.
	ScheduleThink(gpGlobals->m_flCurTime + kBurstInterval + RandomSeconds(m_flDelay));
	// Without the directional flag the sparks are still given a direction:
	// the zero vector.
	Vector direction(0.0f, 0.0f, 0.0f);
	if (m_spawnflags & SF_SPARK_DIRECTIONAL)
		AnglesToForward(CurrentAbsAngles(), direction);
	MakeSparkBurst(this, GetWorldCentre(), m_nMagnitude, m_nTrailLength, !(m_spawnflags & SF_SPARK_SILENT),
		&direction);
	m_OnSpark.FireWithoutValue(this, this);
	if ((m_spawnflags & SF_SPARK_GLOW) && g_pTempEnts)
	{
		const Vector &origin = CurrentAbsOrigin();
		// Limits the glow to players whose potentially visible set includes the origin.
		CPVSFilter filter(origin);
		g_pTempEnts->GlowSprite(filter, 0.0f, &origin, m_nGlowSpriteIndex, 0.2f, 1.5f, 25);
	}
}

void CEnvSpark::InputStartSpark(inputdata_t &)
{
	SetThinkContext(static_cast<BASEPTR>(&CEnvSpark::SparkThink), 0.0f, nullptr);
	// Due at the current time, so the first burst does not wait for a random delay.
	ScheduleThink(gpGlobals->m_flCurTime);
}

void CEnvSpark::InputStopSpark(inputdata_t &)
{
	SetThinkContext(nullptr, 0.0f, nullptr);
}

void CEnvSpark::InputToggleSpark(inputdata_t &data)
{
	if (NextThinkTimeOrNever() != -1.0f)
		InputStopSpark(data);
	else
		InputStartSpark(data);
}

void CEnvSpark::InputSparkOnce(inputdata_t &)
{
	SparkThink();
	// Cancels the run that SparkThink has just scheduled. This also ends a series already under
	// way.
	ScheduleThink(-1.0f);
}
