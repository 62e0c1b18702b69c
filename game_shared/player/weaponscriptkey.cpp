/*
 * Keeps the weapon script key in a console variable and hands it out, or null with a warning when
 * it is empty.
 */
#include "game_shared/player/weaponscriptkey.h"

#include "tier0/dbg.h"
#include "tier1/convar.h"

#ifdef CLIENT_DLL
#define WEAPON_SCRIPT_KEY_LIBRARY FCVAR_CLIENTDLL
#else
#define WEAPON_SCRIPT_KEY_LIBRARY FCVAR_GAMEDLL
#endif

// Not replicated, not announced and never shown by the console.
ConVar sv_weapon_script_key("sv_weapon_script_key", WEAPON_SCRIPT_KEY_DEFAULT,
	WEAPON_SCRIPT_KEY_LIBRARY | FCVAR_PROTECTED, "Key of the enciphered weapon scripts (8 characters).");

const char *WeaponScriptKeySetting()
{
	static bool s_bReportedEmpty = false;
	const char *key = sv_weapon_script_key.GetString();
	if (key[0])
	{
		// Lets the warning appear again if the key is later cleared; otherwise repeated calls warn
		// once.
		s_bReportedEmpty = false;
		return key;
	}
	if (!s_bReportedEmpty)
	{
		Warning("sv_weapon_script_key is empty: no enciphered weapon script (.zkx) is read\n");
		s_bReportedEmpty = true;
	}
	return nullptr;
}
