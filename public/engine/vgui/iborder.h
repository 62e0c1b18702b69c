// A scheme border: what a panel draws around itself, the insets it keeps
// clear for it, and the backdrop style that goes with it. Borders belong to
// the scheme manager; panels hold them without owning them.
#pragma once

#include "engine/vgui/vguitypes.h"

namespace vgui
{
class IBorder
{
public:
	// Draws the border on a panel that is being painted (without insets).
	virtual void Paint(EnginePanel panel) = 0;
	virtual void GetInset(int &left, int &top, int &right, int &bottom) = 0;
	virtual int GetBackgroundType() = 0;
	// The border's name in its scheme.
	virtual const char *GetName() = 0;
	// Draws the border around a rectangle of the panel being painted.
	virtual void PaintRect(int x0, int y0, int x1, int y1) = 0;

protected:
	~IBorder() = default;
};
} // namespace vgui
