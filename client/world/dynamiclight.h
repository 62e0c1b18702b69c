// The networked dynamic light, C_DynamicLight ("CDynamicLight", table
// "DT_DynamicLight"). It is never drawn; every think it keeps up to two of
// the engine's dynamic lights: one at the entity that lights models (and,
// unless it is a spot, the world), and, for a spot (an outer angle above 0),
// one where the spot's axis meets the world, dimmed with the square of the
// distance left. Flags: 0x1 not the world, 0x2 not models; 0x4 and 0x8 pass
// on to the spot's end light. A light is switched off by setting its die
// time to now. The colour is the render colour.
#pragma once

#include "client/core/entity/baseentity.h"

struct DynamicLight;

class C_DynamicLight : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;

	const char *GetDeclaredClassName() override { return "C_DynamicLight"; }
	const char *GetNetworkClassName() override { return "C_DynamicLight"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// The first think 0.05 s after creation.
	void OnDataChanged(int updateType) override;
	// Refreshes both lights; thinks again 0.001 s on.
	void RunClientThink() override;
	bool WantsToBeDrawn() override { return false; }

	unsigned char m_Flags = 0;
	unsigned char m_LightStyle = 0;
	float m_Radius = 0.0f;
	int m_Exponent = 0;
	float m_InnerAngle = 0.0f;
	float m_OuterAngle = 0.0f;
	float m_SpotRadius = 0.0f;
	DynamicLight *m_pModelLight = nullptr;
	DynamicLight *m_pSpotEndLight = nullptr;
};
