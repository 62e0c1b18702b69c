// The navigation mesh's console variables and commands. Every command does
// nothing at all unless it comes from the server's console or the listen
// server's host (UTIL_CommandFromServerOwner).
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "server/core/engineinterfaces.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/traces.h"
#include "server/nav/navarea.h"
#include "server/nav/navconvars.h"
#include "server/nav/navfile.h"
#include "server/nav/navladder.h"
#include "server/nav/navmesh.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

namespace
{
// The flags are constexpr, so their values are fixed before the constructor of any console object
// below runs.
constexpr int kGame = FCVAR_GAMEDLL;
// FCVAR_CHEAT ties a variable or command to sv_cheats. Commands built with this constant therefore
// need cheats enabled in addition to passing the owner check in OwnerMesh.
constexpr int kGameCheat = FCVAR_GAMEDLL | FCVAR_CHEAT;
} // namespace

ConVar nav_coplanar_slope_limit("nav_coplanar_slope_limit", "0.99", kGame);
ConVar nav_split_place_on_ground("nav_split_place_on_ground", "0", kGame,
	"If true, nav areas will be placed flush with the ground when split.");
// The value must hold four integers, or NavAreaBackgroundColor rejects it and no background is
// drawn. An alpha of 0 also turns the background off.
ConVar nav_area_bgcolor("nav_area_bgcolor", "0 0 0 30", kGame,
	"RGBA color to draw as the background color for nav areas while editing.");
ConVar nav_corner_adjust_adjacent("nav_corner_adjust_adjacent", "18", kGame,
	"radius used to raise/lower corners in nearby areas when raising/lowering corners.");
// The fractional value matters to the drawing code. Areas read it as a float, so 0.5 shows their
// text for half a second, while ladders read it as an integer, so 0.5 counts as 0 there.
ConVar nav_show_area_info("nav_show_area_info", "0.5", kGame,
	"Duration in seconds to show nav area ID and attributes while editing");
ConVar nav_snap_to_grid("nav_snap_to_grid", "0", kGame, "Snap to the nav generation grid when creating new nav areas");
ConVar nav_create_place_on_ground("nav_create_place_on_ground", "0", kGame,
	"If true, nav areas will be placed flush with the ground when created by hand.");
ConVar nav_slope_limit("nav_slope_limit", "0.7", kGame,
	"The ground unit normal's Z component must be greater than this for nav areas to be generated.");
ConVar nav_restart_after_analysis("nav_restart_after_analysis", "1", kGame,
	"When nav nav_restart_after_analysis finishes, restart the server.  Turning this off can cause crashes, but is "
	"useful for incremental generation.");
ConVar nav_edit("nav_edit", "0", kGameCheat,
	"Set to one to interactively edit the Navigation Mesh. Set to zero to leave edit mode.");
ConVar nav_quicksave("nav_quicksave", "0", kGameCheat,
	"Set to one to skip the time consuming phases of the analysis.  Useful for data collection and testing.");
ConVar nav_show_approach_points("nav_show_approach_points", "0", kGameCheat,
	"Show Approach Points in the Navigation Mesh.");
ConVar nav_show_danger("nav_show_danger", "0", kGameCheat, "Show current 'danger' levels.");
ConVar nav_show_player_counts("nav_show_player_counts", "0", kGameCheat, "Show current player counts in each area.");
// Registered with no flags, so unlike the debug switches just above it is not tied to sv_cheats.
ConVar nav_show_nodes("nav_show_nodes", "0", 0);
// Read by every trace of the server (traces.h) and by the navigation probes.
ConVar r_visualizetraces("r_visualizetraces", "0", FCVAR_CHEAT);

