// "sharedweaponinfo.h" in the client's compilation: what the shared
// weapon-script reader (game_shared/weaponinfo.cpp) needs of the client
// library. The HUD reads its texture scripts through that reader. The
// client keeps no ammunition table of its own yet, so an ammunition name
// in a script parsed on the client is unknown (-1), as an unknown name is
// on the server.
#pragma once

#include "game_shared/decryption.h"

inline int WeaponScriptAmmoIndex(const char *name)
{
	return -1;
}
