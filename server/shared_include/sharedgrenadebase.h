// "sharedgrenadebase.h": what the declaration of the grenade base class
// (game_shared/player/basegrenade_shared.h) needs of the server: its combat
// character, the grenade's base, with the data descriptions and network
// class records it declares, and the physics pick-up interface a grenade
// also implements.
#pragma once

#include "server/player/basecombatcharacter.h"
#include "server/player/playerpickup.h"
