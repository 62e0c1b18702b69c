// Bitmap buttons: the four state images from the settings and which one a
// paint draws in each state.
#include "client/menus/bitmapbutton.h"

#include <gtest/gtest.h>

#include "panels/paneltesthost.h"
#include "tier1/keyvalues.h"

namespace
{
// Identifies a button's look by the names of the textures a frame draws, which is why the state
// images have different names.
class BitmapButtonTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		for (const char *name : {"ui/up", "ui/over", "ui/down", "ui/off"})
			System().Surface().DefineTexture(name, 16, 16);
	}
	// The textures a frame drew.
	std::vector<std::string> Drawn()
	{
		// Runs a new frame on each call, so a state set just before is what gets painted. The
		// one-name lists expected below also need the journal to hold nothing from earlier frames.
		RunFrame();
		std::vector<std::string> textures;
		for (const CHostVGuiSurface::DrawRecord &rec : Journal())
		{
			if (rec.m_Kind == CHostVGuiSurface::RECORD_TEXTURE)
				textures.push_back(rec.m_Texture);
		}
		return textures;
	}
};
} // namespace

TEST_F(BitmapButtonTest, EachStateDrawsItsImageAndAMissingOneNone)
{
	auto *button = new CBitmapButton(Root(), "b", "");
	button->PlaceAndResize(0, 0, 32, 16);
	KeyValues *keys = new KeyValues("b");
	ASSERT_TRUE(keys->LoadFromText("b", R"("b" {
		"enabledImage" { "material" "ui/up" }
		"mouseOverImage" { "material" "ui/over" }
		"pressedImage" { "material" "ui/down" }
		"disabledImage" { "material" "" }
	})"));
	// The key values are destroyed straight after this call, so the paints below rest on what the
	// button took from them here.
	button->ApplyControlSettings(keys);
	keys->Destroy();
	EXPECT_TRUE(button->HasImage(CBitmapButton::BUTTON_ENABLED));
	EXPECT_FALSE(button->HasImage(CBitmapButton::BUTTON_DISABLED));

	EXPECT_EQ(Drawn(), std::vector<std::string>{"ui/up"});
	button->SetArmedState(true);
	EXPECT_EQ(button->CurrentState(), CBitmapButton::BUTTON_ENABLED_MOUSE_OVER);
	EXPECT_EQ(Drawn(), std::vector<std::string>{"ui/over"});
	// The button is still armed at this point, so the check also shows that pressed wins over
	// mouse-over.
	button->SetForcedDepressed(true);
	EXPECT_EQ(button->CurrentState(), CBitmapButton::BUTTON_PRESSED);
	EXPECT_EQ(Drawn(), std::vector<std::string>{"ui/down"});
	// Depressed and armed are both cleared before disabling, so the last check sees the disabled
	// state without either of them.
	button->SetForcedDepressed(false);
	button->SetArmedState(false);
	button->SetEnabledState(false);
	EXPECT_EQ(button->CurrentState(), CBitmapButton::BUTTON_DISABLED);
	EXPECT_TRUE(Drawn().empty()) << "the disabled state has no image";
	delete button;
}
