// vgui::IImage: a drawable image a control places and paints inside the
// panel being painted. The engine's scheme manager hands out images by
// name (it keeps them); the controls library makes its own (text images).
#pragma once

#include "tier1/color.h"

namespace vgui
{
class IImage
{
public:
	virtual void PaintImage() = 0;
	virtual void SetPosition(int x, int y) = 0;
	// The size the content needs.
	virtual void ContentSize(int &wide, int &tall) = 0;
	// The size the image draws in.
	virtual void CurrentSize(int &wide, int &tall) = 0;
	virtual void SetImageSize(int wide, int tall) = 0;
	virtual void SetImageColor(Color color) = 0;
	virtual ~IImage() = default;
};
} // namespace vgui
