// What the view renderer calls of the rendering parts not built yet: the
// client panels' paint hooks and the rope manager's render cache. Each records its call in the call journal (per-frame calls only while frame recording is on) and
// answers neutrally, so that the frame's order can be followed and checked.
#pragma once

// The client panels' empty post-paint hook (the pre-render step is
// PreRenderOverlays, client/menus/loadingdiscpanel.h).
void ClientPanels_PostPaint();
// The rope manager batches the ropes of the opaque entities: its cache is
// emptied before them and drawn after them.
void RopeManager_ClearRenderCache();
void RopeManager_DrawRenderCache();
