/*
 * Keeps the few values from which clients draw a smoke cloud: a stage, a spawn time and two fade
 * times counted from that spawn time. Setters report a field to the network layer just before
 * changing it and skip equal values, so repeated calls cause no extra traffic for them.
 */
#include "server/effects/particlesmokegrenade.h"

#include "engine/edict.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/sendproxy.h"
#include "server/core/net/serverclass.h"

REGISTER_ENTITY_FACTORY(env_particlesmokegrenade, ParticleSmokeGrenade);

BEGIN_DATADESC(ParticleSmokeGrenade)
	DEFINE_FIELD(m_CurrentStage, FIELD_CHARACTER),
	DEFINE_FIELD(m_flSpawnTime, FIELD_TIME),
	DEFINE_FIELD(m_FadeStartTime, FIELD_FLOAT),
	DEFINE_FIELD(m_FadeEndTime, FIELD_FLOAT),
END_DATADESC()

#define SMOKE_OFFSET(field) static_cast<int>(offsetof(ParticleSmokeGrenade, field))

BEGIN_SEND_TABLE(DT_ParticleSmokeGrenade)
	MakeSendPropTable("baseclass", 0, &DT_BaseParticleEntity),
	MakeSendPropFloat("m_flSpawnTime", SMOKE_OFFSET(m_flSpawnTime), 4, 32, SPROP_NOSCALE, 0.0f,
		SENDPROP_DEFAULT_HIGH_VALUE, SendProxyTimeValue),
	MakeSendPropFloat("m_FadeStartTime", SMOKE_OFFSET(m_FadeStartTime), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_FadeEndTime", SMOKE_OFFSET(m_FadeEndTime), 4, 0, SPROP_NOSCALE),
	MakeSendPropInteger("m_CurrentStage", SMOKE_OFFSET(m_CurrentStage), 1, 1, SPROP_UNSIGNED),
END_SEND_TABLE(DT_ParticleSmokeGrenade)

IMPLEMENT_SERVER_CLASS_RECORD(ParticleSmokeGrenade, DT_ParticleSmokeGrenade)

ParticleSmokeGrenade::ParticleSmokeGrenade()
{
	// The globals may not be set up yet when an entity is constructed; the time is then 0.
	m_flSpawnTime = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}

CServerClassRecord *ParticleSmokeGrenade::GetNetworkClass()
{
	return &g_ParticleSmokeGrenade_ServerClass;
}

int ParticleSmokeGrenade::RecomputeTransmitState()
{
	return SetEdictTransmitFlags((m_fEffects & EF_NODRAW) ? FL_EDICT_DONTSEND : FL_EDICT_ALWAYS);
}

void ParticleSmokeGrenade::StartFilling()
{
	// Only the stage change is guarded; the bounds are set on each call. The stage is sent as a
	// single unsigned bit, so 0 and 1 are the only values clients can receive.
	if (m_CurrentStage != 1)
	{
		NoteNetworkVarChanged(&m_CurrentStage);
		m_CurrentStage = 1;
	}
	SetCollisionBounds(Vector(-50, -50, -50), Vector(50, 50, 50));
}

void ParticleSmokeGrenade::SetFadeTimes(float fadeStart, float fadeEnd)
{
	if (m_FadeStartTime != fadeStart)
	{
		NoteNetworkVarChanged(&m_FadeStartTime);
		m_FadeStartTime = fadeStart;
	}
	if (m_FadeEndTime != fadeEnd)
	{
		NoteNetworkVarChanged(&m_FadeEndTime);
		m_FadeEndTime = fadeEnd;
	}
}

void ParticleSmokeGrenade::SetFadeTimesFromNow(float fadeStart, float fadeEnd)
{
	// Converts to the cloud's own clock: spawned at 100 and called at 110 with 5 and 8, it stores
	// 15 and 18.
	const float age = (gpGlobals ? gpGlobals->m_flCurTime : 0.0f) - m_flSpawnTime;
	SetFadeTimes(age + fadeStart, age + fadeEnd);
}
