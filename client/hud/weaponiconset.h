// CWeaponIconSet: gives each weapon-script record its HUD icons (crosshairs,
// selection and ammunition icons) from the "TextureData" block of the
// weapon's own script, and answers the HUD's ammunition questions from the
// local player's inventory. It holds no data; the client has one instance.
#pragma once

#include "client/hud/hudtexture.h"
#include "game_shared/player/weaponinfo.h"

class CWeaponIconSet
{
public:
	// Once per record: reads "scripts/<classname>" with the game rules'
	// weapon-script key and fills the icon fields. A script without
	// textures gets the HUD's "selection" and "bucket1" icons and no
	// crosshair; the selection and ammunition icons load only while the HUD
	// has its pickup history ("CHudHistoryResource").
	void LoadWeaponIcons(WEAPON_FILE_INFO_HANDLE handle);
	// LoadWeaponIcons for every weapon the local player carries.
	void LoadAllWeaponIcons();
	// The first carried weapon (inventory order) whose primary type is the
	// type answers its ammunition icon, whose secondary type is, its second
	// ammunition icon; none without a local player or a match.
	CHudTexture *AmmoIconForType(int ammoType);
	// The script record of the first carried weapon using the type.
	FileWeaponInfo_t *WeaponDataForAmmoType(int ammoType);
	// A loaded list's texture of that name; none for no name or a missing one.
	static CHudTexture *FindIconInList(const char *name, CHudTextureDict &list);
	// Preparation and clearing steps of the weapon selection: nothing to do.
	void Prepare() {}
	void Clear() {}
};

extern CWeaponIconSet g_WeaponIcons;
