/*
 * Works out the single-player answers that take more than a constant: weapon switching, fall
 * damage, spawn time and respawn places. EquipBestOtherWeapon acts on the choice
 * FindBestOtherWeapon makes among the carried weapons, while PrefersNewWeapon weighs one candidate
 * against the active weapon. The rules object keeps no state for this, but the fall damage answer
 * changes the player it is asked about.
 */
#include "server/game/singleplayrules.h"

#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/player/basecombatcharacter.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"

namespace
{
// A fall hurts from this speed on, by this much per unit a second beyond.
const float kSinglePlayerSafeFallSpeed = 580.0f;
const float kFallDamagePerSpeed = 0.22522523f;
} // namespace

CSingleplayRules::CSingleplayRules()
{
	ReloadSkillSettings(true);
}

bool CSingleplayRules::EquipBestOtherWeapon(CBaseCombatCharacter *character, CBaseCombatWeapon *current)
{
	CBaseCombatWeapon *best = FindBestOtherWeapon(character, current);
	return best && character->SwitchToWeapon(best);
}

CBaseCombatWeapon *CSingleplayRules::FindBestOtherWeapon(CBaseCombatCharacter *character,
	CBaseCombatWeapon *current)
{
	if (!character || (current && !current->AllowsAutoSwitchFrom()))
		return nullptr;
	CBaseCombatWeapon *best = nullptr;
	int bestWeight = -1;
	for (int i = 0; i < character->WeaponSlotCount(); ++i)
	{
		CBaseCombatWeapon *weapon = character->WeaponAt(i);
		// Only a strictly heavier weapon replaces the best so far, so the lower slot wins a tie:
		// weights 5, 7, 7 in slots 0 to 2 give slot 1.
		if (!weapon || weapon->GetWeight() <= bestWeight)
			continue;
		if (current && !weapon->AllowsAutoSwitchTo())
			continue;
		if (!character->CanSwitchToWeapon(weapon))
			continue;
		if (weapon->UsesPrimaryClip() && weapon->m_iClip1 <= 0 &&
			character->AmmoCount(weapon->GetPrimaryAmmoType()) <= 0)
			continue;
		bestWeight = weapon->GetWeight();
		best = weapon;
	}
	return best;
}

bool CSingleplayRules::PrefersNewWeapon(CBaseCombatCharacter *character, CBaseCombatWeapon *weapon)
{
	if (!character || !weapon)
		return false;
	if (!weapon->HasAnyAmmo() && character->AmmoCount(weapon->GetPrimaryAmmoType()) <= 0)
		return false;
	CBaseCombatWeapon *active = character->ActiveWeapon();
	// Tested before the automatic-switch flags, so empty hands take any weapon that has
	// ammunition.
	if (!active)
		return true;
	if (!weapon->AllowsAutoSwitchTo() || !active->AllowsAutoSwitchFrom() || !active->CanHolster())
		return false;
	if (weapon == active)
		return true;
	return active->GetWeight() < weapon->GetWeight();
}

float CSingleplayRules::FallDamageAmount(CBasePlayer *player)
{
	// The lowered speed stays on the player, so ask once per fall: 1024 becomes 444 and answers
	// about 100, and a second call would subtract 580 again.
	player->StoreNetworked(player->m_Local.m_flFallVelocity, player->m_Local.m_flFallVelocity - kSinglePlayerSafeFallSpeed);
	return player->m_Local.m_flFallVelocity * kFallDamagePerSpeed;
}

float CSingleplayRules::PlayerSpawnTime(CBasePlayer *player)
{
	return engine ? static_cast<float>(engine->Time()) : 0.0f;
}

Vector CSingleplayRules::WeaponRespawnOrigin(CBaseCombatWeapon *weapon)
{
	return weapon->CurrentAbsOrigin();
}

Vector CSingleplayRules::ItemRespawnOrigin(CBaseEntity *item)
{
	return item->CurrentAbsOrigin();
}

QAngle CSingleplayRules::ItemRespawnAngles(CBaseEntity *item)
{
	return item->CurrentAbsAngles();
}
