// The client classes of the game logic's networked entities that carry no
// client behaviour yet: the thrown grenades ("CBaseGrenadeProjectile"). Each
// receives its table and behaves as its base entity does until the game's
// grenades come to the client.
#pragma once

#include "client/player/basegrenade.h"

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
