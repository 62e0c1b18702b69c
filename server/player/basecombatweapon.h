// CBaseCombatWeapon on the server: the class (one declaration with the
// client's, game_shared/player/basecombatweapon_shared.h), its spawn flags,
// collision group and send tables, and the weapon list of every weapon
// entity.
#pragma once

#include "game_shared/core/gamesystem.h"
#include "game_shared/player/basecombatweapon_shared.h"
#include "server/core/net/sendtable.h"
#include "tier1/utlvector.h"

// Spawn flags of weapons.
#define SF_WEAPON_START_CONSTRAINED 0x1
#define SF_WEAPON_NO_PLAYER_PICKUP 0x2
#define SF_WEAPON_NO_RESPAWN 0x40000000

// The collision group of weapons.
#define COLLISION_GROUP_WEAPON 11

DECLARE_SEND_TABLE(DT_BaseCombatWeapon)
DECLARE_SEND_TABLE(DT_LocalWeaponData)
DECLARE_SEND_TABLE(DT_LocalActiveWeaponData)

// The weapon list: every weapon entity from construction to destruction, so
// that loose weapons are found without walking the whole entity list. The
// list is emptied after a level's entities are gone.
class CWeaponList : public CAutoGameSystem
{
public:
	CWeaponList() : CAutoGameSystem("CWeaponList") {}
	void OnLevelUnloadAfterEntities() override { m_Weapons.Purge(); }

	CUtlVector<CBaseCombatWeapon *> m_Weapons;
};
extern CWeaponList g_WeaponList;

void WeaponList_Add(CBaseCombatWeapon *weapon);
void WeaponList_Remove(CBaseCombatWeapon *weapon);
// Stores every weapon without owner whose absolute origin lies inside the
// box, up to the capacity; the count stored.
int CollectLooseWeaponsInBox(CBaseCombatWeapon **list, int capacity, const Vector &mins, const Vector &maxs);
