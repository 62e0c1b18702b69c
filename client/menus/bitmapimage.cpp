/*
 * Loads a texture file under a surface texture id and draws it as a tinted rectangle or a turned
 * quad. PaintImage calls the view-panel DoPaint, which settles the size, and that calls the
 * rectangle DoPaint, which does the drawing. Position and colour are held both here and in the
 * base image, so their setters update both.
 */
#include "client/menus/bitmapimage.h"

#include <cmath>

#include "client/hud/panelmetaclassmgr.h"
#include "engine/vgui/ipanelservice.h"
#include "engine/vgui/isurface.h"
#include "panels/controls.h"
#include "panels/panel.h"
#include "tier1/keyvalues.h"

BitmapImage::BitmapImage()
{
	vgui::Image::SetImageColor(m_Colour);
}

BitmapImage::BitmapImage(vgui::EnginePanel viewPanel, const char *file) : BitmapImage()
{
	m_ViewPanel = viewPanel;
	SetImageFile(file);
}

void BitmapImage::SetImageFile(const char *file)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	// On a null file or without a surface the image keeps its former texture and size.
	if (!surface || !file)
		return;
	m_nTextureId = surface->CreateNewTextureID(false);
	surface->DrawSetTextureFile(m_nTextureId, file, true, true);
	surface->DrawGetTextureSize(m_nTextureId, m_nWide, m_nTall);
	SetImageSize(m_nWide, m_nTall);
}

void BitmapImage::SetPosition(int x, int y)
{
	m_nX = x;
	m_nY = y;
	vgui::Image::SetPosition(x, y);
}

void BitmapImage::ContentSize(int &wide, int &tall)
{
	wide = tall = 0;
	if (m_nTextureId != -1 && vgui::SurfaceService())
		vgui::SurfaceService()->DrawGetTextureSize(m_nTextureId, wide, tall);
}

void BitmapImage::SetImageColor(Color color)
{
	m_Colour = color;
	vgui::Image::SetImageColor(color);
}

void BitmapImage::PaintImage()
{
	DoPaint(m_ViewPanel, 0.0f, 1.0f);
}

void BitmapImage::DoPaint(vgui::EnginePanel viewPanel, float yaw, float alpha)
{
	int wide = m_nWide, tall = m_nTall;
	if (viewPanel && vgui::PanelService())
		vgui::PanelService()->GetSize(viewPanel, wide, tall);
	DoPaint(m_nX, m_nY, wide, tall, yaw, alpha);
}

void BitmapImage::DoPaint(int x, int y, int wide, int tall, float yaw, float alpha)
{
	vgui::ISurface *surface = vgui::SurfaceService();
	if (!surface || m_nTextureId == -1)
		return;
	surface->DrawSetTexture(m_nTextureId);
	// The two alphas multiply and the result is truncated: a colour alpha of 200 at 0.5 draws with
	// 100.
	surface->DrawSetColor(m_Colour.r(), m_Colour.g(), m_Colour.b(),
		static_cast<int>(static_cast<float>(m_Colour.a()) * alpha));
	if (yaw == 0.0f)
	{
		surface->DrawTexturedRect(x, y, x + wide, y + tall);
		return;
	}
	// Screen coordinates run downwards, so the turn is by -yaw.
	const float theta = -yaw * static_cast<float>(M_PI) / 180.0f;
	const float c = std::cos(theta), s = std::sin(theta);
	const float cx = static_cast<float>(x) + static_cast<float>(wide) / 2.0f;
	const float cy = static_cast<float>(y) + static_cast<float>(tall) / 2.0f;
	const float hw = static_cast<float>(wide) / 2.0f, ht = static_cast<float>(tall) / 2.0f;
	// Each row holds a corner's offset from the centre and then its texture coordinates, going
	// round from the top left.
	const float corners[4][4] = {{-hw, -ht, 0.0f, 0.0f}, {hw, -ht, 1.0f, 0.0f}, {hw, ht, 1.0f, 1.0f}, {-hw, ht, 0.0f, 1.0f}};
	vgui::SurfaceVertex vertices[4];
	for (int i = 0; i < 4; ++i)
	{
		// A 40 by 20 image at (0, 0) has its centre at (20, 10). With yaw 90 the cosine is 0 and
		// the sine -1, so its top left corner lands at (10, 30): the picture turns anticlockwise
		// on screen.
		vertices[i].m_X = cx + corners[i][0] * c - corners[i][1] * s;
		vertices[i].m_Y = cy + corners[i][0] * s + corners[i][1] * c;
		vertices[i].m_S = corners[i][2];
		vertices[i].m_T = corners[i][3];
	}
	surface->DrawTexturedPolygon(4, vertices);
}

bool InitializeBitmapImage(KeyValues *settings, const char *name, vgui::Panel *panel, BitmapImage *image)
{
	if (!settings || !image)
		return false;
	KeyValues *keys = settings;
	if (name)
	{
		keys = settings->LookupKey(name);
		if (!keys)
			return false;
	}
	const char *material = keys->ReadString("material", "");
	// Each false return comes before the image is touched, so a failed call leaves its texture,
	// colour and view panel unchanged.
	if (!material[0])
		return false;
	Color colour(255, 255, 255, 255);
	// Whatever a failed read left in the colour is replaced by plain white, which draws the
	// texture untinted.
	if (!ReadColorQuad(keys, "color", colour))
		colour = Color(255, 255, 255, 255);
	image->SetViewPanel(panel ? panel->GetEnginePanel() : 0);
	image->SetImageFile(material);
	image->SetImageColor(colour);
	return true;
}
