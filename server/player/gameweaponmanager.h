// game_weapon_manager (CGameWeaponManager): limits how many removable
// weapons of one class ("weaponname") may lie in the level ("maxpieces"),
// removing the surplus every 2 s where no player is likely to see it, and
// scales the clip of a dropped weapon of that class ("ammomod", 1.0 unless
// set; CBaseCombatWeapon::ApplyWeaponManagerAmmoModifier reads it).
//
// Inputs "SetMaxPieces" (an integer) and "SetAmmoModifier" (a float): a
// value of any other type sets 0. Not networked.
//
// No code marks a weapon removable (m_bRemoveable is only saved and
// restored), so the count the think compares with "maxpieces" is 0 in play
// and a manager removes nothing; only its ammunition factor acts.
#pragma once

#include "server/core/entity/baseentity.h"

class CGameWeaponManager : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	CGameWeaponManager() : CBaseEntity(false) {}

	const char *GetDeclaredClassName() override { return "CGameWeaponManager"; }
	// Thinks at once.
	void SpawnEntity() override;

	void Think();
	void InputSetMaxPieces(inputdata_t &data);
	void InputSetAmmoModifier(inputdata_t &data);

	// Fields, in declaration order.
	string_t m_iszWeaponName = nullptr;
	int32 m_iMaxPieces = 0;
	float m_flAmmoMod = 1.0f;
};
