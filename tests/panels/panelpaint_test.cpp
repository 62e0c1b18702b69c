#include <gtest/gtest.h>

#include "panels/paneltesthost.h"
#include "panels/recordingpanel.h"

namespace
{
class PanelPaintTest : public PanelTestHost
{
protected:
	// The fills of the last frame, as "x0 y0 x1 y1 a".
	std::vector<std::string> Fills()
	{
		std::vector<std::string> out;
		for (const CHostVGuiSurface::DrawRecord &rec : Journal())
		{
			if (rec.m_Kind == CHostVGuiSurface::RECORD_FILL)
				out.push_back(std::to_string(rec.m_X0) + " " + std::to_string(rec.m_Y0) + " " +
							  std::to_string(rec.m_X1) + " " + std::to_string(rec.m_Y1) + " " +
							  std::to_string(rec.m_Color.a()));
		}
		return out;
	}
	// A plain panel with a fixed backdrop colour (no scheme in the way).
	vgui::Panel *Box(vgui::Panel *parent, const char *name, int x, int y, int w, int h)
	{
		struct CFixed : vgui::Panel
		{
			using vgui::Panel::Panel;
			void ApplyScheme(vgui::IScheme *scheme) override
			{
				Color keep = BackgroundColor();
				vgui::Panel::ApplyScheme(scheme);
				SetBackgroundColor(keep);
			}
		};
		vgui::Panel *panel = new CFixed(parent, name);
		panel->PlaceAndResize(x, y, w, h);
		panel->SetBackgroundColor(Color(10, 20, 30, 255));
		// The variables take their defaults now, so that what a test sets
		// afterwards (opacity, backdrop style) is what the frame paints.
		panel->ApplySchemeIfPending();
		return panel;
	}
	void SetUp() override
	{
		PanelTestHost::SetUp();
		Root()->SetPaintBackgroundFlag(false);
	}
};

TEST_F(PanelPaintTest, OpacityMultipliesDownTheTree)
{
	vgui::Panel *outer = Box(Root(), "outer", 10, 10, 100, 100);
	outer->SetOpacity(128.0f);
	vgui::Panel *inner = Box(outer, "inner", 5, 5, 20, 20);
	inner->SetOpacity(128.0f);
	RunFrame();
	EXPECT_EQ(Fills(), (std::vector<std::string>{"10 10 110 110 128", "15 15 35 35 64"}));
	// The cursor is the frame's last record.
	EXPECT_EQ(Journal().back().m_Kind, CHostVGuiSurface::RECORD_CURSOR);
}

TEST_F(PanelPaintTest, AChildOverItsParentsEdgeIsClippedAndAnEmptyClipStillPaintsChildren)
{
	vgui::Panel *parent = Box(Root(), "parent", 0, 0, 50, 50);
	Box(parent, "over", 40, 40, 30, 30);
	RunFrame();
	EXPECT_EQ(Fills(), (std::vector<std::string>{"0 0 50 50 255", "40 40 50 50 255"}));

	// A panel clipped to nothing paints nothing of its own, but its children
	// are still traversed (and paint nothing either, being clipped too),
	// while a popup child paints in full.
	vgui::Panel *outside = Box(Root(), "outside", 700, 0, 10, 10);
	// A popup is placed on the screen, not within its parent.
	vgui::Panel *popup = Box(outside, "popup", 10, 100, 10, 10);
	popup->TurnIntoPopup();
	RunFrame();
	EXPECT_EQ(Fills(), (std::vector<std::string>{"0 0 50 50 255", "40 40 50 50 255", "10 100 20 110 255"}));
}

TEST_F(PanelPaintTest, AnEmptyClipPassesTheTraversalOnWithRepaintOff)
{
	struct CCounting : vgui::Panel
	{
		using vgui::Panel::Panel;
		void PaintTree(bool repaint, bool allowForce) override
		{
			m_Calls.push_back(repaint);
			vgui::Panel::PaintTree(repaint, allowForce);
		}
		std::vector<bool> m_Calls;
	};
	vgui::Panel *empty = Box(Root(), "empty", 0, 0, 0, 0);
	CCounting *child = new CCounting(empty, "child");
	RunFrame();
	EXPECT_EQ(child->m_Calls, std::vector<bool>{false});
}

TEST_F(PanelPaintTest, BackdropStylesClampAndOpacityNeedsFullAlpha)
{
	vgui::Panel *panel = Box(Root(), "p", 0, 0, 10, 10);
	struct Case
	{
		int set, stored;
	} cases[] = {{5, 2}, {-1, 0}, {1, 1}, {2, 2}, {0, 0}};
	for (const Case &c : cases)
	{
		panel->SetBackgroundStyle(c.set);
		EXPECT_EQ(panel->BackgroundStyle(), c.stored) << c.set;
	}
	panel->SetBackgroundColor(Color(0, 0, 0, 254));
	EXPECT_FALSE(panel->IsOpaque());
	panel->SetBackgroundColor(Color(0, 0, 0, 255));
	EXPECT_TRUE(panel->IsOpaque());
	panel->SetPaintBackgroundFlag(false);
	EXPECT_FALSE(panel->IsOpaque());
}

TEST_F(PanelPaintTest, ALayoutRequestedOnAHiddenPanelRunsOnceItIsShown)
{
	CRecordingPanel *panel = new CRecordingPanel(Root(), "p");
	panel->m_bLogLayout = true;
	RunFrame();
	panel->m_Log.clear();
	panel->SetVisibleState(false);
	panel->RequestLayout(false, false);
	RunFrame();
	EXPECT_TRUE(panel->m_Log.empty());
	panel->SetVisibleState(true);
	RunFrame();
	EXPECT_EQ(panel->m_Log, std::vector<std::string>{"Layout"});
	panel->SetVisibleState(false);
	panel->RequestLayout(true, false);
	EXPECT_EQ(panel->m_Log.size(), 2u);
}

TEST_F(PanelPaintTest, TheSchemeGivesColoursAndIsAppliedOnlyWhenPending)
{
	vgui::SchemeId scheme = System().Services().LoadScheme("Test",
		"\"Scheme\" { \"Colors\" { \"Red\" \"255 0 0 255\" } \"BaseSettings\" { \"Panel.FgColor\" \"Red\" "
		"\"Panel.BgColor\" \"0 0 255 128\" \"Bad\" \"1 2\" } }");
	ASSERT_NE(scheme, 0u);
	vgui::Panel *panel = new vgui::Panel(Root(), "p");
	panel->SetSchemeByName("test");
	EXPECT_EQ(panel->SchemeHandle(), scheme);
	vgui::Panel *child = new vgui::Panel(panel, "c");
	EXPECT_EQ(child->SchemeHandle(), scheme);
	RunFrame();
	EXPECT_TRUE(panel->ForegroundColor() == Color(255, 0, 0, 255));
	EXPECT_TRUE(child->BackgroundColor() == Color(0, 0, 255, 128));
	// Not pending: a colour set now stays.
	panel->SetForegroundColor(Color(1, 2, 3, 4));
	RunFrame();
	EXPECT_TRUE(panel->ForegroundColor() == Color(1, 2, 3, 4));
	panel->RequestLayout(false, true);
	EXPECT_TRUE(panel->ForegroundColor() == Color(255, 0, 0, 255));
	// The default scheme has nothing: white.
	vgui::Panel *plain = new vgui::Panel(nullptr, "plain");
	plain->ApplySchemeIfPending();
	EXPECT_TRUE(plain->BackgroundColor() == Color(255, 255, 255, 255));
	delete plain;
}

TEST_F(PanelPaintTest, TextureBackdropsWithoutCornerTexturesDrawNothing)
{
	vgui::Panel *panel = Box(Root(), "p", 0, 0, 30, 20);
	// Empty names unbind the four default corner textures.
	KeyValues *noCorners = new KeyValues("settings");
	for (const char *key : {"Texture1", "Texture2", "Texture3", "Texture4"})
		noCorners->WriteString(key, "");
	panel->ApplyControlSettings(noCorners);
	noCorners->Destroy();
	int wide, tall;
	panel->BoxTextureSize(wide, tall);
	EXPECT_EQ(wide, 0);
	EXPECT_EQ(tall, 0);
	for (int style : {1, 2})
	{
		panel->SetBackgroundStyle(style);
		RunFrame();
		EXPECT_TRUE(Fills().empty()) << style;
	}
	panel->SetBackgroundStyle(0);
	RunFrame();
	EXPECT_EQ(Fills(), std::vector<std::string>{"0 0 30 20 255"});
}

TEST_F(PanelPaintTest, FillRectExceptPanelLeavesTheSkippedPanelsArea)
{
	vgui::Panel *panel = Box(Root(), "p", 0, 0, 100, 100);
	vgui::Panel *hole = new vgui::Panel(panel, "hole");
	hole->PlaceAndResize(20, 30, 40, 10);
	hole->SetPaintBackgroundFlag(false);
	panel->SetBackdropSkipPanel(hole);
	RunFrame();
	EXPECT_EQ(Fills(), (std::vector<std::string>{"0 0 100 30 255", "0 40 100 100 255", "0 30 20 40 255",
						   "60 30 100 40 255"}));
	// A hidden skip panel is ignored.
	hole->SetVisibleState(false);
	RunFrame();
	EXPECT_EQ(Fills(), std::vector<std::string>{"0 0 100 100 255"});
}
} // namespace