namespace
{
// The mesh, for a command from the server's owner; none otherwise.
CNavMesh *OwnerMesh()
{
	// The check runs on each invocation, because whoever issued the current command decides the
	// answer. The result is also null for the owner when no mesh exists, so a caller has one
	// pointer to test for both conditions.
	if (!UTIL_CommandFromServerOwner())
		return nullptr;
	return g_pNavMesh;
}

// The count includes the command's own name: "nav_use_place" alone gives 1 and "nav_use_place
// Lobby" gives 2. Without an engine interface it is 0, which the commands below handle as having
// no arguments.
int ArgCount()
{
	return engine ? engine->Cmd_Argc() : 0;
}

// Index 0 is the command name and index 1 the first argument. Without an engine interface the
// result is an empty string rather than null, so it can go straight to atoi, atof or a name
// lookup.
const char *Arg(int index)
{
	return engine ? engine->Cmd_Argv(index) : "";
}

// Registers a command whose body runs on the mesh.
#define NAV_COMMAND(name, flags, help, body)                                                                           \
	ConCommand name(                                                                                                   \
		#name,                                                                                                          \
		[] {                                                                                                           \
			if (CNavMesh *mesh = OwnerMesh())                                                                          \
			{                                                                                                          \
				(void)mesh;                                                                                            \
				body;                                                                                                  \
			}                                                                                                          \
		},                                                                                                             \
		help, flags)

// The bit is pasted into the command's body, so one mesh method serves each attribute and a new
// command needs only a name, a flag and a help text.
#define NAV_ATTRIBUTE_COMMAND(name, bit, help) NAV_COMMAND(name, kGameCheat, help, mesh->CommandToggleAttribute(bit))

// Fills the caller's table with complete command lines, not bare names, and returns how many rows
// were written. Rows beyond that count are left untouched.
int PlaceNameCompletion(const char *partial, char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
	// Completion runs while the user is still typing, outside OwnerMesh, so it has to test for the
	// mesh itself.
	if (!g_pNavMesh || !partial)
		return 0;
	// The text after "nav_use_place " (14 characters); a shorter line has no
	// prefix yet.
	constexpr size_t kCommandLength = 14;
	// With "nav_use_place bo" the length is 16, so the prefix starts at offset 14 and is "bo". At
	// a length of exactly 14 or less the prefix is empty, and since comparing zero characters
	// reports equality, each named place is then offered.
	const size_t length = strlen(partial);
	const char *prefix = length > kCommandLength ? partial + kCommandLength : "";
	const size_t prefixLength = strlen(prefix);
	int count = 0;
	// Place numbers start at 1 and run up to and including PlaceCount, because 0 stands for no
	// place throughout this code.
	for (unsigned int place = 1; place <= static_cast<unsigned int>(g_pNavMesh->PlaceCount()); ++place)
	{
		// A number without a name is skipped before the comparison, since strncasecmp must not be
		// given a null pointer. The match ignores case and looks only at the start of the name.
		const char *name = g_pNavMesh->PlaceToName(place);
		if (!name || strncasecmp(name, prefix, prefixLength) != 0)
			continue;
		// snprintf cuts an overlong name to the row's size and still terminates it, so a long
		// place name cannot run into the next row.
		snprintf(commands[count], COMMAND_COMPLETION_ITEM_LENGTH, "nav_use_place %s", name);
		// The count is raised first and then compared, so the loop ends right after the last row
		// is filled and never writes one row past the table.
		if (++count == COMMAND_COMPLETION_MAXITEMS)
			break;
	}
	return count;
}

// Handles both uses of the command: without an argument it lists the places and leaves the current
// one alone, otherwise it looks up the argument and selects the result.
void UsePlace(CNavMesh *mesh)
{
	if (ArgCount() < 2)
	{
		mesh->PrintAllPlaces();
		return;
	}
	// The argument may be just part of a name. A result of 0 means it did not settle on one place,
	// and the current place then stays as it was.
	const unsigned int place = mesh->PartialNameToPlace(Arg(1));
	if (place == 0)
	{
		Msg("Ambiguous\n");
		return;
	}
	Msg("Current place set to '%s'\n", mesh->PlaceToName(place));
	mesh->SetCurrentPlace(place);
}

void ReplacePlace(CNavMesh *mesh)
{
	// Three means the command name plus exactly two places, so extra words are refused as well as
	// missing ones.
	if (ArgCount() != 3)
	{
		Msg("Usage: nav_place_replace <OldPlace> <NewPlace>\n");
		return;
	}
	// Both names are resolved before any area is touched, so a bad second name cannot leave the
	// mesh partly changed.
	const unsigned int oldPlace = mesh->PartialNameToPlace(Arg(1));
	const unsigned int newPlace = mesh->PartialNameToPlace(Arg(2));
	if (oldPlace == 0 || newPlace == 0)
	{
		Msg("Ambiguous\n");
		return;
	}
	// Only the areas in memory are relabelled. Nothing is written to disk here; that takes a
	// separate nav_save.
	for (CNavArea *area : g_NavAreaList)
	{
		if (area->m_place == oldPlace)
			area->m_place = newPlace;
	}
}

void ListPlaces(CNavMesh *mesh)
{
	// Collects each place once, in the order areas first use it. Areas with places 3, 0, 5, 3 give
	// the list 3, 5 and a count of 2; the 0 is left out because it means unnamed. HasElement
	// searches the list for each named area, so the cost grows with areas times distinct places.
	CUtlVector<unsigned int> places;
	for (const CNavArea *area : g_NavAreaList)
	{
		if (area->m_place != 0 && !places.HasElement(area->m_place))
			places.AddToTail(area->m_place);
	}
	Msg("Map uses %d place names:\n", places.Count());
	for (unsigned int place : places)
	{
		// A number that has no name still gets a line, left blank, so the lines printed match the
		// count above. The replacement is needed because %s must not receive a null pointer.
		const char *name = mesh->PlaceToName(place);
		Msg("    %s\n", name ? name : "");
	}
}

// Reports the outcome of the save on the console, which is the only place the result goes; the
// command itself returns nothing.
void SaveMesh(CNavMesh *mesh)
{
	const char *filename = mesh->GetFilename();
	if (mesh->Save())
		Msg("Navigation map '%s' saved.\n", filename);
	else
		Msg("ERROR: Cannot save navigation map '%s'.\n", filename ? filename : "(null)");
}

void ShowLadderBounds()
{
	// Passing null starts the search and passing the previous entity continues it, so the step
	// expression must run even for entities the body skips.
	for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, "info_ladder"); entity;
		 entity = gEntList.FindEntityOfClass(entity, "info_ladder"))
	{
		// The class name is only a string, so the cast confirms the C++ type before mins and maxs
		// are read. An entity of another type is passed over.
		CInfoLadder *ladder = dynamic_cast<CInfoLadder *>(entity);
		if (!ladder)
			continue;
		// The bounds are drawn twice, for 600 seconds. The green box uses mins and maxs as world
		// coordinates, by placing them at the origin, and the blue one uses them as offsets from
		// the entity. Comparing the two shows which reading fits the ladder.
		DebugDraw::Box(Vector(0.0f, 0.0f, 0.0f), ladder->mins, ladder->maxs, 0, 255, 0, 0, 600.0f);
		// The absolute transform is refreshed first so that the origin read on the next line is
		// current.
		entity->RecomputeAbsoluteTransform();
		DebugDraw::Box(entity->CurrentAbsOrigin(), ladder->mins, ladder->maxs, 0, 0, 255, 0, 600.0f);
	}
}
} // namespace

