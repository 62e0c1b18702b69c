// The shared steps of a bullet impact on the client, which the game's
// "Impact" effect strings together: unpack the impact record, push the
// ragdolls along the shot and place the impact decal (or only trace the
// surface), play the surface's effect by its game-material letter, and play
// the surface's bullet-impact sound or hand it to the route a volley
// installs (SetImpactSoundRoute) so that one volley does not repeat a sound
// at one spot. Also the fleck emitter (CFleckParticles, impactflecks.h) the
// debris effects throw chips with, and the named effect "RagdollImpact".
//
// Record values are checked before use: a surface property the surface
// table does not hold reads as the default surface (0), and a static prop
// number (hit box - 1 on the world) the map has no prop for finds nothing.
// Engine thread only.
#pragma once

#include "tier1/vector.h"

class C_BaseEntity;
class CEffectParams;
struct CTraceResult;

// ResolveImpact flags.
enum
{
	IMPACT_NODECAL = 0x1,         // trace the surface only, place no decal
	IMPACT_REPORT_RAGDOLL = 0x2,  // found surface counts even when a ragdoll took the shot
};
// PlayImpactSurfaceEffect flags.
enum
{
	IMPACT_SURFACE_NOFLECKS = 0x1,
};

// Reads an impact record: origin, start, the shot's direction (origin −
// start, normalised), surface property (0 for one the table does not
// hold), its game-material letter, damage type and hit box; answers the
// record's entity (none when it has none).
C_BaseEntity *ReadImpactRecord(const CEffectParams &data, Vector &origin, Vector &start, Vector &shotDirection,
	short &surfaceProp, int &material, int &damageType, int &hitbox);

// Pushes the ragdolls along the shot (unless the entity was made by
// prediction), then places the impact decal picked for the entity's decal
// name and the material (IMPACT_NODECAL: only traces start through 8 units
// past origin against the entity, or the static prop hit box − 1 when the
// entity is the world). True when a surface was found; false when the decal
// system knows no such decal, nothing was hit, or a ragdoll took the shot
// without IMPACT_REPORT_RAGDOLL. The trace starts cleared (fraction 1).
bool ResolveImpact(const Vector &origin, const Vector &start, int material, int damageType, int hitbox,
	C_BaseEntity *entity, CTraceResult &trace, int flags, int decalLod);

// The effect of the hit surface by its game-material letter: debris flecks
// ('C', 'T', 'W'; without flecks under IMPACT_SURFACE_NOFLECKS or
// "r_drawflecks" 0), dust ('D', 'N'), a shell impact ('A'), metal sparks
// along the shot reflected off the surface ('M', 'V'), sparks ('P');
// nothing on sky, undrawn, hint or skip surfaces (flags 0x384).
void PlayImpactSurfaceEffect(const Vector &origin, const CTraceResult &trace, const Vector &shotDirection,
	int material, int scale, int flags);

// The surface's bullet-impact sound: the trace's surface when the trace hit
// (or started in solid) and found another entity or the record named
// surface 0; at the trace's end when it hit, else at the origin; nothing
// when the surface has no such sound. Played to the local player from the
// world, or handed to the route while one is set.
void PlayBulletImpactSound(C_BaseEntity *entity, const CTraceResult &trace, const Vector &origin, int surfaceProp);

// Whether an entity with a physics object on the line from start to origin
// (a ragdoll) took the shot: the first one hit gets the impact and the walk
// stops. Nothing is looked at while more than one ragdoll is simulated.
bool ImpactRagdollsAlongRay(const Vector &origin, const Vector &start, int damageType);

// The decal an impact on the material places on the entity ("Impact.Concrete"
// on none), after the material's own decal group.
const char *ImpactDecalName(C_BaseEntity *entity, int material, int damageType);

// The route bullet-impact sounds take instead of playing (none: they play).
typedef int (*ImpactSoundRouteFn)(const char *soundName, const Vector &position);
void SetImpactSoundRoute(ImpactSoundRouteFn route);
ImpactSoundRouteFn ImpactSoundRoute();
