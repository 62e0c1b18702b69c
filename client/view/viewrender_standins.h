// What the view renderer calls of the rendering parts not built yet: the
// glow overlays, pixel visibility, the client panels' paint hooks and the
// rope manager's render cache. Each records its call in the call journal (per-frame calls only while frame recording is on) and
// answers neutrally, so that the frame's order can be followed and checked.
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
// The glows of the 3-D sky's sun and lights, with the sky view's far
// distance.
void UpdateSkyGlowOverlays(float zFar, bool cacheSceneState);
// The rope manager batches the ropes of the opaque entities: its cache is
// emptied before them and drawn after them.
void RopeManager_ClearRenderCache();
void RopeManager_DrawRenderCache();
