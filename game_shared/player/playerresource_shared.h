// The player resource's networked arrays (names, pings, scores, teams...):
// the server fills and sends them, the client's scoreboard reads them.
#pragma once

// Per-player slots, one per entity index 0..32.
#define PLAYER_RESOURCE_SLOTS 33
