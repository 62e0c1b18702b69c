// The panel system's drawing surface over the material system
// ("MatSystemSurface005"), which the client takes from the panel surface
// service at start-up: beside the 2-D surface it draws a panel in the 3-D
// view being drawn (the in-world screens).
#pragma once

#include "engine/vgui/vguitypes.h"

#define MAT_SYSTEM_SURFACE_INTERFACE_VERSION "MatSystemSurface005"

class IMatSystemSurface
{
public:
	// Paints the panel (and its children) at pixelsWide x pixelsHigh and
	// draws it as a rectangle of worldWidth x worldHeight units in the 3-D
	// view being drawn, depth-tested: panel space x runs along the
	// transform's x axis from 0 to worldWidth, y from 0 down to -worldHeight.
	// The transform is 16 floats, row after row (panel to world).
	virtual void DrawPanelIn3DSpace(vgui::EnginePanel panel, const float *panelToWorld, int pixelsWide, int pixelsHigh,
		float worldWidth, float worldHeight) = 0;

protected:
	~IMatSystemSurface() = default;
};