// This command and nav_check_floor share one method and the same help text, and differ only in the
// argument: false here, true there. Both use kGame, so they work without cheats but still only for
// the server's owner.
NAV_COMMAND(nav_update_blocked, kGame, "Updates the blocked/unblocked status for every nav area.",
	mesh->CommandUpdateBlocked(false));
NAV_COMMAND(nav_check_floor, kGame, "Updates the blocked/unblocked status for every nav area.",
	mesh->CommandUpdateBlocked(true));
// The body does not use the mesh, which is why the macro casts it to void. The command still needs
// a mesh to exist, because the macro tests for one before running any body.
NAV_COMMAND(nav_check_file_consistency, kGameCheat,
	"Scans the maps directory and reports any missing/out-of-date navigation files.", CheckNavFileConsistency());
NAV_COMMAND(nav_remove_unused_jump_areas, kGameCheat,
	"Removes jump areas with at most 1 connection to a ladder or non-jump area.", mesh->RemoveUnusedJumpAreas());
NAV_COMMAND(nav_delete, kGameCheat, "Deletes the currently highlighted Area.", mesh->CommandDelete());
NAV_COMMAND(nav_delete_marked, kGameCheat, "Deletes the currently marked Area (if any).", mesh->CommandDeleteMarked());
NAV_COMMAND(nav_split, kGameCheat,
	"To split an Area into two, align the split line using your cursor and invoke the split command.",
	mesh->CommandSplit());
NAV_COMMAND(nav_make_sniper_spots, kGameCheat,
	"Chops the marked area into disconnected sub-areas suitable for sniper spots.", mesh->CommandMakeSniperSpots());
NAV_COMMAND(nav_merge, kGameCheat,
	"To merge two Areas into one, mark the first Area, highlight the second by pointing your cursor at it, and "
	"invoke the merge command.",
	mesh->CommandMerge());
// Null tells CommandMark that no argument was typed, which an empty string from Arg could not
// express as clearly.
NAV_COMMAND(nav_mark, kGameCheat,
	"Marks the Area or Ladder under the cursor for manipulation by subsequent editing commands.",
	mesh->CommandMark(ArgCount() > 1 ? Arg(1) : nullptr));
NAV_COMMAND(nav_unmark, kGameCheat, "Clears the marked Area or Ladder.", mesh->CommandUnmark());
NAV_COMMAND(nav_begin_area, kGameCheat,
	"Defines a corner of a new Area or Ladder. To complete the Area or Ladder, drag the opposite corner to the "
	"desired location and issue a 'nav_end_area' command.",
	mesh->CommandBeginArea());
