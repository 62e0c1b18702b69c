// C_BaseDoor: the client side of brush doors ("DT_BaseDoor": the height of
// the waves a water door makes).
#pragma once

#include "client/core/entity/baseentity.h"

class C_BaseDoor : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;

	const char *GetDeclaredClassName() override { return "C_BaseDoor"; }
	const char *GetNetworkClassName() override { return "C_BaseDoor"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	static IClientNetworkable *CreateNetworked(int entityIndex, int serialNumber);

	float m_flWaveHeight = 0.0f;
};
