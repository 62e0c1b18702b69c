// "sharedfirebullets.h": what the shared shot routine
// (game_shared/player/firebullets.cpp) needs of the library it is compiled
// into. The server resolves the shooter among its players, announces the
// shot with its temp entity, rewinds the other players for the volley, and
// traces through the game's player.
#pragma once

#include "server/core/util/entityutils.h"
#include "server/game/tefirebullets.h"
#include "server/game/zyrplayer.h"
#include "server/player/lagcompensation.h"
