// "sharedplayer.h": how the shared player code and movement (game_shared/
// player, game_shared/movement) see the client library. The shared source
// names the player class as the server does (CBasePlayer); in the client's
// compilation that name is the client's player, C_BasePlayer. This is the one
// rename between the libraries, and it exists only because the same source
// serves both; nothing else of the client is renamed.
#pragma once

#include "client/core/engineinterfaces.h"
#include "client/player/baseplayer.h"

#define CBasePlayer C_BasePlayer
