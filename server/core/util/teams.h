// Team names as the game rules compare them.
#pragma once

// True unless the game rules play a team game (without game rules no team
// game is played); then true only when both
// names are non-empty and equal ignoring case.
bool UTIL_TeamsMatch(const char *teamA, const char *teamB);
