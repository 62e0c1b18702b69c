// Material proxies that follow the entity being drawn or the local player.
// Each is registered as its name followed by "_IMaterialProxy003":
//   Health          the entity's health fraction x "scale" (a float input, 1)
//   PlayerProximity distance between the entity's and the local player's
//                   centres x "scale" (read once, 0.002)
//   PlayerView      cosine of the angle between the local player's forward
//                   vector and the direction to the entity x "scale" (2)
//   PlayerSpeed     the local player's speed x "scale" (0.005)
//   PlayerPosition  the local player's centre x "scale" (0.005), three
//                   components whatever component "resultVar" names
//   EntitySpeed     the entity's speed (float setter, no component)
//   EntityRandom    the entity's proxy random value x "scale" (float input)
//   lampbeam        "$alpha" = 1 - |z| of the unit direction from the view
//   lamphalo        "$alpha" = (|z| - 0.25) x 1.35, 0 below 0.25, at most 1
//   Pupil           picks a frame of an animated texture by the light at the
//                   entity's eyes, easing "$lighting" towards it
//   ToggleTexture   a frame of an animated texture from the entity's
//                   networked texture frame index
//   Camo            never starts (Init fails)
// A bind with nothing bound, a renderable that is no entity or (for the
// player proxies) no local player yet changes nothing. Frame indices are
// kept inside the texture's frames; a texture with no frames is left alone.
#pragma once

#include "client/core/entitymaterialproxy.h"
#include "client/view/resultproxy.h"

class CProxyHealth : public CResultProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;

	ProxyFloatInput m_Scale;
};

class CPlayerProximityProxy : public CResultProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;

	float m_Scale = 0.002f;
};

class CPlayerViewProxy : public CResultProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;

	float m_Scale = 2.0f;
};

class CPlayerSpeedProxy : public CResultProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;

	float m_Scale = 0.005f;
};

class CPlayerPositionProxy : public CResultProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;

	float m_Scale = 0.005f;
};

class CEntitySpeedProxy : public CResultProxy
{
public:
	void OnBind(void *boundObject) override;
};

class CEntityRandomProxy : public CResultProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;

	ProxyFloatInput m_Scale;
};

class CLampBeamProxy : public CEntityMaterialProxy
{
public:
	// "$alpha" (with the material's warning) must exist.
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBindEntity(C_BaseEntity *entity) override;

	IMaterialVar *m_pFadeValue = nullptr;
};

class CLampHaloProxy : public CEntityMaterialProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBindEntity(C_BaseEntity *entity) override;

	IMaterialVar *m_pFadeValue = nullptr;
};

class CPupilProxy : public CEntityMaterialProxy
{
public:
	// "TextureVar", "TextureFrameNumVar" and "$lighting" must exist;
	// "PupilCloseRate" (0.1 a second) and "PupilOpenRate" (0.03) are float
	// inputs.
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBindEntity(C_BaseEntity *entity) override;

	IMaterialVar *m_pAnimatedTextureVar = nullptr;
	IMaterialVar *m_pAnimatedTextureFrameNumVar = nullptr;
	IMaterialVar *m_pLightingVar = nullptr;
	ProxyFloatInput m_flPupilCloseRate;
	ProxyFloatInput m_flPupilOpenRate;
};

class CBaseToggleTextureProxy : public IMaterialProxy
{
public:
	// "toggleTextureVar" and "toggleTextureFrameNumVar" must exist;
	// "toggleShouldWrap" (1) wraps the frame index round the frames.
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;
	void Release() override { delete this; }

	IMaterialVar *m_TextureVar = nullptr;
	IMaterialVar *m_TextureFrameNumVar = nullptr;
	bool m_WrapAnimation = true;
};

// The frame a toggle texture of frames frames shows for an entity's frame
// index: the remainder of the index over the frames; without wrapping an
// index past the frame count holds the last frame. Always 0..frames - 1;
// frames must be above 0.
int ToggleTextureFrame(int frameIndex, int frames, bool wrap);

class CCamoMaterialProxy : public CEntityMaterialProxy
{
public:
	bool Init(IMaterial *, KeyValues *) override { return false; }
	void OnBindEntity(C_BaseEntity *) override {}
};
