// Glow overlays: up to four camera-facing sprites drawn over the scene where
// a light source is (the sun seen through the sky, a point light, an
// explosion flash).
//
// Each frame an activated overlay measures how much of its light the camera
// sees (through pixel visibility when occlusion queries answer, else by a
// trace that fades the visibility in and out over "cl_sun_decay_rate"
// seconds), then draws its sprites 100 units in front of the camera towards
// the light, sized from 150 down to 70 times the sprite's size as the view
// turns onto the light and faded out completely 40 degrees off the view
// axis. Owners (sun, light glow, explosion and impact effects) fill the
// fields and call TurnOn; the overlay system keeps the listed overlays and
// deletes them at each level's end. The list has 16-bit handles: at most
// 65535 overlays are listed at once, and TurnOn refuses more with a warning.
//
// Rendering thread only.
#pragma once

#include "game_shared/core/gamesystem.h"
#include "client/view/pixelvisibility.h"
#include "tier1/utllinkedlist.h"
#include "tier1/vector.h"

class IMaterial;

struct GlowSprite
{
	Vector m_vColor;        // linear 0..1 per component
	float m_flHorzSize = 1.0f;
	float m_flVertSize = 1.0f;
	IMaterial *m_pMaterial = nullptr; // found on first draw when empty
};

class CGlowOverlay
{
public:
	static constexpr int MAX_SPRITES = 4;

	CGlowOverlay();
	// Unlists the overlay.
	virtual ~CGlowOverlay();

	// False makes the system delete the overlay.
	virtual bool KeepAlive() { return true; }
	// Size and colour of a sprite for the cosine between the view's forward
	// vector and the direction to the light.
	virtual void ComputeSpriteLook(float dot, int sprite, float &horzSize, float &vertSize, Vector &color);
	// The sprite's centre 100 units towards the light and its half-size
	// axes.
	virtual void ComputeSpriteBasis(const Vector &direction, float horzSize, float vertSize, Vector &centre,
		Vector &up, Vector &right);
	virtual void DrawSprites(bool cacheFullSceneState);

	// Listed and drawn from now on (listing is refused with a warning when
	// the list is full).
	void TurnOn();
	// Skipped by the drawing until turned on again; stays listed.
	void TurnOff() { m_bActivated = false; }
	bool IsActivated() const { return m_bActivated; }
	bool IsListed() const { return m_ListIndex != 0xFFFF; }

	// The sky's share of a directional glow in the sky (the 3-D skybox pass).
	void UpdateSkyGlowVisibility(float zFar, bool cacheFullSceneState);
	// The visible fraction, from queries or the trace, faded over time.
	void UpdateGlowObstruction(const Vector &toLight, bool cacheFullSceneState);
	// Width over height of sprite 0 (1 without sprites or with a zero size).
	float ProxyAspect() const;

	Vector m_vPos;
	bool m_bDirectional = false;
	Vector m_vDirection;
	bool m_bInSky = false;
	float m_skyObstructionScale = 1.0f;
	GlowSprite m_Sprites[MAX_SPRITES];
	int m_nSprites = 0;
	float m_flProxyRadius = 2.0f;
	float m_flHDRColorScale = 1.0f;
	float m_flGlowObstructionScale = 0.0f;
	bool m_bCacheGlowObstruction = false;
	bool m_bCacheSkyObstruction = false;
	bool m_bActivated = false;
	unsigned short m_ListIndex = 0xFFFF;
	PixelVisHandle m_queryHandle = 0;
};

// The list of listed overlays (an automatic game system): every listed
// overlay is deleted after a level's entities are gone.
class CGlowOverlaySystem : public CAutoGameSystem
{
public:
	CGlowOverlaySystem() : CAutoGameSystem("CGlowOverlaySystem") {}
	~CGlowOverlaySystem() override { m_GlowOverlays.Purge(); }
	void OnLevelUnloadAfterEntities() override;

	// Appends the overlay (0xFFFF and a warning when the list is full).
	unsigned short Add(CGlowOverlay *overlay);
	void Remove(unsigned short index) { m_GlowOverlays.Remove(index); }
	int Count() const { return m_GlowOverlays.Count(); }

	CUtlLinkedList<CGlowOverlay *, unsigned short> m_GlowOverlays;
};

CGlowOverlaySystem &GlowOverlaySystem();

// Draws every listed, activated overlay (deleting those that no longer
// keep alive); called by the frame renderer with the view's cache flag.
void DrawGlowOverlays(bool cacheFullSceneState);
// Updates the sky visibility of every activated directional overlay in the
// sky, with the sky view's far distance.
void UpdateSkyGlowOverlays(float zFar, bool cacheFullSceneState);
