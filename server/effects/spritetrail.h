// env_spritetrail (CSpriteTrail): a sprite that the clients draw as a ribbon
// trailing behind it as it moves; each segment lives "lifetime" seconds and
// tapers from "startwidth" to "endwidth" (-1: unset). A trail without a
// "model" takes "spritename" as its sprite and is shown, not solid and of no
// size from spawn; one with a model is a plain sprite at spawn. Code makes
// one with MakeSpriteTrail and sets it up with the setters. Placed in the
// 3-D sky box (SetSkyboxPlacement) its widths and lengths are divided by the
// sky box's scale and its texture resolution multiplied by it (a scale of 0
// counts as 1).
//
// Network table "DT_SpriteTrail": "DT_Sprite", then m_flLifeTime,
// m_flStartWidth, m_flEndWidth, m_flStartWidthVariance, m_flTextureRes,
// m_flMinFadeLength (raw floats), m_vecSkyboxOrigin (raw vector),
// m_flSkyboxScale (raw).
#pragma once

#include "server/mapents/sprite.h"

class CSpriteTrail : public CSprite
{
public:
	typedef CSprite BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CSpriteTrail"; }
	const char *GetNetworkClassName() override { return "CSpriteTrail"; }
	CServerClassRecord *GetNetworkClass() override;
	void SpawnEntity() override;
	void PrecacheAssets() override;

	// A trail of the sprite at the origin (shown with show); none (with a
	// warning) when "env_spritetrail" makes another class.
	static CSpriteTrail *MakeSpriteTrail(const char *spriteName, const Vector &origin, bool show);

	void SetTrailLifetime(float seconds);
	void SetTrailStartWidth(float width);
	void SetTrailEndWidth(float width);
	void SetTrailWidthVariance(float width);
	void SetTrailTextureResolution(float value);
	void SetTrailMinFadeLength(float length);
	void SetSkyboxPlacement(const Vector &origin, float scale);

	float m_flLifeTime = 0.0f;
	float m_flStartWidth = 0.0f;
	float m_flEndWidth = -1.0f;
	float m_flStartWidthVariance = 0.0f;
	float m_flTextureRes = 0.0f;
	float m_flMinFadeLength = 0.0f;
	Vector m_vecSkyboxOrigin;
	float m_flSkyboxScale = 1.0f;
	string_t m_iszSpriteName = nullptr;
	bool m_bAnimate = false;
};

DECLARE_SEND_TABLE(DT_SpriteTrail)
