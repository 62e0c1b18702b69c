// "sharedzyrfirearms.h" in the client's compilation: how the game's guns and
// the other weapons built on the game's weapon bases (game_shared/player/
// zyrfirearms.*, weaponknife.*, weaponshotgun.*, weaponsampleguns.*,
// basezyrgrenade.*, basegrenadeprojectile.*, weaponremotedet.*) see the
// client: the weapon bases' view of it ("sharedzyrweapon.h"), the class map
// and precache list their registrations join, the prediction object (a kick
// that turns the view does so on a command's first prediction only), the
// engine client that turns the view, the grenade base of the flying
// grenades and the game player's animation state.
#pragma once

#include "client/core/classmap.h"
#include "client/core/clientutil.h"
#include "client/core/networkedclass.h"
#include "client/core/precacheregistry.h"
#include "client/input/prediction.h"
#include "client/player/basegrenade.h"
#include "sharedzyrweapon.h"
