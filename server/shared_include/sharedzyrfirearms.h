// "sharedzyrfirearms.h": how the game's guns and the other weapons built on
// the game's weapon bases (game_shared/player/zyrfirearms.*, weaponknife.*,
// weaponshotgun.*, weaponsampleguns.*, basezyrgrenade.*,
// basegrenadeprojectile.*, weaponremotedet.*) see the server: the weapon
// bases' view of it ("sharedzyrweapon.h"), the list of weapons precached at
// level start, the entity creation and removal helpers, the screen shake,
// the smoke cloud and the AI's sound list.
#pragma once

#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "server/effects/particlesmokegrenade.h"
#include "server/effects/soundent.h"
#include "server/player/basegrenade.h"
#include "server/player/precacheregistration.h"
#include "sharedzyrweapon.h"
