// "sharedweaponbase.h" in the client's compilation: what the declaration of
// the weapon base class (game_shared/player/basecombatweapon_shared.h)
// needs of the client: its animated entity class, the weapon's base, with
// the network class records and receive tables it declares.
#pragma once

#include "client/animation/baseanimating.h"
