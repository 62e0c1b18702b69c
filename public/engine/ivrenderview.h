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
class IMaterial;
class ITexture;
struct CViewSetupRecord;
struct EngineModel;
struct FrustumPlanes;
struct Vector;
struct QAngle;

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
	// The frame's main view (origin and angles).
	virtual void SetMainView(const Vector &origin, const QAngle &angles) {}
	// Visibility from a list of origins (noVis: everything visible); the
	// flags of what is visible (bit 1: the sky).
	virtual int ViewSetupVis(bool noVis, int count, const Vector *origins) { return 0; }
	// The alpha and colour multipliers of the next draws.
	virtual void SetBlend(float blend) {}
	virtual float GetBlend() { return 1.0f; }
	virtual void SetColorModulation(const float *rgb) {}
	virtual void GetColorModulation(float *rgb) { rgb[0] = rgb[1] = rgb[2] = 1.0f; }
	// The view model's projection.
	virtual void SetViewModelProjection(float fov, float zNear, float zFar) {}
	// Draws the engine's debug overlays (boxes, swept boxes, triangles,
	// lines, grids) into the innermost 3-D view.
	virtual void Draw3DDebugOverlays() {}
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

protected:
	~IVRenderView() = default;
};
