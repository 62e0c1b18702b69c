// "sharedutil.h": how the shared utilities (game_shared/util: recipient
// filters, the prediction systems, seeded random numbers, trace filters and
// traces, blood and tracers) see the client: its entity class, the local
// player and the prediction object, the engine's trace and static props, the
// client entity list, the game rules' collision pairs and game mode, the
// debug drawing of traces, the engine's random stream, and the client's
// named effects, sparks and smoke sprites. The
// shared source names the entity class as the server does (CBaseEntity); in
// the client's compilation that name is C_BaseEntity, mapped like the player
// class in "sharedplayer.h" (and for the whole compilation of the shared
// sources, see client/CMakeLists.txt).
#pragma once

#include "client/core/cliententitylist.h"
#include "client/core/debugdraw.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/clienteffects.h"
#include "client/game/gamerules.h"
#include "client/input/prediction.h"
#include "client/player/baseplayer.h"
#include "engine/imodelinfo.h"
#include "engine/istaticpropmgr.h"

#define CBaseEntity C_BaseEntity
