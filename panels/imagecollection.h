// vgui::ImageCollection: the indexed images of a list control. Index 0 is
// always a BlankImage, so that 0 means "no image"; images are appended or
// set at an index (the list grows with null entries up to it). With the
// delete flag the images from index 1 on are deleted with the list (the
// blank one always is).
//
// vgui::BlankImage draws nothing, ignores every setter and measures 0 by 0.
#pragma once

#include "engine/vgui/iimage.h"
#include "tier1/utlvector.h"

namespace vgui
{
class BlankImage : public IImage
{
public:
	void PaintImage() override {}
	void SetPosition(int x, int y) override {}
	void ContentSize(int &wide, int &tall) override { wide = tall = 0; }
	void CurrentSize(int &wide, int &tall) override { wide = tall = 0; }
	void SetImageSize(int wide, int tall) override {}
	void SetImageColor(Color color) override {}
};

class ImageCollection
{
public:
	explicit ImageCollection(bool deleteImages);
	~ImageCollection();
	ImageCollection(const ImageCollection &) = delete;
	ImageCollection &operator=(const ImageCollection &) = delete;

	int AddImage(IImage *image);
	// Nothing for a negative index.
	void SetImageAtIndex(int index, IImage *image);
	// Null outside the list.
	IImage *ImageAt(int index);
	bool IsValidIndex(int index) { return m_Images.IsValidIndex(index); }
	int Count() { return m_Images.Count(); }

private:
	CUtlVector<IImage *> m_Images;
	bool m_bDeleteImages;
	// The list's own blank image (entry 0 unless replaced).
	BlankImage m_Blank;
};
} // namespace vgui
