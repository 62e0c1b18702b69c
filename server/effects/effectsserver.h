// The effects interface ("IEffects001"): the short-lived visual effects that
// code shared with the client library asks for (the client's twin draws them
// itself). On the server each operation chooses its recipients, leaves out
// the player whose client predicts the effect (sending nothing when nobody
// remains) and sends a temp entity through the temp-entity system at once.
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

class CEffectsServer : public IEffects
{
public:
	void Beam(const Vector &start, const Vector &end, int modelIndex, int haloIndex, uint8 startFrame,
		uint8 frameRate, float life, uint8 width, uint8 endWidth, uint8 fadeLength, uint8 noise, uint8 red,
		uint8 green, uint8 blue, uint8 brightness, uint8 speed) override;
	void Smoke(const Vector &origin, int modelIndex, float scale, float frameRate) override;
	void Sparks(const Vector &position, int magnitude, int trailLength, const Vector *direction) override;
	void Dust(const Vector &position, const Vector &direction, float size, float speed) override;
	void MuzzleFlash(const Vector &origin, const QAngle &angles, float scale, int type) override;
	void MetalSparks(const Vector &position, const Vector &direction) override;
	void EnergySplash(const Vector &position, const Vector &direction, bool explosive) override;
	void ArmorRicochet(const Vector &position, const Vector &direction) override;
	float CurrentTime() const override;
	bool IsServerSide() const override { return true; }
	// Nothing on the server.
	void SetSoundsSuppressed(bool suppressed) override {}

	// The library's one object, which "IEffects001" answers.
	static CEffectsServer *GetInstance();
};