NAV_COMMAND(nav_end_area, kGameCheat, "Defines the second corner of a new Area or Ladder and creates it.",
	mesh->CommandEndArea());
NAV_COMMAND(nav_connect, kGameCheat,
	"To connect two Areas, mark the first Area, highlight the second Area, then invoke the connect command. Note "
	"that this creates a ONE-WAY connection from the first to the second Area. To make a two-way connection, also "
	"connect the second area to the first.",
	mesh->CommandConnect());
NAV_COMMAND(nav_disconnect, kGameCheat,
	"To disconnect two Areas, mark an Area, highlight a second Area, then invoke the disconnect command. This will "
	"remove all connections between the two Areas.",
	mesh->CommandDisconnect());
NAV_COMMAND(nav_splice, kGameCheat,
	"To splice, mark an area, highlight a second area, then invoke the splice command to create a new, connected "
	"area between them.",
	mesh->CommandSplice());

// Each command in this group flips a single attribute bit, so issuing the same command twice
// restores the earlier state.
NAV_ATTRIBUTE_COMMAND(nav_crouch, NAV_CROUCH, "Toggles the 'must crouch in this area' flag used by the AI system.");
NAV_ATTRIBUTE_COMMAND(nav_jump, NAV_JUMP, "Toggles the 'traverse this area by jumping' flag used by the AI system.");
NAV_ATTRIBUTE_COMMAND(nav_precise, NAV_PRECISE, "Toggles the 'dont avoid obstacles' flag used by the AI system.");
NAV_ATTRIBUTE_COMMAND(nav_no_jump, NAV_NO_JUMP, "Toggles the 'dont jump in this area' flag used by the AI system.");
NAV_ATTRIBUTE_COMMAND(nav_stop, NAV_STOP,
	"Toggles the 'must stop when entering this area' flag used by the AI system.");
NAV_ATTRIBUTE_COMMAND(nav_run, NAV_RUN, "Toggles the 'traverse this area by running' flag used by the AI system.");
NAV_ATTRIBUTE_COMMAND(nav_walk, NAV_WALK, "Toggles the 'traverse this area by walking' flag used by the AI system.");
NAV_ATTRIBUTE_COMMAND(nav_avoid, NAV_AVOID, "Toggles the 'avoid this area when possible' flag used by the AI system.");
NAV_ATTRIBUTE_COMMAND(nav_transient, NAV_TRANSIENT,
	"Toggles the 'area is transient and may become blocked' flag used by the AI system.");
NAV_ATTRIBUTE_COMMAND(nav_dont_hide, NAV_DONT_HIDE,
	"Toggles the 'area is not suitable for hiding spots' flag used by the AI system.");
NAV_ATTRIBUTE_COMMAND(nav_stand, NAV_STAND, "Toggles the 'stand while hiding' flag used by the AI system.");
NAV_ATTRIBUTE_COMMAND(nav_no_hostages, NAV_NO_HOSTAGES,
	"Toggles the 'hostages cannot use this area' flag used by the AI system.");

NAV_COMMAND(nav_strip, kGameCheat,
	"Strips all Hiding Spots, Approach Points, and Encounter Spots from the current Area.",
	mesh->StripNavigationAreas());
NAV_COMMAND(nav_save, kGameCheat, "Saves the current Navigation Mesh to disk.", SaveMesh(mesh));
// The body may be a whole statement, as here, because the macro places it inside braces and adds
// the closing semicolon. A comma outside parentheses would split it into extra macro arguments.
NAV_COMMAND(nav_load, kGameCheat, "Loads the Navigation Mesh for the current map.",
	if (mesh->Load() != NAV_OK) Msg("ERROR: Navigation Mesh load failed.\n"));
// Written out by hand because NAV_COMMAND has no parameter for a completion function. The owner
// and mesh test must therefore be repeated here.
ConCommand nav_use_place(
	"nav_use_place",
	[] {
		if (CNavMesh *mesh = OwnerMesh())
			UsePlace(mesh);
	},
	"If used without arguments, all available Places will be listed. If a Place argument is given, the current "
	"Place is set.",
	kGameCheat, PlaceNameCompletion);
// The command's lambda takes no parameters, so ReplacePlace fetches the two names itself through
// Arg.
NAV_COMMAND(nav_place_replace, kGameCheat, "Replaces all instances of the first place with the second place.",
	ReplacePlace(mesh));
NAV_COMMAND(nav_place_list, kGameCheat, "Lists all place names used in the map.", ListPlaces(mesh));
NAV_COMMAND(nav_toggle_place_mode, kGameCheat,
	"Toggle the editor into and out of Place mode. Place mode allows labelling of Area with Place names.",
	mesh->CommandTogglePlaceMode());
