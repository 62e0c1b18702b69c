// The shared steps of a bullet impact on the client, which the game's
// "Impact" effect strings together: unpack the impact record, find the hit
// surface on the entity, play the surface's effect, and play the surface's
// bullet-impact sound or hand it to the route a volley installs
// (SetImpactSoundRoute) so that one volley does not repeat a sound at one
// spot.
//
// The decals, ragdoll pushes and surface particles are not built yet: the
// surface is found by clipping the shot to the entity, and the surface
// effect is recorded with the client's effects (RecordedClientEffects, call
// "PlayImpactSurfaceEffect", name the material letter), silent while
// prediction runs a command again. Engine thread only.
#pragma once

#include "tier1/vector.h"

class C_BaseEntity;
class CEffectParams;
struct CTraceResult;

// Reads an impact record: origin, start, the shot's direction (origin −
// start, normalised), surface property, its game-material letter, damage
// type and hit box; answers the record's entity (none when it has none).
C_BaseEntity *ReadImpactRecord(const CEffectParams &data, Vector &origin, Vector &start, Vector &shotDirection,
	short &surfaceProp, int &material, int &damageType, int &hitbox);

// Traces the shot from start through origin to 8 units past it against the
// entity (shot contents) into trace; true when it found the surface. flags
// and decalLod are the callers' (0 and −1 for the game's impact).
bool ResolveImpact(const Vector &origin, const Vector &start, int material, int damageType, int hitbox,
	C_BaseEntity *entity, CTraceResult &trace, int flags, int decalLod);

// The effect of the hit surface by its game-material letter; nothing on
// sky, undrawn, hint or skip surfaces (flags 0x384).
void PlayImpactSurfaceEffect(const Vector &origin, const CTraceResult &trace, const Vector &shotDirection,
	int material, int scale, int flags);

// The surface's bullet-impact sound: the trace's surface when the trace hit
// (or started in solid) and found another entity or the record named
// surface 0; at the trace's end when it hit, else at the origin; nothing
// when the surface has no such sound. Played to the local player from the
// world, or handed to the route while one is set.
void PlayBulletImpactSound(C_BaseEntity *entity, const CTraceResult &trace, const Vector &origin, int surfaceProp);

// The route bullet-impact sounds take instead of playing (none: they play).
typedef int (*ImpactSoundRouteFn)(const char *soundName, const Vector &position);
void SetImpactSoundRoute(ImpactSoundRouteFn route);
ImpactSoundRouteFn ImpactSoundRoute();
