// The navigation progress window: how the server's counts fill its bar,
// and that showing it twice leaves the background alone.
#include "client/menus/navprogress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamemenutest.h"
#include "panels/label.h"
#include "tier1/keyvalues.h"

namespace
{
class NavProgressTest : public GameMenuTest
{
protected:
	void SetUp() override
	{
		GameMenuTest::SetUp();
		m_FileSystem.AddFile("Resource/UI/NavProgress.res", R"("Resource/UI/NavProgress.res"
		{
			"ProgressBarSizer" { "ControlName" "Panel" "fieldName" "ProgressBarSizer" "xpos" "10" "ypos" "40" "wide" "200" "tall" "10" }
			"ProgressBar" { "ControlName" "Panel" "fieldName" "ProgressBar" "xpos" "10" "ypos" "40" "wide" "1" "tall" "10" }
		})");
	}
	// The bar's width after the data and a layout.
	int BarWidth(CNavProgress *panel, int current, int total)
	{
		KeyValues *data = new KeyValues("data");
		data->WriteInt("current", current);
		data->WriteInt("total", total);
		data->WriteString("msg", "Sampling walkable space...");
		panel->ApplyPanelData(data);
		data->Destroy();
		panel->DoLayout();
		return panel->ProgressBar()->Width();
	}
};
} // namespace

TEST_F(NavProgressTest, TheBarIsTheSizersWidthTimesCurrentOverTotal)
{
	auto *panel = new CNavProgress(&m_Viewport);
	EXPECT_STREQ(panel->ViewportPanelName(), "nav_progress");
	ASSERT_EQ(panel->ProgressBarSizer()->Width(), 200);
	struct Case
	{
		int current, total, width;
	} cases[] = {
		{5, 0, 200},   // total 1, current 1
		{-3, 10, 0},   // an empty bar
		{3, 10, 60},   // 200 × 3 / 10
		{7, 3, 200},   // held at the total
		{1, 3, 66},    // integer arithmetic
	};
	for (const Case &c : cases)
		EXPECT_EQ(BarWidth(panel, c.current, c.total), c.width) << c.current << "/" << c.total;
	char text[64];
	static_cast<vgui::Label *>(panel->FindChildNamed("TextLabel"))->CopyText(text, sizeof(text));
	EXPECT_STREQ(text, "Sampling walkable space...");

	panel->ShowOrHide(true);
	panel->ShowOrHide(true);
	panel->ShowOrHide(false);
	EXPECT_EQ(m_Viewport.m_Calls, (std::vector<std::string>{"background on", "background off"}));
	delete panel;
}
