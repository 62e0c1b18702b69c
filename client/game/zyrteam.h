// C_ZYRTeam: the game's team (network class "CZYRTeam", receive table
// "DT_ZYRTeam", whose only property is "baseclass", "DT_Team"): a C_Team in
// everything it does.
#pragma once

#include "client/world/team.h"

class C_ZYRTeam : public C_Team
{
public:
	const char *GetDeclaredClassName() override { return "C_ZYRTeam"; }
	const char *GetNetworkClassName() override { return "C_ZYRTeam"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
};
