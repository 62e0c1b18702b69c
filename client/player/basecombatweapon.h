// C_BaseCombatWeapon: the client half of the weapon base class (one
// declaration with the server's, game_shared/player/
// basecombatweapon_shared.h). A weapon arrives as the copy of a server weapon
// ("CBaseCombatWeapon"); the local player's weapons are also predicted: the
// per-frame steps (attack, empty click, reload, idle, view-model animation)
// run for the active weapon after each predicted command. The client reads a
// weapon's script on precache from "scripts/<classname>" (".txt", else the
// enciphered ".zkx" with the "sv_weapon_script_key" setting).
#pragma once

#include "game_shared/player/basecombatweapon_shared.h"

// The local player's active weapon, or none without a local player.
C_BaseCombatWeapon *GetLocalActiveWeapon();

// CGameWeaponManager ("game_weapon_manager"): a client-only entity the map
// may name; it carries one factor and does nothing on the client.
class CGameWeaponManager : public C_BaseEntity
{
public:
	const char *GetDeclaredClassName() override { return "CGameWeaponManager"; }
	void SpawnEntity() override {}

	float m_flAmmoMod = 1.0f;
};
