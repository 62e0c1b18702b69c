// Bitmap images: the texture's size, the view panel's size at paint time,
// the tint and alpha, the turned polygon, and reading one from settings.
#include "client/menus/bitmapimage.h"

#include <gtest/gtest.h>

#include <cmath>

#include "panels/paneltesthost.h"
#include "spewcapture.h"
#include "tier1/keyvalues.h"

namespace
{
// Paints an image through a small host panel, because DoPaint needs an engine panel and is run
// here from inside a real paint pass.
class BitmapImageTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		System().Surface().DefineTexture("screens/dial", 64, 32);
	}
	// The textured records of a paint of the image inside a 100 x 50 panel at (10, 20).
	std::vector<CHostVGuiSurface::DrawRecord> PaintInPanel(BitmapImage &image, float yaw, float alpha)
	{
		// Call this once per test: m_pHost keeps the latest host, and that is the one TearDown
		// deletes. The host stores a bare pointer to the caller's image, so no frame may run after
		// that image goes out of scope.
		m_pHost = new CPaintHost(Root(), &image, yaw, alpha);
		m_pHost->PlaceAndResize(10, 20, 100, 50);
		RunFrame();
		std::vector<CHostVGuiSurface::DrawRecord> found;
		for (const CHostVGuiSurface::DrawRecord &rec : Journal())
		{
			// Both kinds are kept because the yaw decides which is drawn: a plain textured
			// rectangle at 0 degrees, a polygon at 90.
			if (rec.m_Kind == CHostVGuiSurface::RECORD_TEXTURE || rec.m_Kind == CHostVGuiSurface::RECORD_POLYGON)
				found.push_back(rec);
		}
		return found;
	}
	void TearDown() override
	{
		// The host goes before the base fixture is torn down, since it was made under that
		// fixture's root panel. Deleting null is harmless for a test that never paints, such as
		// the settings one.
		delete m_pHost;
		PanelTestHost::TearDown();
	}

	class CPaintHost : public vgui::Panel
	{
	public:
		CPaintHost(vgui::Panel *parent, BitmapImage *image, float yaw, float alpha)
			: vgui::Panel(parent, "host"), m_pImage(image), m_flYaw(yaw), m_flAlpha(alpha)
		{
			SetPaintBackgroundFlag(false);
		}
		// The image is given this panel's engine handle, which is how it finds the rectangle to
		// cover; yaw and alpha are fixed when the host is made.
		void PaintContents() override { m_pImage->DoPaint(GetEnginePanel(), m_flYaw, m_flAlpha); }
		BitmapImage *m_pImage;
		float m_flYaw, m_flAlpha;
	};
	CPaintHost *m_pHost = nullptr;
};
} // namespace

TEST_F(BitmapImageTest, TakesTheTexturesSizeAndPaintsOverItsViewPanelTinted)
{
	BitmapImage image(0, "screens/dial");
	int wide = 0, tall = 0;
	image.ContentSize(wide, tall);
	EXPECT_EQ(wide, 64);
	EXPECT_EQ(tall, 32);
	EXPECT_NE(image.TextureId(), -1);
	image.SetImageColor(Color(255, 128, 0, 200));
	const auto records = PaintInPanel(image, 0.0f, 0.5f);
	ASSERT_EQ(records.size(), 1u);
	EXPECT_EQ(records[0].m_Kind, CHostVGuiSurface::RECORD_TEXTURE);
	// The view panel's size, not the texture's.
	EXPECT_EQ(records[0].m_X0, 10);
	// The far edges are position plus size: 10 + 100 = 110 across and 20 + 50 = 70 down, in screen
	// coordinates.
	EXPECT_EQ(records[0].m_Y0, 20);
	EXPECT_EQ(records[0].m_X1, 110);
	EXPECT_EQ(records[0].m_Y1, 70);
	EXPECT_EQ(records[0].m_Color, Color(255, 128, 0, 100)) << "alpha 200 x 0.5";
}

TEST_F(BitmapImageTest, AYawTurnsTheRectangleAboutItsCentreTheOtherWay)
{
	BitmapImage image(0, "screens/dial");
	const auto records = PaintInPanel(image, 90.0f, 1.0f);
	ASSERT_EQ(records.size(), 1u);
	ASSERT_EQ(records[0].m_Kind, CHostVGuiSurface::RECORD_POLYGON);
	ASSERT_EQ(records[0].m_Polygon.size(), 4u);
	// Centre (60, 45) on screen; the top-left corner (-50, -25) turned by
	// -90 degrees (y downwards) lands at (-25, +50) from it.
	EXPECT_NEAR(records[0].m_Polygon[0].m_X, 60.0f - 25.0f, 1e-3f);
	// With y downwards, a turn by -90 degrees takes (x, y) to (y, -x), so (-50, -25) becomes (-25,
	// 50) and the corner lands at (35, 95). The tolerance allows for rounding in the sine and
	// cosine.
	EXPECT_NEAR(records[0].m_Polygon[0].m_Y, 45.0f + 50.0f, 1e-3f);
	// Vertex 2 is the corner opposite vertex 0, so it carries the far end of the texture on both
	// axes.
	EXPECT_EQ(records[0].m_Polygon[2].m_S, 1.0f);
	EXPECT_EQ(records[0].m_Polygon[2].m_T, 1.0f);
}

TEST_F(BitmapImageTest, SettingsNeedTheSubKeyAndAMaterialAndTintWhiteWhenTheColourIsBad)
{
	KeyValues *settings = new KeyValues("button");
	ASSERT_TRUE(settings->LoadFromText("button", R"("button" {
		"good" { "material" "screens/dial" "color" "10 20 30 40" }
		"empty" { "material" "" }
		"badcolour" { "material" "screens/dial" "color" "1 2" }
	})"));
	vgui::Panel *panel = new vgui::Panel(Root(), "p");
	struct Case
	{
		const char *name;
		bool read;
		Color colour;
	} cases[] = {
		{"good", true, Color(10, 20, 30, 40)},
		{"empty", false, Color(255, 255, 255, 255)},
		{"missing", false, Color(255, 255, 255, 255)},
		{"badcolour", true, Color(255, 255, 255, 255)},
	};
	for (const Case &c : cases)
	{
		// Keeps anything the reader prints about the bad cases out of the test output; the text
		// itself is not checked here.
		CSpewCapture spew;
		BitmapImage image;
		// A bad colour does not fail the read: "1 2" has two of the four numbers, so the image
		// gets its texture and a white tint. A sub-key that is not there fails and leaves the
		// image with no texture.
		EXPECT_EQ(InitializeBitmapImage(settings, c.name, panel, &image), c.read) << c.name;
		EXPECT_EQ(image.ImageColor(), c.colour) << c.name;
		EXPECT_EQ(image.TextureId() != -1, c.read) << c.name;
	}
	delete panel;
	settings->Destroy();
}
