// The team entity's networked name ("m_szTeamname"): the server's teams send
// it, the client's copies hold it.
#pragma once

// Longest team name, terminator included.
#define MAX_TEAM_NAME_LENGTH 32
