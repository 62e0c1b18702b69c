// The temp-entity kinds whose networked fields both libraries give alike: one
// list per kind of its value properties, in table order, with how the
// server sends each. The server expands a list into the kind's send table
// (TE_SEND_PROP, server/effects/tempentity.h), the client into its receive
// table (TE_RECEIVE_PROP, client/effects/tetable.h), so that both name,
// order and type the fields from this one place; a kind's base table
// ("baseclass"), where it has one, is each library's own. The kinds the
// libraries give differently (the client's impact carries flags the
// server's lacks; the sprite spray's count and speed come in the other
// order; the effect dispatch's record names its entity differently) and the
// server's kinds the client does not receive keep their own tables.
//
// A list is TE_PROPS_<KIND>(P, C): P(C, <shape>, field, ...) per property,
// C the kind's class in the library. The shapes:
//   COORD, field              a Vector in the world-coordinate encoding
//   COORD_XYZ, field          its components "field[0]" .. "field[2]", each a
//                             coordinate float (negated offsets on the wire side)
//   COORD_ARRAY, field, count an array of count Vectors, each a coordinate
//   VECTOR, field, bits, flags, low, high   a Vector over the range in bits
//   ANGLES, field, bits       a QAngle, each angle in bits
//   ANGLE_XY, field, bits     its pitch and yaw as "field[0]", "field[1]"
//   ANGLE_XYZ, field, bits    its three angles as "field[0]" .. "field[2]"
//   UINT, field, bits         a 32-bit integer sent unsigned in bits
//   SINT, field, bits         a 32-bit integer sent signed in bits
//   BYTE, field, bits         a one-byte field sent unsigned in bits
//   BYTE_XYZ, field, bits     three one-byte elements "field[0]" .. "field[2]"
//   BOOL, field               a bool sent in one bit
//   HANDLE, field             an entity handle
//   FLOAT, field, bits, flags, low, high   a float over the range in bits
//   RAWFLOAT, field, bits     a float sent whole (no scaling)
//
// The setters below store an operation's arguments in a kind's fields where
// both libraries' temp-entity systems store them alike.
#pragma once

// ---------------------------------------------------------------------------
// Beams.

// "DT_BaseBeam": the look every beam shares.
#define TE_PROPS_BASEBEAM(P, C)                                  \
	P(C, SINT, m_nModelIndex, 11)                                \
	P(C, SINT, m_nHaloIndex, 11)                                 \
	P(C, UINT, m_nStartFrame, 8)                                 \
	P(C, UINT, m_nFrameRate, 8)                                  \
	P(C, FLOAT, m_fLife, 8, 0, 0.0f, 25.6f)                      \
	P(C, FLOAT, m_fWidth, 10, 0, 0.0f, 128.0f)                   \
	P(C, FLOAT, m_fEndWidth, 10, 0, 0.0f, 128.0f)                \
	P(C, UINT, m_nFadeLength, 8)                                 \
	P(C, FLOAT, m_fAmplitude, 8, 0, 0.0f, 64.0f)                 \
	P(C, UINT, m_nSpeed, 8)                                      \
	P(C, UINT, r, 8)                                             \
	P(C, UINT, g, 8)                                             \
	P(C, UINT, b, 8)                                             \
	P(C, UINT, a, 8)                                             \
	P(C, UINT, m_nFlags, 32)

// "DT_TEBeamEntPoint" (over "DT_BaseBeam").
#define TE_PROPS_BEAMENTPOINT(P, C)                              \
	P(C, UINT, m_nStartEntity, 24)                               \
	P(C, UINT, m_nEndEntity, 24)                                 \
	P(C, COORD, m_vecStartPoint)                                 \
	P(C, COORD, m_vecEndPoint)

// "DT_TEBeamEnts" and "DT_TEBeamLaser" (over "DT_BaseBeam").
#define TE_PROPS_BEAMENTS(P, C)                                  \
	P(C, UINT, m_nStartEntity, 24)                               \
	P(C, UINT, m_nEndEntity, 24)

// "DT_TEBeamPoints" (over "DT_BaseBeam").
#define TE_PROPS_BEAMPOINTS(P, C)                                \
	P(C, COORD, m_vecStartPoint)                                 \
	P(C, COORD, m_vecEndPoint)

// "DT_TEBeamRing" (over "DT_BaseBeam").
#define TE_PROPS_BEAMRING(P, C)                                  \
	P(C, UINT, m_nStartEntity, 11)                               \
	P(C, UINT, m_nEndEntity, 11)

