// The navigation mesh's console variables (registered in navcommands.cpp)
// that its code reads.
#pragma once

class ConVar;

extern ConVar nav_coplanar_slope_limit;
extern ConVar nav_split_place_on_ground;
extern ConVar nav_area_bgcolor;
extern ConVar nav_corner_adjust_adjacent;
extern ConVar nav_show_area_info;
extern ConVar nav_snap_to_grid;
extern ConVar nav_create_place_on_ground;
extern ConVar nav_slope_limit;
extern ConVar nav_restart_after_analysis;
extern ConVar nav_edit;
extern ConVar nav_quicksave;
extern ConVar nav_show_approach_points;
extern ConVar nav_show_danger;
extern ConVar nav_show_player_counts;
extern ConVar nav_show_nodes;
