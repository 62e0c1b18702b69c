// The image base: its defaults, and which of its drawing calls move by the
// image's position.
#include "panels/image.h"

#include <gtest/gtest.h>

#include <vector>

#include "panels/panel.h"
#include "panels/paneltesthost.h"

namespace
{
// Draws a 10 x 10 fill, a textured rectangle and two connected lines, all
// from (0, 0), at the image's position.
class CSampleImage : public vgui::Image
{
public:
	// All three calls use coordinates relative to the image. The base class adds the position to
	// the fill and the lines but not to the textured rectangle.
	void PaintImage() override
	{
		SetDrawColorRGBA(255, 0, 0, 255);
		FillRect(0, 0, 10, 10);
		FillTexturedRect(0, 0, 10, 10);
		DrawConnectedLines(m_X, m_Y, 2);
	}
	// The line call changes these points in place, so every paint moves them further: by (5, 7)
	// the second point goes from (4, 6) to (9, 13), and another paint would take it to (14, 20).
	int m_X[2] = {0, 4};
	int m_Y[2] = {0, 6};
};

// Only borrows the image, which must outlive every paint of the panel.
class CImagePanel : public vgui::Panel
{
public:
	CImagePanel(vgui::Panel *parent, CSampleImage *image) : vgui::Panel(parent, "images"), m_pImage(image) {}
	void PaintContents() override { m_pImage->PaintImage(); }
	CSampleImage *m_pImage;
};

class ImageTest : public PanelTestHost
{
};
} // namespace

TEST_F(ImageTest, DrawingMovesByThePositionExceptTexturedRectangles)
{
	CSampleImage image;
	// Starting at -1 shows that the getters really write the zeros.
	int x = -1, y = -1, wide = -1, tall = -1;
	image.Position(x, y);
	image.CurrentSize(wide, tall);
	EXPECT_EQ(std::vector<int>({x, y, wide, tall}), std::vector<int>({0, 0, 0, 0}));
	EXPECT_EQ(image.ImageColor(), Color(255, 255, 255, 255));
	image.SetImageSize(30, 20);
	image.ContentSize(wide, tall);
	EXPECT_EQ(std::make_pair(wide, tall), std::make_pair(30, 20)) << "the content is the current size";

	// Set before the frame is run, because the position is applied while painting.
	image.SetPosition(5, 7);
	CImagePanel *panel = new CImagePanel(Root(), &image);
	panel->PlaceAndResize(0, 0, 100, 100);
	RunFrame();
	std::vector<std::vector<int>> fills, lines;
	for (const CHostVGuiSurface::DrawRecord &rec : Journal())
	{
		// Filtering by the image's red leaves out fills painted in other colours.
		if (rec.m_Kind == CHostVGuiSurface::RECORD_FILL && rec.m_Color == Color(255, 0, 0, 255))
			fills.push_back({rec.m_X0, rec.m_Y0, rec.m_X1, rec.m_Y1});
		if (rec.m_Kind == CHostVGuiSurface::RECORD_LINE)
			lines.push_back({rec.m_X0, rec.m_Y0, rec.m_X1, rec.m_Y1});
	}
	// The 10 x 10 fill at the origin, moved by (5, 7), ends at (15, 17).
	EXPECT_EQ(fills, (std::vector<std::vector<int>>{{5, 7, 15, 17}}));
	EXPECT_EQ(image.m_X[1], 9) << "the caller's points are moved in place";
	EXPECT_EQ(image.m_Y[1], 13);
	EXPECT_EQ(lines, (std::vector<std::vector<int>>{{5, 7, 9, 13}}));
	bool textured = false;
	for (const CHostVGuiSurface::DrawRecord &rec : Journal())
		textured |= rec.m_Kind == CHostVGuiSurface::RECORD_TEXTURE && rec.m_X0 == 0 && rec.m_Y0 == 0 && rec.m_X1 == 10;
	EXPECT_TRUE(textured) << "a textured rectangle is not moved";
}
