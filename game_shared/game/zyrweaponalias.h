// The game's weapon alias table: weapon identifiers 0 to 28 and their
// aliases. A weapon's script is "weapon_" followed by its alias, and the
// identifier is what a weapon answers to GetWeaponId and what a shot names
// on the wire.
#pragma once

enum ZYRWeaponId
{
	ZYR_WEAPON_NONE = 0,
	ZYR_WEAPON_MP5,
	ZYR_WEAPON_SUPA7,
	ZYR_WEAPON_GRENADE,
	ZYR_WEAPON_ZU2PISTOL,
	ZYR_WEAPON_TACHI,
	ZYR_WEAPON_RU68S,
	ZYR_WEAPON_RU68C,
	ZYR_WEAPON_RU68L,
	ZYR_WEAPON_MX,
	ZYR_WEAPON_MILSO,
	ZYR_WEAPON_SRM,
	ZYR_WEAPON_SRM_S,
	ZYR_WEAPON_MILSO_S,
	ZYR_WEAPON_MPN,
	ZYR_WEAPON_PZ,
	ZYR_WEAPON_DODOZ,
	ZYR_WEAPON_JITTESCOPED,
	ZYR_WEAPON_GHOST,
	ZYR_WEAPON_SMAC,
	ZYR_WEAPON_M41,
	ZYR_WEAPON_M41L,
	ZYR_WEAPON_SMOKEGRENADE,
	ZYR_WEAPON_REMOTEDET,
	ZYR_WEAPON_KYLA,
	ZYR_WEAPON_AA13,
	ZYR_WEAPON_KNIFE,
	ZYR_WEAPON_MX_SILENCED,
	ZYR_WEAPON_SRS,
	ZYR_WEAPON_ALIAS_COUNT
};

// The alias of the identifier; none outside 0 to 28.
const char *WeaponAliasOfId(int weaponId);
// The identifier of the alias, compared without regard to case; 0 for none
// or an unknown alias.
int WeaponIdOfAlias(const char *alias);
