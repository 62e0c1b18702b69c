// BitmapImage: an image that draws one texture file stretched over its
// rectangle, tinted by its colour (white by default) and optionally turned
// about the rectangle's centre by a yaw in degrees. With a view panel the
// rectangle is that panel's size at paint time, otherwise the image's size
// (the texture's once a file is set). The texture id is -1 until a file is
// set.
//
// InitializeBitmapImage reads an image from settings: with a sub-key name
// that sub-key must exist; its "material" must be non-empty; its "color"
// ("r g b a") tints the image (white when it cannot be read).
#pragma once

#include "engine/vgui/vguitypes.h"
#include "panels/image.h"

class KeyValues;
namespace vgui
{
class Panel;
}

class BitmapImage : public vgui::Image
{
public:
	BitmapImage();
	// Sets the file at once (see SetImageFile).
	BitmapImage(vgui::EnginePanel viewPanel, const char *file);

	// A new texture id set to the file (hardware filtering and forced
	// reload on); the image's size becomes the texture's.
	void SetImageFile(const char *file);
	void SetViewPanel(vgui::EnginePanel viewPanel) { m_ViewPanel = viewPanel; }

	// With the view panel, yaw 0 and alpha 1.
	void PaintImage() override;
	// Over (x, y, w, h): the texture in the colour with alpha a x alpha;
	// turned by -yaw degrees about the centre when yaw is not 0.
	void DoPaint(int x, int y, int wide, int tall, float yaw, float alpha);
	// With a view panel, its size replaces the image size.
	void DoPaint(vgui::EnginePanel viewPanel, float yaw, float alpha);

	void SetPosition(int x, int y) override;
	// The texture's size (0, 0 before a file is set).
	void ContentSize(int &wide, int &tall) override;
	void SetImageColor(Color color) override;
	Color ImageColor() override { return m_Colour; }

	int TextureId() const { return m_nTextureId; }

private:
	int m_nTextureId = -1;
	Color m_Colour{255, 255, 255, 255};
	int m_nX = 0, m_nY = 0;
	int m_nWide = 0, m_nTall = 0;
	vgui::EnginePanel m_ViewPanel = 0;
};

// Sets the image from the settings (sub-key `name`, or the settings
// themselves when name is null); false when the sub-key is missing or its
// "material" is empty.
bool InitializeBitmapImage(KeyValues *settings, const char *name, vgui::Panel *panel, BitmapImage *image);
