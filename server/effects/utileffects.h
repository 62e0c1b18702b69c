// Small helpers that turn a hit into a visual effect on the clients: bullet
// tracers, impact effects where a trace hit, blood drips and blood decals
// (obeying the blood violence settings). Each hands its effect to the
// temp-entity system, the effects interface or the named client effects
// (tempentssystem.h, effectsserver.h, effectdispatch.h), or asks the entity
// that was hit to place its own impact or decal.
#pragma once

#include "game_shared/util/bloodeffects.h"
#include "tier1/vector.h"

class CBaseEntity;
struct CTraceResult;

// A stream of blood (always drawn red, 247 63 14 255) to the players that
// can see the origin, the amount at most 255; nothing when that blood is
// not shown.
void UTIL_SprayBloodStream(const Vector &origin, const Vector &direction, int colour, int amount);
// x and y from -1 to 1, z from 0 to 1 (the engine's random stream).
void UTIL_RandomBloodVector(Vector &direction);
// The client effect "bloodspray" at the origin along the direction, scale
// the amount, colour the colour's low byte, with the flags; nothing for no
// blood (colour -1).
void UTIL_BloodSpray(const Vector &origin, const Vector &direction, int colour, int amount, int flags);
// The decal "Blood" (red) or "YellowBlood" (any other colour) where the trace
// hit, placed by the entity hit; nothing for no blood, blood not shown or a
// trace that hit nothing.
void UTIL_PlaceBloodDecal(const CTraceResult &trace, int colour);
// A player's spray decal where the trace hit, to every player; nothing for
// a trace that hit nothing.
void UTIL_SprayPlayerDecal(const CTraceResult &trace, int playerIndex);
// The decal of that name where the trace hit, placed by the entity hit.
void UTIL_ApplyDecalAtTrace(CTraceResult &trace, const char *decalName);
// The hit entity's impact effect, unless the trace hit nothing, hit an
// entity without a live edict, or hit sky.
void UTIL_ApplyImpactAtTrace(CTraceResult &trace, int damageType, const char *customImpactName = nullptr);
// Smoke at the origin with the smoke sprite.
void UTIL_Smoke(const Vector &origin, float scale, float frameRate);
// Particle effects are not drawn: prints "UTIL_ParticleEffect:  Disabled".
void UTIL_ParticleEffect(const Vector &origin, const Vector &direction, int colour, int count);
// The height of the water surface above (x, y) between the two heights: the
// low height when there is no water there, the high one when it is all
// water, else found by halving the range down to a unit.
float UTIL_WaterLevel(const Vector &position, float lowZ, float highZ);
// The z where a line straight down from the high height meets water
// (entities with volume contents only), or the low height.
float UTIL_FindWaterSurface(const Vector &position, float lowZ, float highZ);
// Bubbles rising in the box up to the water surface, to the players that
// can hear its centre.
void UTIL_BubblesInBox(const Vector &mins, const Vector &maxs, int count);
// Bubbles along the line, cut at the water surface (the count cut in
// proportion), to every player; nothing when neither end is under water.
void UTIL_BubblesAlongLine(const Vector &from, const Vector &to, int count);

// One byte of the entity's render colour (0 red, 1 green, 2 blue) from a
// colour input's value, clamped to 0..255 and truncated; the other bytes and
// the alpha stay.
void UTIL_SetRenderColorChannel(CBaseEntity *entity, int channel, float value);
