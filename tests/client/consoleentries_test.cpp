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
	{"hidehud", "0", 0x4000, nullptr},
	{"cl_drawhud", "1", 0x4000, "Enable the rendering of the hud"},
	{"testhudanim", nullptr, 0x4000, "Test a hud element animation.\n\tArguments: <anim name>\n"},
	// The action buttons, each "+" and "-" command with no help and flags 0.
	{"+commandermousemove", nullptr, 0x0}, {"-commandermousemove", nullptr, 0x0}, {"+moveup", nullptr, 0x0},
	{"-moveup", nullptr, 0x0}, {"+movedown", nullptr, 0x0}, {"-movedown", nullptr, 0x0}, {"+left", nullptr, 0x0},
	{"-left", nullptr, 0x0}, {"+right", nullptr, 0x0}, {"-right", nullptr, 0x0}, {"+forward", nullptr, 0x0},
	{"-forward", nullptr, 0x0}, {"+back", nullptr, 0x0}, {"-back", nullptr, 0x0}, {"+lookup", nullptr, 0x0},
	{"-lookup", nullptr, 0x0}, {"+lookdown", nullptr, 0x0}, {"-lookdown", nullptr, 0x0}, {"+strafe", nullptr, 0x0},
	{"-strafe", nullptr, 0x0}, {"+moveleft", nullptr, 0x0}, {"-moveleft", nullptr, 0x0}, {"+moveright", nullptr, 0x0},
	{"-moveright", nullptr, 0x0}, {"+speed", nullptr, 0x0}, {"-speed", nullptr, 0x0}, {"+walk", nullptr, 0x0},
	{"-walk", nullptr, 0x0}, {"+attack", nullptr, 0x0}, {"-attack", nullptr, 0x0}, {"+attack2", nullptr, 0x0},
	{"-attack2", nullptr, 0x0}, {"+use", nullptr, 0x0}, {"-use", nullptr, 0x0}, {"+jump", nullptr, 0x0},
	{"-jump", nullptr, 0x0}, {"+klook", nullptr, 0x0}, {"-klook", nullptr, 0x0}, {"+jlook", nullptr, 0x0},
	{"-jlook", nullptr, 0x0}, {"+duck", nullptr, 0x0}, {"-duck", nullptr, 0x0}, {"+reload", nullptr, 0x0},
	{"-reload", nullptr, 0x0}, {"+alt1", nullptr, 0x0}, {"-alt1", nullptr, 0x0}, {"+alt2", nullptr, 0x0},
	{"-alt2", nullptr, 0x0}, {"+score", nullptr, 0x0}, {"-score", nullptr, 0x0}, {"+showscores", nullptr, 0x0},
	{"-showscores", nullptr, 0x0}, {"+graph", nullptr, 0x0}, {"-graph", nullptr, 0x0}, {"+break", nullptr, 0x0},
	{"-break", nullptr, 0x0}, {"+zoom", nullptr, 0x0}, {"-zoom", nullptr, 0x0}, {"+aim", nullptr, 0x0},
	{"-aim", nullptr, 0x0}, {"+leanl", nullptr, 0x0}, {"-leanl", nullptr, 0x0}, {"+leanr", nullptr, 0x0},
	{"-leanr", nullptr, 0x0}, {"+sprint", nullptr, 0x0}, {"-sprint", nullptr, 0x0}, {"+thermoptic", nullptr, 0x0},
	{"-thermoptic", nullptr, 0x0}, {"+vision", nullptr, 0x0}, {"-vision", nullptr, 0x0}, {"+toss", nullptr, 0x0},
	{"-toss", nullptr, 0x0}, {"+melee", nullptr, 0x0}, {"-melee", nullptr, 0x0},
	{"impulse", nullptr, 0x0},
	{"force_centerview", nullptr, 0x0},
	{"joyadvancedupdate", nullptr, 0x0},
	// Input: keyboard turning and movement; the mouse's and joystick's
	// settings the rest of the client reads (0x400000: not while connected).
	{"cl_anglespeedkey", "0.67", 0x0},
	{"cl_yawspeed", "210", 0x0},
	{"cl_pitchspeed", "225", 0x0},
	{"cl_pitchdown", "89", 0x4000},
	{"cl_pitchup", "89", 0x4000},
	{"cl_sidespeed", "400", 0x0},
	{"cl_upspeed", "320", 0x80},
	{"cl_forwardspeed", "400", 0x80},
	{"cl_backspeed", "400", 0x80},
	{"lookspring", "0", 0x80},
	{"lookstrafe", "0", 0x80},
	{"joystick", "0", 0x80},
	{"sv_noclipduringpause", "0", 0x6000,
		"If cheats are enabled, then you can noclip with the game paused (for doing screenshots, etc.)."},
	{"cl_lagcomp_errorcheck", "0", 0x0, "Player index of other player to check for position errors."},
	{"developer", "0", 0x0, "Set developer message level"},
	{"sensitivity", "3", 0x80, "Mouse sensitivity.", true, 0.0001f, 0.0f, true},
	{"cl_mouselook", "1", 0x400080,
		"Set to 1 to use mouse for look, 0 for keyboard look. Cannot be set while connected to a server."},
	{"joy_autosprint", "0", 0x0, "Automatically sprint when moving with an analog joystick"},
	{"violence_hblood", "1", 0x0, "Draw human blood"},
	{"violence_hgibs", "1", 0x0, "Show human gib entities"},
	{"violence_ablood", "1", 0x0, "Draw alien blood"},
	{"violence_agibs", "1", 0x0, "Show alien gib entities"},
	{"g_Language", "0", 0x2000, nullptr},
	{"cl_predict", "1", 0x200, "Perform client side prediction."},
	{"cl_showerror", "0", 0x4000, "Show prediction errors, 2 for above plus detailed field deltas."},
	{"pwatchent", "-1", 0x4000, "Entity to watch for prediction system changes."},
	{"pwatchvar", "", 0x4000, "Entity variable to watch in prediction system for changes."},
	{"cl_predictweapons", "1", 0x200, "Perform client side prediction of weapon effects."},
	{"cl_lagcompensation", "1", 0x200, "Perform server side lag compensation of weapon firing events."},
	{"cl_idealpitchscale", "0.8", 0x80, nullptr},
	{"cl_predictionlist", "0", 0x4000, "Show which entities are predicting\n"},
	{"cl_pdump", "-1", 0x4000, "Dump info about this entity to screen."},
	{"cl_pclass", "", 0x4000, "Dump entity by prediction classname."},
	{"cl_pred_optimize", "2", 0x0,
		"Optimize for not copying data if didn't receive a network update (1), and also for not repredicting if "
		"there were no errors (2)."},
	{"r_sequence_debug", "", 0x0, nullptr},
	{"default_fov", "90", 0x4000, nullptr},
	{"zoom_sensitivity_ratio", "1.0", 0x0, "Additional mouse sensitivity scale factor applied when FOV is zoomed in."},
	{"cl_smooth", "1", 0x0, "Smooth view/eye origin after prediction errors"},
	{"cl_smoothtime", "0.1", 0x0, "Smooth client's view after prediction error over this many seconds", true, 0.01f,
		2.0f},
	{"r_visualizetraces", "0", 0x4000, nullptr},
	// The shared player movement and the player's shared code.
	{"sv_gravity", "800", 0x2100, "World gravity."},
	{"sv_stopspeed", "100", 0x2100, "Minimum stopping speed when on ground."},
	{"sv_friction", "4", 0x2100, "World friction."},
	{"sv_bounce", "0", 0x2100, "Bounce multiplier for when physically simulated objects collide with other objects."},
	{"sv_stepsize", "18", 0x2100, nullptr},
	{"sv_maxvelocity", "3500", 0x2000, "Maximum speed any ballistically moving object is allowed to attain per axis."},
	{"sv_noclipaccelerate", "5", 0x2180, nullptr},
	{"sv_noclipspeed", "5", 0x2180, nullptr},
	{"sv_specaccelerate", "5", 0x2180, nullptr},
	{"sv_specspeed", "3", 0x2180, nullptr},
	{"sv_specnoclip", "1", 0x2180, nullptr},
	{"sv_maxspeed", "320", 0x2100, nullptr},
	{"sv_accelerate", "10", 0x2100, nullptr},
	{"sv_airaccelerate", "10", 0x2100, nullptr},
	{"sv_wateraccelerate", "10", 0x2100, nullptr},
	{"sv_waterfriction", "1", 0x2100, nullptr},
	{"sv_footsteps", "1", 0x2100, "Play footstep sound for players"},
	{"sv_rollspeed", "200", 0x2100, nullptr},
	{"sv_rollangle", "0", 0x2100, "Max view roll angle"},
	{"sv_debug_player_use", "0", 0x2000,
		"Visualizes +use logic. Green cross=trace success, Red cross=trace too far, Green box=radius success"},
	{"sv_suppress_viewpunch", "0", 0x2000, nullptr},
	{"smoothstairs", "1", 0x2000, "Smooth player eye z coordinate when traversing stairs."},
};
} // namespace

