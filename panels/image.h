// Images: small drawable objects a control places and paints inside its own
// panel (a label's text, a button's icon). vgui::IImage is the interface;
// vgui::Image keeps a position, a size and a colour and wraps the drawing
// surface so that an image draws relative to its own position. An image
// belongs to whoever made it.
#pragma once

#include "engine/vgui/iimage.h"
#include "engine/vgui/vguitypes.h"
#include "tier1/color.h"

namespace vgui
{
class Image : public IImage
{
public:
	Image();

	void SetPosition(int x, int y) override
	{
		m_X = x;
		m_Y = y;
	}
	void ContentSize(int &wide, int &tall) override { CurrentSize(wide, tall); }
	void CurrentSize(int &wide, int &tall) override
	{
		wide = m_Wide;
		tall = m_Tall;
	}
	void SetImageSize(int wide, int tall) override
	{
		m_Wide = wide;
		m_Tall = tall;
	}
	void SetImageColor(Color color) override;
	virtual void Position(int &x, int &y)
	{
		x = m_X;
		y = m_Y;
	}
	virtual void UseDrawColor(Color color) { SetDrawColor(color); }
	virtual Color ImageColor() { return m_Color; }
	virtual void SetDrawColorRGBA(int r, int g, int b, int a);
	virtual void SetDrawColor(Color color);
	// Rectangles and lines moved by the image's position.
	virtual void FillRect(int x0, int y0, int x1, int y1);
	virtual void OutlineRect(int x0, int y0, int x1, int y1);
	virtual void DrawLineSegment(int x0, int y0, int x1, int y1);
	// Moves the caller's points in place, then draws them.
	virtual void DrawConnectedLines(int *x, int *y, int count);
	virtual void SetTextFont(FontId font);
	virtual void SetTextColorRGBA(int r, int g, int b, int a);
	virtual void SetTextColorValue(Color color);
	virtual void SetTextPosition(int x, int y);
	virtual void PrintTextAt(int x, int y, const wchar *text, int length);
	virtual void PrintText(const wchar *text, int length);
	virtual void PrintCharAt(int x, int y, wchar character);
	virtual void PrintChar(wchar character);
	virtual void SetTexture(TextureId id);
	// At the coordinates as given, not moved by the position.
	virtual void FillTexturedRect(int x0, int y0, int x1, int y1);

protected:
	int m_X = 0, m_Y = 0;
	int m_Wide = 0, m_Tall = 0;
	Color m_Color;
};
} // namespace vgui