// "DT_TEBeamRingPoint" (over "DT_BaseBeam").
#define TE_PROPS_BEAMRINGPOINT(P, C)                             \
	P(C, COORD, m_vecCenter)                                     \
	P(C, FLOAT, m_flStartRadius, 16, SPROP_ROUNDUP, 0.0f, 4096.0f) \
	P(C, FLOAT, m_flEndRadius, 16, SPROP_ROUNDUP, 0.0f, 4096.0f)

// "DT_TEBeamFollow" (over "DT_BaseBeam").
#define TE_PROPS_BEAMFOLLOW(P, C)                                \
	P(C, UINT, m_iEntIndex, 24)

// "DT_TEBeamSpline" (no base table): the count and the points.
#define TE_PROPS_BEAMSPLINE(P, C)                                \
	P(C, UINT, m_nPoints, 5)                                     \
	P(C, COORD_ARRAY, m_vecPoints, MAX_POINTS)

// ---------------------------------------------------------------------------
// Bubbles and lights.

#define TE_PROPS_BUBBLES(P, C)                                   \
	P(C, COORD, m_vecMins)                                       \
	P(C, COORD, m_vecMaxs)                                       \
	P(C, SINT, m_nModelIndex, 11)                                \
	P(C, FLOAT, m_fHeight, 17, 0, -16384.0f, 16384.0f)           \
	P(C, UINT, m_nCount, 8)                                      \
	P(C, FLOAT, m_fSpeed, 17, 0, -16384.0f, 16384.0f)

#define TE_PROPS_BUBBLETRAIL(P, C)                               \
	P(C, COORD, m_vecMins)                                       \
	P(C, COORD, m_vecMaxs)                                       \
	P(C, SINT, m_nModelIndex, 11)                                \
	P(C, FLOAT, m_flWaterZ, 17, 0, -16384.0f, 16384.0f)          \
	P(C, UINT, m_nCount, 8)                                      \
	P(C, FLOAT, m_fSpeed, 17, 0, -16384.0f, 16384.0f)

#define TE_PROPS_DYNAMICLIGHT(P, C)                              \
	P(C, COORD, m_vecOrigin)                                     \
	P(C, UINT, r, 8)                                             \
	P(C, UINT, g, 8)                                             \
	P(C, UINT, b, 8)                                             \
	P(C, SINT, exponent, 8)                                      \
	P(C, FLOAT, m_fRadius, 8, SPROP_ROUNDUP, 0.0f, 2560.0f)      \
	P(C, FLOAT, m_fTime, 8, SPROP_ROUNDDOWN, 0.0f, 25.6f)        \
	P(C, FLOAT, m_fDecay, 8, SPROP_ROUNDDOWN, 0.0f, 2560.0f)

// ---------------------------------------------------------------------------
// Decals.

#define TE_PROPS_BSPDECAL(P, C)                                  \
	P(C, COORD, m_vecOrigin)                                     \
	P(C, UINT, m_nEntity, 11)                                    \
	P(C, UINT, m_nIndex, 9)

#define TE_PROPS_DECAL(P, C)                                     \
	P(C, COORD, m_vecOrigin)                                     \
	P(C, COORD, m_vecStart)                                      \
	P(C, UINT, m_nEntity, 11)                                    \
	P(C, UINT, m_nHitbox, 11)                                    \
	P(C, UINT, m_nIndex, 9)

#define TE_PROPS_WORLDDECAL(P, C)                                \
	P(C, COORD, m_vecOrigin)                                     \
	P(C, UINT, m_nIndex, 9)

#define TE_PROPS_PROJECTEDDECAL(P, C)                            \
	P(C, COORD, m_vecOrigin)                                     \
	P(C, ANGLES, m_angRotation, 10)                              \
	P(C, FLOAT, m_flDistance, 10, SPROP_ROUNDUP, 0.0f, 1024.0f)  \
	P(C, UINT, m_nIndex, 9)

#define TE_PROPS_FOOTPRINTDECAL(P, C)                            \
	P(C, COORD, m_vecOrigin)                                     \
	P(C, COORD, m_vecDirection)                                  \
	P(C, UINT, m_nEntity, 11)                                    \
	P(C, UINT, m_nIndex, 8)                                      \
	P(C, BYTE, m_chMaterialType, 8)

// The player's bits are the whole-number base-2 logarithm of the most
// players a game holds (TempEntityPlayerBits on the server).
#define TE_PROPS_PLAYERDECAL(P, C)                               \
	P(C, COORD, m_vecOrigin)                                     \
	P(C, UINT, m_nEntity, 11)                                    \
	P(C, UINT, m_nPlayer, TempEntityPlayerBits())

// ---------------------------------------------------------------------------
// Sparks, sprites and smoke.

