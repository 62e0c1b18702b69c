// "sharedzyrweapon.h" in the client's compilation: how the game's shared
// weapon and firearm bases and the ghost (game_shared/player/
// zyrweaponbase.*, zyrfirearmbase.*, zyrghost.*) see the client: its weapon, view-model and game-player
// classes, network class records and receive tables, prediction
// descriptions, the engine's interfaces and the client's effects.
#pragma once

#include "client/core/engineinterfaces.h"
#include "client/game/zyrplayer.h"
#include "client/player/basecombatweapon.h"
#include "client/player/baseviewmodel.h"
#include "client/core/classmap.h"
#include "client/core/clientutil.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "game/clientclass.h"
