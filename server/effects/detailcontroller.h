// env_detail_controller: carries the distances at which the map's detail
// props start to fade and are gone to every client. Every map key is
// accepted; only "fademindist" and "fademaxdist" have an effect (so origin,
// angles and names given in the map are ignored).
#pragma once

#include "server/core/entity/baseentity.h"

class CEnvDetailController : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;

	const char *GetDeclaredClassName() override { return "CEnvDetailController"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CEnvDetailController"; }
	bool ApplyKeyValue(const char *key, const char *value) override;
	int RecomputeTransmitState() override;

	float m_flFadeStartDist = 0.0f;
	float m_flFadeEndDist = 0.0f;
};
