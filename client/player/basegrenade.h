// C_BaseGrenade ("CBaseGrenade", classname "grenade"): the client base of
// thrown and launched explosives, one declaration with the server's
// (game_shared/player/basegrenade_shared.h).
#pragma once

#include "game_shared/player/basegrenade_shared.h"
