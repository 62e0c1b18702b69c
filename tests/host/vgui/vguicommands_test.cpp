// The vgui_* console commands of a host: the input they queue reaches the
// panel system at its next frame; bad words print the usage and queue
// nothing.
#include "host/vgui/vguicommands.h"

#include <gtest/gtest.h>

#include "engine/vgui/keycode.h"
#include "host/core/enginehost.h"
#include "spewcapture.h"

namespace
{
TEST(HostVGuiCommands, InputWaitsForTheNextPanelFrame)
{
	CEngineHost host;
	CHostVGuiServices &input = host.GetVGui().Services();
	host.GetConsole().ExecuteText("vgui_cursor 12 34; vgui_key KEY_TAB press; vgui_key KEY_F12; vgui_key KEY_A release");
	int x = -1, y = -1;
	input.GetCursorPos(x, y);
	// The start value of -1 shows that the call wrote x: the cursor is still at 0 because the
	// command is waiting in the queue.
	EXPECT_EQ(x, 0);
	EXPECT_FALSE(input.IsKeyDown(vgui::KEY_TAB));
	host.GetVGui().RunFrame();
	input.GetCursorPos(x, y);
	EXPECT_EQ(x, 12);
	EXPECT_EQ(y, 34);
	EXPECT_TRUE(input.IsKeyDown(vgui::KEY_TAB));
	EXPECT_FALSE(input.IsKeyDown(vgui::KEY_F12)); // a tap presses and releases
	// Without a panel holding the key focus, each press is unhandled.
	EXPECT_EQ(input.UnhandledKeys(), (std::vector<vgui::KeyCode>{vgui::KEY_TAB, vgui::KEY_F12}));
}

TEST(HostVGuiCommands, BadWordsPrintTheUsageAndQueueNothing)
{
	CEngineHost host;
	CSpewCapture spew;
	// Eight bad commands give eight lines in the same order. A single word after vgui_cursor is
	// taken as a panel name, so \"1\" gets its own message; 2x fails for its trailing letter and
	// 99999999999 for not fitting a 32-bit int.
	host.GetConsole().ExecuteText("vgui_cursor 1; vgui_cursor 1 2x; vgui_mouse middle press; vgui_mouse left hold; "
								  "vgui_wheel; vgui_wheel 99999999999; vgui_key KEY_NOPE; vgui_key KEY_A twice");
	EXPECT_EQ(spew.Text(),
		"vgui_cursor: no panel named \"1\"\n"
		"Usage: vgui_cursor <x> <y> | <panel name>\n"
		"Usage: vgui_mouse <left|right> <press|release|double>\n"
		"Usage: vgui_mouse <left|right> <press|release|double>\n"
		"Usage: vgui_wheel <delta>\n"
		"Usage: vgui_wheel <delta>\n"
		"Usage: vgui_key <KEY_name> [press|release|tap]\n"
		"Usage: vgui_key <KEY_name> [press|release|tap]\n");
	// Queued input shows up just after a frame, so the frame must run before the empty list means
	// anything.
	host.GetVGui().RunFrame();
	EXPECT_TRUE(host.GetVGui().Services().UnhandledKeys().empty());
}

TEST(HostVGuiCommands, SurfaceFeaturesSwitchThreeFiveAndSeven)
{
	CEngineHost host;
	CHostVGuiSurface &surface = host.GetVGui().Surface();
	EXPECT_TRUE(surface.SupportsFeature(3)) << "the Escape key is on at start";
	EXPECT_FALSE(surface.SupportsFeature(5));
	CSpewCapture spew;
	// The first three commands are taken. Feature 4, the value 2 and the absent value each print
	// the usage, and feature 5 stays on after the last two.
	host.GetConsole().ExecuteText(
		"vgui_surface_feature 3 0; vgui_surface_feature 5 1; vgui_surface_feature 7 1; vgui_surface_feature 4 1; "
		"vgui_surface_feature 5 2; vgui_surface_feature 5");
	EXPECT_FALSE(surface.SupportsFeature(3));
	EXPECT_TRUE(surface.SupportsFeature(5));
	EXPECT_TRUE(surface.SupportsFeature(7));
	EXPECT_FALSE(surface.SupportsFeature(4));
	EXPECT_FALSE(surface.SupportsFeature(-1));
	EXPECT_EQ(spew.Text(), "Usage: vgui_surface_feature <3|5|7> <0|1>\n"
						   "Usage: vgui_surface_feature <3|5|7> <0|1>\n"
						   "Usage: vgui_surface_feature <3|5|7> <0|1>\n");
}

TEST(HostVGuiCommands, RegistryIntegersAreSetAndPrinted)
{
	CEngineHost host;
	CSpewCapture spew;
	// Keys are found whatever their case, and the answer prints the key as it was typed. Setting a
	// value prints nothing, and the refused x leaves the 1 in place.
	host.GetConsole().ExecuteText("vgui_registry Offline; vgui_registry Offline 1; vgui_registry offline; "
								  "vgui_registry Offline x; vgui_registry");
	int value = 0;
	EXPECT_TRUE(host.GetVGui().Services().GetRegistryInteger("Offline", value));
	EXPECT_EQ(value, 1);
	EXPECT_EQ(spew.Text(), "vgui_registry: Offline is absent\n"
						   "vgui_registry: offline = 1\n"
						   "Usage: vgui_registry <key> [value]\n"
						   "Usage: vgui_registry <key> [value]\n");
}

TEST(HostVGuiCommands, KeyNamesFollowTheKeyTable)
{
	struct Case
	{
		const char *name;
		vgui::KeyCode code;
	} cases[] = {{"KEY_NONE", 0}, {"KEY_9", 10}, {"KEY_Z", 36}, {"KEY_PAD_ENTER", 51}, {"KEY_TAB", 67},
		{"KEY_RCONTROL", 84}, {"KEY_F1", 92}, {"KEY_SCROLLLOCKTOGGLE", 106}, {"key_tab", -1}, {"", -1}};
	// Names must match exactly, case included. Failure is -1 because 0 is the code of KEY_NONE.
	for (const Case &c : cases)
		EXPECT_EQ(KeyCodeOfName(c.name), c.code) << c.name;
}

TEST(HostVGuiCommands, DumpAndDrawListPrintTheTreeAndTheLastFrame)
{
	CEngineHost host;
	host.GetVGui().QueueInput(CHostVGui::INPUT_CURSOR, 3, 4);
	host.GetVGui().RunFrame();
	CSpewCapture spew;
	// The cursor is the one record of this frame, so the count is 1 although no panel drew
	// anything.
	host.GetConsole().ExecuteText("vgui_dump; vgui_drawlist");
	EXPECT_EQ(spew.Text().substr(0, 16), "vgui: 8 panels\n(");
	EXPECT_NE(spew.Text().find("1 draw records\ncursor 3 4 2\n"), std::string::npos) << spew.Text();
}
} // namespace
