// "sharedzyrplayer.h": how the game's shared movement (game_shared/movement/
// zyrgamemovement.*) sees the game's player of the library it is compiled
// into: here CZYRPlayer with its class, sprint and jump energy, whether it
// may move and whether it sits in a controlled entity, and ToZYRPlayer.
#pragma once

#include "server/game/zyrplayer.h"
