// The navigation mesh's console variables and commands, each with its
// default, flags and help text as the console shows them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "navtest.h"
#include "tier1/convar.h"

namespace
{
struct NavConsoleEntry
{
	const char *name;
	const char *defaultValue; // null: a command
	int flags;                // 0x4 the server library's, 0x4000 a cheat
	const char *help;         // null: none
};

const NavConsoleEntry kNavEntries[] = {
	{"nav_coplanar_slope_limit", "0.99", 0x4, nullptr},
	{"nav_split_place_on_ground", "0", 0x4, "If true, nav areas will be placed flush with the ground when split."},
	{"nav_area_bgcolor", "0 0 0 30", 0x4, "RGBA color to draw as the background color for nav areas while editing."},
	{"nav_corner_adjust_adjacent", "18", 0x4, "radius used to raise/lower corners in nearby areas when raising/lowering corners."},
	{"nav_show_area_info", "0.5", 0x4, "Duration in seconds to show nav area ID and attributes while editing"},
	{"nav_snap_to_grid", "0", 0x4, "Snap to the nav generation grid when creating new nav areas"},
	{"nav_create_place_on_ground", "0", 0x4, "If true, nav areas will be placed flush with the ground when created by hand."},
	{"nav_slope_limit", "0.7", 0x4, "The ground unit normal's Z component must be greater than this for nav areas to be generated."},
	{"nav_restart_after_analysis", "1", 0x4, "When nav nav_restart_after_analysis finishes, restart the server.  Turning this off can cause crashes, but is useful for incremental generation."},
	{"nav_edit", "0", 0x4004, "Set to one to interactively edit the Navigation Mesh. Set to zero to leave edit mode."},
	{"nav_quicksave", "0", 0x4004, "Set to one to skip the time consuming phases of the analysis.  Useful for data collection and testing."},
	{"nav_show_approach_points", "0", 0x4004, "Show Approach Points in the Navigation Mesh."},
	{"nav_show_danger", "0", 0x4004, "Show current 'danger' levels."},
	{"nav_show_player_counts", "0", 0x4004, "Show current player counts in each area."},
	{"nav_show_nodes", "0", 0x0, nullptr},
	{"r_visualizetraces", "0", 0x4000, nullptr},
	{"nav_update_blocked", nullptr, 0x4, "Updates the blocked/unblocked status for every nav area."},
	{"nav_check_floor", nullptr, 0x4, "Updates the blocked/unblocked status for every nav area."},
	{"nav_check_file_consistency", nullptr, 0x4004, "Scans the maps directory and reports any missing/out-of-date navigation files."},
	{"nav_remove_unused_jump_areas", nullptr, 0x4004, "Removes jump areas with at most 1 connection to a ladder or non-jump area."},
	{"nav_delete", nullptr, 0x4004, "Deletes the currently highlighted Area."},
	{"nav_delete_marked", nullptr, 0x4004, "Deletes the currently marked Area (if any)."},
	{"nav_split", nullptr, 0x4004, "To split an Area into two, align the split line using your cursor and invoke the split command."},
	{"nav_make_sniper_spots", nullptr, 0x4004, "Chops the marked area into disconnected sub-areas suitable for sniper spots."},
	{"nav_merge", nullptr, 0x4004, "To merge two Areas into one, mark the first Area, highlight the second by pointing your cursor at it, and invoke the merge command."},
	{"nav_mark", nullptr, 0x4004, "Marks the Area or Ladder under the cursor for manipulation by subsequent editing commands."},
	{"nav_unmark", nullptr, 0x4004, "Clears the marked Area or Ladder."},
	{"nav_begin_area", nullptr, 0x4004, "Defines a corner of a new Area or Ladder. To complete the Area or Ladder, drag the opposite corner to the desired location and issue a 'nav_end_area' command."},
	{"nav_end_area", nullptr, 0x4004, "Defines the second corner of a new Area or Ladder and creates it."},
	{"nav_connect", nullptr, 0x4004, "To connect two Areas, mark the first Area, highlight the second Area, then invoke the connect command. Note that this creates a ONE-WAY connection from the first to the second Area. To make a two-way connection, also connect the second area to the first."},
	{"nav_disconnect", nullptr, 0x4004, "To disconnect two Areas, mark an Area, highlight a second Area, then invoke the disconnect command. This will remove all connections between the two Areas."},
	{"nav_splice", nullptr, 0x4004, "To splice, mark an area, highlight a second area, then invoke the splice command to create a new, connected area between them."},
	{"nav_crouch", nullptr, 0x4004, "Toggles the 'must crouch in this area' flag used by the AI system."},
	{"nav_jump", nullptr, 0x4004, "Toggles the 'traverse this area by jumping' flag used by the AI system."},
	{"nav_precise", nullptr, 0x4004, "Toggles the 'dont avoid obstacles' flag used by the AI system."},
	{"nav_no_jump", nullptr, 0x4004, "Toggles the 'dont jump in this area' flag used by the AI system."},
	{"nav_stop", nullptr, 0x4004, "Toggles the 'must stop when entering this area' flag used by the AI system."},
	{"nav_run", nullptr, 0x4004, "Toggles the 'traverse this area by running' flag used by the AI system."},
	{"nav_walk", nullptr, 0x4004, "Toggles the 'traverse this area by walking' flag used by the AI system."},
	{"nav_avoid", nullptr, 0x4004, "Toggles the 'avoid this area when possible' flag used by the AI system."},
	{"nav_transient", nullptr, 0x4004, "Toggles the 'area is transient and may become blocked' flag used by the AI system."},
	{"nav_dont_hide", nullptr, 0x4004, "Toggles the 'area is not suitable for hiding spots' flag used by the AI system."},
	{"nav_stand", nullptr, 0x4004, "Toggles the 'stand while hiding' flag used by the AI system."},
	{"nav_no_hostages", nullptr, 0x4004, "Toggles the 'hostages cannot use this area' flag used by the AI system."},
	{"nav_strip", nullptr, 0x4004, "Strips all Hiding Spots, Approach Points, and Encounter Spots from the current Area."},
	{"nav_save", nullptr, 0x4004, "Saves the current Navigation Mesh to disk."},
	{"nav_load", nullptr, 0x4004, "Loads the Navigation Mesh for the current map."},
	{"nav_use_place", nullptr, 0x4004, "If used without arguments, all available Places will be listed. If a Place argument is given, the current Place is set."},
	{"nav_place_replace", nullptr, 0x4004, "Replaces all instances of the first place with the second place."},
	{"nav_place_list", nullptr, 0x4004, "Lists all place names used in the map."},
	{"nav_toggle_place_mode", nullptr, 0x4004, "Toggle the editor into and out of Place mode. Place mode allows labelling of Area with Place names."},
	{"nav_set_place_mode", nullptr, 0x4004, "Sets the editor into or out of Place mode. Place mode allows labelling of Area with Place names."},
	{"nav_place_floodfill", nullptr, 0x4004, "Sets the Place of the Area under the cursor to the curent Place, and 'flood-fills' the Place to all adjacent Areas. Flood-filling stops when it hits an Area with the same Place, or a different Place than that of the initial Area."},
	{"nav_place_pick", nullptr, 0x4004, "Sets the current Place to the Place of the Area under the cursor."},
	{"nav_toggle_place_painting", nullptr, 0x4004, "Toggles Place Painting mode. When Place Painting, pointing at an Area will 'paint' it with the current Place."},
	{"nav_mark_unnamed", nullptr, 0x4004, "Mark an Area with no Place name. Useful for finding stray areas missed when Place Painting."},
	{"nav_corner_select", nullptr, 0x4004, "Select a corner of the currently marked Area. Use multiple times to access all four corners."},
	{"nav_corner_raise", nullptr, 0x4004, "Raise the selected corner of the currently marked Area."},
	{"nav_corner_lower", nullptr, 0x4004, "Lower the selected corner of the currently marked Area."},
	{"nav_corner_place_on_ground", nullptr, 0x4004, "Places the selected corner of the currently marked Area on the ground."},
	{"nav_warp_to_mark", nullptr, 0x4004, "Warps the player to the marked area."},
	{"nav_ladder_flip", nullptr, 0x4004, "Flips the selected ladder's direction."},
	{"nav_generate", nullptr, 0x4004, "Generate a Navigation Mesh for the current map and save it to disk."},
	{"nav_generate_incremental", nullptr, 0x4004, "Generate a Navigation Mesh for the current map and save it to disk."},
	{"nav_analyze", nullptr, 0x4004, "Re-analyze the current Navigation Mesh and save it to disk."},
	{"nav_mark_walkable", nullptr, 0x4004, "Mark the current location as a walkable position. These positions are used as seed locations when sampling the map to generate a Navigation Mesh."},
	{"nav_clear_walkable_marks", nullptr, 0x4004, "Erase any previously placed walkable positions."},
	{"nav_compress_id", nullptr, 0x4004, "Re-orders area and ladder ID's so they are continuous."},
	{"nav_show_ladder_bounds", nullptr, 0x4004, "Draws the bounding boxes of all func_ladders in the map."},
	{"nav_build_ladder", nullptr, 0x4004, "Attempts to build a nav ladder on the climbable surface under the cursor."},
};
} // namespace

TEST(NavConsoleEntries, EveryVariableAndCommandHasItsDefaultFlagsAndHelp)
{
	for (const NavConsoleEntry &row : kNavEntries)
	{
		SCOPED_TRACE(row.name);
		ConCommandBase *entry = ConVar_FindCommandBase(row.name);
		ASSERT_NE(entry, nullptr);
		ConVar *variable = dynamic_cast<ConVar *>(entry);
		ASSERT_EQ(variable == nullptr, row.defaultValue == nullptr);
		if (variable)
			EXPECT_STREQ(variable->GetDefault(), row.defaultValue);
		// The library's own flag (4) is added by the console accessor when the
		// library registers; a row without it does not care.
		int flags = entry->GetOwnFlags();
		if (!(row.flags & FCVAR_GAMEDLL))
			flags &= ~FCVAR_GAMEDLL;
		EXPECT_EQ(flags, row.flags);
		const char *help = entry->GetHelpText();
		EXPECT_STREQ(help ? help : "", row.help ? row.help : "");
	}
	ConCommand *usePlace = static_cast<ConCommand *>(ConVar_FindCommandBase("nav_use_place"));
	EXPECT_TRUE(usePlace->HasCompletion());
}
