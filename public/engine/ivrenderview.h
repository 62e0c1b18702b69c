// The engine's render view: blend, colour modulation and view set-up
// ("VEngineRenderView012"), and the drawing of brush models.
//
// Views nest: a 3-D or 2-D view push sets the render target (null: the one
// current) and the view's rectangle as viewport, and clears what the clear
// flags ask (1 colour, 2 depth, 4 stencil); a pop restores what the push
// found. The operations past DrawBrushModel have bodies that do nothing.
#pragma once

#define VENGINE_RENDERVIEW_INTERFACE_VERSION "VEngineRenderView012"

#include "tier0/platform.h"

class IClientEntity;
class IClientRenderable;
struct DynamicLight;
class IMaterial;
class ITexture;
struct CViewSetupRecord;
struct EngineModel;
struct FrustumPlanes;
struct Vector;
struct QAngle;

// The world lists of a scene pass: the leaves visible from the view (leaf
// numbers of public/engine/ispatialquery.h, ascending) and, per leaf, the
// fog volume of the water in it (0xFFFF: no water). The caller owns the
// record; BuildWorldLists fills it and DrawWorldLists draws from it.
// A brush surface drawn by a brush renderer: its texture and lightmap
// coordinates at a world point.
class IBrushSurface
{
public:
	virtual void ComputeTextureCoordinate(const Vector &worldPoint, float *uv) = 0;
	virtual void ComputeLightmapCoordinate(const Vector &worldPoint, float *uv) = 0;

protected:
	~IBrushSurface() = default;
};

// Draws a brush model's surfaces in the engine's place while installed; a
// false answer means the engine draws nothing more of that surface.
class IBrushRenderer
{
public:
	virtual bool RenderBrushSurface(IClientEntity *entity, IBrushSurface *surface) = 0;

protected:
	~IBrushRenderer() = default;
};

struct WorldListInfo
{
	static constexpr int MAX_LEAVES = 4096;
	int m_nViewFogVolume;            // fog volume holding the view origin, -1 none
	int m_nLeafCount;
	uint16 m_Leaves[MAX_LEAVES];
	uint16 m_LeafFogVolume[MAX_LEAVES];
};

// World-drawing flags of DrawWorldLists and the translucent-surface calls:
// which surfaces by their side of the leaf's water height, the water
// surfaces, the sky, and whether the sky is clipped.
enum WorldDrawFlags : uint32
{
	DRAWWORLD_STRICTLY_ABOVE_WATER = 0x1,
	DRAWWORLD_STRICTLY_UNDER_WATER = 0x2,
	DRAWWORLD_INTERSECTS_WATER = 0x4,
	DRAWWORLD_WATER_SURFACE = 0x8,
	DRAWWORLD_SKYBOX = 0x10,
	DRAWWORLD_CLIP_SKYBOX = 0x20,
};

// What the engine sees of the water from a point (GetVisibleFogVolume).
struct VisibleFogVolumeInfo
{
	int m_nVisibleFogVolume;       // -1: no water volume in view
	int m_nVisibleFogVolumeLeaf;   // a visible leaf holding it, -1 none
	bool m_bEyeInFogVolume;
	float m_flDistanceToWater;     // from the point to the water's height
	float m_flWaterHeight;
	IMaterial *m_pFogVolumeMaterial; // the water's material, null none
};

// Clear flags of the view pushes.
enum ViewClearFlags
{
	VIEW_CLEAR_COLOR = 0x1,
	VIEW_CLEAR_DEPTH = 0x2,
	VIEW_CLEAR_STENCIL = 0x4,
};

class IVRenderView
{
public:
	// Draws an entity's brush model at its placement; sort asks for the
	// model's surfaces to be sorted (translucent entities).
	virtual void DrawBrushModel(IClientEntity *entity, const EngineModel *model, const Vector &origin,
		const QAngle &angles, bool sort) = 0;

