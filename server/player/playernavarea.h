// The player's navigation-area count, for player code that does not include
// the navigation mesh's headers.
#pragma once

class CBasePlayer;

// The player leaves the navigation area it was last counted in (that area's
// count for its team drops by one) and forgets it, so that its next spawn
// enters an area afresh.
void LeaveLastNavArea(CBasePlayer *player);
