// Every console variable and command the server library registers, with the
// default, flags, help text and range the console shows for it. A new entry
// needs its row here, and a changed one fails until its row agrees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "consoleentries.h"
#include "game_shared/weaponscriptkey.h"
#include "tier1/convar.h"

namespace
{
const char kEntTotalBoxHelp[] =
	"Displays the total bounding box for the given entity(s) in green.  Some entites will also display entity "
	"specific overlays.\n\tArguments:   \t{entity_name} / {class_name} / no argument picks what player is looking at ";

// Flags: 0x4 the server library's, 0x20 a secret, 0x80 saved in the
// configuration, 0x100 announced to players when changed, 0x2000 replicated
// to clients, 0x4000 a cheat.
const ConsoleEntry kServerEntries[] = {
	// Animation: sequences, bones, facial flex, the player animation state.
	{"ai_sequence_debug", "0", 0x0, nullptr},
	{"sv_pvsskipanimation", "1", 0x80, "Skips SetupBones when npc's are outside the PVS"},
	{"ai_setupbones_debug", "0", 0x0, "Shows that bones that are setup every think"},
	{"npc_height_adjust", "1", 0x80, "Enable test mode for ik height adjustment"},
	{"scene_allowoverrides", "1", 0x0,
		"When playing back a choreographed scene, allow per-model expression overrides."},
	{"scene_showlook", "0", 0x80, "When playing back, show the directions of look events."},
	{"scene_showmoveto", "0", 0x80, "When moving, show the end location."},
	{"ai_expression_optimization", "0", 0x0, "Disable npc background expressions when you can't see them."},
	{"ai_expression_frametime", "0.05", 0x0, "Maximum frametime to still play background expressions."},
	{"flex_minplayertime", "5", 0x0, nullptr},
	{"flex_maxplayertime", "7", 0x0, nullptr},
	{"flex_minawaytime", "0.5", 0x0, nullptr},
	{"flex_maxawaytime", "1.0", 0x0, nullptr},
	{"flex_expression", "-", 0x0, nullptr},
	{"flex_talk", "0", 0x0, nullptr},
	{"mp_feetyawrate", "720", 0x2000, "How many degrees per second that we can turn our feet or upper body."},
	{"mp_facefronttime", "3", 0x2000,
		"After this amount of time of standing in place but aiming to one side, go ahead and move feet to face "
		"upper body."},
	{"mp_ik", "1", 0x2000, "Use IK on in-place turns."},
	{"sv_showanimstate", "-1", 0x4000, "Show the (server) animation state for the specified entity (-1 for none)."},
	{"sv_showanimstate_log", "0", 0x4000,
		"1 to output sv_showanimstate to Msg(). 2 to store in AnimStateServer.log. 3 for both."},
	// Start-up, levels and the server frame.
	{"developer", "0", 0x0, "Set developer message level"},
	{"sv_autosave", "1", 0x0, "Set to 1 to save game on level transition. Does not affect autosave triggers."},
	{"motdfile", "motd.txt", 0x0, "The MOTD file to load."},
	{"sv_unlockedchapters", "1", 0x1000080, nullptr},
	{"sv_alternateticks", "0", 0x40, "If set, server only simulates entities on alternate ticks.\n"},
	{"trace_report", "0", 0x0, nullptr},
	{"sv_showhitboxes", "-1", 0x4000,
		"Send server-side hitboxes for specified entity to client (NOTE:  this uses lots of bandwidth, use on "
		"listen server only)."},
	{"sv_massreport", "0", 0x0, nullptr},
	{"dispcoll_drawplane", "0", 0x0, nullptr},
	// Entities: simulation, thinks, inputs, bullets, damage force.
	{"ai_shot_bias_min", "-1.0", 0x2000, nullptr},
	{"ai_shot_bias_max", "1.0", 0x2000, nullptr},
	{"ai_debug_shoot_positions", "0", 0x6000, nullptr},
	{"sv_netvisdist", "10000", 0x4000, "Test networking visibility distance"},
	{"ai_LOS_mode", "0", 0x2000, nullptr},
	{"ent_messages_draw", "0", 0x4000, "Visualizes all entity input/output activity."},
	{"ent_debugkeys", "", 0x0, nullptr},
	{"sv_gravity", "800", 0x2100, "World gravity."},
	{"sv_stopspeed", "100", 0x2100, "Minimum stopping speed when on ground."},
	{"sv_friction", "4", 0x2100, "World friction."},
	{"sv_bounce", "0", 0x2100, "Bounce multiplier for when physically simulated objects collide with other objects."},
	{"sv_stepsize", "18", 0x2100, nullptr},
	{"sv_maxvelocity", "3500", 0x2000, "Maximum speed any ballistically moving object is allowed to attain per axis."},
	{"vprof_scope_entity_gamephys", "0", 0x0, nullptr},
	{"zu2_episodic", "0", 0x2000, nullptr},
	{"sv_teststepsimulation", "1", 0x0, nullptr},
	{"npc_vphysics", "0", 0x0, nullptr},
	{"step_spline", "0", 0x0, nullptr},
	{"think_limit", "10", 0x2000, "Maximum think time in milliseconds, warning is printed if this is exceeded."},
	{"sv_thinktimecheck", "0", 0x0, "Check for thinktimes all on same timestamp."},
	{"vprof_scope_entity_thinks", "0", 0x0, nullptr},
	{"phys_pushscale", "0.1", 0x2000, nullptr},
	// Entity developer commands and the event queue.
	{"ent_name", nullptr, 0x4000, nullptr},
	{"ent_text", nullptr, 0x4000,
		"Displays text debugging information about the given entity(ies) on top of the entity (See Overlay "
		"Text)\n\tArguments:   \t{entity_name} / {class_name} / no argument picks what player is looking at "},
	{"ent_bbox", nullptr, 0x4000,
		"Displays the movement bounding box for the given entity(ies) in orange.  Some entites will also display "
		"entity specific overlays.\n\tArguments:   \t{entity_name} / {class_name} / no argument picks what player is "
		"looking at "},
	{"ent_absbox", nullptr, 0x4000, kEntTotalBoxHelp},
	{"ent_rbox", nullptr, 0x4000, kEntTotalBoxHelp},
	{"ent_attachments", nullptr, 0x4000,
		"Displays the attachment points on an entity.\n\tArguments:   \t{entity_name} / {class_name} / no argument "
		"picks what player is looking at "},
	{"ent_messages", nullptr, 0x4000,
		"Toggles input/output message display for the selected entity(ies).  The name of the entity will be "
		"displayed as well as any messages that it sends or receives.\n\tArguments:   \t{entity_name} / {class_name} "
		"/ no argument picks what player is looking at"},
	{"ent_pivot", nullptr, 0x4000,
		"Displays the pivot for the given entity(ies).\n\t(y=up=green, z=forward=blue, x=left=red). \n\tArguments: "
		"  \t{entity_name} / {class_name} / no argument picks what player is looking at "},
	{"ent_autoaim", nullptr, 0x4000,
		"Displays the entity's autoaim radius.\n\tArguments:   \t{entity_name} / {class_name} / no argument picks "
		"what player is looking at"},
	{"ent_fire", nullptr, 0x4000, "Usage:\n   ent_fire <target> [action] [value] [delay]\n"},
	{"ent_dump", nullptr, 0x4000, "Usage:\n   ent_dump <entity name>\n"},
	{"ent_remove", nullptr, 0x4000,
		"Removes the given entity(s)\n\tArguments:   \t{entity_name} / {class_name} / no argument picks what "
		"player is looking at "},
	{"ent_remove_all", nullptr, 0x4000,
		"Removes all entities of the specified type\n\tArguments:   \t{entity_name} / {class_name} "},
	{"ent_setname", nullptr, 0x4000,
		"Sets the targetname of the given entity(s)\n\tArguments:   \t{new entity name} {entity_name} / "
		"{class_name} / no argument picks what player is looking at "},
	{"find_ent", nullptr, 0x4000,
		"Find and list all entities with classnames or targetnames that contain the specified substring.\nFormat: "
		"find_ent <substring>\n"},
	{"firetarget", nullptr, 0x4000, nullptr},
	{"ent_info", nullptr, 0x4000, "Usage:\n   ent_info <class name>\n"},
	{"ent_pause", nullptr, 0x4000,
		"Toggles pausing of input/output message processing for entities.  When turned on processing of all "
		"message will stop.  Any messages displayed with 'ent_messages' will stop fading and be displayed "
		"indefinitely. To step through the messages one by one use 'ent_step'."},
	{"ent_step", nullptr, 0x4000,
		"When 'ent_pause' is set this will step through one waiting input / output message at a time."},
	{"picker", nullptr, 0x4000,
		"Toggles 'picker' mode.  When picker is on, the bounding box, pivot and debugging text is displayed for "
		"whatever entity the player is looking at.\n\tArguments:\tfull - enables all debug information"},
	{"ent_show_response_criteria", nullptr, 0x4000,
		"Print, to the console, an entity's current criteria set used to select responses.\n\tArguments:   "
		"\t{entity_name} / {class_name} / no argument picks what player is looking at "},
	{"ent_create", nullptr, 0x4004, "Creates an entity of the given type where the player is looking."},
	{"ai_debug_los", "0", 0x4000,
		"NPC Line-Of-Sight debug mode. If 1, solid entities that block NPC LOC will be highlighted with white "
		"bounding boxes. If 2, it'll show non-solid entities that would do it if they were solid."},
	{"dumpeventqueue", nullptr, 0x4000, "Dump the contents of the Entity I/O event queue to the console."},
	// Entity list, factories, global state, templates.
	{"dumpentityfactories", nullptr, 0x4004, "Lists all entity factory names."},
	{"dump_entity_sizes", nullptr, 0x4000, "Print sizeof(entclass)"},
	{"respawn_entities", nullptr, 0x0, "Respawn all the entities in the map."},
	{"report_entities", nullptr, 0x0, "Lists all entities"},
	{"report_touchlinks", nullptr, 0x0, "Lists all touchlinks"},
	{"report_simthinklist", nullptr, 0x0, "Lists all simulating/thinking entities"},
	{"dump_globals", nullptr, 0x4000, "Dump all global entities/states"},
	{"template_debug", "0", 0x0, nullptr},
	// Utilities: visibility, debug drawing, partition tests, traces.
	{"sv_strict_notarget", "0", 0x0, "If set, notarget will cause entities to never think they are in the pvs"},
	{"clear_debug_overlays", nullptr, 0x0, "clears debug overlays"},
	{"kdtree_test", nullptr, 0x4000, "Tests spatial partition for entities queries."},
	{"collision_test", nullptr, 0x4000, "Tests collision system"},
	{"voxeltree_view", nullptr, 0x4000, "View entities in the voxel-tree."},
	{"voxeltree_playerview", nullptr, 0x4000, "View entities in the voxel-tree at the player position."},
	{"voxeltree_box", nullptr, 0x4000, "View entities in the voxel-tree inside box <Vector(min), Vector(max)>."},
	{"voxeltree_sphere", nullptr, 0x4000,
		"View entities in the voxel-tree inside sphere <Vector(center), float(radius)>."},
	{"r_visualizetraces", "0", 0x4000, nullptr},
	// Sound and effects.
	{"sv_soundemitter_trace", "0", 0x2000,
		"Show all EmitSound calls including their symbolic name and the actual wave file they resolved to\n"},
	{"sv_soundemitter_flush", nullptr, 0x4000, "Flushes the sounds.txt system (server only)"},
	{"sv_soundemitter_filecheck", nullptr, 0x4000, "Report missing wave files for sounds and game_sounds files."},
	{"sv_findsoundname", nullptr, 0x4000, "Find sound names which reference the specified wave files."},
	{"suitvolume", "0.25", 0x80, nullptr},
	{"cc_lookup_crc", nullptr, 0x0, "For tracking down missing CC token strings\n"},
	{"displaysoundlist", "0", 0x0, nullptr},
	{"violence_hblood", "1", 0x0, "Draw human blood"},
	{"violence_hgibs", "1", 0x0, "Show human gib entities"},
	{"violence_ablood", "1", 0x0, "Draw alien blood"},
	{"violence_agibs", "1", 0x0, "Show alien gib entities"},
	// Game rules, teams, voice, the broadcast director.
	{"kill", nullptr, 0x0, "kills the player"},
	{"skill", "0", 0x0, nullptr},
	{"mp_flashlight", "0", 0x100, nullptr},
	{"old_radiusdamage", "0.0", 0x2000, nullptr},
	{"mp_weaponstay", "0", 0x100, nullptr},
	{"tv_delay", "30", 0x0, "VevEZ broadcast delay in seconds"},
	{"tv_allow_static_shots", "1", 0x0, "Auto director uses fixed level cameras for shots"},
	{"tv_allow_camera_man", "1", 0x0, "Auto director allows spectators to become camera man"},
	{"mapcyclefile", "mapcycle.txt", 0x0, nullptr},
	{"servercfgfile", "server.cfg", 0x0, nullptr},
	{"lservercfgfile", "listenserver.cfg", 0x0, nullptr},
	{"mp_teamplay", "0", 0x100, nullptr},
	{"mp_fraglimit", "0", 0x100, nullptr},
	{"mp_falldamage", "0", 0x100, nullptr},
	{"mp_forcerespawn", "1", 0x100, nullptr},
	{"mp_footsteps", "1", 0x100, nullptr},
	{"mp_autocrosshair", "1", 0x100, nullptr},
	{"mp_chattime", "10", 0x2000, "amount of time players can chat after the game is over", true, 1.0f, 120.0f},
	{"mp_timelimit", "0", 0x2100, "game time per map in minutes"},
	{"tv_delaymapchange", "0", 0x0, "Delays map change until broadcast is complete"},
	{"decalfrequency", "10", 0x100, nullptr},
	{"mp_teamlist", "hgrunt;scientist", 0x100, nullptr},
	{"mp_teamoverride", "1", 0x0, nullptr},
	{"mp_defaultteam", "0", 0x0, nullptr},
	{"mp_allowNPCs", "1", 0x100, nullptr},
	{"mp_friendlyfire", "0", 0x2100, nullptr},
	{"sv_alltalk", "0", 0x100, "Players can hear all other players, no team restrictions"},
	{"voice_serverdebug", "0", 0x0, nullptr},
	{"zyr_score_limit", "10.0", 0x0, "Score limit before map change(team score).", true, 1.0f, 99.0f},
	{"zyr_round_timelimit", "1.0", 0x0, "Round time-limit (minutes).", true, 1.0f, 20.0f},
	{"sv_listcontrolpoints", nullptr, 0x4000, "List control points."},
	{"zyr_ff_scale", "0.25", 0x0, "Friendly fire scale.", true, 0.25f, 1.0f},
	{"zyr_ff_feedback", "0.25", 0x0, "Friendly fire feedback.", true, 0.0f, 4.0f},
	{"sv_listghosts", nullptr, 0x4000, "List server ghosts."},
	// Map entities.
	{"func_break_max_pieces", "15", 0x2080, nullptr},
	{"sv_skyname", "sky_urb01", 0x2080, "Current name of the skybox texture"},
	// Physics and props.
	{"props_break_max_pieces", "3", 0x0, "Maximum prop breakable piece count (-1 = model default)"},
	{"props_break_max_pieces_perframe", "-1", 0x2000,
		"Maximum prop breakable piece count per frame (-1 = model default)"},
	{"breakable_multiplayer", "1", 0x0, nullptr},
	{"prop_active_gib_limit", "999999", 0x0, nullptr},
	{"prop_active_gib_max_fade_time", "999999", 0x0, nullptr},
	{"phys_penetration_error_time", "10", 0x0, "Controls the duration of vphysics penetration error boxes."},
	{"physics_highlight_active", nullptr, 0x0, "Turns on the absbox for all active physics objects"},
	{"physics_report_active", nullptr, 0x0, "Lists all active physics objects"},
	{"surfaceprop", nullptr, 0x4000, "Reports the surface properties at the cursor"},
	{"physics_debug_entity", nullptr, 0x0, "Dumps debug info for an entity"},
	{"physics_select", nullptr, 0x0, "Dumps debug info for an entity"},
	{"physics_budget", nullptr, 0x0, "Times the cost of each active object"},
	{"air_density", nullptr, 0x4000, "Changes the density of air for drag computations."},
	{"dump_terrain", nullptr, 0x0, "Dump physics info about virtual terrains"},
	{"phys_speeds", "0", 0x0, nullptr},
	{"phys_timescale", "1", 0x0, "Scale time for physics"},
	{"prop_physics_create", nullptr, 0x4000,
		"Creates a physics prop with a specific .mdl aimed away from where the player is looking.\n\tArguments: "
		"{.mdl name}"},
	{"collision_shake_amp", "0.2", 0x0, nullptr},
	{"collision_shake_freq", "0.5", 0x0, nullptr},
	{"collision_shake_time", "0.5", 0x0, nullptr},
	{"sv_pushaway_clientside_size", "15", 0x2000, "Minimum size of pushback objects"},
	{"func_breakdmg_bullet", "0.5", 0x0, nullptr},
	{"func_breakdmg_club", "1.5", 0x0, nullptr},
	{"func_breakdmg_explosive", "1.25", 0x0, nullptr},
	{"breakable_disable_gib_limit", "0", 0x0, nullptr},
	{"prop_debug", nullptr, 0x4000,
		"Toggle prop debug mode. If on, props will show colorcoded bounding boxes. Red means ignore all damage. "
		"White means respond physically to damage but never break. Green maps health in the range of 100 down to 1."},
	// Players, combat characters, weapons, lag compensation.
	{"ai_force_serverside_ragdoll", "0", 0x0, nullptr},
	{"ai_use_visibility_cache", "1", 0x0, nullptr},
	{"ai_show_hull_attacks", "0", 0x0, nullptr},
	{"weapon_showproficiency", "0", 0x0, nullptr},
	// The key of the enciphered weapon scripts: this library's own setting, a secret the console never shows.
	{"sv_weapon_script_key", WEAPON_SCRIPT_KEY_DEFAULT, 0x24, "Key of the enciphered weapon scripts (8 characters)."},
	{"sk_player_head", "2", 0x0, nullptr},
	{"sk_player_chest", "1", 0x0, nullptr},
	{"sk_player_stomach", "1", 0x0, nullptr},
	{"sk_player_arm", "1", 0x0, nullptr},
	{"sk_player_leg", "1", 0x0, nullptr},
	{"player_old_armor", "0", 0x0, nullptr},
	{"mp_forcecamera", "0", 0x2000, "Restricts spectator modes for dead players"},
	{"sv_unlag", "1", 0x0, "Enables player lag compensation"},
	{"sv_maxunlag", "1.0", 0x0, "Maximum lag compensation in seconds", true, 0.0f, 1.0f},
	{"sv_lagflushbonecache", "1", 0x0, "Flushes entity bone cache on lag compensation"},
	{"sv_showlagcompensation", "0", 0x4000, "Show lag compensated hitboxes whenever a player is lag compensated."},
	{"sv_unlag_fixstuck", "0", 0x0,
		"Disallow backtracking a player for lag compensation if it will cause them to become stuck"},
	{"sv_unlag_debug", "0", 0x4, nullptr},
	// Scenes.
	{"scene_maxcaptionradius", "1200", 0x0,
		"Only show closed captions if recipient is within this many units of speaking actor (0==disabled)."},
	// Shared code: game string pool, movement, the player.
	{"dumpgamestringtable", nullptr, 0x4000, "Dump the contents of the game string table to the console."},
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
	{"sv_showimpacts", "0", 0x2000, "Shows client (red) and server (blue) bullet impact point"},
	// Foundation library.
	{"dumpcountedstrings", nullptr, 0x0, "Tests the class CStringPool"},
};
} // namespace

