// "sharedfirebullets.h": what the shared shot routine and bullet tracing
// (game_shared/player/firebullets.cpp, zyrplayer_bullets.cpp) need of the
// client library. The client finds the shooter in its entity list, plays
// the shot's sound once per command, traces through the game's player and
// shows the effects (tracers, impacts, splashes, blood) without dealing
// damage; a volley's impact sounds are grouped (client/game/zyrimpacteffects.h).
#pragma once

#include "client/core/cliententitylist.h"
#include "client/core/clientutil.h"
#include "client/core/debugdraw.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/clienteffects.h"
#include "client/game/zyrimpacteffects.h"
#include "client/game/zyrplayer.h"
#include "game_shared/util/effectparams.h"
#include "game_shared/util/recipientfilter.h"
#include "sharedzyrplayer.h"
