// "sharedzyrplayer.h": how the game's shared player code sees the game's
// player of the library it is compiled into: the movement (game_shared/
// movement/zyrgamemovement.*: its class, sprint and jump energy, whether it
// may move and whether it sits in a controlled entity, and ToZYRPlayer) and
// the animation state (game_shared/player/zyrplayeranimstate.*: its throw
// counter). Here the server's CZYRPlayer.
#pragma once

#include "server/game/zyrplayer.h"
