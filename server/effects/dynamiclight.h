// light_dynamic: a networked point light or spotlight that the clients
// render. The server holds its parameters, turns it on and off (off sends
// the flags 3), and re-aims it at its "target" ten times a second. Its
// colour is the render colour ("_light": red green blue brightness).
#pragma once

#include "server/core/entity/baseentity.h"

class CDynamicLight : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CDynamicLight"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CDynamicLight"; }
	// "_light", "pitch" and "spawnflags" (whose low byte becomes the light's
	// flags); others to the base.
	bool ApplyKeyValue(const char *key, const char *value) override;
	// Clamps "brightness" to -127..127 with a warning.
	void SpawnEntity() override;

	void InputTurnOn(inputdata_t &data);
	void InputTurnOff(inputdata_t &data);
	void InputToggle(inputdata_t &data);
	void DynamicLightThink();

	uint8 m_ActualFlags = 0;
	uint8 m_Flags = 0;
	bool m_On = false;
	float m_Radius = 0.0f;
	int32 m_Exponent = 0;
	float m_InnerAngle = 0.0f;
	float m_OuterAngle = 0.0f;
	float m_SpotRadius = 0.0f;
	uint8 m_LightStyle = 0;
};
