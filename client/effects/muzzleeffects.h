// The muzzle flashes and the ricochet sound, and the smoke and dust puffs
// the effects interface asks for. The particle effects behind them belong
// to the temp-entity work that follows: until then each call is recorded
// among the client's effects (RecordedClientEffects, call named after the
// function; origin, angles, scale in m_flScale, the entity's handle in
// m_hEntity, a count or attachment in m_nAttachmentIndex, one-frame or
// particle flags in m_fFlags; colours are not kept), and not while
// prediction runs a command again. Engine thread only.
#pragma once

#include "engine/basehandle.h"
#include "tier1/vector.h"

// The attached muzzle flash of a third-person shot: at an entity's
// attachment, scaled, optionally tinted, for one frame or its own life.
void FX_MuzzleEffectAttached(float scale, const CBaseHandle &entity, int attachment, const unsigned char *colour,
	bool oneFrame);
// A world-space muzzle flash (the handle is accepted and not used).
void FX_MuzzleEffect(const Vector &origin, const QAngle &angles, float scale, int entityHandle,
	const unsigned char *colour);
// The heavy gun's flash sprite.
void FX_GunshipMuzzleEffect(const Vector &origin, const QAngle &angles, float scale, int entityHandle,
	const unsigned char *colour);
// Five blue streaks along the angles' forward direction.
void FX_BlueSparkMuzzleEffect(const Vector &origin, const QAngle &angles);
// "FX_RicochetSound.Ricochet" at the point, to the local player.
void FX_RicochetSound(const Vector &origin);
// Grey puffs drifting away from a point (colour none: grey; alpha -1: the
// recipe's own).
void FX_Smoke(const Vector &origin, const QAngle &angles, float scale, int count, const unsigned char *colour,
	int alpha);
// A dust puff of the size moving along the direction at the speed.
void FX_Dust(const Vector &origin, const Vector &direction, float size, float speed);
