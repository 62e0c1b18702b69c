// "sharedplayer.h": how the shared player code and movement (game_shared/
// player, game_shared/movement) see the client library. The shared source
// names the player class as the server does (CBasePlayer); in the client's
// compilation that name is the client's player, C_BasePlayer (and the entity
// class C_BaseEntity, for the whole compilation of the shared sources: see
// client/CMakeLists.txt). Beside the player: the engine services every
// library holds under the same names (globals, trace, the engine client for
// the numbered console lines), the shared traces and trace filters, the
// debug drawing of traces, the developer message level and the prediction
// object that runs the local player's commands through the movement, and the
// vehicle interface the player rides through.
#pragma once

#include "client/core/debugdraw.h"
#include "client/core/engineinterfaces.h"
#include "client/input/input.h"
#include "client/input/prediction.h"
#include "client/player/baseplayer.h"
#include "client/player/iclientvehicle.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"

#define CBasePlayer C_BasePlayer
