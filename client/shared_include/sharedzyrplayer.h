// "sharedzyrplayer.h": how the game's shared movement (game_shared/movement/
// zyrgamemovement.*) sees the game's player of the client library: the
// shared source names it as the server does (CZYRPlayer); in the client's
// compilation that is C_ZYRPlayer, with its class, sprint and jump energy,
// whether it may move and whether it sits in a mobile armour, and
// ToZYRPlayer.
#pragma once

#include "client/game/zyrplayer.h"

#define CZYRPlayer C_ZYRPlayer
