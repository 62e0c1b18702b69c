// Bitmap panels: the colour setting and its warning, the owned image from
// "material", a borrowed image, and what a paint draws.
#include "client/menus/bitmappanel.h"

#include <gtest/gtest.h>

#include "panels/paneltesthost.h"
#include "spewcapture.h"
#include "tier1/keyvalues.h"

namespace
{
// Tells what a panel painted by counting texture records in the journal, so a test must run a
// frame before it counts.
class BitmapPanelTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		System().Surface().DefineTexture("screens/dial", 64, 32);
	}
	// Wraps the pairs in a "p" block and hands over the result, which the caller must Destroy. The
	// check is an EXPECT because a fatal ASSERT can't be used in a function that returns a value.
	static KeyValues *Settings(const char *text)
	{
		KeyValues *keys = new KeyValues("p");
		EXPECT_TRUE(keys->LoadFromText("p", (std::string("\"p\" { ") + text + " }").c_str()));
		return keys;
	}
	int TextureRecords()
	{
		int count = 0;
		for (const CHostVGuiSurface::DrawRecord &rec : Journal())
			count += rec.m_Kind == CHostVGuiSurface::RECORD_TEXTURE ? 1 : 0;
		return count;
	}
};
} // namespace

TEST_F(BitmapPanelTest, ColourAndMaterialComeFromTheSettings)
{
	struct Case
	{
		const char *settings;
		Color colour;
		const char *warning;
		bool image;
	} cases[] = {
		{R"("material" "screens/dial" "color" "1 2 3 4")", Color(1, 2, 3, 4), "", true},
		{R"("material" "screens/dial")", Color(255, 255, 255, 255), "", true},
		{R"("color" "9 9")", Color(255, 255, 255, 255), "Couldn't scan four color values from 9 9\n", false},
	};
	for (const Case &c : cases)
	{
		auto *panel = new CBitmapPanel(Root(), "bitmap");
		KeyValues *keys = Settings(c.settings);
		// Capturing starts after the settings are parsed, so the text compared is what applying
		// them printed.
		CSpewCapture spew;
		panel->ApplyControlSettings(keys);
		EXPECT_EQ(spew.Text(), c.warning) << c.settings;
		EXPECT_EQ(panel->PanelColour(), c.colour) << c.settings;
		EXPECT_EQ(panel->Image() != nullptr, c.image) << c.settings;
		keys->Destroy();
		delete panel;
	}
}

TEST_F(BitmapPanelTest, PaintsItsImageOverThePanelAndNoBackdrop)
{
	auto *panel = new CBitmapPanel(Root(), "bitmap");
	panel->PlaceAndResize(5, 6, 40, 30);
	RunFrame();
	EXPECT_EQ(TextureRecords(), 0) << "nothing without an image";

	KeyValues *keys = Settings(R"("material" "screens/dial" "color" "0 255 0 128")");
	panel->ApplyControlSettings(keys);
	keys->Destroy();
	RunFrame();
	int drawn = 0;
	for (const CHostVGuiSurface::DrawRecord &rec : Journal())
	{
		// A backdrop would show up as a fill starting at the panel's own corner, (5, 6); fills
		// from other panels in the frame are let through.
		EXPECT_FALSE(rec.m_Kind == CHostVGuiSurface::RECORD_FILL && rec.m_X0 == 5 && rec.m_Y0 == 6) << "no backdrop";
		if (rec.m_Kind != CHostVGuiSurface::RECORD_TEXTURE)
			continue;
		++drawn;
		EXPECT_EQ(rec.m_X0, 5);
		// The right edge is 5 + 40 = 45, the panel's width and not the texture's 64.
		EXPECT_EQ(rec.m_X1, 45);
		EXPECT_EQ(rec.m_Color, Color(0, 255, 0, 128));
	}
	EXPECT_EQ(drawn, 1);
	delete panel;
}

TEST_F(BitmapPanelTest, ABorrowedImageGivesItsColourAndOutlivesThePanel)
{
	// This image lives on the stack, so a panel that deleted it would be freeing memory that never
	// came from the heap.
	BitmapImage borrowed(0, "screens/dial");
	borrowed.SetImageColor(Color(7, 8, 9, 10));
	auto *panel = new CBitmapPanel(Root(), "bitmap");
	panel->UseImage(&borrowed);
	EXPECT_EQ(panel->PanelColour(), Color(7, 8, 9, 10));
	// Settings no longer make an image of the panel's own.
	KeyValues *keys = Settings(R"("material" "screens/dial")");
	panel->ApplyControlSettings(keys);
	keys->Destroy();
	// The borrowed pointer must survive ApplyControlSettings even though the settings name a valid
	// material.
	EXPECT_EQ(panel->Image(), &borrowed);
	delete panel;
	// The image is still whole (ASan reports a free of a borrowed image).
	EXPECT_NE(borrowed.TextureId(), -1);
}
