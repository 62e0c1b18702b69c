// The map's bloom controller on the client ("zyr_bloom_controller", network
// class "CZyrBloomController", table "DT_ZyrBloomController"): it receives
// the strength of the camera effect's bloom, m_BloomAmount, and is the
// current controller from its construction (the latest constructed wins)
// until its destruction. While one is current the camera effect takes its
// "$bloomlvl" from it instead of mat_R8BloomLvl.
#pragma once

#include "client/core/entity/baseentity.h"

class C_ZyrBloomController : public C_BaseEntity
{
public:
	C_ZyrBloomController();
	~C_ZyrBloomController() override;

	const char *GetDeclaredClassName() override { return "C_ZyrBloomController"; }
	const char *GetNetworkClassName() override { return "CZyrBloomController"; }
	CClientClassRecord *GetNetworkClass() override;
	// "DT_ZyrBloomController": the placeholder, then m_BloomAmount.
	static ReceivePropTable *GetReceiveTable();

	float m_BloomAmount = 0.0f;
};

// The current bloom controller, or null.
C_ZyrBloomController *CurrentBloomController();
