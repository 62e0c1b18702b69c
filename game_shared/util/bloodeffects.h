// Blood and tracers, in both libraries: whether blood of a colour is shown
// (the violence settings), blood impacts and drips, bullet tracers. Each
// hands a named client effect (CEffectParams) on: the server sends it to the
// players that can hear its origin, the client plays it itself.
#pragma once

#include "tier1/vector.h"

class ConVar;

// Blood colours: none (nothing is shown), red (human blood), sparks and
// smoke instead of blood; any other value is alien blood.
#define DONT_BLEED (-1)
#define BLOOD_COLOR_RED 247
#define BLOOD_COLOR_MECH 20

// "violence_hblood", "violence_hgibs", "violence_ablood", "violence_agibs"
// (default "1"): draw human blood, show human gibs, and the same for aliens.
extern ConVar violence_hblood;
extern ConVar violence_hgibs;
extern ConVar violence_ablood;
extern ConVar violence_agibs;
#ifdef CLIENT_DLL
// "g_Language" (replicated, default "0"): 1 asks for colourless blood.
extern ConVar g_Language;
#endif

// False for no blood; for red blood "violence_hblood", for any other colour
// "violence_ablood".
bool UTIL_ShouldShowBlood(int colour);
// False only while all four violence settings are on.
bool UTIL_IsReducedViolence();
class CEffectParams;

// The record of a blood effect: origin, normal = direction, scale = the
// amount, colour = the colour's low byte.
CEffectParams BloodEffectParams(const Vector &origin, const Vector &direction, int colour, int amount);
// The client effect "bloodimpact" at the origin along the direction, scale
// the amount, colour the colour's low byte.
void UTIL_BloodImpact(const Vector &origin, const Vector &direction, int colour, int amount);
// Blood drips at the point: nothing for no blood, blood not shown or an
// amount of 0; with "g_Language" 1 red blood is colour 0; five times the
// amount in a multiplayer game; sparks and perhaps smoke for colour 20, else
// a blood impact of at most 255.
void UTIL_BloodDrips(const Vector &origin, const Vector &direction, int colour, int amount);
// The tracer effect of that name ("Tracer" for none) from start to end: the
// entity (the server: its index; the client: the handle of the entity at the
// index, -1 for none), scale = speed, flag 1 for the whiz sound, and with an
// attachment other than -1 flag 2 and attachment index 1.
void UTIL_MakeTracer(const Vector &start, const Vector &end, int entityIndex, int attachment, float speed,
	bool whiz, const char *effectName = nullptr);
