/*
 * Takes an image list through growth past its end, out-of-range indexes and both ownership modes,
 * counting destructor runs to see who frees the images.
 */
#include <gtest/gtest.h>

#include "panels/imagecollection.h"

namespace
{
TEST(ImageCollectionTest, IndexZeroIsABlankImageAndSettingPastTheEndGrowsTheList)
{
	struct CCountedImage : vgui::BlankImage
	{
		explicit CCountedImage(int &deleted) : m_Deleted(deleted) {}
		~CCountedImage() override { ++m_Deleted; }
		int &m_Deleted;
	};
	int deleted = 0;
	{
		vgui::ImageCollection images(true);
		ASSERT_EQ(images.Count(), 1);
		vgui::IImage *blank = images.ImageAt(0);
		ASSERT_NE(blank, nullptr);
		int wide = -1, tall = -1;
		// The blank image ignores the size it is given, so CurrentSize must overwrite both -1
		// values with 0.
		blank->SetImageSize(10, 10);
		blank->CurrentSize(wide, tall);
		EXPECT_EQ(wide, 0);
		EXPECT_EQ(tall, 0);
		EXPECT_EQ(images.AddImage(new CCountedImage(deleted)), 1);
		images.SetImageAtIndex(4, new CCountedImage(deleted));
		EXPECT_EQ(images.Count(), 5);
		EXPECT_EQ(images.ImageAt(3), nullptr);
		EXPECT_EQ(images.ImageAt(5), nullptr);
		EXPECT_FALSE(images.IsValidIndex(-1));
		images.SetImageAtIndex(-1, nullptr);
		EXPECT_EQ(images.Count(), 5);
	}
	EXPECT_EQ(deleted, 2) << "the list deletes its images";

	// This image lives on the stack, so a delete by the list would be an error.
	CCountedImage kept(deleted);
	{
		vgui::ImageCollection images(false);
		images.AddImage(&kept);
	}
	EXPECT_EQ(deleted, 2) << "without the flag the caller keeps them";
}
} // namespace
