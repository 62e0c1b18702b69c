// "sharedweaponinfo.h": what the shared weapon-script reader
// (game_shared/player/weaponinfo.cpp) needs of the library it is compiled into: the
// index of an ammunition name in the library's ammunition table and the
// block decipher of enciphered scripts.
#pragma once

#include "game_shared/util/decryption.h"
#include "game_shared/player/ammodef.h"

inline int WeaponScriptAmmoIndex(const char *name)
{
	return AmmoDefinitions()->FindAmmoIndex(name);
}
