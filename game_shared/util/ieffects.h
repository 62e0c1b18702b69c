// The effects interface ("IEffects001"): the short-lived visual effects that
// code shared by the two libraries asks for (smoke, sparks, dust, muzzle
// flashes, metal sparks, energy splashes, ricochets). The server sends temp
// entities to the players that see them; the client plays them at once
// unless prediction has played them already. Every implementation is also a
// prediction system, through which client prediction switches repeated
// effects off.
#pragma once

#include "game_shared/util/predictionsystem.h"
#include "tier1/vector.h"

#define IEFFECTS_INTERFACE_VERSION "IEffects001"

class IEffects : public IPredictionSystem
{
public:
	// A beam between two points, to every player.
	virtual void Beam(const Vector &start, const Vector &end, int modelIndex, int haloIndex, uint8 startFrame,
		uint8 frameRate, float life, uint8 width, uint8 endWidth, uint8 fadeLength, uint8 noise, uint8 red,
		uint8 green, uint8 blue, uint8 brightness, uint8 speed) = 0;
	// The others go to the players that can see the point.
	// Smoke with a sprite: a tenth of the scale, the frame rate made whole.
	virtual void Smoke(const Vector &origin, int modelIndex, float scale, float frameRate) = 0;
	// Sparks; no direction: the zero vector.
	virtual void Sparks(const Vector &position, int magnitude, int trailLength, const Vector *direction) = 0;
	virtual void Dust(const Vector &position, const Vector &direction, float size, float speed) = 0;
	virtual void MuzzleFlash(const Vector &origin, const QAngle &angles, float scale, int type) = 0;
	virtual void MetalSparks(const Vector &position, const Vector &direction) = 0;
	virtual void EnergySplash(const Vector &position, const Vector &direction, bool explosive) = 0;
	virtual void ArmorRicochet(const Vector &position, const Vector &direction) = 0;
	// The game time.
	virtual float CurrentTime() const = 0;
	virtual bool IsServerSide() const = 0;
	virtual void SetSoundsSuppressed(bool suppressed) = 0;
};

