#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/buildfactory.h"
#include "panels/paneltesthost.h"
#include "panels/scrollbar.h"

namespace
{
// Writes down every "ScrollBarSliderMoved" position it is sent.
struct COwner : vgui::Panel
{
	using vgui::Panel::Panel;
	std::vector<int> m_Positions;
	void DispatchMessage(KeyValues *message, vgui::EnginePanel sender) override
	{
		if (std::string(message->GetKeyNameText()) == "ScrollBarSliderMoved")
			m_Positions.push_back(message->ReadInt("position", -12345));
		vgui::Panel::DispatchMessage(message, sender);
	}
};

class ScrollBarTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_pOwner = new COwner(Root(), "owner");
		m_pOwner->PlaceAndResize(0, 0, 640, 480);
		m_pBar = new vgui::ScrollBar(m_pOwner, "bar", true);
		m_pBar->AddActionTarget(m_pOwner);
		m_pBar->PlaceAndResize(100, 0, 17, 200);
		m_pBar->SetScrollRange(0, 100);
		m_pBar->SetRangeWindow(10);
		RunFrame();
		m_pOwner->m_Positions.clear();
	}
	void Input(CHostVGui::InputKind kind, int first, int second = 0)
	{
		System().QueueInput(kind, first, second);
		System().DeliverInput();
	}
	std::vector<int> Moves()
	{
		RunFrame();
		RunFrame();
		std::vector<int> moves;
		moves.swap(m_pOwner->m_Positions);
		return moves;
	}

	COwner *m_pOwner = nullptr;
	vgui::ScrollBar *m_pBar = nullptr;
};

TEST_F(ScrollBarTest, TheValueStaysWithinTheRangeLessTheWindow)
{
	vgui::ScrollBarSlider slider(nullptr, nullptr, true);
	slider.SetScrollRange(10, 5);
	int minimum, maximum;
	slider.GetScrollRange(minimum, maximum);
	EXPECT_EQ(minimum, 10);
	EXPECT_EQ(maximum, 10);
	EXPECT_EQ(slider.ScrollValue(), 10);

	const struct
	{
		int set, stored;
	} cases[] = {{95, 90}, {-5, 0}, {50, 50}, {90, 90}, {INT32_MIN, 0}, {INT32_MAX, 90}};
	for (const auto &c : cases)
	{
		m_pBar->SetScrollValue(c.set);
		EXPECT_EQ(m_pBar->ScrollValue(), c.stored) << c.set;
	}
	Moves();
	m_pBar->SetScrollValue(90);
	EXPECT_TRUE(Moves().empty()) << "the same value again posts nothing";
	m_pBar->SetScrollValue(40);
	EXPECT_EQ(Moves(), std::vector<int>{40});

	// A window as wide as the range: the minimum wins.
	m_pBar->SetRangeWindow(200);
	m_pBar->SetScrollValue(30);
	EXPECT_EQ(m_pBar->ScrollValue(), 0);
}

TEST_F(ScrollBarTest, TrackClicksPageByAWindowAndTheNobDragsToItsEnds)
{
	// Slider: (0, 17) 17 x 167 within the bar at x 100; paint length 166.
	vgui::ScrollBarSlider *slider = m_pBar->SliderPanel();
	m_pBar->SetScrollValue(50);
	RunFrame();
	int start, end;
	slider->GetNobExtent(start, end);
	EXPECT_EQ(start, 83) << "(166 - 16.6) x 50 / 90";
	EXPECT_EQ(end, 99);
	Moves();
	const int trackX = 105, trackTop = 17;
	Input(CHostVGui::INPUT_CURSOR, trackX, trackTop + 10);
	Input(CHostVGui::INPUT_MOUSE_PRESS, vgui::MOUSE_LEFT);
	Input(CHostVGui::INPUT_MOUSE_RELEASE, vgui::MOUSE_LEFT);
	EXPECT_EQ(m_pBar->ScrollValue(), 40) << "above the nob: one window up";
	Input(CHostVGui::INPUT_CURSOR, trackX, trackTop + 160);
	Input(CHostVGui::INPUT_MOUSE_PRESS, vgui::MOUSE_LEFT);
	Input(CHostVGui::INPUT_MOUSE_RELEASE, vgui::MOUSE_LEFT);
	EXPECT_EQ(m_pBar->ScrollValue(), 50) << "below it: one window down";
	EXPECT_EQ(Moves(), (std::vector<int>{40, 50}));

	// Drag the nob far past the end, then far past the start.
	slider->GetNobExtent(start, end);
	Input(CHostVGui::INPUT_CURSOR, trackX, trackTop + start + 2);
	Input(CHostVGui::INPUT_MOUSE_PRESS, vgui::MOUSE_LEFT);
	EXPECT_TRUE(slider->IsDragging());
	Input(CHostVGui::INPUT_CURSOR, trackX, 470);
	EXPECT_EQ(m_pBar->ScrollValue(), 90);
	slider->GetNobExtent(start, end);
	EXPECT_EQ(end, 166);
	Input(CHostVGui::INPUT_CURSOR, trackX, 0);
	EXPECT_EQ(m_pBar->ScrollValue(), 0);
	slider->GetNobExtent(start, end);
	EXPECT_EQ(start, 0);
	Input(CHostVGui::INPUT_MOUSE_RELEASE, vgui::MOUSE_LEFT);
	EXPECT_FALSE(slider->IsDragging());
	EXPECT_EQ(System().Services().GetMouseCapture(), 0);
	const std::vector<int> moves = Moves();
	ASSERT_FALSE(moves.empty());
	EXPECT_EQ(moves.back(), 0);

	// A window as large as the range: the nob fills the track, and dragging
	// it leaves the value at the minimum (no room to move).
	m_pBar->SetRangeWindow(100);
	slider->PlaceNobFromValue();
	Input(CHostVGui::INPUT_CURSOR, trackX, trackTop + 50);
	Input(CHostVGui::INPUT_MOUSE_PRESS, vgui::MOUSE_LEFT);
	Input(CHostVGui::INPUT_CURSOR, trackX, trackTop + 60);
	Input(CHostVGui::INPUT_MOUSE_RELEASE, vgui::MOUSE_LEFT);
	EXPECT_EQ(m_pBar->ScrollValue(), 0);

	// However small the window, the nob is as long as the track is broad.
	m_pBar->SetScrollRange(0, 1000000);
	m_pBar->SetRangeWindow(1);
	slider->PlaceNobFromValue();
	slider->GetNobExtent(start, end);
	EXPECT_EQ(end - start, 16);
}

