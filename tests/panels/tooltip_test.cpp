// Tooltips over the host's panel system with the test face: "DefaultSmall"
// is 10 pixels tall, so every character is 5 pixels wide.
#include <gtest/gtest.h>

#include <string>

#include "panels/paneltesthost.h"
#include "panels/textentry.h"
#include "panels/tooltip.h"

namespace
{
using namespace vgui;

// Drives a panel's tooltip through the host's fake cursor, clock and frames, then reads the result
// from the one text entry that the tooltips share. Setup loads a scheme with known colours and
// font height before creating the owner panel, so sizes and colours can be checked exactly. Cursor
// messages are sent straight to the owner, so a test may place the cursor outside it. Between them
// the tests cover delay, placement, wrapping and the lifetime of the shared panel.
class TooltipTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_System.Services().LoadScheme("Default", R"("Scheme" {
			"BaseSettings" { "Tooltip.BgColor" "1 2 3 255" "Tooltip.TextColor" "4 5 6 255" }
			"Fonts" { "DefaultSmall" { "tall" "10" } } })");
		m_pOwner = new Panel(Root(), "owner");
		m_pOwner->PlaceAndResize(100, 100, 50, 20);
		m_pOwner->GetTooltip()->SetText("Accept the form");
		RunFrame();
	}
	TextEntry *Shared() { return Tooltip::SharedPanel(); }
	Panel *m_pOwner = nullptr;
};

TEST_F(TooltipTest, ShowsHalfASecondAfterEnteringAndHidesOnLeaving)
{
	SetCursor(110, 110);
	Send(m_pOwner, new KeyValues("CursorEntered"));
	ASSERT_NE(Shared(), nullptr);
	EXPECT_FALSE(Shared()->IsVisibleState());
	// The delay is checked on both sides: still hidden at 499 ms, visible at 499 + 1 = 500 ms.
	// Each step needs a frame after the clock moves.
	AdvanceMs(499);
	RunFrame();
	EXPECT_FALSE(Shared()->IsVisibleState());
	AdvanceMs(1);
	RunFrame();
	EXPECT_TRUE(Shared()->IsVisibleState());
	char text[64];
	Shared()->CopyText(text, sizeof(text));
	EXPECT_STREQ(text, "Accept the form");
	EXPECT_EQ(Shared()->BackgroundColor(), Color(1, 2, 3, 255));
	// It opens 20 pixels below the cursor and follows it.
	int x = 0, y = 0;
	Shared()->GetPlace(x, y);
	EXPECT_EQ(x, 110);
	EXPECT_EQ(y, 130);
	SetCursor(120, 112);
	Send(m_pOwner, new KeyValues("CursorMoved", "xpos", 120, "ypos", 112));
	Shared()->GetPlace(x, y);
	EXPECT_EQ(x, 120);
	EXPECT_EQ(y, 132);
	Send(m_pOwner, new KeyValues("CursorExited"));
	// Leaving hides the panel within the message itself, before a frame runs; the second check
	// shows that the next frame does not bring it back.
	EXPECT_FALSE(Shared()->IsVisibleState());
	RunFrame();
	EXPECT_FALSE(Shared()->IsVisibleState());
}

TEST_F(TooltipTest, NearTheEdgesItOpensLeftOrAbove)
{
	m_pOwner->GetTooltip()->UseOneLine();
	m_pOwner->GetTooltip()->SetDelay(0);
	int wide = 0, tall = 0;
	SetCursor(0, 0);
	Send(m_pOwner, new KeyValues("CursorEntered"));
	// The size is read once the tooltip is up, because the expected positions below are computed
	// from it.
	Shared()->GetExtent(wide, tall);
	struct Case
	{
		int x, y, expectX, expectY;
	} cases[] = {
		{100, 100, 100, 120},
		// The bottom edge: opening right, the bottom at the cursor's height.
		{100, 480 - tall - 20, 100, 480 - tall - 20 - tall},
		// The right edge: opening left, at the cursor's height...
		{640 - wide, 100, 640 - 2 * wide, 100},
		// ...and near the bottom too, 20 pixels above the cursor.
		{640 - wide, 480 - tall, 640 - 2 * wide, 480 - tall - tall - 20},
	};
	for (const Case &c : cases)
	{
		SetCursor(c.x, c.y);
		Send(m_pOwner, new KeyValues("CursorMoved", "xpos", c.x, "ypos", c.y));
		int x = 0, y = 0;
		Shared()->GetPlace(x, y);
		EXPECT_EQ(x, c.expectX) << c.x << " " << c.y;
		EXPECT_EQ(y, c.expectY) << c.x << " " << c.y;
	}
}

TEST_F(TooltipTest, TextIsWrappedToTwiceAsWideAsTallButShortTwoLinersStayOnOne)
{
	Tooltip *tooltip = m_pOwner->GetTooltip();
	tooltip->SetDelay(0);
	SetCursor(0, 0);
	Send(m_pOwner, new KeyValues("CursorEntered"));
	struct Case
	{
		const char *text;
		// Only 1 is told apart, as a text kept on one line; 0 means wrapped, with no exact line
		// count expected.
		int lines;
	} cases[] = {
		{"OK Cancel", 1},
		{"Opens the door to the room where the long corridor ends and the stairs go up to the roof of the old "
		 "tower, which nobody has climbed for years",
			0},
	};
	for (const Case &c : cases)
	{
		tooltip->SetText(c.text);
		tooltip->SizeTextWindow();
		int wide = 0, tall = 0;
		Shared()->GetExtent(wide, tall);
		if (c.lines == 1)
		{
			EXPECT_FALSE(Shared()->IsMultiline()) << c.text;
			// Five pixels for each character plus 6 in all: "OK Cancel" has 9 characters, so 6 +
			// 45 = 51.
			EXPECT_EQ(wide, 6 + 5 * static_cast<int>(strlen(c.text)));
		}
		else
		{
			EXPECT_TRUE(Shared()->IsMultiline());
			EXPECT_GE(wide, 2 * tall);
			EXPECT_GT(Shared()->LineBreaks().Count(), 2);
		}
	}
	// A text that cannot reach the ratio stops growing at the screen's width.
	std::string word(400, 'w');
	tooltip->SetText((word + " " + word).c_str());
	tooltip->SizeTextWindow();
	EXPECT_LE(Shared()->Width(), 640);
}

TEST_F(TooltipTest, TheLastTooltipTakesTheSharedPanelAlong)
{
	Panel *other = new Panel(Root(), "other");
	// A null text is accepted and reads back as an empty string.
	other->GetTooltip()->SetText(nullptr);
	EXPECT_STREQ(other->GetTooltip()->Text(), "");
	// The handle resolves to null once its panel is gone, so it can be compared after the deletes
	// where a raw pointer would dangle.
	PanelHandle shared;
	shared.Assign(Shared());
	delete other;
	RunFrame();
	// The owner's tooltip still exists, so the shared panel must survive the first delete.
	EXPECT_EQ(shared.Resolve(), Shared());
	delete m_pOwner;
	RunFrame();
	EXPECT_EQ(shared.Resolve(), nullptr);
	EXPECT_EQ(Shared(), nullptr);
	Panel *later = new Panel(Root(), "later");
	// Asking for the tooltip is enough to create the shared panel again, without setting a text.
	later->GetTooltip();
	EXPECT_NE(Shared(), nullptr);
}
} // namespace