	// The scene of a view begins and ends.
	virtual void SceneBegin() {}
	virtual void SceneEnd() {}
	// frustum: the view's frustum record (may be null; kept for culling).
	virtual void Push3DView(const CViewSetupRecord &view, int clearFlags, ITexture *target, FrustumPlanes *frustum) {}
	virtual void Push2DView(const CViewSetupRecord &view, int clearFlags, ITexture *target, FrustumPlanes *frustum) {}
	virtual void PopView(FrustumPlanes *frustum) {}
	// Draws a brush model's shadow silhouette (flat, in the bound target).
	virtual void DrawBrushModelShadow(IClientRenderable *renderable) {}
	// A dynamic light changed: the surfaces it touches are lit again.
	virtual void TouchLight(DynamicLight *light) {}
	// The frame's main view (origin and angles).
	virtual void SetMainView(const Vector &origin, const QAngle &angles) {}
	// Visibility from a list of origins (noVis: everything visible); the
	// flags of what is visible (bit 1: the sky).
	virtual int ViewSetupVis(bool noVis, int count, const Vector *origins) { return 0; }
	// The alpha and colour multipliers of the next draws.
	virtual void SetBlend(float blend) {}
	// The renderer the next brush models draw through (null: the engine's
	// own drawing).
	virtual void InstallBrushSurfaceRenderer(IBrushRenderer *renderer) {}
	virtual float GetBlend() { return 1.0f; }
	virtual void SetColorModulation(const float *rgb) {}
	virtual void GetColorModulation(float *rgb) { rgb[0] = rgb[1] = rgb[2] = 1.0f; }
	// The view model's projection.
	virtual void SetViewModelProjection(float fov, float zNear, float zFar) {}
	// Draws the engine's debug overlays (boxes, swept boxes, triangles,
	// lines, grids) into the innermost 3-D view.
	virtual void Draw3DDebugOverlays() {}
	// The engine's markers of the live dynamic lights (while its own
	// setting asks for them), into the innermost 3-D view, after a scene.
	virtual void DrawLights() {}
	// The engine's lightmap debugging view over the current view.
	virtual void DrawLightmaps() {}
	// The entity whose view the engine shows (the local player's index
	// unless a camera entity took over; -1: none set).
	virtual int GetViewEntity() { return -1; }
	// The screen fade over the innermost view: the colour (r, g, b, a) with
	// the material; nothing while alpha is 0.
	virtual void ViewDrawFade(const uint8 *color, IMaterial *material) {}
	// The engine paints its panels into the current 2-D view (mode 1: the
	// UI, 2: the in-game panels).
	virtual void VGui_Paint(int mode) {}
	// Whether any of the leaves is visible from the view being drawn (the
	// last world-list build or visibility set-up; everything before one).
	virtual bool AreAnyLeavesVisible(const int *leaves, int count) { return true; }
	// Fills the world lists from the innermost 3-D view's origin (or the
	// main view's without one): the leaves its leaf sees; forcedViewLeaf
	// >= 0 takes that leaf as the view's; visOverride (a point and a
	// distance, or null) takes the leaves within the distance of the point
	// as the view's leaves instead.
	virtual void BuildWorldLists(WorldListInfo &info, bool updateLightmaps, int forcedViewLeaf,
		const float *visOverride) { info.m_nViewFogVolume = -1; info.m_nLeafCount = 0; }
	// Draws the opaque world surfaces of the listed leaves that the flags
	// ask for; the water height moves by waterZAdjust.
	virtual void DrawWorldLists(const WorldListInfo &info, uint32 flags, float waterZAdjust) {}
	// Whether the leaf at a position of the lists has translucent surfaces,
	// and draws them (back to front within the leaf).
	virtual bool LeafContainsTranslucentSurfaces(const WorldListInfo &info, int position, uint32 flags)
	{
		return false;
	}
	virtual void DrawTranslucentSurfaces(const WorldListInfo &info, int position, uint32 flags) {}
	// The water seen from a point (see VisibleFogVolumeInfo).
	virtual void GetVisibleFogVolume(const Vector &point, VisibleFogVolumeInfo &info)
	{
		info = VisibleFogVolumeInfo{-1, -1, false, 0.0f, 0.0f, nullptr};
	}

	// The fog of the next draws comes from a water volume's fog (-1: none);
	// underWater measures it as seen from under the surface.
	virtual void SetFogVolumeState(int fogVolume, bool underWater) {}
	// Whether the box touches the water volume (false without water).
	virtual bool DoesBoxTouchFogVolume(const Vector &mins, const Vector &maxs, int fogVolume) { return false; }
	// Whether the sky is visible from a point (the body: always).
	virtual bool IsSkyboxVisibleFromPoint(const Vector &point) { return true; }
	// The areas the local player sees, as the server worked them out from
	// its area portals: 32 bytes of area bits (bit n: area n) and 24 of
	// area-portal bits (bit n: portal n open), copied. The world lists hold
	// only the cells of set areas; before any state, or while no area bit is
	// set (an eye outside every area), every area is seen.
	virtual void SetAreaState(const uint8 *areaBits, const uint8 *portalBits) {}
	// The area bits the world lists read in place of that state: null for
	// the state's own; a 32-byte array of area bits otherwise (the 3-D skybox
	// points it at its sky area alone for its pass, and gives null back).
	virtual const uint8 *GetAreaBits() { return nullptr; }
	virtual void SetAreaBits(const uint8 *bits) {}

protected:
	~IVRenderView() = default;
};
