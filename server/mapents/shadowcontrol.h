// Two map-wide settings entities that only carry values to the clients,
// always sent to everyone and never carried across a level transition:
// shadow_control (direction, colour and length of the dynamic shadows, or
// none at all) and water_lod_control (where water turns to its cheap
// rendering).
#pragma once

#include "server/core/entity/baseentity.h"

class CShadowControl : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CShadowControl"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CShadowControl"; }
	void SpawnEntity() override;
	// "color" (four integers), "angles" (the shadow direction is their
	// forward vector; three zeros mean 80 30 0), "direction" (only while the
	// direction is not of unit length); others through the description.
	bool ApplyKeyValue(const char *key, const char *value) override;
	int RecomputeTransmitState() override;
	int GetCapabilityFlags() override { return BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION; }

	void InputSetShadowColor(inputdata_t &data);
	void InputSetDirection(inputdata_t &data);
	void InputSetDistance(inputdata_t &data);
	void InputSetAngles(inputdata_t &data);
	void InputSetShadowsDisabled(inputdata_t &data);

	void StoreDirection(const Vector &direction);

	Vector m_shadowDirection{0.2f, 0.2f, -2.0f};
	color32 m_shadowColor{64, 64, 64, 0};
	float m_flShadowMaxDist = 50.0f;
	bool m_bDisableShadows = false;
};

class CWaterLODControl : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CWaterLODControl"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CWaterLODControl"; }
	void SpawnEntity() override;
	bool ApplyKeyValue(const char *key, const char *value) override;
	int RecomputeTransmitState() override;
	int GetCapabilityFlags() override { return BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION; }

	void InputSetCheapWaterStartDistance(inputdata_t &data);
	void InputSetCheapWaterEndDistance(inputdata_t &data);

	float m_flCheapWaterStartDistance = 1000.0f;
	float m_flCheapWaterEndDistance = 2000.0f;
};
