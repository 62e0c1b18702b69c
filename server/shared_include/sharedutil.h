// "sharedutil.h": how the shared utilities (game_shared/util: recipient
// filters, the prediction systems, seeded random numbers, trace filters and
// traces) see the server: its entity and player classes, the engine's client
// sets and edict indices, the client slots and the teams, the entity list,
// the game rules' collision pairs, the physics' pair table, the movement
// probes of non-player characters, the debug drawing of traces, and the
// named client effects, sparks and smoke that blood and tracers send.
#pragma once

#include "engine/iengineserver.h"
#include "server/ai/ai_utils.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/geometryutils.h"
#include "server/effects/effectdispatch.h"
#include "server/effects/effectsserver.h"
#include "server/effects/utileffects.h"
#include "server/game/gamerules.h"
#include "server/game/team.h"
#include "server/physics/physicshook.h"
#include "server/player/baseplayer.h"
