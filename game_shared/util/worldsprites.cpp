/*
 * Holds the storage of the sprite model indices, which start at 0, and a table pairing the address
 * of each index with its sprite path, so that one loop over the table can fill them without naming
 * them.
 */
#include "game_shared/util/worldsprites.h"

int16 g_sModelIndexFireball = 0;
int16 g_sModelIndexWExplosion = 0;
int16 g_sModelIndexSmoke = 0;
int16 g_sModelIndexBubbles = 0;
int16 g_sModelIndexBloodSpray = 0;
int16 g_sModelIndexBloodDrop = 0;
int16 g_sModelIndexLaser = 0;
int16 g_sModelIndexLaserDot = 0;

const WorldSprite WorldSprites[NUM_WORLD_SPRITES] = {
	{&g_sModelIndexFireball, "sprites/zerogxplode.vmt"},
	{&g_sModelIndexWExplosion, "sprites/WXplo1.vmt"},
	{&g_sModelIndexSmoke, "sprites/ziziv1.vmt"},
	{&g_sModelIndexBubbles, "sprites/bubble.vmt"},
	{&g_sModelIndexBloodSpray, "sprites/bloodspray.vmt"},
	{&g_sModelIndexBloodDrop, "sprites/blood.vmt"},
	{&g_sModelIndexLaser, "sprites/laserbeam.vmt"},
	{&g_sModelIndexLaserDot, "sprites/laserdot.vmt"},
};
