// Material proxies that move textures with time and other variables, feed
// the water shader and world-sized materials, and show a player's logo.
// Each is registered as its name followed by "_IMaterialProxy003":
//   TextureScroll    "textureScrollVar" (required) scrolls at
//                    "textureScrollRate" (1) along "textureScrollAngle"
//                    (degrees, 0): offsets in 0..1, written as a matrix
//                    (scaled by "textureScale", 1) or as a vector (s, t, 0)
//   TextureTransform "resultVar" = translate(translateVar) x
//                    [rotate(rotateVar) x scale(scaleVar) about centerVar]
//   MatrixRotate     "resultVar" = rotation by "angle" (degrees) about
//                    "axisVar" (z without one or for a zero axis)
//   WaterLOD         "$CHEAPWATERSTARTDISTANCE", "$CHEAPWATERENDDISTANCE"
//                    (both required) = the view renderer's cheap-water range
//   WorldDims        "$world_mins", "$world_maxs" = the client world's bounds
//   PlayerLogo       "$basetexture" = the logo texture of the player whose
//                    index is the bound value: "temp/" and the hexadecimal of
//                    the checksum of the player's first custom file, in
//                    memory order ("temp/0d0c0b0a" for bytes 0D 0C 0B 0A);
//                    the default decal "decals/YBlood1" when the player has
//                    no such texture
// Matrices are row-major and act on column vectors.
#pragma once

#include "client/view/resultproxy.h"
#include "tier0/platform.h"
#include "tier1/utlmap.h"

class ITexture;

class CTextureScrollMaterialProxy : public IMaterialProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;
	void Release() override { delete this; }

	IMaterialVar *m_pTextureScrollVar = nullptr;
	ProxyFloatInput m_TextureScrollRate;
	ProxyFloatInput m_TextureScrollAngle;
	ProxyFloatInput m_TextureScale;
};

// The scroll offsets (s, t) at time for rate and angle (degrees), each
// brought into 0..1 (a negative offset counts back from 1).
void TextureScrollOffsets(float time, float rate, float angleDegrees, float &s, float &t);

class CTextureTransformProxy : public CResultProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;

	IMaterialVar *m_pCenterVar = nullptr;
	IMaterialVar *m_pScaleVar = nullptr;
	IMaterialVar *m_pRotateVar = nullptr;
	IMaterialVar *m_pTranslateVar = nullptr;
};

class CMatrixRotateProxy : public CResultProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;

	ProxyFloatInput m_Angle;
	IMaterialVar *m_pAxisVar = nullptr;
};

class CWaterLODMaterialProxy : public IMaterialProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;
	void Release() override { delete this; }

	IMaterialVar *m_pCheapWaterStartDistanceVar = nullptr;
	IMaterialVar *m_pCheapWaterEndDistanceVar = nullptr;
};

class CWorldDimsProxy : public IMaterialProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;
	void Release() override { delete this; }

	IMaterialVar *m_pMinsVar = nullptr;
	IMaterialVar *m_pMaxsVar = nullptr;
};

// Logos are cached by checksum, with the texture found (holding a reference)
// or none (looked for and missing: not looked for again). The cache holds
// at most kMaxCachedLogos checksums: a new one past that empties it first.
// Releasing the proxy drops every reference it holds and destroys it.
class CPlayerLogoProxy : public IMaterialProxy
{
public:
	static constexpr int kMaxCachedLogos = 256;

	CPlayerLogoProxy();
	~CPlayerLogoProxy() override;
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	// boundObject carries the player index (1 .. the maximum clients).
	void OnBind(void *boundObject) override;
	void Release() override;
	int CachedLogoCount() const { return m_Logos.Count(); }

	IMaterialVar *m_pBaseTextureVar = nullptr;

private:
	// Drops the references of every cached texture and empties the cache.
	void ReleaseCachedLogos();
	ITexture *FindLogo(uint32 checksum);

	CUtlMap<uint32, ITexture *> m_Logos;
	ITexture *m_pDefaultTexture = nullptr;
};
