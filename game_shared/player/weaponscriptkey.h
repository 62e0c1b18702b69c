// The key of the enciphered weapon scripts (".zkx"): 8 characters, the same
// on every side that writes or reads them. Both libraries register the
// setting "sv_weapon_script_key" with this default; in a host that loads
// both, the console holds one variable that both read. The setting is
// protected: the console never prints it, it is not sent to peers and
// nothing logs it.
#pragma once

#define WEAPON_SCRIPT_KEY_DEFAULT "zY;rKa!v"
#define WEAPON_SCRIPT_KEY_LENGTH 8

// The key of the setting; none while the setting is empty (a key of zeros
// would decipher the scripts into nonsense), which is said once with a
// warning until the setting holds a key again.
const char *WeaponScriptKeySetting();
