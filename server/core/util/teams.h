// Team names as the game rules compare them.
#pragma once

// True unless the game rules play a team game; then true only when both
// names are non-empty and equal ignoring case.
bool UTIL_TeamsMatch(const char *teamA, const char *teamB);
// Whether the game rules play a team game: installed by the game rules while
// they exist. Without game rules (null) no team game is played.
extern bool (*g_pfnGameRulesIsTeamGame)();
