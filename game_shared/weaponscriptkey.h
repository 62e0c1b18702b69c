// The default key of the enciphered weapon scripts (".zkx"): 8 characters,
// the same on every side that writes or reads them. Each library keeps it
// in a setting with this default; it is never printed, logged or sent.
#pragma once

#define WEAPON_SCRIPT_KEY_DEFAULT "zY;rKa!v"
#define WEAPON_SCRIPT_KEY_LENGTH 8
