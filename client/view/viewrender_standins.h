// What the view renderer calls of the rendering parts not built yet: the
// glow overlays, pixel visibility, the client panels' paint hooks, and the
// post-processing entry points (small HDR targets, screen-space effects,
// the vision slot, the screen fade's colour). Each records its call in the
// call journal (per-frame calls only while frame recording is on) and
// answers neutrally, so that the frame's order can be followed and checked.
// The water and skybox passes are CViewRender members of the same kind
// (viewrender_standins.cpp).
#pragma once

#include "tier0/platform.h"

struct CViewSetupRecord;
struct Rect_t;

// Glow overlays of the view (with its cached-scene flag).
void DrawGlowOverlays(bool cacheSceneState);
// Pixel visibility: the end of each view's scene and of each view.
void PixelVisibilityEndView();
void PixelVisibilityEndScene();
// The client's panel pre-paint update before the HUD paints, and its empty
// post-paint hook.
void ClientPanels_PrePaint();
void ClientPanels_PostPaint();

// The post-processing's start-up, level hooks and per-view passes.
void InitSmallHdrRenderTargets();
void InitScreenSpaceEffects();
void ShutdownScreenSpaceEffects();
// The vision chain of the local player's vision mode (or the normal
// vision effects) over the view.
void DrawVisionPostProcessing(const CViewSetupRecord &view);
// The screen-space effects over the view's rectangle.
void RenderScreenSpaceEffects(int x, int y, int width, int height);
// Copies the view's rectangle of the frame into the full-frame texture of
// an index and makes it the frame-buffer copy texture; the rectangle copied
// to goes into actualRect.
void CopyFrameToFullFrameTexture(int textureIndex, int x, int y, int width, int height, bool destFullScreen,
	Rect_t *actualRect);
// The screen fade's colour (r, g, b, a) and whether it modulates; a clear
// colour (alpha 0) without a fade.
void GetScreenFadeColor(uint8 *color, bool &blend);
