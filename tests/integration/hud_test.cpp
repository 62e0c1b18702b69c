// The HUD in whole runs over test_ctg: "cl_drawhud 0" takes every HUD
// element's drawing off the panel list and "cl_drawhud 1" brings it back,
// and vgui_dump lists the elements in the HUD's creation order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serverhost.h"

namespace
{
// The panels' draw records of the frame after the HUD switch.
std::string DrawList(const char *drawHud, int *status)
{
	return RunZyrHost(std::string("-client -testfont +sv_cheats 1 +map test_ctg +wait 100 +cl_drawhud ") + drawHud +
						  " +wait 2 +vgui_drawlist -ticks 1",
		status);
}
} // namespace

TEST(HudRun, DrawHudZeroHidesTheHudsDrawingAndOneBringsItBack)
{
	int status = -1;
	const std::string hidden = DrawList("0", &status);
	ASSERT_EQ(status, 0) << hidden;
	const std::string shown = DrawList("1", &status);
	ASSERT_EQ(status, 0) << shown;
	// The star read-out's backdrop and the team menu's frame.
	EXPECT_EQ(hidden.find("texture vgui/hud/star_none"), std::string::npos) << hidden;
	EXPECT_NE(shown.find("texture vgui/hud/star_none"), std::string::npos) << shown;
	EXPECT_NE(hidden.find("texture vgui/zgui_titlebar"), std::string::npos) << "the team menu stays";
}

TEST(HudRun, TheDumpListsTheHudElementsInTheirCreationOrder)
{
	int status = -1;
	const std::string out = RunZyrHost("-client -testfont +map test_ctg +wait 10 +vgui_dump -ticks 1", &status);
	ASSERT_EQ(status, 0) << out;
	// The elements of the default draw order (the chat draws at -30, the
	// animation read-out at 100: the panel list sorts by draw order).
	const std::vector<std::string> order = {"CHudStarInfo", "CHudGame", "CHudScope", "CHudWeaponSelection",
		"CZHudWeapon", "CZyrHudTargetID", "CZHudRangeFinder", "CHudGameMessage", "CHudDeathNotice", "CHudCrosshair",
		"CZHudRoundTimer", "CZHudHealthSection", "CHudDamageIndicator", "CHudTrain", "CHudMessage", "CHudMenu",
		"CHudVoiceStatus", "CHudVoiceSelfStatus", "CHudVehicle", "CPDumpPanel", "CHudHintDisplay", "CHudCloseCaption",
		"CHudHistoryResource", "CHudGeiger", "CHudCommentary"};
	size_t at = 0;
	for (const std::string &name : order)
	{
		const size_t found = out.find("        " + name + " \"", at);
		ASSERT_NE(found, std::string::npos) << name << " after the one before\n" << out;
		at = found;
	}
	EXPECT_NE(out.find("ZYRViewport \"CBaseViewport\""), std::string::npos) << "the viewport's own class";
}

// The chat is a popup of its own (it keeps itself behind the other popups),
// and the dump marks it as one.
TEST(HudRun, TheDumpMarksTheChatAsAPopup)
{
	int status = -1;
	const std::string out = RunZyrHost("-client -testfont +map test_ctg +wait 10 +vgui_dump -ticks 1", &status);
	ASSERT_EQ(status, 0) << out;
	const size_t at = out.find("CHudChat \"HudChat\"");
	ASSERT_NE(at, std::string::npos) << out;
	const std::string line = out.substr(at, out.find('\n', at) - at);
	EXPECT_TRUE(line.ends_with(" popup")) << line;
}
