// "sharedweaponinfo.h" in the client's compilation: what the shared
// weapon-script reader (game_shared/player/weaponinfo.cpp) needs of the client
// library: the index of an ammunition name in the shared ammunition table
// (the same table the server reads) and the block decipher of enciphered
// scripts. The HUD reads its texture scripts through that reader too.
#pragma once

#include "game_shared/player/ammodef.h"
#include "game_shared/util/decryption.h"

inline int WeaponScriptAmmoIndex(const char *name)
{
	return AmmoDefinitions()->FindAmmoIndex(name);
}
