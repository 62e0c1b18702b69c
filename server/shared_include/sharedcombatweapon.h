// "sharedcombatweapon.h": how the shared combat-character weapon operations
// (game_shared/player/basecombatcharacter_weapons_shared.cpp) see the server:
// its character, weapon and player classes and the game rules.
#pragma once

#include "server/game/gamerules.h"
#include "server/player/basecombatcharacter.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
