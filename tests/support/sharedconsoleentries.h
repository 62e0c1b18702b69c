// The console variables and commands of the sources both game libraries
// compile (the foundation library and game_shared: the string pool's dump,
// the sound emitter and envelopes, blood, the player animation state,
// bullets and damage force, the player movement, the player's shared code
// and the push-away settings). Each library registers them alike, so each library's table test
// checks them beside its own rows:
//
//   const std::vector<ConsoleEntry> rows = WithSharedConsoleEntries(kServerEntries);
//   EXPECT_EQ(ConsoleRowMismatches(rows, FCVAR_GAMEDLL), std::vector<std::string>());
#pragma once

#include <span>
#include <vector>

#include "consoleentries.h"

// Flags: 0x2000 replicated to clients, 0x4000 a cheat, 0x100 announced to
// players when changed, 0x80 saved in the configuration.
inline const ConsoleEntry kSharedConsoleEntries[] = {
	{"dumpcountedstrings", nullptr, 0x0, "Tests the class CStringPool"},
	{"sv_soundemitter_trace", "0", 0x2000,
		"Show all EmitSound calls including their symbolic name and the actual wave file they resolved to\n"},
	{"soundpatch_captionlength", "2.0", 0x2000, "How long looping soundpatch captions should display for."},
	{"report_soundpatch", nullptr, 0x0, "reports sound patch count"},
	{"violence_hblood", "1", 0x0, "Draw human blood"},
	{"violence_hgibs", "1", 0x0, "Show human gib entities"},
	{"violence_ablood", "1", 0x0, "Draw alien blood"},
	{"violence_agibs", "1", 0x0, "Show alien gib entities"},
	{"mp_feetyawrate", "720", 0x2000, "How many degrees per second that we can turn our feet or upper body."},
	{"mp_facefronttime", "3", 0x2000,
		"After this amount of time of standing in place but aiming to one side, go ahead and move feet to face "
		"upper body."},
	{"mp_ik", "1", 0x2000, "Use IK on in-place turns."},
	{"ai_shot_bias_min", "-1.0", 0x2000, nullptr},
	{"ai_shot_bias_max", "1.0", 0x2000, nullptr},
	{"ai_debug_shoot_positions", "0", 0x6000, nullptr},
	{"phys_pushscale", "0.1", 0x2000, nullptr},
	{"sv_showimpacts", "0", 0x2000, "Shows client (red) and server (blue) bullet impact point"},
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
	{"sv_pushaway_player_force", "200000", 0x6000,
		"How hard the player is pushed away from physics objects (falls off with inverse square of distance)."},
	{"sv_pushaway_max_player_force", "10000", 0x6000, "Maximum of how hard the player is pushed away from physics objects."},
	{"sv_pushaway_force", "30000", 0x2000, "How hard physics objects are pushed away from the players on the server."},
	{"sv_pushaway_min_player_speed", "75", 0x2000,
		"If a player is moving slower than this, don't push away physics objects (enables ducking behind things)."},
	{"sv_pushaway_max_force", "1000", 0x2000, "Maximum amount of force applied to physics objects by players."},
	{"sv_pushaway_clientside", "0", 0x2000, "Clientside physics push away (0=off, 1=only localplayer, 1=all players)"},
};

// The library's own rows followed by the shared ones.
inline std::vector<ConsoleEntry> WithSharedConsoleEntries(std::span<const ConsoleEntry> rows)
{
	std::vector<ConsoleEntry> all(rows.begin(), rows.end());
	all.insert(all.end(), std::begin(kSharedConsoleEntries), std::end(kSharedConsoleEntries));
	return all;
}
