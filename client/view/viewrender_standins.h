// What the view renderer calls of the rendering parts not built yet: the
// client panels' paint hooks.
#pragma once

// The client panels' empty post-paint hook (the pre-render step is
// PreRenderOverlays, client/menus/loadingdiscpanel.h).
void ClientPanels_PostPaint();
