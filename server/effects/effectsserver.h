// The server's effects interface ("IEffects001", game_shared/util/ieffects.h).
// On the server each operation chooses its recipients, leaves out
// the player whose client predicts the effect (sending nothing when nobody
// remains) and sends a temp entity through the temp-entity system at once.
#pragma once

#include "game_shared/util/ieffects.h"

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
