// The client classes of the game logic's networked entities that carry no
// client behaviour yet: the game rules' proxy ("CGameRulesProxy") and the
// thrown grenades ("CBaseGrenadeProjectile"). Each receives its table and
// behaves as its base entity does until the game's rules and grenades come
// to the client.
#pragma once

#include "client/animation/baseanimating.h"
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

// The grenade base's own table is not on the client yet: the projectile's
// base table is the animated model's, so every property of the model
// arrives.
class C_BaseGrenadeProjectile : public C_BaseAnimating
{
public:
	const char *GetDeclaredClassName() override { return "C_BaseGrenadeProjectile"; }
	const char *GetNetworkClassName() override { return "C_BaseGrenadeProjectile"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// The velocity it was thrown with.
	Vector m_vInitialVelocity{0, 0, 0};
};
