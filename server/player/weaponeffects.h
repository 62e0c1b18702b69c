// The shared sprites and sounds of weapon and combat effects, precached by
// the world every level; the sprites' model indices the effects code reads
// them by are the world sprites' (game_shared/util/worldsprites.h).
#pragma once

#include "game_shared/util/worldsprites.h"

// Every plain weapon script (with the game rules' key), then the eight
// world sprites, "effects/bubble.vmt", "sprites/fire1.vmt",
// "models/weapons/w_bullet.mdl" and the weapon drop and materialise sounds.
void PrecacheWeaponEffects();
