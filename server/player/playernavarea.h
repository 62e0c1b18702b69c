// The player's navigation-area count, for player code that includes the NPC
// headers: those and the navigation mesh's headers cannot meet in one source
// (both declare NAV_JUMP).
#pragma once

class CBasePlayer;

// The player leaves the navigation area it was last counted in (that area's
// count for its team drops by one) and forgets it, so that its next spawn
// enters an area afresh.
void LeaveLastNavArea(CBasePlayer *player);
