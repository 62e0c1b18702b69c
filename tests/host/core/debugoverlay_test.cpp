// The host's debug overlay: typed records that last their duration (one
// frame for 0), are cleared on request, and are described one per line.
#include <gtest/gtest.h>

#include <string>

#include "engine/icvar.h"
#include "host/core/debugoverlay.h"
#include "spewcapture.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

TEST(HostDebugOverlay, RecordsLastTheirDuration)
{
	float now = 10.0f;
	CHostDebugOverlay overlay;
	overlay.SetClock(&now);
	overlay.AddLineOverlay(Vector(0, 0, 0), Vector(1, 2, 3), 255, 0, 0, true, 0.0f);
	overlay.AddBoxOverlay(Vector(1, 1, 1), Vector(-1, -1, -1), Vector(1, 1, 1), QAngle(0, 90, 0), 1, 2, 3, 4, 2.0f);
	overlay.AddTextOverlay(Vector(5, 5, 5), 0.5f, "hello");
	ASSERT_EQ(overlay.Records().size(), 3u);
	EXPECT_EQ(overlay.Records()[0].m_Kind, CHostDebugOverlay::LINE);
	EXPECT_EQ(overlay.Records()[1].m_Angles.y, 90.0f);
	EXPECT_EQ(overlay.Records()[2].m_Text, "hello");
	EXPECT_EQ(overlay.Records()[2].m_flDrawnAt, 10.0f);

	now = 10.015f;
	overlay.NewFrame();
	ASSERT_EQ(overlay.Records().size(), 2u) << "the one-frame line goes";
	now = 10.6f;
	overlay.NewFrame();
	ASSERT_EQ(overlay.Records().size(), 1u) << "the text's half second is over";
	EXPECT_EQ(overlay.Records()[0].m_Kind, CHostDebugOverlay::BOX);
	overlay.ClearAllOverlays();
	EXPECT_TRUE(overlay.Records().empty());
}

TEST(HostDebugOverlay, EveryKindIsDescribed)
{
	CHostDebugOverlay overlay;
	overlay.AddBoxOverlay(Vector(1, 2, 3), Vector(-1, -1, -1), Vector(1, 1, 1), QAngle(0, 90, 0), 1, 2, 3, 4, 2.0f);
	overlay.AddSweptBoxOverlay(Vector(0, 0, 0), Vector(10, 0, 0), Vector(-1, -1, -1), Vector(1, 1, 1),
		QAngle(0, 0, 0), 5, 6, 7, 8, 1.0f);
	overlay.AddTriangleOverlay(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), 9, 9, 9, 9, false, 0.0f);
	overlay.AddLineOverlay(Vector(0, 0, 0), Vector(1, 2, 3), 255, 0, 0, true, 0.25f);
	overlay.AddTextOverlay(Vector(5, 5, 5), 0.5f, "plain");
	overlay.AddTextOverlayRGB(Vector(5, 5, 5), 2, 0.0f, 255, 255, 255, 128, "line two");
	overlay.AddScreenTextOverlay(0.5f, 0.25f, 3.0f, 0, 255, 0, 255, "screen");
	overlay.AddGridOverlay(Vector(0, 0, 0));
	EXPECT_EQ(overlay.Describe(),
		"8 debug overlays\n"
		"box (1 2 3) (-1 -1 -1) (1 1 1) (0 90 0) rgba 1 2 3 4 2s\n"
		"sweptbox (0 0 0) (10 0 0) (-1 -1 -1) (1 1 1) (0 0 0) rgba 5 6 7 8 1s\n"
		"triangle (0 0 0) (1 0 0) (0 1 0) rgba 9 9 9 9 depth 0s\n"
		"line (0 0 0) (1 2 3) rgb 255 0 0 nodepth 0.25s\n"
		"text (5 5 5) 0.5s \"plain\"\n"
		"textline (5 5 5) line 2 rgba 255 255 255 128 0s \"line two\"\n"
		"screentext (0.5 0.25) rgba 0 255 0 255 3s \"screen\"\n"
		"grid (0 0 0)\n");
}

TEST(HostDebugOverlay, TheOldestRecordsGoBeyondTheLimit)
{
	CHostDebugOverlay overlay;
	for (size_t i = 0; i < CHostDebugOverlay::MAX_RECORDS + 2; ++i)
		overlay.AddLineOverlay(Vector(static_cast<float>(i), 0, 0), Vector(0, 0, 0), 0, 0, 0, false, 1.0f);
	ASSERT_EQ(overlay.Records().size(), CHostDebugOverlay::MAX_RECORDS);
	EXPECT_EQ(overlay.Records()[0].m_Points[0].x, 2.0f);
}

