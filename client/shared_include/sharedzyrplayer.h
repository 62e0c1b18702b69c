// "sharedzyrplayer.h": how the game's shared player code sees the game's
// player of the client library: the movement (game_shared/movement/
// zyrgamemovement.*: its class, sprint and jump energy, whether it may move
// and whether it sits in a mobile armour, and ToZYRPlayer) and the
// animation state (game_shared/player/zyrplayeranimstate.*: its throw
// counter, whether it is the local player, and the lean, thermoptic and
// muzzle-flash updates the state runs for the other players). The shared
// source names it as the server does (CZYRPlayer); in the client's
// compilation that is C_ZYRPlayer.
#pragma once

#include "client/game/zyrplayer.h"

#define CZYRPlayer C_ZYRPlayer
