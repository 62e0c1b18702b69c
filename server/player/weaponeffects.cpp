/*
 * Loads the weapon scripts and precaches the shared effect models and sounds, storing the world
 * sprites' model indices for later readers.
 */
#include "server/player/weaponeffects.h"

#include "game_shared/player/weaponinfo.h"
#include "server/core/entity/baseentity.h"
#include "server/game/gamerules.h"
#include "tier1/appsystems.h"

void PrecacheWeaponEffects()
{
	// Every plain weapon script, with the rules' key (the first level only).
	const unsigned char *key = g_pGameRules ? g_pGameRules->WeaponScriptKey() : nullptr;
	PrecacheAllWeaponScripts(g_pFullFileSystem, reinterpret_cast<const char *>(key));

	// Each index is written through the table's own pointer, narrowed to 16 bits, so a new level
	// replaces the indices of the last one.
	for (const WorldSprite &sprite : WorldSprites)
		*sprite.m_pIndex = static_cast<int16>(CBaseEntity::PrecacheModelFile(sprite.m_pPath));

	CBaseEntity::PrecacheModelFile("effects/bubble.vmt");
	CBaseEntity::PrecacheModelFile("sprites/fire1.vmt");
	CBaseEntity::PrecacheModelFile("models/weapons/w_bullet.mdl");

	CBaseEntity::PrecacheScriptSound("BaseCombatWeapon.WeaponDrop");
	CBaseEntity::PrecacheScriptSound("BaseCombatWeapon.WeaponMaterialize");
}
