// "sharedcombat.h": how the shared damage and bullet code (game_shared/entity:
// the damage record, multi-damage, the bullet volley) sees the server: its
// entity, character, weapon and player classes, the entity list, the game
// rules, the engine's trace and surfaces, and what a bullet reaches besides
// its target (triggers, character sound events, temp entities and named
// effects, decals, held physics objects, vehicles).
#pragma once

#include "engine/iengineserver.h"
#include "engine/ienginetrace.h"
#include "engine/iphysicssurfaceprops.h"
#include "engine/ivphysics.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/decalemitter.h"
#include "server/effects/effectdispatch.h"
#include "server/effects/soundent.h"
#include "server/effects/tempentssystem.h"
#include "server/effects/utileffects.h"
#include "server/game/gamerules.h"
#include "server/physics/iservervehicle.h"
#include "server/physics/physicshook.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
