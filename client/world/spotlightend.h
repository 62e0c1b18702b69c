// The end of a spotlight beam, C_SpotlightEnd ("CSpotlightEnd", table
// "DT_SpotlightEnd"): never drawn, it lights its surroundings with a dynamic
// light renewed every frame 5 units above it, of radius 3 x m_flLightScale,
// living 0.05 s past each renewal, so it goes out by itself once the entity
// stops thinking or is gone. A light scale of 0 or less keeps no light and
// stops the thinking. The light's colour is the render colour scaled by its
// alpha (channel x alpha / 255).
#pragma once

#include "client/core/entity/baseentity.h"

struct DynamicLight;

class C_SpotlightEnd : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;

	const char *GetDeclaredClassName() override { return "C_SpotlightEnd"; }
	const char *GetNetworkClassName() override { return "C_SpotlightEnd"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	bool WantsInterpolation() override { return true; }
	bool WantsToBeDrawn() override { return false; }
	// Thinks every frame from its creation; other updates change nothing.
	void OnDataChanged(int updateType) override;
	void RunClientThink() override;

	float m_flLightScale = 100.0f;
	float m_Radius = 0.0f;
	DynamicLight *m_pDynamicLight = nullptr;
};
