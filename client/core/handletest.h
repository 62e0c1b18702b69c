// The client side of the server's handle test entity ("CHandleTest"): it
// receives an entity handle and a flag, and prints them when its data change.
#pragma once

#include "client/core/entity/baseentity.h"

class C_HandleTest : public C_BaseEntity
{
public:
	C_HandleTest() { m_Handle.Term(); }

	// The receive table "DT_HandleTest".
	static ReceivePropTable *GetReceiveTable();
	static IClientNetworkable *CreateNetworked(int entityIndex, int serialNumber);
	const char *GetDeclaredClassName() override { return "C_HandleTest"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "C_HandleTest"; }
	CClientClassRecord *GetNetworkClass() override;

	// Prints "m_bSendHandle: %d, m_Handle.Get: %d\n": the flag and the index
	// of the entity the handle names (-1 for none or a removed one); nothing
	// else.
	void OnDataChanged(int updateType) override;

	CBaseHandle m_Handle;
	uint8 m_bSendHandle = 0;
};
