// "sharedzyrweapon.h": how the game's shared weapon and firearm bases and
// the ghost (game_shared/player/zyrweaponbase.*, zyrfirearmbase.*,
// zyrghost.*) see the server: its weapon, view-model and game-player
// classes, entity factories, send tables and precache registrations, effect
// dispatch and impact effects, and the engine's tracer.
#pragma once

#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/effects/effectdispatch.h"
#include "server/effects/utileffects.h"
#include "server/game/zyrplayer.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseviewmodel.h"
#include "server/player/precacheregistration.h"
