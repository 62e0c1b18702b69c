// Small helpers that turn a hit into a visual effect on the clients: bullet
// tracers, impact effects where a trace hit, blood drips and blood decals
// (obeying the blood violence settings). Each hands its effect to the effect
// systems (effectservices.h) or asks the entity that was hit to place its own
// impact or decal.
#pragma once

#include "tier1/vector.h"

class ConVar;
struct CTraceResult;

// Blood colours: none (nothing is shown), red (human blood), sparks and
// smoke instead of blood; any other value is alien blood.
#define DONT_BLEED (-1)
#define BLOOD_COLOR_RED 247
#define BLOOD_COLOR_MECH 20

// "violence_hblood" and "violence_ablood" (default "1"): draw human and
// alien blood.
extern ConVar violence_hblood;
extern ConVar violence_ablood;

// The smoke sprite's model index (set when the combat code precaches it; 0
// until then).
extern int g_sModelIndexSmoke;

// False for no blood; for red blood "violence_hblood", for any other colour
// "violence_ablood".
bool UTIL_ShouldShowBlood(int colour);
// The client effect "bloodimpact" at the origin along the direction, scale
// the amount, colour the colour's low byte.
void UTIL_BloodImpact(const Vector &origin, const Vector &direction, int colour, int amount);
// Blood drips at the point: nothing for no blood, blood not shown or an
// amount of 0; five times the amount in a multiplayer game; sparks and
// perhaps smoke for colour 20, else a blood impact of at most 255.
void UTIL_BloodDrips(const Vector &origin, const Vector &direction, int colour, int amount);
// The decal "Blood" (red) or "YellowBlood" (any other colour) where the trace
// hit, placed by the entity hit; nothing for no blood, blood not shown or a
// trace that hit nothing.
void UTIL_PlaceBloodDecal(const CTraceResult &trace, int colour);
// The hit entity's impact effect, unless the trace hit nothing, hit an
// entity without a live edict, or hit sky.
void UTIL_ApplyImpactAtTrace(CTraceResult &trace, int damageType, const char *customImpactName = nullptr);
// The tracer effect of that name ("Tracer" for none) from start to end: the
// entity index, scale = speed, flag 1 for the whiz sound, and with an
// attachment other than -1 flag 2 and attachment index 1.
void UTIL_MakeTracer(const Vector &start, const Vector &end, int entityIndex, int attachment, float speed,
	bool whiz, const char *effectName = nullptr);
// Smoke at the origin with the smoke sprite.
void UTIL_Smoke(const Vector &origin, float scale, float frameRate);