// A row reads name, default, flags, help and, for some, a range, as in cl_interp's 0.01 to 1. A
// command has a null default, as "impulse" does, while a variable whose default is empty has ""
// instead, as "pwatchvar" does, so the two must not be exchanged. Flags are bits added together:
// cl_team's 0x280 is 0x80 + 0x200, saved and sent to the server, and cl_mouselook's 0x400080 is
// 0x400000 + 0x80, saved and not changeable while connected.
TEST(ClientConsoleEntries, EveryLinkedEntryHasItsRowAndAgreesWithIt)
{
	// This check goes from the registered entries to the table and collects the names that have no
	// row. Comparing the list with an empty one, instead of testing a count, makes a failure print
	// the names to add. As it is an EXPECT, the comparison below still runs when it fails, so one
	// run reports both missing rows and rows that disagree.
	EXPECT_EQ(ConsoleEntriesWithoutRow(kClientEntries), std::vector<std::string>());
	// FCVAR_CLIENTDLL is handed over once for the whole table and no row's flags include it, so
	// leave it out of a new row's number too. Defaults are held as text and not as numbers, so
	// copy the spelling used where the variable is defined: cl_interpolate has "1.0" but
	// cl_extrapolate "1". Here too the result is a list of strings, so a failure shows every
	// disagreement found and not just the first.
	EXPECT_EQ(ConsoleRowMismatches(kClientEntries, FCVAR_CLIENTDLL), std::vector<std::string>());
}
