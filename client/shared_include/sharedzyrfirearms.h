// "sharedzyrfirearms.h" in the client's compilation: how the game's guns
// (game_shared/player/zyrfirearms.*) see the client: the weapon bases' view
// of it ("sharedzyrweapon.h"), the class map and precache list their
// registrations join, the prediction object (a kick that turns the view
// does so on a command's first prediction only) and the engine client that
// turns the view.
#pragma once

#include "client/core/classmap.h"
#include "client/core/networkedclass.h"
#include "client/core/precacheregistry.h"
#include "client/input/prediction.h"
#include "sharedzyrweapon.h"
