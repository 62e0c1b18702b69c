// Every console variable and command the server library registers, with the
// default, flags, help text and range the console shows for it. A new entry
// needs its row here, and a changed one fails until its row agrees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "consoleentries.h"
#include "game_shared/weaponscriptkey.h"
#include "sharedconsoleentries.h"
#include "tier1/convar.h"

namespace
{
// Shared by the rows of ent_absbox and ent_rbox, whose help is the same, so an edit here changes
// what both rows expect. The text stands for what the console shows for those commands: the
// spelling, the double space after "green.", the tabs and the space at the end all count. Tidying
// it here without the same change where the commands are registered turns the row check red. The
// adjacent literals are joined by the compiler with nothing between them, which is why the first
// one ends in a space after "entity".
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
	{"sv_netvisdist", "10000", 0x4000, "Test networking visibility distance"},
	{"ai_LOS_mode", "0", 0x2000, nullptr},
	{"ent_messages_draw", "0", 0x4000, "Visualizes all entity input/output activity."},
	{"ent_debugkeys", "", 0x0, nullptr},
	{"vprof_scope_entity_gamephys", "0", 0x0, nullptr},
	{"zu2_episodic", "0", 0x2000, nullptr},
	{"sv_teststepsimulation", "1", 0x0, nullptr},
	{"npc_vphysics", "0", 0x0, nullptr},
	{"step_spline", "0", 0x0, nullptr},
	{"think_limit", "10", 0x2000, "Maximum think time in milliseconds, warning is printed if this is exceeded."},
	{"sv_thinktimecheck", "0", 0x0, "Check for thinktimes all on same timestamp."},
	{"vprof_scope_entity_thinks", "0", 0x0, nullptr},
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
	{"sv_soundemitter_flush", nullptr, 0x4000, "Flushes the sounds.txt system (server only)"},
	{"sv_soundemitter_filecheck", nullptr, 0x4000, "Report missing wave files for sounds and game_sounds files."},
	{"sv_findsoundname", nullptr, 0x4000, "Find sound names which reference the specified wave files."},
	{"suitvolume", "0.25", 0x80, nullptr},
	{"cc_lookup_crc", nullptr, 0x0, "For tracking down missing CC token strings\n"},
	{"soundscape_debug", "0", 0x0,
		"When on, draws lines to all env_soundscape entities. Green lines show the active soundscape, red lines show "
		"soundscapes that aren't in range, and white lines show soundscapes that are in range, but not the active "
		"soundscape."},
	{"soundscape_flush", nullptr, 0x0, "Flushes the server & client side soundscapes"},
	{"sv_soundscape_printdebuginfo", nullptr, 0x4000, "print soundscapes"},
	{"shake", nullptr, 0x4000, "Shake the screen."},
	{"fadeout", nullptr, 0x4000,
		"fadeout {time r g b}: Fades the screen to black or to the specified color over the given number of seconds."},
	{"fadein", nullptr, 0x4000,
		"fadein {time r g b}: Fades the screen in from black or from the specified color over the given number of "
		"seconds."},
	{"creditsdone", nullptr, 0x0, nullptr},
	{"displaysoundlist", "0", 0x0, nullptr},
	{"fire_maxabsorb", "50", 0x0, nullptr},
	{"fire_absorbrate", "3", 0x0, nullptr},
	{"fire_extscale", "12", 0x0, nullptr},
	{"fire_extabsorb", "5", 0x0, nullptr},
	{"fire_heatscale", "1.0", 0x0, nullptr},
	{"fire_incomingheatscale", "0.1", 0x0, nullptr},
	{"fire_dmgscale", "0.1", 0x0, nullptr},
	{"fire_dmgbase", "1", 0x0, nullptr},
	{"fire_growthrate", "1.0", 0x0, nullptr},
	{"fire_dmginterval", "1.0", 0x0, nullptr},
	// Game rules, teams, voice, the broadcast director.
	{"kill", nullptr, 0x0, "kills the player"},
	{"use", nullptr, 0x0, "Use a particular weapon\t\nArguments: <weapon_name>"},
	{"bot_forcefireweapon", "", 0x0, "Force bots with the specified weapon to fire."},
	{"bot_forceattack2", "0", 0x0, "When firing, use attack2."},
	{"bot_forceattackon", "0", 0x0, "When firing, don't tap fire, hold it down."},
	{"bot_flipout", "0", 0x0, "When on, all bots fire their guns."},
	{"bot_changeclass", "0", 0x0, "Force all bots to change to the specified class."},
	{"bot_mimic", "0", 0x0, "Bot uses usercmd of player by index."},
	{"bot_mimic_yaw_offset", "0", 0x0, "Offsets the bot yaw."},
	{"bot_sendcmd", "", 0x0, "Forces bots to send the specified command."},
	{"bot_crouch", "0", 0x0, "Bot crouches"},
	{"bot_class", "0", 0x0, ""},
	{"bot_var", "0", 0x0, ""},
	{"bot_add", nullptr, 0x4000, "Add a bot."},
	{"say", nullptr, 0x0, "Display player message"},
	{"say_team", nullptr, 0x0, "Display player message to team"},
	{"buddha", nullptr, 0x4000, "Toggle.  Player takes damage but won't die. (Shows red cross when health is zero)"},
	{"give", nullptr, 0x0, "Give item to player.\n\tArguments: <item_name>"},
	{"fov", nullptr, 0x0, "Change players FOV"},
	{"setmodel", nullptr, 0x4000, "Changes's player's model"},
	{"noclip", nullptr, 0x4000, "Toggle. Player becomes non-solid and flies."},
	{"god", nullptr, 0x4000, "Toggle. Player becomes invulnerable."},
	{"notarget", nullptr, 0x4000, "Toggle. Player becomes hidden to NPCs."},
	{"setpos", nullptr, 0x4000, "Move player to specified origin (must have sv_cheats)."},
	{"setang", nullptr, 0x4000, "Snap player eyes to specified pitch yaw <roll:optional> (must have sv_cheats)."},
	{"hurtme", nullptr, 0x4000, "Hurts the player.\n\tArguments: <health to lose>"},
	{"cast_ray", nullptr, 0x4000, "Tests collision detection"},
	{"cast_hull", nullptr, 0x4000, "Tests hull collision detection"},
	{"drawline", nullptr, 0x4000,
		"Draws line between two 3D Points.\n\tGreen if no collision\n\tRed is collides with something\n\tArguments: x1 y1 "
		"z1 x2 y2 z2"},
	{"drawcross", nullptr, 0x4000, "Draws a cross at the given location\n\tArguments: x y z"},
	{"test_dispatcheffect", nullptr, 0x4000,
		"Test a clientside dispatch effect.\n\tUsage: test_dispatcheffect <effect name> <distance away> <flags> "
		"<magnitude> <scale>\n\tDefaults are: <distance 1024> <flags 0> <magnitude 0> <scale 0>\n"},
	{"phys_swap", nullptr, 0x0, "Automatically swaps the current weapon for the physcannon and back again."},
	{"bug_swap", nullptr, 0x4000, "Automatically swaps the current weapon for the bug bait and back again."},
	{"groundlist", nullptr, 0x0, "Display ground entity list <index>"},
	{"mp_disable_autokick", nullptr, 0x0, "Prevents a userid from being auto-kicked"},
	{"wc_update_safe_entities", nullptr, 0x0,
		"Updates entities in the map that can safely be updated (don't have parents or are affected by constraints)."},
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
	{"sv_showladders", "0", 0x0, "Show bbox and dismount points for all ladders (must be set before level load.)\n"},
	{"g_debug_angularsensor", "0", 0x4000, nullptr},
	{"global_set", nullptr, 0x4000,
		"global_set <globalname> <state>: Sets the state of the given env_global (0 = OFF, 1 = ON, 2 = DEAD)."},
	{"showtriggers", "0", 0x4000, "Shows trigger brushes"},
	{"showtriggers_toggle", nullptr, 0x4000, "Toggle show triggers"},
	{"g_debug_transitions", "0", 0x0,
		"Set to 1 and restart the map to be warned if the map has no trigger_transition volumes. Set to 2 to see a "
		"dump of all entities & associated results during a transition."},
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
	{"sv_pushaway_player_force", "200000", 0x6000,
		"How hard the player is pushed away from physics objects (falls off with inverse square of distance)."},
	{"sv_pushaway_max_player_force", "10000", 0x6000, "Maximum of how hard the player is pushed away from physics objects."},
	{"sv_pushaway_force", "30000", 0x2000, "How hard physics objects are pushed away from the players on the server."},
	{"sv_pushaway_min_player_speed", "75", 0x2000,
		"If a player is moving slower than this, don't push away physics objects (enables ducking behind things)."},
	{"sv_pushaway_max_force", "1000", 0x2000, "Maximum amount of force applied to physics objects by players."},
	{"sv_pushaway_clientside", "0", 0x2000, "Clientside physics push away (0=off, 1=only localplayer, 1=all players)"},
	{"func_breakdmg_bullet", "0.5", 0x0, nullptr},
	{"func_breakdmg_club", "1.5", 0x0, nullptr},
	{"func_breakdmg_explosive", "1.25", 0x0, nullptr},
	{"breakable_disable_gib_limit", "0", 0x0, nullptr},
	{"prop_debug", nullptr, 0x4000,
		"Toggle prop debug mode. If on, props will show colorcoded bounding boxes. Red means ignore all damage. "
		"White means respond physically to damage but never break. Green maps health in the range of 100 down to 1."},
	{"debug_physimpact", "0", 0x0, nullptr},
	{"g_ragdoll_maxcount", "8", 0x2000, nullptr},
	{"g_debug_ragdoll_removal", "0", 0x6000, nullptr},
	{"g_ragdoll_important_maxcount", "2", 0x2000, nullptr},
	{"g_debug_doors", "0", 0x0, nullptr},
	{"sv_turbophysics", "1", 0x2000, "Turns on turbo physics"},
	// Players, combat characters, weapons, lag compensation.
	{"ai_force_serverside_ragdoll", "0", 0x0, nullptr},
	{"ai_use_visibility_cache", "1", 0x0, nullptr},
	{"ai_show_hull_attacks", "0", 0x0, nullptr},
	{"phys_stressbodyweights", "5.0", 0x0, nullptr},
	{"weapon_showproficiency", "0", 0x0, nullptr},
	// The key of the enciphered weapon scripts: this library's own setting, a secret the console never shows.
	{"sv_weapon_script_key", WEAPON_SCRIPT_KEY_DEFAULT, 0x24, "Key of the enciphered weapon scripts (8 characters)."},
	{"sk_player_head", "2", 0x0, nullptr},
	{"sk_player_chest", "1", 0x0, nullptr},
	{"sk_player_stomach", "1", 0x0, nullptr},
	{"sk_player_arm", "1", 0x0, nullptr},
	{"sk_player_leg", "1", 0x0, nullptr},
	{"player_old_armor", "0", 0x0, nullptr},
	{"physicsshadowupdate_render", "0", 0x0, nullptr},
	{"autoaim_max_dist", "2160", 0x0, nullptr},
	{"autoaim_max_deflect", "0.99", 0x0, nullptr},
	{"mp_forcecamera", "0", 0x2000, "Restricts spectator modes for dead players"},
	{"mp_allowspectators", "1.0", 0x2000, "toggles whether the server allows spectator mode or not"},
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
	{"scene_forcecombined", "0", 0x0, "When playing back, force use of combined .wav files even in english."},
	{"scene_async_prefetch_spew", "0", 0x0, "Display async .ani file loading info."},
	{"scene_print", "0", 0x2000, "When playing back a scene, print timing and event info to console."},
	{"scene_clientflex", "1", 0x2000, "Do client side flex animation."},
	{"scene_flush", nullptr, 0x0, "Flush all .vcds from the cache and reload from disk."},
	{"scene_mem", nullptr, 0x0, "Spew memory usage for .vcds in the instanced scene resource manager."},
	{"listRecentNPCSpeech", nullptr, 0x20004, "Displays a list of the last 5 lines of speech from NPCs."},
	// The game string pool.
	{"dumpgamestringtable", nullptr, 0x4000, "Dump the contents of the game string table to the console."},
	// NPCs.
	{"ai_debug_dyninteractions", "0", 0x0, "Debug the NPC dynamic interaction system."},
	{"ai_debug_efficiency", "0", 0x0, nullptr},
	{"ai_debug_enemies", "0", 0x0, nullptr},
	{"ai_debug_loners", "0", 0x0, nullptr},
	{"ai_debug_nav", "0", 0x0, nullptr},
	{"ai_debug_squads", "0", 0x0, nullptr},
	{"ai_debug_think_ticks", "0", 0x0, nullptr},
	{"ai_default_efficient", "0", 0x0, nullptr},
	{"ai_disable", nullptr, 0x4000,
		"Bi-passes all AI logic routines and puts all NPCs into their idle animations.  Can be used to get "
		"NPCs out of your way and to test effect of AI logic routines on frame rate"},
	{"ai_efficiency_override", "0", 0x0, nullptr},
	{"ai_frametime_limit", "50", 0x0, "frametime limit for min efficiency AIE_NORMAL (in sec's)."},
	{"ai_reaction_delay_alert", "0.1", 0x0, nullptr},
	{"ai_reaction_delay_idle", "0.3", 0x0, nullptr},
	{"ai_rebalance_thinks", "1", 0x0, nullptr},
	{"ai_report_task_timings_on_limit", "0", 0x80, nullptr},
	{"ai_resume", nullptr, 0x4000, "If NPC is stepping through tasks (see ai_step ) will resume normal processing."},
	{"ai_show_think_tolerance", "0", 0x0, nullptr},
	{"ai_step", nullptr, 0x4000,
		"NPCs will freeze after completing their current task.  To complete the next task, use 'ai_step' "
		"again.  To resume processing normally use 'ai_resume'"},
	{"ai_think_limit_label", "0", 0x80, nullptr},
	{"ai_use_efficiency", "1", 0x0, nullptr},
	{"ai_use_frame_think_limits", "1", 0x0, nullptr},
	{"ai_use_think_optimizations", "1", 0x0, nullptr},
	{"npc_select", nullptr, 0x4000,
		"Select or deselects the given NPC(s) for later manipulation.  Selected NPC's are shown surrounded "
		"by a red translucent box\n\tArguments:   \t{entity_name} / {class_name} / no argument picks what "
		"player is looking at "},
	{"npc_nearest", nullptr, 0x4000,
		"Draw's a while box around the NPC(s) nearest node\n\tArguments:   \t{entity_name} / {class_name} / "
		"no argument picks what player is looking at  "},
	{"npc_route", nullptr, 0x4000,
		"Displays the current route of the given NPC as a line on the screen.  Waypoints along the route are "
		"drawn as small cyan rectangles.  Line is color coded in the following manner:\n\tBlue\t- path to a "
		"node\n\tCyan\t- detour around an object (triangulation)\n\tRed\t- jump\n\tMaroon - path to final "
		"target position\n\tArguments:   \t{npc_name} / {npc_class_name} / no argument picks what player is "
		"looking at "},
	{"npc_bipass", nullptr, 0x4000,
		"Displays the local movement attempts by the given NPC(s) (triangulation detours).  Failed bypass "
		"routes are displayed in red, successful bypasses are shown in green.\n\tArguments:   "
		"\t{entity_name} / {class_name} / no argument picks what player is looking at."},
	{"npc_destroy", nullptr, 0x4000,
		"Removes the given NPC(s) from the universe\nArguments:   \t{npc_name} / {npc_class_name} / no "
		"argument picks what player is looking at"},
	{"npc_enemies", nullptr, 0x4000,
		"Shows memory of NPC.  Draws an X on top of each memory.\n\tEluded entities drawn in blue (don't "
		"know where it went)\n\tUnreachable entities drawn in green (can't get to it)\n\tCurrent enemy drawn "
		"in red\n\tCurrent target entity drawn in magenta\n\tAll other entities drawn in pink\n\tArguments:  "
		" \t{npc_name} / {npc class_name} / no argument picks what player is looking at"},
	{"npc_conditions", nullptr, 0x4000,
		"Displays all the current AI conditions that an NPC has in the overlay text.\n\tArguments:   "
		"\t{npc_name} / {npc class_name} / no argument picks what player is looking at"},
	{"npc_combat", nullptr, 0x4000,
		"Displays text debugging information about the squad and enemy of the selected NPC  (See Overlay "
		"Text)\n\tArguments:   \t{npc_name} / {npc class_name} / no argument picks what player is looking at"},
	{"npc_squads", nullptr, 0x4000, "Obsolete.  Replaced by npc_combat"},
	{"npc_tasks", nullptr, 0x4000,
		"Displays detailed text debugging information about the all the tasks of the selected NPC current "
		"schedule (See Overlay Text)\n\tArguments:   \t{npc_name} / {npc class_name} / no argument picks "
		"what player is looking at "},
	{"npc_focus", nullptr, 0x4000,
		"Displays red line to NPC's enemy (if has one) and blue line to NPC's target entity (if has "
		"one)\n\tArguments:   \t{npc_name} / {npc class_name} / no argument picks what player is looking at"},
	{"npc_viewcone", nullptr, 0x4000,
		"Displays the viewcone of the NPC (where they are currently looking and what the extents of there "
		"vision is)\n\tArguments:   \t{entity_name} / {class_name} / no argument picks what player is "
		"looking at"},
	{"npc_kill", nullptr, 0x4000,
		"Kills the given NPC(s)\nArguments:   \t{npc_name} / {npc_class_name} / no argument picks what "
		"player is looking at"},
	{"npc_steering", nullptr, 0x4000,
		"Displays the steering obstructions of the NPC (used to perform local avoidance)\n\tArguments:   "
		"\t{entity_name} / {class_name} / no argument picks what player is looking at"},
	{"npc_task_text", nullptr, 0x4000,
		"Outputs text debugging information to the console about the all the tasks + break conditions of the "
		"selected NPC current schedule\n\tArguments:   \t{npc_name} / {npc class_name} / no argument picks "
		"what player is looking at "},
	{"npc_relationships", nullptr, 0x4000,
		"Displays the relationships between this NPC and all others.\n\tArguments:   \t{entity_name} / "
		"{class_name} / no argument picks what player is looking at"},
	// Navigation mesh ("r_visualizetraces" above is registered with it).
	{"nav_coplanar_slope_limit", "0.99", 0x4, nullptr},
	{"nav_split_place_on_ground", "0", 0x4, "If true, nav areas will be placed flush with the ground when split."},
	{"nav_area_bgcolor", "0 0 0 30", 0x4, "RGBA color to draw as the background color for nav areas while editing."},
	{"nav_corner_adjust_adjacent", "18", 0x4,
		"radius used to raise/lower corners in nearby areas when raising/lowering corners."},
	{"nav_show_area_info", "0.5", 0x4, "Duration in seconds to show nav area ID and attributes while editing"},
	{"nav_snap_to_grid", "0", 0x4, "Snap to the nav generation grid when creating new nav areas"},
	{"nav_create_place_on_ground", "0", 0x4,
		"If true, nav areas will be placed flush with the ground when created by hand."},
	{"nav_slope_limit", "0.7", 0x4,
		"The ground unit normal's Z component must be greater than this for nav areas to be generated."},
	{"nav_restart_after_analysis", "1", 0x4,
		"When nav nav_restart_after_analysis finishes, restart the server.  Turning this off can cause crashes, but is useful for incremental generation."},
	{"nav_edit", "0", 0x4004, "Set to one to interactively edit the Navigation Mesh. Set to zero to leave edit mode."},
	{"nav_quicksave", "0", 0x4004,
		"Set to one to skip the time consuming phases of the analysis.  Useful for data collection and testing."},
	{"nav_show_approach_points", "0", 0x4004, "Show Approach Points in the Navigation Mesh."},
	{"nav_show_danger", "0", 0x4004, "Show current 'danger' levels."},
	{"nav_show_player_counts", "0", 0x4004, "Show current player counts in each area."},
	{"nav_show_nodes", "0", 0x0, nullptr},
	{"nav_update_blocked", nullptr, 0x4, "Updates the blocked/unblocked status for every nav area."},
	{"nav_check_floor", nullptr, 0x4, "Updates the blocked/unblocked status for every nav area."},
	{"nav_check_file_consistency", nullptr, 0x4004,
		"Scans the maps directory and reports any missing/out-of-date navigation files."},
	{"nav_remove_unused_jump_areas", nullptr, 0x4004,
		"Removes jump areas with at most 1 connection to a ladder or non-jump area."},
	{"nav_delete", nullptr, 0x4004, "Deletes the currently highlighted Area."},
	{"nav_delete_marked", nullptr, 0x4004, "Deletes the currently marked Area (if any)."},
	{"nav_split", nullptr, 0x4004,
		"To split an Area into two, align the split line using your cursor and invoke the split command."},
	{"nav_make_sniper_spots", nullptr, 0x4004,
		"Chops the marked area into disconnected sub-areas suitable for sniper spots."},
	{"nav_merge", nullptr, 0x4004,
		"To merge two Areas into one, mark the first Area, highlight the second by pointing your cursor at it, and invoke the merge command."},
	{"nav_mark", nullptr, 0x4004,
		"Marks the Area or Ladder under the cursor for manipulation by subsequent editing commands."},
	{"nav_unmark", nullptr, 0x4004, "Clears the marked Area or Ladder."},
	{"nav_begin_area", nullptr, 0x4004,
		"Defines a corner of a new Area or Ladder. To complete the Area or Ladder, drag the opposite corner to the desired location and issue a 'nav_end_area' command."},
	{"nav_end_area", nullptr, 0x4004, "Defines the second corner of a new Area or Ladder and creates it."},
	{"nav_connect", nullptr, 0x4004,
		"To connect two Areas, mark the first Area, highlight the second Area, then invoke the connect command. Note that this creates a ONE-WAY connection from the first to the second Area. To make a two-way connection, also connect the second area to the first."},
	{"nav_disconnect", nullptr, 0x4004,
		"To disconnect two Areas, mark an Area, highlight a second Area, then invoke the disconnect command. This will remove all connections between the two Areas."},
	{"nav_splice", nullptr, 0x4004,
		"To splice, mark an area, highlight a second area, then invoke the splice command to create a new, connected area between them."},
	{"nav_crouch", nullptr, 0x4004, "Toggles the 'must crouch in this area' flag used by the AI system."},
	{"nav_jump", nullptr, 0x4004, "Toggles the 'traverse this area by jumping' flag used by the AI system."},
	{"nav_precise", nullptr, 0x4004, "Toggles the 'dont avoid obstacles' flag used by the AI system."},
	{"nav_no_jump", nullptr, 0x4004, "Toggles the 'dont jump in this area' flag used by the AI system."},
	{"nav_stop", nullptr, 0x4004, "Toggles the 'must stop when entering this area' flag used by the AI system."},
	{"nav_run", nullptr, 0x4004, "Toggles the 'traverse this area by running' flag used by the AI system."},
	{"nav_walk", nullptr, 0x4004, "Toggles the 'traverse this area by walking' flag used by the AI system."},
	{"nav_avoid", nullptr, 0x4004, "Toggles the 'avoid this area when possible' flag used by the AI system."},
	{"nav_transient", nullptr, 0x4004,
		"Toggles the 'area is transient and may become blocked' flag used by the AI system."},
	{"nav_dont_hide", nullptr, 0x4004,
		"Toggles the 'area is not suitable for hiding spots' flag used by the AI system."},
	{"nav_stand", nullptr, 0x4004, "Toggles the 'stand while hiding' flag used by the AI system."},
	{"nav_no_hostages", nullptr, 0x4004, "Toggles the 'hostages cannot use this area' flag used by the AI system."},
	{"nav_strip", nullptr, 0x4004,
		"Strips all Hiding Spots, Approach Points, and Encounter Spots from the current Area."},
	{"nav_save", nullptr, 0x4004, "Saves the current Navigation Mesh to disk."},
	{"nav_load", nullptr, 0x4004, "Loads the Navigation Mesh for the current map."},
	{"nav_use_place", nullptr, 0x4004,
		"If used without arguments, all available Places will be listed. If a Place argument is given, the current Place is set."},
	{"nav_place_replace", nullptr, 0x4004, "Replaces all instances of the first place with the second place."},
	{"nav_place_list", nullptr, 0x4004, "Lists all place names used in the map."},
	{"nav_toggle_place_mode", nullptr, 0x4004,
		"Toggle the editor into and out of Place mode. Place mode allows labelling of Area with Place names."},
	{"nav_set_place_mode", nullptr, 0x4004,
		"Sets the editor into or out of Place mode. Place mode allows labelling of Area with Place names."},
	{"nav_place_floodfill", nullptr, 0x4004,
		"Sets the Place of the Area under the cursor to the curent Place, and 'flood-fills' the Place to all adjacent Areas. Flood-filling stops when it hits an Area with the same Place, or a different Place than that of the initial Area."},
	{"nav_place_pick", nullptr, 0x4004, "Sets the current Place to the Place of the Area under the cursor."},
	{"nav_toggle_place_painting", nullptr, 0x4004,
		"Toggles Place Painting mode. When Place Painting, pointing at an Area will 'paint' it with the current Place."},
	{"nav_mark_unnamed", nullptr, 0x4004,
		"Mark an Area with no Place name. Useful for finding stray areas missed when Place Painting."},
	{"nav_corner_select", nullptr, 0x4004,
		"Select a corner of the currently marked Area. Use multiple times to access all four corners."},
	{"nav_corner_raise", nullptr, 0x4004, "Raise the selected corner of the currently marked Area."},
	{"nav_corner_lower", nullptr, 0x4004, "Lower the selected corner of the currently marked Area."},
	{"nav_corner_place_on_ground", nullptr, 0x4004,
		"Places the selected corner of the currently marked Area on the ground."},
	{"nav_warp_to_mark", nullptr, 0x4004, "Warps the player to the marked area."},
	{"nav_ladder_flip", nullptr, 0x4004, "Flips the selected ladder's direction."},
	{"nav_generate", nullptr, 0x4004, "Generate a Navigation Mesh for the current map and save it to disk."},
	{"nav_generate_incremental", nullptr, 0x4004,
		"Generate a Navigation Mesh for the current map and save it to disk."},
	{"nav_analyze", nullptr, 0x4004, "Re-analyze the current Navigation Mesh and save it to disk."},
	{"nav_mark_walkable", nullptr, 0x4004,
		"Mark the current location as a walkable position. These positions are used as seed locations when sampling the map to generate a Navigation Mesh."},
	{"nav_clear_walkable_marks", nullptr, 0x4004, "Erase any previously placed walkable positions."},
	{"nav_compress_id", nullptr, 0x4004, "Re-orders area and ladder ID's so they are continuous."},
	{"nav_show_ladder_bounds", nullptr, 0x4004, "Draws the bounding boxes of all func_ladders in the map."},
	{"nav_build_ladder", nullptr, 0x4004, "Attempts to build a nav ladder on the climbable surface under the cursor."},
	// NPC node graph.
	{"ai_no_node_cache", "0", 0x0, nullptr},
	{"ai_norebuildgraph", "0", 0x0, nullptr},
	{"ai_debug_node_connect", nullptr, 0x4000, "Debug the attempted connection between two nodes"},
	// NPC move probe.
	{"ai_moveprobe_debug", "0", 0x0, nullptr},
	{"ai_moveprobe_jump_debug", "0", 0x0, nullptr},
	// NPC navigator, pathfinder and local navigator.
	{"ai_use_clipped_paths", "1", 0x0, nullptr},
	{"ai_no_local_paths", "0", 0x0, nullptr},
	{"ai_debug_directnavprobe", "0", 0x0, nullptr},
	{"ai_no_steer", "0", 0x0, nullptr},
	// NPC node graph displays.
	{"ai_nodes", nullptr, 0x4000,
		"Toggles node display.  First call displays the nodes for the given network as green objects.  Second call  " "displays the nodes and their IDs.  Nodes are color coded as follows:\n\tGreen\t\t- ground node\n\tCyan\t\t- air " "node\n\tMagenta\t- climb node\n\tGrey\t\t- node not available for selected hull size\n\tOrange \t- node " "currently locked"},
	{"ai_show_connect", nullptr, 0x4000,
		"Displays the allowed connections between each node for the currently selected hull type.  Hulls are color " "code as follows:\n\tGreen\t\t- ground movement \n\tBlue\t\t- jumping movement\n\tCyan\t\t- flying " "movement\n\tMagenta\t- climbing movement\n\tRed\t\t- connection disabled"},
	{"ai_show_connect_jump", nullptr, 0x4000,
		"Displays the allowed connections between each node for the currently selected hull type.  Hulls are color " "code as follows:\n\tGreen\t\t- ground movement \n\tBlue\t\t- jumping movement\n\tCyan\t\t- flying " "movement\n\tMagenta\t- climbing movement\n\tRed\t\t- connection disabled"},
	{"ai_show_connect_fly", nullptr, 0x4000,
		"Displays the allowed connections between each node for the currently selected hull type.  Hulls are color " "code as follows:\n\tGreen\t\t- ground movement \n\tBlue\t\t- jumping movement\n\tCyan\t\t- flying " "movement\n\tMagenta\t- climbing movement\n\tRed\t\t- connection disabled"},
	{"ai_show_grid", nullptr, 0x4000,
		"Draw a grid on the floor where looking."},
	{"ai_show_hints", nullptr, 0x4000,
		"Displays all hints as small boxes\n\tBlue\t\t- hint is available for use\n\tRed\t\t- hint is currently being " "used by an NPC\n\tOrange\t\t- hint not being used by timed out\n\tGrey\t\t- hint has been disabled"},
	{"ai_show_hull", nullptr, 0x4000,
		"Displays the allowed hulls between each node for the currently selected hull type.  Hulls are color code as " "follows:\n\tGreen\t\t- ground movement \n\tBlue\t\t- jumping movement\n\tCyan\t\t- flying " "movement\n\tMagenta\t- climbing movement\n\tArguments: \t-none-"},
	{"ai_show_visibility", nullptr, 0x4000,
		"Toggles visibility display for the node that the player is looking at.  Nodes that are visible from the " "selected node will be drawn in red with yellow lines connecting to the selected node.  Nodes that are not " "visible from the selected node will be drawn in blue."},
	{"ai_show_graph_connect", nullptr, 0x4000,
		"Toggles graph connection display for the node that the player is looking at.  Nodes that are connected to the " "selected node by the net graph will be drawn in red with magenta lines connecting to the selected node.  Nodes " "that are not connected via the net graph from the selected node will be drawn in blue."},
	{"ai_next_hull", nullptr, 0x4000,
		"Cycles through the various hull sizes.  Currently selected hull size is written to the screen.  Controls which " "connections are shown when ai_show_hull or ai_show_connect commands are used\n\tArguments:\t-none-"},
	{"ai_show_node", nullptr, 0x0,
		"Highlight the specified node"},
	{"ai_clear_bad_links", nullptr, 0x4000,
		"Clears bits set on nav links indicating link is unusable "},
	{"npc_go_do_run", "1", 0x0, "Set whether should run on NPC go"},
	// Hints.
	{"ai_dump_hints", nullptr, 0x0, nullptr},
	{"ai_drop_hint", nullptr, 0x4000, "Drop an ai_hint at the player's current eye position."},
	{"npc_go", nullptr, 0x4000,
		"Selected NPC(s) will go to the location that the player is looking (shown with a purple box)\n\tArguments:\t-none-"},
	{"ai_set_move_height_epsilon", nullptr, 0x4000, "Set how high AI bumps up ground walkers when checking steps"},
	// Dynamic props and small brush entities.
	{"prop_dynamic_create", nullptr, 0x4000,
		"Creates a dynamic prop with a specific .mdl aimed away from where the player is looking.\n\tArguments: "
		"{.mdl name}"},
	{"ent_rotate", nullptr, 0x4000, "Rotates an entity by a specified # of degrees"},
	{"test_entity_blocker", nullptr, 0x4000, "Test command that drops an entity blocker out in front of the player."},
	// Bone followers.
	{"vcollide_wireframe", "0", 0x4000, nullptr},
	// Four-wheel vehicles.
	{"r_vehicleDrawDebug", "0", 0x4000, nullptr},
	{"r_vehicleBrakeRate", "1.5", 0x4000, nullptr},
	{"xbox_throttlebias", "100", 0x80, nullptr},
	{"xbox_throttlespoof", "200", 0x80, nullptr},
	{"xbox_autothrottle", "1", 0x80, nullptr},
};
} // namespace