// The texts are the text items; a world text lands where the last 3-D view
// sees it, a screen text at its fraction of the view, and neither when off
// the screen. Dropping dead texts keeps every other record.
TEST(HostDebugOverlay, TextItemsArePlacedOnTheLastViewAndDropWhenTheirTimeIsOver)
{
	CHostDebugOverlay overlay;
	float now = 1.0f;
	overlay.SetClock(&now);
	overlay.AddTextOverlayRGB(Vector(10.0f, 5.0f, 0.0f), 2, 5.0f, 1, 2, 3, 4, "world");
	overlay.AddScreenTextOverlay(0.25f, 0.5f, 0.5f, 9, 9, 9, 9, "screen");
	overlay.AddLineOverlay(Vector(0, 0, 0), Vector(1, 1, 1), 255, 0, 0, false, 0.5f);
	overlay.AddTextOverlay(Vector(-10.0f, 0.0f, 0.0f), 5.0f, "behind");
	ASSERT_EQ(overlay.TextItemSlots(), 4);

	DebugOverlayTextItem item{};
	float x = 0.0f, y = 0.0f;
	EXPECT_FALSE(overlay.GetTextItem(2, item)) << "a line is no text item";
	ASSERT_TRUE(overlay.GetTextItem(0, item));
	EXPECT_FALSE(overlay.TextItemScreenPosition(item, x, y)) << "no view drawn yet";

	// A view at the origin looking down +x: clip x = -y, clip y = z, w = x.
	const float worldToClip[16] = {0, -1, 0, 0, 0, 0, 1, 0, 1, 0, 0, -1, 1, 0, 0, 0};
	overlay.SetView(worldToClip, 0, 0, 640, 480);
	ASSERT_TRUE(overlay.GetTextItem(0, item));
	EXPECT_STREQ(item.m_pText, "world");
	EXPECT_EQ(item.m_nLineOffset, 2);
	ASSERT_TRUE(overlay.TextItemScreenPosition(item, x, y));
	EXPECT_FLOAT_EQ(x, 160.0f); // ndc x -0.5
	EXPECT_FLOAT_EQ(y, 240.0f);
	ASSERT_TRUE(overlay.GetTextItem(1, item));
	ASSERT_TRUE(overlay.TextItemScreenPosition(item, x, y));
	EXPECT_FLOAT_EQ(x, 160.0f);
	EXPECT_FLOAT_EQ(y, 240.0f);
	ASSERT_TRUE(overlay.GetTextItem(3, item));
	EXPECT_FALSE(overlay.TextItemScreenPosition(item, x, y)) << "behind the eye";

	now = 2.0f;
	overlay.ClearDeadTextItems();
	ASSERT_EQ(overlay.TextItemSlots(), 3) << "the screen text's half second is over; the line stays";
	EXPECT_FALSE(overlay.GetTextItem(1, item));
}

// A one-frame text the client drew and dropped is no text item any more but
// is still listed until the next frame, as on a host without a client
// library; a text whose time is over is not.
TEST(HostDebugOverlay, AOneFrameTextTheClientDrewIsListedUntilTheNextFrame)
{
	CHostDebugOverlay overlay;
	float now = 1.0f;
	overlay.SetClock(&now);
	overlay.AddTextOverlay(Vector(1.0f, 2.0f, 3.0f), 0.0f, "Behv: Standoff, ");
	overlay.AddTextOverlay(Vector(1.0f, 2.0f, 3.0f), 0.5f, "old");
	now = 2.0f;
	overlay.ClearDeadTextItems();
	EXPECT_EQ(overlay.TextItemSlots(), 0);
	const std::string listed = overlay.Describe();
	EXPECT_EQ(listed.find("1 debug overlays\n"), 0u) << listed;
	EXPECT_NE(listed.find("\"Behv: Standoff, \""), std::string::npos) << listed;
	EXPECT_EQ(listed.find("\"old\""), std::string::npos) << listed;
	overlay.NewFrame();
	EXPECT_EQ(overlay.Describe(), "0 debug overlays\n");
}

// "debug_overlays" prints a listing of any length whole, a text line longer
// than one console message included, and what comes next starts on a line
// of its own.
TEST(HostDebugOverlay, TheCommandPrintsALongListingWhole)
{
	CHostDebugOverlay overlay;
	for (int i = 0; i < 300; ++i)
		overlay.AddTextOverlay(Vector(static_cast<float>(i), 0.0f, 0.0f), 1.0f, ("ally" + std::to_string(i)).c_str());
	overlay.AddScreenTextOverlay(0.5f, 0.5f, 1.0f, 1, 2, 3, 4, std::string(12000, 'x').c_str());
	const std::string listing = overlay.Describe();
	ASSERT_GT(listing.size(), 20000u);
	overlay.RegisterCommands(true);
	ConCommand *command = GetCVarIF()->FindCommand("debug_overlays");
	ASSERT_NE(command, nullptr);
	CSpewCapture spew;
	command->Run();
	Msg("next\n");
	overlay.RegisterCommands(false);
	const std::string printed = spew.Text();
	EXPECT_EQ(printed.size(), listing.size() + 5);
	EXPECT_TRUE(printed == listing + "next\n")
		<< "printed ends with: " << printed.substr(printed.size() > 100 ? printed.size() - 100 : 0);
}
