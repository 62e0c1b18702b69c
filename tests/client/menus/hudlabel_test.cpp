// The HUD label's backdrop follows its selected flag.
#include "client/menus/hudlabel.h"

#include <gtest/gtest.h>

#include "panels/paneltesthost.h"

// Loads a scheme with two distinct colours and checks which one the label takes before and after
// it is selected.
TEST_F(PanelTestHost, HudLabelTakesTheSelectedOrPlainStatusColour)
{
	const char *scheme = R"("Scheme" { "Colors" { "HudStatusBgColor" "1 2 3 4" "HudStatusSelectedBgColor" "5 6 7 8" } })";
	ASSERT_NE(System().Services().LoadScheme("Default", scheme), 0u);
	auto *label = new CHudLabel(Root(), "label", "x");
	RunFrame();
	EXPECT_FALSE(label->IsSelected());
	EXPECT_EQ(label->BackgroundColor(), Color(1, 2, 3, 4));
	label->SetSelected(true);
	// Applying the scheme by hand makes the label pick its colour again without running another
	// frame.
	label->ApplyScheme(vgui::SchemeService()->GetIScheme(label->SchemeHandle()));
	EXPECT_EQ(label->BackgroundColor(), Color(5, 6, 7, 8));
	delete label;
}
