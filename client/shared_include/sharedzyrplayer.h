// "sharedzyrplayer.h": how the game's shared movement (game_shared/movement/
// zyrgamemovement.*) sees the game's player of the client library. The
// client has no game player class of its own yet: its local player is the
// base player, so the game movement asks no class, sprint, freeze or
// controlled-entity question on the client, and every player moves with the
// rules' hulls and eye heights.
#pragma once

#include "client/player/baseplayer.h"
