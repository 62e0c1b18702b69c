// The eight sprites the world precaches every level in both libraries, and
// the 16-bit model indices the effects code reads them by (0 until the
// first precache). Each library's world fills the indices in the order of
// WorldSprites: the server precaching each path, the client looking each up
// in the model information.
#pragma once

#include "tier0/platform.h"

extern int16 g_sModelIndexFireball;   // "sprites/zerogxplode.vmt"
extern int16 g_sModelIndexWExplosion; // "sprites/WXplo1.vmt"
extern int16 g_sModelIndexSmoke;      // "sprites/ziziv1.vmt"
extern int16 g_sModelIndexBubbles;    // "sprites/bubble.vmt"
extern int16 g_sModelIndexBloodSpray; // "sprites/bloodspray.vmt"
extern int16 g_sModelIndexBloodDrop;  // "sprites/blood.vmt"
extern int16 g_sModelIndexLaser;      // "sprites/laserbeam.vmt"
extern int16 g_sModelIndexLaserDot;   // "sprites/laserdot.vmt"

struct WorldSprite
{
	int16 *m_pIndex;
	const char *m_pPath;
};
const int NUM_WORLD_SPRITES = 8;
// The sprites in precache order.
extern const WorldSprite WorldSprites[NUM_WORLD_SPRITES];