// Holds the table and the linked entries together in both directions. One check goes from the
// entries to the rows and names an entry that has no row; the other goes from the rows to the
// entries and names a row whose entry is absent or differs in a field. Neither is enough alone: a
// new variable without a row passes the second check, and a row left behind after its command was
// removed passes the first. Both use EXPECT, so a single run reports the findings of both.
TEST(ServerConsoleEntries, EveryLinkedEntryHasItsRowAndAgreesWithIt)
{
	// kServerEntries holds the server's own rows, and the rows of the shared entries are joined to
	// them here. Both checks must take the joined list. With the server's rows alone, a shared
	// entry linked into this program would be reported as having no row. An entry that belongs to
	// the shared rows therefore gets its row there and not a second one in kServerEntries.
	const std::vector<ConsoleEntry> rows = WithSharedConsoleEntries(kServerEntries);
	// Compared with an empty list instead of being tested for emptiness, so that a failure prints
	// the names that came back. Those are the entries that still need a row. A console variable or
	// command defined by a test source linked into this program would be listed too if it were
	// registered at this moment, since what counts is what is linked and not which source it came
	// from.
	EXPECT_EQ(ConsoleEntriesWithoutRow(rows), std::vector<std::string>());
	// The second argument is a flag the comparison does not report when an entry carries it and
	// its row does not. The probe t_probe_var in the test below shows this: it is registered with
	// 0x100 and FCVAR_GAMEDLL (0x4), its row says 0x100, and no flags line results. Rows such as
	// the one of ai_sequence_debug can thus say 0x0 whether or not the library's own flag is on
	// the entry. Other bits still have to agree.
	EXPECT_EQ(ConsoleRowMismatches(rows, FCVAR_GAMEDLL), std::vector<std::string>());
}