// No argument turns place mode on. "nav_set_place_mode 0" turns it off and "nav_set_place_mode 1"
// turns it on. A word such as "on" turns it off, because atoi yields 0 for text without a leading
// number.
NAV_COMMAND(nav_set_place_mode, kGameCheat,
	"Sets the editor into or out of Place mode. Place mode allows labelling of Area with Place names.",
	mesh->CommandSetPlaceMode(ArgCount() < 2 || atoi(Arg(1)) != 0));
NAV_COMMAND(nav_place_floodfill, kGameCheat,
	"Sets the Place of the Area under the cursor to the curent Place, and 'flood-fills' the Place to all adjacent "
	"Areas. Flood-filling stops when it hits an Area with the same Place, or a different Place than that of the "
	"initial Area.",
	mesh->CommandPlaceFloodFill());
NAV_COMMAND(nav_place_pick, kGameCheat, "Sets the current Place to the Place of the Area under the cursor.",
	mesh->CommandPlacePick());
NAV_COMMAND(nav_toggle_place_painting, kGameCheat,
	"Toggles Place Painting mode. When Place Painting, pointing at an Area will 'paint' it with the current Place.",
	mesh->CommandTogglePlacePainting());
NAV_COMMAND(nav_mark_unnamed, kGameCheat,
	"Mark an Area with no Place name. Useful for finding stray areas missed when Place Painting.",
	mesh->CommandMarkUnnamed());
NAV_COMMAND(nav_corner_select, kGameCheat,
	"Select a corner of the currently marked Area. Use multiple times to access all four corners.",
	mesh->CommandCornerSelect());
// Raising and lowering share one method, and the sign of the argument gives the direction.
NAV_COMMAND(nav_corner_raise, kGameCheat, "Raise the selected corner of the currently marked Area.",
	mesh->CommandCornerRaise(1));
NAV_COMMAND(nav_corner_lower, kGameCheat, "Lower the selected corner of the currently marked Area.",
	mesh->CommandCornerRaise(-1));
// The optional number is used only when exactly one argument is given; otherwise the value passed
// is 0. Text that is not a number also becomes 0 through atof.
NAV_COMMAND(nav_corner_place_on_ground, kGameCheat,
	"Places the selected corner of the currently marked Area on the ground.",
	mesh->CommandCornerPlaceOnGround(ArgCount() == 2 ? static_cast<float>(atof(Arg(1))) : 0.0f));
NAV_COMMAND(nav_warp_to_mark, kGameCheat, "Warps the player to the marked area.", mesh->CommandWarpToMark());
NAV_COMMAND(nav_ladder_flip, kGameCheat, "Flips the selected ladder's direction.", mesh->CommandLadderFlip());
// The false asks for a full generation. nav_generate_incremental calls the same method with true
// and has the same help text.
NAV_COMMAND(nav_generate, kGameCheat, "Generate a Navigation Mesh for the current map and save it to disk.",
	mesh->BeginGeneration(false));
NAV_COMMAND(nav_generate_incremental, kGameCheat,
	"Generate a Navigation Mesh for the current map and save it to disk.", mesh->BeginGeneration(true));
NAV_COMMAND(nav_analyze, kGameCheat, "Re-analyze the current Navigation Mesh and save it to disk.",
	mesh->BeginAnalysis());
NAV_COMMAND(nav_mark_walkable, kGameCheat,
	"Mark the current location as a walkable position. These positions are used as seed locations when sampling "
	"the map to generate a Navigation Mesh.",
	mesh->CommandMarkWalkable());
NAV_COMMAND(nav_clear_walkable_marks, kGameCheat, "Erase any previously placed walkable positions.",
	mesh->ClearWalkableSeeds());
// Two statements form one macro argument because no comma separates them. Both stay inside the
// macro's braces, so neither renumbering runs when the owner or mesh test fails.
NAV_COMMAND(nav_compress_id, kGameCheat, "Re-orders area and ladder ID's so they are continuous.",
	CNavArea::RenumberAll();
	CNavLadder::RenumberAll());
// The entities drawn are those of class info_ladder, found by ShowLadderBounds.
NAV_COMMAND(nav_show_ladder_bounds, kGameCheat, "Draws the bounding boxes of all func_ladders in the map.",
	ShowLadderBounds());
NAV_COMMAND(nav_build_ladder, kGameCheat, "Attempts to build a nav ladder on the climbable surface under the cursor.",
	mesh->CommandBuildLadder());
