#include "panels/imagecollection.h"

namespace vgui
{
ImageCollection::ImageCollection(bool deleteImages) : m_bDeleteImages(deleteImages)
{
	m_Images.AddToTail(&m_Blank);
}

ImageCollection::~ImageCollection()
{
	if (m_bDeleteImages)
	{
		for (int i = 1; i < m_Images.Count(); ++i)
			delete m_Images[i];
	}
	m_Images.Purge();
}

int ImageCollection::AddImage(IImage *image)
{
	return m_Images.AddToTail(image);
}

void ImageCollection::SetImageAtIndex(int index, IImage *image)
{
	if (index < 0)
		return;
	while (m_Images.Count() <= index)
		m_Images.AddToTail(nullptr);
	m_Images[index] = image;
}

IImage *ImageCollection::ImageAt(int index)
{
	return m_Images.IsValidIndex(index) ? m_Images[index] : nullptr;
}
} // namespace vgui
