// env_laser (CEnvLaser): a continuous beam from the entity to a named target
// ("LaserTarget", a random one of that name each frame), or to the first
// thing in the way. Every frame it traces toward the target, moves its end
// (and an end sprite, "EndSprite") to where the trace stopped, and hurts
// what it hit at "damage" a second, in steps of at least 0.1 s, with sparks
// (spawn flags 0x10, 0x20) and decals (0x40). Without a target it keeps
// aiming at where it last stopped (at first its own origin).
//
// Keys of its own: "width" (at most 102.3), "NoiseAmplitude" and
// "TextureScroll" (whole numbers), "texture" (the beam's sprite). A named
// laser starts off unless spawn flag 1 is set; every other starts on. It
// deals no damage and makes no sparks in the first 0.1 s after turning on.
#pragma once

#include "server/effects/beam.h"
#include "server/mapents/sprite.h"

#define SF_LASER_STARTON 0x0001

class CEnvLaser : public CBeam
{
public:
	typedef CBeam BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEnvLaser"; }
	bool ApplyKeyValue(const char *key, const char *value) override;
	void SpawnEntity() override;
	void PrecacheAssets() override;

	void TurnOn();
	void TurnOff();
	bool IsOn() const { return (m_fEffects & EF_NODRAW) == 0; }
	void FireAtPoint(CTraceResult &trace);
	void StrikeThink();

	void InputTurnOn(inputdata_t &data);
	void InputTurnOff(inputdata_t &data);
	void InputToggle(inputdata_t &data);

	string_t m_iszLaserTarget = nullptr;
	// The end sprite, by handle: it is an entity of its own that a map may
	// remove.
	CHandle<CSprite> m_pSprite;
	string_t m_iszSpriteName = nullptr;
	float m_flStartFrame = 0.0f;
};
