// The team numbers: a team entity's index in the team list, every entity's
// "m_iTeamNum" on the wire, and the number a client names in "jointeam".
// The server's rules create the teams in this order; both libraries and the
// shared code compare against these names, never against the numbers.
// A number below TEAM_VODADI is no playing team.
#pragma once

// Not on a team yet: a player who has just joined, or has left his team.
#define TEAM_UNASSIGNED 0
// Watching the match: never spawns, free to observe every player.
#define TEAM_SPECTATOR 1
// The first playing team, "Vodadi".
#define TEAM_VODADI 2
// The second playing team, "DIZ".
#define TEAM_DIZ 3
// Teams the rules create, TEAM_UNASSIGNED to TEAM_DIZ.
#define TEAM_COUNT 4