// Checks the checkers: the test above expects empty lists, and a comparison that never found
// anything would satisfy it as well. Here three probe entries are registered and compared with
// rows that disagree in known ways, and the exact messages are expected. The probes have no row in
// the real tables, so they must not stay registered once this test is over; with shuffled or
// repeated tests the check above would otherwise list them. New probes need names that no real
// entry uses.
TEST(ServerConsoleEntries, ADifferenceIsNamedFieldByField)
{
	// Differs from its row in three fields at once, which shows that the comparison goes on after
	// the first difference in a row. The default is "1" against "0", the help is "probe" against
	// none, and the range is 0 to 2 against none. The flags are the field that agrees: 0x104 here
	// and 0x100 in the row, with the 0x4 left out because FCVAR_GAMEDLL is passed to the
	// comparison. The constructor takes a separate switch for the lower and the upper bound, while
	// a row has one switch for both.
	ConVar variable("t_probe_var", "1", FCVAR_NOTIFY | FCVAR_GAMEDLL, "probe", true, 0.0f, true, 2.0f);
	// Agrees with its row in the default, the lack of help and the lack of a range, so the flags
	// are the only thing left to report. It has 0x2000 and the row wants 0x2100; the missing 0x100
	// bit is not the one passed as the second argument, so it has to show up. Keeping the other
	// fields equal is what ties the one message to the flags.
	ConVar replicated("t_probe_flags", "0", FCVAR_REPLICATED);
	// The callback is null because the command is only looked up and never run here. What matters
	// is its kind: a command has no default value, and a row states that with a null default, as
	// the rows of kServerEntries do for ent_fire or nav_mark. The flags, 0x4000, are the same as
	// in the row, and there is no help on either side, so the kind is the only difference.
	ConCommand command("t_probe_cmd", nullptr, nullptr, FCVAR_CHEAT);
	// The columns are name, default, flags and help, followed by an optional range of a switch, a
	// minimum and a maximum; leaving the range out means that none is wanted. The default "0" in
	// the row of t_probe_cmd claims a variable where a command is registered. No entry called
	// t_probe_gone is created, which gives the case of a row without an entry. This short table
	// can be used alone because the comparison starts from the rows: the real entries linked into
	// the program are not mentioned in its result.
	const ConsoleEntry rows[] = {
		{"t_probe_var", "0", 0x100, nullptr},
		{"t_probe_flags", "0", 0x2100, nullptr},
		{"t_probe_cmd", "0", 0x4000, nullptr},
		{"t_probe_gone", nullptr, 0, nullptr},
	};
	// The messages come in the order of the rows, and within t_probe_var in the order default,
	// help, range, so moving a row above means moving its lines here. Flags are written in
	// hexadecimal and range bounds with six decimals. A wrong kind gives one line and no line
	// about the default, since a command has none to compare with "0". An entry that is absent
	// gives the number of times it was found, here 0. The parentheses around the vector are
	// needed: braces do not shield commas from the preprocessor, which would split the list into
	// several macro arguments.
	EXPECT_EQ(ConsoleRowMismatches(rows, FCVAR_GAMEDLL), (std::vector<std::string>{
		"t_probe_var: default \"1\", want \"0\"",
		"t_probe_var: help \"probe\", want none",
		"t_probe_var: range 0.000000 to 2.000000, want none",
		"t_probe_flags: flags 0x2000, want 0x2100",
		"t_probe_cmd: a command, want a variable",
		"t_probe_gone: linked 0 times",
	}));

	// This takes the real tables and not the local rows. With the local rows the result would hold
	// the server's entries as well, as none of them has a row there; with the real ones the three
	// probes are all that remains. The expectation thus also depends on the real tables being
	// complete: an entry added to the library without its row makes this test fail together with
	// the one above, and the cure is the row, not a change here.
	const std::vector<std::string> unknown = ConsoleEntriesWithoutRow(WithSharedConsoleEntries(kServerEntries));
	// The order is part of the expectation. The probes come back as cmd, flags, var, which is
	// alphabetical and at the same time the reverse of the order in which they are declared, so a
	// further probe has to be put in the place where the function really returns it. The name
	// t_probe_gone is absent because this check starts from the linked entries, and that name
	// exists only in a row. Only names are returned, so the wrong fields of the probes play no
	// part.
	EXPECT_EQ(unknown, (std::vector<std::string>{"t_probe_cmd", "t_probe_flags", "t_probe_var"}));
}
