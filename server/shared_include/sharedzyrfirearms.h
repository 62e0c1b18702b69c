// "sharedzyrfirearms.h": how the game's guns (game_shared/player/
// zyrfirearms.*) see the server: the weapon bases' view of it
// ("sharedzyrweapon.h") and the list of weapons precached at level start.
#pragma once

#include "server/player/precacheregistration.h"
#include "sharedzyrweapon.h"
