// "sharedutil.h": how the shared utilities (game_shared/util: recipient
// filters, the prediction systems, seeded random numbers) see the server:
// its entity and player classes, the engine's client sets and edict indices,
// the client slots and the teams.
#pragma once

#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/util/entityutils.h"
#include "server/game/team.h"
#include "server/player/baseplayer.h"
