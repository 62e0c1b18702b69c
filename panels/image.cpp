#include "panels/image.h"

#include "panels/controls.h"

namespace vgui
{
Image::Image()
{
	SetImageColor(Color(255, 255, 255, 255));
}

void Image::SetImageColor(Color color)
{
	m_Color = color;
	SetTextColorValue(color);
}

void Image::SetDrawColorRGBA(int r, int g, int b, int a)
{
	SurfaceService()->DrawSetColor(r, g, b, a);
}

void Image::SetDrawColor(Color color)
{
	SurfaceService()->DrawSetColor(color.r(), color.g(), color.b(), color.a());
}

void Image::FillRect(int x0, int y0, int x1, int y1)
{
	SurfaceService()->DrawFilledRect(x0 + m_X, y0 + m_Y, x1 + m_X, y1 + m_Y);
}

void Image::OutlineRect(int x0, int y0, int x1, int y1)
{
	SurfaceService()->DrawOutlinedRect(x0 + m_X, y0 + m_Y, x1 + m_X, y1 + m_Y);
}

void Image::DrawLineSegment(int x0, int y0, int x1, int y1)
{
	SurfaceService()->DrawLine(x0 + m_X, y0 + m_Y, x1 + m_X, y1 + m_Y);
}

void Image::DrawConnectedLines(int *x, int *y, int count)
{
	for (int i = 0; i < count; ++i)
	{
		x[i] += m_X;
		y[i] += m_Y;
	}
	SurfaceService()->DrawPolyLine(x, y, count);
}

void Image::SetTextFont(FontId font)
{
	SurfaceService()->DrawSetTextFont(font);
}

void Image::SetTextColorRGBA(int r, int g, int b, int a)
{
	SurfaceService()->DrawSetTextColor(r, g, b, a);
}

void Image::SetTextColorValue(Color color)
{
	// An image may be made before the controls library is connected.
	if (ISurface *surface = SurfaceService())
		surface->DrawSetTextColor(color.r(), color.g(), color.b(), color.a());
}

void Image::SetTextPosition(int x, int y)
{
	SurfaceService()->DrawSetTextPos(x + m_X, y + m_Y);
}

void Image::PrintTextAt(int x, int y, const wchar *text, int length)
{
	SetTextPosition(x, y);
	PrintText(text, length);
}

void Image::PrintText(const wchar *text, int length)
{
	SurfaceService()->DrawPrintText(text, length);
}

void Image::PrintCharAt(int x, int y, wchar character)
{
	SetTextPosition(x, y);
	PrintChar(character);
}

void Image::PrintChar(wchar character)
{
	SurfaceService()->DrawUnicodeChar(character);
}

void Image::SetTexture(TextureId id)
{
	SurfaceService()->DrawSetTexture(id);
}

void Image::FillTexturedRect(int x0, int y0, int x1, int y1)
{
	SurfaceService()->DrawTexturedRect(x0, y0, x1, y1);
}
} // namespace vgui
