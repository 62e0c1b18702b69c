/*
 * Maps weapon identifiers to aliases and back through one fixed table. A text's position is its
 * identifier, so the order must follow ZYRWeaponId; a new weapon needs its entry at the same place
 * in both.
 */
#include "game_shared/game/zyrweaponalias.h"

#include "tier1/strtools.h"

namespace
{
const char *const kWeaponAliases[ZYR_WEAPON_ALIAS_COUNT] = {
	"none", "mp5", "supa7", "grenade", "zu2pistol", "tachi", "ru68s", "ru68c", "ru68l", "mx",
	"milso", "srm", "srm_s", "milso_s", "mpn", "pz", "dodoz", "jittescoped", "ghost", "smac",
	"m41", "m41l", "smokegrenade", "remotedet", "kyla", "aa13", "knife", "mx_silenced", "srs",
};
} // namespace

const char *WeaponAliasOfId(int weaponId)
{
	if (weaponId < 0 || weaponId >= ZYR_WEAPON_ALIAS_COUNT)
		return nullptr;
	return kWeaponAliases[weaponId];
}

int WeaponIdOfAlias(const char *alias)
{
	if (!alias)
		return ZYR_WEAPON_NONE;
	for (int id = 0; id < ZYR_WEAPON_ALIAS_COUNT; ++id)
	{
		if (V_CompareNoCase(alias, kWeaponAliases[id]) == 0)
			return id;
	}
	return ZYR_WEAPON_NONE;
}
