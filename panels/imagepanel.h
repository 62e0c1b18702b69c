// vgui::ImagePanel: shows one image, optionally over a solid fill colour,
// at the image's own size (the panel takes it) or stretched to the panel
// ("scaleImage"). Layout files name it "ImagePanel" and set "image" (a
// scheme image name), "fillcolor" ("r g b [a]" or a scheme colour name)
// and "scaleImage". The image belongs to the scheme manager or the caller.
#pragma once

#include "engine/vgui/iimage.h"
#include "panels/panel.h"

namespace vgui
{
class ImagePanel : public Panel
{
public:
	ImagePanel(Panel *parent, const char *name);
	~ImagePanel() override;

	static const char *StaticClassName() { return "ImagePanel"; }

	void HandleSizeChanged(int newWide, int newTall) override;
	PanelMessageMap *ClassMessageMap() override;
	PanelAnimVarMap *ClassAnimationMap() override;
	void ApplyScheme(IScheme *scheme) override;
	void ApplyControlSettings(KeyValues *record) override;
	void WriteControlSettings(KeyValues *record) override;
	const char *SettingsDescription() override { return ""; }
	void PaintBackdrop() override;

	// Keeps the name; the image is loaded when the scheme is applied again.
	virtual void SetImageByName(const char *name);
	// With scaling the image takes the panel's size, otherwise the panel the image's.
	virtual void SetImage(IImage *image);
	virtual IImage *GetImage() { return m_pImage; }

	void SetShouldScaleImage(bool state) { m_bScaleImage = state; }
	void SetFillColor(Color color) { m_FillColor = color; }
	Color FillColor() const { return m_FillColor; }
	const char *ImageName() const { return m_pImageName; }

private:
	IImage *m_pImage;
	char *m_pImageName;
	char *m_pFillColorName;
	bool m_bScaleImage;
	Color m_FillColor;
};
} // namespace vgui