TEST(ServerConsoleEntries, EveryLinkedEntryHasItsRowAndAgreesWithIt)
{
	EXPECT_EQ(ConsoleEntriesWithoutRow(kServerEntries), std::vector<std::string>());
	EXPECT_EQ(ConsoleRowMismatches(kServerEntries, FCVAR_GAMEDLL), std::vector<std::string>());
}

TEST(ServerConsoleEntries, ADifferenceIsNamedFieldByField)
{
	ConVar variable("t_probe_var", "1", FCVAR_NOTIFY | FCVAR_GAMEDLL, "probe", true, 0.0f, true, 2.0f);
	ConVar replicated("t_probe_flags", "0", FCVAR_REPLICATED);
	ConCommand command("t_probe_cmd", nullptr, nullptr, FCVAR_CHEAT);
	const ConsoleEntry rows[] = {
		{"t_probe_var", "0", 0x100, nullptr},
		{"t_probe_flags", "0", 0x2100, nullptr},
		{"t_probe_cmd", "0", 0x4000, nullptr},
		{"t_probe_gone", nullptr, 0, nullptr},
	};
	EXPECT_EQ(ConsoleRowMismatches(rows, FCVAR_GAMEDLL), (std::vector<std::string>{
		"t_probe_var: default \"1\", want \"0\"",
		"t_probe_var: help \"probe\", want none",
		"t_probe_var: range 0.000000 to 2.000000, want none",
		"t_probe_flags: flags 0x2000, want 0x2100",
		"t_probe_cmd: a command, want a variable",
		"t_probe_gone: linked 0 times",
	}));

	const std::vector<std::string> unknown = ConsoleEntriesWithoutRow(kServerEntries);
	EXPECT_EQ(unknown, (std::vector<std::string>{"t_probe_cmd", "t_probe_flags", "t_probe_var"}));
}
