// "sharedfirebullets.h": what the shared shot routine and bullet tracing
// (game_shared/player/firebullets.cpp, zyrplayer_bullets.cpp) need of the
// library they are compiled into. The server resolves the shooter among its
// players, announces the shot with its temp entity, rewinds the other
// players for the volley, traces through the game's player and deals the
// damage of each hit; its effects go to the clients.
#pragma once

#include "game_shared/entity/bullets.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "server/effects/effectdispatch.h"
#include "server/effects/utileffects.h"
#include "server/game/tefirebullets.h"
#include "server/game/zyrplayer.h"
#include "server/physics/physicshook.h"
#include "server/player/lagcompensation.h"
