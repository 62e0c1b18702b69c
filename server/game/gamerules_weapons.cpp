// The base rules' weapon policy: the answers of the multiplayer rules, which
// every game of this library plays, until the rules classes override them.
#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/player/ammodef.h"
#include "server/game/gamerules.h"
#include "server/player/basecombatcharacter.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "tier1/convar.h"

// Answers the base rules' questions about weapons: which carried weapon to switch to, whether a
// new one is better, what ammo damages, and when and where a taken weapon returns. The switching
// methods compare weights and ask the weapons and the character for permission. The respawn
// methods depend on mp_weaponstay and on ITEM_FLAG_LIMITINWORLD, which overrides it. Nothing is
// stored between calls.
ConVar mp_weaponstay("mp_weaponstay", "0", FCVAR_NOTIFY);

// How long a taken weapon stays away before its copy comes back.
static const float kWeaponRespawnDelay = 20.0f;

bool CGameRules::EquipBestOtherWeapon(CBaseCombatCharacter *character, CBaseCombatWeapon *current)
{
	CBaseCombatWeapon *best = FindBestOtherWeapon(character, current);
	if (!best)
		return false;
	return character->SwitchToWeapon(best);
}

CBaseCombatWeapon *CGameRules::FindBestOtherWeapon(CBaseCombatCharacter *character, CBaseCombatWeapon *current)
{
	if (!character)
		return nullptr;
	// Without a current weapon this stays -1, which the equal-weight test below cannot match.
	int currentWeight = -1;
	if (current)
	{
		if (!current->AllowsAutoSwitchFrom() || !current->CanHolster())
			return nullptr;
		currentWeight = current->GetWeight();
	}

	CBaseCombatWeapon *best = nullptr;
	// Starting at -1 leaves out weapons of negative weight. Among equal weights the first slot
	// wins.
	int bestWeight = -1;
	for (int i = 0; i < character->WeaponSlotCount(); ++i)
	{
		CBaseCombatWeapon *weapon = character->WeaponAt(i);
		if (!weapon || weapon == current)
			continue;
		// With no weapon in hand this permission is not asked, and the heaviest usable weapon will
		// do.
		if (current && !weapon->AllowsAutoSwitchTo())
			continue;
		// With a current weight of 5 and others of 7 and 5, the 5 is returned although the 7 was
		// noted first.
		const int weight = weapon->GetWeight();
		// A weapon as heavy as the current one is taken at once.
		if (weight > -1 && weight == currentWeight && weapon->HasAnyAmmo() && character->CanSwitchToWeapon(weapon))
			return weapon;
		if (weight > bestWeight && weapon->HasAnyAmmo() && character->CanSwitchToWeapon(weapon))
		{
			bestWeight = weight;
			best = weapon;
		}
	}
	return best;
}

float CGameRules::AmmoTypeDamage(CBaseEntity *shooter, CBaseEntity *hit, int ammoType)
{
	const CAmmoDef *ammo = AmmoDefinitions();
	// A null shooter gets the NPC figure.
	if (shooter && shooter->IsPlayerClass())
		return static_cast<float>(ammo->PlayerDamageOf(ammoType));
	return static_cast<float>(ammo->NPCDamageOf(ammoType));
}

bool CGameRules::PrefersNewWeapon(CBaseCombatCharacter *character, CBaseCombatWeapon *weapon)
{
	if (!character || !weapon || !character->CanSwitchToWeapon(weapon))
		return false;
	CBaseCombatWeapon *active = character->ActiveWeapon();
	if (!active)
		return true;
	if (!weapon->AllowsAutoSwitchTo() || !active->AllowsAutoSwitchFrom())
		return false;
	return active->GetWeight() < weapon->GetWeight();
}

bool CGameRules::CanPlayerHaveWeapon(CBasePlayer *player, CBaseCombatWeapon *weapon)
{
	if (mp_weaponstay.GetInt() > 0 && weapon && player && !(weapon->GetItemFlags() & ITEM_FLAG_LIMITINWORLD))
	{
		for (int i = 0; i < player->WeaponSlotCount(); ++i)
		{
			// Compares the entity itself, not its class, and another copy of a carried weapon
			// passes.
			if (player->WeaponAt(i) == weapon)
				return false;
		}
	}
	return true;
}

int CGameRules::WeaponRespawnMode(CBaseCombatWeapon *weapon)
{
	return (weapon->m_spawnflags & SF_WEAPON_NO_RESPAWN) ? 2 : 1;
}

float CGameRules::WeaponRespawnTime(CBaseCombatWeapon *weapon)
{
	// Returns an absolute time: at 100 s a delayed weapon is due at 120, a staying one at 100.
	if (mp_weaponstay.GetInt() < 1 || (weapon->GetItemFlags() & ITEM_FLAG_LIMITINWORLD))
		return gpGlobals->m_flCurTime + kWeaponRespawnDelay;
	return gpGlobals->m_flCurTime;
}

float CGameRules::WeaponRespawnRetryTime(CBaseCombatWeapon *weapon)
{
	// Within 100 entities of the limit, a flagged weapon is put off again. WeaponRespawnTime sees
	// the same flag and therefore adds the full delay.
	if ((weapon->GetItemFlags() & ITEM_FLAG_LIMITINWORLD) &&
		engine->GetEntityCount() >= MAX_EDICTS - 100)
		return WeaponRespawnTime(weapon);
	return 0.0f;
}

Vector CGameRules::WeaponRespawnOrigin(CBaseCombatWeapon *weapon)
{
	return weapon->CurrentAbsOrigin();
}
