// Every console variable and command the client library registers, with the
// default, flags, help text and range the console shows for it. A new entry
// needs its row here, and a changed one fails until its row agrees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "consoleentries.h"
#include "tier1/convar.h"

namespace
{
// Flags: 0x80 saved in the configuration, 0x200 sent to the server as the
// player's setting, 0x4000 a cheat.
const ConsoleEntry kClientEntries[] = {
	{"cl_team", "default", 0x280, "Default team when joining a game"},
	{"cl_class", "default", 0x280, "Default class when joining a game"},
	{"showparticlecounts", "0", 0x0, "Display number of particles drawn per frame"},
	{"cl_extrapolate", "1", 0x4000, "Enable/disable extrapolation if interpolation history runs out."},
	{"cl_interpolate", "1.0", 0x4200, "Interpolate entities on the client."},
	{"cl_interp", "0.1", 0x14200, "Interpolate object positions starting this many seconds in past", true, 0.01f, 1.0f},
	{"cl_interp_npcs", "0.0", 0x4200,
		"Interpolate NPC positions starting this many seconds in past (or cl_interp, if greater)"},
	{"cl_interp_all", "0", 0x4000, "Disable interpolation list optimizations."},
	{"r_drawmodeldecals", "1", 0x0, nullptr},
	{"r_drawrenderboxes", "0", 0x4000, nullptr},
	{"cl_ent_bbox", nullptr, 0x4000, "Displays the client's bounding box for the entity under the crosshair."},
	{"cl_ent_absbox", nullptr, 0x4000, "Displays the client's absbox for the entity under the crosshair."},
	{"cl_removedecals", nullptr, 0x4000, "Remove the decals from the entity under the crosshair."},
	{"cl_ent_rbox", nullptr, 0x4000, "Displays the client's render box for the entity under the crosshair."},
	{"cl_extrapolate_amount", "0.25", 0x4000, "Set how many seconds the client will extrapolate entities for."},
	{"dumpcountedstrings", nullptr, 0x0, "Tests the class CStringPool"},
	{"closecaption", "0", 0x280, "Enable close captioning."},
	{"cl_predict", "1", 0x200, "Perform client side prediction."},
	{"cl_showerror", "0", 0x4000, "Show prediction errors, 2 for above plus detailed field deltas."},
	{"pwatchent", "-1", 0x4000, "Entity to watch for prediction system changes."},
	{"pwatchvar", "", 0x4000, "Entity variable to watch in prediction system for changes."},
	{"r_sequence_debug", "", 0x0, nullptr},
	{"default_fov", "90", 0x4000, nullptr},
	{"zoom_sensitivity_ratio", "1.0", 0x0, "Additional mouse sensitivity scale factor applied when FOV is zoomed in."},
};
} // namespace

TEST(ClientConsoleEntries, EveryLinkedEntryHasItsRowAndAgreesWithIt)
{
	EXPECT_EQ(ConsoleEntriesWithoutRow(kClientEntries), std::vector<std::string>());
	EXPECT_EQ(ConsoleRowMismatches(kClientEntries, FCVAR_CLIENTDLL), std::vector<std::string>());
}