TEST_F(ScrollBarTest, AnArrowHeldAtTheEndKeepsReportingPositionsBeyondTheClampedValue)
{
	// Owners scroll on the reported position, so a held arrow at the end of
	// the range reports 110, 130, ... while the value stays at 90.
	m_pBar->SetScrollValue(90);
	Moves();
	vgui::Button *down = m_pBar->ArrowButton(1);
	ASSERT_NE(down, nullptr);
	int x = 0, y = 0;
	down->LocalToScreen(x, y);
	Input(CHostVGui::INPUT_CURSOR, x + 2, y + 2);
	Input(CHostVGui::INPUT_MOUSE_PRESS, vgui::MOUSE_LEFT);
	ASSERT_TRUE(down->IsDepressedState());
	// Ticks at 0, 100 (gate closed), 450 (past 400: steps), 470 (closed), 510.
	const struct
	{
		uint32 advance;
		std::vector<int> moves;
	} ticks[] = {{0, {110}}, {100, {}}, {350, {110}}, {20, {}}, {40, {110}}};
	for (const auto &tick : ticks)
	{
		AdvanceMs(tick.advance);
		Send(down, new KeyValues("MouseFocusTicked"));
		EXPECT_EQ(Moves(), tick.moves) << "after " << tick.advance << " ms";
		EXPECT_EQ(m_pBar->ScrollValue(), 90);
	}
	Input(CHostVGui::INPUT_MOUSE_RELEASE, vgui::MOUSE_LEFT);
	EXPECT_FALSE(down->IsDepressedState());
	EXPECT_EQ(System().Services().GetMouseCapture(), 0);
	Send(down, new KeyValues("MouseFocusTicked"));
	EXPECT_TRUE(Moves().empty()) << "a released arrow steps nothing";
	// The up arrow from the top of the range.
	m_pBar->SetScrollValue(0);
	Moves();
	vgui::Button *up = m_pBar->ArrowButton(0);
	x = y = 0;
	up->LocalToScreen(x, y);
	Input(CHostVGui::INPUT_CURSOR, x + 2, y + 2);
	Input(CHostVGui::INPUT_MOUSE_PRESS, vgui::MOUSE_LEFT);
	Send(up, new KeyValues("MouseFocusTicked"));
	EXPECT_EQ(Moves(), std::vector<int>{-20});
	Input(CHostVGui::INPUT_MOUSE_RELEASE, vgui::MOUSE_LEFT);
}

TEST_F(ScrollBarTest, TheFactoryNamesAndTheSchemeBreadth)
{
	const struct
	{
		const char *name;
		bool vertical;
	} cases[] = {{"ScrollBar", false}, {"ScrollBar_Horizontal", false}, {"scrollbar_vertical", true}};
	for (const auto &c : cases)
	{
		auto *bar = static_cast<vgui::ScrollBar *>(CBuildFactoryHelper::CreateByName(c.name));
		ASSERT_NE(bar, nullptr) << c.name;
		EXPECT_STREQ(bar->ClassNameOf(), "ScrollBar");
		EXPECT_EQ(bar->IsVertical(), c.vertical) << c.name;
		delete bar;
	}
	// Without "ScrollBar.Wide" a vertical bar keeps its 17 pixels; with it,
	// the scheme's breadth.
	auto *plain = new vgui::ScrollBar(Root(), "plain", true);
	RunFrame();
	EXPECT_EQ(plain->Width(), 17);
	System().Services().LoadScheme("Default", R"("Scheme" { "BaseSettings" { "ScrollBar.Wide" "12" } })");
	auto *wide = new vgui::ScrollBar(Root(), "wide", false);
	RunFrame();
	EXPECT_EQ(wide->Height(), 12);
	EXPECT_EQ(wide->Width(), 64);
}
} // namespace
