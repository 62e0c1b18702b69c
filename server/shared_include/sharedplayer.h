// "sharedplayer.h": how the shared player code and movement (game_shared/
// player, game_shared/movement) see the library they are compiled into. Each
// game library keeps its own header of this name in its own include folder
// (server/shared_include, client/shared_include), so the same shared source
// names that library's player class (here CBasePlayer, with the entity class
// CBaseEntity it derives from) and the engine services every library holds
// under the same names: the engine's globals and trace interface, the hull
// trace that passes over one entity, the sphere query of entities, the
// debug drawing of traces and the developer message level ("developer"),
// and the vehicle interface the player rides through.
//
// Nothing else of the server reaches the shared code but the surface
// triggers, which the server's movement tells of each change of the
// material under a player (SetPlayerSurface): what only the server knows
// (the game rules, recipient filters and sound emission) goes through the
// player's own operations and the move helper (IMoveHelper).
#pragma once

#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "server/core/util/debugdraw.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "server/effects/texturetoggle.h"
#include "server/physics/iservervehicle.h"
#include "server/player/baseplayer.h"
