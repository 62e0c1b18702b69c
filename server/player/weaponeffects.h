// The shared sprites and sounds of weapon and combat effects, precached by
// the world every level, and the model indices the effects code reads them
// by (16-bit; 0 until the first precache).
#pragma once

#include "tier0/platform.h"

extern int16 g_sModelIndexFireball;     // "sprites/zerogxplode.vmt"
extern int16 g_sModelIndexWExplosion;   // "sprites/WXplo1.vmt"
extern int16 g_sModelIndexSmoke;        // "sprites/ziziv1.vmt"
extern int16 g_sModelIndexBubbles;      // "sprites/bubble.vmt"
extern int16 g_sModelIndexBloodSpray;   // "sprites/bloodspray.vmt"
extern int16 g_sModelIndexBloodDrop;    // "sprites/blood.vmt"
extern int16 g_sModelIndexLaser;        // "sprites/laserbeam.vmt"
extern int16 g_sModelIndexLaserDot;     // "sprites/laserdot.vmt"

// Every plain weapon script (with the game rules' key), then the eight
// sprites above, "effects/bubble.vmt", "sprites/fire1.vmt",
// "models/weapons/w_bullet.mdl" and the weapon drop and materialise sounds.
void PrecacheWeaponEffects();
