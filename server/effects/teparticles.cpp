/*
 * Defines the network tables of effects placed at a world point and the calls that send them. The
 * sendable kinds have one global instance apiece, used as a reusable message: a TE_ function or
 * SendDustEffect writes its fields, then Create plays it to the filter's recipients with the given
 * delay. Values stay in the instance afterwards, so a sender assigns every field before Create, or
 * an earlier call's value goes out again. The RunTest overrides instead place a sample in front of
 * a tester and pass the object to SendToEveryPlayer.
 */
#include "server/effects/teparticles.h"

#include "server/effects/tempentity.h"
#include "server/player/weaponeffects.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// The six tables below name this one as their base, so the origin is described once here and their
// own lists hold just what they add.
BEGIN_SEND_TABLE(DT_TEParticleSystem)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	TE_PROPS_PARTICLESYSTEM(TE_SEND_PROP, CTEParticleSystem)
END_SEND_TABLE_BUILDER(DT_TEParticleSystem)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEParticleSystem)

BEGIN_SEND_TABLE(DT_TEExplosion)
	MakeSendPropTable("baseclass", 0, &DT_TEParticleSystem),
	TE_PROPS_EXPLOSION(TE_SEND_PROP, CTEExplosion)
END_SEND_TABLE_BUILDER(DT_TEExplosion)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEExplosion)

BEGIN_SEND_TABLE(DT_TEGaussExplosion)
	MakeSendPropTable("baseclass", 0, &DT_TEParticleSystem),
	TE_PROPS_GAUSSEXPLOSION(TE_SEND_PROP, CTEGaussExplosion)
END_SEND_TABLE_BUILDER(DT_TEGaussExplosion)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEGaussExplosion)

BEGIN_SEND_TABLE(DT_TELargeFunnel)
	MakeSendPropTable("baseclass", 0, &DT_TEParticleSystem),
	TE_PROPS_LARGEFUNNEL(TE_SEND_PROP, CTELargeFunnel)
END_SEND_TABLE_BUILDER(DT_TELargeFunnel)
IMPLEMENT_TEMP_ENTITY_CLASS(CTELargeFunnel)

BEGIN_SEND_TABLE(DT_TEShowLine)
	MakeSendPropTable("baseclass", 0, &DT_TEParticleSystem),
	TE_PROPS_SHOWLINE(TE_SEND_PROP, CTEShowLine)
END_SEND_TABLE_BUILDER(DT_TEShowLine)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEShowLine)

BEGIN_SEND_TABLE(DT_TESparks)
	MakeSendPropTable("baseclass", 0, &DT_TEParticleSystem),
	TE_PROPS_SPARKS(TE_SEND_PROP, CTESparks)
END_SEND_TABLE_BUILDER(DT_TESparks)
IMPLEMENT_TEMP_ENTITY_CLASS(CTESparks)

BEGIN_SEND_TABLE(DT_TEDust)
	MakeSendPropTable("baseclass", 0, &DT_TEParticleSystem),
	MakeSendPropFloat("m_flSize", TE_FIELD(CTEDust, m_flSize), 4, -1, SPROP_COORD),
	MakeSendPropFloat("m_flSpeed", TE_FIELD(CTEDust, m_flSpeed), 4, -1, SPROP_COORD),
	MakeSendPropVector("m_vecDirection", TE_FIELD(CTEDust, m_vecDirection), 12, 4, 0, -1.0f, 1.0f),
END_SEND_TABLE_BUILDER(DT_TEDust)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEDust)

namespace
{
constexpr float kParticleNearTestDistance = 50.0f;
constexpr float kParticleFarTestDistance = 100.0f;
constexpr float kTestSideStep = 25.0f;
constexpr float kShowLineHalfLength = 128.0f;
} // namespace

void CTEExplosion::RunTest(const Vector &origin, const QAngle &angles)
{
	m_nModelIndex = g_sModelIndexFireball;
	m_fScale = 0.5f;
	m_nFrameRate = 15;
	m_nFlags = 0;
	m_vecOrigin = TempEntityTestPoint(origin, angles, kTempEntityTestHeight, kParticleNearTestDistance);
	SendToEveryPlayer(*this);
}

