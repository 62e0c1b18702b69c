// "sharedcombat.h": how the shared damage and bullet code (game_shared/entity:
// the damage record, multi-damage, the bullet volley) sees the client: its
// entity, character and player classes, the entity list, the game rules, the
// engine's trace and decal list, the client's named effects (impacts,
// splashes, tracers), which play on the client itself, and its temp-entity
// system (decals).
#pragma once

#include "client/animation/basecombatcharacter.h"
#include "client/core/cliententitylist.h"
#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/clienteffects.h"
#include "client/effects/tempents.h"
#include "client/effects/tempentssystem.h"
#include "client/game/gamerules.h"
#include "client/player/baseplayer.h"
#include "engine/iengineclient.h"
#include "engine/ienginetrace.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/util/bloodeffects.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
