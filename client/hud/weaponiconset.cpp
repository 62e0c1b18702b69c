/*
 * Turns the textures named in a weapon's script into icon pointers on that weapon's script record,
 * and finds an ammunition icon or a record by searching the local player's weapon slots. Loading
 * reads the script into a temporary list, has the HUD take shared copies of the wanted entries,
 * then frees the list. Nothing is kept here between calls: the state lives in the records and in
 * gHUD.
 */
#include "client/hud/weaponiconset.h"

#include "client/animation/basecombatcharacter.h"
#include "client/game/gamerules.h"
#include "client/hud/hud.h"
#include "client/player/basecombatweapon.h"
#include "client/player/baseplayer.h"
#include "tier1/strtools.h"

CWeaponIconSet g_WeaponIcons;

namespace
{
// The HUD's own copy of a list's texture, or none.
CHudTexture *SharedCopy(const char *name, CHudTextureDict &list)
{
	CHudTexture *found = CWeaponIconSet::FindIconInList(name, list);
	return found ? gHUD.AddSharedIcon(*found) : nullptr;
}
} // namespace

CHudTexture *CWeaponIconSet::FindIconInList(const char *name, CHudTextureDict &list)
{
	if (!name)
		return nullptr;
	const int found = list.Find(name);
	return found != CHudTextureDict::InvalidIndex() ? list[found] : nullptr;
}

void CWeaponIconSet::LoadWeaponIcons(WEAPON_FILE_INFO_HANDLE handle)
{
	FileWeaponInfo_t *info = WeaponInfoFromHandle(handle);
	if (!info || info->bLoadedHudElements)
		return;
	// Set before the script is read, so a script without textures is not read again on the next
	// call either.
	info->bLoadedHudElements = true;
	info->iconActive = info->iconInactive = info->iconAmmo = info->iconAmmo2 = nullptr;
	info->iconCrosshair = info->iconAutoaim = nullptr;

	char path[128];
	V_FormatToBuffer(path, static_cast<int>(sizeof(path)), "scripts/%s", info->szClassName);
	CHudTextureDict textures;
	ReadTextureScript(textures, path, g_pGameRules ? g_pGameRules->WeaponScriptKey() : nullptr);
	if (textures.Count() == 0)
	{
		info->iconActive = info->iconInactive = gHUD.LookupIcon("selection");
		info->iconAmmo = gHUD.LookupIcon("bucket1");
		return;
	}
	// The record must point at the HUD's copies, not at entries of the local list, which is freed
	// at the end.
	info->iconCrosshair = SharedCopy("crosshair", textures);
	info->iconAutoaim = SharedCopy("autoaim", textures);
	CHudTexture *zoom = SharedCopy("zoom", textures);
	info->iconZoomedCrosshair = zoom ? zoom : info->iconCrosshair;
	CHudTexture *zoomAutoaim = SharedCopy("zoom_autoaim", textures);
	// The fallbacks chain: with only "crosshair" in the script, the zoomed crosshair and the
	// zoomed autoaim both become the plain crosshair.
	info->iconZoomedAutoaim = zoomAutoaim ? zoomAutoaim : info->iconZoomedCrosshair;
	// The element has to exist at a record's first load: without it these four stay null, and the
	// loaded flag keeps a later call from filling them.
	if (gHUD.FindHudElement("CHudHistoryResource"))
	{
		info->iconInactive = SharedCopy("weapon", textures);
		info->iconActive = SharedCopy("weapon_s", textures);
		info->iconAmmo = SharedCopy("ammo", textures);
		info->iconAmmo2 = SharedCopy("ammo2", textures);
	}
	FreeTextureDictionary(textures);
}

void CWeaponIconSet::LoadAllWeaponIcons()
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return;
	for (int i = 0; i < MAX_WEAPONS; ++i)
	{
		if (C_BaseCombatWeapon *weapon = player->WeaponAt(i))
			LoadWeaponIcons(weapon->WeaponScriptHandle());
	}
}

CHudTexture *CWeaponIconSet::AmmoIconForType(int ammoType)
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return nullptr;
	// Slot order outranks primary over secondary: if slot 0 uses the type as secondary and slot 1
	// as primary, slot 0's second icon is returned.
	for (int i = 0; i < MAX_WEAPONS; ++i)
	{
		C_BaseCombatWeapon *weapon = player->WeaponAt(i);
		if (!weapon)
			continue;
		if (weapon->GetPrimaryAmmoType() == ammoType)
			return weapon->GetAmmoIcon();
		if (weapon->GetSecondaryAmmoType() == ammoType)
			return weapon->GetAmmo2Icon();
	}
	return nullptr;
}

FileWeaponInfo_t *CWeaponIconSet::WeaponDataForAmmoType(int ammoType)
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return nullptr;
	for (int i = 0; i < MAX_WEAPONS; ++i)
	{
		C_BaseCombatWeapon *weapon = player->WeaponAt(i);
		if (weapon && (weapon->GetPrimaryAmmoType() == ammoType || weapon->GetSecondaryAmmoType() == ammoType))
			return WeaponInfoFromHandle(weapon->WeaponScriptHandle());
	}
	return nullptr;
}
