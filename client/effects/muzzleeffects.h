// The flash at a gun's muzzle, drawn as eight short-lived sprites that
// shrink towards the tip (simple emitters named "MuzzleFlash"), the small
// attachment routines the temp-entity manager's muzzle flashes use, the
// ricochet sound, the named client effect "MuzzleFlash", and the dust puffs
// of the effects interface and the dust temp entity. Engine thread only.
#pragma once

#include "engine/basehandle.h"
#include "tier1/vector.h"

struct Matrix3x4;

// Bit of the "MuzzleFlash" effect's flags: the flash is the local view's;
// the other bits are the manager's flash type and options.
#define MUZZLEFLASH_FIRSTPERSON 0x100

// The attached muzzle flash of a third-person shot: at an entity's
// attachment (particles in the attachment's space, x forward), optionally
// tinted (three bytes), for one frame or 0.1 s. Posts a particle-system
// tool record while the tools record.
void FX_MuzzleEffectAttached(float scale, const CBaseHandle &entity, int attachment, const unsigned char *colour,
	bool oneFrame);
// The same with the caller's particle life (the view model's flash).
void FX_MuzzleEffectAttachedTimed(float scale, float dieTime, const CBaseHandle &entity, int attachment,
	const unsigned char *colour, bool oneFrame);
// A world-space muzzle flash along the angles (the handle is accepted and
// not used).
void FX_MuzzleEffect(const Vector &origin, const QAngle &angles, float scale, int entityHandle,
	const unsigned char *colour);
// The heavy gun's one flash sprite at the origin (the rest not used).
void FX_GunshipMuzzleEffect(const Vector &origin, const QAngle &angles, float scale, int entityHandle,
	const unsigned char *colour);
// Five blue streaks along the angles' forward direction.
void FX_BlueSparkMuzzleEffect(const Vector &origin, const QAngle &angles);
// "FX_RicochetSound.Ricochet" at the point, from the world, to the local
// player.
void FX_RicochetSound(const Vector &origin);
// Dust puffs (emitter "dust"): size / 2 of them (1 to 32) around the point
// size units along the direction, the later ones moving faster along it
// (speed / 10, a negative one 1 and at most 48), none rising or falling,
// lit by the light there.
void FX_Dust(const Vector &origin, const Vector &direction, float size, float speed);

// The attachment's world origin and angles (each output optional); false
// with the outputs zeroed when the handle is invalid or the attachment below
// 1, and false with the outputs left as they were when the handle names no
// renderable.
bool FX_AttachmentOriginAndAngles(const CBaseHandle &entity, int attachment, Vector *origin, QAngle *angles);
// The attachment's matrix; the identity and false when it has none.
bool FX_AttachmentMatrix(const CBaseHandle &entity, int attachment, Matrix3x4 &matrix);
