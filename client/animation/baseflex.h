// C_BaseFlex: animated models with facial flex controllers: it receives the
// controller weights, the blink toggle and the point the eyes look at
// ("DT_BaseFlex").
#pragma once

#include "client/animation/baseanimatingoverlay.h"

// Flex controller weights the server sends.
#define MAX_FLEX_WEIGHTS 64

class C_BaseFlex : public C_BaseAnimatingOverlay
{
public:
	typedef C_BaseAnimatingOverlay BaseClass;

	const char *GetDeclaredClassName() override { return "C_BaseFlex"; }
	const char *GetNetworkClassName() override { return "C_BaseFlex"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	static ReceivePropTable *GetReceiveTable();
	static IClientNetworkable *CreateNetworked(int entityIndex, int serialNumber);

	Vector m_viewtarget{0.0f, 0.0f, 0.0f};
	float m_flexWeight[MAX_FLEX_WEIGHTS] = {};
	int m_blinktoggle = 0;
};