// "DT_TEMetalSparks"; "DT_TEArmorRicochet" is it as its base table alone.
#define TE_PROPS_METALSPARKS(P, C)                               \
	P(C, COORD, m_vecPos)                                        \
	P(C, COORD, m_vecDir)

#define TE_PROPS_ENERGYSPLASH(P, C)                              \
	P(C, COORD, m_vecPos)                                        \
	P(C, COORD, m_vecDir)                                        \
	P(C, BOOL, m_bExplosive)

#define TE_PROPS_BLOODSPRITE(P, C)                               \
	P(C, COORD, m_vecOrigin)                                     \
	P(C, COORD, m_vecDirection)                                  \
	P(C, UINT, r, 8)                                             \
	P(C, UINT, g, 8)                                             \
	P(C, UINT, b, 8)                                             \
	P(C, UINT, a, 8)                                             \
	P(C, SINT, m_nSprayModel, 11)                                \
	P(C, SINT, m_nDropModel, 11)                                 \
	P(C, UINT, m_nSize, 8)

#define TE_PROPS_GLOWSPRITE(P, C)                                \
	P(C, COORD, m_vecOrigin)                                     \
	P(C, SINT, m_nModelIndex, 11)                                \
	P(C, FLOAT, m_fScale, 8, SPROP_ROUNDDOWN, 0.0f, 25.6f)       \
	P(C, FLOAT, m_fLife, 8, SPROP_ROUNDDOWN, 0.0f, 25.6f)        \
	P(C, UINT, m_nBrightness, 8)

#define TE_PROPS_SPRITE(P, C)                                    \
	P(C, COORD, m_vecOrigin)                                     \
	P(C, SINT, m_nModelIndex, 11)                                \
	P(C, FLOAT, m_fScale, 8, SPROP_ROUNDDOWN, 0.0f, 25.6f)       \
	P(C, UINT, m_nBrightness, 8)

#define TE_PROPS_SMOKE(P, C)                                     \
	P(C, COORD, m_vecOrigin)                                     \
	P(C, SINT, m_nModelIndex, 11)                                \
	P(C, FLOAT, m_fScale, 8, SPROP_ROUNDDOWN, 0.0f, 25.6f)       \
	P(C, UINT, m_nFrameRate, 8)

#define TE_PROPS_FIZZ(P, C)                                      \
	P(C, UINT, m_nEntity, 11)                                    \
	P(C, SINT, m_nModelIndex, 11)                                \
	P(C, UINT, m_nDensity, 8)                                    \
	P(C, SINT, m_nCurrent, 16)

// ---------------------------------------------------------------------------
// Particle systems, explosions and the heavier one-shot kinds.

// "DT_TEParticleSystem": the origin, component by component.
#define TE_PROPS_PARTICLESYSTEM(P, C)                            \
	P(C, COORD_XYZ, m_vecOrigin)

// "DT_TEExplosion" (over "DT_TEParticleSystem").
#define TE_PROPS_EXPLOSION(P, C)                                 \
	P(C, SINT, m_nModelIndex, 11)                                \
	P(C, FLOAT, m_fScale, 9, 0, 0.0f, 51.2f)                     \
	P(C, UINT, m_nFrameRate, 8)                                  \
	P(C, UINT, m_nFlags, 8)                                      \
	P(C, COORD, m_vecNormal)                                     \
	P(C, BYTE, m_chMaterialType, 8)                              \
	P(C, UINT, m_nRadius, 32)                                    \
	P(C, UINT, m_nMagnitude, 32)

// "DT_TEGaussExplosion" (over "DT_TEParticleSystem").
#define TE_PROPS_GAUSSEXPLOSION(P, C)                            \
	P(C, UINT, m_nType, 2)                                       \
	P(C, COORD, m_vecDirection)

// "DT_TELargeFunnel" (over "DT_TEParticleSystem").
#define TE_PROPS_LARGEFUNNEL(P, C)                               \
	P(C, SINT, m_nModelIndex, 11)                                \
	P(C, UINT, m_nReversed, 2)

// "DT_TEShowLine" (over "DT_TEParticleSystem").
#define TE_PROPS_SHOWLINE(P, C)                                  \
	P(C, COORD, m_vecEnd)

// "DT_TESparks" (over "DT_TEParticleSystem").
#define TE_PROPS_SPARKS(P, C)                                    \
	P(C, UINT, m_nMagnitude, 4)                                  \
	P(C, UINT, m_nTrailLength, 4)                                \
	P(C, COORD, m_vecDir)

