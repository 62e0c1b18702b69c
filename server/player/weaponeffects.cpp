#include "server/player/weaponeffects.h"

#include "game_shared/weaponinfo.h"
#include "server/core/entity/baseentity.h"
#include "server/game/gamerules.h"
#include "tier1/appsystems.h"

int16 g_sModelIndexFireball = 0;
int16 g_sModelIndexWExplosion = 0;
int16 g_sModelIndexSmoke = 0;
int16 g_sModelIndexBubbles = 0;
int16 g_sModelIndexBloodSpray = 0;
int16 g_sModelIndexBloodDrop = 0;
int16 g_sModelIndexLaser = 0;
int16 g_sModelIndexLaserDot = 0;

void PrecacheWeaponEffects()
{
	// Every plain weapon script, with the rules' key (the first level only).
	const unsigned char *key = g_pGameRules ? g_pGameRules->WeaponScriptKey() : nullptr;
	PrecacheAllWeaponScripts(g_pFullFileSystem, reinterpret_cast<const char *>(key));

	const struct
	{
		int16 *m_pIndex;
		const char *m_pPath;
	} sprites[] = {
		{&g_sModelIndexFireball, "sprites/zerogxplode.vmt"},
		{&g_sModelIndexWExplosion, "sprites/WXplo1.vmt"},
		{&g_sModelIndexSmoke, "sprites/ziziv1.vmt"},
		{&g_sModelIndexBubbles, "sprites/bubble.vmt"},
		{&g_sModelIndexBloodSpray, "sprites/bloodspray.vmt"},
		{&g_sModelIndexBloodDrop, "sprites/blood.vmt"},
		{&g_sModelIndexLaser, "sprites/laserbeam.vmt"},
		{&g_sModelIndexLaserDot, "sprites/laserdot.vmt"},
	};
	for (const auto &sprite : sprites)
		*sprite.m_pIndex = static_cast<int16>(CBaseEntity::PrecacheModelFile(sprite.m_pPath));

	CBaseEntity::PrecacheModelFile("effects/bubble.vmt");
	CBaseEntity::PrecacheModelFile("sprites/fire1.vmt");
	CBaseEntity::PrecacheModelFile("models/weapons/w_bullet.mdl");

	CBaseEntity::PrecacheScriptSound("BaseCombatWeapon.WeaponDrop");
	CBaseEntity::PrecacheScriptSound("BaseCombatWeapon.WeaponMaterialize");
}
