// env_wind (CEnvWind): the map's wind. It carries the shared wind model
// (game_shared/util/envwindshared.h), fills its limits from the map keys
// ("minwind", "maxwind", "mingust", "maxgust", "mingustdelay",
// "maxgustdelay", "gustdirchange", "gustduration"), starts it at spawn from
// its yaw with seed 0 and steps it every frame, so that "OnGustStart" and
// "OnGustEnd" fire as the clients' copies gust. It is sent to every client
// at all times.
//
// Network table "DT_EnvWind": "m_EnvWindShared", the sub-table
// "DT_EnvWindShared" over the model: m_iMinWind, m_iMaxWind, m_iMinGust,
// m_iMaxGust (10 bits unsigned), m_flMinGustDelay, m_flMaxGustDelay (raw
// floats), m_iGustDirChange (9 bits unsigned), m_iWindSeed (32 bits
// unsigned), m_iInitialWindDir (9 bits unsigned), m_flInitialWindSpeed,
// m_flStartTime, m_flGustDuration (raw floats).
#pragma once

#include "game_shared/util/envwindshared.h"
#include "server/core/entity/baseentity.h"
#include "server/core/net/sendtable.h"

class CEnvWind : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	CEnvWind();

	const char *GetDeclaredClassName() override { return "CEnvWind"; }
	const char *GetNetworkClassName() override { return "CEnvWind"; }
	CServerClassRecord *GetNetworkClass() override;
	int RecomputeTransmitState() override;
	void SpawnEntity() override;
	void PrecacheAssets() override {}

	void WindThink();

	// The model, whose changes of networked fields mark the wind entity's
	// state changed at their place.
	class CWindModel : public CEnvWindShared
	{
	public:
		void NetworkFieldChanged(const void *field) override;
		void NetworkChanged() override;
		CEnvWind *m_pOuter = nullptr;
	};
	CWindModel m_EnvWindShared;
};

DECLARE_SEND_TABLE(DT_EnvWindShared)
DECLARE_SEND_TABLE(DT_EnvWind)
