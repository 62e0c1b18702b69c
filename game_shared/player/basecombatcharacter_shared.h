// The combat character's limits, for both libraries: the ammunition types it
// counts rounds of (m_iAmmo, networked for players) and its inventory
// positions (m_hMyWeapons).
#pragma once

// The most ammunition types a character counts rounds of.
#define MAX_AMMO_SLOTS 32
// Inventory positions of a character.
#define MAX_WEAPONS 48
