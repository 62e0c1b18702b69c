// "sharedcombatweapon.h" in the client's compilation: how the shared
// combat-character weapon operations (game_shared/player/
// basecombatcharacter_weapons_shared.cpp) see the client: its character,
// weapon and player classes and the game rules.
#pragma once

#include "client/animation/basecombatcharacter.h"
#include "client/game/gamerules.h"
#include "client/player/basecombatweapon.h"
#include "client/player/baseplayer.h"
