// What the view renderer calls of the rendering parts not built yet: the
// glow overlays, pixel visibility and the client panels' paint hooks. Each
// records its call in the
// call journal (per-frame calls only while frame recording is on) and
// answers neutrally, so that the frame's order can be followed and checked.
// The water and skybox passes are CViewRender members of the same kind
// (viewrender_standins.cpp).
#pragma once


// Glow overlays of the view (with its cached-scene flag).
void DrawGlowOverlays(bool cacheSceneState);
// Pixel visibility: the end of each view's scene and of each view.
void PixelVisibilityEndView();
void PixelVisibilityEndScene();
// The client's panel pre-paint update before the HUD paints, and its empty
// post-paint hook.
void ClientPanels_PrePaint();
void ClientPanels_PostPaint();
