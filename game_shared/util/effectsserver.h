// CEffectsServer: the library's effects interface ("IEffects001",
// game_shared/util/ieffects.h), one override of each operation, declared
// once for both libraries; each defines the operations itself. On the server
// each operation chooses its recipients, leaves out the player whose client
// predicts the effect (sending nothing when nobody remains) and sends a temp
// entity through the temp-entity system at once. The client's
// (CEffectsClient, also g_pClientEffects) plays each effect for the local
// player when it can see the point, unless prediction is running a command
// again (or has pushed its status): sparks, metal sparks and energy
// splashes are drawn at once; smoke, dust, muzzle flashes and the ricochet
// sound go to their routines (client/effects/muzzleeffects.h).
#pragma once

#include "game_shared/util/ieffects.h"

#ifdef CLIENT_DLL
// The client's compilation names its effects object as the server's does.
#define CEffectsServer CEffectsClient
#endif

class CEffectsServer : public IEffects
{
public:
#ifdef CLIENT_DLL
	// Nothing: the client draws no interface beams.
	void Beam(const Vector &start, const Vector &end, int modelIndex, int haloIndex, uint8 startFrame,
		uint8 frameRate, float life, uint8 width, uint8 endWidth, uint8 fadeLength, uint8 noise, uint8 red,
		uint8 green, uint8 blue, uint8 brightness, uint8 speed) override
	{
	}
#else
	void Beam(const Vector &start, const Vector &end, int modelIndex, int haloIndex, uint8 startFrame,
		uint8 frameRate, float life, uint8 width, uint8 endWidth, uint8 fadeLength, uint8 noise, uint8 red,
		uint8 green, uint8 blue, uint8 brightness, uint8 speed) override;
#endif
	// The client's smoke: grey, straight up, scale x 0.1, 4 puffs, grey 20-35.
	void Smoke(const Vector &origin, int modelIndex, float scale, float frameRate) override;
	void Sparks(const Vector &position, int magnitude, int trailLength, const Vector *direction) override;
	void Dust(const Vector &position, const Vector &direction, float size, float speed) override;
	// The client draws types 1, 2 and 4; any other prints "No case for
	// Muzzleflash type: %d\n".
	void MuzzleFlash(const Vector &origin, const QAngle &angles, float scale, int type) override;
	void MetalSparks(const Vector &position, const Vector &direction) override;
	void EnergySplash(const Vector &position, const Vector &direction, bool explosive) override;
	// The client draws metal sparks, and plays the ricochet sound unless
	// sounds are suppressed.
	void ArmorRicochet(const Vector &position, const Vector &direction) override;
	float CurrentTime() const override;
#ifdef CLIENT_DLL
	bool IsServerSide() const override { return false; }
	void SetSoundsSuppressed(bool suppressed) override { m_bSoundsSuppressed = suppressed; }

private:
	// True when the effect at the point must not play.
	bool ShouldSuppressEvent(const Vector &position) const;

	bool m_bSoundsSuppressed = false;
#else
	bool IsServerSide() const override { return true; }
	// Nothing on the server.
	void SetSoundsSuppressed(bool suppressed) override {}

	// The library's one object, which "IEffects001" answers.
	static CEffectsServer *GetInstance();
#endif
};
