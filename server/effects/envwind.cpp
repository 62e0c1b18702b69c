/*
 * Wraps the shared wind model in an entity that saves it, sends it to clients and drives it over
 * time. The model does the calculation; the entity gives it a starting state at spawn, then calls
 * it from a think and waits as long as it asks. The model reports changed fields through a pointer
 * back to the entity, which passes them on to the networking code.
 */
#include "server/effects/envwind.h"

#include <cstddef>

#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/levellifecycle.h"
#include "server/core/net/serverclass.h"
#include "tier1/clamptoint.h"

REGISTER_ENTITY_FACTORY(env_wind, CEnvWind);

namespace
{
// Every level starts with no wind.
struct CWindResetInstaller
{
	// Runs while static objects are being set up, so the hook is in place before a level starts
	// and the level code needs no direct link to this one.
	CWindResetInstaller() { g_LevelLifecycleServices.m_pfnResetGlobalWind = &ResetWindVelocity; }
} s_WindResetInstaller;
} // namespace

// Offsets count from the start of the shared part. The outer table adds the place of
// m_EnvWindShared within the entity.
#define WIND_OFFSET(field) static_cast<int>(offsetof(CEnvWindShared, field))

// Ten unsigned bits carry 0 to 1023 and nine carry 0 to 511, enough for a full circle in degrees;
// a larger setting would not fit. The floats go out unscaled. The current direction and speed,
// m_iWindDir and m_flWindSpeed, are not sent, only saved.
BEGIN_SEND_TABLE(DT_EnvWindShared)
	MakeSendPropInteger("m_iMinWind", WIND_OFFSET(m_iMinWind), 4, 10, SPROP_UNSIGNED),
	MakeSendPropInteger("m_iMaxWind", WIND_OFFSET(m_iMaxWind), 4, 10, SPROP_UNSIGNED),
	MakeSendPropInteger("m_iMinGust", WIND_OFFSET(m_iMinGust), 4, 10, SPROP_UNSIGNED),
	MakeSendPropInteger("m_iMaxGust", WIND_OFFSET(m_iMaxGust), 4, 10, SPROP_UNSIGNED),
	MakeSendPropFloat("m_flMinGustDelay", WIND_OFFSET(m_flMinGustDelay), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flMaxGustDelay", WIND_OFFSET(m_flMaxGustDelay), 4, 0, SPROP_NOSCALE),
	MakeSendPropInteger("m_iGustDirChange", WIND_OFFSET(m_iGustDirChange), 4, 9, SPROP_UNSIGNED),
	MakeSendPropInteger("m_iWindSeed", WIND_OFFSET(m_iWindSeed), 4, 32, SPROP_UNSIGNED),
	MakeSendPropInteger("m_iInitialWindDir", WIND_OFFSET(m_iInitialWindDir), 4, 9, SPROP_UNSIGNED),
	MakeSendPropFloat("m_flInitialWindSpeed", WIND_OFFSET(m_flInitialWindSpeed), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flStartTime", WIND_OFFSET(m_flStartTime), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flGustDuration", WIND_OFFSET(m_flGustDuration), 4, 0, SPROP_NOSCALE),
END_SEND_TABLE(DT_EnvWindShared)

BEGIN_SEND_TABLE(DT_EnvWind)
	MakeSendPropTable("m_EnvWindShared", static_cast<int>(offsetof(CEnvWind, m_EnvWindShared)),
		(DT_EnvWindShared_BuildSendTable(), &DT_EnvWindShared)),
END_SEND_TABLE(DT_EnvWind)

IMPLEMENT_SERVER_CLASS_RECORD(CEnvWind, DT_EnvWind)

BEGIN_DATADESC(CEnvWind)
	DEFINE_KEYFIELD(m_EnvWindShared.m_iMinWind, FIELD_INTEGER, "minwind"),
	DEFINE_KEYFIELD(m_EnvWindShared.m_iMaxWind, FIELD_INTEGER, "maxwind"),
	DEFINE_KEYFIELD(m_EnvWindShared.m_iMinGust, FIELD_INTEGER, "mingust"),
	DEFINE_KEYFIELD(m_EnvWindShared.m_iMaxGust, FIELD_INTEGER, "maxgust"),
	DEFINE_KEYFIELD(m_EnvWindShared.m_flMinGustDelay, FIELD_FLOAT, "mingustdelay"),
	DEFINE_KEYFIELD(m_EnvWindShared.m_flMaxGustDelay, FIELD_FLOAT, "maxgustdelay"),
	DEFINE_KEYFIELD(m_EnvWindShared.m_iGustDirChange, FIELD_INTEGER, "gustdirchange"),
	DEFINE_KEYFIELD(m_EnvWindShared.m_flGustDuration, FIELD_FLOAT, "gustduration"),
	DEFINE_FIELD(m_EnvWindShared.m_iWindDir, FIELD_INTEGER),
	DEFINE_FIELD(m_EnvWindShared.m_flWindSpeed, FIELD_FLOAT),
	DEFINE_OUTPUT(m_EnvWindShared.m_OnGustStart, "OnGustStart"),
	DEFINE_OUTPUT(m_EnvWindShared.m_OnGustEnd, "OnGustEnd"),
	DEFINE_FUNCTION(WindThink),
END_DATADESC()

void CEnvWind::CWindModel::NetworkFieldChanged(const void *field)
{
	// The pointer is null until the entity's constructor body runs, so changes made while the
	// model itself is being built are ignored.
	if (m_pOuter)
		m_pOuter->NoteNetworkVarChanged(field);
}

void CEnvWind::CWindModel::NetworkChanged()
{
	if (m_pOuter)
		m_pOuter->MarkEdictChanged();
}

CEnvWind::CEnvWind()
{
	// Must come before any change that clients should see, since without the pointer both
	// notifications do nothing.
	m_EnvWindShared.m_pOuter = this;
}

CServerClassRecord *CEnvWind::GetNetworkClass()
{
	return &g_CEnvWind_ServerClass;
}

int CEnvWind::RecomputeTransmitState()
{
	// Sent to every client wherever it is, since wind is not tied to what a player can see.
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

void CEnvWind::SpawnEntity()
{
	PrecacheAssets();
	CollisionProp()->SetSolidKind(SOLID_NONE);
	AddEffectFlags(EF_NODRAW);
	// The entity's yaw is passed as a whole number, matching the integer direction fields. The
	// model has to be initialised before the first think below uses it.
	m_EnvWindShared.Init(EntityIndex(), 0, gpGlobals->m_flFrameTime, ClampToInt(GetLocalAngles().y), 0.0f);
	SetThinkContext(static_cast<BASEPTR>(&CEnvWind::WindThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime);
}

void CEnvWind::WindThink()
{
	const float now = gpGlobals->m_flCurTime;
	// The model returns a delay and not a time, so it is added to the present: a result of 0.5 at
	// time 10 schedules the next run for 10.5.
	ScheduleThink(now + m_EnvWindShared.WindThink(now));
}
