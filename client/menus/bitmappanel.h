// CBitmapPanel: a panel that shows one BitmapImage over its whole area, in
// the panel's colour. Its settings: "color" ("%i %i %i %i", default
// "255 255 255 255"; fewer than four values print "Couldn't scan four color
// values from %s\n" and keep white) and "material" (a texture file: a new
// image the panel owns, viewed through the panel). UseImage shows an image
// owned elsewhere and takes its colour. No backdrop; the cursor entering and
// leaving does nothing. The in-world screens make one for "MaterialImage",
// named "BitmapPanel".
#pragma once

#include "client/menus/bitmapimage.h"
#include "panels/panel.h"

class CBitmapPanel : public vgui::Panel
{
public:
	CBitmapPanel();
	CBitmapPanel(vgui::Panel *parent, const char *name);
	~CBitmapPanel() override;

	static const char *StaticClassName() { return "CBitmapPanel"; }
	vgui::PanelMessageMap *ClassMessageMap() override;

	// Shows the image without owning it; the panel takes its colour.
	virtual void UseImage(BitmapImage *image);

	void ApplyControlSettings(KeyValues *record) override;
	void PaintContents() override;
	void HandleCursorEntered() override {}
	void HandleCursorExited() override {}

	BitmapImage *Image() const { return m_pImage; }
	Color PanelColour() const { return Color(m_r, m_g, m_b, m_a); }

private:
	void Construct();
	void DropOwnedImage();

	BitmapImage *m_pImage = nullptr;
	int m_r = 255, m_g = 255, m_b = 255, m_a = 255;
	bool m_bOwnsImage = true;
};