// "DT_TEBloodStream" (over "DT_TEParticleSystem").
#define TE_PROPS_BLOODSTREAM(P, C)                               \
	P(C, VECTOR, m_vecDirection, 11, 0, -10.0f, 10.0f)           \
	P(C, UINT, r, 8)                                             \
	P(C, UINT, g, 8)                                             \
	P(C, UINT, b, 8)                                             \
	P(C, UINT, a, 8)                                             \
	P(C, UINT, m_nAmount, 8)

#define TE_PROPS_BREAKMODEL(P, C)                                \
	P(C, COORD, m_vecOrigin)                                     \
	P(C, ANGLE_XYZ, m_angRotation, 13)                           \
	P(C, COORD, m_vecSize)                                       \
	P(C, COORD, m_vecVelocity)                                   \
	P(C, SINT, m_nModelIndex, 11)                                \
	P(C, UINT, m_nRandomization, 9)                              \
	P(C, UINT, m_nCount, 8)                                      \
	P(C, FLOAT, m_fTime, 10, 0, 0.0f, 102.4f)                    \
	P(C, UINT, m_nFlags, 8)

#define TE_PROPS_PHYSICSPROP(P, C)                               \
	P(C, COORD, m_vecOrigin)                                     \
	P(C, ANGLE_XYZ, m_angRotation, 13)                           \
	P(C, COORD, m_vecVelocity)                                   \
	P(C, SINT, m_nModelIndex, 11)                                \
	P(C, SINT, m_nSkin, 10)                                      \
	P(C, UINT, m_nFlags, 2)                                      \
	P(C, UINT, m_nEffects, 10)

#define TE_PROPS_MUZZLEFLASH(P, C)                               \
	P(C, COORD, m_vecOrigin)                                     \
	P(C, COORD, m_vecAngles)                                     \
	P(C, RAWFLOAT, m_flScale, -1)                                \
	P(C, UINT, m_nType, 32)

#define TE_PROPS_SHATTERSURFACE(P, C)                            \
	P(C, COORD, m_vecOrigin)                                     \
	P(C, COORD, m_vecAngles)                                     \
	P(C, COORD, m_vecForce)                                      \
	P(C, COORD, m_vecForcePos)                                   \
	P(C, RAWFLOAT, m_flWidth, 0)                                 \
	P(C, RAWFLOAT, m_flHeight, 0)                                \
	P(C, RAWFLOAT, m_flShardSize, 0)                             \
	P(C, UINT, m_nSurfaceType, 2)                                \
	P(C, BYTE_XYZ, m_uchFrontColor, 8)                           \
	P(C, BYTE_XYZ, m_uchBackColor, 8)

#define TE_PROPS_KILLPLAYERATTACHMENTS(P, C)                     \
	P(C, UINT, m_nPlayer, TempEntityPlayerBits())

// ---------------------------------------------------------------------------
// The game's kinds.

// "DT_TEFireBullets": the shot that other clients fire again.
#define TE_PROPS_FIREBULLETS(P, C)                               \
	P(C, COORD, m_vecOrigin)                                     \
	P(C, ANGLE_XY, m_vecAngles, 13)                              \
	P(C, UINT, m_iWeaponID, 5)                                   \
	P(C, UINT, m_iMode, 1)                                       \
	P(C, UINT, m_iSeed, 8)                                       \
	P(C, UINT, m_iPlayer, 6)                                     \
	P(C, FLOAT, m_flSpread, 10, 0, 0.0f, 1.0f)                   \
	P(C, BOOL, m_bTracer)

#define TE_PROPS_PLAYERANIMEVENT(P, C)                           \
	P(C, HANDLE, m_hPlayer)                                      \
	P(C, UINT, m_iEvent, 3)

// ---------------------------------------------------------------------------
// Setters.

// A dynamic light's colour, exponent, radius, life and decay.
template <class Light>
void SetDynamicLightFields(Light &light, int r, int g, int b, int exponent, float radius, float time, float decay)
{
	light.r = r;
	light.g = g;
	light.b = b;
	light.exponent = exponent;
	light.m_fRadius = radius;
	light.m_fTime = time;
	light.m_fDecay = decay;
}

// An explosion's model, scale, frame rate, flags, radius and magnitude.
template <class Explosion>
void SetExplosionFields(Explosion &explosion, int modelIndex, float scale, int frameRate, int flags, int radius,
	int magnitude)
{
	explosion.m_nModelIndex = modelIndex;
	explosion.m_fScale = scale;
	explosion.m_nFrameRate = frameRate;
	explosion.m_nFlags = flags;
	explosion.m_nRadius = radius;
	explosion.m_nMagnitude = magnitude;
}