void CTELargeFunnel::RunTest(const Vector &origin, const QAngle &angles)
{
	m_nModelIndex = g_sModelIndexSmoke;
	m_nReversed = 0;
	m_vecOrigin = TempEntityTestPoint(origin, angles, kTempEntityTestHeight, kParticleNearTestDistance) + TempEntityRight(angles) * kTestSideStep;
	SendToEveryPlayer(*this);
}

void CTEShowLine::RunTest(const Vector &origin, const QAngle &angles)
{
	// With the tester at the world origin facing +x, centre is (100, 0, 24) and right is (0, -1,
	// 0), so the line runs from (100, 128, 24) to (100, -128, 24).
	const Vector centre = TempEntityTestPoint(origin, angles, kTempEntityTestHeight, kParticleFarTestDistance);
	const Vector right = TempEntityRight(angles);
	m_vecOrigin = centre - right * kShowLineHalfLength;
	m_vecEnd = centre + right * kShowLineHalfLength;
	SendToEveryPlayer(*this);
}

void CTESparks::RunTest(const Vector &origin, const QAngle &angles)
{
	m_vecOrigin = TempEntityTestPoint(origin, angles, kTempEntityTestHeight, kParticleFarTestDistance);
	SendToEveryPlayer(*this);
}

void TE_Explosion(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex, float scale,
	int frameRate, int flags, int radius, int magnitude, const Vector *normal, unsigned char materialType)
{
	// A reference, not a copy: the writes below change the shared instance and outlast this call.
	CTEExplosion &explosion = g_TEExplosion;
	explosion.m_vecOrigin = VectorOrZero(position);
	SetExplosionFields(explosion, modelIndex, scale, frameRate, flags, radius, magnitude);
	// A missing normal becomes a unit vector, not zero as a missing position does, because a zero
	// vector would give the surface no facing.
	explosion.m_vecNormal = normal ? *normal : Vector(0.0f, 0.0f, 1.0f);
	explosion.m_chMaterialType = static_cast<char>(materialType);
	explosion.Create(filter, delay);
}

void TE_GaussExplosion(IRecipientFilter &filter, float delay, const Vector *position, const Vector *direction,
	int type)
{
	CTEGaussExplosion &explosion = g_TEGaussExplosion;
	explosion.m_vecOrigin = VectorOrZero(position);
	explosion.m_vecDirection = VectorOrZero(direction);
	explosion.m_nType = type;
	explosion.Create(filter, delay);
}

void TE_LargeFunnel(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex, int reversed)
{
	CTELargeFunnel &funnel = g_TELargeFunnel;
	funnel.m_vecOrigin = VectorOrZero(position);
	funnel.m_nModelIndex = modelIndex;
	funnel.m_nReversed = reversed;
	funnel.Create(filter, delay);
}

void TE_ShowLine(IRecipientFilter &filter, float delay, const Vector *start, const Vector *end)
{
	CTEShowLine &line = g_TEShowLine;
	// The start travels in the inherited origin and the end in this kind's own field. A null
	// pointer for either puts that end at the world origin rather than dropping the line.
	line.m_vecOrigin = VectorOrZero(start);
	line.m_vecEnd = VectorOrZero(end);
	line.Create(filter, delay);
}

void TE_Sparks(IRecipientFilter &filter, float delay, const Vector *position, int magnitude, int trailLength,
	const Vector *direction)
{
	CTESparks &sparks = g_TESparks;
	sparks.m_vecOrigin = VectorOrZero(position);
	// Magnitude and trail length are stored as given, with no clamping here; 4 bits distinguish
	// sixteen values.
	sparks.m_nMagnitude = magnitude;
	sparks.m_nTrailLength = trailLength;
	sparks.m_vecDir = VectorOrZero(direction);
	sparks.Create(filter, delay);
}

void SendDustEffect(IRecipientFilter &filter, float delay, const Vector &position, const Vector &direction,
	float size, float speed)
{
	CTEDust &dust = g_TEDust;
	dust.m_vecOrigin = position;
	// Expected to be of unit length or shorter, since the encoding covers -1 to 1. Four bits give
	// sixteen levels 2/15 apart, so a component of 0 arrives as roughly 0.067 to one side.
	dust.m_vecDirection = direction;
	dust.m_flSize = size;
	dust.m_flSpeed = speed;
	dust.Create(filter, delay);
}
