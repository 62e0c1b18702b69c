// "sharedweaponbase.h": what the declaration of the weapon base class
// (game_shared/player/basecombatweapon_shared.h) needs of the server: its
// animated entity class, the weapon's base, with the data descriptions and
// network class records it declares, and the entity outputs a weapon fires.
#pragma once

#include "server/animation/baseanimating.h"
#include "server/core/io/entityoutput.h"
