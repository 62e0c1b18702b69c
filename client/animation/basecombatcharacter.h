// C_BaseCombatCharacter: the client side of every character that carries
// weapons (the base of the player): its next-attack time, ammunition counts,
// carried weapons and active weapon. The inventory ("DT_BCCLocalPlayerExclusive")
// reaches only the owning player's client.
#pragma once

#include "client/animation/baseflex.h"

#define MAX_AMMO_SLOTS 32
#define MAX_WEAPONS 48

class C_BaseCombatCharacter : public C_BaseFlex
{
public:
	typedef C_BaseFlex BaseClass;
	C_BaseCombatCharacter();

	const char *GetDeclaredClassName() override { return "C_BaseCombatCharacter"; }
	const char *GetNetworkClassName() override { return "C_BaseCombatCharacter"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	static ReceivePropTable *GetReceiveTable();
	static IClientNetworkable *CreateNetworked(int entityIndex, int serialNumber);

	// The count of an ammunition type; 0 outside 0 .. 31.
	int AmmoCount(int type) const { return type >= 0 && type < MAX_AMMO_SLOTS ? m_iAmmo[type] : 0; }

	float m_flNextAttack = 0.0f;
	int m_bloodColor = 0;
	int m_iAmmo[MAX_AMMO_SLOTS] = {};
	CBaseHandle m_hMyWeapons[MAX_WEAPONS];
	CBaseHandle m_hActiveWeapon;
};
