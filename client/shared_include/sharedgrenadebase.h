// "sharedgrenadebase.h" in the client's compilation: what the declaration of
// the grenade base class (game_shared/player/basegrenade_shared.h) needs of
// the client: its combat character, the grenade's base, with the network
// class records and receive tables it declares.
#pragma once

#include "client/animation/basecombatcharacter.h"
