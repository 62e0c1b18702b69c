// The client classes of the game logic's networked entities that carry no
// client behaviour yet: the game rules' proxy ("CGameRulesProxy") and the
// thrown grenades ("CBaseGrenadeProjectile"). Each receives its table and
// behaves as its base entity does until the game's rules and grenades come
// to the client.
#pragma once

#include "client/player/basegrenade.h"
#include "client/core/entity/baseentity.h"

class C_GameRulesProxy : public C_BaseEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_GameRulesProxy"; }
	const char *GetNetworkClassName() override { return "C_GameRulesProxy"; }
	CClientClassRecord *GetNetworkClass() override;
	// "DT_GameRulesProxy": no properties.
	static ReceivePropTable *GetReceiveTable();
};

// A thrown grenade: the grenade base's state and the velocity it was thrown
// with.
class C_BaseGrenadeProjectile : public C_BaseGrenade
{
public:
	const char *GetDeclaredClassName() override { return "C_BaseGrenadeProjectile"; }
	const char *GetNetworkClassName() override { return "C_BaseGrenadeProjectile"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// The velocity it was thrown with.
	Vector m_vInitialVelocity{0, 0, 0};
};
